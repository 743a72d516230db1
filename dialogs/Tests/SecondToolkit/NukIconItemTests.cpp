// Icon items: a picture that shows the host's icon itself, and one the plug-in draws on each
// draw event, seen through the host's calls and the dialog's picture.
#include "DialogTestSupport.h"
#include "IconDrawer.h"
#include "NukIconItem.h"

#include "../ui/layout/Svg.h"
#include "HostTestDialogs.h"

#include <memory>
#include <string>
#include <vector>

using namespace dlgtest;
using tarv::host::Host;

namespace {

// Attaches CNukIconItem to the one picture of a small dialog and compares its two modes: the host
// shows the icon, or the plug-in draws it in a handler. Attaching sets up the offscreen image and,
// for custom drawing, registers a draw and a destroy handler; rendering the dialog to SVG then
// sets off the drawing. The wrapper's destruction must remove just what it registered, and nothing
// if the item went first. The tests clear the host's call log before the step they want to
// measure.
constexpr const char* kText = "dialog(name: 'Icons') {"
                              " picture(item_id: 'pict', width: 40, height: 30);"
                              " ok(); }";

size_t Calls(const char* suite, unsigned entry) {
    return Host::Get().CallsTo(suite, entry).size();
}

// Rendering is also what makes a custom drawn icon draw itself, so calling this adds to the host's
// log.
std::string Svg(TarvRtkDialog d) {
    return tarv::host::ui::RenderSvg(tarv::host::ui::DialogOf(d));
}

struct IconItems : CreatedDialogTest {
    IconItems() : CreatedDialogTest(kText) {}
    void SetUp() override {
        // The base class makes the dialog, so it has to run before Item can find the picture.
        CreatedDialogTest::SetUp();
        icon = HostIconByName("A_Alert2_Lg_N.png");
        TarvRtkRect r = GetRtkItemBounds(Item("pict"));
        // Same order as the four numbers behind CNukIconItem::rect, so the two can be compared as
        // vectors.
        expectRect = {r.left, r.top, r.right, r.bottom};
    }
    TarvRtkIcon icon = nullptr;
    std::vector<int32_t> expectRect;
};

TEST_F(IconItems, TheOffscreenImageAndPictureFollowTheWayItIsDrawn) {
    // The expected arguments are in hexadecimal: 0x28 by 0x1E is the 40 by 30 of the layout text.
    // The arguments around the size differ between the modes, and only the host's own mode passes
    // an icon where the custom one passes null.
    struct Case {
        bool custom;
        const char* offscreen;
        const char* picture;
        size_t drawHandlers, goneHandlers;
    } cases[] = {
        {false, "(ptr, 0x4, 0x28, 0x1E, 0x20)", "(ptr, 0x1, ptr)", 0, 0},
        {true, "(ptr, 0x1, 0x28, 0x1E, 0x18)", "(ptr, 0x1, null)", 1, 1},
    };
    for (auto& c : cases) {
        Host::Get().ClearLogs();
        {
            // The inner block ends the wrapper's life before the removal calls are counted below.
            CNukIconItem shown;
            shown.attach(Item("pict"), icon, c.custom);
            EXPECT_EQ(shown.icon(), icon);
            EXPECT_EQ(shown.customDrawn(), c.custom);
            EXPECT_EQ(std::vector<int32_t>(shown.rect(), shown.rect() + 4), expectRect);
            EXPECT_EQ(Host::Get().CallsTo("Nuk PictureStatic Suite", 6),
                      std::vector<std::string>{c.offscreen})
                << c.custom;
            EXPECT_EQ(Host::Get().CallsTo("Nuk PictureStatic Suite", 7),
                      std::vector<std::string>{c.picture});
            EXPECT_EQ(Host::Get().CallsTo("Nuk PictureStatic Suite", 8),
                      std::vector<std::string>{"(ptr, 0x1)"});
            EXPECT_EQ(Calls("Nuk PictureStatic Suite", 4), c.drawHandlers);
            EXPECT_EQ(Calls("Nuk Item Suite", 5), c.goneHandlers);
            EXPECT_EQ(shown.drawRegistration() != 0, c.custom);
            EXPECT_EQ(shown.destroyRegistration() != 0, c.custom);
            // Either way the dialog's picture shows the icon once.
            std::string svg = Svg(d);
            // The first and last match being the same rules out a second icon, but it also holds
            // when there is none, since both searches then answer npos. The check after it rules
            // that out.
            EXPECT_EQ(svg.find("data-name=\"A_Alert2_Lg_N.png\""),
                      svg.rfind("data-name=\"A_Alert2_Lg_N.png\""));
            EXPECT_NE(svg.find("data-name=\"A_Alert2_Lg_N.png\""), std::string::npos);
            // Not custom drawn: the host shows the icon and nothing is drawn by the plug-in.
            EXPECT_EQ(Calls("TarvViewUserInterface", TarvUiUserInterface::kDrawIcon),
                      c.custom ? 1u : 0u);
        }
        // Only what was registered is removed.
        EXPECT_EQ(Calls("Nuk PictureStatic Suite", 5), c.drawHandlers);
        EXPECT_EQ(Calls("Nuk Item Suite", 6), c.goneHandlers);
        EXPECT_TRUE(tarv::host::ui::ItemOf(Item("pict")).handlers.empty());
        // Both cases use the same item, which outlives the wrapper. An icon left from the first
        // case would still be shown in the second.
        tarv::host::ui::ItemOf(Item("pict")).icon = nullptr;
    }
    EXPECT_EQ(Failures(), "");
}

TEST_F(IconItems, ACustomIconIsDrawnIntoTheItemsRectangleWithTheLastArgumentOne) {
    CNukIconItem shown;
    shown.attach(Item("pict"), icon, true);
    // Drops the calls made by attach, so that the one draw found below comes from the rendering.
    Host::Get().ClearLogs();
    std::string svg = Svg(d);
    auto drawn = Host::Get().CallsTo("TarvViewUserInterface", TarvUiUserInterface::kDrawIcon);
    EXPECT_EQ(drawn, std::vector<std::string>{"(ptr, ptr, ptr, 0x1)"});
    const int32_t* r = shown.rect(); // left, top, right, bottom
    std::string box = "<title>A_Alert2_Lg_N.png</title><rect x=\"" + std::to_string(r[0]) +
                      "\" y=\"" + std::to_string(r[1]) + "\" width=\"" +
                      std::to_string(r[2] - r[0]) + "\" height=\"" + std::to_string(r[3] - r[1]);
    EXPECT_NE(svg.find(box), std::string::npos) << svg;
}

TEST_F(IconItems, WithoutAnIconNothingIsDrawn) {
    CNukIconItem shown;
    // Custom drawing is asked for, so it is the missing icon, not the mode, that keeps the draw
    // call from being made.
    shown.attach(Item("pict"), nullptr, true);
    Host::Get().ClearLogs();
    std::string svg = Svg(d);
    EXPECT_EQ(Calls("TarvViewUserInterface", TarvUiUserInterface::kDrawIcon), 0u);
    EXPECT_EQ(svg.find("class=\"icon\""), std::string::npos);
}

TEST_F(IconItems, AnItemGoneFirstLeavesNothingToRemove) {
    // Held by pointer so that the test can destroy the wrapper after its item, with the log
    // cleared in between.
    auto shown = std::make_unique<CNukIconItem>();
    shown->attach(Item("pict"), icon, true);
    SuiteEntry<TarvRtkItemSuite::DisposeProc>(GetRtkItemSuite(),
                                              TarvRtkItemSuite::kDispose)(Item("pict"));
    // The wrapper has to learn of the disposal while it still lives: with its item and both
    // registrations reset, its destructor has nothing to remove.
    EXPECT_EQ(shown->item(), nullptr);
    EXPECT_EQ(shown->drawRegistration(), 0u);
    EXPECT_EQ(shown->destroyRegistration(), 0u);
    Host::Get().ClearLogs();
    shown.reset();
    EXPECT_EQ(Calls("Nuk PictureStatic Suite", 5), 0u);
    EXPECT_EQ(Calls("Nuk Item Suite", 6), 0u);
    EXPECT_EQ(Failures(), "");
}

TEST_F(IconItems, ANullItemKeepsTheIconAndCallsNothing) {
    Host::Get().ClearLogs();
    {
        CNukIconItem shown;
        shown.attach(nullptr, icon, true);
        EXPECT_EQ(shown.icon(), icon);
        EXPECT_EQ(shown.item(), nullptr);
    }
    // Runs after the block, so the destructor's calls count too. Searching backwards from position
    // 0 can match only at the start of the name, which makes this a test for the prefix.
    for (auto& c : Host::Get().Calls())
        EXPECT_EQ(c.table.rfind("Nuk ", 0), std::string::npos) << c.table << " " << c.entry;
}

} // namespace
