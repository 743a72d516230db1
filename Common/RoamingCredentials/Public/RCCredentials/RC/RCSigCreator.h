// The signature creator of a digital ID whose key stays on a signing server: the ranges are
// digested here, the server signs the digest, and a CMS answer gains the locally made
// unsigned attributes (the time-stamp token).
#pragma once
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/TVPair.h>
#include <HxPKI/SigCreator.h>
#include <HxUtil/Allocator.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <memory>

struct soap;

namespace RC {

class RCServerProxy;

// What the creator needs of the credential that signs.
class ISigningCredential {
public:
    virtual ~ISigningCredential() = default;
    // The proxy of the credential's account.
    virtual RCServerProxy& GetProxy() = 0;
    virtual const HxCrypt::CCert& GetCertificate() const = 0;
    // The session's "utility_SOAP" context.
    virtual soap* GetUtilitySoapContext() = 0;
    // Called when a signing call is left, whatever its outcome (not after a size prediction):
    // an account whose login assertion may not be cached forgets its login.
    virtual void SigningCallEnded() = 0;
};

class RCSigCreator : public HxUtil::CBase, public HxPKI::ISigCreator {
public:
    // kind: 0 a PKCS#1 value, 1 to 3 CMS SignedData, 4 an XML signature value.
    RCSigCreator(ISigningCredential& credential, int32_t kind, const HxCrypt::CAlgorithmID& digestAlgorithm);
    // The creator owns the credential.
    RCSigCreator(std::unique_ptr<ISigningCredential> credential, int32_t kind,
                 const HxCrypt::CAlgorithmID& digestAlgorithm);
    RCSigCreator(const RCSigCreator&) = delete;
    RCSigCreator& operator=(const RCSigCreator&) = delete;

    // The server builds every signed attribute.
    void AddSignedAttribute(const HxCrypt::COID&, const HxUtil::CMemBlob&) override {}
    // Kept for a CMS answer; ignored for a PKCS#1 value.
    void AddUnsignedAttribute(const HxCrypt::COID& type, const HxUtil::CMemBlob& value) override;
    void AddCertificate(const HxCrypt::CCert&) override {}
    void AddAttributeCertificate(const HxCrypt::CAttrCert&) override {}
    void AddCRL(const HxCrypt::ICodec&) override {}
    // A server that refuses the digest algorithm gets one more request over SHA-1.
    void Sign(HxUtil::IDataSource& data) override;
    HxUtil::CMemBlob GetSignatureValue() override;
    HxCrypt::CAlgorithmID GetDigestAlgorithm() const override;
    HxCrypt::CCert GetCertificate() const override;
    // The revocation-information archival attribute: the server adds it when asked.
    void GetExcludedSignedAttributes(HxUtil::IOutputIterator<HxCrypt::COID>& out) override;
    void GetExcludedUnsignedAttributes(HxUtil::IOutputIterator<HxCrypt::COID>&) override {}
    // The server's prediction and the room of the time-stamp provider and those after it;
    // also decides whether the server adds revocation information and the time-stamp.
    uint32_t GetMaxSignatureSize(HxPKI::Context& context, HxPKI::IPrefContext& prefs, HxPKI::ICertGraph* graph,
                                 HxUtil::CIterator<HxPKI::IAuthPropProvider>& authBegin,
                                 HxUtil::CIterator<HxPKI::IAuthPropProvider>& authEnd,
                                 HxUtil::CIterator<HxPKI::IUnauthPropProvider>& unauthBegin,
                                 HxUtil::CIterator<HxPKI::IUnauthPropProvider>& unauthEnd) override;

private:
    // The value a document carries of the server's bytes, before the unsigned attributes.
    HxUtil::CMemBlob Finished(const HxUtil::CMemBlob& bytes) const;
    int32_t TimestampOption() const { return timeStampLocally_ ? 0 : -1; }
    int32_t RevocationOption() const { return addRevocationInfo_ ? 1 : -1; }

    std::unique_ptr<ISigningCredential> owned_;
    ISigningCredential* credential_;
    int32_t signatureKind_;
    HxCrypt::CAlgorithmID digestAlgorithm_;
    HxUtil::STLList<HxCrypt::CTVPair> unauthAttributes_;
    int32_t addRevocationInfo_ = 0;
    int32_t timeStampLocally_ = 0;
    HxUtil::CMemBlob signatureBytes_{0, 64};
};

} // namespace RC
