// A failure that a boundary must not let pass (a destructor, a host callback, an exported
// entry, a clean-up that goes on with the next step) is written to the diagnostic log, so that
// it is not lost without a trace.
#pragma once
#include <cstdint>

// Call only inside a catch clause: logs the exception being handled as a warning of source at
// line, with what was being done ("" for nothing more).
void LogCaughtFailure(const char* source, int32_t line, const char* doing) noexcept;
