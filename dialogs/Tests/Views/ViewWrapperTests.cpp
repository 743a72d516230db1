// The view wrappers against the stand-in host's views: unbound answers without host calls,
// binding and the release notification, destruction, the class tables fetched once, the list
// box round trip, tool bars shared by two lists, and HTML pages.
#include "CWyViews.h"
#include "WyViewTables.h"

#include "HostTestCore.h"
#include "HostTestUser.h"
#include "TestHost.h"

#include <CHxText.h>
#include <HostAccess.h>
#include <TarvUiViewer.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using tarv::host::Host;
namespace views = tarv::host::ui::views;


// Counts calls to the six class tables and to the listed user interface entries. Other entries of
// that table, such as the icon lookup, do not count, so a new wrapper operation that uses a
// further entry has to be added to the set.
bool IsViewCall(const tarv::host::CallRecord& c) {
    static const std::set<std::string> classTables = {
        views::kBaseProcsTable,  views::kContainerProcsTable, views::kTableProcsTable,
        views::kListProcsTable,  views::kHTMLProcsTable,      views::kToolBarProcsTable};
    if (classTables.count(c.table)) return true;
    static const std::set<unsigned> uiEntries = {158, 159, 160, 487, 488, 501, 504, 521, 542};
    // The number alone is not enough, as other tables have entries with the same numbers.
    return c.table == "TarvViewUserInterface" && uiEntries.count(c.entry);
}

size_t ViewCalls() {
    size_t n = 0;
    for (auto& c : Host::Get().Calls())
        n += IsViewCall(c);
    return n;
}

size_t CallsTo(const char* table, unsigned entry) {
    return Host::Get().CallsTo(table, entry).size();
}

CHxText Utf8Text(const std::string& s) {
    return FromUtf8(s);
}

// Gives two separate panes, so a test can release one and check that wrappers in the other are
// untouched. The log is cleared last and starts empty for the test.
struct Views : ::testing::Test {
    void SetUp() override {
        tarv::testing::BootHost();
        wyviews::ResetSlotsForTests();
        pane = views::NewPane("list pane");
        details = views::NewPane("details pane");
        Host::Get().ClearLogs();
    }
    void TearDown() override { wyviews::ResetSlotsForTests(); }

    // Returns the plain handle without a wrapper, so the view starts with no release notification.
    TarvView NewTable() { return CWyTableContainerView::create1(pane, 0, 0); }

    TarvView pane = nullptr;
    TarvView details = nullptr;
};

// Unbound wrappers.

TEST_F(Views, UnboundWrappersAnswerTheirUnboundValuesAndCallNothing) {
    CWyBaseView base;
    CWyTableContainerView table;
    CWyListBoxView list;
    CWyHTMLView html;
    CWyToolBarView bar;
    // The constructors above may fetch class tables. Clearing now leaves only what the operations
    // call.
    Host::Get().ClearLogs();

    const TarvViewRect zero{0, 0, 0, 0};
    auto same = [](const TarvViewRect& a, const TarvViewRect& b) {
        return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
    };
    EXPECT_TRUE(same(base.viewProc1(), zero));
    EXPECT_TRUE(same(base.viewProc2(), zero));
    EXPECT_TRUE(same(table.viewProc21(), zero));

    // A filled rectangle, so that viewProc0 has valid input and its 0 comes from the missing view
    // alone.
    TarvViewRect r{1, 2, 3, 4};
    // Operations that answer a pointer are compared with nullptr inside the lambda, so all cases
    // fit one integer type. There, 0 means that the pointer was null.
    const std::vector<std::pair<const char*, std::function<int64_t()>>> cases = {
        {"viewProc0", [&] { return base.viewProc0(&r); }},
        {"viewProc3", [&] { return base.viewProc3(1); }},
        {"viewProc13", [&] { return table.viewProc13(1, 1); }},
        {"viewProc25", [&] { return html.viewProc25(4); }},
        {"viewProc29", [&] { return list.viewProc29(7); }},
        {"containerProc6", [&] { return table.containerProc6(3); }},
        {"containerProc26", [&] { return table.containerProc26(); }},
        {"tableProc0", [&] { return table.tableProc0(2); }},
        {"listProc1", [&] { return list.listProc1(); }},
        {"listProc3", [&] { return list.listProc3() != nullptr; }},
        {"listProc0", [&] { return list.listProc0(nullptr, 0) != nullptr; }},
        {"listProc14", [&] { return list.listProc14(); }},
        {"htmlProc3", [&] { return html.htmlProc3(nullptr); }},
        {"htmlProc7", [&] { return html.htmlProc7(); }},
        {"htmlProc8", [&] { return html.htmlProc8(); }},
        {"toolBarProc0", [&] { return bar.toolBarProc0(); }},
        {"toolBarProc7", [&] { return bar.toolBarProc7(); }},
    };
    // The unbound answers that are not 0. A name missing from this map is expected to answer 0.
    const std::map<std::string, int64_t> nonZero = {{"containerProc26", 22}, {"htmlProc7", 1}};
    for (auto& [name, op] : cases) {
        auto it = nonZero.find(name);
        EXPECT_EQ(op(), it == nonZero.end() ? 0 : it->second) << name;
    }
    // No result and no call for the operations that take the view in another place.
    base.viewProc20(1, 2);
    base.viewProc26(1);
    base.viewProc27(1, 2);
    list.listProc4(nullptr);
    list.listProc6(nullptr);
    list.listProc12(nullptr);
    list.listProc15(nullptr);
    list.listProc7(nullptr, nullptr);

    const int32_t* margins = table.containerProc10();
    // Unlike the list operations above, this one answers a real array even when unbound, so a
    // caller can read four margins without a check.
    ASSERT_NE(margins, nullptr);
    EXPECT_EQ(margins[0] | margins[1] | margins[2] | margins[3], 0);

    // The output pointer is aimed at a known array to show that the unbound call leaves it alone.
    // A caller must set it to null first, or it would go on to use a stale pointer.
    TarvListRow sentinel[1] = {};
    TarvListRow* rows = sentinel;
    EXPECT_EQ(list.listProc5(&rows), 0);
    EXPECT_EQ(rows, sentinel);

    html.setPageUTF8("<html></html>");
    // Covers every operation since the log was cleared, the page and the calls without a result
    // included.
    EXPECT_EQ(ViewCalls(), 0u);
    EXPECT_FALSE(base.isBound());
}

// Binding and the release notification.

TEST_F(Views, BindingAttachesOneNotificationAndRebindingMovesIt) {
    TarvView a = NewTable(), b = NewTable();
    CWyTableContainerView w;
    w.attachHandle(a);
    EXPECT_EQ(views::NotificationCount(a), 1u);
    // Entry 487 attaches the notification and 488 detaches it. The first binding has nothing to
    // detach, so 488 is not called.
    EXPECT_EQ(CallsTo("TarvViewUserInterface", 487), 1u);
    EXPECT_EQ(CallsTo("TarvViewUserInterface", 488), 0u);

    // The notification has to leave the first view. Otherwise releasing that view would still call
    // a wrapper that now belongs to another.
    w.attachHandle(b);
    EXPECT_EQ(views::NotificationCount(a), 0u);
    EXPECT_EQ(views::NotificationCount(b), 1u);
    EXPECT_EQ(w.getHandle(), b);

    // The same handle again: detached and attached again, still one notification.
    Host::Get().ClearLogs();
    w.attachHandle(b);
    std::vector<unsigned> order;
    for (auto& c : Host::Get().Calls())
        if (c.table == "TarvViewUserInterface") order.push_back(c.entry);
    // Detaching comes before attaching, and binding to the same handle takes no short cut around
    // it.
    EXPECT_EQ(order, (std::vector<unsigned>{488, 487}));
    EXPECT_EQ(views::NotificationCount(b), 1u);

    // Null on a bound wrapper detaches; on an unbound one it calls nothing.
    w.attachHandle(nullptr);
    EXPECT_FALSE(w.isBound());
    EXPECT_EQ(views::NotificationCount(b), 0u);
    // Cleared after the detaching call above, so the next check sees the second null alone.
    Host::Get().ClearLogs();
    w.attachHandle(nullptr);
    EXPECT_EQ(ViewCalls(), 0u);
}

TEST_F(Views, ReleaseUnbindsEveryWrapperOfThatViewAndOnlyThose) {
    TarvView x = NewTable(), y = NewTable();
    CWyTableContainerView a(x);
    // A container wrapper copied from a table wrapper. The copy binds to the same view on its own
    // and can be unbound without the original.
    CWyContainerView b(a); // a copy: its own notification
    CWyBaseView c(y);
    // One notification for each of the two wrappers on x. The wrapper c is on y and does not count
    // here.
    EXPECT_EQ(views::NotificationCount(x), 2u);

    views::ReleaseView(x);
    EXPECT_FALSE(a.isBound());
    EXPECT_FALSE(b.isBound());
    EXPECT_EQ(c.getHandle(), y);
    EXPECT_EQ(views::NotificationCount(y), 1u);

    // The unbound wrappers never touch the dead view again.
    Host::Get().ClearLogs();
    // An operation of the container class, one of the table class and one of the base class, to
    // show that all three levels check the binding.
    a.containerProc6(3);
    a.tableProc0(1);
    b.viewProc3(1);
    EXPECT_EQ(ViewCalls(), 0u);
    EXPECT_EQ(c.viewProc3(1), 1); // y was shown already; the host answers the former value
}

TEST_F(Views, ReleasingAParentUnbindsTheWrappersOfItsChildren) {
    TarvView table = NewTable();
    // The list is two levels below the pane: pane, table, list.
    CWyListBoxView list(CWyListBoxView::create(table, 0, 0));
    CWyHTMLView html;
    // Created in the other pane, so the release below must not reach it.
    html.attachHandle(CWyHTMLView::create(details, 0));
    ASSERT_TRUE(list.isBound());
    // Releasing the pane takes its whole subtree along. The list's wrapper hears of it through the
    // notification on its own view.
    views::ReleaseView(pane);
    EXPECT_FALSE(list.isBound());
    EXPECT_TRUE(html.isBound());
}

TEST_F(Views, ANotificationForAnotherViewIsIgnored) {
    TarvView x = NewTable(), y = NewTable();
    CWyBaseView w(x);
    // Called directly, as the host would do it, with the wrapper as client data but with a view it
    // is not bound to. The wrapper compares the view with its handle, so a late notification for a
    // former view can't unbind it.
    CWyBaseView::releaseNotifyProc(nullptr, y, &w);
    EXPECT_EQ(w.getHandle(), x);
    EXPECT_EQ(views::NotificationCount(x), 1u);
}

// Destruction.

TEST_F(Views, DestroyingAWrapperDetachesItAndLeavesTheView) {
    TarvView table = NewTable();
    TarvView list = CWyListBoxView::create(table, 0, 0);
    {
        // The block ends the wrappers before the views are checked.
        CWyTableContainerView t(table);
        CWyListBoxView l(list);
        EXPECT_EQ(views::NotificationCount(list), 1u);
    }
    EXPECT_EQ(views::NotificationCount(table), 0u);
    EXPECT_EQ(views::NotificationCount(list), 0u);
    EXPECT_TRUE(views::IsLiveView(list));
    // The list is still a child of the table: neither destructor released its view or took it out
    // of its parent.
    EXPECT_EQ(views::ChildrenOf(table), std::vector<TarvView>{list});
}

TEST_F(Views, HeapWrappersLiveInHostMemory) {
    TarvView table = NewTable();
    // Taken after the table is made, so the differences below come from the wrapper alone. Entries
    // 1 and 3 of the support table allocate and free.
    size_t allocations = CallsTo("TarvSupport", 1), frees = CallsTo("TarvSupport", 3);
    auto* w = new CWyTableContainerView(table);
    EXPECT_EQ(CallsTo("TarvSupport", 1), allocations + 1);
    // Works because the base class destructor is virtual, so the derived part is destroyed too and
    // the block goes back to the host that gave it.
    delete static_cast<CWyBaseView*>(w); // through the base: the whole object goes
    EXPECT_EQ(CallsTo("TarvSupport", 3), frees + 1);
    EXPECT_EQ(views::NotificationCount(table), 0u);
    EXPECT_TRUE(views::IsLiveView(table));
}

// The class tables.

TEST_F(Views, EachClassTableIsFetchedOnce) {
    {
        // Unbound wrappers, bound ones, a copy and, further down, the static create functions all
        // share the same slots. None of these ways may fetch a table a second time.
        CWyBaseView a, b;
        CWyTableContainerView c, d(NewTable());
        CWyListBoxView e, f;
        CWyHTMLView g, h(g);
    }
    NewTable();
    CWyTableContainerView::create2(pane, 0);
    CWyListBoxView::create(NewTable(), 0, 0);
    for (unsigned entry : {158u, 159u, 160u, 501u, 504u})
        EXPECT_EQ(CallsTo("TarvViewUserInterface", entry), 1u) << entry;
    // A table is asked for when its class is first used and not all at once at the start.
    EXPECT_EQ(CallsTo("TarvViewUserInterface", 542), 0u); // no tool-bar view was made
}

TEST_F(Views, WithoutTheHostTableASlotStaysEmptyAndTheNextConstructorAsksAgain) {
    // The global is put aside by hand and has to be restored further down, as the later lines of
    // the test need the host's table again.
    HostTable held = gTarvViewUserInterfaceHFT;
    gTarvViewUserInterfaceHFT = HostTable{};
    {
        CWyListBoxView list;
        // Without the table the creation answers null and makes no call through an empty slot.
        // NewTable runs under the same condition.
        EXPECT_EQ(CWyListBoxView::create(NewTable(), 0, 0), nullptr);
    }
    // EXPECT goes on after a failure, so this line is reached even if the check above fails.
    gTarvViewUserInterfaceHFT = held;
    EXPECT_EQ(CallsTo("TarvViewUserInterface", 501), 0u);
    CWyListBoxView list(CWyListBoxView::create(NewTable(), 0, 0));
    // The failed attempts were not remembered: the slot stayed empty, and the first use after the
    // restore fills it with a single call.
    EXPECT_EQ(CallsTo("TarvViewUserInterface", 501), 1u);
    EXPECT_TRUE(list.isBound());
    EXPECT_NE(list.listProc3(), nullptr);
}

// Forwarding.

TEST_F(Views, TheListFrameSettingsReachTheTableContainer) {
    CWyTableContainerView frame;
    // The frame is created in the pane first and then bound, so its settings below reach a live
    // view.
    frame.attachHandle(CWyTableContainerView::create1(pane, 0, 0));
    frame.containerProc6(3);
    frame.containerProc7(3);
    frame.containerProc18(1);
    frame.containerProc19(1);
    frame.tableProc0(2);
    // Entries 1 and 4 set the first and the last of the four margins, which are read back below as
    // 20, 0, 0, 20.
    frame.containerProc1(20);
    frame.containerProc4(20);
    TarvView v = frame.getHandle();
    EXPECT_EQ(views::ParentOf(v), pane);
    const std::vector<std::tuple<const char*, unsigned, int32_t>> expected = {
        {views::kContainerProcsTable, 6, 3},  {views::kContainerProcsTable, 7, 3},
        {views::kContainerProcsTable, 18, 1}, {views::kContainerProcsTable, 19, 1},
        {views::kTableProcsTable, 0, 2},      {views::kContainerProcsTable, 1, 20}};
    // Read from the host's record for each table and entry, so a value sent to a neighbouring
    // entry would be noticed.
    for (auto& [table, entry, value] : expected)
        EXPECT_EQ(views::Setting(v, table, entry), value) << table << " " << entry;
    const int32_t* margins = frame.containerProc10();
    // The entry answers a bare pointer to four values. They are copied into a vector so they can
    // be compared at once.
    EXPECT_EQ(std::vector<int32_t>(margins, margins + 4), (std::vector<int32_t>{20, 0, 0, 20}));
    EXPECT_EQ(frame.containerProc0(), 0); // no children yet
    CWyListBoxView::create(v, 0, 0);
    // The child was created without the frame's wrapper, so the number comes from the host and is
    // not a count kept in the wrapper.
    EXPECT_EQ(frame.containerProc0(), 1);
}

TEST_F(Views, RectanglesAndTheOperationsThatTakeTheViewElsewhere) {
    CWyBaseView w(NewTable());
    // The order is top, left, bottom, right. Four different numbers reveal swapped sides.
    TarvViewRect frame{10, 20, 110, 220};
    w.viewProc0(&frame);
    TarvViewRect got = w.viewProc2();
    EXPECT_EQ(std::vector<int32_t>({got.top, got.left, got.bottom, got.right}),
              (std::vector<int32_t>{10, 20, 110, 220}));
    // The same view measured from its own corner: 110 - 10 gives a height of 100 and 220 - 20 a
    // width of 200, with top and left at 0.
    got = w.viewProc1();
    EXPECT_EQ(std::vector<int32_t>({got.top, got.left, got.bottom, got.right}),
              (std::vector<int32_t>{0, 0, 100, 200}));

    w.viewProc20(7, 9); // (key, view, value)
    // Reading the value back under its key proves the order of the arguments. With the view in the
    // wrong place the host would not find 9 under key 7.
    EXPECT_EQ(w.viewProc25(7), 9);
    w.viewProc27(8, 4); // (key, value, view)
    EXPECT_EQ(w.viewProc25(8), 4);
    w.viewProc26(8); // (key, view)
    EXPECT_EQ(w.viewProc25(8), 0);
    // Removing key 8 leaves the value under key 7 alone.
    EXPECT_EQ(w.viewProc25(7), 9);
}

TEST_F(Views, ShowingAViewShowsItsParents) {
    TarvView table = NewTable();
    CWyListBoxView list(CWyListBoxView::create(table, 0, 0));
    EXPECT_FALSE(views::IsShown(list.getHandle()));
    WyShowView(table);
    // The list counts as shown only together with its parents, so showing the table is enough to
    // change its answer.
    EXPECT_TRUE(views::IsShown(list.getHandle()));
    EXPECT_EQ(list.viewProc3(0), 1); // hidden again; it was shown
    EXPECT_FALSE(views::IsShown(list.getHandle()));
    // Hiding the child does not hide the parent.
    EXPECT_TRUE(views::IsShown(table));
}

// List boxes.

struct Entry {
    std::string name, server;
    bool favourite = false;
};

// Client of the list's four callbacks: it supplies texts and icons and records what the user did.
// The host knows rows by handle only, so the rows map leads from a handle to the position in
// entries.
struct FakeList {
    std::vector<Entry> entries;
    std::map<TarvListRow, size_t> rows;
    TarvListColumn nameColumn = nullptr, serverColumn = nullptr;
    std::vector<std::pair<TarvListRow, int32_t>> selections;
    std::vector<TarvListRow> doubleClicks;
    // Set in the fixture, so CellText can check that the host passes the view the callback was
    // installed on.
    TarvView list = nullptr;

    static void CellText(TarvView list, TarvListRow row, TarvListColumn column, TarvText text,
                         void* client) {
        auto* self = static_cast<FakeList*>(client);
        EXPECT_EQ(list, self->list);
        // Both lookups use at, so a row the fixture never recorded throws instead of showing the
        // wrong entry.
        const Entry& e = self->entries.at(self->rows.at(row));
        // Any column other than the name column gets the server text, also one a test adds later.
        const std::string& s = column == self->nameColumn ? e.name : e.server;
        CHxText held = CHxText::Borrow(text); // written in place: the host reads it back
        held.Append(Utf8Text(s).Text());
    }
    static TarvRtkIcon CellIcon(TarvView, TarvListRow row, TarvListColumn column, void* client) {
        auto* self = static_cast<FakeList*>(client);
        // An icon appears in the name column of a favourite and nowhere else. Null stands for no
        // icon.
        if (column != self->nameColumn || !self->entries.at(self->rows.at(row)).favourite)
            return nullptr;
        return HostEntry<TarvUiUserInterface::IconByNameProc>(
            gTarvViewUserInterfaceHFT, TarvUiUserInterface::kIconByName)("C_Favorite_Sm_N.png");
    }
    // Gets one row and the number of selected rows. For an empty selection the row is null and the
    // count 0.
    static void Selected(TarvView, TarvListRow row, int32_t count, void* client) {
        static_cast<FakeList*>(client)->selections.push_back({row, count});
    }
    static void DoubleClicked(TarvView, TarvListRow row, void* client) {
        static_cast<FakeList*>(client)->doubleClicks.push_back(row);
    }
};

struct ListBoxes : Views {
    void SetUp() override {
        Views::SetUp();
        // One favourite among three, and one name with a character that takes two bytes in UTF-8.
        // The icon and the fitting tests depend on these entries.
        fake.entries = {{"Alpha", "http://a.example/tsa", false},
                        {"Beta", "http://b.example/tsa", true},
                        {"Gamma é", "http://c.example/tsa", false}};
        table.attachHandle(CWyTableContainerView::create1(pane, 0, 0));
        list.attachHandle(CWyListBoxView::create(table.getHandle(), 0, 0));
        fake.list = list.getHandle();
        fake.nameColumn = list.listProc0(Utf8Text("Name").Text(), 0);
        // Placed after the name column through that column's handle, so the name column has to
        // exist first.
        fake.serverColumn = list.listProc2(fake.nameColumn, 0, Utf8Text("Server").Text(), 0);
        TarvListRow previous = nullptr;
        for (size_t i = 0; i < fake.entries.size(); ++i) {
            // Adds a row at the end and answers its handle. The position i matches the order of
            // the rows only as long as none is removed.
            previous = list.listProc3();
            fake.rows[previous] = i;
        }
        // The callbacks come after the rows map is filled, because CellText throws for a row it
        // can't find. All four share the same client.
        list.listProc7(&FakeList::CellText, &fake);
        list.listProc8(&FakeList::CellIcon, &fake);
        list.listProc9(&FakeList::Selected, &fake);
        list.listProc10(&FakeList::DoubleClicked, &fake);
    }
    TarvListRow RowAt(size_t i) {
        // The map is ordered by handle and not by position, so the wanted index has to be searched
        // for.
        for (auto& [row, index] : fake.rows)
            if (index == i) return row;
        return nullptr;
    }
    // The selection as the handlers read it: the array is freed whatever it holds.
    std::vector<TarvListRow> Selection() {
        // Must start as null: a call that selects nothing may leave the pointer as it is.
        TarvListRow* rows = nullptr;
        int32_t n = list.listProc5(&rows);
        // The count is trusted only if there is an array. Otherwise the vector is built from two
        // null pointers and stays empty.
        std::vector<TarvListRow> out(rows, rows + (rows ? n : 0));
        // The array belongs to the caller and goes back after the copy. The copied row handles do
        // not depend on it.
        freeViewMemory(rows);
        return out;
    }
    FakeList fake;
    CWyTableContainerView table;
    CWyListBoxView list;
};

TEST_F(ListBoxes, ColumnsAndRowsAsTheCallbacksRenderThem) {
    EXPECT_EQ(views::ColumnTitles(list.getHandle()), (std::vector<std::string>{"Name", "Server"}));
    EXPECT_EQ(list.listProc1(), 3);
    auto rows = views::Rows(list.getHandle());
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].texts, (std::vector<std::string>{fake.entries[i].name,
                                                           fake.entries[i].server}));
        // The favourite has its icon in the first column. The second column's icon is empty for
        // all rows.
        EXPECT_EQ(rows[i].icons,
                  (std::vector<std::string>{fake.entries[i].favourite ? "C_Favorite_Sm_N.png" : "",
                                            ""}));
    }
    // A column after the first stands between it and the others.
    list.listProc2(fake.nameColumn, 0, Utf8Text("Type").Text(), 0);
    // The new column was placed after "Name", so "Server" moves from second to third.
    EXPECT_EQ(views::ColumnTitles(list.getHandle()),
              (std::vector<std::string>{"Name", "Type", "Server"}));
}

TEST_F(ListBoxes, TheUsersSelectionReachesTheHandlerAndTheSelectionArray) {
    // The number of live blocks before the first selection. If an array were not given back, the
    // later comparisons would be off.
    size_t blocks = Host::Get().LiveBlocks();
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(Host::Get().LiveBlocks(), blocks);

    views::SelectRows(list.getHandle(), {2, 0});
    // Two rows were selected in one action, and the handler hears of it once.
    ASSERT_EQ(fake.selections.size(), 1u);
    EXPECT_EQ(fake.selections[0], std::make_pair(RowAt(2), 2));
    // The array keeps the order of the selection, 2 before 0, and does not sort by position. The
    // handler was given the first of them.
    EXPECT_EQ(Selection(), (std::vector<TarvListRow>{RowAt(2), RowAt(0)}));
    EXPECT_EQ(Host::Get().LiveBlocks(), blocks); // the array went back to the host

    views::SelectRows(list.getHandle(), {});
    EXPECT_EQ(fake.selections.back(), std::make_pair(TarvListRow(nullptr), 0));
}

TEST_F(ListBoxes, DefaultSelectionRemovalRedrawAndFit) {
    // The handlers' default selection: the list's item goes to entry 6; no callback runs.
    list.listProc6(RowAt(1));
    EXPECT_TRUE(fake.selections.empty());
    EXPECT_EQ(Selection(), std::vector<TarvListRow>{RowAt(1)});

    // Removing the selected row ends its selection as well, so no dead handle remains in the
    // array.
    list.listProc4(RowAt(1));
    EXPECT_EQ(list.listProc1(), 2);
    EXPECT_TRUE(Selection().empty());

    list.listProc12(RowAt(2));
    list.listProc12(RowAt(2));
    EXPECT_EQ(views::RedrawsOf(list.getHandle(), 1), 2); // Gamma is second now
    // Fitting measures characters, not bytes ("Gamma é" is 7), over the rows left.
    EXPECT_EQ(views::ColumnWidths(list.getHandle()), (std::vector<int32_t>{0, 0}));
    list.listProc15(fake.nameColumn);
    // "Alpha" has 5 characters and "Gamma é" has 7, so the name column becomes 7 wide. The server
    // column was not fitted and stays at 0.
    EXPECT_EQ(views::ColumnWidths(list.getHandle()), (std::vector<int32_t>{7, 0}));

    views::DoubleClickRow(list.getHandle(), 0);
    // The first row is still "Alpha", because the removal took out the one after it.
    EXPECT_EQ(fake.doubleClicks, std::vector<TarvListRow>{RowAt(0)});
}

TEST_F(ListBoxes, TwoListsKeepTheirOwnRowsAndOneTable) {
    // A second list in the same frame, created with 5 where the first has 0. The last check reads
    // that value back under entry 11.
    CWyListBoxView other(CWyListBoxView::create(table.getHandle(), 5, 0));
    other.listProc0(Utf8Text("Only").Text());
    other.listProc3();
    // Adding a row here leaves the first list's three rows alone: rows belong to the view, while
    // the class table is shared by both.
    EXPECT_EQ(other.listProc1(), 1);
    EXPECT_EQ(list.listProc1(), 3);
    EXPECT_EQ(CallsTo("TarvViewUserInterface", 501), 1u);
    EXPECT_EQ(views::Setting(other.getHandle(), views::kListProcsTable, 11), 5);
}

// Tool bars.

struct Handler {
    std::string name;
    int news = 0, edits = 0;
    // Set by the test in place of a real list's selection. The host asks OneSelected before a
    // press, so a change takes effect without telling the bar.
    size_t selected = 0;
    static void New(TarvToolButton, void* client) { ++static_cast<Handler*>(client)->news; }
    static void Edit(TarvToolButton, void* client) { ++static_cast<Handler*>(client)->edits; }
    static TarvBool32 Always(TarvToolButton, void*) { return 1; }
    static TarvBool32 OneSelected(TarvToolButton, void* client) {
        // Two selected rows disable the button just as none do.
        return static_cast<Handler*>(client)->selected == 1;
    }
};

// What a list handler does each time it is shown: find or create the bar and its buttons,
// bind them to itself, and place the bar in its frame.
TarvToolBar BuildToolBar(const char* barName, Handler& h, TarvView frame, bool* created) {
    TarvToolBar bar = WyToolBar::ByName(barName);
    // Both start as false, so a button that is found and not made reports false.
    bool newCreated = false, editCreated = false;
    TarvToolButton add = WyToolBar::EnsureButton(bar, "Test:New", Utf8Text("New").Text(),
                                                 "A_AddServer_Lg_N.png", &newCreated);
    TarvToolButton edit = WyToolBar::EnsureButton(bar, "Test:Edit", Utf8Text("Edit").Text(),
                                                  "A_EditServer_Lg_N.png", &editCreated);
    // Replaces the procedures and the client of a button that already exists, which is how the bar
    // changes hands. The button keeps the address of h, so h must live as long as the button can
    // be pressed.
    WyToolBar::SetProcs(add, &Handler::New, &Handler::Always, &h);
    WyToolBar::SetProcs(edit, &Handler::Edit, &Handler::OneSelected, &h);
    // The wrapper goes at the end of the function, and the tool bar view stays in its frame.
    CWyToolBarView view(CWyToolBarView::create(frame, bar));
    EXPECT_TRUE(view.isBound());
    *created = newCreated && editCreated;
    return bar;
}

TEST_F(Views, OneToolBarByNameServesTwoListsInTurn) {
    const char* name = "ViewWrapperTests:ToolBar";
    Handler first{"first"}, second{"second"};
    bool created = false;
    TarvView frameA = NewTable(), frameB = NewTable();
    TarvToolBar bar = BuildToolBar(name, first, frameA, &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(views::FindToolBar(name), bar);
    EXPECT_EQ(views::ButtonNames(bar), (std::vector<std::string>{"Test:New", "Test:Edit"}));
    EXPECT_EQ(views::ButtonLabel(bar, "Test:Edit"), "Edit");
    EXPECT_EQ(views::ButtonIcon(bar, "Test:New"), "A_AddServer_Lg_N.png");
    // The log keeps the arguments as text. Two entries mean one call for each button, in the order
    // they were added.
    EXPECT_EQ(Host::Get().CallsTo("TarvView", 173),
              (std::vector<std::string>{"(\"Test:New\", 0x0, 0x1, 0x0)",
                                        "(\"Test:Edit\", 0x0, 0x1, 0x0)"}));
    EXPECT_EQ(views::ToolBarOf(views::FindViews(frameA, "toolbar").at(0)), bar);

    EXPECT_TRUE(views::PressButton(bar, "Test:New"));
    EXPECT_FALSE(views::PressButton(bar, "Test:Edit")); // nothing selected
    first.selected = 1;
    EXPECT_TRUE(views::PressButton(bar, "Test:Edit"));
    // The refused press did not count: edits is 1 after two attempts.
    EXPECT_EQ(std::make_pair(first.news, first.edits), std::make_pair(1, 1));

    // The second list finds the bar and the buttons and takes them over.
    size_t callbacks = Host::Get().CallbacksMade();
    // The same handle comes back for the same name, though the frame is another one.
    EXPECT_EQ(BuildToolBar(name, second, frameB, &created), bar);
    EXPECT_FALSE(created);
    EXPECT_EQ(CallsTo("TarvView", 171), 1u);
    // Still the two calls from the first list, so no button was made a second time.
    EXPECT_EQ(CallsTo("TarvView", 173), 2u);
    EXPECT_EQ(Host::Get().CallbacksMade(), callbacks); // the procedures' callbacks are reused
    EXPECT_TRUE(views::PressButton(bar, "Test:New"));
    EXPECT_FALSE(views::PressButton(bar, "Test:Edit"));
    // The press reached the second handler, and the first one's count stayed at 1.
    EXPECT_EQ(std::make_pair(first.news, second.news), std::make_pair(1, 1));
    EXPECT_EQ(views::ButtonNames(bar).size(), 2u);

    TarvToolButton edit = WyToolBar::FindButton(bar, "Test:Edit");
    WyToolBar::SetLabel(edit, Utf8Text("Clear").Text());
    WyToolBar::Redraw(bar);
    EXPECT_EQ(views::ButtonLabel(bar, "Test:Edit"), "Clear");
    // The one redraw is the explicit call above. SetLabel does not redraw the bar itself.
    EXPECT_EQ(views::RedrawsOf(bar), 1);
}

// HTML views.

TEST_F(Views, AnHTMLViewKeepsItsUTF8PageAndIsShownAfterIt) {
    // The text holds characters of two, three and four bytes in UTF-8, so a conversion that loses
    // or splits one of them changes the page.
    const std::string page =
        "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">"
        "</head><body>Zeitstempel-Server \xE2\x80\x93 \xC3\xA9t\xC3\xA9 \xF0\x9F\x94\x92"
        "</body></html>";
    CWyHTMLView html;
    html.attachHandle(CWyHTMLView::create(details, 0));
    // Hidden first, so that the view being visible afterwards can only come from setPageUTF8.
    html.viewProc3(0);
    html.setPageUTF8(page);
    EXPECT_EQ(views::PageOf(html.getHandle()), page);
    EXPECT_TRUE(views::IsVisible(html.getHandle()));
    EXPECT_EQ(html.htmlProc7(), 1);

    // The copy shares the view but has a notification of its own, hence the count of 2.
    CWyHTMLView copy(html);
    EXPECT_EQ(copy.getHandle(), html.getHandle());
    EXPECT_EQ(views::NotificationCount(html.getHandle()), 2u);
    copy.htmlProc3(Utf8Text("<p>second</p>").Text());
    // Written through the copy and read through the original's handle: the page is kept by the
    // view and not by a wrapper.
    EXPECT_EQ(views::PageOf(html.getHandle()), "<p>second</p>");
}

} // namespace
