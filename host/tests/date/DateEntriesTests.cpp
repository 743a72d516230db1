// Host dates: the ASN.1 and PDF text forms, records, spans, calendar spans and the clock.
#include "TextHostTest.h"
#include "date/HostDates.h"
#include "text/HostTexts.h"

#include <TarvDateHFT.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

using namespace tarv::host;
using namespace tarv::host::textdate;
namespace D = TarvHxDate;

namespace {

class DateEntries : public FramedHost {
protected:
    void TearDown() override {
        for (TarvDate d : dates_)
            Hx<D::DestroyProc>(D::kDestroy)(d);
        for (TarvTimeSpan s : spans_)
            Hx<D::SpanDestroyProc>(D::kSpanDestroy)(s);
        EXPECT_EQ(date::LiveDates(), 0u);
        EXPECT_EQ(date::LiveSpans(), 0u);
        EXPECT_EQ(Host::Get().LiveBlocks(), 0u);
        FramedHost::TearDown();
    }
    TarvDate NewDate() { return dates_.emplace_back(Hx<D::NewProc>(D::kNew)()); }
    TarvTimeSpan NewSpan() { return spans_.emplace_back(Hx<D::SpanNewProc>(D::kSpanNew)()); }
    TarvDate Parsed(const std::string& text, int32_t form) {
        TarvDate d = NewDate();
        Hx<D::ParseProc>(D::kParse)(d, text.c_str(), form);
        return d;
    }
    // The text of a form, or "-" when the host writes none.
    std::string Format(TarvDate d, int32_t form) {
        char* p = Hx<D::FormatProc>(D::kFormat)(d, form);
        if (!p) return "-";
        std::string s = p;
        Host::Get().Free(p);
        return s;
    }
    // Seconds from the reference date.
    int64_t Seconds(TarvDate d) {
        TarvTimeSpan s = NewSpan();
        Hx<D::SpanBetweenProc>(D::kSpanBetween)(d, NewDate(), s);
        return Hx<D::SpanGetSecondsProc>(D::kSpanGetSeconds)(s, 0);
    }
    TarvDateRec Record(TarvDate d, unsigned entry = D::kGetRecord) {
        TarvDateRec r{};
        Hx<D::GetRecordProc>(entry)(d, &r);
        return r;
    }

    std::vector<TarvDate> dates_;
    std::vector<TarvTimeSpan> spans_;
};

TEST_F(DateEntries, ASN1TimesAgreeWithAsn1crypto) {
    std::ifstream in(AreaTestData("date", "asn1_times.txt"));
    ASSERT_TRUE(in);
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        int tag;
        std::string text, micros, generalized, utc;
        row >> tag >> text >> micros >> generalized >> utc;
        SCOPED_TRACE(line);
        int32_t form = tag == 23 ? D::kFormUTCTime : D::kFormGeneralizedTime;
        TarvDate d = NewDate();
        uint32_t code = RaisedBy([&] { Hx<D::ParseProc>(D::kParse)(d, text.c_str(), form); });
        ++rows;
        if (micros == "invalid") {
            EXPECT_EQ(code, kTarvDateErrText);
            continue;
        }
        ASSERT_EQ(code, 0u);
        int64_t unixMicros = std::stoll(micros);
        // Whole seconds through the span entries, the fraction through the written text.
        int64_t floorSeconds = unixMicros / 1000000 - (unixMicros % 1000000 < 0);
        EXPECT_EQ(Seconds(d), floorSeconds - kTarvDateReferenceUnix);
        EXPECT_EQ(Format(d, D::kFormGeneralizedTime), generalized);
        EXPECT_EQ(Format(d, D::kFormUTCTime), utc);
        // What the host writes it reads back as the same moment.
        if (generalized != "-") {
            EXPECT_EQ(
                Hx<D::CompareProc>(D::kCompare)(d, Parsed(generalized, D::kFormGeneralizedTime)),
                0);
        }
    }
    EXPECT_GT(rows, 40);
}

TEST_F(DateEntries, SecondsAreCountedInSixtyFourBits) {
    // 1904 plus 2^31 seconds is already 1972; 9999 needs well over 2^32.
    TarvDate late = Parsed("99991231235959Z", D::kFormGeneralizedTime);
    EXPECT_EQ(Seconds(late), 253402300799 - kTarvDateReferenceUnix);
    TarvTimeSpan s = NewSpan();
    Hx<D::SpanSetSecondsProc>(D::kSpanSetSeconds)(s, int64_t{5} << 33);
    TarvDate d = NewDate();
    Hx<D::AddSpanProc>(D::kAddSpan)(d, s);
    EXPECT_EQ(Seconds(d), int64_t{5} << 33);
    TarvTimeSpan back = NewSpan();
    Hx<D::SpanBetweenProc>(D::kSpanBetween)(NewDate(), d, back);
    EXPECT_EQ(Hx<D::SpanGetSecondsProc>(D::kSpanGetSeconds)(back, 0), -(int64_t{5} << 33));
    EXPECT_EQ(Hx<D::SpanCompareProc>(D::kSpanCompare)(back, s), -1);
    EXPECT_EQ(Format(NewDate(), D::kFormGeneralizedTime), "19040101000000Z");
}

TEST_F(DateEntries, PDFAndGeneralForms) {
    tarv::host::date::ScopedTimeZone tz("UTC");
    struct Case {
        const char* in;
        const char* pdf;
        const char* general;
    } cases[] = {
        {"D:20240229143000+05'30'", "D:20240229143000+05'30'", "2024-02-29 14:30:00 +05:30"},
        {"D:20240229143000-08'00", "D:20240229143000-08'00'", "2024-02-29 14:30:00 -08:00"},
        {"D:20240229143000Z", "D:20240229143000Z", "2024-02-29 14:30:00 +00:00"},
        {"D:20240229143000Z00'00'", "D:20240229143000Z", "2024-02-29 14:30:00 +00:00"},
        {"20240229143000+0530", "D:20240229143000+05'30'", "2024-02-29 14:30:00 +05:30"},
        {"D:2024", "D:20240101000000Z", "2024-01-01 00:00:00 +00:00"},
        {"D:202402", "D:20240201000000Z", "2024-02-01 00:00:00 +00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        TarvDate d = Parsed(c.in, D::kFormPDF);
        EXPECT_EQ(Format(d, D::kFormPDF), c.pdf);
        EXPECT_EQ(Format(d, D::kFormGeneral), c.general);
        EXPECT_EQ(Hx<D::CompareProc>(D::kCompare)(d, Parsed(c.general, D::kFormGeneral)), 0);
    }
    for (const char* bad : {"D:20240230", "D:2024022", "D:20240229143000X",
                            "D:20240229143000+25'00'", "D:202", "", "D:20240229143000+05'30'x"}) {
        SCOPED_TRACE(bad);
        TarvDate d = NewDate();
        EXPECT_EQ(RaisedBy([&] { Hx<D::ParseProc>(D::kParse)(d, bad, D::kFormPDF); }),
                  kTarvDateErrText);
    }
    TarvDate d = NewDate();
    EXPECT_EQ(RaisedBy([&] { Hx<D::ParseProc>(D::kParse)(d, "x", 3); }), kTarvDateErrParameter);
    EXPECT_EQ(RaisedBy([&] { Hx<D::FormatProc>(D::kFormat)(d, 3); }), kTarvDateErrParameter);
}

TEST_F(DateEntries, LocalTimeFollowsTheTimeZone) {
    tarv::host::date::ScopedTimeZone tz("IST-5:30");
    TarvDate local = Parsed("20240229143000", D::kFormGeneralizedTime); // no zone: local time
    EXPECT_EQ(Format(local, D::kFormGeneralizedTime), "20240229090000Z");
    EXPECT_EQ(Format(local, D::kFormPDF), "D:20240229143000+05'30'");
    TarvDate utc = Parsed("20240229090000Z", D::kFormGeneralizedTime);
    TarvDateRec display = Record(utc, D::kGetDisplayRecord);
    EXPECT_EQ(display.hour, 14);
    EXPECT_EQ(display.minute, 30);
    EXPECT_EQ(display.gmtOffset, 11);
    EXPECT_EQ(Record(utc).hour, 9);
    Hx<D::ToLocalTimeProc>(D::kToLocalTime)(utc);
    EXPECT_EQ(Format(utc, D::kFormPDF), "D:20240229143000+05'30'");
    EXPECT_EQ(Hx<D::CompareProc>(D::kCompare)(utc, local), 0);
}

TEST_F(DateEntries, RecordsAndCalendarSpans) {
    TarvDate d = NewDate();
    TarvDateRec r{2024, 2, 29, 14, 30, 5, 250, 0, 2}; // +01:00
    Hx<D::SetFromRecordProc>(D::kSetFromRecord)(d, &r);
    EXPECT_EQ(Format(d, D::kFormGeneralizedTime), "20240229133005.25Z");
    TarvDateRec got = Record(d);
    EXPECT_EQ(std::memcmp(&got, &r, 7 * sizeof(int16_t)), 0);
    EXPECT_EQ(got.dayOfWeek, 4); // Thursday
    EXPECT_EQ(got.gmtOffset, 2);

    // Years on the calendar: 29 February becomes 28 February, then 29 again after four years.
    TarvCalendarSpanRec year{1, 0, 0, 0, 0, 0}, four{4, 0, 0, 0, 0, 0};
    TarvDate copy = dates_.emplace_back(Hx<D::CopyProc>(D::kCopy)(d));
    Hx<D::AddCalendarSpanProc>(D::kAddCalendarSpan)(d, &year);
    EXPECT_EQ(Format(d, D::kFormPDF), "D:20250228143005+01'00'");
    Hx<D::AddCalendarSpanProc>(D::kAddCalendarSpan)(copy, &four);
    EXPECT_EQ(Format(copy, D::kFormPDF), "D:20280229143005+01'00'");
    TarvCalendarSpanRec mixed{0, 11, 1, 1, 1, 1};
    Hx<D::AddCalendarSpanProc>(D::kAddCalendarSpan)(copy, &mixed);
    EXPECT_EQ(Format(copy, D::kFormPDF), "D:20290130153106+01'00'");

    // A day past the month's end runs on; other fields out of range are refused.
    TarvDateRec feb30{2023, 2, 30, 0, 0, 0, 0, 0, 0};
    Hx<D::SetFromRecordProc>(D::kSetFromRecord)(d, &feb30);
    EXPECT_EQ(Format(d, D::kFormGeneralizedTime), "20230302000000Z");
    TarvDateRec bad{2023, 13, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(RaisedBy([&] { Hx<D::SetFromRecordProc>(D::kSetFromRecord)(d, &bad); }),
              kTarvDateErrParameter);

    // Copy into another date, then back to the reference date.
    Hx<D::CopyIntoProc>(D::kCopyInto)(d, copy);
    EXPECT_EQ(Hx<D::CompareProc>(D::kCompare)(d, copy), 0);
    Hx<D::ClearProc>(D::kClear)(copy);
    EXPECT_EQ(Seconds(copy), 0);
    EXPECT_EQ(Hx<D::CompareProc>(D::kCompare)(copy, d), -1);
}

TEST_F(DateEntries, TheClockCanBeFixed) {
    tarv::host::date::ScopedTimeZone tz("CET-1");
    date::FixNow(1709217000, 500000); // 2024-02-29T14:30:00.5Z
    TarvDate current = NewDate(), now = NewDate();
    Hx<D::SetToCurrentProc>(D::kSetToCurrent)(current);
    Hx<D::SetToNowProc>(D::kSetToNow)(now);
    EXPECT_EQ(Format(current, D::kFormGeneralizedTime), "20240229143000.5Z");
    EXPECT_EQ(Format(current, D::kFormPDF), "D:20240229143000Z");
    EXPECT_EQ(Format(now, D::kFormPDF), "D:20240229153000+01'00'");
    TarvDateRec r{};
    TarvEntry<TarvDateTool::CurrentDateProc>(Host::Get().Find("CoreTool")->Hft(),
                                             TarvDateTool::kCurrentDate)(&r);
    EXPECT_EQ(r.hour, 15);
    EXPECT_EQ(r.millisecond, 500);
    EXPECT_EQ(r.gmtOffset, 2);

    auto viewText = TarvEntry<TarvViewDate::DateTextProc>(Host::Get().Find("TarvView")->Hft(),
                                                          TarvViewDate::kDateText);
    char* p = viewText(&r);
    EXPECT_STREQ(p, "29 Feb 2024 15:30:00");
    Host::Get().Free(p);
    TarvText t = text::NewText();
    TarvEntry<TarvViewDate::DateHostTextProc>(Host::Get().Find("TarvView")->Hft(),
                                              TarvViewDate::kDateHostText)(&r, t);
    EXPECT_EQ(text::Units(t), u"29 Feb 2024 15:30:00");
    text::DestroyText(t);

    date::UseSystemClock();
    Hx<D::SetToCurrentProc>(D::kSetToCurrent)(current);
    EXPECT_NEAR(static_cast<double>(Seconds(current) + kTarvDateReferenceUnix),
                static_cast<double>(std::time(nullptr)), 5);
}

TEST_F(DateEntries, BadHandlesRaise) {
    int dummy = 0;
    auto* fake = reinterpret_cast<TarvDate>(&dummy);
    EXPECT_EQ(RaisedBy([&] { Hx<D::CopyProc>(D::kCopy)(fake); }), kTarvDateErrParameter);
    EXPECT_EQ(RaisedBy([&] { Hx<D::DestroyProc>(D::kDestroy)(fake); }), kTarvDateErrParameter);
    EXPECT_EQ(RaisedBy([&] { Hx<D::SpanGetSecondsProc>(D::kSpanGetSeconds)(NewSpan(), 1); }),
              kTarvDateErrParameter);
    Hx<D::DestroyProc>(D::kDestroy)(nullptr);
}

} // namespace
