// The viewer's further view classes through their procedure tables, as the plug-in calls them:
// a console-like tree of splitter, tree, flip containers, scroll view, list, HTML and tool-bar
// views, push button and gap, released children first; the tree's nodes, selection and
// procedures; the procedures of push buttons, static icons and texts; what each table refuses;
// and pictures of the views read back with an independent XML parser.
#include "UiTestSupport.h"

#include "text/HostTexts.h"
#include "ui/views/Views.h"

#include <TarvViewClassesHFT.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace uitest;
namespace views = tarv::host::ui::views;

namespace {

TarvViewProcs Procs(unsigned entry) {
    return TarvEntry<TarvViewUI::ProcsProc>(Host::Get().Find("TarvViewUserInterface")->Hft(),
                                            entry)();
}
template <class F> F In(unsigned table, unsigned n) {
    return TarvViewEntry<F>(Procs(table), n);
}
int32_t Word(unsigned table, unsigned n, TarvView v, int32_t value) {
    return In<TarvViewShape::WordProc>(table, n)(v, value);
}
// A view made through the one-word creation entry n of a table.
TarvView Make(unsigned table, unsigned n, TarvView parent, int32_t word = 0) {
    return In<TarvView (*)(TarvView, int32_t)>(table, n)(parent, word);
}

using namespace TarvViewUI;
namespace Sp = TarvViewSplitter;
namespace Tr = TarvViewTree;

// The plug-in side of a tree: labels by node and the nodes it was told were chosen.
struct Console {
    std::vector<std::pair<int32_t, std::string>> labels;
    std::vector<int32_t> chosen;

    static TarvText Label(int32_t node, void* client) {
        for (auto& [n, text] : static_cast<Console*>(client)->labels)
            if (n == node)
                return tarv::host::text::NewText(std::u16string(text.begin(), text.end()));
        return nullptr;
    }
    static void Chosen(int32_t node, void* client) {
        static_cast<Console*>(client)->chosen.push_back(node);
    }
};

struct Controls {
    std::vector<std::string> heard;
    static int32_t Proc(TarvView view, void* client, int32_t event) {
        auto* self = static_cast<Controls*>(client);
        self->heard.push_back(views::ClassOf(view) + " " + std::to_string(event));
        return 7;
    }
    static int32_t Other(TarvView, void* client, int32_t) {
        static_cast<Controls*>(client)->heard.push_back("other");
        return 8;
    }
};

struct Released {
    std::vector<std::string>* order;
    static void Proc(void*, TarvView view, void* client) {
        static_cast<Released*>(client)->order->push_back(views::ClassOf(view));
    }
};

struct UiViewClasses : ::testing::Test {
    void SetUp() override {
        Boot();
        pane = views::NewPane("console");
    }
    TarvView Tree(TarvView parent) {
        TarvView t = In<Tr::CreateProc>(kTreeProcs, Tr::kCreate)(parent, 0, 0);
        In<Tr::SetClientProc>(kTreeProcs, Tr::kSetClient)(t, &console);
        In<Tr::SetLabelProcProc>(kTreeProcs, Tr::kSetLabelProc)(t, &Console::Label);
        In<Tr::SetChosenProcProc>(kTreeProcs, Tr::kSetChosenProc)(t, &Console::Chosen);
        return t;
    }
    int32_t Node(TarvView tree, int32_t parent, const std::string& label) {
        int32_t n = In<Tr::InsertChildProc>(kTreeProcs, Tr::kInsertChild)(tree, 1, parent);
        console.labels.push_back({n, label});
        return n;
    }
    void Title(unsigned table, TarvView v, const char16_t* text) {
        TarvText t = tarv::host::text::NewText(text);
        In<TarvViewControl::SetTextProc>(table, 0)(v, t);
        tarv::host::text::DestroyText(t); // the view keeps a copy
    }
    TarvView pane = nullptr;
    Console console;
};

TEST_F(UiViewClasses, AConsoleTreeHoldsItsPanesAndGoesChildrenFirst) {
    TarvView outer = In<TarvViewTable::Create2Proc>(kTableProcs, TarvViewTable::kCreate2)(pane, 0);
    Host::Get().RecordCalls(true);
    TarvView splitter = Make(kSplitterProcs, Sp::kCreate, outer);
    EXPECT_EQ(Word(kSplitterProcs, Sp::kSetVerticalBar, splitter, 175), 170);
    EXPECT_EQ(Word(kSplitterProcs, Sp::kSetHorizontalBar, splitter, 150), 170);
    TarvView tree = Tree(splitter);
    TarvView top = Make(kFlipProcs, TarvViewFlip::kCreate, splitter);
    TarvView scroll = Make(kScrollProcs, TarvViewScroll::kCreate, splitter);
    auto pane3 = [&](unsigned n, TarvView child) {
        return In<Sp::SetPaneProc>(kSplitterProcs, n)(splitter, child);
    };
    EXPECT_EQ(pane3(Sp::kSetSide, tree), 0);
    pane3(Sp::kSetUpper, top);
    pane3(Sp::kSetLower, scroll);
    TarvView bottom = Make(kFlipProcs, TarvViewFlip::kCreate, scroll);
    In<TarvViewBase::SetStretchProc>(kBaseProcs, TarvViewBase::kSetStretch)(bottom, 1, 1);
    In<TarvViewScroll::SetContentProc>(kScrollProcs, TarvViewScroll::kSetContent)(scroll, bottom);
    TarvView html = Make(kHTMLProcs, TarvViewHTML::kCreate, bottom);
    TarvView list = In<TarvViewList::CreateProc>(kListBoxProcs, TarvViewList::kCreate)(top, 0, 0);
    TarvView row =
        In<TarvViewTable::Create1Proc>(kTableProcs, TarvViewTable::kCreate1)(outer, 0, 0);
    TarvView gap = Make(kGapProcs, TarvViewGap::kCreate, row);
    for (unsigned n : {1u, 2u, 3u})
        Word(kGapProcs, n, gap, n == 3 ? -1 : 5);
    TarvView close = Make(kPushButtonProcs, TarvViewPushButton::kCreate, row, TarvFourCC("clse"));

    const views::SplitterPanes p = views::PanesOf(splitter);
    EXPECT_EQ(p.side, tree);
    EXPECT_EQ(p.upper, top);
    EXPECT_EQ(p.lower, scroll);
    EXPECT_FALSE(p.sideRight);
    EXPECT_EQ(Word(kSplitterProcs, Sp::kVerticalBar, splitter, 0), 175);
    EXPECT_EQ(Word(kSplitterProcs, Sp::kHorizontalBar, splitter, 0), 150);
    EXPECT_EQ(views::ContentOf(scroll), bottom);
    EXPECT_EQ(views::ParentOf(html), bottom);
    EXPECT_EQ(views::Setting(gap, views::kGapProcsTable, 3), -1);
    EXPECT_EQ(views::Setting(close, views::kPushButtonProcsTable, TarvViewPushButton::kCreate),
              TarvFourCC("clse"));
    EXPECT_EQ(Host::Get().CallsTo(views::kGapProcsTable, 1).size(), 1u);
    // The flip container is a container: the container table serves it.
    EXPECT_EQ(Word(kContainerProcs, TarvViewContainer::kChildCount, top, 0), 1);
    // The side pane moves to the right through its right-to-left entry.
    pane3(Sp::kSetSideRTL, tree);
    EXPECT_TRUE(views::PanesOf(splitter).sideRight);

    std::vector<std::string> order;
    std::vector<Released> listeners(12, Released{&order});
    const TarvView watched[] = {splitter, tree, top, scroll, bottom, html, list, gap, close, outer};
    for (size_t i = 0; i < std::size(watched); ++i)
        TarvEntry<AttachNotifyProc>(Host::Get().Find("TarvViewUserInterface")->Hft(),
                                    kAttachNotify)(watched[i], 1, &Released::Proc, &listeners[i]);
    views::ReleaseView(outer);
    EXPECT_EQ(order, (std::vector<std::string>{"tree", "list", "flip", "html", "flip", "scroll",
                                               "splitter", "gap", "button", "table"}));
    for (TarvView v : watched)
        EXPECT_FALSE(views::IsLiveView(v));
}

TEST_F(UiViewClasses, TreeNodesSelectionAndTheProceduresTheyCall) {
    TarvView tree = Tree(pane);
    const int32_t root = In<Tr::RootProc>(kTreeProcs, Tr::kRoot)(tree, 0);
    EXPECT_EQ(root, 1);
    const int32_t ids = Node(tree, root, "Digital IDs");
    const int32_t files = Node(tree, ids, "Files");
    const int32_t tokens = Node(tree, ids, "Tokens");
    const int32_t servers = Node(tree, root, "Time Stamp Servers");
    auto relative = In<Tr::RelativeProc>(kTreeProcs, Tr::kRelative);
    EXPECT_EQ(relative(tree, 0, ids), files);
    EXPECT_EQ(relative(tree, 1, files), tokens);
    EXPECT_EQ(relative(tree, 1, tokens), 0);
    EXPECT_EQ(relative(tree, 2, tokens), ids);
    EXPECT_EQ(relative(tree, 0, servers), 0);

    // The user chooses by label: that node alone is selected and told once.
    auto select = In<Tr::SelectProc>(kTreeProcs, Tr::kSelect);
    select(tree, servers, 1);
    EXPECT_EQ(console.chosen, std::vector<int32_t>{servers});
    select(tree, servers, 1); // already selected: not told again
    views::SelectNode(tree, "Tokens");
    EXPECT_EQ(console.chosen, (std::vector<int32_t>{servers, tokens}));
    EXPECT_EQ(views::SelectedNodes(tree), std::vector<int32_t>{tokens});
    EXPECT_EQ(In<Tr::SelectedProc>(kTreeProcs, Tr::kSelected)(tree), tokens);
    EXPECT_EQ(In<Tr::SelectedProc>(kTreeProcs, Tr::kSelectedCount)(tree), 1);
    EXPECT_THROW(views::SelectNode(tree, "Keychains"), std::invalid_argument);

    auto expand = In<Tr::ExpandProc>(kTreeProcs, Tr::kExpand);
    auto expanded = In<Tr::NodeProc>(kTreeProcs, Tr::kIsExpanded);
    EXPECT_EQ(expanded(tree, ids), 0);
    expand(tree, ids, 1, 0);
    EXPECT_EQ(expanded(tree, ids), 1);
    std::vector<std::string> shown;
    for (const views::TreeNodeShown& n : views::Nodes(tree))
        shown.push_back(std::string(n.depth, ' ') + n.text + (n.selected ? " *" : ""));
    EXPECT_EQ(shown, (std::vector<std::string>{"Digital IDs", " Files", " Tokens *",
                                               "Time Stamp Servers"}));

    // Clearing under a node, then removing one with what it holds.
    select(tree, servers, 1);
    In<Tr::NodeProc>(kTreeProcs, Tr::kClearSelection)(tree, ids);
    EXPECT_EQ(views::SelectedNodes(tree), std::vector<int32_t>{servers});
    select(tree, files, 1);
    In<Tr::NodeProc>(kTreeProcs, Tr::kDelete)(tree, ids);
    EXPECT_EQ(views::SelectedNodes(tree), std::vector<int32_t>{servers});
    ASSERT_EQ(views::Nodes(tree).size(), 1u);
    EXPECT_EQ(In<Tr::InsertChildProc>(kTreeProcs, Tr::kInsertChild)(tree, 1, root), 6)
        << "numbers are not given twice";

    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"the root removed", [&] { In<Tr::NodeProc>(kTreeProcs, Tr::kDelete)(tree, root); }},
        {"a node removed before", [&] { select(tree, files, 1); }},
        {"a node never made", [&] { expand(tree, 99, 1, 0); }},
        {"a fourth relation", [&] { relative(tree, 3, servers); }},
        {"a tree entry on a pane", [&] { In<Tr::RootProc>(kTreeProcs, Tr::kRoot)(pane, 0); }},
    };
    for (auto& [what, call] : refused)
        EXPECT_EQ(RaisedBy(call), kTarvViewsErrParameter) << what;
}

TEST_F(UiViewClasses, ALabelIsTheHostsTextAndALabelOfNoneIsEmpty) {
    TarvView tree = Tree(pane);
    Node(tree, 1, "Named");
    In<Tr::InsertChildProc>(kTreeProcs, Tr::kInsertChild)(tree, 1, 1); // no label
    const size_t texts = tarv::host::text::LiveTexts();
    std::vector<std::string> labels;
    for (const views::TreeNodeShown& n : views::Nodes(tree))
        labels.push_back(n.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"Named", ""}));
    EXPECT_EQ(tarv::host::text::LiveTexts(), texts) << "the host destroys the labels it reads";
}

TEST_F(UiViewClasses, ButtonsIconsAndTextsCallTheirProceduresWithTheirView) {
    TarvView row = In<TarvViewTable::Create1Proc>(kTableProcs, TarvViewTable::kCreate1)(pane, 0, 0);
    TarvView button = Make(kPushButtonProcs, TarvViewPushButton::kCreate, row, TarvFourCC("clse"));
    TarvView text = Make(kStaticTextProcs, TarvViewStaticText::kCreate, row);
    TarvView icon = Make(kStaticIconProcs, TarvViewStaticIcon::kCreate, row);
    Title(kPushButtonProcs, button, u"Close");
    Title(kStaticTextProcs, text, u"Import settings");
    TarvRtkIcon named = TarvEntry<TarvUiUserInterface::IconByNameProc>(
        Host::Get().Find("TarvViewUserInterface")->Hft(),
        TarvUiUserInterface::kIconByName)("SecSettings_Lg_N.png");
    In<TarvViewStaticIcon::SetIconProc>(kStaticIconProcs, TarvViewStaticIcon::kSetIcon)(icon,
                                                                                        named);
    EXPECT_EQ(views::TitleOf(button), "Close");
    EXPECT_EQ(views::TitleOf(text), "Import settings");
    EXPECT_EQ(views::IconOf(icon), "SecSettings_Lg_N.png");

    Controls one, two;
    auto setProc = [](unsigned table, unsigned n, TarvView v, TarvViewControlProc p) {
        In<TarvViewControl::SetProcProc>(table, n)(v, p);
    };
    auto setClient = [](unsigned table, unsigned n, TarvView v, void* c) {
        In<TarvViewControl::SetClientProc>(table, n)(v, c);
    };
    // Without a procedure a press does nothing.
    EXPECT_FALSE(views::PressPushButton(pane, "Close"));
    setProc(kPushButtonProcs, TarvViewPushButton::kSetProc, button, &Controls::Proc);
    setClient(kPushButtonProcs, TarvViewPushButton::kSetClient, button, &one);
    EXPECT_TRUE(views::PressPushButton(pane, "Close"));
    EXPECT_EQ(one.heard, std::vector<std::string>{"button 0"});
    EXPECT_THROW(views::PressPushButton(pane, "Cancel"), std::invalid_argument);

    namespace X = TarvViewStaticText;
    setProc(kStaticTextProcs, X::kSetProc1, text, &Controls::Proc);
    setClient(kStaticTextProcs, X::kSetClient1, text, &one);
    setProc(kStaticTextProcs, X::kSetProc3, text, &Controls::Other);
    setClient(kStaticTextProcs, X::kSetClient3, text, &two);
    EXPECT_EQ(views::CallBack(text, 1), 7);
    EXPECT_EQ(views::CallBack(text, 3, 2), 8);
    EXPECT_EQ(one.heard, (std::vector<std::string>{"button 0", "text 0"}));
    EXPECT_EQ(two.heard, std::vector<std::string>{"other"});
    EXPECT_THROW(views::CallBack(text, 2), std::invalid_argument);
    EXPECT_THROW(views::CallBack(button, 2), std::invalid_argument) << "a button has one slot";
    namespace I = TarvViewStaticIcon;
    setProc(kStaticIconProcs, I::kSetProc2, icon, &Controls::Proc);
    setClient(kStaticIconProcs, I::kSetClient2, icon, &two);
    EXPECT_EQ(views::CallBack(icon, 2, 5), 7);
    EXPECT_EQ(two.heard, (std::vector<std::string>{"other", "icon 5"}));

    // A button that is not shown cannot be pressed.
    Word(kBaseProcs, TarvViewBase::kSetVisible, row, 0);
    EXPECT_THROW(views::PressPushButton(pane, "Close"), std::invalid_argument);
}

TEST_F(UiViewClasses, AFlipContainerShowsOneChildAtATime) {
    TarvView flip = Make(kFlipProcs, TarvViewFlip::kCreate, pane);
    TarvView a = Make(kHTMLProcs, TarvViewHTML::kCreate, flip);
    TarvView b = In<TarvViewTable::Create1Proc>(kTableProcs, TarvViewTable::kCreate1)(flip, 0, 0);
    EXPECT_EQ(views::ShownChild(flip), b) << "the child made last";
    EXPECT_FALSE(views::IsVisible(a));
    EXPECT_EQ(Word(kBaseProcs, TarvViewBase::kSetVisible, a, 1), 0);
    EXPECT_EQ(views::ShownChild(flip), a);
    EXPECT_FALSE(views::IsVisible(b));
    auto show = In<TarvViewShape::WordProc>(kFlipProcs, TarvViewFlip::kShowChild);
    EXPECT_EQ(show(flip, 1), 0);
    EXPECT_EQ(views::ShownChild(flip), b);
    EXPECT_EQ(show(flip, 5), 1);
    EXPECT_EQ(views::ShownChild(flip), nullptr);
    EXPECT_EQ(show(flip, 0), -1);
    // Showing a view inside a hidden child shows that child.
    TarvView inner = Make(kGapProcs, TarvViewGap::kCreate, b);
    TarvEntry<TarvViewUI::ShowViewProc>(Host::Get().Find("TarvViewUserInterface")->Hft(),
                                        kShowView)(inner);
    EXPECT_EQ(views::ShownChild(flip), b);
    views::ReleaseView(b);
    EXPECT_EQ(views::ShownChild(flip), nullptr);
}

TEST_F(UiViewClasses, PanesTakeOnlyTheirOwnChildrenAndForgetThemWhenReleased) {
    TarvView splitter = Make(kSplitterProcs, Sp::kCreate, pane);
    TarvView scroll = Make(kScrollProcs, TarvViewScroll::kCreate, splitter);
    TarvView inSplitter = Make(kHTMLProcs, TarvViewHTML::kCreate, splitter);
    TarvView inScroll = Make(kHTMLProcs, TarvViewHTML::kCreate, scroll);
    TarvView elsewhere = Make(kHTMLProcs, TarvViewHTML::kCreate, pane);
    auto setPane = In<Sp::SetPaneProc>(kSplitterProcs, Sp::kSetUpper);
    auto content = In<TarvViewScroll::SetContentProc>(kScrollProcs, TarvViewScroll::kSetContent);
    int frameless = 0; // not a host text
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"a pane of a view elsewhere", [&] { setPane(splitter, elsewhere); }},
        {"a pane of a grandchild", [&] { setPane(splitter, inScroll); }},
        {"content of a view elsewhere", [&] { content(scroll, inSplitter); }},
        {"a splitter entry on a scroll view", [&] { setPane(scroll, inScroll); }},
        {"a view inside a tree", [&] { Make(kGapProcs, TarvViewGap::kCreate, Tree(pane)); }},
        {"a view inside a push button",
         [&] { Make(kGapProcs, TarvViewGap::kCreate, Make(kPushButtonProcs, 4, pane)); }},
        {"a title that is no text",
         [&] {
             In<TarvViewControl::SetTextProc>(kStaticTextProcs, 0)(
                 Make(kStaticTextProcs, TarvViewStaticText::kCreate, pane),
                 reinterpret_cast<TarvText>(&frameless));
         }},
    };
    for (auto& [what, call] : refused)
        EXPECT_EQ(RaisedBy(call), kTarvViewsErrParameter) << what;
    setPane(splitter, inSplitter);
    content(scroll, inScroll);
    views::ReleaseView(inSplitter);
    views::ReleaseView(inScroll);
    EXPECT_EQ(views::PanesOf(splitter).upper, nullptr);
    EXPECT_EQ(views::ContentOf(scroll), nullptr);
}

TEST_F(UiViewClasses, TheNewTablesStayTheSameAcrossHosts) {
    const unsigned entries[] = {kFlipProcs,       kTreeProcs,       kGapProcs,    kStaticTextProcs,
                                kPushButtonProcs, kStaticIconProcs, kScrollProcs, kSplitterProcs};
    std::vector<TarvViewProcs> first, again;
    for (unsigned e : entries)
        first.push_back(Procs(e));
    Boot();
    for (unsigned e : entries)
        again.push_back(Procs(e));
    EXPECT_EQ(first, again);
}

// "class x y width height title" of the views of a picture, and the tree rows it shows.
std::vector<std::string> ViewsOfPicture(const std::string& svg) {
    const std::string path = ::testing::TempDir() + "/ui-views.svg";
    std::ofstream(path, std::ios::binary) << svg;
    FILE* p = popen(("/usr/bin/python3 " + TestData("svg_views.py") + " < " + path).c_str(), "r");
    std::vector<std::string> out;
    char line[512];
    while (p && std::fgets(line, sizeof line, p))
        out.push_back(std::string(line, std::strcspn(line, "\n")));
    EXPECT_TRUE(p && pclose(p) == 0);
    return out;
}

TEST_F(UiViewClasses, APictureShowsTheViewsWhereTheHostLaysThemOut) {
    TarvViewRect frame{0, 0, 300, 500};
    In<TarvViewBase::SetFrameProc>(kBaseProcs, TarvViewBase::kSetFrame)(pane, &frame);
    TarvView splitter = Make(kSplitterProcs, Sp::kCreate, pane);
    Word(kContainerProcs, TarvViewContainer::kAlignAcross, pane, 3);
    Word(kContainerProcs, TarvViewContainer::kAlignDown, pane, 3);
    Word(kSplitterProcs, Sp::kSetVerticalBar, splitter, 175);
    Word(kSplitterProcs, Sp::kSetHorizontalBar, splitter, 150);
    TarvView tree = Tree(splitter);
    In<Sp::SetPaneProc>(kSplitterProcs, Sp::kSetSide)(splitter, tree);
    const int32_t ids = Node(tree, 1, "Digital IDs");
    Node(tree, ids, "Files");
    Node(tree, 1, "Servers");
    TarvView top =
        In<TarvViewTable::Create1Proc>(kTableProcs, TarvViewTable::kCreate1)(splitter, 0, 0);
    In<Sp::SetPaneProc>(kSplitterProcs, Sp::kSetUpper)(splitter, top);
    for (unsigned n : {TarvViewContainer::kMarginTop, TarvViewContainer::kMarginLeft})
        Word(kContainerProcs, n, top, 10);
    Word(kContainerProcs, TarvViewContainer::kSpacing, top, 6);
    TarvView button = Make(kPushButtonProcs, TarvViewPushButton::kCreate, top, TarvFourCC("clse"));
    Title(kPushButtonProcs, button, u"Close");
    TarvView gap = Make(kGapProcs, TarvViewGap::kCreate, top);
    Word(kGapProcs, TarvViewGap::kWidth, gap, 5);
    Word(kGapProcs, TarvViewGap::kHeight, gap, 5);
    TarvView text = Make(kStaticTextProcs, TarvViewStaticText::kCreate, top);
    Title(kStaticTextProcs, text, u"Choose a category");

    const auto collapsed = ViewsOfPicture(views::Picture(pane));
    EXPECT_EQ(collapsed, (std::vector<std::string>{
                             "pane 0 0 500 300 -",
                             "splitter 0 0 500 300 -",
                             "tree 0 0 175 300 -",
                             "node \u25B8 Digital IDs", // collapsed
                             "node Servers",
                             "table 179 0 321 150 -",
                             "button 189 10 64 20 Close",
                             "gap 189 36 5 5 -",
                             "text 189 47 119 16 Choose a category",
                         }));
    In<Tr::ExpandProc>(kTreeProcs, Tr::kExpand)(tree, ids, 1, 0);
    views::SelectNode(tree, "Files");
    const std::string svg = views::Picture(pane);
    const auto expanded = ViewsOfPicture(svg);
    EXPECT_EQ(std::vector<std::string>(expanded.begin() + 3, expanded.begin() + 6),
              (std::vector<std::string>{"node \u25BE Digital IDs", "node Files", "node Servers"}));
    EXPECT_NE(svg.find("class=\"selected\""), std::string::npos);
}

} // namespace
