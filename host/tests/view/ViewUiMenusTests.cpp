// The viewer's menus and UI tasks by name: the security menu's own layout, items inserted at a
// position and counted in uses (a removed and released item goes), sub-menus, the rebuild
// procedure that runs each time the menu is shown, only a visible enabled item is chosen, and
// the task that comes with the task interface.
#include "UiTestSupport.h"

#include "view/UiMenus.h"
#include "view/View.h"

#include <TarvUiMenusHFT.h>
#include <TarvViewNotifyHFT.h>

#include <gtest/gtest.h>

using namespace uitest;
namespace view = tarv::host::view;
namespace M = TarvUiMenus;

namespace {

template <class F> F Ui(unsigned n) {
    return TarvEntry<F>(Host::Get().Find("TarvViewUserInterface")->Hft(), n);
}
template <class P> TarvCallback Cb(P proc) {
    return reinterpret_cast<TarvCallback>(proc);
}

struct Flags {
    bool enabled = true, visible = true;
    int ran = 0, rebuilt = 0;
};
TarvBool32 Enabled(TarvUiMenuItem, void* c) {
    return static_cast<Flags*>(c)->enabled;
}
TarvBool32 Visible(TarvUiMenuItem, void* c) {
    return static_cast<Flags*>(c)->visible;
}
void Ran(TarvUiMenuItem, void* c) {
    ++static_cast<Flags*>(c)->ran;
}
void Rebuilt(TarvUiMenu, void* c) {
    ++static_cast<Flags*>(c)->rebuilt;
}
int raised = 0;
void Raised(void*, void*) {
    ++raised;
}

constexpr const char* kMenu = "qvkline:SecPolicySecureTask";

struct ViewUiMenus : ::testing::Test {
    void SetUp() override { Boot(); }
};

TEST_F(ViewUiMenus, ItemsAreInsertedCountedChosenAndRebuilt) {
    Flags f;
    TarvUiMenu menu = Ui<M::AcquireMenuProc>(M::kAcquireMenu)(kMenu);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Ui<M::AcquireMenuProc>(M::kAcquireTask)(kMenu), nullptr);
    const size_t own = view::ShowUiMenu(kMenu).size();
    Ui<M::SetRebuildProcProc>(M::kSetRebuildProc)(menu, Cb(&Rebuilt), &f);

    TarvUiMenuItem item = Ui<M::NewItemProc>(M::kNewItem)("test:Item", nullptr);
    Ui<M::InsertItemProc>(M::kInsertItem)(menu, item, 1);
    Ui<M::SetItemProcProc>(M::kSetItemProc)(item, M::kExecute, Cb(&Ran), &f);
    Ui<M::SetItemProcProc>(M::kSetItemProc)(item, M::kEnabled, Cb(&Enabled), &f);
    Ui<M::SetItemProcProc>(M::kSetItemProc)(item, M::kVisible, Cb(&Visible), &f);
    Ui<M::ReleaseItemProc>(M::kReleaseItem)(item); // the menu's use keeps it
    EXPECT_EQ(view::HeldUiMenuItems(), 0u);

    auto shown = view::ShowUiMenu(kMenu);
    EXPECT_EQ(f.rebuilt, 1);
    ASSERT_EQ(shown.size(), own + 1);
    EXPECT_EQ(shown[1].name, "test:Item");
    EXPECT_TRUE(shown[1].enabled);

    f.enabled = false;
    EXPECT_EQ(view::ChooseUiMenuItem("test:Item"), "the item is disabled");
    f.enabled = true;
    f.visible = false;
    EXPECT_EQ(view::ChooseUiMenuItem("test:Item"), "the item is hidden");
    f.visible = true;
    EXPECT_EQ(view::ChooseUiMenuItem("test:Item"), "");
    EXPECT_EQ(f.ran, 1);
    EXPECT_EQ(f.rebuilt, 4); // the menu is shown before each choice

    // Sub-menus by name; their items are not the menu's own.
    TarvUiMenu kvt = Ui<M::AcquireSubMenuProc>(M::kAcquireSubMenu)(menu, "qvkline:SecPolicyKvtMenu");
    ASSERT_NE(kvt, nullptr);
    EXPECT_EQ(Ui<M::AcquireItemProc>(M::kAcquireItem)(menu, "qvkline:SecureUITaskRefreshPolicies"),
              nullptr);
    TarvUiMenuItem refresh =
        Ui<M::AcquireItemProc>(M::kAcquireItem)(kvt, "qvkline:SecureUITaskRefreshPolicies");
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(view::HeldUiMenuItems(), 1u);
    Ui<M::ReleaseItemProc>(M::kReleaseItem)(refresh);
    EXPECT_TRUE(view::HasUiMenuItem("qvkline:SecureUITaskRefreshPolicies"));

    // Removed and released, the item goes.
    TarvUiMenuItem again = Ui<M::AcquireItemProc>(M::kAcquireItem)(menu, "test:Item");
    Ui<M::RemoveItemProc>(M::kRemoveItem)(again);
    Ui<M::ReleaseItemProc>(M::kReleaseItem)(again);
    EXPECT_FALSE(view::HasUiMenuItem("test:Item"));
    EXPECT_EQ(view::ShowUiMenu(kMenu).size(), own);
    Ui<M::SetRebuildProcProc>(M::kSetRebuildProc)(menu, nullptr, nullptr);
}

TEST_F(ViewUiMenus, TheTaskComesWithTheTaskInterface) {
    raised = 0;
    TarvEntry<TarvViewNotify::RegisterNamedProc>(Host::Get().Find("TarvView")->Hft(),
                                                 TarvViewNotify::kRegisterNamed)(
        kTarvTaskUIInitialize, reinterpret_cast<TarvProc>(&Raised), nullptr);
    EXPECT_FALSE(view::HasUiMenu(std::string("task:") + kMenu));
    view::InitializeTaskUI();
    view::InitializeTaskUI();
    EXPECT_EQ(raised, 2);
    TarvUiMenu task = Ui<M::AcquireMenuProc>(M::kAcquireTask)(kMenu);
    ASSERT_NE(task, nullptr);
    EXPECT_NE(task, Ui<M::AcquireMenuProc>(M::kAcquireMenu)(kMenu));
    EXPECT_EQ(view::ShowUiMenu(std::string("task:") + kMenu).size(),
              view::ShowUiMenu(kMenu).size());
    EXPECT_THROW(view::ShowUiMenu("no such menu"), std::invalid_argument);
}

} // namespace
