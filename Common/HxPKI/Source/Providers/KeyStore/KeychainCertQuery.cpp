// The certificate query's matcher and the trust records of chain building, as the Keychain
// providers use them.  Built once chain building's query (HxPKI/CertQuery.h) is part of the
// library; until then the tests give these operations.
#if __has_include(<HxPKI/CertQuery.h>)
#include "KeychainDeps.h"

#include <HxPKI/CertQuery.h>

namespace KeychainUtils {
namespace {

class Matcher : public ICertMatcher {
public:
    explicit Matcher(const HxPKI::CertQuery& query) : matcher_(query) {}
    bool Matches(const HxCrypt::CCert& candidate) const override {
        return matcher_.Matches(candidate);
    }

private:
    HxPKI::CertQueryMatcher matcher_;
};

} // namespace

std::unique_ptr<ICertMatcher> compileCertQuery(const HxPKI::CertQuery& query) {
    return std::make_unique<Matcher>(query);
}

void CertInfoDeleter::operator()(HxPKI::CertInfo* info) const {
    delete info;
}

CertInfoPtr makeSourceRecord(const char* sourceId) {
    return CertInfoPtr(new HxPKI::CertInfo(0, sourceId));
}

void setSourceRecord(HxPKI::CertInfo& info, const char* sourceId) {
    info.Assign(HxPKI::CertInfo(0, sourceId));
}

void putCertificate(HxPKI::CertSink& sink, const HxUtil::CMemBlob& der,
                    const HxPKI::CertInfo& info) {
    sink.Put({der, info});
}

} // namespace KeychainUtils
#endif
