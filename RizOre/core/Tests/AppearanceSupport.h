// Shared by the appearance tests: a host with the bundle and a profile of its own, documents
// with one signature widget, appearances drawn into them and saved, and the checkers (qpdf,
// pdftoppm, pdftotext after qpdf flattens the annotations); the layer's document notifications
// are installed.
#pragma once
#include "SigTestSupport.h"

#include "RizOre/Appearances/APData.h"

#include "CPDDoc.h"
#include "CQelDoc.h"
#include "ScopedEnv.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace aptest {

using namespace sigtest;

// A picture from pdftoppm (P6), pixels counted by colour.
struct Picture {
    int w = 0, h = 0;
    std::string rgb;
    const unsigned char* At(int x, int y) const {
        return reinterpret_cast<const unsigned char*>(rgb.data()) + 3 * (y * w + x);
    }
};
Picture ReadPpm(const std::string& path);
Picture Render(const std::string& pdf, const std::string& stem);

// A word of pdftotext -bbox: its text and box (x from the left, y from the top).
struct Word {
    std::string text;
    double x0, y0, x1, y1;
};
std::vector<Word> Words(const std::string& pdf);

class APTest : public SigTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new document with a page of the size and one signature field merged with its widget
    // at rect (left, bottom, right, top), with /MK /R rotation and a 1-point border.
    void MakeWidgetDoc(double pw, double ph, double l, double b, double r, double t,
                       int rotation = 0);
    // Draws the data into the widget (its normal appearance), saves the document whole to
    // name, checks it with qpdf; its path.
    std::string DrawAndSave(CAPData& data, const std::string& name, int32_t mode = 1);
    // The page's text after qpdf flattens the annotations.
    std::string FlatText(const std::string& path);
    // A form XObject of the document: a red rectangle filling the box.
    CQelObj RedGraphic(const CQelDoc& qel, double w, double h);
    CHxText U8(const char* s) const {
        return CHxText(s, static_cast<int32_t>(strlen(s)), TextEncoding::Utf8);
    }

    CPDDoc pd;
    CQelDoc qel;
    CQelObj widget{TarvQelObj{0, 0}};
    std::optional<tarv::testing::ScopedEnv> home_;
};

} // namespace aptest
