// Dialogs built from layout texts, run under the scripted user, called through the suites as
// the plug-in calls them.
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace uitest;
namespace ui = tarv::host::ui;
using ui::ItemRef;

namespace {

Suites g;

// A dialog object of the kind the plug-in binds to its host dialog through the user data.
struct TestDialog {
    std::vector<std::string> log;
    bool refuseOk = false;
    int userChanged = 0;
    std::u16string typed;
    TarvRtkDialog handle = nullptr;
};

TestDialog& Self(TarvRtkDialog d) {
    return *static_cast<TestDialog*>(
        SuiteEntry<TarvRtkDialogSuite::GetUserDataProc>(g.dialog, 24)(d));
}
TestDialog& SelfOf(TarvRtkItem i) {
    return *static_cast<TestDialog*>(SuiteEntry<TarvRtkItemSuite::GetUserDataProc>(g.item, 21)(i));
}
bool IsType(TarvRtkNotifier n, const char* type) {
    return SuiteEntry<TarvRtkNotifierSuite::IsTypeProc>(g.notifier, TarvRtkNotifierSuite::kIsType)(
               n, type) != 0;
}
void DefaultNotify(TarvRtkItem i, TarvRtkNotifier n) {
    SuiteEntry<TarvRtkItemSuite::DefaultNotifyProc>(g.item, TarvRtkItemSuite::kDefaultNotify)(i, n);
}

void PasswordNotify(TarvRtkItem i, TarvRtkNotifier n) {
    TestDialog& self = SelfOf(i);
    if (IsType(n, TarvNotifierType::kUserChanged)) {
        ++self.userChanged;
        self.typed = g.Text(i);
        EXPECT_EQ(SuiteEntry<TarvRtkNotifierSuite::GetItemProc>(g.notifier,
                                                                TarvRtkNotifierSuite::kGetItem)(n),
                  i);
    }
    DefaultNotify(i, n);
}

void OkNotify(TarvRtkItem i, TarvRtkNotifier n) {
    TestDialog& self = SelfOf(i);
    self.log.push_back("ok notified");
    if (self.refuseOk && IsType(n, TarvNotifierType::kUserChanged)) return; // stays open
    DefaultNotify(i, n);
}

void ItemGone(TarvRtkItem i) {
    TestDialog& self = SelfOf(i);
    int32_t id = SuiteEntry<TarvRtkItemSuite::GetIDProc>(g.item, TarvRtkItemSuite::kGetID)(i);
    self.log.push_back("item " + std::to_string(id) + " destroyed");
    // What a bound object's destructor does: unbind, then dispose of the item.
    SuiteEntry<TarvRtkItemSuite::SetDestroyProcProc>(g.item,
                                                     TarvRtkItemSuite::kSetDestroyProc)(i, nullptr);
    SuiteEntry<TarvRtkItemSuite::DisposeProc>(g.item, TarvRtkItemSuite::kDispose)(i);
}

void DialogGone(TarvRtkDialog d) {
    TestDialog& self = Self(d);
    // Every item is still there.
    EXPECT_NE(g.ItemById(d, TarvFourCC("cpwd")), nullptr);
    self.log.push_back("dialog destroyed");
    SuiteEntry<TarvRtkDialogSuite::DestroyProc>(g.dialog,
                                                TarvRtkDialogSuite::kDestroy)(d); // harmless now
}

void Bind(TarvRtkDialog d, int32_t id, TarvRtkItemNotifyProc notify) {
    TarvRtkItem i = g.ItemById(d, id);
    ASSERT_NE(i, nullptr);
    SuiteEntry<TarvRtkItemSuite::SetUserDataProc>(g.item, TarvRtkItemSuite::kSetUserData)(i,
                                                                                          &Self(d));
    if (notify)
        SuiteEntry<TarvRtkItemSuite::SetNotifyProcProc>(g.item, TarvRtkItemSuite::kSetNotifyProc)(
            i, notify);
    SuiteEntry<TarvRtkItemSuite::SetDestroyProcProc>(g.item, TarvRtkItemSuite::kSetDestroyProc)(
        i, &ItemGone);
}

int32_t LoginInit(TarvRtkDialog d) {
    TestDialog& self = Self(d);
    self.handle = d;
    self.log.push_back("init");
    SuiteEntry<TarvRtkDialogSuite::SetDestroyProcProc>(
        g.dialog, TarvRtkDialogSuite::kSetDestroyProc)(d, &DialogGone);
    Bind(d, TarvFourCC("cpwd"), &PasswordNotify);
    Bind(d, 1, &OkNotify);
    return 0;
}

struct UiDialog : ::testing::Test {
    void Start(ui::Script script) {
        g = Boot(std::move(script));
        g.AddText(200001, ReadFile(TestData("login.evdr")));
    }
    TestDialog self;
};

TEST_F(UiDialog, TypingFiresTheUserChangedNotifierAndOkEndsWithOne) {
    Start(ui::Script()
              .Dialog("Log In")
              .Type(ItemRef::Code("cpwd"), "hunter2")
              .Press(ItemRef::Label("OK")));
    EXPECT_EQ(g.Run(200001, &LoginInit, &self), 1);
    EXPECT_TRUE(ui::Failures().empty()) << ui::Failures().front();
    EXPECT_EQ(self.userChanged, 1);
    EXPECT_EQ(self.typed, u"hunter2");
    // The dialog's destroy procedure runs first, then the items' (children before parents).
    std::vector<std::string> want = {"init", "ok notified", "dialog destroyed", "item 1 destroyed",
                                     "item " + std::to_string(TarvFourCC("cpwd")) + " destroyed"};
    EXPECT_EQ(self.log, want);
    // The typed secret is in no log line.
    for (auto& e : ui::Events())
        EXPECT_EQ(e.find("hunter2"), std::string::npos) << e;
}

TEST_F(UiDialog, CancelEndsWithTwoAndARefusedOkKeepsTheDialogOpen) {
    self.refuseOk = true;
    Start(ui::Script().Dialog("Log In").Press(ItemRef::Id(1)).Press(ItemRef::Cancel()));
    EXPECT_EQ(g.Run(200001, &LoginInit, &self), 2);
    EXPECT_TRUE(ui::Failures().empty());
    EXPECT_EQ(std::count(self.log.begin(), self.log.end(), "ok notified"), 1);
}

// With what it says: a run without a user still tells the user why it stopped.
TEST_F(UiDialog, AnUnscriptedDialogFailsWithItsNameAndItsTexts) {
    Start(ui::Script().Dialog("Another Dialog").Press(ItemRef::Id(1)));
    std::vector<std::string> told;
    ui::FailureHandler() = [&](const std::string& what) { told.push_back(what); };
    EXPECT_EQ(g.Run(200001, &LoginInit, &self), 2);
    ASSERT_EQ(ui::Failures().size(), 1u);
    EXPECT_NE(ui::Failures()[0].find(
                  "unexpected dialog \"Log In\", resource 200001: Enter the password Password:"),
              std::string::npos)
        << ui::Failures()[0];
    EXPECT_EQ(told, ui::Failures());
    EXPECT_EQ(ui::UnusedAnswers(), std::vector<std::string>{"dialog \"Another Dialog\""});
    ui::FailureHandler() = nullptr;
}

TEST_F(UiDialog, ScriptMistakesFailTheRun) {
    struct Case {
        ui::Script script;
        const char* failure;
    } cases[] = {
        {ui::Script().Dialog("Log In").Type(ItemRef::Code("nope"), "x"), "has no item 'nope'"},
        {ui::Script().Dialog("Log In").Type(ItemRef::Id(1), "x"), "takes no typing"},
        {ui::Script().Dialog("Log In").Type(ItemRef::Code("cpwd"), "x"),
         "still open after its script"},
        {ui::Script().Dialog("Log In").Press(ItemRef::Id(2)).Press(ItemRef::Id(1)),
         "closed before the script was done"},
        {ui::Script().Dialog("Log In").Tick(ItemRef::Code("cpwd")), "is not a check box"},
    };
    for (auto& c : cases) {
        TestDialog fresh;
        Start(c.script);
        ui::FailureHandler() = [](const std::string&) {};
        EXPECT_EQ(g.Run(200001, &LoginInit, &fresh), 2);
        ASSERT_EQ(ui::Failures().size(), 1u) << c.failure;
        EXPECT_NE(ui::Failures()[0].find(c.failure), std::string::npos) << ui::Failures()[0];
    }
    ui::FailureHandler() = nullptr;
}

TEST_F(UiDialog, DisabledAndHiddenItemsCannotBeUsed) {
    Start(ui::Script().Dialog("Log In").Press(ItemRef::Id(1)));
    ui::FailureHandler() = [](const std::string&) {};
    auto init = [](TarvRtkDialog d) -> int32_t {
        SuiteEntry<TarvRtkItemSuite::EnableProc>(g.item,
                                                 TarvRtkItemSuite::kEnable)(g.ItemById(d, 1), 0);
        return 0;
    };
    EXPECT_EQ(g.Run(200001, +init, nullptr), 2);
    ASSERT_EQ(ui::Failures().size(), 1u);
    EXPECT_NE(ui::Failures()[0].find("item 1 of dialog \"Log In\" is disabled"), std::string::npos);
    ui::FailureHandler() = nullptr;
}

TEST_F(UiDialog, TheHelpKeyReachesTheTrackProcedure) {
    Start(ui::Script().Dialog("Log In").Help().Press(ItemRef::Id(2)));
    static int action, key;
    auto track = [](TarvRtkDialog, TarvRtkTracker t) -> TarvBool32 {
        action = SuiteEntry<TarvRtkTrackerSuite::GetActionProc>(g.tracker,
                                                                TarvRtkTrackerSuite::kGetAction)(t);
        key = SuiteEntry<TarvRtkTrackerSuite::GetVirtualKeyProc>(
            g.tracker, TarvRtkTrackerSuite::kGetVirtualKey)(t);
        return 0;
    };
    static TarvRtkDialogTrackProc trackProc = +track;
    auto init = [](TarvRtkDialog d) -> int32_t {
        SuiteEntry<TarvRtkDialogSuite::SetTrackProcProc>(
            g.dialog, TarvRtkDialogSuite::kSetTrackProc)(d, trackProc);
        return 0;
    };
    EXPECT_EQ(g.Run(200001, +init, nullptr), 2);
    EXPECT_EQ(action, kTarvTrackKeyDown);
    EXPECT_EQ(key, kTarvVirtualKeyHelp);
}

TEST_F(UiDialog, AnInitialisationThatRefusesRunsNothing) {
    Start(ui::Script().Dialog("Log In").Press(ItemRef::Id(1)));
    auto init = [](TarvRtkDialog) -> int32_t { return 0x5041524D; }; // 'PARM'
    EXPECT_EQ(g.Run(200001, +init, nullptr), 0);
    EXPECT_EQ(ui::UnusedAnswers().size(), 1u);
}

TEST_F(UiDialog, LayoutNumbersAreExact) {
    Start({});
    TarvRtkDialog d = g.Create(200001);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(g.DialogBounds(d), (TarvRtkRect{0, 0, 94, 191}));
    EXPECT_EQ(g.Bounds(g.ItemById(d, TarvFourCC("Note"))), (TarvRtkRect{10, 10, 26, 181}));
    EXPECT_EQ(g.Bounds(g.ItemById(d, TarvFourCC("cpwd"))), (TarvRtkRect{34, 81, 56, 181}));
    EXPECT_EQ(g.Bounds(g.ItemById(d, 1)), (TarvRtkRect{64, 45, 84, 109}));
    EXPECT_EQ(g.Bounds(g.ItemById(d, 2)), (TarvRtkRect{64, 117, 84, 181}));
    // The walk: every item, the unnamed group of the row and of the buttons included.
    std::vector<int32_t> ids;
    for (TarvRtkItem i = g.ItemById(d, -1); i; i = SuiteEntry<TarvRtkDialogSuite::NextItemProc>(
                                                   g.dialog, TarvRtkDialogSuite::kNextItem)(d, i))
        ids.push_back(SuiteEntry<TarvRtkItemSuite::GetIDProc>(g.item, TarvRtkItemSuite::kGetID)(i));
    EXPECT_EQ(ids, (std::vector<int32_t>{TarvFourCC("Note"), 0, 0, TarvFourCC("cpwd"), 0, 1, 2}));
    g.Destroy(d);
    EXPECT_EQ(RaisedBy([&] { g.Bounds(g.ItemById(d, 1)); }), kTarvUiErrHandle);
}

TEST_F(UiDialog, TextMetricsAreFixed) {
    Start({});
    auto image =
        SuiteEntry<TarvRtkImageSuite::CreateProc>(g.image, TarvRtkImageSuite::kCreate)(1280, 1024, 0);
    auto drawer =
        SuiteEntry<TarvRtkImageSuite::GetDrawerProc>(g.image, TarvRtkImageSuite::kGetDrawer)(image);
    auto width =
        SuiteEntry<TarvRtkDrawerSuite::TextWidthProc>(g.drawer, TarvRtkDrawerSuite::kTextWidth);
    auto height =
        SuiteEntry<TarvRtkDrawerSuite::TextHeightProc>(g.drawer, TarvRtkDrawerSuite::kTextHeight);
    struct Case {
        const char* text;
        int32_t at, width, height;
    } cases[] = {
        {"", 100, 0, 0},
        {"Next", 100, 28, 16},
        {"aaa bbb", 30, 49, 32}, // four characters a line
        {"aaa bbb", 49, 49, 16},
        {"abcdefghij", 21, 70, 64},         // a long word is cut
        {"one\r\ntwo\nthree", 200, 35, 48}, // line ends
    };
    for (auto& c : cases) {
        std::u16string t = U(c.text);
        EXPECT_EQ(width(drawer, Units(t)), c.width) << c.text;
        EXPECT_EQ(height(drawer, Units(t), c.at), c.height) << c.text;
    }
    SuiteEntry<TarvRtkImageSuite::DestroyProc>(g.image, TarvRtkImageSuite::kDestroy)(image);
}

TEST_F(UiDialog, OffscreenImagesTakeAPositiveSizeAndADepthUpTo32) {
    Start({});
    auto create = SuiteEntry<TarvRtkImageSuite::CreateProc>(g.image, TarvRtkImageSuite::kCreate);
    auto destroy = SuiteEntry<TarvRtkImageSuite::DestroyProc>(g.image, TarvRtkImageSuite::kDestroy);
    struct Case {
        int32_t width, height, depth;
        bool made;
    } cases[] = {{1, 1, 0, true},    {16, 8, 32, true},  {16, 8, 24, true}, {0, 8, 0, false},
                 {16, -1, 0, false}, {16, 8, 33, false}, {16, 8, -1, false}};
    for (auto& c : cases) {
        TarvRtkImage image = nullptr;
        uint32_t raised = RaisedBy([&] { image = create(c.width, c.height, c.depth); });
        EXPECT_EQ(raised == 0, c.made) << c.width << " " << c.height << " " << c.depth;
        EXPECT_EQ(raised == 0 ? 0u : raised, c.made ? 0u : kTarvUiErrParameter);
        if (image) destroy(image);
    }
    EXPECT_TRUE(ui::Ui::Get().images.empty());
}

// --- converted dialogs ---

struct TabState {
    int clicks = 0;
    int tabChanges = 0;
    bool refuseLeave = false;
    // Read while the dialog goes away.
    int32_t checked = -1;
    std::u16string selected;
    int selectedTab = -1;
};
TabState gTabs;

TarvNukItem NukById(TarvRtkDialog d, int32_t id) {
    return g.Nuk(g.ItemById(d, id));
}

TarvNukTabGroup Group(TarvRtkDialog d) {
    TarvNukTabGroup group = nullptr;
    SuiteEntry<TarvNukTabGroupSuite::TabGroupOfProc>(g.tabGroup, TarvNukTabGroupSuite::kTabGroupOf)(
        NukById(d, TarvFourCC("Tabs")), &group);
    return group;
}

TarvNukTab TabAt(TarvRtkDialog d, int index) {
    TarvNukItem item = SuiteEntry<TarvNukItemSuite::ChildAtProc>(
        g.nukItem, TarvNukItemSuite::kChildAt)(NukById(d, TarvFourCC("Tabs")), index);
    TarvNukTab tab = nullptr;
    SuiteEntry<TarvNukTabSuite::TabOfProc>(g.tab, TarvNukTabSuite::kTabOf)(item, &tab);
    return tab;
}

TabState& StateOf(TarvNukEvent e) {
    void* data = nullptr;
    SuiteEntry<TarvNukEventSuite::GetClientDataProc>(g.event,
                                                     TarvNukEventSuite::kGetClientData)(e, &data);
    return *static_cast<TabState*>(data);
}

void MoreClicked(TarvNukEvent e) {
    StateOf(e).clicks++;
    SuiteEntry<TarvNukEventSuite::CompleteProc>(g.event, TarvNukEventSuite::kComplete)(e, 0);
}

TarvRtkDialog gTabsDialog;

void TabChanged(TarvNukEvent e) {
    TabState& st = StateOf(e);
    st.tabChanges++;
    if (st.refuseLeave) // the change is refused: the first tab again
        SuiteEntry<TarvNukTabGroupSuite::SelectProc>(g.tabGroup, TarvNukTabGroupSuite::kSelect)(
            Group(gTabsDialog), TabAt(gTabsDialog, 0), 0);
    SuiteEntry<TarvNukEventSuite::CompleteProc>(g.event, TarvNukEventSuite::kComplete)(e, 1);
}

void TabsGone(TarvRtkDialog d) {
    gTabs.checked = SuiteEntry<TarvRtkItemSuite::GetBoolProc>(g.item, TarvRtkItemSuite::kGetBool)(
        g.ItemById(d, TarvFourCC("chk1")));
    TarvRtkList list = SuiteEntry<TarvRtkItemSuite::GetListProc>(
        g.item, TarvRtkItemSuite::kGetList)(g.ItemById(d, TarvFourCC("list")));
    TarvRtkEntry e = SuiteEntry<TarvRtkListSuite::GetSelectedProc>(
        g.list, TarvRtkListSuite::kGetSelected)(list, 0);
    if (e) {
        uint16_t buf[16] = {};
        int32_t n = SuiteEntry<TarvRtkEntrySuite::GetTextProc>(
            g.entry, TarvRtkEntrySuite::kGetText)(e, buf, 16);
        gTabs.selected.assign(buf, buf + n);
    }
    TarvNukTab tab = nullptr;
    SuiteEntry<TarvNukTabGroupSuite::GetSelectedProc>(
        g.tabGroup, TarvNukTabGroupSuite::kGetSelected)(Group(d), &tab);
    for (int i = 0; i < 2; ++i)
        if (TabAt(d, i) == tab) gTabs.selectedTab = i;
}

int32_t TabsInit(TarvRtkDialog d) {
    gTabsDialog = d;
    g.AddHandler(NukById(d, TarvFourCC("more")), kTarvNukEventClick, &MoreClicked, &gTabs);
    g.AddHandler(NukById(d, TarvFourCC("Tabs")), kTarvNukEventTabChanged, &TabChanged, &gTabs);
    SuiteEntry<TarvRtkDialogSuite::SetDestroyProcProc>(
        g.dialog, TarvRtkDialogSuite::kSetDestroyProc)(d, &TabsGone);
    return 0;
}

struct UiConverted : ::testing::Test {
    void Start(ui::Script script) {
        gTabs = {};
        g = Boot(std::move(script));
        g.AddText(200005, ReadFile(TestData("tabs.evdr")));
    }
};

TEST_F(UiConverted, EventsReachHandlersAndACompletedClickGoesNoFurther) {
    Start(ui::Script()
              .Dialog("Properties")
              .Tick(ItemRef::Code("chk1"))
              .Select(ItemRef::Code("list"), "Beta")
              .Tab(ItemRef::Code("Tabs"), "Details")
              .Press(ItemRef::Code("more"))
              .Press(ItemRef::Id(1)));
    EXPECT_EQ(g.Run(200005, &TabsInit, nullptr, true), 1);
    EXPECT_TRUE(ui::Failures().empty()) << ui::Failures().front();
    EXPECT_EQ(gTabs.clicks, 1);
    EXPECT_EQ(gTabs.tabChanges, 1);
    EXPECT_EQ(gTabs.checked, 1);
    EXPECT_EQ(gTabs.selected, u"Beta");
    EXPECT_EQ(gTabs.selectedTab, 1);
}

TEST_F(UiConverted, ARefusedTabChangeKeepsThePageAndItsItemsOutOfReach) {
    Start(ui::Script()
              .Dialog("Properties")
              .Tab(ItemRef::Code("Tabs"), "Details")
              .Press(ItemRef::Code("more")));
    gTabs.refuseLeave = true;
    ui::FailureHandler() = [](const std::string&) {};
    EXPECT_EQ(g.Run(200005, &TabsInit, nullptr, true), 2);
    EXPECT_EQ(gTabs.tabChanges, 1);
    EXPECT_EQ(gTabs.selectedTab, 0);
    EXPECT_EQ(gTabs.clicks, 0);
    ASSERT_EQ(ui::Failures().size(), 1u);
    EXPECT_NE(ui::Failures()[0].find("'more' of dialog \"Properties\" is hidden"),
              std::string::npos);
    ui::FailureHandler() = nullptr;
}

TEST_F(UiConverted, RectanglePropertiesAndReparenting) {
    Start({});
    TarvRtkDialog d = g.Create(200005);
    ASSERT_NE(d, nullptr);
    TarvNukProperty rects[2] = {};
    SuiteEntry<TarvNukItemSuite::InitPropertiesProc>(g.nukItem, TarvNukItemSuite::kInitProperties)(
        rects, 1, 8);
    auto get = [&](TarvNukItem n, TarvNukProperty p) {
        TarvRtkRect r{};
        SuiteEntry<TarvNukVisualObjectSuite::GetPropertyProc>(
            g.visual, TarvNukVisualObjectSuite::kGetProperty)(g.Visual(n), p, &r);
        return r;
    };
    auto set = [&](TarvNukItem n, TarvNukProperty p, TarvRtkRect r) {
        SuiteEntry<TarvNukVisualObjectSuite::SetPropertyProc>(
            g.visual, TarvNukVisualObjectSuite::kSetProperty)(g.Visual(n), p, &r);
    };
    TarvNukItem tabs = NukById(d, TarvFourCC("Tabs")), chk = NukById(d, TarvFourCC("chk1"));
    EXPECT_EQ(g.DialogBounds(d), (TarvRtkRect{0, 0, 208, 320}));
    EXPECT_EQ(get(tabs, rects[1]), (TarvRtkRect{10, 10, 170, 310}));
    EXPECT_EQ(get(chk, rects[0]), (TarvRtkRect{8, 8, 24, 84}));   // in its tab
    EXPECT_EQ(get(chk, rects[1]), (TarvRtkRect{42, 18, 58, 94})); // in the window
    EXPECT_EQ(g.Bounds(g.ItemById(d, TarvFourCC("list"))), (TarvRtkRect{66, 18, 114, 302}));
    EXPECT_EQ(g.Bounds(g.ItemById(d, 1)), (TarvRtkRect{178, 174, 198, 238}));
    // Moving a container moves what it holds.
    set(tabs, rects[1], {20, 30, 180, 330});
    EXPECT_EQ(get(chk, rects[1]), (TarvRtkRect{52, 38, 68, 114}));
    // A re-parented item keeps its frame relative to its parent.
    TarvNukItem root =
        SuiteEntry<TarvNukItemSuite::GetParentProc>(g.nukItem, TarvNukItemSuite::kGetParent)(tabs);
    EXPECT_EQ(
        SuiteEntry<TarvNukItemSuite::GetParentProc>(g.nukItem, TarvNukItemSuite::kGetParent)(root),
        nullptr);
    EXPECT_EQ(SuiteEntry<TarvRtkConversionSuite::RtkItemOfProc>(g.conversion,
                                                                TarvRtkConversionSuite::kRtkItemOf)(
                  reinterpret_cast<TarvNukItemRec*>(root)),
              nullptr);
    EXPECT_EQ(SuiteEntry<TarvNukItemSuite::ReparentProc>(g.nukItem,
                                                         TarvNukItemSuite::kReparent)(chk, root),
              0);
    EXPECT_EQ(get(chk, rects[1]), (TarvRtkRect{8, 8, 24, 84}));
    // A check box is no pane.
    TarvNukPane pane = nullptr;
    EXPECT_NE(
        SuiteEntry<TarvNukPaneSuite::PaneOfProc>(g.pane, TarvNukPaneSuite::kPaneOf)(chk, &pane), 0);
    EXPECT_EQ(pane, nullptr);
    g.Destroy(d);
}

} // namespace
