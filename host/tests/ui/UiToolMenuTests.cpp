// Drop-down menus of tool buttons: a button that carries a menu opens it instead of running,
// items answer their states when the menu opens, only a shown and enabled item runs, names
// are unique per menu, and a new host keeps the menus but forgets their procedures.  The
// script's "press" after a viewer step names an item of the menu the step opened.
#include "UiTestSupport.h"

#include "ui/script/Script.h"
#include "ui/views/ViewMenus.h"
#include "ui/views/Views.h"

#include <TarvToolMenusHFT.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace uitest;
namespace views = tarv::host::ui::views;
namespace ui = tarv::host::ui;

namespace {

template <class F> F Tool(unsigned n) {
    return TarvEntry<F>(Host::Get().Find("TarvView")->Hft(), n);
}
template <class P> TarvCallback Cb(P proc) {
    return reinterpret_cast<TarvCallback>(proc);
}

struct Flags {
    bool marked = false, shown = true, enabled = true;
    int ran = 0;
};
TarvBool32 Marked(TarvToolMenuItem, void* c) {
    return static_cast<Flags*>(c)->marked;
}
TarvBool32 Shown(TarvToolMenuItem, void* c) {
    return static_cast<Flags*>(c)->shown;
}
TarvBool32 Enabled(TarvToolMenuItem, void* c) {
    return static_cast<Flags*>(c)->enabled;
}
void Ran(TarvToolMenuItem, void* c) {
    ++static_cast<Flags*>(c)->ran;
}

struct UiToolMenus : ::testing::Test {
    void SetUp() override { Boot(); }
};

TEST_F(UiToolMenus, AButtonOpensItsMenuAndOnlyAShownEnabledItemRuns) {
    using namespace TarvToolMenus;
    auto newBar = Tool<TarvViewTools::NewToolBarProc>(TarvViewTools::kNewToolBar);
    auto newButton = Tool<TarvViewTools::NewButtonProc>(TarvViewTools::kNewButton);
    auto add = Tool<TarvViewTools::AddButtonProc>(TarvViewTools::kAddButton);
    auto newMenu = Tool<NewMenuProc>(kNewMenu);
    auto newItem = Tool<NewItemProc>(kNewItem);
    auto append = Tool<AppendItemProc>(kAppendItem);
    auto setProc = Tool<SetItemProcProc>(kSetItemProc);

    const TarvToolBar bar = newBar("UiToolMenus:Bar");
    const TarvToolButton button = newButton("UiToolMenus:More", 0, 1, 0);
    add(bar, button, 0, 0);
    const TarvToolMenu menu = newMenu("UiToolMenus:Menu", 42);
    EXPECT_EQ(Tool<MenuByNameProc>(kMenuByName)("UiToolMenus:Menu"), menu);
    EXPECT_EQ(RaisedBy([&] { newMenu("UiToolMenus:Menu", 42); }), kTarvViewsErrParameter);

    static Flags a, b;
    const TarvToolMenuItem first = newItem("UiToolMenus:A", nullptr, nullptr);
    const TarvToolMenuItem second = newItem("UiToolMenus:B", nullptr, nullptr);
    append(menu, first);
    append(menu, second);
    EXPECT_EQ(RaisedBy([&] { append(menu, newItem("UiToolMenus:A", nullptr, nullptr)); }),
              kTarvViewsErrParameter);
    EXPECT_EQ(Tool<ItemByNameProc>(kItemByName)(menu, "UiToolMenus:B"), second);
    for (auto [item, flags] : {std::pair{first, &a}, std::pair{second, &b}}) {
        setProc(item, kExecute, Cb(&Ran), flags);
        setProc(item, kMarked, Cb(&Marked), flags);
        setProc(item, kShown, Cb(&Shown), flags);
        setProc(item, kEnabled, Cb(&Enabled), flags);
    }
    EXPECT_EQ(RaisedBy([&] { setProc(first, 4, nullptr, nullptr); }), kTarvViewsErrParameter);
    Tool<SetButtonMenuProc>(kSetButtonMenu)(button, menu);
    EXPECT_EQ(views::ButtonMenu(bar, "UiToolMenus:More"), "UiToolMenus:Menu");
    EXPECT_EQ(views::MenuExtension("UiToolMenus:Menu"), 42u);

    a.marked = true;
    b.enabled = false;
    const std::vector<views::MenuItemShown> items = views::MenuItems("UiToolMenus:Menu");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].marked);
    EXPECT_FALSE(items[1].enabled);

    EXPECT_EQ(views::OpenButtonMenu(bar, "UiToolMenus:More"), "UiToolMenus:Menu");
    EXPECT_FALSE(views::PressMenuItem("UiToolMenus:B")) << "disabled";
    EXPECT_EQ(views::OpenMenu(), "") << "the menu closes either way";
    EXPECT_THROW(views::PressMenuItem("UiToolMenus:A"), std::invalid_argument) << "none open";
    views::OpenButtonMenu(bar, "UiToolMenus:More");
    EXPECT_TRUE(views::PressMenuItem("UiToolMenus:A"));
    a.shown = false;
    views::OpenButtonMenu(bar, "UiToolMenus:More");
    EXPECT_FALSE(views::PressMenuItem("UiToolMenus:A")) << "hidden";
    views::OpenButtonMenu(bar, "UiToolMenus:More");
    EXPECT_THROW(views::PressMenuItem("UiToolMenus:C"), std::invalid_argument);
    EXPECT_EQ(a.ran, 1);
    EXPECT_EQ(b.ran, 0);

    // A new host keeps the menu and its items, not their procedures.
    Boot();
    EXPECT_EQ(Tool<MenuByNameProc>(kMenuByName)("UiToolMenus:Menu"), menu);
    const std::vector<views::MenuItemShown> later = views::MenuItems("UiToolMenus:Menu");
    ASSERT_EQ(later.size(), 2u);
    EXPECT_FALSE(later[0].marked);
    EXPECT_TRUE(later[0].shown);
}

TEST(UiToolMenuScript, APressAfterAViewerStepChoosesAnItemOfTheOpenMenu) {
    const ui::Script s = ui::ParseScript("tool \"Bar\" \"More\"\n"
                                         "press \"Item\"\n"
                                         "dialog \"A\"\n"
                                         "  press \"OK\"\n");
    ASSERT_EQ(s.steps.size(), 2u);
    EXPECT_EQ(s.steps[1].kind, ui::ViewerStep::Kind::Item);
    EXPECT_EQ(s.steps[1].name, "Item");
    EXPECT_EQ(s.steps[1].line, 2);
    EXPECT_EQ(s.steps[1].Text(), "press \"Item\"");
    ASSERT_EQ(s.dialogs.size(), 1u);
    EXPECT_EQ(s.dialogs[0].actions.size(), 1u) << "inside a dialog, press is the dialog's";
    EXPECT_THROW(ui::ParseScript("press \"Item\"\n"), ui::ScriptError) << "no step before it";
}

} // namespace
