// Proleptic Gregorian calendar arithmetic for the host's dates.  A moment is a count of
// microseconds from the host's reference date (kTarvDateReferenceUnix), expressed in a zone
// given as minutes east of UTC.
#pragma once
#include <TarvDateHFT.h>

#include <cstdint>
#include <functional>

namespace tarv::host::date {

constexpr int64_t kMicros = 1'000'000;

struct Moment {
    int64_t micros = 0; // from the reference date
    int32_t zone = 0;   // minutes east of UTC
};

// Wall-clock fields of a moment in some zone.
struct Civil {
    int64_t year = 1904;
    int month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int32_t micro = 0;
};

bool IsLeap(int64_t year);
int DaysInMonth(int64_t year, int month);
// Whether every field lies in its range (the day within its month).
bool IsValid(const Civil& c);

Civil ToCivil(Moment m);
// The moment of the fields read in the zone.
int64_t FromCivil(const Civil& c, int32_t zone);
// 0 Sunday to 6 Saturday.
int Weekday(const Moment& m);

// The machine's offset from UTC at a moment, and for wall-clock fields read in local time.
int32_t LocalZoneAt(int64_t micros);
Moment FromLocalCivil(const Civil& c);

// Now.  Tests may replace the clock (microseconds from the Unix epoch); a new host starts
// with the system clock.
int64_t NowMicros();
void SetClock(std::function<int64_t()> unixMicros);
void UseSystemClock();

} // namespace tarv::host::date
