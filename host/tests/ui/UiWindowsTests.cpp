// Windows of views: the entries that make, frame, show, run and destroy them, command events of
// push buttons and the window events; and the scripted user's window answers, with the
// failures that name the window and the script line.
#include "UiTestSupport.h"

#include "text/HostTexts.h"
#include "ui/views/Views.h"
#include "ui/views/Windows.h"

#include <TarvUiWindowsHFT.h>
#include <TarvViewClassesHFT.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace uitest;
namespace ui = tarv::host::ui;
namespace views = tarv::host::ui::views;
namespace windows = tarv::host::ui::windows;
namespace W = TarvUiWindows;

namespace {

template <class F> F Win(unsigned n) {
    return TarvEntry<F>(Host::Get().Find("TarvView")->Hft(), n);
}
template <class F> F In(unsigned table, unsigned n) {
    auto procs = TarvEntry<TarvViewUI::ProcsProc>(
        Host::Get().Find("TarvViewUserInterface")->Hft(), table)();
    return TarvViewEntry<F>(procs, n);
}
TarvView Button(TarvView parent, int32_t code, const char* title) {
    TarvView b = In<TarvViewPushButton::CreateProc>(TarvViewUI::kPushButtonProcs,
                                                    TarvViewPushButton::kCreate)(parent, code);
    TarvText t = tarv::host::text::NewText(U(title));
    In<TarvViewControl::SetTextProc>(TarvViewUI::kPushButtonProcs, TarvViewPushButton::kSetTitle)(
        b, t);
    tarv::host::text::DestroyText(t);
    return b;
}

// A small console: a tree of three nodes (A with child A1, then B) and a Close button
// ('clse'); its command procedure ends the loop on 'clse' and records every code, its window
// procedure records the events and ends the loop on the close box.
struct Console {
    TarvUiWindow window = nullptr;
    TarvView tree = nullptr;
    std::vector<int32_t> codes;
    std::vector<int32_t> events;
    std::vector<int32_t> chosen;

    static int32_t Command(TarvView, int32_t kind, TarvViewEvent e, void* client) {
        auto* self = static_cast<Console*>(client);
        const int32_t code = Win<W::CommandOfProc>(W::kCommandOf)(e);
        self->codes.push_back(kind == W::kCommandEvent ? code : -1);
        if (code == TarvFourCC("clse")) Win<W::WindowProc>(W::kEndModal)(self->window);
        return 1;
    }
    static void Event(TarvUiWindow w, int32_t event, void* client) {
        auto* self = static_cast<Console*>(client);
        self->events.push_back(event);
        if (event == W::kCloseBoxEvent) Win<W::WindowProc>(W::kEndModal)(w);
    }
    static TarvText Label(int32_t node, void* client) {
        (void)client;
        const char* names[] = {"", "", "A", "A1", "B"};
        return tarv::host::text::NewText(U(names[node]));
    }
    static void Chosen(int32_t node, void* client) {
        static_cast<Console*>(client)->chosen.push_back(node);
    }

    void Build(const char* name = "TestConsole") {
        window = Win<W::CreateProc>(W::kCreate)(W::kDialogKind, 0xC2000000u, name);
        TarvView root = Win<W::RootViewProc>(W::kRootView)(window);
        tree = In<TarvViewTree::CreateProc>(TarvViewUI::kTreeProcs, TarvViewTree::kCreate)(root, 0,
                                                                                           0);
        auto insert = In<TarvViewTree::InsertChildProc>(TarvViewUI::kTreeProcs,
                                                        TarvViewTree::kInsertChild);
        const int32_t a = insert(tree, 1, 1);
        insert(tree, 1, a);
        insert(tree, 1, 1);
        In<TarvViewTree::SetLabelProcProc>(TarvViewUI::kTreeProcs, TarvViewTree::kSetLabelProc)(
            tree, &Label);
        In<TarvViewTree::SetChosenProcProc>(TarvViewUI::kTreeProcs, TarvViewTree::kSetChosenProc)(
            tree, &Chosen);
        In<TarvViewTree::SetClientProc>(TarvViewUI::kTreeProcs, TarvViewTree::kSetClient)(tree,
                                                                                         this);
        Button(root, TarvFourCC("clse"), "Close");
        Win<W::ViewProcProc>(W::kAttachViewProc)(root, W::kCommandEvent, &Command, this);
        Win<W::WindowProcProc>(W::kAttachWindowProc)(window, W::kDestroyedEvent, &Event, this);
        Win<W::WindowProcProc>(W::kAttachWindowProc)(window, W::kCloseBoxEvent, &Event, this);
        Win<W::ShowProc>(W::kShow)(window, 1);
    }
    void Run() { Win<W::WindowProc>(W::kRunModal)(window); }
};

std::string AllFailures() {
    std::string all;
    for (const std::string& f : ui::Failures())
        all += f + "\n";
    return all;
}

TEST(UiWindows, AWindowIsMadeFramedShownAndDestroyedWithItsViews) {
    Boot();
    TarvUiWindow w = Win<W::CreateProc>(W::kCreate)(W::kDialogKind, 0xCA000000u, "Export");
    ASSERT_TRUE(windows::IsLiveWindow(w));
    EXPECT_EQ(windows::NameOf(w), "Export");
    EXPECT_EQ(windows::KindOf(w), 3);
    EXPECT_EQ(windows::FlagsOf(w), 0xCA000000u);
    EXPECT_FALSE(windows::IsShown(w));
    TarvView root = Win<W::RootViewProc>(W::kRootView)(w);
    EXPECT_EQ(root, windows::RootOf(w));
    TarvViewRect r{};
    Win<W::GetFrameProc>(W::kGetFrame)(w, &r);
    const TarvViewRect wanted{r.top, r.left, r.top + 500, r.left + 800};
    Win<W::SetFrameProc>(W::kSetFrame)(w, &wanted);
    EXPECT_EQ(windows::FrameOf(w).right - windows::FrameOf(w).left, 800);
    EXPECT_EQ(views::FrameOf(root).bottom, 500); // the root view takes the window's size
    Win<W::ShowProc>(W::kShow)(w, 1);
    EXPECT_TRUE(windows::IsShown(w));
    EXPECT_TRUE(views::IsShown(root));
    Win<W::ShowProc>(W::kShow)(w, 0);
    EXPECT_FALSE(views::IsShown(root));
    Win<W::WindowProc>(W::kDestroy)(w);
    EXPECT_FALSE(windows::IsLiveWindow(w));
    EXPECT_FALSE(views::IsLiveView(root));
    EXPECT_EQ(RaisedBy([&] { Win<W::WindowProc>(W::kDestroy)(w); }), kTarvUiErrHandle);
}

TEST(UiWindows, APushButtonWithoutAProcedureSendsItsCommandToTheRootView) {
    Boot();
    Console c;
    c.Build();
    TarvView other = Button(windows::RootOf(c.window), 4, "Four");
    EXPECT_TRUE(views::PressButtonView(other));
    EXPECT_EQ(c.codes, std::vector<int32_t>{4});
    // Once detached, nobody handles it.
    Win<W::ViewProcProc>(W::kDetachViewProc)(windows::RootOf(c.window), W::kCommandEvent,
                                             &Console::Command, &c);
    EXPECT_FALSE(views::PressButtonView(other));
    EXPECT_EQ(windows::ViewProcCount(windows::RootOf(c.window)), 0u);
}

TEST(UiWindows, TheCloseBoxAndTheHostsDestroyingReachTheWindowProcedures) {
    Boot();
    Console c;
    c.Build();
    windows::PressCloseBox(c.window);
    EXPECT_EQ(c.events, std::vector<int32_t>{W::kCloseBoxEvent});
    TarvView root = windows::RootOf(c.window);
    windows::HostDestroys(c.window);
    EXPECT_EQ(c.events, (std::vector<int32_t>{W::kCloseBoxEvent, W::kDestroyedEvent}));
    EXPECT_FALSE(windows::IsLiveWindow(c.window));
    EXPECT_FALSE(views::IsLiveView(root));
}

TEST(UiWindows, TheScriptedUserWorksTheWindowByItsAnswer) {
    Boot(ui::ParseScript("window \"TestConsole\"\n"
                         "  expand \"A\"\n"
                         "  select #1\n"
                         "  collapse \"A\"\n"
                         "  select \"B\"\n"
                         "  snapshot\n"
                         "  press 'clse'\n"));
    Console c;
    c.Build();
    c.Run();
    EXPECT_EQ(AllFailures(), "");
    EXPECT_EQ(c.chosen, (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(views::SelectedNodes(c.tree), std::vector<int32_t>{4});
    EXPECT_FALSE(views::Nodes(c.tree)[0].expanded);
    EXPECT_EQ(c.codes, std::vector<int32_t>{TarvFourCC("clse")});
    ASSERT_EQ(ui::Snapshots().size(), 1u);
    EXPECT_NE(ui::Snapshots()[0].svg.find("<svg"), std::string::npos);
    EXPECT_TRUE(ui::UnusedAnswers().empty());
}

TEST(UiWindows, TheCloseActionPressesTheCloseBox) {
    Boot(ui::ParseScript("window \"TestConsole\"\n  close\n"));
    Console c;
    c.Build();
    c.Run();
    EXPECT_EQ(AllFailures(), "");
    EXPECT_EQ(c.events, std::vector<int32_t>{W::kCloseBoxEvent});
}

TEST(UiWindows, WhatTheWindowLacksFailsTheRunNamingTheWindowAndTheLine) {
    struct Case {
        const char* script;
        const char* failure;
    } cases[] = {
        {"", "unexpected window \"TestConsole\""},
        {"window \"TestConsole\"\n  select \"C\"\n",
         "window \"TestConsole\" has no tree node \"C\" (script line 2)"},
        {"window \"TestConsole\"\n  select #9\n",
         "window \"TestConsole\" has no tree node #9 (script line 2)"},
        {"window \"TestConsole\"\n  expand \"B\"\n",
         "tree node \"B\" of window \"TestConsole\" has no children to expand (script line 2)"},
        {"window \"TestConsole\"\n  press \"Help\"\n",
         "window \"TestConsole\" has no push button \"Help\" (script line 2)"},
        {"window \"TestConsole\"\n  press 'okay'\n",
         "window \"TestConsole\" has no push button 'okay' (script line 2)"},
        {"window \"TestConsole\"\n  tool \"Bar\" \"Button\"\n",
         "window \"TestConsole\" shows no tool button \"Bar\" \"Button\" (script line 2)"},
        {"window \"TestConsole\"\n  select \"B\"\n",
         "window \"TestConsole\" is still open after its script (script line 1)"},
        {"window \"TestConsole\"\n  close\n  select \"B\"\n",
         "window \"TestConsole\" closed before the script was done (script line 3)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.script);
        Boot(ui::ParseScript(k.script));
        std::vector<std::string> told;
        ui::FailureHandler() = [&](const std::string& f) { told.push_back(f); };
        Console c;
        c.Build();
        c.Run();
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.front(), k.failure);
        EXPECT_FALSE(windows::InModalLoop(c.window)); // closed through the close box or ended
        ui::FailureHandler() = nullptr;
    }
}

TEST(UiWindows, AnUnusedWindowAnswerIsLeftOverWithItsLine) {
    Boot(ui::ParseScript("window \"Elsewhere\"\n  close\nwindow \"TestConsole\" always\n  close\n"));
    Console c;
    c.Build();
    c.Run();
    c.Run();
    EXPECT_EQ(AllFailures(), "");
    const auto left = ui::Leftovers();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].what, "window \"Elsewhere\"");
    EXPECT_EQ(left[0].line, 1);
}

TEST(UiWindows, WindowLinesThatCannotBeReadNameTheirLine) {
    struct Case {
        const char* text;
        const char* what;
    } cases[] = {
        {"window \"A\"\n  expand\n", "line 2: \"expand\" takes 1 value(s) in a window"},
        {"window \"A\"\n  tool \"B\"\n", "line 2: \"tool\" takes 2 value(s) in a window"},
        {"window \"A\"\n  tick 'abcd'\n", "line 2: a window is answered with"},
        {"window \"A\" sometimes\n", "line 1: \"sometimes\" after \"window\""},
    };
    for (const Case& k : cases) {
        try {
            ui::ParseScript(k.text);
            ADD_FAILURE() << k.text;
        } catch (const ui::ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(k.what), std::string::npos) << e.what();
        }
    }
}

} // namespace
