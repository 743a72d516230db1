// PDF dates: the "D:" parser, the pattern formatter, the fixed styles and records from
// seconds.
#include "HostTestRecords.h"
#include "Jq_MemImpl.h"
#include "PDFDate.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using tarv::host::Host;

namespace {

// Checks the way from date text to record, from record to text and from seconds to record, under a
// fixed local zone and, where needed, a fixed clock, so that the results do not depend on the
// machine. Zone offsets in records count half hours. Results are owned by the tests: Value and
// Take release them, and TearDown requires that no block, text, date or error frame is left.
struct Destroy {
    void operator()(miEStr* v) const { miEStrDestroy(&v); }
};
using Value = std::unique_ptr<miEStr, Destroy>;

// Takes ownership of the string and frees it after copying. Jq_StrLen measures it because the
// UTF-16 results have zero bytes in the middle, where strlen would stop.
std::string Take(char* p) {
    if (!p) return "<null>";
    std::string s(p, Jq_StrLen(p));
    Jq_MemFree(p);
    return s;
}

// Puts the byte order mark in front and a zero byte before each character, which is right for
// characters up to U+00FF.
std::string Wide(const std::string& ascii) {
    std::string out = "\xFE\xFF";
    for (char c : ascii) {
        out += '\0';
        out += c;
    }
    return out;
}

// The date is always Thursday, 29 February 2024, whose weekday is 3 when counted from Monday as 0.
TarvDateRec Rec(int16_t h, int16_t m, int16_t zone) {
    return TarvDateRec{2024, 2, 29, h, m, 0, 0, 3, zone};
}

class DatePDF : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
    void TearDown() override {
        // Locals of the test body are gone by now, so anything still counted was leaked by the
        // code under test or not released by the test.
        EXPECT_EQ(Host::Get().LiveBlocks(), 0u);
        EXPECT_EQ(tarv::host::text::LiveTexts(), 0u);
        EXPECT_EQ(tarv::host::date::LiveDates(), 0u);
        EXPECT_EQ(Host::Get().FrameDepth(), 0u);
    }
    std::string Pattern(const char* pattern, const TarvDateRec& r,
                        int32_t encoding = kEStrPlatform) {
        Value p(miEStrNew(pattern, encoding)), out(miEStrNew(nullptr, kEStrPlatform));
        FormatDateByPattern(out.get(), &r, p.get());
        // Taken by length, because UTF-16 output contains zero bytes.
        return std::string(out->buffer, static_cast<size_t>(out->length));
    }
    // Being a member, it takes effect when the fixture is constructed, before SetUp starts the
    // host.
    tarv::host::date::ScopedTimeZone tz_{"CET-1"}; // the local zone is +01:00, 2 in 30-minute units
};

// The day is limited to 31 but not checked against the month: 30 February 1999 is accepted and
// gets the weekday of 2 March, a Tuesday (1). A refused text still leaves the fields read before
// the error in the record, so those rows list them too.
TEST_F(DatePDF, ParsesFullAndPartialDates) {
    struct Case {
        const char* text;
        int ok;
        // A date with seconds but no usable offset gets the local zone, 2; a shorter one gets 0.
        // Minutes count only with their closing apostrophe: +05'30' gives 11, +05'30 gives 10.
        // Partial half hours are dropped: +05'99' is 399 minutes and gives 13.
        int16_t year, month, day, hour, minute, second, dayOfWeek, zone;
    } cases[] = {
        {"D:2024", 1, 2024, 1, 1, 0, 0, 0, 0, 0},
        {"2024", 1, 2024, 1, 1, 0, 0, 0, 0, 0},
        {"D:202402", 1, 2024, 2, 1, 0, 0, 0, 0, 0},
        {"D:20240229", 1, 2024, 2, 29, 0, 0, 0, 3, 0},
        {"D:19990230", 1, 1999, 2, 30, 0, 0, 0, 1, 0},
        {"D:2024022914300", 1, 2024, 2, 29, 14, 30, 0, 3, 0},
        {"D:20240229143000", 1, 2024, 2, 29, 14, 30, 0, 3, 2},
        {"D:20240229143000Z", 1, 2024, 2, 29, 14, 30, 0, 3, 0},
        {"D:20240229143000Z00'00'", 1, 2024, 2, 29, 14, 30, 0, 3, 0},
        {"D:20240229143000+05", 1, 2024, 2, 29, 14, 30, 0, 3, 2},
        {"D:20240229143000+05'30'", 1, 2024, 2, 29, 14, 30, 0, 3, 11},
        {"D:20240229143000+05'30", 1, 2024, 2, 29, 14, 30, 0, 3, 10},
        {"D:20240229143000+05'59'", 1, 2024, 2, 29, 14, 30, 0, 3, 11},
        {"D:20240229143000+05'99'", 1, 2024, 2, 29, 14, 30, 0, 3, 13},
        {"D:20010101120000-05'", 1, 2001, 1, 1, 12, 0, 0, 0, -10},
        {"D:20240229143000+24'00'", 1, 2024, 2, 29, 14, 30, 0, 3, 48},
        {"D:20240229143000X-05'00'", 0, 2024, 2, 29, 14, 30, 0, 3, 2},
        {"D:20240229143000+25'00'", 0, 2024, 2, 29, 14, 30, 0, 3, 2},
        {"D:20240229143000+05:00", 0, 2024, 2, 29, 14, 30, 0, 3, 2},
        {"D:20240229143000+05'30x", 0, 2024, 2, 29, 14, 30, 0, 3, 2},
        {"D:20241301", 0, 2024, 1, 1, 0, 0, 0, 0, 0},
        {"D:20240132", 0, 2024, 1, 1, 0, 0, 0, 0, 0},
        {"D:2024022924", 0, 2024, 2, 29, 0, 0, 0, 3, 0},
        {"D:202", 0, 0, 1, 1, 0, 0, 0, 0, 0},
        {"D:20x4", 0, 0, 1, 1, 0, 0, 0, 0, 0},
        {"", 0, 0, 1, 1, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as all zeros, so the month and day of 1 expected even for an empty text must be
        // set by the parser.
        TarvDateRec r{};
        EXPECT_EQ(ParsePDFDate(c.text, &r), c.ok);
        // The seventh field is not in the table; the comparison covers the whole record, so it
        // must stay 0.
        TarvDateRec want{c.year,   c.month, c.day,       c.hour, c.minute,
                         c.second, 0,       c.dayOfWeek, c.zone};
        EXPECT_EQ(std::memcmp(&r, &want, sizeof r), 0)
            << r.year << "-" << r.month << "-" << r.day << " " << r.hour << ":" << r.minute << ":"
            << r.second << " dow " << r.dayOfWeek << " zone " << r.gmtOffset;
    }
}

TEST_F(DatePDF, PatternDirectives) {
    // The length of a run selects the form, and an unsupported length such as yyy or mmm writes
    // nothing. A single H, M or s is padded with a space. Z leaves out the local zone, ZZ writes
    // it, and z writes it without apostrophes; offset 0 is written as Z by both single letters.
    // The mixed pair Zz acts like ZZ.
    struct Case {
        const char* pattern;
        TarvDateRec record;
        const char* text;
    } cases[] = {
        {"yyyy-mm-dd", Rec(14, 30, 2), "2024-02-29"},
        {"yy/m/d", TarvDateRec{2009, 3, 7, 0, 0, 0, 0, 0, 2}, "09/3/7"},
        {"yyy|yyyyy|mmm", Rec(14, 30, 2), "||"},
        {"\\y\\\\", Rec(14, 30, 2), "y\\"},
        {"hh:MM tt", Rec(0, 30, 2), "00:30 am"},
        {"hh:MM tt", Rec(12, 30, 2), "12:30 pm"},
        {"h:MM t", Rec(13, 5, 2), "1:05 p"},
        {"[H][M][s]", TarvDateRec{2024, 2, 29, 9, 5, 7, 0, 3, 2}, "[ 9][ 5][ 7]"},
        {"Z|ZZ|ZZZ|z|zz", Rec(14, 30, 2), "|+01'00'||+0100|"},
        {"Z|ZZ|z", Rec(14, 30, -11), "-05'30'|-05'30'|-0530"},
        {"Z|z", Rec(14, 30, 0), "Z|Z"},
        {"Zz", Rec(14, 30, 2), "+01'00'"},
        {"D:yyyymmddHHMMss", Rec(14, 30, 2), "D:20240229143000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Pattern(c.pattern, c.record), c.text);
    }
    // A UTF-16 pattern gives UTF-16 text.
    Value p(miEStrNew((Wide("dd.mm.yyyy \xE2") + '\0').c_str(), kEStrUTF16));
    // The low byte of this character is zero, so it survives only if the pattern is read in
    // two-byte units.
    miEStrAppendChar(p.get(), 0x4E00);
    Value out(miEStrNew(nullptr, kEStrPlatform));
    TarvDateRec r = Rec(14, 30, 2);
    FormatDateByPattern(out.get(), &r, p.get());
    // The output began in platform encoding, so the formatter itself must have switched it to that
    // of the pattern.
    EXPECT_EQ(out->encoding, kEStrUTF16);
    EXPECT_EQ(std::string(out->buffer, static_cast<size_t>(out->length)),
              Wide("29.02.2024 \xE2") + std::string("\x4E\x00", 2));
}

TEST_F(DatePDF, FixedStyles) {
    // The same clock time in three zones: the local +01:00, +05:30 and UTC.
    TarvDateRec local = Rec(14, 30, 2), east = Rec(14, 30, 11), utc = Rec(14, 30, 0);
    EXPECT_EQ(Take(FormatPDFDate(&local, 0, false)), "D:20240229143000");
    EXPECT_EQ(Take(FormatPDFDate(&east, 0, false)), "D:20240229143000+05'30'");
    // The local zone is left out, but the space before it stays. Style 7 below writes the offset
    // even when it is the local one.
    EXPECT_EQ(Take(FormatPDFDate(&local, 1, false)), "2024.02.29 14:30:00 ");
    EXPECT_EQ(Take(FormatPDFDate(&utc, 1, false)), "2024.02.29 14:30:00 Z");
    EXPECT_EQ(Take(FormatPDFDate(&utc, 3, false)), "D:20240229143000Z");
    EXPECT_EQ(Take(FormatPDFDate(&local, 7, false)), "D:20240229143000+01'00'");
    EXPECT_EQ(Take(FormatPDFDate(&local, 2, false)), "29 Feb 2024 14:30:00 ");
    EXPECT_EQ(Take(FormatPDFDate(&east, 2, false)), "29 Feb 2024 14:30:00 +05'30'");
    EXPECT_EQ(Take(FormatPDFDate(&east, 2, true)), Wide("29 Feb 2024 14:30:00 +05'30'"));
    // Style 4 shows the moment in local time.
    EXPECT_EQ(Take(FormatPDFDate(&east, 4, false)), "29 Feb 2024 10:00:00");
    EXPECT_EQ(Take(FormatPDFDate(&local, 4, true)), Wide("29 Feb 2024 14:30:00"));

    Value v(miEStrNewFromDate(&utc, 3));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->encoding, kEStrPDFDoc);
    EXPECT_EQ(std::string(v->buffer, static_cast<size_t>(v->length)), "D:20240229143000Z");
    Value w(miEStrNewFromDate(&east, 2));
    EXPECT_EQ(std::string(w->buffer, static_cast<size_t>(w->length)),
              "29 Feb 2024 14:30:00 +05'30'");
}

TEST_F(DatePDF, RecordsFromSeconds) {
    EXPECT_EQ(GetLocalZoneMinutes(), 60);
    tarv::host::date::FixNow(1709217000); // 2024-02-29T14:30:00Z
    TarvDateRec now{};
    // Zero seconds stands for the current time, which is fixed above. 14:30 UTC is 15:30 at
    // +01:00.
    DateFromSeconds(&now, 0);
    EXPECT_EQ(now.hour, 15);
    EXPECT_EQ(now.gmtOffset, 2);
    TarvDateRec r{};
    // Seconds count from the host's own reference date, so a Unix time has to be shifted first.
    DateFromSeconds(&r, 1709217000 - kTarvDateReferenceUnix);
    EXPECT_EQ(std::memcmp(&r, &now, sizeof r), 0);
    // This weekday counts from Sunday, so the date that the parser marks with 3 has 4 here.
    EXPECT_EQ(r.dayOfWeek, 4); // Thursday, counted from Sunday
    // Far beyond 32 bits of seconds, and in summer time.
    tarv::host::date::ScopedTimeZone summer("CET-1CEST,M3.5.0,M10.5.0/3");
    DateFromSeconds(&r, 7258118400 - kTarvDateReferenceUnix + 180 * 86400); // 2200-06-30
    EXPECT_EQ(r.year, 2200);
    EXPECT_EQ(r.month, 6);
    EXPECT_EQ(r.day, 30);
    // The moment is midnight UTC. Summer time adds two hours, which makes the hour 2 and the
    // offset four half hours.
    EXPECT_EQ(r.hour, 2);
    EXPECT_EQ(r.gmtOffset, 4);
}

} // namespace
