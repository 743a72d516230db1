// PDF dates: parsing "D:" dates into the host's date record, formatting records by letter
// patterns and in five fixed styles, and records from second counts.
#pragma once
#include "miEStr.h"

#include <TarvDateHFT.h>

#include <cstdint>

// 1 when text is a (possibly partial) PDF date, 0 otherwise; the record keeps the fields set
// before a failure.  The day of week is 0 for Monday.
int ParsePDFDate(const char* text, TarvDateRec* record);

// Styles: 0 "D:yyyymmddHHMMssZ", 1 "yyyy.mm.dd HH:MM:ss Z", 2 the viewer's localised text
// followed by " Z", 4 the viewer's localised text of the moment in local time, 3 and any
// other "D:yyyymmddHHMMssZZ".  A new host string in host memory (free with Jq_MemFree), or
// null.
char* FormatPDFDate(const TarvDateRec* record, int32_t style, bool wantUTF16);

// Replaces the target's content by the record written through the pattern (runs of y, m, d,
// H, h, M, s, t, Z and z; a backslash quotes the next character).
void FormatDateByPattern(miEStr* target, const TarvDateRec* record, const miEStr* pattern);

// A value of the record in a style, or null.
miEStr* miEStrNewFromDate(const TarvDateRec* record, int32_t style);

// The machine's offset from UTC, in minutes.
int32_t GetLocalZoneMinutes();

// 0: the host's current date and time; otherwise the moment that many seconds after the
// host's reference date, in local time.
void DateFromSeconds(TarvDateRec* record, int64_t seconds);
