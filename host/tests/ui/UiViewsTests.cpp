// The viewer's views: release order and notifications that detach while they run, handles the
// view procedures refuse, the selection array in host memory, and tool bars that outlive a
// host.
#include "UiTestSupport.h"

#include "text/HostTexts.h"
#include "ui/views/Views.h"

#include <TarvViewsHFT.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace uitest;
namespace views = tarv::host::ui::views;

namespace {

template <class F> F Ui(unsigned n) {
    return TarvEntry<F>(Host::Get().Find("TarvViewUserInterface")->Hft(), n);
}
template <class F> F Tool(unsigned n) {
    return TarvEntry<F>(Host::Get().Find("TarvView")->Hft(), n);
}
TarvViewProcs Procs(unsigned entry) {
    return Ui<TarvViewUI::ProcsProc>(entry)();
}
template <class F> F In(unsigned table, unsigned n) {
    return TarvViewEntry<F>(Procs(table), n);
}

TarvView Table(TarvView parent) {
    return In<TarvViewTable::Create1Proc>(TarvViewUI::kTableProcs, TarvViewTable::kCreate1)(
        parent, 0, 0);
}
TarvView List(TarvView parent) {
    return In<TarvViewList::CreateProc>(TarvViewUI::kListBoxProcs, TarvViewList::kCreate)(
        parent, 0, 0);
}
TarvView HTML(TarvView parent) {
    return In<TarvViewHTML::CreateProc>(TarvViewUI::kHTMLProcs, TarvViewHTML::kCreate)(parent,
                                                                                       0);
}

// A listener that records what it hears and may detach itself or another listener.
struct Listener {
    std::string name;
    std::vector<std::string>* heard;
    TarvView detachFrom = nullptr;
    Listener* detachOther = nullptr;

    static void Proc(void* data, TarvView view, void* client) {
        auto* self = static_cast<Listener*>(client);
        EXPECT_EQ(data, nullptr);
        self->heard->push_back(self->name);
        EXPECT_TRUE(views::IsLiveView(view)); // still alive while it is told
        auto detach = Ui<TarvViewUI::DetachNotifyProc>(TarvViewUI::kDetachNotify);
        if (self->detachFrom) detach(view, 1, &Proc, self);
        if (self->detachOther) detach(view, 1, &Proc, self->detachOther);
    }
    void Attach(TarvView view, int32_t selector = 1) {
        Ui<TarvViewUI::AttachNotifyProc>(TarvViewUI::kAttachNotify)(view, selector, &Proc, this);
    }
};

struct UiViews : ::testing::Test {
    void SetUp() override {
        Boot();
        pane = views::NewPane("pane");
    }
    TarvView pane = nullptr;
};

TEST_F(UiViews, ChildrenGoFirstAndEveryNotificationIsSentOnce) {
    std::vector<std::string> heard;
    TarvView table = Table(pane);
    TarvView list = List(table);
    Listener onPane{"pane", &heard}, onTable{"table", &heard}, onList{"list", &heard};
    Listener other{"other selector", &heard};
    onPane.Attach(pane);
    onTable.Attach(table);
    onList.Attach(list);
    other.Attach(list, 2);
    size_t before = views::LiveViews();
    views::ReleaseView(pane);
    EXPECT_EQ(heard, (std::vector<std::string>{"list", "table", "pane"}));
    EXPECT_EQ(views::LiveViews(), before - 3);
    for (TarvView v : {pane, table, list})
        EXPECT_FALSE(views::IsLiveView(v));
}

TEST_F(UiViews, AListenerMayDetachItselfOrOneStillToCome) {
    std::vector<std::string> heard;
    TarvView table = Table(pane);
    Listener second{"second", &heard};
    Listener first{"first", &heard, table, &second};
    Listener third{"third", &heard};
    first.Attach(table);
    second.Attach(table);
    third.Attach(table);
    views::ReleaseView(table);
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(views::ChildrenOf(pane), std::vector<TarvView>{});
}

TEST_F(UiViews, DetachingTakesTheFirstMatchOnlyAndNothingFromADeadView) {
    std::vector<std::string> heard;
    TarvView table = Table(pane);
    Listener twice{"twice", &heard};
    twice.Attach(table);
    twice.Attach(table);
    auto detach = Ui<TarvViewUI::DetachNotifyProc>(TarvViewUI::kDetachNotify);
    detach(table, 1, &Listener::Proc, &twice);
    EXPECT_EQ(views::NotificationCount(table), 1u);
    views::ReleaseView(table);
    EXPECT_EQ(heard, std::vector<std::string>{"twice"});
    EXPECT_EQ(RaisedBy([&] { detach(table, 1, &Listener::Proc, &twice); }), 0u);
}

TEST_F(UiViews, TheViewProceduresRefuseHandlesTheyDoNotServe) {
    TarvView table = Table(pane);
    TarvView list = List(table);
    TarvView html = HTML(table);
    Listener l{"l", nullptr};
    auto rows = In<TarvViewList::AppendRowProc>(TarvViewUI::kListBoxProcs,
                                                TarvViewList::kAppendRow);
    TarvListRow row = rows(list);
    TarvView other = List(table);
    TarvView dead = HTML(pane);
    views::ReleaseView(dead);
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"a notification on a dead view", [&] { l.Attach(dead); }},
        {"a procedure on a dead view",
         [&] { In<TarvViewShape::WordProc>(TarvViewUI::kBaseProcs, 5)(dead, 1); }},
        {"a list entry on an HTML view", [&] { rows(html); }},
        {"a container entry on a list",
         [&] { In<TarvViewShape::WordProc>(TarvViewUI::kContainerProcs, 6)(list, 3); }},
        {"a list inside a list", [&] { List(list); }},
        {"another list's row",
         [&] {
             In<TarvViewList::RowProc>(TarvViewUI::kListBoxProcs, TarvViewList::kSelectRow)(
                 other, row);
         }},
        {"no place for the selection",
         [&] { In<TarvViewList::SelectionProc>(TarvViewUI::kListBoxProcs, 5)(list, nullptr); }},
        {"no rectangle",
         [&] { In<TarvViewBase::SetFrameProc>(TarvViewUI::kBaseProcs, 0)(list, nullptr); }},
        {"a tool-bar view without a tool bar",
         [&] {
             In<TarvViewToolBar::CreateProc>(TarvViewUI::kToolBarViewProcs, 1)(
                 table, nullptr, 0, 0, 0, 0);
         }},
    };
    for (auto& [what, call] : refused)
        EXPECT_EQ(RaisedBy(call), kTarvViewsErrParameter) << what;
}

TEST_F(UiViews, TheSelectionArrayIsHostMemoryInSelectionOrder) {
    TarvView list = List(Table(pane));
    auto append = In<TarvViewList::AppendRowProc>(TarvViewUI::kListBoxProcs, 3);
    auto select = In<TarvViewList::RowProc>(TarvViewUI::kListBoxProcs, 6);
    auto selection = In<TarvViewList::SelectionProc>(TarvViewUI::kListBoxProcs, 5);
    TarvListRow a = append(list), b = append(list), c = append(list);
    (void)b;
    TarvListRow sentinel = a;
    TarvListRow* out = &sentinel;
    size_t blocks = Host::Get().LiveBlocks();
    EXPECT_EQ(selection(list, &out), 0);
    EXPECT_EQ(out, &sentinel); // nothing stored
    EXPECT_EQ(Host::Get().LiveBlocks(), blocks);

    select(list, c);
    select(list, a);
    select(list, c); // already selected
    ASSERT_EQ(selection(list, &out), 2);
    EXPECT_EQ(std::vector<TarvListRow>(out, out + 2), (std::vector<TarvListRow>{c, a}));
    EXPECT_EQ(Host::Get().LiveBlocks(), blocks + 1);
    Host::Get().Free(out);
    EXPECT_EQ(views::SelectedRows(list), (std::vector<size_t>{2, 0}));
}

TEST_F(UiViews, ToolBarsRefuseDuplicatesAndOutliveTheHostWithoutTheirProcedures) {
    const char* name = "UiViewsTests:ToolBar";
    auto newBar = Tool<TarvViewTools::NewToolBarProc>(TarvViewTools::kNewToolBar);
    auto newButton = Tool<TarvViewTools::NewButtonProc>(TarvViewTools::kNewButton);
    auto add = Tool<TarvViewTools::AddButtonProc>(TarvViewTools::kAddButton);
    auto label = Tool<TarvViewTools::SetButtonLabelProc>(TarvViewTools::kSetButtonLabel);
    auto setExecute = Tool<TarvViewTools::SetProcProc>(TarvViewTools::kSetExecuteProc);

    TarvToolBar bar = newBar(name);
    TarvToolBar second = newBar("UiViewsTests:Second");
    TarvToolButton go = newButton("UiViewsTests:Go", 0, 1, 0);
    add(bar, go, 0, 0);
    TarvText text = tarv::host::text::NewText(u"Go");
    label(go, text, 1000);
    tarv::host::text::DestroyText(text); // the label is a copy
    static int pressed = 0;
    TarvToolButtonExecuteProc run = [](TarvToolButton, void*) { ++pressed; };
    setExecute(go, reinterpret_cast<TarvCallback>(run), nullptr);
    EXPECT_TRUE(views::PressButton(bar, "UiViewsTests:Go"));

    EXPECT_EQ(RaisedBy([&] { newBar(name); }), kTarvViewsErrParameter);
    EXPECT_EQ(RaisedBy([&] { add(second, go, 0, 0); }), kTarvViewsErrParameter);
    TarvToolButton twin = newButton("UiViewsTests:Go", 0, 1, 0);
    EXPECT_EQ(RaisedBy([&] { add(bar, twin, 0, 0); }), kTarvViewsErrParameter);
    add(second, twin, 0, 0); // the name is free on the other bar

    Boot();
    EXPECT_EQ(views::FindToolBar(name), bar);
    EXPECT_EQ(Tool<TarvViewTools::ToolBarByNameProc>(TarvViewTools::kToolBarByName)(name), bar);
    EXPECT_EQ(Tool<TarvViewTools::ButtonByNameProc>(TarvViewTools::kButtonByName)(
                  bar, "UiViewsTests:Go"),
              go);
    EXPECT_EQ(views::ButtonLabel(bar, "UiViewsTests:Go"), "Go");
    EXPECT_FALSE(views::ButtonHasProcs(bar, "UiViewsTests:Go"));
    EXPECT_FALSE(views::PressButton(bar, "UiViewsTests:Go"));
    EXPECT_EQ(pressed, 1);
}

// The other entries serve the same tool bars: a titled bar, a button named by its atom, its
// test procedure and tip.
TEST_F(UiViews, TitledToolBarsAndAtomNamedButtons) {
    const char* name = "UiViewsTests:Titled";
    TarvText title = tarv::host::text::NewText(u"");
    TarvToolBar bar = Tool<TarvViewToolsEx::NewTitledToolBarProc>(TarvViewToolsEx::kNewTitledToolBar)(name, title);
    EXPECT_EQ(RaisedBy([&] {
                  Tool<TarvViewToolsEx::NewTitledToolBarProc>(TarvViewToolsEx::kNewTitledToolBar)(name, title);
              }),
              kTarvViewsErrParameter);
    tarv::host::text::DestroyText(title);
    TarvToolButton b = Tool<TarvViewToolsEx::NewAtomButtonProc>(TarvViewToolsEx::kNewAtomButton)(
        tarv::host::Host::Get().Atom("UiViewsTests:Props"), 0, 1, 0);
    Tool<TarvViewTools::AddButtonProc>(TarvViewToolsEx::kAddButtonTo)(bar, b, 0, 0);
    Tool<TarvViewToolsEx::SetButtonTipProc>(TarvViewToolsEx::kSetButtonTip)(b, "Show it");
    Tool<TarvViewToolsEx::SetButtonHelpKindProc>(TarvViewToolsEx::kSetButtonHelpKind)(b, 3);
    static int answer = 0;
    TarvToolButtonEnabledProc test = [](TarvToolButton, void*) -> TarvBool32 { return answer; };
    Tool<TarvViewTools::SetProcProc>(TarvViewToolsEx::kSetTestProc)(b, reinterpret_cast<TarvCallback>(test), nullptr);
    EXPECT_EQ(views::ButtonNames(bar), std::vector<std::string>{"UiViewsTests:Props"});
    EXPECT_EQ(views::ButtonTip(bar, "UiViewsTests:Props"), "Show it");
    EXPECT_FALSE(views::ButtonEnabled(bar, "UiViewsTests:Props"));
    answer = 1;
    EXPECT_TRUE(views::ButtonEnabled(bar, "UiViewsTests:Props"));
    // The marked state: unmarked without a procedure, then the procedure's answer.
    EXPECT_FALSE(views::ButtonMarked(bar, "UiViewsTests:Props"));
    static int marked = 1;
    TarvToolButtonMarkedProc state = [](TarvToolButton, void* client) -> TarvBool32 {
        return client == &marked ? marked : 0;
    };
    Tool<TarvViewTools::SetProcProc>(TarvViewTools::kSetMarkedProc)(b, reinterpret_cast<TarvCallback>(state), &marked);
    EXPECT_TRUE(views::ButtonMarked(bar, "UiViewsTests:Props"));
    marked = 0;
    EXPECT_FALSE(views::ButtonMarked(bar, "UiViewsTests:Props"));
}

TEST_F(UiViews, TheClassTablesStayTheSameAcrossHosts) {
    std::vector<TarvViewProcs> first;
    for (unsigned e : {158u, 159u, 160u, 501u, 504u, 542u})
        first.push_back(Procs(e));
    Boot();
    std::vector<TarvViewProcs> again;
    for (unsigned e : {158u, 159u, 160u, 501u, 504u, 542u})
        again.push_back(Procs(e));
    EXPECT_EQ(first, again);
    // Views of the old host are gone; the new host starts with none.
    EXPECT_EQ(views::LiveViews(), 0u);
}

} // namespace
