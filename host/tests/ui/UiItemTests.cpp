// Items made and disposed of through the suites, lists of the three kinds, and what passes
// through a modal loop: exceptions, nested dialogs, destruction from inside.
#include "UiTestSupport.h"

#include "ui/Ui.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace uitest;
namespace ui = tarv::host::ui;
using ui::ItemRef;

namespace {

// Shared with the callbacks below, which are plain function pointers and cannot capture. Each test
// that uses it must assign it from Boot() before a callback can run.
Suites g;
// Callbacks append here in the order they run. It outlives a test, so a test that compares it
// clears it first.
std::vector<std::string> gLog;

template <class F> F ItemE(unsigned n) {
    return SuiteEntry<F>(g.item, n);
}

// Logs whether the user data can already be read while the init procedure runs. Returning 0
// accepts the item; RefuseInit below returns 1 to turn it down.
int32_t BindInit(TarvRtkItem i) {
    gLog.push_back(ItemE<TarvRtkItemSuite::GetUserDataProc>(TarvRtkItemSuite::kGetUserData)(i)
                       ? "init bound"
                       : "init");
    return 0;
}
int32_t RefuseInit(TarvRtkItem) {
    return 1;
}
// Asks for the item's ID from inside the destroy procedure, so the item must still answer to its
// handle at that moment.
void Gone(TarvRtkItem i) {
    gLog.push_back("destroy " +
                   std::to_string(ItemE<TarvRtkItemSuite::GetIDProc>(TarvRtkItemSuite::kGetID)(i)));
}
void GoingAway(TarvNukEvent) {
    gLog.push_back("going away");
}

TEST(UiItems, ItemsMadeAndDisposedOfThroughTheItemSuite) {
    gLog.clear();
    g = Boot();
    g.AddText(200001,
              "dialog(){ view(item_id: 'grp1'){ button(item_id: 'kid1', name: 'Kid'); } ok(); }");
    TarvRtkDialog d = g.Create(200001);
    ASSERT_NE(d, nullptr);
    auto create = ItemE<TarvRtkItemSuite::CreateProc>(TarvRtkItemSuite::kCreate);
    // The order is top, left, bottom, right. This item is 55 - 15 = 40 high and 95 - 15 = 80 wide,
    // which the local bounds below show again from a zero origin.
    TarvRtkRect r{15, 15, 55, 95};
    // Only the address counts: it is the user data that BindInit looks for.
    int owner = 0;
    TarvRtkItem made =
        create(d, TarvFourCC("extr"), &r, TarvItemType::kPushButton, &BindInit, &owner, 0);
    ASSERT_NE(made, nullptr);
    // "init bound" rather than "init" means that the user data was attached before the init
    // procedure ran.
    EXPECT_EQ(gLog, std::vector<std::string>{"init bound"});
    EXPECT_EQ(g.ItemById(d, TarvFourCC("extr")), made);
    EXPECT_EQ(g.Bounds(made), r);
    EXPECT_STREQ(ItemE<TarvRtkItemSuite::GetTypeNameProc>(TarvRtkItemSuite::kGetTypeName)(made),
                 TarvItemType::kPushButton);
    // A refusal gives a null item and leaves nothing behind in the dialog, so its ID finds nothing
    // afterwards.
    EXPECT_EQ(create(d, 7, &r, TarvItemType::kPushButton, &RefuseInit, nullptr, 0), nullptr);
    EXPECT_EQ(g.ItemById(d, 7), nullptr);
    EXPECT_EQ(create(d, 8, &r, "No Such Type", nullptr, nullptr, 0), nullptr);
    TarvRtkRect local{};
    ItemE<TarvRtkItemSuite::GetLocalBoundsProc>(TarvRtkItemSuite::kGetLocalBounds)(made, &local);
    EXPECT_EQ(local, (TarvRtkRect{0, 0, 40, 80}));

    // Disposing of a group: going-away handlers, then destroy procedures, children first.
    TarvRtkItem grp = g.ItemById(d, TarvFourCC("grp1")), kid = g.ItemById(d, TarvFourCC("kid1"));
    ItemE<TarvRtkItemSuite::SetDestroyProcProc>(TarvRtkItemSuite::kSetDestroyProc)(grp, &Gone);
    ItemE<TarvRtkItemSuite::SetDestroyProcProc>(TarvRtkItemSuite::kSetDestroyProc)(kid, &Gone);
    g.AddHandler(g.Nuk(kid), kTarvNukEventGoingAway, &GoingAway, nullptr);
    // Drops the "init bound" entry, so that the log holds just what the disposal causes.
    gLog.clear();
    ItemE<TarvRtkItemSuite::DisposeProc>(TarvRtkItemSuite::kDispose)(grp);
    EXPECT_EQ(gLog, (std::vector<std::string>{"going away",
                                              "destroy " + std::to_string(TarvFourCC("kid1")),
                                              "destroy " + std::to_string(TarvFourCC("grp1"))}));
    EXPECT_EQ(g.ItemById(d, TarvFourCC("kid1")), nullptr);
    // Searching by ID gives null for a disposed item, but using its old handle raises an error.
    EXPECT_EQ(RaisedBy([&] { g.Bounds(kid); }), kTarvUiErrHandle);
    g.Destroy(d);
    EXPECT_TRUE(ui::Ui::Get().dialogs.empty());
}

TEST(UiItems, ListsOfTheThreeKinds) {
    g = Boot();
    g.AddText(
        200001,
        "dialog(){ list_box(item_id: 'lst1', multiple: true){ entry(name: 'A'); entry(name: 'B'); }"
        " popup(item_id: 'pop1'){ entry(name: 'One'); entry(name: 'Two', selected: true); }"
        " hier_list_box(item_id: 'tree'); mclv(item_id: 'mclv'); ok(); }");
    TarvRtkDialog d = g.Create(200001);
    ASSERT_NE(d, nullptr);
    using namespace TarvRtkListSuite;
    TarvRtkList lst = ItemE<TarvRtkItemSuite::GetListProc>(TarvRtkItemSuite::kGetList)(
        g.ItemById(d, TarvFourCC("lst1")));
    auto count = SuiteEntry<CountProc>(g.list, kCount);
    auto at = SuiteEntry<GetEntryProc>(g.list, kGetEntry);
    auto index = SuiteEntry<TarvRtkEntrySuite::GetIndexProc>(g.entry, TarvRtkEntrySuite::kGetIndex);
    auto select = SuiteEntry<TarvRtkEntrySuite::SelectProc>(g.entry, TarvRtkEntrySuite::kSelect);
    // Position 0 inserts before the first entry and -1 after the last, so A and B become front, A,
    // B, back with indices 0 to 3.
    TarvRtkEntry front = SuiteEntry<InsertProc>(g.list, kInsert)(lst, 0);
    TarvRtkEntry back = SuiteEntry<InsertProc>(g.list, kInsert)(lst, -1);
    EXPECT_EQ(count(lst), 4);
    EXPECT_EQ(index(front), 0);
    EXPECT_EQ(index(back), 3);
    // Entries 1 and 2 are A and B. The list allows several selections, so choosing B must not
    // clear A.
    select(at(lst, 1), 1);
    select(at(lst, 2), 1);
    EXPECT_EQ(SuiteEntry<SelectedCountProc>(g.list, kSelectedCount)(lst),
              2); // selecting touches no other entry
    // The index counts selected entries from zero, so 1 means the second of them, which is entry 2
    // of the list.
    EXPECT_EQ(SuiteEntry<GetSelectedProc>(g.list, kGetSelected)(lst, 1), at(lst, 2));
    SuiteEntry<RemoveProc>(g.list, kRemove)(lst, 0);
    // An entry's index is its present place: with the front entry removed, the last one moves from
    // 3 to 2 and its handle stays valid.
    EXPECT_EQ(index(back), 2);
    EXPECT_EQ(RaisedBy([&] { index(front); }), kTarvUiErrHandle);
    // An index past the end answers null and raises nothing, unlike the handle of a removed entry.
    EXPECT_EQ(at(lst, 9), nullptr);
    EXPECT_EQ(ItemE<TarvRtkItemSuite::GetStyleProc>(TarvRtkItemSuite::kGetStyle)(
                  g.ItemById(d, TarvFourCC("lst1"))),
              kTarvListStyleMultiple);
    // A popup shows its active entry.
    TarvRtkList pop = ItemE<TarvRtkItemSuite::GetListProc>(TarvRtkItemSuite::kGetList)(
        g.ItemById(d, TarvFourCC("pop1")));
    EXPECT_EQ(SuiteEntry<GetActiveProc>(g.list, kGetActive)(pop), at(pop, 1));

    // A hierarchical list: levels below entries.
    TarvRtkHierList top = ItemE<TarvRtkItemSuite::GetHierListProc>(TarvRtkItemSuite::kGetHierList)(
        g.ItemById(d, TarvFourCC("tree")));
    ASSERT_NE(top, nullptr);
    auto append =
        SuiteEntry<TarvRtkHierListSuite::AppendProc>(g.hier, TarvRtkHierListSuite::kAppend);
    auto levelCount =
        SuiteEntry<TarvRtkHierListSuite::CountProc>(g.hier, TarvRtkHierListSuite::kCount);
    auto child = SuiteEntry<TarvRtkListEntrySuite::ChildLevelProc>(
        g.listEntry, TarvRtkListEntrySuite::kChildLevel);
    TarvRtkListEntry link = append(top, -1);
    TarvRtkHierList below = child(link);
    // The level below an entry is made once. Asking again gives the same handle, so entries added
    // through either one land in the same level.
    EXPECT_EQ(child(link), below);
    append(below, -1);
    append(below, 0);
    EXPECT_EQ(levelCount(top), 1);
    EXPECT_EQ(levelCount(below), 2);
    // Removing the link also ends the level that hangs below it, with the two entries in it.
    SuiteEntry<TarvRtkHierListSuite::RemoveProc>(g.hier, TarvRtkHierListSuite::kRemove)(top, 0);
    EXPECT_EQ(levelCount(top), 0);
    EXPECT_EQ(RaisedBy([&] { levelCount(below); }), kTarvUiErrHandle); // gone with its entry

    // A multi-column list.
    TarvNukListView view = nullptr;
    SuiteEntry<TarvNukListViewSuite::ListViewOfProc>(g.listView, TarvNukListViewSuite::kListViewOf)(
        g.Nuk(g.ItemById(d, TarvFourCC("mclv"))), &view);
    ASSERT_NE(view, nullptr);
    // The host fills in both numbers when the column and the row are added. They are identifiers
    // to pass back, and the list view refuses ones it did not give out.
    uint32_t name = 0, row = 0;
    std::u16string title = u"Name";
    using namespace TarvNukListViewSuite;
    EXPECT_EQ(SuiteEntry<AddColumnProc>(g.listView, kAddColumn)(view, 0, Units(title), 0, 100, 400,
                                                                30, 1, &name),
              0);
    EXPECT_EQ(SuiteEntry<AddRowProc>(g.listView, kAddRow)(view, &row), 0);
    EXPECT_EQ(SuiteEntry<SetCellTextProc>(g.listView, kSetCellText)(view, name, row, "Alice"), 0);
    // This suite reports a bad column or row through a nonzero result, where the list suites above
    // raise an error.
    EXPECT_NE(SuiteEntry<SetCellTextProc>(g.listView, kSetCellText)(view, name + 5, row, "x"), 0);
    EXPECT_EQ(SuiteEntry<SelectRowProc>(g.listView, kSelectRow)(view, row), 0);
    EXPECT_NE(SuiteEntry<SelectRowProc>(g.listView, kSelectRow)(view, row + 1), 0);
    g.Destroy(d);
}

// The group decides what is switched off: ticking rad2 clears rad1, which shares its group, and
// leaves othr alone.
TEST(UiItems, RadioButtonsOfAGroupExcludeEachOther) {
    g = Boot(ui::Script().Dialog("Choose").Tick(ItemRef::Code("rad2")).Press(ItemRef::Id(1)));
    g.AddText(200001,
              "dialog(name: 'Choose'){ radio(item_id: 'rad1', group_id: 'HDLR', value: true);"
              " radio(item_id: 'rad2', group_id: 'HDLR'); radio(item_id: 'othr', group_id: 'OTHR', "
              "value: 1); ok(); }");
    // Static because the lambdas must convert to function pointers and so cannot capture. The
    // values are read in the destroy procedure, while the items still exist; after the run it
    // would be too late.
    static int32_t values[3];
    auto gone = [](TarvRtkDialog d) {
        auto get = ItemE<TarvRtkItemSuite::GetBoolProc>(TarvRtkItemSuite::kGetBool);
        values[0] = get(g.ItemById(d, TarvFourCC("rad1")));
        values[1] = get(g.ItemById(d, TarvFourCC("rad2")));
        values[2] = get(g.ItemById(d, TarvFourCC("othr")));
    };
    // Also static, so that the init lambda can name it without a capture.
    static TarvRtkDialogDestroyProc goneProc = +gone;
    auto init = [](TarvRtkDialog d) -> int32_t {
        SuiteEntry<TarvRtkDialogSuite::SetDestroyProcProc>(
            g.dialog, TarvRtkDialogSuite::kSetDestroyProc)(d, goneProc);
        return 0;
    };
    // The run's result is the ID of the item that ended it, here the OK button with ID 1.
    EXPECT_EQ(g.Run(200001, +init, nullptr), 1);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 1);
    EXPECT_EQ(values[2], 1);
}

// --- through the modal loop ---

void ThrowingNotify(TarvRtkItem, TarvRtkNotifier) {
    throw std::runtime_error("from the plug-in");
}
void LogDestroyed(TarvRtkDialog) {
    gLog.push_back("destroyed");
}

// Arms the OK button to throw when pressed, and has the destruction logged so that the test can
// see the dialog go.
int32_t ThrowingInit(TarvRtkDialog d) {
    ItemE<TarvRtkItemSuite::SetNotifyProcProc>(TarvRtkItemSuite::kSetNotifyProc)(g.ItemById(d, 1),
                                                                                 &ThrowingNotify);
    SuiteEntry<TarvRtkDialogSuite::SetDestroyProcProc>(
        g.dialog, TarvRtkDialogSuite::kSetDestroyProc)(d, &LogDestroyed);
    return 0;
}

TEST(UiModal, AnExceptionOfThePlugInLeavesTheRunAfterTheDialogIsGone) {
    gLog.clear();
    // The dialog has no name, so the script addresses it by "#" and its resource number.
    g = Boot(ui::Script().Dialog("#200001").Press(ItemRef::Id(1)));
    g.AddText(200001, "dialog(){ ok_cancel(); }");
    // The exception must keep its own type on its way through the host's loop. The log then shows
    // that the dialog was destroyed once, before the exception reached the caller.
    EXPECT_THROW(g.Run(200001, &ThrowingInit, nullptr), std::runtime_error);
    EXPECT_EQ(gLog, std::vector<std::string>{"destroyed"});
    EXPECT_TRUE(ui::Ui::Get().dialogs.empty());
}

// Starts at a value that no button here has as its ID, so a handler that never ran cannot look
// like a result.
int32_t gInner = -1;
// Runs the second dialog to its end inside the press of the first one's OK button, then hands that
// press to the default handling so that the outer dialog can finish with 1.
void OpensAnother(TarvRtkItem i, TarvRtkNotifier n) {
    gInner = g.Run(200002, nullptr, nullptr);
    ItemE<TarvRtkItemSuite::DefaultNotifyProc>(TarvRtkItemSuite::kDefaultNotify)(i, n);
}
int32_t NestingInit(TarvRtkDialog d) {
    ItemE<TarvRtkItemSuite::SetNotifyProcProc>(TarvRtkItemSuite::kSetNotifyProc)(g.ItemById(d, 1),
                                                                                 &OpensAnother);
    return 0;
}

TEST(UiModal, ADialogOpenedFromAHandlerRunsInsideTheOther) {
    // The script follows the order of events: pressing OK in Outer opens Inner, so Inner's step
    // comes next although Outer has not ended yet.
    g = Boot(
        ui::Script().Dialog("Outer").Press(ItemRef::Id(1)).Dialog("Inner").Press(ItemRef::Id(2)));
    g.AddText(200001, "dialog(name: 'Outer'){ ok(); }");
    g.AddText(200002, "dialog(name: 'Inner'){ ok_cancel(); }");
    EXPECT_EQ(g.Run(200001, &NestingInit, nullptr), 1);
    EXPECT_EQ(gInner, 2);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ui::Failures().empty()) << ui::Failures().front();
}

void DestroysItsDialog(TarvRtkItem i, TarvRtkNotifier) {
    TarvRtkDialog d = ItemE<TarvRtkItemSuite::GetDialogProc>(TarvRtkItemSuite::kGetDialog)(i);
    g.Destroy(d); // ends the loop; the dialog goes when the run ends
    // The destroy call above only asks for the end: the dialog's items must still be reachable for
    // the rest of the handler.
    EXPECT_NE(g.ItemById(d, 1), nullptr);
}

TEST(UiModal, DestroyingARunningDialogEndsItsLoop) {
    g = Boot(ui::Script().Dialog("#200001").Press(ItemRef::Id(3)));
    g.AddText(200001, "dialog(){ button(item_id: 3, name: 'Close'); ok(); }");
    auto init = [](TarvRtkDialog d) -> int32_t {
        ItemE<TarvRtkItemSuite::SetNotifyProcProc>(TarvRtkItemSuite::kSetNotifyProc)(
            g.ItemById(d, 3), &DestroysItsDialog);
        return 0;
    };
    // No item ended the run by its ID, so the result is 0 and not 3, the ID of the pressed button.
    EXPECT_EQ(g.Run(200001, +init, nullptr), 0);
    EXPECT_TRUE(ui::Failures().empty());
    EXPECT_TRUE(ui::Ui::Get().dialogs.empty());
}

TEST(UiModal, AHiddenDialogMayEndItsLoopInItsInitialisation) {
    g = Boot();
    g.AddText(200001, "dialog(){ view(item_id: 'root'){} }");
    auto init = [](TarvRtkDialog d) -> int32_t {
        SuiteEntry<TarvRtkDialogSuite::EndModalExProc>(g.dialog,
                                                       TarvRtkDialogSuite::kEndModalEx)(d, 0, 0);
        return 0;
    };
    // The dialog is created but not run, so there is no loop to end. The early end must neither
    // fail the creation nor take the dialog away before the caller destroys it.
    TarvRtkDialog d = g.Create(200001, +init);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(g.ItemById(d, TarvFourCC("root")), nullptr);
    g.Destroy(d);
}

} // namespace

// --- three-state check boxes ---

TarvNukCheckBox gBox = nullptr;
// Holds the box's value as read at each click. It is cleared before each case of the test below.
std::vector<int32_t> gClicks;

// Starts from -1, which is no state of a box, so a call that writes nothing is noticed.
int32_t BoxValue() {
    int32_t v = -1;
    SuiteEntry<TarvNukCheckBoxSuite::GetValueProc>(g.checkBox, TarvNukCheckBoxSuite::kGetValue)(
        gBox, &v);
    return v;
}
// Reads the value during the event, so the log proves that the box has already changed when its
// click handler runs.
void LogClick(TarvNukEvent e) {
    gClicks.push_back(BoxValue());
    SuiteEntry<TarvNukEventSuite::CompleteProc>(g.event, TarvNukEventSuite::kComplete)(e, 1);
}
int32_t ThreeStateInit(TarvRtkDialog d) {
    using namespace TarvNukCheckBoxSuite;
    TarvNukItem n = g.Nuk(g.ItemById(d, TarvFourCC("Rest")));
    SuiteEntry<CheckBoxOfProc>(g.checkBox, kCheckBoxOf)(n, &gBox);
    // Mixed needs the three-state mode; the title moved to its own entry.
    EXPECT_EQ(RaisedBy([] { SuiteEntry<SetValueProc>(g.checkBox, kSetValue)(gBox, kMixed); }),
              kTarvUiErrParameter);
    // This has to come before the mixed value: the same call was refused just above while the box
    // had two states.
    EXPECT_EQ(SuiteEntry<SetTriStateProc>(g.checkBox, kSetTriState)(gBox, 1), 0);
    EXPECT_EQ(SuiteEntry<SetValueProc>(g.checkBox, kSetValue)(gBox, kMixed), 0);
    EXPECT_EQ(RaisedBy([] { SuiteEntry<SetValueProc>(g.checkBox, kSetValue)(gBox, 3); }),
              kTarvUiErrParameter);
    // The title replaces the name "R" from the layout text, and the test looks for it in the
    // picture.
    std::u16string title = u"Restrict";
    SuiteEntry<SetTitleProc>(g.checkBox, kSetTitle)(gBox, Units(title));
    // Added last, so nothing that setting the start value might send can reach the log.
    g.AddHandler(n, kTarvNukEventClick, &LogClick, nullptr);
    return 0;
}

TEST(UiItems, AThreeStateBoxGoesFromMixedToOnToOffAndShowsEachState) {
    struct Case {
        std::vector<std::string> actions;
        std::vector<int32_t> clicks; // the value each click event sees
        int32_t last;
    };
    const Case cases[] = {
        {{"tick"}, {1}, 1},                  // mixed -> on
        {{"untick"}, {1, 0}, 0},             // mixed -> on -> off: two clicks
        {{"tick", "untick", "mix"}, {1, 0, 2}, 2},
        {{"mix"}, {}, 2},                    // already mixed: nothing sent
    };
    for (const Case& c : cases) {
        ui::Script s;
        s.Dialog("Perms");
        for (const std::string& a : c.actions) {
            ItemRef box = ItemRef::Code("Rest");
            if (a == "tick") s.Tick(box);
            if (a == "untick") s.Untick(box);
            if (a == "mix") s.Mix(box);
        }
        // The picture is taken before OK is pressed, because the dialog is gone once the run
        // returns.
        s.Snapshot().Press(ItemRef::Id(1));
        g = Boot(std::move(s));
        g.AddText(200001, "dialog(name: 'Perms'){ check_box(item_id: 'Rest', name: 'R'); ok(); }");
        gClicks.clear();
        EXPECT_EQ(g.Run(200001, &ThreeStateInit, nullptr, true), 1);
        EXPECT_TRUE(ui::Failures().empty()) << ui::Failures().front();
        // For the third case the box goes from mixed to 1, 0 and 2, so three clicks are logged,
        // each with the value it led to.
        EXPECT_EQ(gClicks, c.clicks) << c.actions.size();
        // Exactly one picture per case, so those of the case before must be gone by now.
        ASSERT_EQ(ui::Snapshots().size(), 1u);
        const std::string& svg = ui::Snapshots()[0].svg;
        // Mixed and on have a mark of their own; a box that is off, as after the second case,
        // shows neither.
        EXPECT_EQ(svg.find("class=\"mixed\"") != std::string::npos, c.last == 2);
        EXPECT_EQ(svg.find("class=\"mark\"") != std::string::npos, c.last == 1);
        EXPECT_NE(svg.find("Restrict"), std::string::npos);
    }
}

// Without the three-state mode the script's Mix step cannot be carried out, and that must be
// recorded as a failure instead of passing silently.
TEST(UiItems, MixOnATwoStateBoxFailsTheRun) {
    g = Boot(ui::Script().Dialog("Two").Mix(ItemRef::Code("chk1")).Press(ItemRef::Id(1)));
    g.AddText(200001, "dialog(name: 'Two'){ check_box(item_id: 'chk1', name: 'C'); ok(); }");
    g.Run(200001, nullptr, nullptr, true);
    // Stops here when nothing was recorded, since the next line reads the first failure.
    ASSERT_FALSE(ui::Failures().empty());
    EXPECT_NE(ui::Failures().front().find("no mixed state"), std::string::npos);
}
