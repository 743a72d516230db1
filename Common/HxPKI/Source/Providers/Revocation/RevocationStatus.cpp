// What the revocation checkers leave on a link: the words of its status, and the guard that
// keeps an earlier, more definite record.
#include <HxPKI/Providers/CRLRevChecker.h>

#include <HxPKI/SPIUtils.h>

#include <HxUtil/Logger.h>

namespace HxPKI {

const char* RevStatusToText(int32_t status) {
    switch (status) {
    case 0: return "Valid";
    case 1: return "Invalid";
    case 2: return "Unknown";
    case 3: return "Trouble";
    default: return "";
    }
}

RevResultGuard::RevResultGuard(HxUtil::CCab& results) : target_(results), snapshot_(results) {}

bool RevResultGuard::Restores(int32_t s, int32_t n) {
    return s == kRevValid || s == kRevInvalid || (s == kRevTrouble && n == kRevUnknown);
}

RevResultGuard::~RevResultGuard() {
    try {
        if (Restores(SPIUtils::GetRevStatus(snapshot_), SPIUtils::GetRevStatus(target_)))
            target_ = snapshot_;
    } catch (...) {
        // A cabinet that cannot be read back keeps what the scope wrote.
        HxUtil::LogAbsorbed("RevocationStatus", __LINE__, "Restoring a revocation record failed.");
    }
}

} // namespace HxPKI
