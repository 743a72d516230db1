// String resources by number and by name, the string table, the access suite and the host's
// string filter.
#include "HostFrame.h"
#include "HostTestViewer.h"
#include "ResTestSupport.h"
#include "StringTable.h"

#include <climits>
#include <map>

using tarv::host::Host;
using tarv::host::os::AccessSuiteUsage;
using tarv::host::os::ViewerPrefs;

namespace {

using Res = restest::ResHost;

TEST(ResStringTable, MatchesTheBundleNumberForNumber) {
    auto strings = restest::ReadBundleStrings();
    ASSERT_GE(strings.size(), 2566u); // strings may be added, never lost
    // The strings are keyed by number, so the last key is the highest: 2596 gives a table size of
    // 2597. With at least 2566 strings, no more than 31 numbers can be empty.
    ASSERT_EQ(kStringTableSize, static_cast<uint32_t>(strings.rbegin()->first) + 1);
    // The table's size is fixed: a new string takes a number the table leaves empty.
    ASSERT_EQ(kStringTableSize, 2597u);
    for (uint32_t n = 0; n < kStringTableSize; ++n) {
        SCOPED_TRACE(n);
        const char* name = StringTableName(n);
        ASSERT_NE(name, nullptr);
        auto it = strings.find(static_cast<int>(n));
        // A number without a string has the name "", not null; null is the answer past the end of
        // the table. Code that walks the table has to treat the two differently.
        if (it == strings.end()) {
            EXPECT_STREQ(name, "");
            continue;
        }
        EXPECT_EQ(name, it->second.name);
        // The way back from name to number works only while no name occurs twice.
        EXPECT_EQ(StringTableNumber(name), static_cast<int32_t>(n));
    }
    EXPECT_EQ(StringTableName(kStringTableSize), nullptr);
    // Names beside real ones in byte order find nothing.
    for (const char* absent : {"IDS_NoSuchString", "IDS_", "IDS", "A", "IDS_zzzz", "\x7f"})
        EXPECT_EQ(StringTableNumber(absent), -1) << absent;
    // Gives the expected result for the probes below without asking the table being tested.
    std::map<std::string, int32_t> numbers;
    for (const auto& [n, s] : strings)
        numbers[s.name] = n;
    for (const auto& [name, n] : numbers)
        for (const std::string& probe : {name + "_", name.substr(0, name.size() - 1)}) {
            // A name with one character more or less may itself be a real name, so the expected
            // number is looked up rather than taken to be -1.
            auto it = numbers.find(probe);
            EXPECT_EQ(StringTableNumber(probe.c_str()), it == numbers.end() ? -1 : it->second)
                << probe;
        }
    EXPECT_EQ(StringTableNumber(""), -1);
    EXPECT_EQ(StringTableNumber(nullptr), -1);
}

TEST_F(Res, EveryNumberLoadsItsTextByNumberAndByName) {
    auto strings = restest::ReadBundleStrings();
    TarvText t = NewText();
    for (uint32_t n = 0; n < kStringTableSize; ++n) {
        SCOPED_TRACE(n);
        // The text is reused in every pass. Without this filler, a load that did nothing could
        // pass on what the previous one left.
        tarv::host::text::SetUnits(t, u"stale");
        LoadPluginString(static_cast<int32_t>(n), t);
        auto it = strings.find(static_cast<int>(n));
        if (it == strings.end()) {
            // An empty number inside the table clears the text, whereas a number outside it, as
            // the next test shows, leaves the text alone.
            EXPECT_EQ(Utf8(t), ""); // a number without a string
            continue;
        }
        EXPECT_FALSE(Utf8(t).empty());
        EXPECT_EQ(Utf8(t), it->second.text);
        tarv::host::text::SetUnits(t, u"stale");
        LoadStringByName(it->second.name.c_str(), t);
        EXPECT_EQ(Utf8(t), it->second.text);
    }
    EXPECT_EQ(AccessSuiteUsage().acquired, 1u); // acquired once, at the first load
}

TEST_F(Res, NumbersOutsideTheTableLeaveTheTextAlone) {
    TarvText t = NewText(u"caller's");
    // 2597 is the first number past the last valid one, 2596; the rest cover the negative side and
    // both ends of the type.
    for (int32_t n : {2597, 2598, -1, INT32_MIN, INT32_MAX}) {
        LoadPluginString(n, t);
        EXPECT_EQ(Utf8(t), "caller's") << n;
    }
    // With no text to fill, the loads return before they ask the host, which the empty call log
    // confirms.
    LoadPluginString(2596, nullptr);
    LoadStringByName("IDS_Yes", nullptr);
    EXPECT_TRUE(Host::Get().CallsTo("TarvViewUserInterface", 540).empty());
    LoadPluginString(2596, t);
    EXPECT_EQ(Utf8(t), "Choose the recipients of the document.");
    auto fetched = Host::Get().CallsTo("TarvViewUserInterface", 540);
    ASSERT_EQ(fetched.size(), 1u);
    // A load by number is turned into a name first; the host is asked for the name and doesn't see
    // 2596.
    EXPECT_NE(fetched[0].find("\"IDS_PKI_General_AskForRecipients\""), std::string::npos)
        << fetched[0];
}

TEST_F(Res, UnknownNamesAndMissingSuitesGiveEmptyTexts) {
    TarvText t = NewText(u"caller's");
    LoadStringByName("IDS_NoSuchString", t);
    EXPECT_EQ(Utf8(t), "");
    tarv::host::text::SetUnits(t, u"caller's");
    // A null name clears the text just as an unknown one does, unlike a number outside the table.
    LoadStringByName(nullptr, t);
    EXPECT_EQ(Utf8(t), "");

    // A host without the viewer extension table has no basic suite.
    Reboot(tarv::host::HostConfig::Default().Without("TarvViewQuenbry"));
    TarvText u = NewText(u"caller's");
    LoadStringByName("IDS_Yes", u);
    EXPECT_EQ(Utf8(u), "");
    // A failed acquisition leaves nothing marked as held.
    EXPECT_FALSE(AccessSuiteHeld());
}

TEST_F(Res, ReleasedSuiteIsAcquiredAgainByTheNextLoad) {
    TarvText t = NewText();
    LoadStringByName("IDS_Yes", t);
    EXPECT_TRUE(AccessSuiteHeld());
    // Releasing doesn't end the use of the loader: the next load acquires the suite again, so the
    // counts end at two acquired, one released and one held.
    ReleaseAccessSuite();
    EXPECT_FALSE(AccessSuiteHeld());
    EXPECT_EQ(AccessSuiteUsage().Held(), 0);
    ReleaseAccessSuite(); // nothing held: nothing released
    EXPECT_EQ(AccessSuiteUsage().released, 1u);
    LoadStringByName("IDS_No", t);
    EXPECT_EQ(Utf8(t), "No");
    EXPECT_EQ(AccessSuiteUsage().acquired, 2u);
    EXPECT_EQ(AccessSuiteUsage().Held(), 1);
}

TEST_F(Res, StringFilterIsReadOnceAndAppliedOnlyForFourToSix) {
    struct Case {
        int32_t pref;
        bool filtered;
    } cases[] = {{7, false}, {5, true}, {4, true}, {6, true}, {3, false}, {0, false}, {-1, false}};
    for (auto c : cases) {
        SCOPED_TRACE(c.pref);
        // The preference is remembered after the first load, so each case needs a fresh start to
        // have its own value read.
        Reboot();
        ViewerPrefs::Get().Set("WyPrivate", "uiStringFilter", c.pref);
        TarvText t = NewText();
        LoadPluginString(587, t);
        ViewerPrefs::Get().Set("WyPrivate", "uiStringFilter", 5); // read once: no effect now
        LoadPluginString(588, t);
        // One read for two loads: the second load, made after the preference was changed to 5,
        // still follows the first value.
        EXPECT_EQ(Host::Get().CallCount("TarvView", TarvViewPrefs::kGetIntPref), 1u);
        auto filtered = Host::Get().CallsTo("HxExtra", TarvHxText::kNormalize);
        if (!c.filtered) {
            EXPECT_TRUE(filtered.empty());
            continue;
        }
        ASSERT_EQ(filtered.size(), 2u);
        // The filter receives the preference itself as its mode, so 5 is logged as "(ptr, 0x5)".
        // Decimal and hexadecimal agree here because the filtered values are single digits.
        EXPECT_EQ(filtered[0], "(ptr, 0x" + std::to_string(c.pref) + ")");
    }
}

TEST_F(Res, AFailingFilterKeepsTheLoadedText) {
    // A value from 4 to 6 is needed here, or the filter would not be called and its failure would
    // go untested.
    ViewerPrefs::Get().Set("WyPrivate", "uiStringFilter", 5);
    Host::Get().FailEntry("HxExtra", TarvHxText::kNormalize, 0x00300001);
    TarvText t = NewText();
    size_t depth = Host::Get().FrameDepth();
    LoadPluginString(587, t);
    EXPECT_EQ(Utf8(t), "Yes");
    // The raise was caught inside the loader, and its frame must be closed again.
    EXPECT_EQ(Host::Get().FrameDepth(), depth);
}

TEST_F(Res, HostFailuresBecomeRaiseErrorsOfTheLoader) {
    int notAText = 0;
    try {
        // The address of an int is no text, so the host raises a parameter error. The loader turns
        // it into an asraise_error that names the loader's own file, not the caller's.
        LoadStringByName("IDS_Yes", reinterpret_cast<TarvText>(&notAText));
        FAIL() << "no exception";
    } catch (const asraise_error& e) {
        EXPECT_EQ(e.Code(), kTarvTextErrParameter);
        EXPECT_STREQ(e.File(), "CResContext");
        EXPECT_GT(e.Line(), 0);
    }
    EXPECT_EQ(Host::Get().FrameDepth(), 0u);
    Host::Get().FailEntry("TarvViewUserInterface", TarvViewUIRes::kLoadStringByName, 0x00340002);
    TarvText t = NewText(u"x");
    EXPECT_THROW(LoadStringByName("IDS_Yes", t), asraise_error);
    // After a failed load the caller finds an empty text, not the old "x".
    EXPECT_EQ(Utf8(t), ""); // emptied before the fetch failed
}

} // namespace
