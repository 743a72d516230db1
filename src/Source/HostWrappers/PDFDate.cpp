// PDF dates: the "D:" parser, the pattern formatter and its fixed styles, records from
// seconds.
#include "PDFDate.h"

#include "CaughtFailure.h"
#include "HostDateCalls.h"
#include "Jq_MemImpl.h"
#include "miEStrHost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

using namespace estr;
namespace T = TarvHxText;
namespace D = TarvHxDate;

namespace {

struct Destroy {
    void operator()(miEStr* v) const { miEStrDestroy(&v); }
};
using Value = std::unique_ptr<miEStr, Destroy>;

int32_t LocalZone() {
    return GetLocalZoneMinutes() / 30;
}

// Two decimal digits at p, or -1.
int TwoDigits(const char* p) {
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return -1;
    return (p[0] - '0') * 10 + (p[1] - '0');
}

// 0 for Monday to 6 for Sunday.
int16_t DayOfWeek(int year, int month, int day) {
    if (month <= 2) {
        month += 12;
        --year;
    }
    return static_cast<int16_t>(
        (day + 2 * month + 3 * (month + 1) / 5 + year + year / 4 - year / 100 + year / 400) % 7);
}

// The zone in 30-minute units as +HH'mm' (apostrophe form) or +HHmm; Z for UTC.
std::string ZoneText(int16_t zone, bool apostrophes) {
    if (zone == 0) return "Z";
    char buf[16];
    int hours = std::abs(zone / 2), minutes = std::abs(zone * 30 % 60);
    std::snprintf(buf, sizeof buf, apostrophes ? "%c%02d'%02d'" : "%c%02d%02d",
                  zone < 0 ? '-' : '+', hours, minutes);
    return buf;
}

// Appends 8-bit text through a temporary value of encoding 0.
void AppendField(miEStr* target, const std::string& text) {
    Value part(miEStrNew(text.c_str(), kEStrPlatform));
    miEStrConcat(target, part.get(), static_cast<const miEStr*>(nullptr));
}

std::string Printf(const char* format, int v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// The text of a run of count letters, or nothing.
std::string Directive(char letter, int count, const TarvDateRec& r) {
    auto oneOrTwo = [count](const char* one, const char* two, int v) {
        return count == 1 ? Printf(one, v) : count == 2 ? Printf(two, v) : std::string();
    };
    switch (letter) {
    case 'y':
        return count == 2   ? Printf("%02d", r.year % 100)
               : count == 4 ? Printf("%04d", r.year)
                            : std::string();
    case 'm':
        return oneOrTwo("%d", "%02d", r.month);
    case 'd':
        return oneOrTwo("%d", "%02d", r.day);
    case 'H':
        return oneOrTwo("%2d", "%02d", r.hour);
    case 'h':
        return oneOrTwo("%d", "%02d", r.hour > 12 ? r.hour - 12 : r.hour);
    case 'M':
        return oneOrTwo("%2d", "%02d", r.minute);
    case 's':
        return oneOrTwo("%2d", "%02d", r.second);
    case 't':
        if (count == 1) return r.hour < 12 ? "a" : "p";
        return count == 2 ? (r.hour < 12 ? "am" : "pm") : "";
    case 'Z':
        if (count == 2) return ZoneText(r.gmtOffset, true);
        return r.gmtOffset != LocalZone() ? ZoneText(r.gmtOffset, true) : std::string();
    case 'z':
        return count == 1 ? ZoneText(r.gmtOffset, false) : std::string();
    default:
        return {};
    }
}

bool IsDirective(uint16_t c) {
    return c < 128 && c && std::strchr("ymdHhMstZz", static_cast<char>(c));
}

// A host-memory copy of a value's buffer with its terminator.
char* HostCopy(const miEStr* value) {
    auto* copy = static_cast<char*>(Jq_MemAlloc(static_cast<uint32_t>(value->length + 2)));
    std::memcpy(copy, value->buffer, static_cast<size_t>(value->length + 2));
    return copy;
}

char* ByPattern(const TarvDateRec& record, const char* pattern) {
    Value p(miEStrNew(pattern, kEStrPlatform)), out(miEStrNew(nullptr, kEStrPlatform));
    FormatDateByPattern(out.get(), &record, p.get());
    return HostCopy(out.get());
}

char* ViewerText(const TarvDateRec& record) {
    return Call(__LINE__, [&] {
        return HostEntry<TarvViewDate::DateTextProc>(gTarvViewHFT,
                                                     TarvViewDate::kDateText)(&record);
    });
}

// A new host text holding the viewer's localised text of the record.
TarvText ViewerHostText(const TarvDateRec& record) {
    TarvText text = Call(__LINE__, [] { return HostEntry<T::NewProc>(gHxExtraHFT, T::kNew)(); });
    try {
        Call(__LINE__, [&] {
            HostEntry<TarvViewDate::DateHostTextProc>(gTarvViewHFT,
                                                      TarvViewDate::kDateHostText)(&record, text);
        });
    } catch (...) {
        Call(__LINE__, [&] { HostEntry<T::DestroyProc>(gHxExtraHFT, T::kDestroy)(text); });
        throw;
    }
    return text;
}

struct HostTextGuard {
    TarvText text;
    ~HostTextGuard() {
        try {
            if (text)
                Call(__LINE__, [&] { HostEntry<T::DestroyProc>(gHxExtraHFT, T::kDestroy)(text); });
        } catch (...) {
            LogCaughtFailure("PDFDate", __LINE__, "destroying a text");
        }
    }
};

// Style 2: the localised text, then the zone when it is not the local one.
char* LocalisedWithZone(const TarvDateRec& record, bool wantUTF16) {
    Value zone(miEStrNew(nullptr, kEStrPlatform)), pattern(miEStrNew(" Z", kEStrPlatform));
    FormatDateByPattern(zone.get(), &record, pattern.get());
    if (!wantUTF16) {
        char* text = ViewerText(record);
        if (!text) return nullptr;
        Value joined;
        try {
            joined.reset(miEStrNew(text, kEStrPlatform));
        } catch (...) {
            Jq_MemFree(text);
            throw;
        }
        Jq_MemFree(text);
        miEStrAppendHostString(joined.get(), zone->buffer);
        return HostCopy(joined.get());
    }
    HostTextGuard text{ViewerHostText(record)};
    Value joined(miEStrNewFromHostText(text.text));
    miEStrSetEncoding(joined.get(), kEStrUTF16);
    miEStrSetEncoding(zone.get(), kEStrUTF16);
    miEStrAppendHostString(joined.get(), zone->buffer);
    return HostCopy(joined.get());
}

// Style 4: the localised text of the moment in local time.
char* LocalisedInLocalTime(TarvDateRec record, bool wantUTF16) {
    TarvDate date = nullptr;
    auto dropDate = [&] {
        if (date)
            Call(__LINE__, [&] { HxExtraCall102(date); });
        date = nullptr;
    };
    if (record.gmtOffset != LocalZone()) {
        // A failure to move the moment leaves the record as it was.
        WithHostFrame(
            [&] {
                date = HostEntry<D::NewProc>(gHxExtraHFT, D::kNew)();
                TarvDateRec local{};
                HostEntry<D::SetFromRecordProc>(gHxExtraHFT, D::kSetFromRecord)(date, &record);
                HxExtraCall109(date, 0);
                HostHxExtra_120(date, &local);
                record = local;
            },
            [](uint32_t) {});
    }
    try {
        char* result = nullptr;
        if (!wantUTF16) {
            result = ViewerText(record);
        } else {
            HostTextGuard text{ViewerHostText(record)};
            auto* units = static_cast<char*>(Call(__LINE__, [&] {
                return HostEntry<T::GetUnicodeProc>(gHxExtraHFT, T::kGetUnicode)(text.text,
                                                                                 T::kFormUTF16BE);
            }));
            if (units) {
                uint32_t n = 0;
                while (units[n] || units[n + 1])
                    n += 2;
                result = static_cast<char*>(Jq_MemAllocNoThrow(n + 4));
                if (result) {
                    result[0] = '\xFE';
                    result[1] = '\xFF';
                    std::memcpy(result + 2, units, n + 2);
                }
                Jq_MemFree(units);
            }
        }
        dropDate();
        return result;
    } catch (...) {
        try {
            dropDate();
        } catch (...) {
            LogCaughtFailure("PDFDate", __LINE__, "dropping the date");
        }
        throw;
    }
}

} // namespace

int ParsePDFDate(const char* text, TarvDateRec* r) {
    std::memset(r, 0, sizeof *r);
    r->month = r->day = 1;
    const char* p = text;
    if (p[0] == 'D' && p[1] == ':') p += 2;
    size_t n = std::strlen(p);
    if (n < 4) return 0;
    for (int i = 0; i < 4; ++i)
        if (p[i] < '0' || p[i] > '9') return 0;
    r->year = static_cast<int16_t>(std::atoi(std::string(p, 4).c_str()));
    struct Field {
        size_t at;
        int16_t* field;
        int low, high;
    } fields[] = {{4, &r->month, 1, 12},
                  {6, &r->day, 1, 31},
                  {8, &r->hour, 0, 23},
                  {10, &r->minute, 0, 59},
                  {12, &r->second, 0, 59}};
    for (const Field& f : fields) {
        if (n < f.at + 2) return 1;
        int v = TwoDigits(p + f.at);
        if (v < f.low || v > f.high) return 0;
        *f.field = static_cast<int16_t>(v);
        if (f.field == &r->day) r->dayOfWeek = DayOfWeek(r->year, r->month, r->day);
    }
    r->gmtOffset = static_cast<int16_t>(LocalZone());
    if (p[14] == 'Z') {
        r->gmtOffset = 0;
        return 1;
    }
    if (n < 18) return 1;
    char sign = p[14];
    if (sign != '+' && sign != '-') return 0;
    int hours = TwoDigits(p + 15);
    if (hours < 0 || hours * 2 > 48) return 0;
    int zone = hours * 2;
    if (p[17] != '\'') return 0;
    if (n < 21) {
        r->gmtOffset = static_cast<int16_t>(sign == '-' ? -zone : zone);
        return 1;
    }
    int minutes = TwoDigits(p + 18);
    if (minutes < 0) return 0;
    zone += minutes / 30;
    if (p[20] != '\'') return 0;
    r->gmtOffset = static_cast<int16_t>(sign == '-' ? -zone : zone);
    return 1;
}

void FormatDateByPattern(miEStr* target, const TarvDateRec* record, const miEStr* pattern) {
    StoreEmpty(target, pattern->encoding);
    bool wide = pattern->encoding == kEStrUTF16;
    int32_t count = wide ? (pattern->length - 2) / 2 : pattern->length;
    // A character written as it stands: its unit, or for 8-bit patterns its own byte.
    auto literal = [&](int32_t i) {
        if (IsWide(target->encoding))
            miEStrAppendChar(target, miEStrCharAt(pattern, i));
        else
            AppendBytes(target, pattern->buffer + i, 1);
    };
    for (int32_t i = 0; i < count;) {
        uint16_t c = miEStrCharAt(pattern, i);
        if (c == '\\') {
            if (i + 1 < count) literal(i + 1);
            i += 2;
            continue;
        }
        if (!IsDirective(c)) {
            literal(i++);
            continue;
        }
        int run = 1;
        while (i + run < count && miEStrCharAt(pattern, i + run) == c)
            ++run;
        i += run;
        std::string text;
        if (c == 'Z' && i < count && miEStrCharAt(pattern, i) == 'z') {
            text = ZoneText(record->gmtOffset, true);
            ++i;
        } else {
            text = Directive(static_cast<char>(c), c == 'Z' && run > 2 ? 1 : run, *record);
        }
        if (!text.empty()) AppendField(target, text);
    }
}

char* FormatPDFDate(const TarvDateRec* record, int32_t style, bool wantUTF16) {
    switch (style) {
    case 0:
        return ByPattern(*record, "D:yyyymmddHHMMssZ");
    case 1:
        return ByPattern(*record, "yyyy.mm.dd HH:MM:ss Z");
    case 2:
        return LocalisedWithZone(*record, wantUTF16);
    case 4:
        return LocalisedInLocalTime(*record, wantUTF16);
    default:
        return ByPattern(*record, "D:yyyymmddHHMMssZZ");
    }
}

miEStr* miEStrNewFromDate(const TarvDateRec* record, int32_t style) {
    char* formatted = FormatPDFDate(record, style, true);
    if (!formatted) return nullptr;
    miEStr* value = nullptr;
    try {
        HostTextGuard text{Call(__LINE__, [&] {
            if (Jq_StrIsUTF16(formatted))
                return HostEntry<T::NewFromUnicodeProc>(gHxExtraHFT, T::kNewFromUnicode)(
                    formatted + 2, T::kFormUTF16BE);
            int32_t platform = HostEntry<TarvPDModelText::GetPlatformEncodingProc>(
                gPDModelHFT, TarvPDModelText::kGetPlatformEncoding)();
            return HostEntry<T::NewFromEncodedProc>(gHxExtraHFT, T::kNewFromEncoded)(formatted,
                                                                                     platform);
        })};
        if (text.text) value = miEStrNewFromHostText(text.text);
    } catch (...) {
        Jq_MemFree(formatted);
        throw;
    }
    Jq_MemFree(formatted);
    return value;
}

int32_t GetLocalZoneMinutes() {
    time_t now = std::time(nullptr);
    tm local{};
    if (!localtime_r(&now, &local)) return 0;
    return static_cast<int32_t>(local.tm_gmtoff / 60);
}

void DateFromSeconds(TarvDateRec* record, int64_t seconds) {
    if (seconds == 0) {
        Call(__LINE__, [&] {
            HostEntry<TarvDateTool::CurrentDateProc>(gCoreToolHFT,
                                                     TarvDateTool::kCurrentDate)(record);
        });
        return;
    }
    // Seconds count from the host's reference date; the zone is that of the moment itself.
    auto t = static_cast<time_t>(seconds + kTarvDateReferenceUnix);
    tm local{};
    localtime_r(&t, &local);
    int year = local.tm_year < 1000 ? local.tm_year + 1900 : local.tm_year;
    *record = TarvDateRec{static_cast<int16_t>(year),
                          static_cast<int16_t>(local.tm_mon + 1),
                          static_cast<int16_t>(local.tm_mday),
                          static_cast<int16_t>(local.tm_hour),
                          static_cast<int16_t>(local.tm_min),
                          static_cast<int16_t>(local.tm_sec),
                          0,
                          static_cast<int16_t>(local.tm_wday),
                          static_cast<int16_t>(local.tm_gmtoff / 60 / 30)};
}
