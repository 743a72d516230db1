// The date and span entries of the "HxExtra" table, the viewer's localised date texts
// (TarvView 270, 562) and the current date (CoreTool 317).
#include "Calendar.h"
#include "DateTexts.h"
#include "HostDates.h"
#include "core/Host.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <memory>
#include <unordered_map>

struct TarvDateObj {
    tarv::host::date::Moment m;
};
struct TarvTimeSpanObj {
    int64_t micros = 0;
};

namespace tarv::host::date {
namespace {

[[noreturn]] void Fail(uint32_t code) {
    Host::Get().Raise(code);
}

// Live objects of one kind; handles are their addresses.
template <class T> class Objects {
public:
    T* New(T value = {}) {
        auto p = std::make_unique<T>(value);
        T* handle = p.get();
        live_.emplace(handle, std::move(p));
        return handle;
    }
    T& Get(T* handle) {
        auto it = live_.find(handle);
        if (it == live_.end()) Fail(kTarvDateErrParameter);
        return *it->second;
    }
    void Destroy(T* handle) {
        if (!handle) return;
        Get(handle);
        live_.erase(handle);
    }
    void Clear() { live_.clear(); }
    size_t Size() const { return live_.size(); }

private:
    std::unordered_map<T*, std::unique_ptr<T>> live_;
};

Objects<TarvDateObj>& Dates() {
    static Objects<TarvDateObj> dates;
    return dates;
}
Objects<TarvTimeSpanObj>& Spans() {
    static Objects<TarvTimeSpanObj> spans;
    return spans;
}
Moment& M(TarvDate d) {
    return Dates().Get(d).m;
}
int64_t& S(TarvTimeSpan s) {
    return Spans().Get(s).micros;
}

int64_t NowFromReference() {
    return NowMicros() - kTarvDateReferenceUnix * kMicros;
}

Moment InLocalTime(int64_t micros) {
    return {micros, LocalZoneAt(micros)};
}

TarvDateRec Record(const Moment& m) {
    Civil c = ToCivil(m);
    auto f = [](int64_t v) { return static_cast<int16_t>(v); };
    return TarvDateRec{f(c.year),   f(c.month),        f(c.day),      f(c.hour),     f(c.minute),
                       f(c.second), f(c.micro / 1000), f(Weekday(m)), f(m.zone / 30)};
}

const TarvDateRec& Required(const TarvDateRec* r) {
    if (!r) Fail(kTarvDateErrParameter);
    return *r;
}

int32_t Order(int64_t a, int64_t b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

// Entries.

TarvDate New() {
    return Dates().New();
}
TarvDate Copy(TarvDate d) {
    return Dates().New({M(d)});
}
void Clear(TarvDate d) {
    M(d) = Moment{};
}
void CopyInto(TarvDate source, TarvDate target) {
    M(target) = M(source);
}
void Destroy(TarvDate d) {
    Dates().Destroy(d);
}
TarvTimeSpan SpanNew() {
    return Spans().New();
}
void SpanDestroy(TarvTimeSpan s) {
    Spans().Destroy(s);
}
void SetToCurrent(TarvDate d) {
    M(d) = Moment{NowFromReference(), 0};
}
void SetToNow(TarvDate d) {
    M(d) = InLocalTime(NowFromReference());
}
void ToLocalTime(TarvDate d) {
    M(d) = InLocalTime(M(d).micros);
}

void Parse(TarvDate d, const char* text, int32_t form) {
    Moment& m = M(d);
    if (!text || !IsForm(form)) Fail(kTarvDateErrParameter);
    auto parsed = ParseDate(form, text);
    if (!parsed) Fail(kTarvDateErrText);
    m = *parsed;
}

void SetFromRecord(TarvDate d, const TarvDateRec* record) {
    Moment& m = M(d);
    const TarvDateRec& r = Required(record);
    Civil c{r.year, r.month, r.day, r.hour, r.minute, r.second, r.millisecond * 1000};
    // The day may run past the month's end (30 February is 1 March); the other fields may not.
    bool dayOk = r.day >= 1 && r.day <= 31;
    Civil check = c;
    check.day = 1;
    if (!dayOk || !IsValid(check) || r.millisecond > 999 || r.millisecond < 0 ||
        r.gmtOffset < -48 || r.gmtOffset > 48)
        Fail(kTarvDateErrParameter);
    int32_t zone = r.gmtOffset * 30;
    m = Moment{FromCivil(check, zone) + (r.day - 1) * 86400 * kMicros, zone};
}

void AddCalendarSpan(TarvDate d, const TarvCalendarSpanRec* span) {
    Moment& m = M(d);
    if (!span) Fail(kTarvDateErrParameter);
    Civil c = ToCivil(m);
    int64_t months = c.month - 1 + int64_t{span->months} + int64_t{span->years} * 12;
    c.year += months >= 0 ? months / 12 : (months - 11) / 12;
    c.month = static_cast<int>(((months % 12) + 12) % 12) + 1;
    c.day = std::min(c.day, DaysInMonth(c.year, c.month));
    int64_t seconds = int64_t{span->days} * 86400 + int64_t{span->hours} * 3600 +
                      int64_t{span->minutes} * 60 + span->seconds;
    m.micros = FromCivil(c, m.zone) + seconds * kMicros;
}

void AddSpan(TarvDate d, TarvTimeSpan s) {
    M(d).micros += S(s);
}
void SpanBetween(TarvDate a, TarvDate b, TarvTimeSpan s) {
    S(s) = M(a).micros - M(b).micros;
}

char* Format(TarvDate d, int32_t form) {
    const Moment& m = M(d);
    if (!IsForm(form)) Fail(kTarvDateErrParameter);
    auto text = FormatDate(form, m);
    return text ? text::HostCopy(*text) : nullptr;
}

void GetRecord(TarvDate d, TarvDateRec* out) {
    const Moment& m = M(d);
    if (!out) Fail(kTarvDateErrParameter);
    *out = Record(m);
}

void GetDisplayRecord(TarvDate d, TarvDateRec* out) {
    const Moment& m = M(d);
    if (!out) Fail(kTarvDateErrParameter);
    *out = Record(InLocalTime(m.micros));
}

int32_t SpanCompare(TarvTimeSpan a, TarvTimeSpan b) {
    return Order(S(a), S(b));
}
int32_t Compare(TarvDate a, TarvDate b) {
    return Order(M(a).micros, M(b).micros);
}
void SpanSetSeconds(TarvTimeSpan s, int64_t seconds) {
    S(s) = seconds * kMicros;
}
int64_t SpanGetSeconds(TarvTimeSpan s, int32_t unit) {
    int64_t micros = S(s);
    if (unit != 0) Fail(kTarvDateErrParameter);
    return micros / kMicros;
}

char* DateText(const TarvDateRec* record) {
    return text::HostCopy(LocalisedText(Required(record)));
}
void DateHostText(const TarvDateRec* record, TarvText text) {
    const TarvDateRec& r = Required(record);
    text::SetUnits(text, text::FromUTF8(LocalisedText(r)));
}
void CurrentDate(TarvDateRec* out) {
    if (!out) Fail(kTarvDateErrParameter);
    *out = Record(InLocalTime(NowFromReference()));
}

void Install(Host& h) {
    using namespace TarvHxDate;
    Dates().Clear();
    Spans().Clear();
    UseSystemClock();
    const char* t = "HxExtra";
    h.Define<&New>(t, kNew);
    h.Define<&Copy>(t, kCopy);
    h.Define<&Clear>(t, kClear);
    h.Define<&CopyInto>(t, kCopyInto);
    h.Define<&Destroy>(t, kDestroy);
    h.Define<&SpanNew>(t, kSpanNew);
    h.Define<&SpanDestroy>(t, kSpanDestroy);
    h.Define<&SetToCurrent>(t, kSetToCurrent);
    h.Define<&SetToNow>(t, kSetToNow);
    h.Define<&ToLocalTime>(t, kToLocalTime);
    h.Define<&Parse>(t, kParse);
    h.Define<&SetFromRecord>(t, kSetFromRecord);
    h.Define<&AddCalendarSpan>(t, kAddCalendarSpan);
    h.Define<&AddSpan>(t, kAddSpan);
    h.Define<&SpanBetween>(t, kSpanBetween);
    h.Define<&Format>(t, kFormat);
    h.Define<&GetRecord>(t, kGetRecord);
    h.Define<&GetDisplayRecord>(t, kGetDisplayRecord);
    h.Define<&SpanCompare>(t, kSpanCompare);
    h.Define<&Compare>(t, kCompare);
    h.Define<&SpanSetSeconds>(t, kSpanSetSeconds);
    h.Define<&SpanGetSeconds>(t, kSpanGetSeconds);
    h.Define<&DateText>("TarvView", TarvViewDate::kDateText);
    h.Define<&DateHostText>("TarvView", TarvViewDate::kDateHostText);
    h.Define<&CurrentDate>("CoreTool", TarvDateTool::kCurrentDate);
}

const HostModule module("HxExtra dates", &Install);

} // namespace

size_t LiveDates() {
    return Dates().Size();
}
size_t LiveSpans() {
    return Spans().Size();
}

void FixNow(int64_t unixSeconds, int32_t micros) {
    int64_t at = unixSeconds * kMicros + micros;
    SetClock([at] { return at; });
}
} // namespace tarv::host::date
