// The bound on what tarvix reads whole into memory, told before anything is read.
#include "Inputs.h"

#include "Report.h"

#include <TarvLimits.h>

#include <sys/stat.h>

namespace tarvix {

namespace {

std::string MiB(uint64_t bytes) {
    return std::to_string((bytes + (uint64_t{1} << 20) - 1) >> 20) + " MiB";
}

} // namespace

Refusal CheckObjectSize(const std::string& path, const std::string& what) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) <= kTarvMaxObjectSize)
        return {};
    return {kExitHost, "it is " + MiB(static_cast<uint64_t>(st.st_size)) + "; the limit of " +
                           what + " is " + MiB(kTarvMaxObjectSize)};
}

Refusal CheckCertificateSize(const std::string& path) {
    return CheckObjectSize(path, "a certificate");
}

} // namespace tarvix
