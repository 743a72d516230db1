// Sizes as the refusals of files too large tell them.
#pragma once
#include <cstdint>
#include <string>

namespace HxUtil {

// "N MiB": the size in whole MiB, rounded up.
std::string MiBText(uint64_t bytes);
// "N KiB" in whole KiB below 1 MiB, else as MiBText; both rounded up.
std::string KiBOrMiBText(uint64_t bytes);

} // namespace HxUtil
