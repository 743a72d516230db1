// The forms layer's widget entries ("Forms" 53 to 55): rotation, colours and border of widget
// annotations written in many shapes, indirect values among them, and objects that are no
// dictionaries.
#include "ClassicPdf.h"
#include "PdfTestSupport.h"

#include "pdf/entries/QelHandles.h"

#include <TarvFormsHFT.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarv::testing::pdf;
using tarv::pdf::Object;
namespace F = TarvForms;

namespace {

// 1.0 in fixed point with 16 fraction bits; a half is 0x8000.
constexpr int32_t kOne = 0x10000;

// One row: the source text put into the widget dictionary and the answers expected of the three
// entries. A width of one, no style and empty colours are what a widget without entries gives.
struct Widget {
    const char* entries; // of the widget dictionary
    int32_t rotation;
    int32_t borderWidth;
    const char* style;                            // "" for none
    std::vector<int32_t> borderColor, background; // fixed components
};

const Widget kWidgets[] = {
    {"", 0, kOne, "", {}, {}},
    {"/MK << /R 90 >>", 90, kOne, "", {}, {}},
    {"/MK << /R -90 >>", 270, kOne, "", {}, {}},
    {"/MK << /R 450 >>", 90, kOne, "", {}, {}},
    {"/MK << /R 100.5 >>", 90, kOne, "", {}, {}},
    {"/MK << /R /Ninety >>", 0, kOne, "", {}, {}},
    {"/MK 9 0 R", 180, kOne, "", {kOne / 2}, {0, kOne, 0}},
    {"/MK << /BC [1 0 0] /BG [0 0 0 1] >>", 0, kOne, "", {kOne, 0, 0}, {0, 0, 0, kOne}},
    // Colours of two components or with a name are none.
    {"/MK << /BC [1 0] /BG [1 /A 0] >>", 0, kOne, "", {}, {}},
    {"/BS << /W 3 /S /D >> /Border [0 0 7]", 0, 3 * kOne, "D", {}, {}},
    {"/BS << /W 0.5 >>", 0, kOne / 2, "", {}, {}},
    {"/BS << >> /Border [0 0 7]", 0, kOne, "", {}, {}},
    {"/Border [0 0 7]", 0, 7 * kOne, "", {}, {}},
    {"/Border [0 0]", 0, kOne, "", {}, {}},
    {"/Border [0 0 10 0 R]", 0, 2 * kOne, "", {}, {}},
};

// Takes just the first count values, so what lies behind them in the record does not affect the
// comparison.
std::vector<int32_t> Components(const TarvFormsColor& c) {
    return std::vector<int32_t>(c.value, c.value + c.count);
}

class FormsWidgets : public HostTest {
protected:
    // Builds a new document on each call and points rec at it, so rec belongs to the widget opened
    // last. Objects 9 and 10 are the targets of the rows that use references: a whole /MK
    // dictionary and a border width of 2.
    TarvQelObj Open(const std::string& widget) {
        auto bytes = std::make_shared<const std::string>(tarv::testing::ClassicPdf({
            "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n",
            "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n",
            "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R] >> "
            "endobj\n",
            "4 0 obj 1 endobj\n",
            "5 0 obj << /Type /Annot /Subtype /Widget /Rect [10 10 90 40] " + widget +
                " >> endobj\n",
            "6 0 obj 2 endobj\n",
            "7 0 obj 3 endobj\n",
            "8 0 obj 4 endobj\n",
            "9 0 obj << /R 180 /BC [0.5] /BG [0 1 0] >> endobj\n",
            "10 0 obj 2 endobj\n",
        }));
        TarvQelDoc qel = tarv::host::pdf::AddDoc(tarv::pdf::Document::Open(bytes));
        rec = &tarv::host::pdf::DocRec(qel);
        return tarv::host::pdf::EncodeIndirect(*rec, 5);
    }
    TarvQelDocRec* rec = nullptr;
};

TEST_F(FormsWidgets, RotationColoursAndBorderOfTheWidgetsEntries) {
    auto rotation = Entry<F::WidgetRotationProc>("Forms", F::kWidgetRotation);
    auto colors = Entry<F::WidgetColorsProc>("Forms", F::kWidgetColors);
    auto border = Entry<F::WidgetBorderProc>("Forms", F::kWidgetBorder);
    for (const Widget& w : kWidgets) {
        SCOPED_TRACE(w.entries);
        TarvQelObj widget = Open(w.entries);
        EXPECT_EQ(rotation(widget), w.rotation);
        // No row expects a count of 9, so an entry that left a record untouched would fail, also
        // where the colour is none.
        TarvFormsColor bc{9, {9, 9, 9, 9}}, bg{9, {9, 9, 9, 9}};
        colors(widget, &bc, &bg);
        EXPECT_EQ(Components(bc), w.borderColor);
        EXPECT_EQ(Components(bg), w.background);
        // The smallest width in the table is a half, so a zero left in place would be noticed.
        TarvAPBorder b{0, 0, 0};
        border(widget, &b);
        EXPECT_EQ(b.width, w.borderWidth);
        // Styles come back as atoms and are compared by name; a row without a style expects the
        // null atom instead.
        if (*w.style)
            EXPECT_EQ(std::string(tarv::host::Host::Get().AtomName(b.style)), w.style);
        else
            EXPECT_EQ(b.style, kTarvNullAtom);
    }
}

TEST_F(FormsWidgets, AnObjectThatIsNoDictionaryHasNoneOfThem) {
    // Called for the record it sets, which Encode needs; the widget itself is not used.
    Open("");
    // 90 would be a valid rotation, so the answer 0 shows that the bare number is not taken for
    // one.
    TarvQelObj number = tarv::host::pdf::Encode(rec, Object::Int(90));
    EXPECT_EQ(Entry<F::WidgetRotationProc>("Forms", F::kWidgetRotation)(number), 0);
    // The counts start at 3 and must be brought down to 0, not merely left alone.
    TarvFormsColor bc{3, {1, 1, 1, 1}}, bg{3, {1, 1, 1, 1}};
    Entry<F::WidgetColorsProc>("Forms", F::kWidgetColors)(number, &bc, &bg);
    EXPECT_EQ(bc.count, 0);
    EXPECT_EQ(bg.count, 0);
    TarvAPBorder b{0, 0, 0};
    Entry<F::WidgetBorderProc>("Forms", F::kWidgetBorder)(number, &b);
    // The default width of one holds even where there is no dictionary to look in.
    EXPECT_EQ(b.width, kOne);
    // Null out records are not written.
    Entry<F::WidgetColorsProc>("Forms", F::kWidgetColors)(number, nullptr, nullptr);
    // There is nothing to compare here; the test passes if both calls return.
    Entry<F::WidgetBorderProc>("Forms", F::kWidgetBorder)(number, nullptr);
}

} // namespace
