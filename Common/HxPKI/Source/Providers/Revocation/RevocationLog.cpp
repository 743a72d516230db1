// The revocation log: the one every revocation checker, CRL source and transport writes to.
#include <HxPKI/Providers/CRLRevChecker.h>

#include <HxPKI/PrefContext.h>
#include <HxPKI/SPIUtils.h>

namespace HxPKI {

namespace {
HxUtil::Logger* gRevocationLog = nullptr;
}

HxUtil::Logger& GetRevocationLog() {
    if (gRevocationLog) return *gRevocationLog;
    return PKILog(DefaultPrefContext());
}

void SetRevocationLog(HxUtil::Logger* log) {
    gRevocationLog = log;
}

} // namespace HxPKI
