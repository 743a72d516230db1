// The host's date objects as tests see them: how many are alive, and the clock behind "now".
#pragma once
#include "Calendar.h"

#include <cstddef>
#include <string>

namespace tarv::host::date {

size_t LiveDates();
size_t LiveSpans();

// Fixes "now" at a moment given in seconds from the Unix epoch (until the next host is built
// or UseSystemClock is called).
void FixNow(int64_t unixSeconds, int32_t micros = 0);

// Sets the process's time zone (TZ) for the life of the object; local time of the host and
// of the plug-in follow it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

} // namespace tarv::host::date
