// Member functions bound to item events: a panel's handlers found through the converted
// window, virtual members reached through the object's own class, handlers in host memory.
#include "DialogTestSupport.h"
#include "NukEventHandlers.h"

#include "HostTestDialogs.h"

#include <new>
#include <string>

using namespace dlgtest;
using tarv::host::Host;

namespace {

// Runs one small dialog by two routes and checks which member functions its item events reach. In
// the first, the conversion suite runs the dialog modally and calls BindPanel, which gets the
// Panel back from the user data and fills its handler list while scripted presses wait to be
// played. In the second, the fixture has already made the dialog, so the test adds handlers and
// fires events itself. The counters in the panel, the host's call log and its count of live blocks
// show the result.
constexpr const char* kText = "dialog(name: 'Panel') {"
                              " view(item_id: 'page') { button(item_id: 'push', name: 'Push');"
                              "  static_text(item_id: 'note', name: 'Note'); }"
                              " ok_cancel(); }";

class Panel {
public:
    virtual ~Panel() = default;
    virtual void OnPush() { ++basePushes; }
    void OnTyped() { ++changes; }
    int basePushes = 0, changes = 0;
    CNukEventHandlersEx<Panel> handlers;
    size_t bound = 0;
};

// Counts in a field of its own, so a push that went to the base method would show up in
// basePushes.
class DerivedPanel : public Panel {
public:
    void OnPush() override { ++derivedPushes; }
    int derivedPushes = 0;
};

int32_t BindPanel(TarvRtkDialog dialog) {
    // The user data comes back as an untyped pointer, so it must have gone in as a Panel pointer.
    // RunConverted sees to that by taking a Panel reference, even when the caller's object is a
    // DerivedPanel.
    auto* panel = static_cast<Panel*>(SuiteEntry<TarvRtkDialogSuite::GetUserDataProc>(
        GetRtkDialogSuite(), TarvRtkDialogSuite::kGetUserData)(dialog));
    TarvNukWindow window = NukWindowOf(dialog);
    if (panel->handlers.Add(panel, window, TarvFourCC("push"), kTarvNukEventClick,
                            &Panel::OnPush))
        ++panel->bound;
    // The layout has no item with this code, so Add answers null and bound stays at 1.
    if (panel->handlers.Add(panel, window, TarvFourCC("none"), kTarvNukEventClick,
                            &Panel::OnPush))
        ++panel->bound;
    return 0;
}

struct EventHandlers : DialogTest {
    int32_t RunConverted(Panel& panel) {
        auto res = CRtkTempResource::Create(kText, nullptr);
        return SuiteEntry<TarvRtkConversionSuite::RunModalProc>(
            GetRtkNukConversionSuite(), TarvRtkConversionSuite::kRunModal)(
            DialogPluginRef(), CRtkTempResource::TypeName(), res->ID(), 0, &BindPanel, &panel, 0,
            0);
    }
};

TEST_F(EventHandlers, APanelsHandlerIsFoundThroughTheWindowAndDispatchedVirtually) {
    Script(ui::Script()
               .Dialog("Panel")
               .Press(ui::ItemRef::Label("Push"))
               .Press(ui::ItemRef::Label("Push"))
               .Press(ui::ItemRef::Id(1)));
    DerivedPanel panel;
    EXPECT_EQ(RunConverted(panel), 1);
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(panel.bound, 1u); // an ID the window lacks binds nothing
    EXPECT_EQ(panel.handlers.Count(), 1u);
    // BindPanel named Panel::OnPush, but a pointer to a virtual member calls the object's own
    // override: two presses give 2 here and 0 in the base.
    EXPECT_EQ(panel.derivedPushes, 2);
    EXPECT_EQ(panel.basePushes, 0);
    // The event procedure read the item and kind before the client data, and let the host go
    // on each time.
    EXPECT_EQ(Host::Get().CallsTo("Nuk Event Suite", 3).size(), 2u);
    EXPECT_EQ(Host::Get().CallsTo("Nuk Event Suite", 0),
              (std::vector<std::string>{"(ptr, 0x1)", "(ptr, 0x1)"}));
}

struct CreatedPanel : CreatedDialogTest {
    CreatedPanel() : CreatedDialogTest(kText) {}
};

TEST_F(CreatedPanel, HandlersLiveInHostMemoryUntilTheListIsCleared) {
    Panel panel;
    // Taken before either Add, so that the handlers' blocks are all that the later comparisons
    // measure: one for each of the two handlers.
    size_t blocks = Host::Get().LiveBlocks();
    ASSERT_NE(panel.handlers.Add(&panel, d, TarvFourCC("push"), kTarvNukEventClick,
                                 &Panel::OnPush),
              nullptr);
    // The first Add was given the dialog and this one the converted window; both must find their
    // item.
    ASSERT_NE(panel.handlers.Add(&panel, NukWindowOf(d), TarvFourCC("note"), kTarvNukEventClick,
                                 &Panel::OnTyped),
              nullptr);
    EXPECT_EQ(Host::Get().LiveBlocks(), blocks + 2);
    tarv::host::ui::FireEvent(tarv::host::ui::ItemOf(Item("note")), kTarvNukEventClick);
    EXPECT_EQ(panel.changes, 1);
    panel.handlers.Clear();
    EXPECT_EQ(Host::Get().LiveBlocks(), blocks);
    EXPECT_EQ(panel.handlers.Count(), 0u);
}

TEST_F(CreatedPanel, AFailedAllocationThrowsAndRegistersNothing) {
    Panel panel;
    // Counted before the failure, so that a registration left behind on the item would show as a
    // difference.
    size_t handlers = tarv::host::ui::ItemOf(Item("push")).handlers.size();
    // Only one failure is armed, so Add has to be the next thing that allocates from the host.
    Host::Get().FailNextAllocations(1);
    EXPECT_THROW(panel.handlers.Add(&panel, d, TarvFourCC("push"), kTarvNukEventClick,
                                    &Panel::OnPush),
                 std::bad_alloc);
    EXPECT_EQ(tarv::host::ui::ItemOf(Item("push")).handlers.size(), handlers);
    EXPECT_EQ(panel.handlers.Count(), 0u);
}

} // namespace
