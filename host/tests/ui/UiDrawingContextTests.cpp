// Drawing contexts over a drawer ("TarvViewUserInterface" 400 to 403): a context is clipped to
// the rectangle it was made for, erasing fills with the colour set last (0 until one is set)
// and reaches no further than the clip; a port that is no drawing context, a released context
// or a missing rectangle are refused.
#include "UiTestSupport.h"

#include <TarvUiViewer.h>

#include <gtest/gtest.h>

using namespace uitest;
namespace ui = tarv::host::ui;
namespace D = TarvRtkDrawerSuite;
namespace U = TarvUiUserInterface;

namespace {

class UiDrawingContext : public ::testing::Test {
protected:
    void SetUp() override {
        s = Boot();
        canvas = MakeImageCanvas(s);
    }
    template <class F> static F At(unsigned entry) {
        return TarvEntry<F>(Host::Get().Find("TarvViewUserInterface")->Hft(), entry);
    }
    void* Begin(const int32_t rect[4]) {
        return At<U::BeginDrawingProc>(U::kBeginDrawing)(canvas.drawer, rect);
    }
    static void Colour(void* context, int32_t colour) {
        At<U::SetDrawingColourProc>(U::kSetDrawingColour)(context, colour);
    }
    static void Erase(void* context, const int32_t* rect) {
        At<U::EraseDrawingRectProc>(U::kEraseDrawingRect)(context, rect);
    }
    Suites s;
    ImageCanvas canvas;
};

TEST_F(UiDrawingContext, ErasingFillsWithTheColourWithinTheClip) {
    const int32_t clip[4] = {14, 24, 106, 176}; // left, top, right, bottom
    void* context = Begin(clip);
    ASSERT_NE(context, nullptr);
    Erase(context, clip);
    Colour(context, 12);
    const int32_t wider[4] = {0, 0, 200, 100};
    Erase(context, wider);
    const int32_t outside[4] = {300, 300, 320, 320};
    Erase(context, outside); // nothing of it is inside
    const std::vector<ui::Erasure>& e = ui::Erasures();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].colour, 0);
    EXPECT_EQ(e[0].rect, (ui::Rect{24, 14, 176, 106}));
    EXPECT_EQ(e[1].colour, 12);
    EXPECT_EQ(e[1].rect, (ui::Rect{24, 14, 100, 106}));
    EXPECT_EQ(static_cast<const void*>(e[1].context), context);
    At<U::EndDrawingProc>(U::kEndDrawing)(context);
}

TEST_F(UiDrawingContext, RefusesOtherPortsReleasedContextsAndNoRectangle) {
    const int32_t rect[4] = {0, 0, 10, 10};
    void* context = Begin(rect);
    EXPECT_EQ(RaisedBy([&] { Erase(context, nullptr); }), kTarvUiErrParameter);
    EXPECT_EQ(RaisedBy([&] { Colour(canvas.port, 12); }), kTarvUiErrHandle);
    EXPECT_EQ(RaisedBy([&] { Erase(canvas.port, rect); }), kTarvUiErrHandle);
    At<U::EndDrawingProc>(U::kEndDrawing)(context);
    EXPECT_EQ(RaisedBy([&] { Colour(context, 12); }), kTarvUiErrHandle);
    EXPECT_EQ(RaisedBy([&] { Erase(context, rect); }), kTarvUiErrHandle);
    EXPECT_TRUE(ui::Erasures().empty());
}

} // namespace
