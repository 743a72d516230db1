// The portable time layer: moments as heap CHxDate objects over host dates.  The functions
// that make a date return a new object that the caller releases with ReleasePtr.  Seconds
// are 64-bit counts from the host's reference date (kJq_TimeReferenceUnix).  The libraries
// see a date only through these functions; the wrapper itself is in Jq_TimeDate.h.
#pragma once
#include <cstdint>

namespace HxUtil {
class CMemBlob;
}
class CHxDate;

// The host's reference date, 1904-01-01T00:00:00Z, in seconds from the Unix epoch.
constexpr int64_t kJq_TimeReferenceUnix = -2082844800;

// Time formats of Jq_TimeFormat.
enum Jq_TimeFormatCode : uint32_t {
    kJq_UTCTime = 23,         // UTCTime text
    kJq_GeneralizedTime = 24, // GeneralizedTime text
    kJq_PDFDate = 256,        // PDF date text
    kJq_GeneralDate = 257,    // the host's general date text
    kJq_DisplayDate = 260,    // the host's localised display text
};

constexpr uint32_t kJq_ErrNoDate = 0x10000009;     // null date, or the host wrote no text
constexpr uint32_t kJq_ErrTimeFormat = 0x1000000d; // a format not in the table

// 0: now; otherwise the reference date plus that many seconds.
CHxDate* Jq_TimeNew(int64_t seconds);
CHxDate* Jq_TimeCopy(const CHxDate* date); // null gives null
// From UTCTime text (tag 23) or GeneralizedTime text (any other tag).
CHxDate* Jq_TimeParse(const void* bytes, uint32_t count, uint32_t tag);
// Writes the moment as text: format 260 replaces the buffer's content with UTF-8, the
// others append 8-bit text after what the buffer holds.
void Jq_TimeFormat(const CHxDate* date, HxUtil::CMemBlob& buffer, uint32_t format);
// The host's date record of the moment (TarvDateRec, in the date's own zone) as bytes: the
// buffer's content is replaced.
void Jq_TimeToRecord(const CHxDate* date, HxUtil::CMemBlob& buffer);
// Sets the date from the bytes of a host date record; bytes of another size fail with
// kJq_ErrNoDate.
void Jq_TimeSetFromRecord(CHxDate* date, const void* bytes, uint32_t count);
int64_t Jq_TimeToSeconds(const CHxDate* date);
int Jq_TimeCompare(const CHxDate* a, const CHxDate* b);
void Jq_TimeAddSeconds(CHxDate* date, int64_t seconds);
void Jq_TimeAddYears(CHxDate* date, int32_t years);
void ReleasePtr(CHxDate* date); // null does nothing
