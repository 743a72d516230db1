/*
 * Turns a date in the plug-ins' text form into milliseconds since 1970, or gives no value when a
 * part does not fit. One Reader walks the text from left to right, and a required piece that is
 * missing ends the parse. Only when the whole text is used up are the month looked up and the day
 * and time checked; the day count and the zone offset then give the result.
 */
#include "DateText.h"

#include <array>
#include <cstdint>
#include <string>

namespace tarv::host::script {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Days from 1970-01-01 to y-m-d of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so a leap day comes last and shifts no other month. 1 January
    // 2023 becomes year 2022 with era 5, yoe 22, doy 306 and doe 8341, and 730485 + 8341 - 719468
    // gives day 19358.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool Leap(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

struct Reader {
    std::string_view s;
    size_t at = 0;
    // Between min and max decimal digits.
    bool Number(size_t min, size_t max, int64_t& out) {
        // Digits past max stay unread for the next step to reject: in "123 May" the day takes 12
        // and the space then fails on the 3.
        size_t n = 0;
        out = 0;
        while (at < s.size() && n < max && s[at] >= '0' && s[at] <= '9') {
            out = out * 10 + (s[at++] - '0');
            ++n;
        }
        return n >= min;
    }
    bool Literal(std::string_view lit) {
        if (s.substr(at, lit.size()) != lit) return false;
        at += lit.size();
        return true;
    }
    bool Word(std::string_view& out) {
        size_t b = at;
        while (at < s.size() && ((s[at] >= 'A' && s[at] <= 'Z') || (s[at] >= 'a' && s[at] <= 'z')))
            ++at;
        out = s.substr(b, at - b);
        return at > b;
    }
};

} // namespace

std::optional<double> ParseDateText(std::string_view text) {
    Reader r{text};
    int64_t day, year, hour, minute, second;
    std::string_view month;
    if (!r.Number(1, 2, day) || !r.Literal(" ") || !r.Word(month) || !r.Literal(" ") ||
        !r.Number(4, 4, year) || !r.Literal(" ") || !r.Number(2, 2, hour) || !r.Literal(":") ||
        !r.Number(2, 2, minute) || !r.Literal(":") || !r.Number(2, 2, second) || !r.Literal(" "))
        return std::nullopt;
    // The zone: "GMT", or an offset from UTC "+HHMM" / "-HHMM" (also "+HH:MM").
    int64_t offset = 0;
    if (!r.Literal("GMT")) {
        const bool east = r.Literal("+");
        if (!east && !r.Literal("-")) return std::nullopt;
        int64_t oh = 0, om = 0;
        if (!r.Number(2, 2, oh)) return std::nullopt;
        r.Literal(":");
        if (!r.Number(2, 2, om) || oh > 23 || om > 59) return std::nullopt;
        offset = (east ? 1 : -1) * (oh * 60 + om) * 60;
    }
    if (r.at != text.size()) return std::nullopt;
    unsigned m = 0;
    for (unsigned i = 0; i < kMonths.size(); ++i)
        if (kMonths[i] == month) m = i + 1;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The test for m == 0 comes first because kDays[m - 1] needs a known month. Leap adds one day
    // to February, so 29 passes in 2024 and fails in 1900.
    if (m == 0 || day < 1 || day > kDays[m - 1] + (m == 2 && Leap(year)) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;
    const int64_t days = DaysFromCivil(year, m, static_cast<unsigned>(day));
    // East of UTC the offset is positive and is taken off: "1 January 2023 00:00:00 +0100" gives
    // 1672531200 - 3600 seconds, so 1672527600000.
    return static_cast<double>(((days * 24 + hour) * 60 + minute) * 60 + second - offset) * 1000.0;
}

} // namespace tarv::host::script
