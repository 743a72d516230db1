// The operations of the Keychain providers that signing and chain building supply, while
// those are not part of the library: the signature factory gives a kind-0 creator over the
// key it is handed, and certificate queries match by issuer name.
#include "KeychainTestDoubles.h"

#include "KeychainDeps.h"

#include <HxCrypt/BER/Encoder.h>

// The signature factory double is SigFactoryDouble.cpp, shared with the file provider tests.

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
