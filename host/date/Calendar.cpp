#include "Calendar.h"

#include <chrono>
#include <ctime>

namespace tarv::host::date {
namespace {

constexpr int64_t kDay = 86400;

// Days from 1970-01-01 of a civil date, and back (H. Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, Civil& c) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    c.year = yoe + era * 400 + (c.month <= 2);
}

int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

std::function<int64_t()>& Clock() {
    static std::function<int64_t()> clock;
    return clock;
}

} // namespace

bool IsLeap(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

bool IsValid(const Civil& c) {
    return c.month >= 1 && c.month <= 12 && c.day >= 1 && c.day <= DaysInMonth(c.year, c.month) &&
           c.hour >= 0 && c.hour <= 23 && c.minute >= 0 && c.minute <= 59 && c.second >= 0 &&
           c.second <= 59 && c.micro >= 0 && c.micro < kMicros;
}

Civil ToCivil(Moment m) {
    int64_t unixMicros =
        m.micros + kTarvDateReferenceUnix * kMicros + int64_t{m.zone} * 60 * kMicros;
    int64_t secs = FloorDiv(unixMicros, kMicros);
    int64_t days = FloorDiv(secs, kDay);
    int64_t rest = secs - days * kDay;
    Civil c;
    CivilFromDays(days, c);
    c.hour = static_cast<int>(rest / 3600);
    c.minute = static_cast<int>(rest / 60 % 60);
    c.second = static_cast<int>(rest % 60);
    c.micro = static_cast<int32_t>(unixMicros - secs * kMicros);
    return c;
}

int64_t FromCivil(const Civil& c, int32_t zone) {
    int64_t secs = DaysFromCivil(c.year, c.month, c.day) * kDay + c.hour * 3600 + c.minute * 60 +
                   c.second - int64_t{zone} * 60 - kTarvDateReferenceUnix;
    return secs * kMicros + c.micro;
}

int Weekday(const Moment& m) {
    Civil c = ToCivil(m);
    int64_t days = DaysFromCivil(c.year, c.month, c.day);
    return static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
}

int32_t LocalZoneAt(int64_t micros) {
    time_t t = static_cast<time_t>(FloorDiv(micros, kMicros) + kTarvDateReferenceUnix);
    tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return static_cast<int32_t>(local.tm_gmtoff / 60);
}

Moment FromLocalCivil(const Civil& c) {
    // The offset at the wall-clock time read as UTC, corrected once across a change of offset.
    int32_t zone = LocalZoneAt(FromCivil(c, 0));
    int32_t again = LocalZoneAt(FromCivil(c, zone));
    if (again != zone) zone = again;
    return {FromCivil(c, zone), zone};
}

int64_t NowMicros() {
    if (Clock()) return Clock()();
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void SetClock(std::function<int64_t()> unixMicros) {
    Clock() = std::move(unixMicros);
}

void UseSystemClock() {
    Clock() = nullptr;
}

} // namespace tarv::host::date
