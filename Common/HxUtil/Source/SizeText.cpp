#include "HxUtil/SizeText.h"

namespace HxUtil {

namespace {

constexpr uint64_t kKiB = uint64_t{1} << 10;
constexpr uint64_t kMiB = uint64_t{1} << 20;

// Whole units, rounded up, without overflow near the top of the range.
uint64_t Units(uint64_t bytes, uint64_t unit) {
    return bytes / unit + (bytes % unit != 0);
}

} // namespace

std::string MiBText(uint64_t bytes) {
    return std::to_string(Units(bytes, kMiB)) + " MiB";
}

std::string KiBOrMiBText(uint64_t bytes) {
    if (bytes < kMiB) return std::to_string(Units(bytes, kKiB)) + " KiB";
    return MiBText(bytes);
}

} // namespace HxUtil
