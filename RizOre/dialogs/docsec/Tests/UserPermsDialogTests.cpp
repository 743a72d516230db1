// The document permissions dialog in a test host: bytes in, what the user does, bytes out and
// the answer; the accessibility warning and its stored answer.
#include "RizOreDialogs/DocSecurityDialogs.h"

#include "DialogTestSupport.h"

#include <string>
#include <vector>

using namespace dlgtest;
using ui::ItemRef;

namespace {

constexpr const char* kTitle = "Document Permissions";

// Runs the dialog on a vector's bytes in place, with last one past the end, so the vector itself
// shows the result afterwards.
struct UserPerms : DialogTest {
    bool Run(std::vector<uint8_t>& bytes) {
        PermissionBytePointer first(bytes.data()), last(bytes.data() + bytes.size());
        return RunRtkUserPermsDialog(DialogParentContext{}, first, last);
    }
    // Counts over all alerts recorded so far in the test, so the number accumulates when a test
    // runs the dialog more than once.
    size_t WarningsShown() const {
        size_t n = 0;
        for (const auto& a : ui::Alerts())
            if (a.message.find("Screen readers") != std::string::npos) ++n;
        return n;
    }
};

using Step = std::pair<char, std::string>; // t tick, u untick, m mix, s select "Prtd", c "Chgd"

// Plays the steps in the order given, then takes a snapshot and presses button 1, or 2 to cancel.
ui::Script ScriptOf(const std::vector<Step>& steps, bool ok = true) {
    ui::Script s;
    s.Dialog(kTitle);
    for (const auto& [what, arg] : steps) {
        switch (what) {
        case 't': s.Tick(ItemRef::Code(arg)); break;
        case 'u': s.Untick(ItemRef::Code(arg)); break;
        case 'm': s.Mix(ItemRef::Code(arg)); break;
        case 's': s.Select(ItemRef::Code("Prtd"), arg); break;
        case 'c': s.Select(ItemRef::Code("Chgd"), arg); break;
        }
    }
    s.Snapshot().Press(ItemRef::Id(ok ? 1 : 2));
    // The second argument makes this alert optional, since most step lists do not lead to the
    // warning.
    s.Alert("Screen readers", true).Button(1);
    return s;
}

// Covers Commit from the outside: each case compares the answer and all bytes, so a recipient that
// should stay untouched is checked too.
TEST_F(UserPerms, BytesInWhatTheUserDoesBytesOutAndTheAnswer) {
    struct Case {
        const char* what;
        std::vector<uint8_t> in;
        std::vector<Step> steps;
        std::vector<uint8_t> out;
        bool changed;
        bool ok = true;
    };
    // 0x13 is a restricted recipient with accessibility, extraction and change level 16 but no
    // printing; basic printing adds 32. In 0x43, unticking accessibility also clears extraction,
    // so 64 + 2 + 1 becomes 64. "Rest mixed again" ends where it began and so answers false.
    const Case cases[] = {
        {"211, Rest ticked: the restricted defaults", {211}, {{'t', "Rest"}}, {1}, true},
        {"a mixed pair untouched", {211, 0x13}, {}, {211, 0x13}, false},
        {"Rest left mixed, printing basic", {211, 0x13}, {{'s', "Low resolution"}},
         {211, 0x13 | 32}, true},
        {"Rest unticked from mixed", {211, 0x13}, {{'u', "Rest"}}, {211, 211}, true},
        {"Rest unticked on restricted ones", {0x13, 0x01}, {{'u', "Rest"}}, {211, 211}, true},
        {"Exct ticked turns Acce on", {0}, {{'t', "Exct"}}, {3}, true},
        {"Acce unticked turns Exct off", {0x43}, {{'u', "Acce"}}, {0x40}, true},
        {"24 untouched", {24 | 64 | 3}, {}, {24 | 64 | 3}, false},
        {"24 kept while printing changes", {24 | 3}, {{'s', "High resolution"}}, {24 | 64 | 3},
         true},
        {"24 replaced", {24 | 3}, {{'c', "None"}}, {3}, true},
        {"Acce mixed left alone", {0x01, 0x00}, {{'s', "Low resolution"}}, {0x21, 0x20}, true},
        {"Acce set from mixed", {0x01, 0x00}, {{'t', "Acce"}}, {0x01, 0x01}, true},
        {"Rest mixed again after a tick", {211, 0}, {{'t', "Rest"}, {'m', "Rest"}}, {211, 0},
         false},
        {"Cancel writes nothing", {211}, {{'t', "Rest"}}, {211}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script(ScriptOf(c.steps, c.ok));
        std::vector<uint8_t> bytes = c.in;
        EXPECT_EQ(Run(bytes), c.changed);
        EXPECT_EQ(bytes, c.out);
        EXPECT_EQ(Failures(), "");
    }
}

// The tick is aimed at a disabled box, so the script must report a failure naming it; the values
// stay as they were and the answer is false.
TEST_F(UserPerms, UnrestrictedRecipientsLeaveTheSettingsDisabled) {
    Script(ScriptOf({{'t', "Acce"}}));
    std::vector<uint8_t> bytes{211};
    EXPECT_FALSE(Run(bytes));
    EXPECT_NE(Failures().find("Acce"), std::string::npos);
    EXPECT_EQ(bytes, std::vector<uint8_t>{211});
}

// 88 and 16 differ in both lists. Keeping "Varies by recipient" leaves the levels 24 and 16, while
// "None" for printing clears bit 6 of the first byte: 88 becomes 24.
TEST_F(UserPerms, TheListsOfferTheLevelTheRecipientsHoldAndVariesWhereTheyDiffer) {
    std::vector<uint8_t> bytes{24 | 64, 16};
    Script(ScriptOf({{'c', "Varies by recipient"}, {'s', "None"}}));
    EXPECT_TRUE(Run(bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{24, 16}));
    // Without a recipient holding 24 the list has no entry for it.
    std::vector<uint8_t> plain{16};
    // The entry asked for is missing, so the failure names the list, and the run ends without a
    // change.
    Script(ScriptOf({{'c', "Any except inserting, deleting, rotating and extracting pages"}}));
    EXPECT_FALSE(Run(plain));
    EXPECT_NE(Failures().find("Chgd"), std::string::npos);
}

// Three runs in one test, because the stored answer has to carry over from the second to the
// third.
TEST_F(UserPerms, TheAccessibilityWarningComesOncePerRunAndNeverAfterItsBoxWasTicked) {
    // Unticking twice in a run warns once.
    ui::Script s;
    s.Dialog(kTitle)
        .Untick(ItemRef::Code("Acce"))
        .Tick(ItemRef::Code("Acce"))
        .Untick(ItemRef::Code("Acce"))
        .Press(ItemRef::Id(1));
    s.Alert("Screen readers").Button(1);
    Script(std::move(s));
    std::vector<uint8_t> bytes{0x03};
    EXPECT_TRUE(Run(bytes));
    // Both bits are gone from 0x03, as unticking accessibility takes extraction with it.
    EXPECT_EQ(bytes, std::vector<uint8_t>{0x00});
    EXPECT_EQ(WarningsShown(), 1u);
    EXPECT_EQ(Failures(), "");

    // The next run warns again; its ticked box keeps the one after from warning.
    ui::Script t;
    t.Dialog(kTitle).Untick(ItemRef::Code("Acce")).Press(ItemRef::Id(1));
    t.Alert("Screen readers").TickBox().Button(1);
    Script(std::move(t));
    bytes = {0x03};
    EXPECT_TRUE(Run(bytes));
    // One warning from the first run plus one from this run.
    EXPECT_EQ(WarningsShown(), 2u);

    // No alert is scripted here; the count staying at 2 shows that the stored tick suppressed the
    // warning.
    Script(ui::Script().Dialog(kTitle).Untick(ItemRef::Code("Acce")).Press(ItemRef::Id(1)));
    bytes = {0x03};
    EXPECT_TRUE(Run(bytes));
    EXPECT_EQ(WarningsShown(), 2u);
    EXPECT_EQ(Failures(), "");
}

// Both ends are the same position on a real byte, so a dialog that ignored the empty range would
// show up in the snapshots.
TEST_F(UserPerms, AnEmptyRangeShowsNothingAndAnswersFalse) {
    Script(ui::Script());
    std::vector<uint8_t> none;
    uint8_t byte = 211;
    PermissionBytePointer at(&byte);
    EXPECT_FALSE(RunRtkUserPermsDialog(DialogParentContext{}, at, at));
    EXPECT_EQ(byte, 211);
    EXPECT_TRUE(ui::Snapshots().empty());
    EXPECT_EQ(Failures(), "");
}

} // namespace
