// The signature factory until the signature formats come: kind 0 only, a creator that signs
// with the key it is given and answers the raw value in a DER OCTET STRING.
#include "../Source/Providers/SigFactoryDecl.h"

#include <HxCrypt/AlgorithmID.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Cert.h>
#include <HxCrypt/KeyInterfaces.h>
#include <HxUtil/Exception.h>

#include <memory>

namespace {

class RawSigCreator : public HxUtil::CBase, public HxPKI::ISigCreator {
public:
    RawSigCreator(const HxCrypt::CCert& cert, std::unique_ptr<HxCrypt::IPrivateKey> key,
                  const HxCrypt::CAlgorithmID& digest)
        : cert_(cert), key_(std::move(key)), digest_(digest) {}
    void AddSignedAttribute(const HxCrypt::COID&, const HxUtil::CMemBlob&) override {}
    void AddUnsignedAttribute(const HxCrypt::COID&, const HxUtil::CMemBlob&) override {}
    void AddCertificate(const HxCrypt::CCert&) override {}
    void AddAttributeCertificate(const HxCrypt::CAttrCert&) override {}
    void AddCRL(const HxCrypt::ICodec&) override {}
    void Sign(HxUtil::IDataSource& data) override {
        value_ = BER::encodeToBlob(BER::newOctetStringEncoder(key_->sign(data, digest_)));
    }
    HxUtil::CMemBlob GetSignatureValue() override { return value_; }
    HxCrypt::CAlgorithmID GetDigestAlgorithm() const override { return digest_; }
    HxCrypt::CCert GetCertificate() const override { return cert_; }
    void GetExcludedSignedAttributes(HxUtil::IOutputIterator<HxCrypt::COID>&) override {}
    void GetExcludedUnsignedAttributes(HxUtil::IOutputIterator<HxCrypt::COID>&) override {}
    uint32_t GetMaxSignatureSize(HxPKI::Context&, HxPKI::IPrefContext&, HxPKI::ICertGraph*,
                                 HxUtil::CIterator<HxPKI::IAuthPropProvider>&,
                                 HxUtil::CIterator<HxPKI::IAuthPropProvider>&,
                                 HxUtil::CIterator<HxPKI::IUnauthPropProvider>&,
                                 HxUtil::CIterator<HxPKI::IUnauthPropProvider>&) override {
        return 0;
    }

private:
    HxCrypt::CCert cert_;
    std::unique_ptr<HxCrypt::IPrivateKey> key_;
    HxCrypt::CAlgorithmID digest_;
    HxUtil::CMemBlob value_;
};

} // namespace

namespace HxPKI {

ISigCreator* SigFactory::Create(int32_t kind, const HxCrypt::CCert& certificate,
                                HxCrypt::IPrivateKey* privateKey,
                                const HxCrypt::CAlgorithmID& digestAlgorithm) {
    std::unique_ptr<HxCrypt::IPrivateKey> key(privateKey);
    if (kind != kSigKindPKCS1) throw HxUtil::SimpleException(0x30000181u, "SigFactory", 91);
    return new RawSigCreator(certificate, std::move(key), digestAlgorithm);
}

} // namespace HxPKI
