// The viewer's alert and the do-not-show-again answers, through "TarvView" 370 to 372.
#include "ScopedProfile.h"
#include "TestFiles.h"
#include "UiTestSupport.h"

#include <TarvTextHFT.h>

#include <gtest/gtest.h>

#include <cstddef>

using namespace uitest;
namespace ui = tarv::host::ui;

namespace {

// Goes through the "HxExtra" function table by entry number, as a client of the host would. The
// result must be handed to Destroy when it is no longer needed; Record does that for the tests.
TarvText NewText(const std::string& s) {
    std::u16string u = U(s);
    TarvHFT hx = Host::Get().Find("HxExtra")->Hft();
    return TarvEntry<TarvHxText::NewFromUnicodeProc>(hx, TarvHxText::kNewFromUnicode)(
        u.c_str(), TarvHxText::kFormUTF16Native);
}

void Destroy(TarvText t) {
    TarvHFT hx = Host::Get().Find("HxExtra")->Hft();
    TarvEntry<TarvHxText::DestroyProc>(hx, TarvHxText::kDestroy)(t);
}

// Takes the record by reference because the host writes back into it: checkValue holds the state
// of the check box after the call. The result is the number of the pressed button, counted from 1,
// or 0 when the script could not answer the alert.
int32_t Show(TarvAlertRecord& r) {
    TarvHFT view = Host::Get().Find("TarvView")->Hft();
    return TarvEntry<TarvUiAlert::ShowAlertProc>(view, TarvUiAlert::kShowAlert)(&r);
}

// An alert record together with the texts it points to. The record starts zeroed, so a test sets
// just the fields it is about, and size tells the host how much of the record may be read. The
// texts are destroyed with the Record, so it has to outlive each Show that uses it.
struct Record {
    TarvAlertRecord r{};
    std::vector<TarvText> texts;
    Record() { r.size = sizeof r; }
    TarvText Text(const std::string& s) { return texts.emplace_back(NewText(s)); }
    ~Record() {
        for (TarvText t : texts)
            Destroy(t);
    }
};

TEST(UiAlerts, TheScriptedUserAnswersAndEveryAlertIsRecorded) {
    // The alerts are matched by a part of their message. The flag on "Sign it" lets that step
    // answer more than once, which is why three steps serve four alerts below.
    Boot(ui::Script()
             .Alert("Replace the file")
             .Button("Cancel")
             .Alert("Really")
             .Button(1)
             .TickBox()
             .Alert("Sign it", true)
             .Button(2));
    {
        Record a; // an OK-or-cancel confirmation: icon 2, button set 2
        a.r.icon = 2;
        a.r.message = a.Text("Replace the file report.pdf?");
        a.r.buttonSet = 2;
        EXPECT_EQ(Show(a.r), 2);
    }
    {
        Record b; // a quick alert: buttons marked present, a check box
        b.r.title = b.Text("Security");
        b.r.message = b.Text("Really remove the ID?");
        // Neither a label nor a button set is given. Two buttons that are merely marked present
        // come out as "Yes" and "No", as the recorded alert shows further down.
        b.r.buttons[0].present = 1;
        b.r.buttons[1].present = 1;
        b.r.checkPresent = 1;
        EXPECT_EQ(Show(b.r), 1);
        EXPECT_EQ(b.r.checkValue, 1);
    }
    {
        Record c; // three buttons with a label of the caller's
        c.r.message = c.Text("Sign it now?");
        // Set 4 stands for Yes, No and Cancel. The label below replaces just the second, so the
        // alert offers "Yes", "Later" and "Cancel", and answer 2 means "Later".
        c.r.buttonSet = 4;
        c.r.buttons[1].label = c.Text("Later");
        EXPECT_EQ(Show(c.r), 2);
        EXPECT_EQ(Show(c.r), 2); // "always"
    }
    // Asserted rather than expected, because the lines below index into the list.
    ASSERT_EQ(ui::Alerts().size(), 4u);
    const ui::AlertShown& first = ui::Alerts()[0];
    EXPECT_EQ(first.message, "Replace the file report.pdf?");
    EXPECT_EQ(first.icon, 2);
    EXPECT_EQ(first.buttons, (std::vector<std::string>{"OK", "Cancel", ""}));
    EXPECT_EQ(first.pressed, 2);
    const ui::AlertShown& second = ui::Alerts()[1];
    EXPECT_EQ(second.title, "Security");
    EXPECT_EQ(second.buttons, (std::vector<std::string>{"Yes", "No", ""}));
    EXPECT_TRUE(second.hasCheckBox);
    EXPECT_TRUE(second.checked);
    EXPECT_EQ(ui::Alerts()[2].buttons, (std::vector<std::string>{"Yes", "Later", "Cancel"}));
    EXPECT_TRUE(ui::Failures().empty());
}

TEST(UiAlerts, TheScriptClearsABoxTickedAtFirst) {
    // The same kind of script in its text form. The second alert has an untick step and no press.
    Boot(ui::ParseScript("alert \"Delete\"\n  untick\n  press 1\nalert \"Plain\"\n  untick\n"));
    Record a;
    a.r.message = a.Text("Delete the contact?");
    a.r.buttonSet = 2;
    a.r.checkPresent = 1;
    // The box starts ticked, so the 0 expected afterwards can only come from the untick step being
    // written back to the record.
    a.r.checkValue = 1;
    EXPECT_EQ(Show(a.r), 1);
    EXPECT_EQ(a.r.checkValue, 0);
    EXPECT_FALSE(ui::Alerts().back().checked);
    EXPECT_TRUE(ui::Failures().empty());
    Record b; // nothing to clear
    b.r.message = b.Text("Plain message");
    // This alert has no check box, so the untick step cannot be carried out: a failure is recorded
    // and the answer is 0.
    EXPECT_EQ(Show(b.r), 0);
    ASSERT_EQ(ui::Failures().size(), 1u);
    EXPECT_NE(ui::Failures()[0].find("no check box to untick"), std::string::npos);
}

TEST(UiAlerts, ButtonSetsAndShortRecords) {
    // Each button set with the labels it must yield. There are three places for labels, and those
    // not used are recorded as empty strings.
    struct Case {
        uint16_t set;
        std::vector<std::string> buttons;
    } cases[] = {
        {1, {"OK", "", ""}},          {2, {"OK", "Cancel", ""}}, {3, {"Yes", "No", ""}},
        {4, {"Yes", "No", "Cancel"}}, {0, {"OK", "", ""}}, // nothing present: the host's OK
    };
    // One repeating step answers all the alerts of this test. Button 1 exists in each of the sets,
    // so the answer is 1 throughout.
    Boot(ui::Script().Alert("Message", true).Button(1));
    for (auto& c : cases) {
        Record r;
        r.r.message = r.Text("Message");
        r.r.buttonSet = c.set;
        EXPECT_EQ(Show(r.r), 1);
        EXPECT_EQ(ui::Alerts().back().buttons, c.buttons) << c.set;
    }
    // A record too short to carry a button set shows one OK button; a check box beyond the
    // record's size is not read.
    Record shortRecord;
    shortRecord.r.message = shortRecord.Text("Message");
    shortRecord.r.buttonSet = 4;
    shortRecord.r.checkPresent = 1;
    // The size ends just before checkPresent, although the memory behind it holds values. Were
    // buttonSet read all the same, set 4 would show Yes, No and Cancel instead of the single OK.
    shortRecord.r.size = offsetof(TarvAlertRecord, checkPresent);
    EXPECT_EQ(Show(shortRecord.r), 1);
    EXPECT_EQ(ui::Alerts().back().buttons, (std::vector<std::string>{"OK", "", ""}));
    EXPECT_FALSE(ui::Alerts().back().hasCheckBox);
}

TEST(UiAlerts, AnUnexpectedAlertFailsTheRunAndAnswersZero) {
    // The first step matches neither alert. The second alert still reaches the "Delete" step
    // behind it, so an unused step does not block later ones.
    Boot(ui::Script().Alert("Something else").Button(1).Alert("Delete").Button(3));
    // The failures are wanted here, so the handler does nothing and they are just collected in
    // Failures(). It is reset once they have been checked.
    ui::FailureHandler() = [](const std::string&) {};
    Record r;
    r.r.message = r.Text("The signature is not valid.");
    r.r.buttonSet = 1;
    EXPECT_EQ(Show(r.r), 0);
    Record d;
    d.r.message = d.Text("Delete the contact?");
    d.r.buttonSet = 2;
    EXPECT_EQ(Show(d.r), 0); // the script presses a button the alert does not have
    ASSERT_EQ(ui::Failures().size(), 2u);
    EXPECT_EQ(ui::Failures()[0], "unexpected alert \"The signature is not valid.\"");
    EXPECT_EQ(ui::Failures()[1], "alert \"Delete the contact?\" has no button 3");
    EXPECT_EQ(ui::Alerts().size(), 2u); // recorded all the same
    ui::FailureHandler() = nullptr;
    // A text that is no host text is refused.
    Record bad;
    // A pointer that is not null but was not made by the host. It is assigned directly and not
    // through Text(), so the destructor does not try to destroy it.
    bad.r.message = reinterpret_cast<TarvText>(&bad);
    EXPECT_EQ(RaisedBy([&] { Show(bad.r); }), kTarvUiErrParameter);
}

TEST(UiAlerts, DoNotShowAnswersAreKeptUnderTheirKeys) {
    const tarv::testing::TempDir folder; // the answers persist in the profile's preferences
    // Declared after the folder and so destroyed before it: the profile is let go while its folder
    // still exists.
    const ScopedProfile profile(folder.Path().string());
    Boot();
    TarvHFT view = Host::Get().Find("TarvView")->Hft();
    auto store = TarvEntry<TarvUiAlert::StoreAnswerProc>(view, TarvUiAlert::kStoreAnswer);
    auto read = TarvEntry<TarvUiAlert::ReadAnswerProc>(view, TarvUiAlert::kReadAnswer);
    // A key without a stored answer reads as 0.
    EXPECT_EQ(read("Qvk:ConfirmRemove"), 0);
    store("Qvk:ConfirmRemove", 1);
    EXPECT_EQ(read("Qvk:ConfirmRemove"), 1);
    EXPECT_EQ(read("Qvk:Other"), 0);
    // The host's own function must see the same answer as the one read through the function table.
    EXPECT_EQ(ui::StoredAnswer("Qvk:ConfirmRemove"), 1);
    EXPECT_EQ(RaisedBy([&] { read(nullptr); }), kTarvUiErrParameter);
}

} // namespace

namespace {
TEST(UiAlerts, TheSimpleAlertIsAnsweredLikeTheOthers) {
    // The step names the button by its label instead of its number; the alert still returns the
    // number, 1.
    Boot(ui::Script().Alert("CErr::alert error").Button("OK"));
    TarvHFT view = Host::Get().Find("TarvView")->Hft();
    EXPECT_EQ(TarvEntry<TarvUiAlert::SimpleAlertProc>(view, TarvUiAlert::kSimpleAlert)(
                  "CErr::alert error"),
              1);
    ASSERT_EQ(ui::Alerts().size(), 1u);
    EXPECT_EQ(ui::Alerts()[0].buttons, (std::vector<std::string>{"OK", "", ""}));
}
} // namespace
