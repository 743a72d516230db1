// One entry of a cabinet read for the host's own code (commands, the stand-in's records): an
// absent entry, or one of another type, reads as the fallback or as nothing.
#pragma once
#include <TarvBase.h>
#include <TarvCabHFT.h>

#include <cstdint>
#include <string>

namespace tarv::host::cab {

// An entry of the given type (integer unless said; booleans are kept as integers too).
int32_t IntEntry(TarvCab handle, const char* key, int32_t fallback, int32_t type = kTarvCabInt);
// A boolean entry, false when absent.
bool BoolEntry(TarvCab handle, const char* key);
// A text entry as UTF-8, or a string entry's bytes; "" when absent.
std::string TextEntry(TarvCab handle, const char* key);
// A binary entry's bytes, "" when absent.
std::string BinaryEntry(TarvCab handle, const char* key);

} // namespace tarv::host::cab
