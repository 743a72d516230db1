// Texts measured and drawn in a dialog item's drawing context ("Forms" entries 12 and 13):
// the user interface's fixed metrics for every font, drawings recorded in order, and calls
// without a context or a text refused.
#include "TextHostTest.h"
#include "sig/Forms.h"
#include "text/HostTexts.h"

#include <TarvFormsHFT.h>

#include <gtest/gtest.h>

using namespace tarv::host;
using namespace tarv::host::textdate;
namespace F = TarvForms;

namespace {

class FormsText : public FramedHost {
protected:
    void TearDown() override {
        for (TarvText t : texts_)
            text::DestroyText(t);
        FramedHost::TearDown();
    }
    TarvText Text(const std::u16string& units) { return texts_.emplace_back(text::NewText(units)); }
    std::vector<TarvText> texts_;
};

TEST_F(FormsText, MeasuresWithTheFixedMetrics) {
    auto measure = Entry<F::MeasureTextProc>("Forms", F::kMeasureText);
    int context = 0;
    struct Case {
        std::u16string text;
        int32_t font, width;
    } cases[] = {
        {u"Issued by:", 1, 70},
        {u"Issued by:", 15, 70},               // every font alike
        {u"", 1, 0},                           // nothing: no width, a line's height
        {u"\u05d3\u05e0\u05d4 \u05db", 1, 35}, // right to left: units counted alike
        {u"ab\ncdef", 1, 28},                  // the widest line
    };
    for (const Case& c : cases) {
        int32_t w = -1, h = -1;
        measure(&context, c.font, Text(c.text), &w, &h);
        EXPECT_EQ(w, c.width) << c.width;
        EXPECT_EQ(h, 16) << c.width;
    }
    int32_t w = -1;
    measure(&context, 1, Text(u"x"), &w, nullptr); // either out may be left out
    EXPECT_EQ(w, 7);
}

TEST_F(FormsText, DrawingsAreRecordedInOrder) {
    auto draw = Entry<F::DrawTextProc>("Forms", F::kDrawText);
    int a = 0, b = 0;
    draw(&a, 15, Text(u"Alice \u00c9mile"), 25, -3);
    draw(&b, 1, Text(u"Valid to:"), 0, 40);
    const std::vector<sig::TextDrawing>& d = sig::TextDrawings();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].context, &a);
    EXPECT_EQ(d[0].font, 15);
    EXPECT_EQ(d[0].text, "Alice \xc3\x89mile");
    EXPECT_EQ(d[0].x, 25);
    EXPECT_EQ(d[0].y, -3);
    EXPECT_EQ(d[1].context, &b);
    EXPECT_EQ(d[1].text, "Valid to:");
    EXPECT_EQ(d[1].y, 40);
}

TEST_F(FormsText, CallsWithoutContextOrTextAreRefused) {
    auto measure = Entry<F::MeasureTextProc>("Forms", F::kMeasureText);
    auto draw = Entry<F::DrawTextProc>("Forms", F::kDrawText);
    int context = 0;
    TarvText t = Text(u"x");
    int32_t w, h;
    EXPECT_NE(RaisedBy([&] { measure(nullptr, 1, t, &w, &h); }), 0u);
    EXPECT_NE(RaisedBy([&] { measure(&context, 1, nullptr, &w, &h); }), 0u);
    EXPECT_NE(RaisedBy([&] { measure(&context, -1, t, &w, &h); }), 0u);
    EXPECT_NE(RaisedBy([&] { draw(nullptr, 1, t, 0, 0); }), 0u);
    EXPECT_NE(RaisedBy([&] { draw(&context, 1, nullptr, 0, 0); }), 0u);
    EXPECT_TRUE(sig::TextDrawings().empty());
}

} // namespace
