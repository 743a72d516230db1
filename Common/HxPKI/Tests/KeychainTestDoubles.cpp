// The operations of the Keychain providers that signing and chain building supply, while
// those are not part of the library: the signature factory gives a kind-0 creator over the
// key it is handed, and certificate queries match by issuer name.
#include "KeychainTestDoubles.h"

#include "../Source/Providers/KeychainDeps.h"

#include <HxCrypt/BER/Encoder.h>

#if !__has_include(<HxPKI/SigFactory.h>)
namespace HxPKI {

// Signs with the key it owns; the value is the raw signature in an OCTET STRING.
class DoubleSigCreator : public HxUtil::CBase, public ISigCreator {
public:
    DoubleSigCreator(const HxCrypt::CCert& cert, HxCrypt::IPrivateKey* key,
                     HxCrypt::CAlgorithmID digest)
        : cert_(cert), key_(key), digest_(std::move(digest)) {}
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
    uint32_t GetMaxSignatureSize(Context&, IPrefContext&, ICertGraph*,
                                 HxUtil::CIterator<IAuthPropProvider>&,
                                 HxUtil::CIterator<IAuthPropProvider>&,
                                 HxUtil::CIterator<IUnauthPropProvider>&,
                                 HxUtil::CIterator<IUnauthPropProvider>&) override {
        return 512;
    }

private:
    HxCrypt::CCert cert_;
    std::unique_ptr<HxCrypt::IPrivateKey> key_;
    HxCrypt::CAlgorithmID digest_;
    HxUtil::CMemBlob value_;
};

ISigCreator* SigFactory::Create(int32_t kind, const HxCrypt::CCert& cert,
                                HxCrypt::IPrivateKey* key,
                                const HxCrypt::CAlgorithmID& digestAlgorithm) {
    if (kind != kSigKindPKCS1) {
        delete key;
        Throw(0x30000181u, "SigFactory", __LINE__);
    }
    return new DoubleSigCreator(cert, key, digestAlgorithm);
}

} // namespace HxPKI
#endif

#if !__has_include(<HxPKI/CertQuery.h>)
namespace KeychainUtils {
namespace {

class IssuerMatcher : public ICertMatcher {
public:
    explicit IssuerMatcher(const HxPKI::CertQuery& query) {
        if (query.issuerName)
            issuer_.emplace(*query.issuerName);
        else if (query.subject)
            issuer_.emplace(HxCrypt::CCert(*query.subject).getIssuer());
    }
    bool Matches(const HxCrypt::CCert& candidate) const override {
        return issuer_ && candidate.getSubject() == *issuer_;
    }

private:
    std::optional<HxCrypt::CCertName> issuer_;
};

} // namespace

std::unique_ptr<ICertMatcher> compileCertQuery(const HxPKI::CertQuery& query) {
    return std::make_unique<IssuerMatcher>(query);
}

void CertInfoDeleter::operator()(HxPKI::CertInfo* info) const {
    delete info;
}

CertInfoPtr makeSourceRecord(const char* sourceId) {
    return CertInfoPtr(new HxPKI::CertInfo(0, sourceId));
}

void setSourceRecord(HxPKI::CertInfo& info, const char* sourceId) {
    info = HxPKI::CertInfo(0, sourceId);
}

void putCertificate(HxPKI::CertSink& sink, const HxUtil::CMemBlob& der,
                    const HxPKI::CertInfo& info) {
    sink.Put({der, info});
}

} // namespace KeychainUtils
#endif
