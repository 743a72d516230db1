// The portable time layer (Jq_Time*) and the host date wrapper (CHxDate, CHxTimeSpan,
// CHxCalendarSpan) over the stand-in host's dates.
#include "HostTestRecords.h"
#include "HxUtil/Exception.h"
#include "HxUtil/MemBlob.h"
#include "Jq_MemImpl.h"
#include "Jq_TimeDate.h"
#include "Jq_TimeImpl.h"
#include "TestHost.h"

#include "HostFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

using HxUtil::CMemBlob;
using tarv::host::Host;
namespace hd = tarv::host::date;

namespace {

// Builds the path by cutting this source's own path at its last slash, climbing three directories
// from there and going down to the host's test data. Moving this source to another depth means
// changing the climb.
std::string TestData(const char* name) {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/../../../host/date/testdata/" + name;
}

// Dates from the portable layer go back through ReleasePtr, so an early return from a failed
// ASSERT still releases them before TearDown counts.
struct Release {
    void operator()(CHxDate* d) const { ReleasePtr(d); }
};
using Date = std::unique_ptr<CHxDate, Release>;

// Tag 23 reads the text as UTCTime and any other tag as GeneralizedTime. The length is passed
// explicitly, without the terminator.
Date Parse(const std::string& text, uint32_t tag) {
    return Date(Jq_TimeParse(text.data(), static_cast<uint32_t>(text.size()), tag));
}

// Starts from an empty buffer, so formats that append and the display format, which replaces, both
// leave just the text of this one call.
std::string Text(const CHxDate* d, uint32_t format) {
    CMemBlob b;
    Jq_TimeFormat(d, b, format);
    return std::string(reinterpret_cast<const char*>(b.Data()), b.Size());
}

// Runs the call and turns its failure into a number: the host's code from an asraise_error or the
// layer's own code from a SimpleException. 0 means nothing was thrown. An exception of another
// type passes out and fails the test.
uint32_t CodeOf(auto call) {
    try {
        call();
    } catch (const asraise_error& e) {
        return e.Code();
    } catch (const HxUtil::SimpleException& e) {
        return e.Code();
    }
    return 0;
}

class DateTime : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
    // Runs after the test body's locals are gone, so a date, span or host block still counted here
    // was leaked, and a nonzero depth means a frame was pushed without its pop.
    void TearDown() override {
        EXPECT_EQ(hd::LiveDates(), 0u);
        EXPECT_EQ(hd::LiveSpans(), 0u);
        EXPECT_EQ(Host::Get().LiveBlocks(), 0u);
        EXPECT_EQ(Host::Get().FrameDepth(), 0u);
    }
};

// Each row holds a tag, a text, the expected microseconds from the Unix epoch (or "invalid"), and
// the expected GeneralizedTime and UTCTime texts, where "-" means there is none.
TEST_F(DateTime, ASN1TimesRoundTripAndAgreeWithAsn1crypto) {
    std::ifstream in(TestData("asn1_times.txt"));
    ASSERT_TRUE(in);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        uint32_t tag;
        std::string text, micros, generalized, utc;
        row >> tag >> text >> micros >> generalized >> utc;
        SCOPED_TRACE(line);
        if (micros == "invalid") {
            // A malformed text is refused by the host, so the code is the host's own, carried out
            // by asraise_error.
            EXPECT_EQ(CodeOf([&] { Parse(text, tag); }), kTarvDateErrText);
            continue;
        }
        Date d = Parse(text, tag);
        int64_t unixMicros = std::stoll(micros);
        // Division truncates toward zero, so a negative remainder takes one more second off to
        // round down: -1500000 gives -1 with remainder -500000, hence -2.
        int64_t floorSeconds = unixMicros / 1000000 - (unixMicros % 1000000 < 0);
        // Subtracting the reference date's negative Unix value moves the origin from 1970 to 1904,
        // so the expected count is larger than the Unix one.
        EXPECT_EQ(Jq_TimeToSeconds(d.get()), floorSeconds - kTarvDateReferenceUnix);
        if (generalized != "-") {
            EXPECT_EQ(Text(d.get(), kJq_GeneralizedTime), generalized);
            Date again = Parse(generalized, kJq_GeneralizedTime);
            EXPECT_EQ(Jq_TimeCompare(d.get(), again.get()), 0);
        }
        if (utc == "-") {
            // A moment that UTCTime cannot express makes the host write no text, which the layer
            // reports as kJq_ErrNoDate.
            EXPECT_EQ(CodeOf([&] { Text(d.get(), kJq_UTCTime); }), kJq_ErrNoDate);
        } else {
            EXPECT_EQ(Text(d.get(), kJq_UTCTime), utc);
        }
    }
}

TEST_F(DateTime, FormatsAndTheirFailures) {
    // POSIX zone strings count hours west of Greenwich, so CET-1 lies one hour east of UTC. Only
    // the display text below shifts, from 14:30 to 15:30.
    tarv::host::date::ScopedTimeZone tz("CET-1");
    Date d = Parse("20240229143000Z", kJq_GeneralizedTime);
    EXPECT_EQ(Text(d.get(), kJq_PDFDate), "D:20240229143000Z");
    EXPECT_EQ(Text(d.get(), kJq_GeneralDate), "2024-02-29 14:30:00 +00:00");
    EXPECT_EQ(Text(d.get(), kJq_DisplayDate), "29 Feb 2024 15:30:00"); // local time
    // Formats other than the display text append.
    CMemBlob b("x=", 2);
    Jq_TimeFormat(d.get(), b, kJq_UTCTime);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.Data()), b.Size()), "x=240229143000Z");
    Jq_TimeFormat(d.get(), b, kJq_DisplayDate);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.Data()), b.Size()),
              "29 Feb 2024 15:30:00");
    EXPECT_EQ(CodeOf([&] { Text(d.get(), 25); }), kJq_ErrTimeFormat);
    EXPECT_EQ(CodeOf([&] { Text(nullptr, kJq_UTCTime); }), kJq_ErrNoDate);
    // The layer's checks give the layer's own position.
    try {
        Text(d.get(), 25);
        FAIL() << "no exception";
    } catch (const HxUtil::SimpleException& e) {
        EXPECT_STREQ(e.File(), "Jq_TimeImpl");
        EXPECT_GT(e.Line(), 0);
    }
}

// The host's date record of a moment: its fields in the moment's own zone, the same moment
// when read back, the whole buffer replaced; a buffer of another size than a record fails.
TEST_F(DateTime, RecordsRoundTripAndRefuseOtherSizes) {
    // With local time an hour ahead of UTC, a record wrongly taken in local time would show hour
    // 15 instead of 14.
    tarv::host::date::ScopedTimeZone tz("CET-1");
    Date d = Parse("20240229143005Z", kJq_GeneralizedTime);
    // The old bytes would add three to the size checked below if the record were appended instead
    // of replacing them.
    CMemBlob b("old", 3);
    Jq_TimeToRecord(d.get(), b);
    ASSERT_EQ(b.Size(), sizeof(TarvDateRec));
    TarvDateRec r;
    std::memcpy(&r, b.Data(), sizeof r);
    EXPECT_EQ((std::vector<int>{r.year, r.month, r.day, r.hour, r.minute, r.second, r.gmtOffset}),
              (std::vector<int>{2024, 2, 29, 14, 30, 5, 0}));
    // 0 asks for the present moment, not the reference date, so the date starts out different from
    // d and the comparison below depends on the record being applied.
    Date back(Jq_TimeNew(0));
    Jq_TimeSetFromRecord(back.get(), b.Data(), b.Size());
    EXPECT_EQ(Jq_TimeCompare(back.get(), d.get()), 0);
    EXPECT_EQ(Text(back.get(), kJq_GeneralizedTime), "20240229143005Z");
    const std::string text = "20240229143005Z";
    // The size alone decides: 15 is not the size of a record, so the bytes must be refused before
    // they reach the date.
    EXPECT_EQ(CodeOf([&] { Jq_TimeSetFromRecord(back.get(), text.data(), 15); }), kJq_ErrNoDate);
    EXPECT_EQ(CodeOf([&] { Jq_TimeToRecord(nullptr, b); }), kJq_ErrNoDate);
    EXPECT_EQ(Jq_TimeCompare(back.get(), d.get()), 0) << "a refused record changes nothing";
}

TEST_F(DateTime, NowSecondsAndYears) {
    // Pinning the host's clock makes the texts and differences below exact. Without it,
    // Jq_TimeNew(0) would follow real time.
    hd::FixNow(1709217000); // 2024-02-29T14:30:00Z
    Date now(Jq_TimeNew(0));
    EXPECT_EQ(Text(now.get(), kJq_GeneralizedTime), "20240229143000Z");
    int64_t first = Jq_TimeToSeconds(now.get());
    hd::FixNow(1709217000 + 120);
    Date later(Jq_TimeNew(0));
    EXPECT_EQ(Jq_TimeToSeconds(later.get()) - first, 120);
    EXPECT_EQ(Jq_TimeCompare(now.get(), later.get()), -1);
    EXPECT_EQ(Jq_TimeCompare(later.get(), now.get()), 1);

    // Counts beyond 32 bits: 2106 is 2^32 seconds after 1970 and far more after 1904.
    Date far = Parse("21060207062816Z", kJq_GeneralizedTime);
    int64_t seconds = Jq_TimeToSeconds(far.get());
    // Unix second 4294967296 plus 2082844800 gives 6377812096, which a 32-bit count would cut
    // short.
    EXPECT_EQ(seconds, 4294967296 - kTarvDateReferenceUnix);
    Date again(Jq_TimeNew(seconds));
    EXPECT_EQ(Jq_TimeCompare(far.get(), again.get()), 0);
    // Taking off 2^33 leaves -2212122496, so the sum crosses the reference date and also falls
    // below the signed 32-bit range.
    Jq_TimeAddSeconds(again.get(), -(int64_t{1} << 33));
    EXPECT_EQ(Jq_TimeToSeconds(again.get()), seconds - (int64_t{1} << 33));

    // A certificate valid for five years from 29 February ends on 28 February.
    Date start = Parse("240229143000Z", kJq_UTCTime), copy(Jq_TimeCopy(start.get()));
    Jq_TimeAddYears(start.get(), 5);
    EXPECT_EQ(Text(start.get(), kJq_UTCTime), "290228143000Z");
    // 2028 is a leap year, so the 29th stays, while 2029 above has no such day and falls back to
    // the 28th.
    Jq_TimeAddYears(copy.get(), 4);
    EXPECT_EQ(Text(copy.get(), kJq_UTCTime), "280229143000Z");
    EXPECT_EQ(Jq_TimeCopy(nullptr), nullptr);
}

TEST_F(DateTime, DateWrapperOperators) {
    CHxDate a, b;
    a.Parse("20240229143000Z", TarvHxDate::kFormGeneralizedTime);
    b = a;
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(a > b);
    EXPECT_TRUE(a <= b);
    // The counters are read before the self-assignment and must not move after it: clearing the
    // target first would lose the moment it is about to copy from itself.
    uint64_t clears = Host::Get().CallCount("HxExtra", TarvHxDate::kClear);
    uint64_t copies = Host::Get().CallCount("HxExtra", TarvHxDate::kCopyInto);
    CHxDate& self = a;
    a = self;
    EXPECT_EQ(Host::Get().CallCount("HxExtra", TarvHxDate::kClear), clears);
    EXPECT_EQ(Host::Get().CallCount("HxExtra", TarvHxDate::kCopyInto), copies);

    CHxTimeSpan twoMinutes(120);
    b.AddSpan(twoMinutes);
    EXPECT_TRUE(a < b);
    // The span is the first date minus the second, so swapping the arguments flips the sign.
    EXPECT_EQ(CHxTimeSpan(b, a).GetSeconds(), 120);
    EXPECT_EQ(CHxTimeSpan(a, b).GetSeconds(), -120);
    EXPECT_TRUE(CHxTimeSpan(a, b) <= twoMinutes);

    char* text = b.Format(TarvHxDate::kFormGeneralizedTime);
    EXPECT_STREQ(text, "20240229143200Z");
    // Format hands over host memory, and TearDown counts it as a live block if it is not freed
    // here.
    Jq_MemFree(text);
    TarvDateRec r = b.GetRecord();
    CHxDate fromRecord(r);
    // The class has no equality operator, so being neither before nor after stands for the same
    // moment.
    EXPECT_FALSE(fromRecord < b);
    EXPECT_FALSE(fromRecord > b);
}

TEST_F(DateTime, HostFailuresLeaveNothingBehind) {
    // The destructor does not run for an object whose constructor threw, so the constructor itself
    // must give back the host date when filling it fails. The live count below checks this.
    Host::Get().FailEntry("HxExtra", TarvHxDate::kSetFromRecord, 0x00310077);
    TarvDateRec r{2024, 2, 29, 14, 30, 0, 0, 0, 0};
    try {
        CHxDate d(r);
        FAIL() << "no exception";
    } catch (const asraise_error& e) {
        EXPECT_EQ(e.Code(), 0x00310077u);
        EXPECT_STREQ(e.File(), "CHxDate");
    }
    EXPECT_EQ(hd::LiveDates(), 0u);
    EXPECT_EQ(CodeOf([] { Parse("not a time", kJq_UTCTime); }), kTarvDateErrText);
    Host::Get().FailEntry("HxExtra", TarvHxDate::kSpanSetSeconds, 0x00310078);
    // A nonzero count is needed to reach the span entry, since 0 means now. TearDown then checks
    // that the half-built date and its span are both gone.
    EXPECT_EQ(CodeOf([] { Date(Jq_TimeNew(5)); }), 0x00310078u);
    Host::Get().FailNextAllocations(1);
    // The record lives in host memory, so a refused allocation surfaces as the memory layer's
    // code, not as a host raise.
    EXPECT_EQ(CodeOf([] { CHxCalendarSpan span; }), 0x10000002u);
}

// The date's operations run the host's date entries through the date wrappers inside their
// own frame: a host error is the date's, at the operation's position.
TEST_F(DateTime, TheWrappedEntriesFailAsTheDate) {
    // The lambdas capture nothing, which lets them convert to the plain function pointers of this
    // table.
    const struct {
        unsigned entry;
        void (*call)(CHxDate&);
    } cases[] = {
        {TarvHxDate::kSetToCurrent, [](CHxDate& d) { d.SetToCurrent(); }},
        {TarvHxDate::kSetToNow, [](CHxDate& d) { d.SetToNow(); }},
        {TarvHxDate::kToLocalTime, [](CHxDate& d) { d.ToLocalTime(); }},
        {TarvHxDate::kGetRecord, [](CHxDate& d) { d.GetRecord(); }},
        {TarvHxDate::kGetDisplayRecord, [](CHxDate& d) { d.GetDisplayRecord(); }},
    };
    for (const auto& c : cases) {
        CHxDate date;
        const uint64_t before = Host::Get().CallCount("HxExtra", c.entry);
        Host::Get().FailEntry("HxExtra", c.entry, 0x00310079);
        try {
            c.call(date);
            // Records the failure without leaving the test, so the remaining entries are still
            // tried.
            ADD_FAILURE() << "entry " << c.entry << ": no exception";
        } catch (const asraise_error& e) {
            EXPECT_EQ(e.Code(), 0x00310079u) << c.entry;
            EXPECT_STREQ(e.File(), "CHxDate") << c.entry;
        }
        // Exactly one more call shows that the operation reached this entry and did not retry it
        // after the raise.
        EXPECT_EQ(Host::Get().CallCount("HxExtra", c.entry), before + 1) << c.entry;
        EXPECT_EQ(Host::Get().FrameDepth(), 0u);
    }
    EXPECT_EQ(hd::LiveDates(), 0u);
}

} // namespace
