// The viewer's tool menus: made and found by name, items appended in order with unique names,
// a flyout button opening its menu, the items' procedures run with their client data and
// forgotten by a new host, and bad handles raising.
#include "PdfTestSupport.h"

#include "ui/ToolMenus.h"
#include "ui/Views.h"

#include <TarvToolMenusHFT.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarv::testing::pdf;
namespace views = tarv::host::ui::views;
namespace M = TarvViewToolMenus;
namespace T = TarvViewTools;

namespace {

// Builds a tool menu through the host entries and checks it through the views functions, which
// stand in for the user choosing items. Execute records its client text in gHeard, and Marked
// answers from its client text, so the test can tell which item's data arrived. The single test
// runs as one sequence: the menu made first is reused for the flyout, the bad-handle checks and
// the new host.
std::vector<std::string> gHeard;
void Execute(TarvToolMenuItem, void* client) {
    gHeard.push_back(static_cast<const char*>(client));
}
TarvBool32 Marked(TarvToolMenuItem, void* client) {
    return std::string(static_cast<const char*>(client)) == "b" ? 1 : 0;
}

class ToolMenus : public HostTest {
protected:
    template <class F> static F Menu(unsigned n) { return Entry<F>("TarvView", n); }
};

TEST_F(ToolMenus, AFlyoutOpensItsMenuWhoseItemsRunTheirProcedures) {
    // gHeard is global and would keep entries if the test were repeated in the same process.
    gHeard.clear();
    TarvToolMenu menu = Menu<M::NewMenuProc>(M::kNewMenu)("Test:Menu", "Title");
    EXPECT_EQ(Menu<M::MenuByNameProc>(M::kMenuByName)("Test:Menu"), menu);
    EXPECT_EQ(views::FindToolMenu("Test:Menu"), menu);
    EXPECT_EQ(views::MenuTitle(menu), "Title");
    TarvToolMenuItem a = Menu<M::AppendItemProc>(M::kAppendItem)(menu, "Test:A", nullptr, M::kAtEnd);
    TarvToolMenuItem b = Menu<M::AppendItemProc>(M::kAppendItem)(menu, "Test:B", nullptr, M::kAtEnd);
    // Position 0 puts this item in front although it is added last, giving First, A, B.
    Menu<M::AppendItemProc>(M::kAppendItem)(menu, "Test:First", nullptr, 0);
    EXPECT_EQ(views::MenuItemNames(menu), (std::vector<std::string>{"Test:First", "Test:A", "Test:B"}));
    EXPECT_EQ(Menu<M::ItemByNameProc>(M::kItemByName)(menu, "Test:B"), b);
    EXPECT_EQ(Menu<M::ItemByNameProc>(M::kItemByName)(menu, "Test:None"), nullptr);
    // Static because the items hold these pointers and pass them to the procedures later; not
    // const because client data is a plain void pointer.
    static char ca[] = "a", cb[] = "b";
    // Generic, so that it takes both Execute and Marked, whose types differ.
    auto callback = [](auto proc) {
        return tarv::host::Host::Get().MakeCallback(0, reinterpret_cast<TarvProc>(proc));
    };
    Menu<M::SetItemProcProc>(M::kSetItemExecute)(a, callback(&Execute), ca);
    Menu<M::SetItemProcProc>(M::kSetItemMarked)(b, callback(&Marked), cb);
    EXPECT_TRUE(views::ChooseMenuItem(menu, "Test:A"));
    EXPECT_FALSE(views::ChooseMenuItem(menu, "Test:B")); // no execute procedure
    EXPECT_EQ(gHeard, std::vector<std::string>{"a"});
    EXPECT_TRUE(views::MenuItemMarked(menu, "Test:B"));
    // Test:A was given an execute procedure but no marked one, and so counts as unmarked.
    EXPECT_FALSE(views::MenuItemMarked(menu, "Test:A"));

    TarvToolBar bar = Entry<T::NewToolBarProc>("TarvView", T::kNewToolBar)("Test:Bar");
    TarvToolButton flyout = Entry<T::NewButtonProc>("TarvView", T::kNewButton)("Test:Flyout", 0, 1, 0);
    Entry<T::AddButtonProc>("TarvView", T::kAddButton)(bar, flyout, 0, 0);
    Menu<M::SetFlyoutMenuProc>(M::kSetFlyoutMenu)(flyout, menu);
    EXPECT_EQ(views::FlyoutMenuOf(bar, "Test:Flyout"), "Test:Menu");

    // Names are unique; bad handles raise.
    EXPECT_ANY_THROW(Menu<M::NewMenuProc>(M::kNewMenu)("Test:Menu", ""));
    EXPECT_ANY_THROW(Menu<M::AppendItemProc>(M::kAppendItem)(menu, "Test:A", nullptr, M::kAtEnd));
    // This address is not null but belongs to no menu, so a check for null alone would not raise.
    EXPECT_ANY_THROW(Menu<M::ItemByNameProc>(M::kItemByName)(reinterpret_cast<TarvToolMenu>(&gHeard), "x"));

    // A new host keeps the menu and forgets the plug-in's procedures.
    frame.reset();
    // The old frame had to go first, because its destructor pops from whichever host is current;
    // the emplace below then pushes a frame on the new one.
    tarv::host::Host::Reset();
    frame.emplace();
    EXPECT_EQ(views::FindToolMenu("Test:Menu"), menu);
    // The same choice succeeded earlier, so the refusal shows that the item's procedure is gone
    // while its menu remains.
    EXPECT_FALSE(views::ChooseMenuItem(menu, "Test:A"));
}

} // namespace
