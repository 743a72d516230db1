// The password time-out dialog under the scripted user: the option and duration shown for each
// current value, what OK, Cancel and a refused password hand back, the lockdown of "never", and
// the dialog without its password row.
#include "PromptTestSupport.h"

#include "QvkHandler/PasswordTimeoutDlg.h"

#include "CPrefsCab.h"
#include <RizOre/State/CRizOreGlobal.h>

using namespace prompttest;
using ui::ItemRef;

namespace {

// Drives the password time-out dialog with a prepared script and judges it by the seconds it
// returns, the SVG snapshots taken on the way and the script's failure text. The script has to be
// set before the call, which returns only when the dialog has closed. Snapshots add up over the
// runs within a test, so a test either calls Fresh() between cases or picks its picture by
// position.
const char* const kTitle = "Password Time-out";

// Accepts one password, counting what it was asked.
class CheckDouble : public QvkHandler::PasswordPredicate {
public:
    bool operator()(const CUIContext&, const CHxText& password) const override {
        int32_t n = 0;
        const char* bytes = password.GetBytesRef(&n, TextEncoding::Viewer8Bit);
        // A null buffer is logged as an empty password, since a std::string may not be built from
        // a null pointer.
        asked.emplace_back(bytes ? std::string(bytes, static_cast<size_t>(n)) : "");
        return asked.back() == "right";
    }
    mutable std::vector<std::string> asked;
};

// A popup's shown entry (its text without the drop-down mark).
std::string PopupShows(const std::string& svg, const std::string& code) {
    std::string t = ShownText(svg, code);
    const std::string mark = "\xE2\x96\xBE";
    // Cuts from the last mark onward, then the spaces before it, so "5 minutes" followed by a
    // space and the mark gives "5 minutes".
    const size_t at = t.rfind(mark);
    if (at != std::string::npos) t.erase(at);
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

struct Opening {
    int32_t timeout;
    const char* option;   // the ticked one
    const char* duration; // what pop2 shows
    bool durationsEnabled;
    const char* optionNote;
};

TEST_F(PromptTest, EachCurrentValueShowsItsOptionAndDurationAndOkKeepsIt) {
    // 300 seconds is exactly 5 minutes, so that entry shows; 45 and 1 match no entry and leave the
    // popup blank but enabled. kTimeoutOnce - 1 pins the border: one below the "once" value still
    // counts as "after".
    const Opening cases[] = {
        {300, "rad2", "5 minutes", true, "IDS_PwdTimeout_AfterNote"},
        {45, "rad2", "", true, "IDS_PwdTimeout_AfterNote"},
        {0, "rad1", "30 seconds", false, "IDS_PwdTimeout_AlwaysNote"},
        {kTimeoutOnce, "rad3", "30 seconds", false, "IDS_PwdTimeout_OnceNote"},
        {-1, "rad4", "30 seconds", false, "IDS_PwdTimeout_NeverNote"},
        {1, "rad2", "", true, "IDS_PwdTimeout_AfterNote"},
        {kTimeoutOnce - 1, "rad2", "", true, "IDS_PwdTimeout_AfterNote"},
    };
    for (const Opening& c : cases) {
        SCOPED_TRACE(c.timeout);
        if (&c != cases) Fresh();
        CUIContext context;
        ui::SetScript(ui::Script().Dialog(kTitle).Snapshot().Press(ItemRef::Default()));
        // OK without a change must not round: 45 comes back as 45 although the popup has no such
        // entry.
        EXPECT_EQ(RunRtkPasswordTimeoutDialog(context, 0, c.timeout), c.timeout);
        EXPECT_EQ(Failures(), "");
        ASSERT_EQ(ui::Snapshots().size(), 1u);
        const std::string& svg = ui::Snapshots()[0].svg;
        for (const char* option : {"rad1", "rad2", "rad3", "rad4"})
            EXPECT_EQ(Ticked(svg, option), std::string(option) == c.option) << option;
        EXPECT_EQ(PopupShows(svg, "pop2"), c.duration);
        EXPECT_EQ(Disabled(svg, "pop2"), !c.durationsEnabled);
        for (const char* hidden : {"pop1", "pop3", "pop4"})
            EXPECT_FALSE(Shown(svg, hidden)) << hidden;
        std::string note = BundleString(c.optionNote);
        // Seven is the length of "%sTYPE%". The 0 passed to the dialog selects the file wording;
        // the next test passes 1 and expects the token wording.
        note.replace(note.find("%sTYPE%"), 7, BundleString("IDS_PwdTimeout_TypeFile"));
        EXPECT_EQ(ShownText(svg, "not4"), note);
        EXPECT_FALSE(Shown(svg, "pwd ")) << "no check: no password row";
    }
}

struct Chosen {
    const char* what;
    const char* option;
    const char* duration; // nullptr: pop2 untouched
    int32_t expected;
};

TEST_F(PromptTest, TheChosenOptionIsWhatOkHandsBackAndCancelKeepsTheValue) {
    // Hours come back as seconds: 2 x 3600 = 7200 and 24 x 3600 = 86400. With "after" ticked and
    // the popup untouched, its preselected 30 seconds is the answer.
    const Chosen cases[] = {
        {"every time", "rad1", nullptr, 0},
        {"after two hours", "rad2", "2 hours", 7200},
        {"after a day", "rad2", "24 hours", 86400},
        {"after, the first entry", "rad2", nullptr, 30},
        {"once", "rad3", nullptr, kTimeoutOnce},
        {"never", "rad4", nullptr, kTimeoutNever},
    };
    for (const Chosen& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != cases) Fresh();
        CUIContext context;
        ui::Script s;
        s.Dialog(kTitle).Tick(ItemRef::Code(c.option));
        if (c.duration) s.Select(ItemRef::Code("pop2"), c.duration);
        s.Snapshot().Press(ItemRef::Default());
        ui::SetScript(s);
        EXPECT_EQ(RunRtkPasswordTimeoutDialog(context, 1, 0x7FFFFFFF), c.expected);
        EXPECT_EQ(Failures(), "");
        std::string note = BundleString("IDS_PwdTimeout_Note");
        note.replace(note.find("%sTYPE%"), 7, BundleString("IDS_PwdTimeout_TypeToken"));
        EXPECT_EQ(ShownText(ui::Snapshots().at(0).svg, "note"), note);
    }
    Fresh();
    CUIContext context;
    ui::SetScript(ui::Script()
                      .Dialog(kTitle)
                      .Tick(ItemRef::Code("rad1"))
                      .Press(ItemRef::Cancel()));
    // The ticked "every time" would have given 0; Cancel drops it and hands back the 300 passed
    // in.
    EXPECT_EQ(RunRtkPasswordTimeoutDialog(context, 0, 300), 300);
    EXPECT_EQ(Failures(), "");
}

TEST_F(PromptTest, WithPasswordSavingLockedNeverIsDisabledEvenWhenItIsTheValue) {
    CPrefsCab lock("FeatureLockdown");
    lock.PutBool("Security:Qvkline:AllowPasswordSaving", false);
    // The default given here is true, so reading false proves the lock is in force before a dialog
    // opens.
    ASSERT_FALSE(GetSecurityPref("Qvkline:AllowPasswordSaving", true));
    CUIContext context;
    for (int32_t timeout : {-1, 300}) {
        SCOPED_TRACE(timeout);
        ui::SetScript(ui::Script().Dialog(kTitle).Snapshot().Press(ItemRef::Default()));
        EXPECT_EQ(RunRtkPasswordTimeoutDialog(context, 0, timeout), timeout);
        const std::string svg = ui::Snapshots().back().svg;
        EXPECT_TRUE(Disabled(svg, "rad4"));
        // A stored "never" stays ticked although its option is disabled, and OK still returns -1.
        EXPECT_EQ(Ticked(svg, "rad4"), timeout < 0);
    }
    // This script is meant to fail: ticking the disabled option has to leave a failure that names
    // it.
    ui::SetScript(ui::Script().Dialog(kTitle).Tick(ItemRef::Code("rad4")).Press(ItemRef::Cancel()));
    RunRtkPasswordTimeoutDialog(context, 0, 300);
    EXPECT_NE(Failures().find("rad4"), std::string::npos) << "a disabled option is not ticked";
}

// Reads the first y attribute after the item's data-id, or gives -1 when the item is absent.
// idText must be spelled as in the SVG: a plain number, or a code with its quotes escaped as
// &apos;.
int ItemTop(const std::string& svg, const std::string& idText) {
    const size_t at = svg.find("data-id=\"" + idText + "\"");
    if (at == std::string::npos) return -1;
    const size_t y = svg.find(" y=\"", at);
    return std::stoi(svg.substr(y + 4));
}

TEST_F(PromptTest, WithACheckThePasswordIsAskedAtMostThreeTimes) {
    struct Attempts {
        const char* what;
        std::vector<std::string> typed;
        int32_t expected;
        size_t asked;
    } cases[] = {
        {"right at once", {"right"}, 3600, 1},
        {"wrong, then right", {"wrong", "right"}, 3600, 2},
        {"three wrong", {"a", "b", "c", "right"}, 300, 3},
    };
    for (const Attempts& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != cases) Fresh();
        CUIContext context;
        ui::Script s;
        // The duration is picked once and must survive refused passwords: an accepted one returns
        // 3600, three refusals return the 300 passed in.
        s.Dialog(kTitle).Select(ItemRef::Code("pop2"), "1 hour");
        for (const std::string& p : c.typed)
            s.Type(ItemRef::Code("pwd "), p).Snapshot().Press(ItemRef::Default());
        ui::SetScript(s);
        CheckDouble check;
        EXPECT_EQ(RunRtkPasswordTimeoutDialog(context, 0, 300, check), c.expected);
        EXPECT_EQ(check.asked.size(), c.asked);
        EXPECT_EQ(check.asked.back(), c.asked == 3 ? "c" : "right");
        if (c.asked < c.typed.size())
            EXPECT_NE(Failures(), "") << "the dialog ended before the fourth password";
        else
            EXPECT_EQ(Failures(), "");
        // A typed password must not be readable in any picture. The brackets tie the search to a
        // whole text, so "a" does not match a letter within a label.
        for (const ui::Snapshot& shot : ui::Snapshots())
            for (const std::string& p : c.typed)
                EXPECT_EQ(shot.svg.find(">" + p + "<"), std::string::npos);
    }
}

TEST_F(PromptTest, WithoutACheckTheDialogIsShorterByTheFieldToOkDistance) {
    CUIContext context;
    CheckDouble check;
    ui::SetScript(ui::Script().Dialog(kTitle).Snapshot().Press(ItemRef::Cancel()));
    RunRtkPasswordTimeoutDialog(context, 0, 300, check);
    const std::string with = ui::Snapshots().at(0).svg;
    ui::SetScript(ui::Script().Dialog(kTitle).Snapshot().Press(ItemRef::Cancel()));
    RunRtkPasswordTimeoutDialog(context, 0, 300);
    const std::string without = ui::Snapshots().at(1).svg;
    EXPECT_EQ(Failures(), "");

    EXPECT_TRUE(Shown(with, "pwd ") && Shown(with, "pwn1") && Shown(with, "pwn2"));
    EXPECT_FALSE(Shown(without, "pwd ") || Shown(without, "pwn1") || Shown(without, "pwn2"));
    // Were the field's top at 100 and OK's at 140, d would be 40: without the password row the
    // picture must be 40 shorter and both buttons 40 higher.
    const int d = ItemTop(with, "1") - ItemTop(with, "&apos;pwd &apos;");
    ASSERT_GT(d, 0);
    EXPECT_EQ(PictureHeight(with) - PictureHeight(without), d);
    EXPECT_EQ(ItemTop(with, "1") - ItemTop(without, "1"), d);
    EXPECT_EQ(ItemTop(with, "2") - ItemTop(without, "2"), d);
}

} // namespace
