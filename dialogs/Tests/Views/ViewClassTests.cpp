// The further view wrappers against the stand-in host's views: unbound answers without host
// calls, each class table fetched once, a console-like tree of splitter, tree, flip containers,
// scroll view, list, HTML and tool-bar views driven by the user, the control thunks, and a sized
// gap's calls.
#include "CWyTreeView.h"
#include "CWyViewClasses.h"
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
#include <string>
#include <vector>

namespace {

using tarv::host::Host;
namespace views = tarv::host::ui::views;


CHxText Utf8Text(const std::string& s) {
    return FromUtf8(s);
}

// Counts the whole user interface table, whichever the entry, and the tables with "ViewProcs" in
// their name. A new class table is covered without a change here if its name follows that pattern.
bool IsViewCall(const tarv::host::CallRecord& c) {
    return c.table == "TarvViewUserInterface" || c.table.find("ViewProcs") != std::string::npos;
}

size_t ViewCalls() {
    size_t n = 0;
    for (auto& c : Host::Get().Calls())
        n += IsViewCall(c);
    return n;
}

size_t CallsTo(const std::string& table, unsigned entry) {
    return Host::Get().CallsTo(table.c_str(), entry).size();
}

// What a control procedure heard: (view, data word, event) per call.
struct Heard {
    struct Call {
        TarvView view;
        void* data;
        int32_t event;
        // Lets whole vectors of calls be compared, so a wrong view, data word, event or order
        // fails a single expectation.
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    static int32_t Proc(TarvView view, void* data, int32_t event) {
        // The data word must point to a Heard, since the cast checks nothing. A test that sets
        // this procedure therefore sets the data word before the procedure can run.
        static_cast<Heard*>(data)->calls.push_back({view, data, event});
        // The answer depends on the event, which shows that event and result both pass through the
        // thunk: event 2 answers 42.
        return 40 + event;
    }
};

struct ViewClasses : ::testing::Test {
    void SetUp() override {
        tarv::testing::BootHost();
        wyviews::ResetSlotsForTests();
        // The pane comes from the host directly and not through a wrapper. Clearing the log
        // afterwards keeps its creation out of the counts.
        pane = views::NewPane("console");
        Host::Get().ClearLogs();
    }
    void TearDown() override { wyviews::ResetSlotsForTests(); }
    TarvView pane = nullptr;
};

TEST_F(ViewClasses, UnboundWrappersAnswerTheirUnboundValuesAndCallNothing) {
    CWyFlipContainerView flip;
    CWySplitterView splitter;
    CWyScrollView scroll(nullptr);
    CWyTreeViewClass tree;
    CWyPlatformPushButtonView button(nullptr);
    CWyStaticIconView icon;
    CWyStaticTextView text;
    CWyGapView gap(nullptr);
    // Cleared after the wrappers are constructed, because a constructor may fetch its class table.
    // From here on a logged view call comes from an operation on an unbound wrapper.
    Host::Get().ClearLogs();

    // The lambdas widen the differing result types to int64_t, so one loop can check them all.
    const std::vector<std::pair<const char*, std::function<int64_t()>>> cases = {
        {"containerProc26", [&] { return flip.containerProc26(); }},
        {"flipProc0", [&] { return flip.flipProc0(1); }},
        {"splitterProc2", [&] { return splitter.splitterProc2(pane); }},
        {"splitterProc9", [&] { return splitter.splitterProc9(175); }},
        {"splitterProc12", [&] { return splitter.splitterProc12(); }},
        {"scrollProc2", [&] { return scroll.scrollProc2(pane); }},
        {"scrollProc1", [&] { return scroll.scrollProc1(); }},
        {"treeProc0", [&] { return tree.treeProc0(0); }},
        {"treeProc8", [&] { return tree.treeProc8(1, 1); }},
        {"treeProc16", [&] { return tree.treeProc16(); }},
        {"treeProc23", [&] { return tree.treeProc23(2, 1, 0); }},
        {"treeProc34", [&] { return tree.treeProc34(nullptr); }},
        {"treeProc88", [&] { return tree.treeProc88(&tree); }},
        {"treeProc114", [&] { return tree.treeProc114(); }},
        {"viewProc16 of a tree", [&] { return tree.viewProc16(); }},
        {"buttonProc0", [&] { return button.buttonProc0(nullptr); }},
        {"buttonProc1", [&] { return button.buttonProc1(); }},
        {"iconProc0", [&] { return icon.iconProc0(nullptr); }},
        {"iconProc16", [&] { return icon.iconProc16(); }},
        {"textProc0", [&] { return text.textProc0(nullptr); }},
        {"textProc17", [&] { return text.textProc17(); }},
        {"gapProc1", [&] { return gap.gapProc1(5); }},
        {"gapProc10", [&] { return gap.gapProc10(); }},
    };
    // containerProc26 is the exception in this list: unbound it answers 22, the others 0.
    for (auto& [name, op] : cases)
        EXPECT_EQ(op(), std::string(name) == "containerProc26" ? 22 : 0) << name;

    // The integer answer is really a pointer. Even unbound it must not be null, since a caller may
    // read through it without asking whether the view is bound.
    const auto* none = reinterpret_cast<const int32_t*>(tree.treeProc20());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none[0], 0);
    const int32_t* margins = flip.containerProc10();
    ASSERT_NE(margins, nullptr);
    // An OR of two values is zero just when both are zero, so this checks the first and the last
    // margin together.
    EXPECT_EQ(margins[0] | margins[3], 0);

    // Procedures set while unbound are only kept.
    Heard h;
    button.setButtonProc(&Heard::Proc);
    button.setButtonProcData(&h);
    icon.setIconProc2(&Heard::Proc);
    text.setTextProc3(&Heard::Proc);
    text.setTextProcData3(&h);
    EXPECT_EQ(button.getButtonProc(), &Heard::Proc);
    EXPECT_EQ(button.getButtonProcData(), &h);
    EXPECT_EQ(icon.getIconProc2(), &Heard::Proc);
    // Setting the second slot leaves the first slot's procedure and the second slot's own data
    // word null.
    EXPECT_EQ(icon.getIconProc1(), nullptr);
    EXPECT_EQ(icon.getIconProcData2(), nullptr);
    EXPECT_EQ(text.getTextProc3(), &Heard::Proc);
    EXPECT_EQ(text.getTextProcData3(), &h);
    // Covers everything since the log was cleared, the setters and getters included.
    EXPECT_EQ(ViewCalls(), 0u);
}

TEST_F(ViewClasses, EachClassTableIsFetchedOnce) {
    TarvView row = CWyTableContainerView::create1(pane, 0, 0);
    // The first round fills the table slots and the second has to find them filled. A table kept
    // per wrapper would be fetched again and give a count of two.
    for (int round = 0; round < 2; ++round) {
        CWyFlipContainerView flip;
        flip.attachHandle(CWyFlipContainerView::create(row, 0));
        CWySplitterView splitter;
        splitter.attachHandle(CWySplitterView::create(row, 0));
        // This wrapper binds in its constructor, while the flip, splitter and tree wrappers above
        // bind through attachHandle. Both ways have to end up bound.
        CWyScrollView scroll(CWyScrollView::create(row, 0));
        CWyTreeViewClass tree;
        tree.attachHandle(CWyTreeViewClass::create(row, 0, 0));
        CWyPlatformPushButtonView button(CWyPlatformPushButtonView::create(row, 0));
        CWyStaticIconView icon(CWyStaticIconView::create(row, 0));
        CWyStaticTextView text(CWyStaticTextView::create(row, 0));
        CWyGapView gap(CWyGapView::createSized(row, 1, 2, 3, 0));
        for (const CWyBaseView* w : std::initializer_list<const CWyBaseView*>{
                 &flip, &splitter, &scroll, &tree, &button, &icon, &text, &gap})
            EXPECT_TRUE(w->isBound());
    }
    // The counts also include the creation of the row, which goes through the same slots as the
    // wrappers.
    for (unsigned entry : {158u, 159u, 160u, 165u, 190u, 191u, 209u, 210u, 212u, 271u, 541u})
        EXPECT_EQ(CallsTo("TarvViewUserInterface", entry), 1u) << entry;
    // Eight views a round over two rounds make 16 children. The wrappers of a round are destroyed
    // at its end without taking their views along.
    EXPECT_EQ(views::ChildrenOf(row).size(), 16u) << "the wrappers went, the views stay";
}

// The console's side of its category tree: labels by node, the nodes it was told of, and the
// pane it shows for each.
struct Console {
    std::map<int32_t, std::string> labels;
    std::vector<int32_t> chosen;
    // Not owned. It points to the fixture's flip container and must be set before a node is
    // chosen, because Chosen uses it unchecked.
    CWyFlipContainerView* panes = nullptr;
    // Several nodes may share a position: "Files" and "Tokens" both stand for 0, the list frame.
    std::map<int32_t, int32_t> paneOf; // node -> position in the flip container

    static TarvText Label(int32_t node, void* client) {
        auto* self = static_cast<Console*>(client);
        auto it = self->labels.find(node);
        // A node without a label answers null instead of an empty text.
        if (it == self->labels.end()) return nullptr;
        CHxText text = Utf8Text(it->second);
        // The result is used after the local CHxText has ended, so the handle is taken out with
        // Handover and not lent with Text.
        TarvText out = text.Handover();
        return out;
    }
    static void Chosen(int32_t node, void* client) {
        auto* self = static_cast<Console*>(client);
        self->chosen.push_back(node);
        // Choosing "Time Stamp Servers" looks up position 1 and brings up the summary. For a node
        // missing from the map, operator[] adds it with 0, so the first pane would be shown.
        self->panes->flipProc0(self->paneOf[node]);
    }
};

// Builds the console's window contents once for the tests below: a splitter with the category tree
// at the side, the panes in a flip container above and a scrolled page below. The wrappers are
// members, so they stay bound during the test, and the console record serves as the client of the
// tree's callbacks.
struct ConsoleTree : ViewClasses {
    void SetUp() override {
        // Has to come first: it boots the host and makes the pane that the splitter is created in.
        ViewClasses::SetUp();
        console.panes = &flip;
        splitter.attachHandle(CWySplitterView::create(pane, 0));
        // The two numbers differ so that a mix-up shows: 175 is read back as the vertical position
        // and 150 as the horizontal one.
        splitter.splitterProc9(175);
        splitter.splitterProc10(150);

        tree.attachHandle(CWyTreeViewClass::create(splitter.getHandle(), 0, 0));
        // Being created in the splitter does not say which part a view fills. Entries 2, 5 and 7
        // assign the side, upper and lower parts.
        splitter.splitterProc2(tree.getHandle());
        const int32_t root = tree.treeProc0(0);
        // The root node itself is not among the nodes shown: the list starts with its children at
        // depth 0.
        tree.treeProc33(root);
        ids = Add(root, "Digital IDs", 0);
        files = Add(ids, "Files", 0);
        tokens = Add(ids, "Tokens", 0);
        servers = Add(root, "Time Stamp Servers", 1);
        // One data word serves both callbacks, which cast it to Console. It is set before they
        // are, so neither can run with a null client.
        tree.treeProc88(&console);
        tree.treeProc34(&Console::Label);
        // Set after the nodes are added, when labels and paneOf are complete.
        tree.treeProc42(&Console::Chosen);
        tree.treeProc91(0);

        // The first pane: a list frame with its tool bar, then an HTML summary.
        flip.attachHandle(CWyFlipContainerView::create(splitter.getHandle(), 0));
        flip.containerProc6(3);
        flip.containerProc7(3);
        splitter.splitterProc5(flip.getHandle());
        // Created before the summary, so it takes position 0 in the flip container. The positions
        // given to Add rely on this order.
        frame.attachHandle(CWyTableContainerView::create1(flip.getHandle(), 0, 0));
        list.attachHandle(CWyListBoxView::create(frame.getHandle(), 0, 0));
        // The handle is not kept: the gap belongs to the frame and needs no wrapper to stay there.
        // The same goes for the tool bar below.
        CWyGapView::createSized(frame.getHandle(), 5, 5, -1, 0);
        CWyToolBarView::create(frame.getHandle(), WyToolBar::ByName("ViewClassTests:ToolBar"));
        // Second child of the flip container, hence position 1, the pane of "Time Stamp Servers".
        summary.attachHandle(CWyHTMLView::create(flip.getHandle(), 0));

        // The lower pane: a scroll view over a second flip container holding a page.
        scrollView = CWyScrollView::create(splitter.getHandle(), 0);
        // A wrapper for the set-up alone. It goes at the end of SetUp, and the view lives on under
        // the handle in scrollView.
        CWyScrollView scroll(scrollView);
        splitter.splitterProc7(scrollView);
        inner.attachHandle(CWyFlipContainerView::create(scrollView, 0));
        inner.viewProc13(1, 1);
        // Creating the container inside the scroll view is not enough. This call makes it the
        // content that ContentOf reads back.
        scroll.scrollProc2(inner.getHandle());
        page.attachHandle(CWyHTMLView::create(inner.getHandle(), 0));
        page.setPageUTF8("<p>Choose a category</p>");
    }
    int32_t Add(int32_t parent, const std::string& label, int32_t paneAt) {
        // The host chooses the node's number, so label and pane can be recorded only after this
        // call. Nodes with the same parent stand in the order they were added.
        int32_t node = tree.treeProc8(1, parent);
        console.labels[node] = label;
        console.paneOf[node] = paneAt;
        return node;
    }
    Console console;
    CWySplitterView splitter;
    CWyTreeViewClass tree;
    CWyFlipContainerView flip, inner;
    CWyTableContainerView frame;
    CWyListBoxView list;
    CWyHTMLView summary, page;
    TarvView scrollView = nullptr;
    int32_t ids = 0, files = 0, tokens = 0, servers = 0;
};

TEST_F(ConsoleTree, TheViewsStandWhereTheConsolePutThem) {
    // Read from the host's side and not through the wrapper, so the check does not depend on the
    // calls it is checking.
    views::SplitterPanes panes = views::PanesOf(splitter.getHandle());
    EXPECT_EQ(panes.side, tree.getHandle());
    EXPECT_EQ(panes.upper, flip.getHandle());
    EXPECT_EQ(panes.lower, scrollView);
    EXPECT_FALSE(panes.sideRight);
    EXPECT_EQ(std::make_pair(panes.vertical, panes.horizontal), std::make_pair(175, 150));
    EXPECT_EQ(splitter.splitterProc12(), 175);
    EXPECT_EQ(splitter.splitterProc13(), 150);
    EXPECT_EQ(views::ContentOf(scrollView), inner.getHandle());
    EXPECT_EQ(views::PageOf(page.getHandle()), "<p>Choose a category</p>");
    EXPECT_EQ(views::FindViews(frame.getHandle(), "gap").size(), 1u);
    EXPECT_EQ(views::FindViews(frame.getHandle(), "toolbar").size(), 1u);

    std::vector<std::string> shown;
    // One space for each level: " Files" is at depth 1, below "Digital IDs" at depth 0.
    for (const views::TreeNodeShown& n : views::Nodes(tree.getHandle()))
        shown.push_back(std::string(n.depth, ' ') + n.text);
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Digital IDs", " Files", " Tokens", "Time Stamp Servers"}));
    // The console's walk over a node's children.
    std::vector<int32_t> children;
    // With 0 the entry answers the first child of the node, with 1 the next sibling of the node
    // given. A result of 0 ends the walk, so 0 can't be the number of a real node.
    for (int32_t n = tree.treeProc10(0, ids); n; n = tree.treeProc10(1, n))
        children.push_back(n);
    EXPECT_EQ(children, (std::vector<int32_t>{files, tokens}));
    EXPECT_EQ(tree.treeProc101(ids), 0);
    // Changes what treeProc101 answers for this node from 0 to 1.
    tree.treeProc23(ids, 1, 0);
    EXPECT_EQ(tree.treeProc101(ids), 1);
    WyShowView(tree.getHandle());
    const std::string picture = views::Picture(pane);
    EXPECT_NE(picture.find("Tokens"), std::string::npos) << picture;
    EXPECT_NE(picture.find("data-class=\"tree\""), std::string::npos);
}

TEST_F(ConsoleTree, ANodeChosenByItsTextCallsTheConsoleOnce) {
    // Nothing is chosen at the start. The same entry answers 1 once a node is selected.
    EXPECT_EQ(tree.treeProc17(), 0);
    views::SelectNode(tree.getHandle(), "Time Stamp Servers");
    EXPECT_EQ(console.chosen, std::vector<int32_t>{servers});
    // The choice went from the host through the thunk to Chosen, which turned position 1 into the
    // second child, the summary.
    EXPECT_EQ(views::ShownChild(flip.getHandle()), summary.getHandle());
    EXPECT_EQ(tree.treeProc17(), 1);
    EXPECT_EQ(tree.treeProc16(), servers);

    views::SelectNode(tree.getHandle(), "Tokens");
    EXPECT_EQ(console.chosen, (std::vector<int32_t>{servers, tokens}));
    // "Tokens" has position 0, so the flip container goes back to the list frame.
    EXPECT_EQ(views::ShownChild(flip.getHandle()), frame.getHandle());
    // Selecting from the plug-in tells the console as well; a node already selected does not.
    tree.treeProc26(tokens, 1);
    tree.treeProc26(files, 1);
    EXPECT_EQ(console.chosen, (std::vector<int32_t>{servers, tokens, files}));
}

TEST_F(ConsoleTree, TheSixteenthBaseSlotCallsTreeEntryFifteenOnATreeOnly) {
    // The call goes through a base reference on purpose, to show that the tree replaces this
    // operation for callers that know only the base class.
    CWyBaseView& asBase = tree;
    // Bound to a view that is not a tree, as the counterpart: here the base table's entry 16 is
    // the one called.
    CWyBaseView plain(splitter.getHandle());
    Host::Get().ClearLogs();
    asBase.viewProc16(3);
    plain.viewProc16(4);
    EXPECT_EQ(CallsTo(views::kTreeProcsTable, 15), 1u);
    EXPECT_EQ(CallsTo(views::kBaseProcsTable, 16), 1u);
    EXPECT_EQ(views::Setting(tree.getHandle(), views::kTreeProcsTable, 15), 3);
    EXPECT_EQ(views::Setting(splitter.getHandle(), views::kBaseProcsTable, 16), 4);
}

TEST_F(ConsoleTree, AReleaseUnbindsEveryWrapperOfTheReleasedViewsAndNoOther) {
    CWyTreeViewClass second;
    // A second wrapper on the same tree view. It gets its own notification, which the count of 2
    // below shows.
    second.attachHandle(tree.getHandle());
    // Bound through the base class alone, to show that unbinding does not depend on the wrapper's
    // type.
    CWyBaseView listAgain(list.getHandle());

    views::ReleaseView(flip.getHandle()); // the pane, its list frame and summary
    for (const CWyBaseView* gone :
         std::initializer_list<const CWyBaseView*>{&flip, &frame, &list, &listAgain, &summary})
        EXPECT_FALSE(gone->isBound());
    // inner is a flip container too, but it lies under the scroll view and not under the released
    // one, so it stays bound with its page.
    for (const CWyBaseView* kept :
         std::initializer_list<const CWyBaseView*>{&splitter, &tree, &second, &inner, &page})
        EXPECT_TRUE(kept->isBound());
    EXPECT_EQ(views::NotificationCount(tree.getHandle()), 2u);

    views::ReleaseView(tree.getHandle());
    EXPECT_FALSE(tree.isBound());
    EXPECT_FALSE(second.isBound());
    // Releasing a child leaves its parent bound.
    EXPECT_TRUE(splitter.isBound());
    EXPECT_TRUE(page.isBound());
    Host::Get().ClearLogs();
    // The wrappers answer as if they had never been bound and don't pass the dead handle to the
    // host.
    EXPECT_EQ(tree.treeProc17(), 0);
    EXPECT_EQ(flip.flipProc0(1), 0);
    EXPECT_EQ(ViewCalls(), 0u);
}

TEST_F(ViewClasses, ControlThunksPassTheWrappersCurrentViewAndDataWord) {
    TarvView row = CWyTableContainerView::create1(pane, 0, 0);
    CWyPlatformPushButtonView button(CWyPlatformPushButtonView::create(row, TarvFourCC("clse")));
    TarvView shown = CWyStaticTextView::create(row, 0), later = CWyStaticTextView::create(row, 0);
    TarvView iconView = CWyStaticIconView::create(row, 0);

    // Through the base class, the button's and the text's entry 0 take the title.
    CWyBaseView& asBase = button;
    // The title travels as an integer that holds the text handle. The temporary text lives until
    // the end of the whole statement, so the handle is still valid during the call.
    asBase.viewProc29(reinterpret_cast<intptr_t>(Utf8Text("Close").Text()));
    EXPECT_EQ(views::TitleOf(button.getHandle()), "Close");
    EXPECT_EQ(CallsTo(views::kPushButtonProcsTable, 0), 1u);
    // The base entry must stay unused: the button's override replaces it and does not run in
    // addition to it.
    EXPECT_EQ(CallsTo(views::kBaseProcsTable, 29), 0u);

    Heard pressed;
    button.setButtonProc(&Heard::Proc);
    button.setButtonProcData(&pressed); // set after the procedure: read at the call
    // Found by the title set above. The press arrives as event 0 with the button's own view.
    EXPECT_TRUE(views::PressPushButton(pane, "Close"));
    EXPECT_EQ(pressed.calls, (std::vector<Heard::Call>{{button.getHandle(), &pressed, 0}}));

    // A procedure set before binding reaches the host only through a later set call.
    CWyStaticTextView text;
    Heard heard;
    text.setTextProc1(&Heard::Proc);
    text.setTextProcData1(&heard);
    text.attachHandle(shown);
    // Binding alone does not install the kept procedure. The host has none in slot 1 and throws.
    EXPECT_THROW(views::CallBack(shown, 1), std::invalid_argument);
    // The same procedure again, but now the wrapper is bound, so the set call reaches the host.
    text.setTextProc1(&Heard::Proc);
    static_cast<CWyBaseView&>(text).viewProc29(
        reinterpret_cast<intptr_t>(Utf8Text("Import settings").Text()));
    EXPECT_EQ(views::TitleOf(shown), "Import settings");
    // Slot 1 with event 2: the procedure answers 40 + 2, and the thunk returns it unchanged.
    EXPECT_EQ(views::CallBack(shown, 1, 2), 42);
    // Bound to another view, the thunk still installed in the first passes the new one.
    text.attachHandle(later);
    // The host calls on the first view, yet the record holds the second, because the thunk takes
    // the view from the wrapper at the time of the call.
    EXPECT_EQ(views::CallBack(shown, 1, 3), 43);
    EXPECT_EQ(heard.calls, (std::vector<Heard::Call>{{shown, &heard, 2}, {later, &heard, 3}}));

    // Each icon slot has its own entries, procedure and data word.
    CWyStaticIconView icon(iconView);
    // One recorder for each slot, so a data word passed to the wrong slot lands in the wrong
    // recorder.
    Heard slots[3];
    using Setter = void (CWyStaticIconView::*)(TarvViewControlProc);
    using DataSetter = void (CWyStaticIconView::*)(void*);
    const std::vector<std::pair<Setter, DataSetter>> setters = {
        {&CWyStaticIconView::setIconProc1, &CWyStaticIconView::setIconProcData1},
        {&CWyStaticIconView::setIconProc2, &CWyStaticIconView::setIconProcData2},
        {&CWyStaticIconView::setIconProc3, &CWyStaticIconView::setIconProcData3}};
    // All three slots are set before the first one is called. If they shared storage, the last
    // setting would have replaced the others and the loop below would fail.
    for (int k = 0; k < 3; ++k) {
        (icon.*setters[k].first)(&Heard::Proc);
        (icon.*setters[k].second)(&slots[k]);
    }
    for (int k = 0; k < 3; ++k) {
        // The host counts the slots from 1. For k = 2 it calls slot 3 with event 20 and gets 60.
        EXPECT_EQ(views::CallBack(iconView, k + 1, 10 * k), 40 + 10 * k) << k;
        EXPECT_EQ(slots[k].calls, (std::vector<Heard::Call>{{iconView, &slots[k], 10 * k}})) << k;
    }
    // The icon is looked up through the host's table directly, as no wrapper is needed for it.
    TarvRtkIcon named = HostEntry<TarvUiUserInterface::IconByNameProc>(
        gTarvViewUserInterfaceHFT, TarvUiUserInterface::kIconByName)("SecSettings_Lg_N.png");
    icon.iconProc0(named);
    EXPECT_EQ(views::IconOf(iconView), "SecSettings_Lg_N.png");
}

// A view must never call a wrapper that is gone: the destructor takes the thunk out of every
// view still alive (the one it was set on and any bound earlier), and leaves released ones be.
TEST_F(ViewClasses, AGoneWrappersThunksLeaveTheLiveViews) {
    TarvView row = CWyTableContainerView::create1(pane, 0, 0);
    // The handles are declared outside the block, because the views are still asked about after
    // their wrappers are gone.
    const TarvView button = CWyPlatformPushButtonView::create(row, TarvFourCC("clse"));
    const TarvView first = CWyStaticTextView::create(row, 0),
                   second = CWyStaticTextView::create(row, 0);
    const TarvView released = CWyStaticIconView::create(row, 0);
    Heard heard;
    {
        CWyPlatformPushButtonView b(button);
        b.setButtonProc(&Heard::Proc);
        b.setButtonProcData(&heard);
        CWyStaticTextView text(first);
        text.setTextProc2(&Heard::Proc);
        text.setTextProcData2(&heard);
        // The first view keeps its thunk after this, so from the next set call on two live views
        // lead to this one wrapper.
        text.attachHandle(second);
        text.setTextProc2(&Heard::Proc);
        CWyStaticIconView icon(released);
        icon.setIconProc1(&Heard::Proc);
        // Released while its wrapper still exists, so the wrapper is already unbound when its
        // destructor runs.
        views::ReleaseView(released);
        // No event is given, which counts as 0 and answers 40. The view recorded is the second,
        // the one bound now.
        EXPECT_EQ(views::CallBack(first, 2), 40);
        EXPECT_EQ(heard.calls, (std::vector<Heard::Call>{{second, &heard, 0}}));
    }
    // The host throws when the slot holds no procedure, which proves the thunk was taken out. A
    // thunk left behind would run on a destroyed wrapper.
    EXPECT_THROW(views::CallBack(button, 1), std::invalid_argument);
    EXPECT_THROW(views::CallBack(first, 2), std::invalid_argument);
    EXPECT_THROW(views::CallBack(second, 2), std::invalid_argument);
    // Without a procedure the button sends its command instead.
    EXPECT_FALSE(views::PressButtonView(button));
    // The release notification is gone too, so a later release of the view can't reach the wrapper
    // either.
    EXPECT_EQ(views::NotificationCount(first), 0u);
}

TEST_F(ViewClasses, ASizedGapMakesItsFourCallsInOrder) {
    TarvView row = CWyTableContainerView::create1(pane, 0, 0);
    // Drops the row's creation, so that the log holds the calls of createSized alone.
    Host::Get().ClearLogs();
    TarvView gap = CWyGapView::createSized(row, 5, 5, -1, 0);
    ASSERT_NE(gap, nullptr);
    std::vector<unsigned> entries;
    // Only the gap's own table is looked at. Fetching that table is a call to another table and
    // would disturb the sequence.
    for (auto& c : Host::Get().Calls())
        if (c.table == views::kGapProcsTable) entries.push_back(c.entry);
    EXPECT_EQ(entries, (std::vector<unsigned>{0, 1, 2, 3}));
    EXPECT_EQ(views::ParentOf(gap), row);
    // The three numbers go to entries 1, 2 and 3 in the order of the arguments: 5, 5 and -1.
    const std::vector<std::pair<unsigned, int32_t>> values = {{1, 5}, {2, 5}, {3, -1}};
    for (auto& [entry, value] : values)
        EXPECT_EQ(views::Setting(gap, views::kGapProcsTable, entry), value) << entry;
    // Entry 487 is the call that attaches a release notification when a wrapper is bound.
    // createSized works on the plain handle.
    EXPECT_EQ(CallsTo("TarvViewUserInterface", 487), 0u) << "no wrapper was bound";
    CWyGapView wrapper(gap);
    EXPECT_EQ(wrapper.gapProc1(8), 5); // the former width
    EXPECT_EQ(views::Setting(gap, views::kGapProcsTable, 1), 8);
}

} // namespace
