#include "Jq_TimeDate.h"

#include "HostDateCalls.h"
#include "HostFrame.h"
#include "Jq_MemImpl.h"

#include "HxUtil/Exception.h"
#include "HxUtil/Logger.h"

#include <cstring>

namespace {

const char* const kSource = "CHxDate";
namespace D = TarvHxDate;

template <class F> F Hx(unsigned n) {
    return HostEntry<F>(gHxExtraHFT, n);
}

template <class Body> auto Call(int32_t line, Body&& body) {
    return HostCall(kSource, line, body);
}

// Makes a host object and sets it in one frame; a failure of the second step destroys the
// new object before the error leaves.
template <class Make, class Set, class Drop>
auto MakeAndSet(int32_t line, Make make, Set set, Drop drop) {
    return Call(line, [&] {
        auto made = make();
        try {
            set(made);
        } catch (...) {
            drop(made);
            throw;
        }
        return made;
    });
}

// Destructors cannot report a host error; the handle is gone either way, and the error is
// logged.
template <class Body> void Quietly(Body&& body) noexcept {
    try {
        Call(__LINE__, body);
    } catch (...) {
        HxUtil::LogAbsorbed(kSource, __LINE__, "Destroying a host date or span failed.");
    }
}

} // namespace

CHxDate::CHxDate() : date_(Call(__LINE__, [] { return Hx<D::NewProc>(D::kNew)(); })) {}

CHxDate::CHxDate(const CHxDate& other)
    : date_(Call(__LINE__, [&] { return Hx<D::CopyProc>(D::kCopy)(other.date_); })) {}

CHxDate::CHxDate(const TarvDateRec& record)
    : date_(MakeAndSet(
          __LINE__, [] { return Hx<D::NewProc>(D::kNew)(); },
          [&](TarvDate d) { Hx<D::SetFromRecordProc>(D::kSetFromRecord)(d, &record); },
          [](TarvDate d) { HxExtraCall102(d); })) {}

CHxDate::~CHxDate() {
    Quietly([this] { HxExtraCall102(date_); });
}

CHxDate& CHxDate::operator=(const CHxDate& other) {
    if (this == &other) return *this;
    Call(__LINE__, [&] {
        Hx<D::ClearProc>(D::kClear)(date_);
        Hx<D::CopyIntoProc>(D::kCopyInto)(other.date_, date_);
    });
    return *this;
}

void CHxDate::SetFromRecord(const TarvDateRec& record) {
    Call(__LINE__, [&] { Hx<D::SetFromRecordProc>(D::kSetFromRecord)(date_, &record); });
}

void CHxDate::SetToCurrent() {
    Call(__LINE__, [&] { HxExtraCall107(date_); });
}

void CHxDate::SetToNow() {
    Call(__LINE__, [&] { HxExtraCall108(date_); });
}

void CHxDate::ToLocalTime() {
    Call(__LINE__, [&] { HxExtraCall109(date_, 0); });
}

TarvDateRec CHxDate::GetDisplayRecord() const {
    TarvDateRec r{};
    Call(__LINE__, [&] { HostHxExtra_120(date_, &r); });
    return r;
}

TarvDateRec CHxDate::GetRecord() const {
    TarvDateRec r{};
    Call(__LINE__, [&] { HostHxExtra_119(date_, &r); });
    return r;
}

void CHxDate::Parse(const char* text, int32_t form) {
    Call(__LINE__, [&] { Hx<D::ParseProc>(D::kParse)(date_, text, form); });
}

char* CHxDate::Format(int32_t form) const {
    return Call(__LINE__, [&] { return Hx<D::FormatProc>(D::kFormat)(date_, form); });
}

void CHxDate::AddSpan(const CHxTimeSpan& span) {
    Call(__LINE__, [&] { Hx<D::AddSpanProc>(D::kAddSpan)(date_, span.Handle()); });
}

void CHxDate::AddCalendarSpan(const CHxCalendarSpan& span) {
    Call(__LINE__, [&] { Hx<D::AddCalendarSpanProc>(D::kAddCalendarSpan)(date_, span.Record()); });
}

int32_t CHxDate::Compare(const CHxDate& other, int32_t line) const {
    return Call(line, [&] { return Hx<D::CompareProc>(D::kCompare)(date_, other.date_); });
}

bool CHxDate::operator<(const CHxDate& other) const {
    return Compare(other, __LINE__) == -1;
}
bool CHxDate::operator>(const CHxDate& other) const {
    return Compare(other, __LINE__) == 1;
}
bool CHxDate::operator<=(const CHxDate& other) const {
    return Compare(other, __LINE__) < 1;
}

CHxTimeSpan::CHxTimeSpan()
    : span_(Call(__LINE__, [] { return Hx<D::SpanNewProc>(D::kSpanNew)(); })) {}

CHxTimeSpan::CHxTimeSpan(int64_t seconds)
    : span_(MakeAndSet(
          __LINE__, [] { return Hx<D::SpanNewProc>(D::kSpanNew)(); },
          [&](TarvTimeSpan s) { Hx<D::SpanSetSecondsProc>(D::kSpanSetSeconds)(s, seconds); },
          [](TarvTimeSpan s) { Hx<D::SpanDestroyProc>(D::kSpanDestroy)(s); })) {}

CHxTimeSpan::CHxTimeSpan(const CHxDate& a, const CHxDate& b)
    : span_(MakeAndSet(
          __LINE__, [] { return Hx<D::SpanNewProc>(D::kSpanNew)(); },
          [&](TarvTimeSpan s) {
              Hx<D::SpanBetweenProc>(D::kSpanBetween)(a.Handle(), b.Handle(), s);
          },
          [](TarvTimeSpan s) { Hx<D::SpanDestroyProc>(D::kSpanDestroy)(s); })) {}

CHxTimeSpan::~CHxTimeSpan() {
    Quietly([this] { Hx<D::SpanDestroyProc>(D::kSpanDestroy)(span_); });
}

int64_t CHxTimeSpan::GetSeconds() const {
    return Call(__LINE__, [&] { return Hx<D::SpanGetSecondsProc>(D::kSpanGetSeconds)(span_, 0); });
}

bool CHxTimeSpan::operator<=(const CHxTimeSpan& other) const {
    return Call(__LINE__,
                [&] { return Hx<D::SpanCompareProc>(D::kSpanCompare)(span_, other.span_); }) < 1;
}

CHxCalendarSpan::CHxCalendarSpan()
    : record_(static_cast<TarvCalendarSpanRec*>(Jq_MemAllocNoThrow(sizeof(TarvCalendarSpanRec)))) {
    if (!record_) throw HxUtil::SimpleException(0x10000002, "miUtils", 1078);
    std::memset(record_, 0, sizeof *record_);
}

CHxCalendarSpan::~CHxCalendarSpan() {
    Jq_MemFree(record_);
}
