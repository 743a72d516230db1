// Texts drawn through a drawer ("Rtk Drawer Suite" entry 48): one line from the box's top left
// corner in the drawer's font, cut at the box's right edge, recorded in order with the drawer's
// port; calls without a box or a text, or on a stale drawer, are refused.
#include "UiTestSupport.h"

#include <gtest/gtest.h>

using namespace uitest;
namespace ui = tarv::host::ui;
namespace D = TarvRtkDrawerSuite;

namespace {

class UiDrawerText : public ::testing::Test {
protected:
    void SetUp() override {
        s = Boot();
        canvas = MakeImageCanvas(s);
        draw = SuiteEntry<D::DrawTextProc>(s.drawer, D::kDrawText);
    }
    Suites s;
    ImageCanvas canvas;
    D::DrawTextProc draw = nullptr;
};

TEST_F(UiDrawerText, DrawsOneLineInTheBoxInTheDrawersFont) {
    SuiteEntry<D::SetFontProc>(s.drawer, D::kSetFont)(canvas.drawer, 15);
    struct Case {
        std::u16string text;
        TarvRtkRect box; // top, left, bottom, right
        std::string shown;
    } cases[] = {
        {u"Issued by:", {40, 25, 56, 300}, "Issued by:"},
        {u"Issued by:", {40, 25, 56, 95}, "Issued by:"},   // exactly 70 wide
        {u"Issued by:", {40, 25, 56, 94}, "Issued by"},    // one unit too narrow
        {u"Alice \u00c9mile", {-3, 0, 13, 6}, ""},          // nothing fits
        {u"", {0, 0, 16, 100}, ""},
        {u"\u05d3\u05e0\u05d4", {5, 7, 21, 100}, "\xd7\x93\xd7\xa0\xd7\x94"},
    };
    for (const Case& c : cases)
        draw(canvas.drawer, &c.box, Units(c.text));
    const std::vector<ui::TextDrawing>& d = ui::TextDrawings();
    ASSERT_EQ(d.size(), std::size(cases));
    for (size_t i = 0; i < d.size(); ++i) {
        EXPECT_EQ(d[i].text, cases[i].shown) << i;
        EXPECT_EQ(d[i].x, cases[i].box.left) << i;
        EXPECT_EQ(d[i].y, cases[i].box.top) << i;
        EXPECT_EQ(d[i].font, 15) << i;
        EXPECT_EQ(static_cast<const void*>(d[i].port), static_cast<const void*>(canvas.port)) << i;
    }
}

TEST_F(UiDrawerText, RefusesCallsWithoutBoxOrTextOrOnAStaleDrawer) {
    const TarvRtkRect box{0, 0, 16, 100};
    const std::u16string text = u"x";
    EXPECT_EQ(RaisedBy([&] { draw(canvas.drawer, nullptr, Units(text)); }), kTarvUiErrParameter);
    EXPECT_EQ(RaisedBy([&] { draw(canvas.drawer, &box, nullptr); }), kTarvUiErrParameter);
    SuiteEntry<D::DisposeProc>(s.drawer, D::kDispose)(canvas.drawer);
    EXPECT_EQ(RaisedBy([&] { draw(canvas.drawer, &box, Units(text)); }), kTarvUiErrHandle);
    EXPECT_TRUE(ui::TextDrawings().empty());
}

} // namespace
