// CMS signatures: the creator of detached values (kind 2) and of values over the SHA-1 digest
// of the signed bytes (kind 3), and the parser of kinds 1, 2 and 3.  The signer is always the
// first signer info; the signer's own certificate is always carried.
#pragma once
#include <HxPKI/SigFactory.h>

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Keys/KeyInterfaces.h>
#include <HxCrypt/Certificates/TVPair.h>
#include <HxUtil/Allocator.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/PImpl.h>

#include <memory>

namespace HxPKI {

// Ordered by length, shorter first, then byte by byte.
struct EncodingLess {
    bool operator()(const HxUtil::CMemBlob& a, const HxUtil::CMemBlob& b) const {
        return HxUtil::CompareMem(a, b);
    }
};
using EncodingSet = HxUtil::STLSet<HxUtil::CMemBlob, EncodingLess>;

class CMSSigCreator : public HxUtil::CBase, public ISigCreator {
public:
    // kind 2 or 3.  The signer's certificate is added.
    CMSSigCreator(int32_t kind, const HxCrypt::CCert& cert,
                  std::unique_ptr<HxCrypt::IPrivateKey> key,
                  const HxCrypt::CAlgorithmID& digestAlgorithm);
    ~CMSSigCreator() override;
    CMSSigCreator(const CMSSigCreator&) = delete;
    CMSSigCreator& operator=(const CMSSigCreator&) = delete;

    // Refused once signed (0x30000302).
    void AddSignedAttribute(const HxCrypt::COID& type, const HxUtil::CMemBlob& value) override;
    void AddUnsignedAttribute(const HxCrypt::COID& type, const HxUtil::CMemBlob& value) override;
    void AddCertificate(const HxCrypt::CCert& cert) override;
    void AddAttributeCertificate(const HxCrypt::CAttrCert& cert) override;
    void AddCRL(const HxCrypt::ICodec& crl) override;
    // Once; every failure is 0x30000400 but 0x30000004, which passes.  Kind 2 falls back to
    // SHA-1 when the key refuses the digest (innermost 0x30000180).
    void Sign(HxUtil::IDataSource& data) override;
    // The DER of the ContentInfo; before signing 0x30000302.
    HxUtil::CMemBlob GetSignatureValue() override;
    HxCrypt::CAlgorithmID GetDigestAlgorithm() const override { return digest_; }
    HxCrypt::CCert GetCertificate() const override { return cert_; }
    void GetExcludedSignedAttributes(HxUtil::IOutputIterator<HxCrypt::COID>&) override {}
    void GetExcludedUnsignedAttributes(HxUtil::IOutputIterator<HxCrypt::COID>&) override {}
    // Failures are 0x30000201; the user's cancel answers 0.
    uint32_t GetMaxSignatureSize(Context& context, IPrefContext& prefs, ICertGraph* graph,
                                 HxUtil::CIterator<IAuthPropProvider>& authBegin,
                                 HxUtil::CIterator<IAuthPropProvider>& authEnd,
                                 HxUtil::CIterator<IUnauthPropProvider>& unauthBegin,
                                 HxUtil::CIterator<IUnauthPropProvider>& unauthEnd) override;

    bool HasSigner() const;
    int32_t Kind() const { return kind_; }

private:
    void AddSigner(HxUtil::IDataSource& data);

    std::unique_ptr<HxCrypt::IPrivateKey> key_;
    int32_t kind_;
    HxCrypt::CCert cert_;
    HxCrypt::CAlgorithmID digest_;
    HxUtil::STLList<HxCrypt::CTVPair> signed_;
    HxUtil::STLList<HxCrypt::CTVPair> unsigned_;
    std::unique_ptr<HxCrypt::CMSSignedData> signedData_;
    EncodingSet certs_;
    EncodingSet attrCerts_;
    EncodingSet crls_;
};

ISigCreator* CreateCMSDetachedSigCreator(const HxCrypt::CCert& cert, HxCrypt::IPrivateKey* key,
                                         const HxCrypt::CAlgorithmID& digestAlgorithm);
ISigCreator* CreateCMSDigestSigCreator(const HxCrypt::CCert& cert, HxCrypt::IPrivateKey* key,
                                       const HxCrypt::CAlgorithmID& digestAlgorithm);

class CMSSigParserImpl;

class CMSSigParser : public HxUtil::CBase, public ISigParser {
public:
    // Decodes the value; every failure is 0x30000242 (no signer info: cause 0x30000300).
    CMSSigParser(int32_t kind, const HxUtil::CMemBlob& signatureValue,
                 HxUtil::IDataSource& signedData);
    ~CMSSigParser() override;
    CMSSigParser(const CMSSigParser&) = delete;
    CMSSigParser& operator=(const CMSSigParser&) = delete;

    AttrIterator GetSignedAttributes() const override;
    AttrIterator GetSignedAttributesEnd() const override;
    AttrIterator GetUnsignedAttributes() const override;
    AttrIterator GetUnsignedAttributesEnd() const override;
    BlobIterator GetCertificates() const override;
    BlobIterator GetCertificatesEnd() const override;
    BlobIterator GetAttributeCertificates() const override;
    BlobIterator GetAttributeCertificatesEnd() const override;
    BlobIterator GetCRLs() const override;
    BlobIterator GetCRLsEnd() const override;
    HxCrypt::CAlgorithmID GetDigestAlgorithm(HxCrypt::IPublicKey& key) override;
    HxUtil::CMemBlob GetSignerCertificate() const override;
    HxCrypt::CCertID GetSignerID() const override;
    // Kind 3 also compares the encapsulated content with the SHA-1 digest of the signed
    // bytes.  A check that cannot run: 0x30000242; the user's cancel answers 1.
    int32_t Verify(HxCrypt::IPublicKey& key) override;

    int32_t Kind() const;

private:
    std::unique_ptr<CMSSigParserImpl> impl_;
};

ISigParser* CreateCMSSigParser(int32_t kind, const HxUtil::CMemBlob& signatureValue,
                               HxUtil::IDataSource& signedData);

// Kind 1: the parser; kinds 2 and 3: creator, then parser.
void RegisterCMSSigFactories();

} // namespace HxPKI
