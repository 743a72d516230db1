// Quick alerts and their "do not show again" answers, the alert record's text ownership and
// the result codes of CWyAlert.
#include "AlertRecord.h"
#include "CHxText.h"
#include "DefaultAlertTitle.h"
#include "DialogTestSupport.h"
#include "HostAccess.h"
#include "WyAlert.h"

#include <TarvTextHFT.h>

#include <string>

using namespace dlgtest;

namespace {

struct Alerts : DialogTest {};

TarvText NewText(const char* s) {
    CHxText t(s, TextEncoding::PDFText);
    TarvText raw = t.Handover();
    return raw;
}

TEST_F(Alerts, DontAskAgainRemembersNoAsNoAndYesAsYes) {
    struct Case {
        const char* button;
        bool answer;
    } cases[] = {{"No", false}, {"Yes", true}};
    for (const Case& c : cases) {
        SetUp();
        Script(ui::Script().Alert("Replace the file?").TickBox().Button(std::string(c.button)));
        CHxText message("Replace the file?", TextEncoding::PDFText);
        // Answers outlive the host (they are the user's preferences): one key per case.
        const std::string key = std::string("qvk.replace.") + c.button;
        EXPECT_EQ(QuickYesNoAlert(nullptr, message.Text(), key.c_str(), 2, 1, false), c.answer);
        ASSERT_EQ(ui::Alerts().size(), 1u) << c.button;
        // The next call answers the same without asking (no further alert is scripted).
        EXPECT_EQ(QuickYesNoAlert(nullptr, message.Text(), key.c_str(), 2, 1, false), c.answer);
        EXPECT_EQ(ui::Alerts().size(), 1u);
        EXPECT_EQ(Failures(), "") << c.button;
    }
}

TEST_F(Alerts, AnUntickedBoxOrNoKeyStoresNothing) {
    Script(ui::Script()
               .Alert("Proceed?")
               .Button(2)
               .Alert("Proceed?")
               .TickBox()
               .Button(2)
               .Alert("Proceed?")
               .Button(1));
    CHxText message("Proceed?", TextEncoding::PDFText);
    EXPECT_FALSE(QuickYesNoAlert(nullptr, message.Text(), "qvk.proceed", 2, 1, false));
    EXPECT_EQ(ui::StoredAnswer("qvk.proceed"), 0);
    // Without a key no box is offered, and nothing is stored.
    EXPECT_FALSE(QuickYesNoAlert(nullptr, message.Text(), nullptr, 2, 1, false));
    EXPECT_FALSE(ui::Alerts().back().hasCheckBox);
    EXPECT_TRUE(QuickYesNoAlert(nullptr, message.Text(), "qvk.proceed", 2, 1, false));
    EXPECT_EQ(ui::StoredAnswer("qvk.proceed"), 0);
}

TEST_F(Alerts, QuickOkAlertWithAStoredAnswerReturnsAtOnce) {
    Script(ui::Script().Alert("Saved.").TickBox().Button(1));
    EXPECT_EQ(QuickOKAlert(nullptr, NewText("Saved."), "qvk.saved", 3, 1, true), 1);
    EXPECT_EQ(ui::StoredAnswer("qvk.saved"), kStoredYes);
    EXPECT_EQ(QuickOKAlert(nullptr, NewText("Saved."), "qvk.saved", 3, 1, true), 1);
    EXPECT_EQ(ui::Alerts().size(), 1u);
    EXPECT_EQ(Failures(), "");
}

TEST_F(Alerts, TheRecordOwnsOnlyWhatItIsGivenAndReleaseZeroesIt) {
    CAlertRecord a;
    AlertInit(a);
    EXPECT_EQ(a.rec.size, sizeof(TarvAlertRecord));
    CHxText borrowed("kept", TextEncoding::PDFText);
    AlertSetTitle(a, NewText("first"), true);
    AlertSetTitle(a, borrowed.Text(), false);  // destroys "first"
    AlertSetTitle(a, NewText("second"), true); // the borrowed text is left alone
    AlertSetButtonLabel(a, 7, NewText("Go"), true);
    EXPECT_EQ(a.rec.buttons[0].present, 1);
    EXPECT_EQ(a.ownsButton[0], 1u);
    AlertUseButton(a, 0); // button 1 again: its owned label goes
    EXPECT_EQ(a.rec.buttons[0].label, nullptr);
    AlertSetCheckBox(a, NewText("Don't ask"), true, true);
    EXPECT_TRUE(AlertCheckBoxValue(a));
    AlertRelease(a);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&a);
    for (size_t i = 0; i < sizeof a; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_FALSE(borrowed.IsEmpty()); // still a live text
}

// The callers that show through this helper rely on it to release what the record owns
// when the host refuses to show; a text left behind is named by the leak checker.
TEST_F(Alerts, AShowingThatRaisesStillReleasesTheRecord) {
    tarv::host::Host::Get().FailEntry("TarvView", TarvUiAlert::kShowAlert, 0x40000001);
    CAlertRecord a;
    AlertInit(a);
    AlertSetMessage(a, NewText("Refused."), true);
    AlertSetButtonLabel(a, 1, NewText("Go"), true);
    EXPECT_ANY_THROW(AlertShowAndRelease(a, nullptr));
    EXPECT_EQ(a.rec.message, nullptr);
    EXPECT_EQ(a.ownsMessage, 0u);
    EXPECT_EQ(a.ownsButton[0], 0u);
    EXPECT_TRUE(ui::Alerts().empty());
}

TEST_F(Alerts, WyAlertMapsButtonsBySet) {
    struct Case {
        uint16_t set;
        int32_t pressed, result;
    } cases[] = {{1, 1, 1}, {1, 2, 0}, {2, 1, 1}, {2, 2, 2}, {3, 1, 3}, {3, 2, 4},
                 {3, 3, 0}, {4, 1, 3}, {4, 2, 4}, {4, 3, 2}, {0, 1, 0}, {5, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CWyAlert::ResultOf(c.set, c.pressed), c.result) << c.set << "/" << c.pressed;

    Script(ui::Script().Alert("Delete it?").Button(3));
    CHxText message("Delete it?", TextEncoding::PDFText);
    CWyAlert alert;
    EXPECT_EQ(alert.Ask(2, 4, message.Text(), nullptr, nullptr, nullptr, 0), 2);
    ASSERT_EQ(ui::Alerts().size(), 1u);
    std::vector<std::string> labels = {"Yes", "No", "Cancel"};
    EXPECT_EQ(ui::Alerts()[0].buttons, labels);
}

// An alert without a title takes the default title the start-up stored, when there is one.
TEST_F(Alerts, AnUntitledAlertTakesTheDefaultTitle) {
    struct Case {
        int16_t defaultTitle;
        const char* own;
        const char* shown;
    } cases[] = {{0, nullptr, ""}, {468, nullptr, "Security"}, {468, "Mine", "Mine"}};
    int16_t saved = gDefaultAlertTitle;
    for (const Case& c : cases) {
        gDefaultAlertTitle = c.defaultTitle;
        Script(ui::Script().Alert("Hello.").Button(1));
        CAlertRecord a;
        AlertInit(a);
        AlertSetMessage(a, NewText("Hello."), true);
        if (c.own) AlertSetTitle(a, NewText(c.own), true);
        EXPECT_EQ(AlertShowAndRelease(a, nullptr), 1);
        EXPECT_EQ(ui::Alerts().back().title, c.shown) << c.defaultTitle;
    }
    gDefaultAlertTitle = saved;
    EXPECT_EQ(Failures(), "");
}

} // namespace
