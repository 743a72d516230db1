// Bare signature values (kind 0): the DER of an OCTET STRING holding the raw signature as the
// private key made it (RSA PKCS#1 v1.5 or DSA), nothing around it.  Certificates travel
// outside the value; attributes are refused, and the time-stamp token type is excluded.
#pragma once
#include <HxPKI/SigFactory.h>

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Keys/KeyInterfaces.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/MemBlob.h>

#include <memory>

namespace HxPKI {

class RFC3279SigCreatorImpl : public HxUtil::CBase {
public:
    RFC3279SigCreatorImpl(const HxCrypt::CCert& cert, std::unique_ptr<HxCrypt::IPrivateKey> key,
                          const HxCrypt::CAlgorithmID& digestAlgorithm)
        : key(std::move(key)), cert(cert), digestAlgorithm(digestAlgorithm) {}

    std::unique_ptr<HxCrypt::IPrivateKey> key;
    HxCrypt::CCert cert;
    HxCrypt::CAlgorithmID digestAlgorithm;
    HxUtil::CMemBlob value; // empty until signed
};

class RFC3279SigCreator : public HxUtil::CBase, public ISigCreator {
public:
    explicit RFC3279SigCreator(std::unique_ptr<RFC3279SigCreatorImpl> impl);
    ~RFC3279SigCreator() override;
    RFC3279SigCreator(const RFC3279SigCreator&) = delete;
    RFC3279SigCreator& operator=(const RFC3279SigCreator&) = delete;

    // Both refused with 0x30000303.
    void AddSignedAttribute(const HxCrypt::COID& type, const HxUtil::CMemBlob& value) override;
    void AddUnsignedAttribute(const HxCrypt::COID& type, const HxUtil::CMemBlob& value) override;
    // Nothing to carry them in.
    void AddCertificate(const HxCrypt::CCert&) override {}
    void AddAttributeCertificate(const HxCrypt::CAttrCert&) override {}
    void AddCRL(const HxCrypt::ICodec&) override {}
    // Failures are 0x30000400; the user's cancel leaves no value.  A later call replaces it.
    void Sign(HxUtil::IDataSource& data) override;
    // No value yet: 0x30000300.
    HxUtil::CMemBlob GetSignatureValue() override;
    HxCrypt::CAlgorithmID GetDigestAlgorithm() const override;
    HxCrypt::CCert GetCertificate() const override;
    void GetExcludedSignedAttributes(HxUtil::IOutputIterator<HxCrypt::COID>&) override {}
    // The time-stamp token type.
    void GetExcludedUnsignedAttributes(HxUtil::IOutputIterator<HxCrypt::COID>& out) override;
    // The OCTET STRING of the largest signature of the key: RSA (bits + 7) / 8 bytes, DSA two
    // INTEGERs of q's length plus one in a SEQUENCE.  Failures are 0x30000201 (a key neither
    // RSA nor DSA: cause 0x30000183); the user's cancel answers 0.
    uint32_t GetMaxSignatureSize(Context& context, IPrefContext& prefs, ICertGraph* graph,
                                 HxUtil::CIterator<IAuthPropProvider>& authBegin,
                                 HxUtil::CIterator<IAuthPropProvider>& authEnd,
                                 HxUtil::CIterator<IUnauthPropProvider>& unauthBegin,
                                 HxUtil::CIterator<IUnauthPropProvider>& unauthEnd) override;

private:
    std::unique_ptr<RFC3279SigCreatorImpl> impl_;
    HxCrypt::COID timeStampType_;
};

class RFC3279SigParser : public HxUtil::CBase, public ISigParser {
public:
    // Nothing is decoded yet.
    RFC3279SigParser(int32_t kind, const HxUtil::CMemBlob& signatureValue,
                     HxUtil::IDataSource& signedData);

    // Empty ranges.
    AttrIterator GetSignedAttributes() const override { return {}; }
    AttrIterator GetSignedAttributesEnd() const override { return {}; }
    AttrIterator GetUnsignedAttributes() const override { return {}; }
    AttrIterator GetUnsignedAttributesEnd() const override { return {}; }
    BlobIterator GetCertificates() const override { return {}; }
    BlobIterator GetCertificatesEnd() const override { return {}; }
    BlobIterator GetAttributeCertificates() const override { return {}; }
    BlobIterator GetAttributeCertificatesEnd() const override { return {}; }
    BlobIterator GetCRLs() const override { return {}; }
    BlobIterator GetCRLsEnd() const override { return {}; }
    // SHA-1 for a DSA key; for an RSA key the one named in the signature's DigestInfo.
    // Failures are 0x30000240; the user's cancel answers an empty identifier.
    HxCrypt::CAlgorithmID GetDigestAlgorithm(HxCrypt::IPublicKey& key) override;
    // Empty: the caller supplies the certificate.
    HxUtil::CMemBlob GetSignerCertificate() const override { return {}; }
    HxCrypt::CCertID GetSignerID() const override { return {}; }
    // 1 also when the signature does not open under the key; a check that cannot run (a value
    // that is not an OCTET STRING, a key neither RSA nor DSA): 0x30000242.
    int32_t Verify(HxCrypt::IPublicKey& key) override;

    int32_t Kind() const { return kind_; }

private:
    HxUtil::CMemBlob RawSignature() const;

    int32_t kind_;
    const HxUtil::CMemBlob value_;
    HxUtil::IDataSource& data_;
};

ISigCreator* CreateRFC3279SigCreator(const HxCrypt::CCert& cert, HxCrypt::IPrivateKey* key,
                                     const HxCrypt::CAlgorithmID& digestAlgorithm);
ISigParser* CreateRFC3279SigParser(int32_t kind, const HxUtil::CMemBlob& signatureValue,
                                   HxUtil::IDataSource& signedData);

// Kind 0: creator and parser.
void RegisterPKCS1SigFactories();

} // namespace HxPKI
