// Host dates and time spans: the date entries of the host's "HxExtra" table, the localised
// date texts of the "TarvView" table and the current date of the "CoreTool" table.
//
// A host date is a moment, counted in microseconds from the host's reference date, together
// with the offset from UTC in which the moment is expressed (its zone).  A host time span is
// a signed duration in microseconds.  Both are opaque objects created and destroyed through
// these entries.  Seconds cross the door as 64-bit counts.
//
// Reference date: 1904-01-01T00:00:00Z, which is kTarvDateReferenceUnix seconds from the Unix
// epoch.  A new date (entry 98) stands there, in zone UTC.
//
// Text forms (entries 110, 118), all 8-bit and zero-terminated:
//   1  PDF date: D:YYYYMMDDHHmmSS followed by Z, or by +HH'mm' / -HH'mm'.  Parsing takes
//      the fields from the year on as far as the text goes (the prefix D: and the closing
//      apostrophe are optional); a text without a zone is in local time.
//   2  general: YYYY-MM-DD HH:MM:SS +HH:MM (the zone may be left out for local time).
//   4  UTCTime of X.680: YYMMDDhhmm[ss] followed by Z or +hhmm / -hhmm; YY below 50 is
//      20YY, otherwise 19YY.  Written as YYMMDDhhmmssZ, for the years 1950 to 2049 only.
//   5  GeneralizedTime of X.680: YYYYMMDDhh[mm[ss]] with an optional fraction (after . or ,)
//      of the last field given, then Z, +hh[mm] / -hh[mm] or nothing (local time).  The
//      fraction is kept to the nearest microsecond (halves down).  Written as
//      YYYYMMDDhhmmss[.f]Z with the fraction's trailing zeros removed, years 0 to 9999.
// Written forms 1 and 2 use the date's zone; 4 and 5 are always UTC.  A moment that a form
// cannot hold is not written (entry 118 answers null).
//
// Failures raise: a null or unknown date or span, an unknown form or bad record
// kTarvDateErrParameter; a text that does not parse kTarvDateErrText.
//
// The stand-in host reads the current moment from a clock that tests may replace, and local
// time from the process's time zone (TZ).
#pragma once
#include "TarvBase.h"
#include "TarvTextHFT.h"

extern "C" {
typedef struct TarvDateObj* TarvDate;
typedef struct TarvTimeSpanObj* TarvTimeSpan;
}

constexpr int64_t kTarvDateReferenceUnix = -2082844800; // 1904-01-01T00:00:00Z
constexpr uint32_t kTarvDateErrParameter = 0x00310001;
constexpr uint32_t kTarvDateErrText = 0x00310002;

// The host's date record: nine signed 16-bit fields, 18 bytes.
struct TarvDateRec {
    int16_t year;
    int16_t month;       // 1 to 12
    int16_t day;         // 1 to 31
    int16_t hour;        // 0 to 23
    int16_t minute;      // 0 to 59
    int16_t second;      // 0 to 59
    int16_t millisecond; // 0 to 999
    int16_t dayOfWeek;   // 0 Sunday to 6 Saturday when written by the host; not read
    int16_t gmtOffset;   // offset from UTC in 30-minute units, positive east of Greenwich
};
static_assert(sizeof(TarvDateRec) == 18);

// Calendar span record: six signed 32-bit fields, 24 bytes.
struct TarvCalendarSpanRec {
    int32_t years, months, days, hours, minutes, seconds;
};
static_assert(sizeof(TarvCalendarSpanRec) == 24);

namespace TarvHxDate {
enum Entry : unsigned {
    kNew = 98,               // () -> date at the reference date
    kCopy = 99,              // (date) -> new date with the same moment and zone
    kClear = 100,            // (date): back to the reference date, zone UTC
    kCopyInto = 101,         // (source, target): the target takes the source's moment and zone
    kDestroy = 102,          // (date); null does nothing
    kSpanNew = 103,          // () -> span of 0
    kSpanDestroy = 106,      // (span); null does nothing
    kSetToCurrent = 107,     // (date): now, in UTC
    kSetToNow = 108,         // (date): now, in local time
    kToLocalTime = 109,      // (date): the same moment in the machine's local time
    kParse = 110,            // (date, zero-terminated text, form)
    kSetFromRecord = 111,    // (date, record): the record's fields in the record's zone
    kAddCalendarSpan = 113,  // (date, calendar span): years and months on the calendar of the
                             // date's zone (the day kept, or the month's last), then the rest
    kAddSpan = 115,          // (date, span)
    kSpanBetween = 117,      // (a, b, span): span = a - b
    kFormat = 118,           // (date, form) -> new text in host memory, or null
    kGetRecord = 119,        // (date, out record): fields in the date's zone
    kGetDisplayRecord = 120, // (date, out record): fields in the machine's local time
    kSpanCompare = 122,      // (a, b) -> -1, 0, 1
    kCompare = 127,          // (a, b) -> -1, 0, 1 by moment
    kSpanSetSeconds = 128,   // (span, 64-bit seconds)
    kSpanGetSeconds = 142,   // (span, 0) -> 64-bit whole seconds, truncated toward zero
};
constexpr int32_t kFormPDF = 1;
constexpr int32_t kFormGeneral = 2;
constexpr int32_t kFormUTCTime = 4;
constexpr int32_t kFormGeneralizedTime = 5;

using NewProc = TarvDate (*)(void);
using CopyProc = TarvDate (*)(TarvDate date);
using ClearProc = void (*)(TarvDate date);
using CopyIntoProc = void (*)(TarvDate source, TarvDate target);
using DestroyProc = void (*)(TarvDate date);
using SpanNewProc = TarvTimeSpan (*)(void);
using SpanDestroyProc = void (*)(TarvTimeSpan span);
using SetToCurrentProc = void (*)(TarvDate date);
using SetToNowProc = void (*)(TarvDate date);
using ToLocalTimeProc = void (*)(TarvDate date);
using ParseProc = void (*)(TarvDate date, const char* text, int32_t form);
using SetFromRecordProc = void (*)(TarvDate date, const TarvDateRec* record);
using AddCalendarSpanProc = void (*)(TarvDate date, const TarvCalendarSpanRec* span);
using AddSpanProc = void (*)(TarvDate date, TarvTimeSpan span);
using SpanBetweenProc = void (*)(TarvDate a, TarvDate b, TarvTimeSpan span);
using FormatProc = char* (*)(TarvDate date, int32_t form);
using GetRecordProc = void (*)(TarvDate date, TarvDateRec* out);
using GetDisplayRecordProc = void (*)(TarvDate date, TarvDateRec* out);
using SpanCompareProc = int32_t (*)(TarvTimeSpan a, TarvTimeSpan b);
using CompareProc = int32_t (*)(TarvDate a, TarvDate b);
using SpanSetSecondsProc = void (*)(TarvTimeSpan span, int64_t seconds);
using SpanGetSecondsProc = int64_t (*)(TarvTimeSpan span, int32_t unit);
} // namespace TarvHxDate

// Localised date texts of the viewer: the record's own fields, written as
// "29 Feb 2024 14:30:00".
namespace TarvViewDate {
enum Entry : unsigned {
    kDateText = 270,     // (record) -> new 8-bit text in host memory
    kDateHostText = 562, // (record, text): replaces the text's characters
};
using DateTextProc = char* (*)(const TarvDateRec* record);
using DateHostTextProc = void (*)(const TarvDateRec* record, TarvText text);
} // namespace TarvViewDate

namespace TarvDateTool {
enum Entry : unsigned { kCurrentDate = 317 }; // (out record): now, in local time
using CurrentDateProc = void (*)(TarvDateRec* out);
} // namespace TarvDateTool
