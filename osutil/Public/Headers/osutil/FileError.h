// The host's file error code (TarvFileError of the file table) for what a system call or an
// osutil call answered: the one translation of errno values for the host and the plug-in.
#pragma once
#include <cstdint>

namespace osutil {

// 0 gives 0 (no error); an errno value without a code of its own gives the general error.
int32_t FileErrorOf(int err);

} // namespace osutil
