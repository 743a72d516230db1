// The console base against the stand-in host's windows: the command codes and window events
// it turns into ends, state saving and the window it owns.
#include "CWyDialogView.h"
#include "WyViewTables.h"

#include "HostTestCore.h"
#include "HostTestUser.h"
#include "TestHost.h"

#include <TarvUiWindowsHFT.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using tarv::host::Host;
namespace ui = tarv::host::ui;
namespace views = tarv::host::ui::views;
namespace windows = tarv::host::ui::windows;
namespace W = TarvUiWindows;

// Concrete view for the tests. Its overrides count or record the calls, so a test can tell which
// hooks the base ran, and valid decides how validate answers.
class TestView : public CWyDialogView {
public:
    using CWyDialogView::CWyDialogView;
    void build() override {
        ++builds;
        // A second build keeps the window it finds. Without the check setWindow would destroy the
        // window on show and put a new one in its place.
        if (!window()) setWindow(createWindow(W::kDialogKind, 0xC2000000u, "TestView"));
    }
    void saveState() override { ++saves; }
    void onCommand(int32_t kind, TarvViewEvent event) override {
        // Each forwarded command adds "kind:code " to the string, so order and number both show.
        // 'clse' is 0x636C7365, which prints as 1668051813.
        forwarded += std::to_string(kind) + ":" + std::to_string(commandOf(event)) + " ";
    }
    bool validate() override { return valid; }
    void commit() override { ++commits; }

    int builds = 0, saves = 0, commits = 0;
    bool valid = true;
    std::string forwarded;
};

size_t Destroys() {
    return Host::Get().CallsTo("TarvView", W::kDestroy).size();
}

struct DialogView : ::testing::Test {
    void SetUp() override {
        tarv::testing::BootHost();
        // The slots outlive a single test, so they are emptied after the boot and again at the
        // end. A table fetched from an earlier host is then not reused.
        wyviews::ResetSlotsForTests();
    }
    void TearDown() override { wyviews::ResetSlotsForTests(); }
};

TEST_F(DialogView, CommandCodesEndForwardOrAreIgnored) {
    struct Case {
        int32_t code;
        bool valid;
        bool ends;
        int32_t result;
        int saves, commits;
        const char* forwarded;
    } cases[] = {
        {1, true, true, 1, 1, 1, ""},
        {1, false, false, 0, 0, 0, ""}, // a refusing validation keeps the window and result
        {2, true, true, 2, 1, 0, ""},
        {4, true, false, 0, 0, 0, ""}, // neither ends nor forwards
        {TarvFourCC("clse"), true, false, 0, 0, 0, "6:1668051813 "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        // A fresh view for each row, so result and counters start at zero.
        TestView v;
        v.valid = k.valid;
        v.createAndShow();
        ASSERT_TRUE(windows::IsLiveWindow(v.window()));
        EXPECT_TRUE(windows::IsShown(v.window()));
        // The host is told the command was handled in all five rows, also for the ignored code 4
        // and the refused validation.
        EXPECT_TRUE(windows::SendCommand(v.rootView(), k.code));
        EXPECT_EQ(v.result(), k.result);
        EXPECT_EQ(v.saves, k.saves);
        EXPECT_EQ(v.commits, k.commits);
        EXPECT_EQ(v.forwarded, k.forwarded);
        EXPECT_EQ(windows::IsShown(v.window()), !k.ends);
    }
}

TEST_F(DialogView, TheHandlersAreAttachedOnceAndDetachedWithTheWindow) {
    auto v = std::make_unique<TestView>();
    v->createAndShow();
    v->createAndShow();
    EXPECT_EQ(v->builds, 2);
    // Plain copies of the handles, because the view is gone when they are checked after the reset.
    TarvUiWindow w = v->window();
    TarvView root = v->rootView();
    EXPECT_EQ(windows::WindowProcCount(w), 2u);
    EXPECT_EQ(windows::ViewProcCount(root), 1u);
    v.reset();
    EXPECT_FALSE(windows::IsLiveWindow(w));
    EXPECT_EQ(Destroys(), 1u);
    EXPECT_EQ(Host::Get().CallsTo("TarvView", W::kDetachWindowProc).size(), 2u);
}

TEST_F(DialogView, TheCloseBoxEndsWithCancelAndSavesTheState) {
    TestView v;
    // The script has to be in place before runModal plays it, and it finds the window by the title
    // that build gives it.
    ui::SetScript(ui::ParseScript("window \"TestView\"\n  close\n"));
    EXPECT_EQ(v.runModal(), 2);
    EXPECT_EQ(v.saves, 1);
    EXPECT_TRUE(ui::Failures().empty());
    EXPECT_FALSE(windows::IsShown(v.window()));
}

TEST_F(DialogView, AWindowTheHostDestroyedIsNotDestroyedAgain) {
    {
        TestView v;
        v.createAndShow();
        windows::HostDestroys(v.window());
        EXPECT_EQ(v.window(), nullptr);
        EXPECT_EQ(v.saves, 0); // the host's destroying saves nothing
        EXPECT_FALSE(v.handlersInstalled());
    }
    // Counted after the inner block, when the view's destructor has run as well.
    EXPECT_EQ(Destroys(), 0u);
}

TEST_F(DialogView, SetWindowDestroysTheOldWindowFirst) {
    TestView v;
    v.createAndShow();
    TarvUiWindow old = v.window();
    // The new window belongs to no view until setWindow takes it.
    TarvUiWindow next = CWyDialogView::createWindow(W::kDialogKind, 0, "Next");
    v.setWindow(next);
    EXPECT_FALSE(windows::IsLiveWindow(old));
    EXPECT_EQ(v.window(), next);
    // setWindow installs no handlers on the new window. The ones createAndShow installed went with
    // the old window.
    EXPECT_FALSE(v.handlersInstalled());
    // Counted while the view still holds the new window, so the one call is for the old window.
    EXPECT_EQ(Destroys(), 1u);
}

TEST_F(DialogView, AValueForTheRootViewReachesItsBaseEntry) {
    TestView v;
    Host::Get().ClearLogs();
    EXPECT_EQ(v.forwardToRootView(7), 0); // no window: nothing is called
    EXPECT_EQ(Host::Get().CallsTo(views::kBaseProcsTable, 28).size(), 0u);
    v.build();
    v.forwardToRootView(7);
    EXPECT_EQ(views::Setting(v.rootView(), views::kBaseProcsTable, 28), 7);
}

TEST_F(DialogView, ResizeKeepsTheTopLeftCorner) {
    TestView v;
    v.build();
    const TarvViewRect before = v.frame();
    v.resize(800, 500);
    const TarvViewRect after = v.frame();
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.bottom - after.top, 500);
    EXPECT_EQ(after.right - after.left, 800);
}

} // namespace
