// A dialog of the plug-in's own kind, built from a layout text and run under a scripted user.
#include "DialogTestSupport.h"
#include "HostAccess.h"
#include "NukEventHandlers.h"
#include "RtkDialog.h"
#include "RtkItemNotifiers.h"
#include "RtkUtils.h"

#include <TarvResourceHFT.h>
#include <TarvUiViewer.h>

#include <string>
#include <vector>

using namespace dlgtest;
using ui::ItemRef;

namespace {

constexpr int32_t kResource = 7001;
constexpr int32_t kPass = TarvFourCC("pass");

std::vector<std::string> gLog;

class PassphraseDialog : public CTarvRtkDialog {
public:
    int refusals = 0; // validate refuses this many times
    int userChanged = 0;
    std::u16string typed;

    int32_t Run() {
        TarvPluginRef ref = HostEntry<TarvViewRes::GetPluginRefProc>(gTarvViewQuenbryHFT,
                                                                     TarvViewRes::kGetPluginRef)();
        return RunModal(true, ref, nullptr, "Dialog:passphrase", kResource, 0, 0);
    }

    void CreateItems() override {
        gLog.push_back("create items");
        notifiers.Add(this, Dialog(), kPass, &PassphraseDialog::PassChanged, true, true);
    }
    void DestroyItems() override {
        gLog.push_back("destroy items");
        notifiers.DeleteAll();
    }
    bool Validate() override {
        gLog.push_back("validate");
        return refusals-- <= 0;
    }
    void Commit() override { gLog.push_back("commit"); }
    void Destroyed() override {
        CTarvRtkDialog::Destroyed();
        gLog.push_back("dialog destroyed");
    }

    void PassChanged(TarvRtkNotifier) {
        ++userChanged;
        TarvRtkItem i = ItemByID(kPass);
        auto s = GetRtkItemSuite();
        int32_t n =
            SuiteEntry<TarvRtkItemSuite::GetTextLengthProc>(s, TarvRtkItemSuite::kGetTextLength)(i);
        std::u16string buf(static_cast<size_t>(n) + 1, u'\0');
        SuiteEntry<TarvRtkItemSuite::GetTextProc>(s, TarvRtkItemSuite::kGetText)(
            i, reinterpret_cast<uint16_t*>(buf.data()), n + 1);
        buf.resize(static_cast<size_t>(n));
        typed = buf;
    }

    CRtkItemNotifiersEx<PassphraseDialog> notifiers;
};

struct BaseDialog : DialogTest {
    void SetUp() override {
        DialogTest::SetUp();
        gLog.clear();
        ui::AddDialogResource(kResource, TestData("passphrase.evdr"));
    }
};

TEST_F(BaseDialog, TypingFiresTheNotifierAndOkCommitsOnceValidationPasses) {
    Script(ui::Script()
               .Dialog("Passphrase")
               .Type(ItemRef::Code("pass"), "correct horse")
               .Press(ItemRef::Id(1))
               .Press(ItemRef::Id(1)));
    PassphraseDialog d;
    d.refusals = 1;
    EXPECT_EQ(d.Run(), 1);
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(d.userChanged, 1);
    EXPECT_EQ(d.typed, u"correct horse");
    std::vector<std::string> want = {"create items", "validate",      "validate",
                                     "commit",       "destroy items", "dialog destroyed"};
    EXPECT_EQ(gLog, want);
    // The caller owns the object: it outlives the host dialog with a null handle.
    EXPECT_EQ(d.Dialog(), nullptr);
    EXPECT_EQ(d.notifiers.Count(), 0u);
}

TEST_F(BaseDialog, ADialogThatNeverValidatesStaysOpenUntilCancelled) {
    Script(ui::Script().Dialog("Passphrase").Press(ItemRef::Id(1)).Press(ItemRef::Cancel()));
    struct Stubborn : PassphraseDialog {
        bool Validate() override { return CTarvRtkDialog::Validate(); }
    } d;
    EXPECT_EQ(d.Run(), 2);
    EXPECT_EQ(Failures(), "");
}

TEST_F(BaseDialog, HelpShowsTheTopicAndTheHelpKeyDoesToo) {
    Script(ui::Script().Dialog("Passphrase").Press(ItemRef::Id(4)).Help().Press(ItemRef::Id(2)));
    PassphraseDialog d;
    d.SetHelpTopic("passphrase_help");
    EXPECT_EQ(d.Run(), 2);
    EXPECT_EQ(Failures(), "");
    std::vector<std::string> topics = {"passphrase_help", "passphrase_help"};
    EXPECT_EQ(tarv::host::ui::Ui::Get().helpTopics, topics);
}

TEST_F(BaseDialog, AnUnscriptedDialogFailsTheRunWithItsName) {
    Script(ui::Script().Dialog("Something Else").Press(ItemRef::Id(1)));
    PassphraseDialog d;
    EXPECT_EQ(d.Run(), 2);
    ASSERT_EQ(ui::Failures().size(), 1u);
    EXPECT_NE(ui::Failures()[0].find("\"Passphrase\""), std::string::npos) << Failures();
}

// Notifiers go exactly once, whether the host destroys their items or the template goes first.
TEST_F(BaseDialog, NotifiersAreDeletedOnceEitherWay) {
    struct Counted : PassphraseDialog {
        void DestroyItems() override {} // leaves the notifiers to the host's item teardown
    };
    Script(ui::Script().Dialog("Passphrase").Press(ItemRef::Id(2)));
    {
        Counted d;
        EXPECT_EQ(d.Run(), 2);
        EXPECT_EQ(d.notifiers.Count(), 0u); // the host's destroy procedures took them out
    }
    EXPECT_EQ(Failures(), "");
}

} // namespace

namespace {

// Saved bounds, end with 0, idle pulses and the style mappings.
class Probe : public PassphraseDialog {
public:
    TarvRtkRect saved{0, 0, 0, 0};
    uint32_t now = 1000;
    std::vector<std::pair<int32_t, uint32_t>> styles; // layer and flags per style read
    int idles = 0;
    TarvRtkRect GetSavedBounds() override { return saved; }
    uint32_t Ticks() override { return now; }
    void CreateItems() override {
        PassphraseDialog::CreateItems();
        styles.emplace_back(WindowLayer(), WindowFlags());
        for (uint32_t t : {1000u, 1003u, 1005u, 1006u, 1009u, 1012u, 1013u}) {
            now = t;
            Idle();
        }
        SuiteEntry<TarvRtkDialogSuite::GetBoundsProc>(
            GetRtkDialogSuite(), TarvRtkDialogSuite::kGetBounds)(Dialog(), &at);
        EndDialog(0); // the same as cancel
    }
    TarvRtkRect at{};
};

TEST_F(BaseDialog, SavedBoundsEndWithZeroAndIdlePulses) {
    Script(ui::Script().Dialog("Passphrase"));
    Probe d;
    d.saved = {40, 30, 40, 30}; // no size: only moved
    EXPECT_EQ(d.Run(), 0);      // cancel ends the loop with 0
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(d.at.top, 40);
    EXPECT_EQ(d.at.left, 30);
    EXPECT_GT(d.at.bottom, 40); // the dialog keeps its own size
    ASSERT_EQ(d.styles.size(), 1u);
    EXPECT_EQ(d.styles[0], (std::pair<int32_t, uint32_t>{3, 0x8A000000})); // style 0
    // Pulses at 1006 and 1012: more than 5 ticks after the last one.
    EXPECT_EQ(tarv::host::Host::Get().CallCount("TarvViewQuenbry", TarvUiQuenbry::kIdle), 2u);
}

} // namespace

namespace {

// A converted dialog binds a member function to the click of its Help button.
class Clicked : public PassphraseDialog {
public:
    int helpClicks = 0;
    int32_t RunConverted() {
        TarvPluginRef ref = DialogPluginRef();
        return RunModal(false, ref, nullptr, "Dialog:passphrase", kResource, 0, 0);
    }
    void CreateItems() override {
        PassphraseDialog::CreateItems();
        handlers.Add(this, Dialog(), 4, kTarvNukEventClick, &Clicked::OnHelp);
    }
    void OnHelp() { ++helpClicks; }
    CNukEventHandlers<Clicked> handlers;
};

TEST_F(BaseDialog, EventHandlersReachTheDialogsMemberAndLetTheDefaultGoOn) {
    Script(ui::Script().Dialog("Passphrase").Press(ItemRef::Id(4)).Press(ItemRef::Id(2)));
    Clicked d;
    d.SetHelpTopic("passphrase_help");
    EXPECT_EQ(d.RunConverted(), 2);
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(d.helpClicks, 1);
    EXPECT_EQ(d.handlers.Count(), 1u);
    // The notification went on to the Help item after the handler.
    EXPECT_EQ(tarv::host::ui::Ui::Get().helpTopics.size(), 1u);
}

} // namespace

namespace {

// The host may destroy the OK item before the dialog: its object goes once, with the item.
TEST_F(BaseDialog, AnOkItemDestroyedFirstIsNotDeletedAgain) {
    struct Disposing : PassphraseDialog {
        void CreateItems() override {
            PassphraseDialog::CreateItems();
            SuiteEntry<TarvRtkItemSuite::DisposeProc>(GetRtkItemSuite(),
                                                      TarvRtkItemSuite::kDispose)(ItemByID(1));
        }
    } d;
    Script(ui::Script().Dialog("Passphrase").Press(ItemRef::Id(2)));
    EXPECT_EQ(d.Run(), 2);
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(d.ItemByID(1), nullptr);
}

} // namespace

namespace {

TEST_F(BaseDialog, RightToLeftFollowsTheHostAndIsFetchedWhenMissing) {
    EXPECT_FALSE(IsRightToLeftUi());
    ui::SetRightToLeft(true);
    EXPECT_TRUE(IsRightToLeftUi());
    HostTable saved = gTarvViewUserInterfaceHFT;
    gTarvViewUserInterfaceHFT = HostTable{};
    EXPECT_TRUE(IsRightToLeftUi()); // obtained again by name
    EXPECT_NE(gTarvViewUserInterfaceHFT.hft, nullptr);
    gTarvViewUserInterfaceHFT = saved;
}

} // namespace
