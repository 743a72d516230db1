// Handles of the host's dates, time spans and calendar span records (the date entries of the
// host's HxExtra table).  Each host call runs in its own host exception frame; a host error
// is thrown with the source "CHxDate" and the line of the operation.
#pragma once
#include <TarvDateHFT.h>

#include <cstdint>

class CHxTimeSpan;
class CHxCalendarSpan;

// One host date, owned.
class CHxDate {
public:
    CHxDate();                                   // at the host's reference date
    CHxDate(const CHxDate& other);               // the same moment
    explicit CHxDate(const TarvDateRec& record); // the record's moment
    ~CHxDate();
    // Gives this date the other's moment; the handle stays.
    CHxDate& operator=(const CHxDate& other);

    void SetFromRecord(const TarvDateRec& record);
    void SetToCurrent(); // now, in UTC
    void SetToNow();     // now, in local time
    void ToLocalTime();
    TarvDateRec GetDisplayRecord() const; // in the machine's local time
    TarvDateRec GetRecord() const;        // in the date's own zone
    // Sets the moment from a zero-terminated 8-bit text in a host form (TarvHxDate::kForm*).
    void Parse(const char* text, int32_t form);
    // A new zero-terminated text of the moment in host memory (free with Jq_MemFree), or null.
    char* Format(int32_t form) const;
    void AddSpan(const CHxTimeSpan& span);
    void AddCalendarSpan(const CHxCalendarSpan& span);

    bool operator<(const CHxDate& other) const;
    bool operator>(const CHxDate& other) const;
    bool operator<=(const CHxDate& other) const;

    TarvDate Handle() const { return date_; }

private:
    int32_t Compare(const CHxDate& other, int32_t line) const;

    TarvDate date_ = nullptr;
};

// One host time span, owned.  Seconds are 64-bit counts.
class CHxTimeSpan {
public:
    CHxTimeSpan();
    explicit CHxTimeSpan(int64_t seconds);
    // The span from b to a: a - b.
    CHxTimeSpan(const CHxDate& a, const CHxDate& b);
    ~CHxTimeSpan();
    CHxTimeSpan(const CHxTimeSpan&) = delete;
    CHxTimeSpan& operator=(const CHxTimeSpan&) = delete;

    int64_t GetSeconds() const;
    bool operator<=(const CHxTimeSpan& other) const;

    TarvTimeSpan Handle() const { return span_; }

private:
    TarvTimeSpan span_ = nullptr;
};

// One calendar span record in host memory, owned; only its years are ever set.
class CHxCalendarSpan {
public:
    CHxCalendarSpan();
    ~CHxCalendarSpan();
    CHxCalendarSpan(const CHxCalendarSpan&) = delete;
    CHxCalendarSpan& operator=(const CHxCalendarSpan&) = delete;

    void SetYears(int32_t years) { record_->years = years; }
    const TarvCalendarSpanRec* Record() const { return record_; }

private:
    TarvCalendarSpanRec* record_;
};
