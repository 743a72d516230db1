#include "Jq_TimeImpl.h"

#include "HostFrame.h"
#include "Jq_MemImpl.h"
#include "Jq_Require.h"
#include "Jq_TextImpl.h"
#include "Jq_TimeDate.h"

#include "HxUtil/Base.h"
#include "HxUtil/Exception.h"
#include "HxUtil/MemBlob.h"

#include <cstring>

namespace {

static_assert(kJq_TimeReferenceUnix == kTarvDateReferenceUnix);

const char* const kSource = "Jq_TimeImpl";

// A new date set up by setUp; a failure releases it before the error leaves.
template <class SetUp> CHxDate* NewDate(SetUp&& setUp) {
    CHxDate* date = HxUtil::HostNew<CHxDate>();
    try {
        setUp(*date);
    } catch (...) {
        ReleasePtr(date);
        throw;
    }
    return date;
}

// The host's display text of the moment in local time, as UTF-8.
void FormatDisplay(const CHxDate& date, HxUtil::CMemBlob& buffer) {
    TarvDateRec record = date.GetDisplayRecord();
    TarvText text = Jq_TextNew();
    try {
        HostCall(kSource, __LINE__, [&] {
            HostEntry<TarvViewDate::DateHostTextProc>(gTarvViewHFT,
                                                      TarvViewDate::kDateHostText)(&record, text);
        });
        Jq_TextToBytes(text, buffer, kJq_UTF8String);
    } catch (...) {
        Jq_TextDestroy(text);
        throw;
    }
    Jq_TextDestroy(text);
}

} // namespace

CHxDate* Jq_TimeNew(int64_t seconds) {
    return NewDate([seconds](CHxDate& d) {
        if (seconds == 0) {
            d.SetToCurrent();
        } else {
            CHxTimeSpan span(seconds);
            d.AddSpan(span);
        }
    });
}

CHxDate* Jq_TimeCopy(const CHxDate* date) {
    return date ? HxUtil::HostNew<CHxDate>(*date) : nullptr;
}

CHxDate* Jq_TimeParse(const void* bytes, uint32_t count, uint32_t tag) {
    HxUtil::CMemBlob text(count + 1, HxUtil::CMemBlob::kStep);
    text.Append(bytes, count);
    text.Append('\0');
    int32_t form = tag == kJq_UTCTime ? TarvHxDate::kFormUTCTime : TarvHxDate::kFormGeneralizedTime;
    return NewDate([&](CHxDate& d) { d.Parse(reinterpret_cast<const char*>(text.Data()), form); });
}

void Jq_TimeFormat(const CHxDate* date, HxUtil::CMemBlob& buffer, uint32_t format) {
    Jq_Require(date != nullptr, kJq_ErrNoDate, kSource, __LINE__);
    if (format == kJq_DisplayDate) {
        FormatDisplay(*date, buffer);
        return;
    }
    int32_t form = 0;
    switch (format) {
    case kJq_UTCTime:
        form = TarvHxDate::kFormUTCTime;
        break;
    case kJq_GeneralizedTime:
        form = TarvHxDate::kFormGeneralizedTime;
        break;
    case kJq_PDFDate:
        form = TarvHxDate::kFormPDF;
        break;
    case kJq_GeneralDate:
        form = TarvHxDate::kFormGeneral;
        break;
    default:
        Jq_Require(false, kJq_ErrTimeFormat, kSource, __LINE__);
    }
    char* text = date->Format(form);
    Jq_Require(text != nullptr, kJq_ErrNoDate, kSource, __LINE__);
    try {
        buffer.Append(text, Jq_StrLen(text));
    } catch (...) {
        Jq_MemFree(text);
        throw;
    }
    Jq_MemFree(text);
}

void Jq_TimeToRecord(const CHxDate* date, HxUtil::CMemBlob& buffer) {
    Jq_Require(date != nullptr, kJq_ErrNoDate, kSource, __LINE__);
    const TarvDateRec record = date->GetRecord();
    buffer.Clear();
    buffer.Append(&record, sizeof record);
}

void Jq_TimeSetFromRecord(CHxDate* date, const void* bytes, uint32_t count) {
    Jq_Require(date != nullptr && bytes != nullptr && count == sizeof(TarvDateRec), kJq_ErrNoDate,
               kSource, __LINE__);
    TarvDateRec record;
    std::memcpy(&record, bytes, sizeof record);
    date->SetFromRecord(record);
}

int64_t Jq_TimeToSeconds(const CHxDate* date) {
    CHxDate reference;
    CHxTimeSpan span(*date, reference);
    return span.GetSeconds();
}

int Jq_TimeCompare(const CHxDate* a, const CHxDate* b) {
    if (*a < *b) return -1;
    if (*a > *b) return 1;
    return 0;
}

void Jq_TimeAddSeconds(CHxDate* date, int64_t seconds) {
    CHxTimeSpan span(seconds);
    date->AddSpan(span);
}

void Jq_TimeAddYears(CHxDate* date, int32_t years) {
    CHxCalendarSpan span;
    span.SetYears(years);
    date->AddCalendarSpan(span);
}

void ReleasePtr(CHxDate* date) {
    HxUtil::Destroy(date);
}
