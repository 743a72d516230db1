// The dialog-suite call wrappers over the stand-in host's dialogs: each reaches its one entry
// (the host's call log names it), the new host entries do what the wrappers' callers rely on,
// and the two wrappers with logic of their own take their edge cases.
#include <RizOreDialogs/DialogSuiteCalls.h>
#include "DialogTestSupport.h"

#include "HostTestCore.h"
#include "HostTestDialogs.h"

#include <CHxText.h>

using namespace dlgtest;
using tarv::host::Host;

namespace {

// One dialog serves all the tests. The item IDs they look up have four letters each, which is what
// the five-character array (letters and terminator) in Model asks for.
constexpr const char* kText = "dialog(name: 'Calls') {"
                              " edit_text(item_id: 'name', width: 120);"
                              " check_box(item_id: 'lock', name: 'Lock');"
                              " hier_list_box(item_id: 'tree');"
                              " mclv(item_id: 'mclv');"
                              " ok_cancel(); }";

struct SuiteCalls : CreatedDialogTest {
    SuiteCalls() : CreatedDialogTest(kText) {}
    ui::Item& Model(const char (&code)[5]) { return ui::ItemOf(Item(code)); }
};

TEST_F(SuiteCalls, DialogBoundsAreItsOwnAndResizeKeepsTheCorner) {
    TarvRtkRect screen{0, 0, 0, 0};
    // The screen bounds are taken before the move. Only their width and height are used below, and
    // moving the dialog leaves these as they are.
    SuiteEntry<TarvRtkDialogSuite::GetBoundsProc>(GetRtkDialogSuite(),
                                                  TarvRtkDialogSuite::kGetBounds)(d, &screen);
    SuiteEntry<TarvRtkDialogSuite::MoveToProc>(GetRtkDialogSuite(), TarvRtkDialogSuite::kMoveTo)(
        d, 40, 30);
    // Starts from ones, so the zeros expected for top and left prove that the call wrote the
    // rectangle.
    TarvRtkRect own{1, 1, 1, 1};
    RtkDialogCall38(&d, &own);
    EXPECT_EQ(own.top, 0);
    EXPECT_EQ(own.left, 0);
    EXPECT_EQ(own.right, screen.right - screen.left);
    EXPECT_EQ(own.bottom, screen.bottom - screen.top);

    // The resize takes a width and a height. The corner set by MoveTo must survive it, so the
    // model is still expected at left 40, top 30 afterwards.
    RtkDialogCall42(&d, 500, 320);
    RtkDialogCall38(&d, &own);
    EXPECT_EQ(own.right, 500);
    EXPECT_EQ(own.bottom, 320);
    ui::Dialog& model = ui::DialogOf(d);
    EXPECT_EQ(model.bounds.left, 40);
    EXPECT_EQ(model.bounds.top, 30);
    EXPECT_NE(RtkDialogCall28(&d), nullptr);
}

TEST_F(SuiteCalls, MovingAnItemKeepsItsSize) {
    TarvRtkItem name = Item("name");
    TarvRtkRect before{0, 0, 0, 0}, after{0, 0, 0, 0};
    RtkItemSuite_Entry44(&name, &before);
    // Only the top changes, by 37; the left edge is passed back as it was. Comparing bottom minus
    // top and right minus left then shows that the item moved without being stretched.
    RtkItemCall46(&name, before.left, before.top + 37);
    RtkItemSuite_Entry44(&name, &after);
    EXPECT_EQ(after.top, before.top + 37);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(RtkItemCall23(&name), d);
}

TEST_F(SuiteCalls, AMaximumLengthCutsTheTextItHolds) {
    TarvRtkItem name = Item("name");
    SetRtkItemUnits(name, u"a rather long name");
    // The limit is set after the text, so the wrapper must shorten what is already there: the
    // first six characters of "a rather long name" are "a rath".
    RtkItemCall81(&name, 6);
    EXPECT_EQ(GetRtkItemUnits(name), u"a rath");
    EXPECT_EQ(Model("name").maxLength, 6);
}

TEST_F(SuiteCalls, Entry52MarksAnItemForRedrawingWithoutTouchingItsValue) {
    TarvRtkItem lock = Item("lock");
    // The box is ticked first, so a redraw that reset the value would show up in the check below.
    RtkItemSuite_Entry92(&lock, true);
    RtkItemCall52(&lock);
    RtkItemCall52(&lock);
    EXPECT_TRUE(RtkItemSuite_Entry93(&lock));
    // Two calls give a count of two: each request is recorded, and ticking the box beforehand
    // added none.
    EXPECT_EQ(Model("lock").redraws, 2);
    RtkItemSuite_Entry92(&lock, false);
    EXPECT_FALSE(RtkItemSuite_Entry93(&lock));
}

TEST_F(SuiteCalls, ShowEnableAndFocusGoToTheirEntries) {
    TarvRtkItem name = Item("name");
    struct Case {
        const char* what;
        void (*call)(const TarvRtkItem*);
        bool visible, enabled;
    };
    // The cases run in order on one item, each starting from the state the last one left. Hide is
    // undone by show before disable runs, and each row gives both flags, so a call that changed
    // the wrong one is noticed.
    const Case cases[] = {
        {"hide", [](const TarvRtkItem* i) { RtkItemSuite_Entry33(i); }, false, true},
        {"show", [](const TarvRtkItem* i) { RtkItemSuite_Entry33_2(i, true); }, true, true},
        {"disable", [](const TarvRtkItem* i) { RtkItemSuite_Entry35_2(i); }, true, false},
        {"enable", [](const TarvRtkItem* i) { RtkItemSuite_Entry35(i, true); }, true, true},
    };
    for (const Case& c : cases) {
        c.call(&name);
        EXPECT_EQ(Model("name").visible, c.visible) << c.what;
        EXPECT_EQ(Model("name").enabled, c.enabled) << c.what;
    }
    RtkItemSuite_Entry37(&name, true);
    EXPECT_EQ(ui::DialogOf(d).active, &Model("name"));

    // Wraps the same item for the Nuk calls, so hiding and showing it there must change the same
    // model as the Rtk calls above.
    CNukItem nuk(NukItemOfRtk(name));
    NukItemCall19(nuk, false);
    EXPECT_FALSE(Model("name").visible);
    NukItemCall19(nuk, true);
    EXPECT_TRUE(Model("name").visible);
    TarvRtkRect viaNuk{0, 0, 0, 0};
    // The bounds read as a property must agree with those the Rtk side reports for the same item.
    EXPECT_EQ(NukVisualObjectSuite_Entry5(nuk, CNukItem::properties()[1], &viaNuk), 0);
    EXPECT_EQ(viaNuk.top, GetRtkItemBounds(name).top);
    EXPECT_EQ(viaNuk.right, GetRtkItemBounds(name).right);
}

TEST_F(SuiteCalls, HierarchyListInsertsRemovesAndCounts) {
    TarvRtkHierList tree = SuiteEntry<TarvRtkItemSuite::GetHierListProc>(
        GetRtkItemSuite(), TarvRtkItemSuite::kGetHierList)(Item("tree"));
    ASSERT_NE(tree, nullptr);
    EXPECT_NE(RtkHierarchyListCall38(&tree, -1), nullptr);
    EXPECT_NE(RtkHierarchyListCall38(&tree, -1), nullptr);
    // Two entries were inserted at -1 before this one at 0, so it must come out at the front of
    // three. Its text is what identifies it there.
    TarvRtkListEntry first = RtkHierarchyListCall38(&tree, 0);
    CHxText top("first", TextEncoding::PDFText);
    SetRtkListEntryText(first, top.Text());
    EXPECT_EQ(Model("tree").hier->entries.front()->text, u"first");
    EXPECT_EQ(RtkHierarchyListCall50(&tree), 3);
    // The count is read once, then entry 0 is removed that many times, here three. The later
    // entries move up, so index 0 stays valid until the list is empty.
    for (int32_t n = RtkHierarchyListCall50(&tree); n > 0; --n)
        RtkHierarchyListCall39(&tree, 0);
    EXPECT_EQ(RtkHierarchyListCall50(&tree), 0);
}

TEST_F(SuiteCalls, ListViewColumnsAndCellsTakeHostTexts) {
    CNukMultiColumnListView list(Item("mclv"));
    uint32_t column = 0, row = 0;
    CHxText title("Name", TextEncoding::PDFText);
    NukMultiColumnListViewCall5(list, 0, title.Text(), 0, 100, 400, 30, 1, &column);
    // The column ID is the key under which the cell is looked up below, so the test stops here if
    // none was given.
    ASSERT_NE(column, 0u);
    ASSERT_EQ(list.addRow(&row), 0);
    const char accented[] = "Ren\xc3\xa9";
    // The length is in bytes: "Ren" takes three and the accented letter two, so five bytes make
    // four characters.
    CHxText utf8(accented, 5, TextEncoding::Utf8); // UTF-8 bytes
    EXPECT_EQ(NukMultiColumnListViewCall12(list, column, row, utf8.Text()), 0);
    ui::ListViewData& data = *Model("mclv").rows;
    // Must hold before columns[0] is read, or a failed insert would index an empty list.
    ASSERT_EQ(data.columns.size(), 1u);
    EXPECT_EQ(data.columns[0].title, u"Name");
    EXPECT_EQ(data.rows.at(0).cells.at(column), "Ren\xc3\xa9");
}

TEST_F(SuiteCalls, ACellTextThatCannotBeCopiedSetsNothing) {
    CNukMultiColumnListView list(Item("mclv"));
    uint32_t column = 0, row = 0;
    CHxText title("Name", TextEncoding::PDFText);
    NukMultiColumnListViewCall5(list, 0, title.Text(), 0, 100, 400, 30, 1, &column);
    ASSERT_EQ(list.addRow(&row), 0);
    // The count is taken after the column and row are set up, so only the call under test can
    // change it.
    const uint64_t before = Host::Get().CallCount("Nuk Multi Column List View Suite", 12);
    // A null text still answers 0, the same as a successful call, so the return value alone does
    // not tell that nothing was set.
    EXPECT_EQ(NukMultiColumnListViewCall12(list, column, row, nullptr), 0);
    EXPECT_TRUE(Model("mclv").rows->rows.at(0).cells.empty());
    // An unchanged count shows that the wrapper never reached the host's entry, rather than
    // calling it with nothing to set.
    EXPECT_EQ(Host::Get().CallCount("Nuk Multi Column List View Suite", 12), before);
}

TEST_F(SuiteCalls, CopiedDialogHandleServesTheWrappers) {
    // Borrows the fixture's dialog handle. The destructor clears it before the base class's
    // destructor runs, so the base finds no handle and d stays with the fixture.
    struct Shell : CTarvRtkDialog {
        explicit Shell(TarvRtkDialog h) { dialog_ = h; }
        ~Shell() override { dialog_ = nullptr; }
        void CreateItems() override {}
        void DestroyItems() override {}
    } shell(d);
    TarvRtkDialog holder = nullptr;
    CopyRtkDialogHandle(shell, &holder);
    EXPECT_EQ(holder, d);
}

} // namespace

// The nearest item top below a line: the step's cases, one item moved per case.
namespace {

struct ItemTop : CreatedDialogTest {
    ItemTop() : CreatedDialogTest(kText) {}
};

TEST_F(ItemTop, OnlyATopStrictlyBetweenFloorAndMinimumBecomesTheMinimum) {
    TarvRtkItem name = Item("name");
    struct Case {
        const char* what;
        int16_t top;
        bool empty;
        int16_t minimum;
    };
    // Floor 50, running minimum 200.
    const Case cases[] = {
        {"top at the floor", 50, false, 200},
        {"top at the minimum", 200, false, 200},
        {"top above the floor", 20, false, 200},
        {"top below the minimum", 260, false, 200},
        {"empty handle", 120, true, 200},
        {"top between", 120, false, 120},
    };
    for (const Case& c : cases) {
        TarvRtkRect r = GetRtkItemBounds(name);
        RtkItemCall46(&name, r.left, c.top);
        // A new search for each case, so the 120 found in one cannot carry over as the minimum of
        // another.
        RtkItemTopSearch search{200, 50};
        UpdateNextRtkItemTop(search, c.empty ? nullptr : name);
        EXPECT_EQ(search.minimum, c.minimum) << c.what;
        // The floor is input only and must stay 50 even when the minimum is replaced.
        EXPECT_EQ(search.floor, 50) << c.what;
    }
}

} // namespace
