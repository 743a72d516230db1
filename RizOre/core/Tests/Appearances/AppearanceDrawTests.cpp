// Saved appearances drawn into widgets of real files, one case per line of
// testdata/appearance/layouts.txt: qpdf checks the file, pdftoppm renders the page and the
// picture matches the one make-expected.py drew with cairo from the layout rules, and after
// qpdf flattens the annotations pdftotext reads the items in order with their labels.
#include "AppearanceSupport.h"

#include "HostAccess.h"

#include <fstream>
#include <sstream>

namespace {

using namespace aptest;

const char* const kPink = "% logo\n1 0.85 0.85 rg 0 0 99 99 re f";

std::filesystem::path Folder() {
    return DataDir() / "appearance";
}

struct Case {
    std::string name;
    double pw, ph, l, b, r, t;
    int rotation;
    std::string kind;
    int logo, direction;
    std::string text;
};

std::vector<Case> Cases() {
    std::ifstream in(Folder() / "layouts.txt");
    std::vector<Case> out;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream s(line);
        Case c;
        if (s >> c.name >> c.pw >> c.ph >> c.l >> c.b >> c.r >> c.t >> c.rotation >> c.kind >>
            c.logo >> c.direction >> c.text)
            out.push_back(c);
    }
    return out;
}

class APDraw : public APTest {};

TEST_F(APDraw, CasesMatchTheirPicturesAndReadInOrder) {
    std::vector<Case> cases = Cases();
    ASSERT_EQ(cases.size(), 10u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeWidgetDoc(c.pw, c.ph, c.l, c.b, c.r, c.t, c.rotation);
        CAPIconData d;
        d.kind = HostAtom(c.kind.c_str());
        d.logo = c.logo;
        d.direction = c.direction;
        d.logoStream = kPink;
        d.logoBBox = TarvFixedRect{0, 99 * kAPFixedOne, 99 * kAPFixedOne, 0};
        if (c.kind == "Icon") d.graphic = RedGraphic(qel, 60, 30);
        bool rtl = c.text == "rtl";
        const char* signer = rtl ? "\u05D3\u05E0\u05D4 \u05DB\u05D4\u05DF" : "Alice Example";
        d.items.value[kAPName] = U8(signer);
        d.items.value[kAPReason] = U8("Testing");
        d.items.value[kAPDate] = U8("2024.01.02");
        d.SetShow(kAPDN, false);
        d.SetShow(kAPLocation, false);
        std::string path = DrawAndSave(d, c.name + ".pdf");
        Render(path, Path(c.name));
        RunResult cmp = Shell("/usr/bin/python3 " + Quote((Folder() / "compare.py").string()) +
                              " " + Quote((Folder() / (c.name + ".png")).string()) + " " +
                              Quote(Path(c.name) + ".ppm"));
        ASSERT_EQ(cmp.status, 0) << cmp.out;
        EXPECT_LT(std::stod(cmp.out), 0.01) << cmp.out;

        std::string text = FlatText(path);
        // pdftotext gives a Hebrew name inside a left-to-right line in visual order.
        size_t name = text.find("Name: Alice Example");
        if (rtl) name = std::min(text.find("\u05D3\u05E0\u05D4"), text.find("\u05D4\u05E0\u05D3"));
        size_t reason = text.find("Reason: Testing");
        size_t date = text.find("Date: 2024.01.02");
        ASSERT_NE(name, std::string::npos) << text;
        ASSERT_NE(reason, std::string::npos) << text;
        ASSERT_NE(date, std::string::npos) << text;
        if (c.rotation == 0) {
            EXPECT_LT(name, reason) << text;
            EXPECT_LT(reason, date) << text;
        }
        if (c.kind == "Name") {
            // The name as graphic: on the left half, or on the right when it reads right to
            // left; its words are the largest on the page.
            double mid = (c.l + c.r) / 2, biggest = 0;
            Word big{};
            for (const Word& w : Words(path))
                if (w.y1 - w.y0 > biggest) biggest = w.y1 - w.y0, big = w;
            if (rtl) {
                EXPECT_GT(big.x0, mid) << big.text;
            } else {
                EXPECT_LT(big.x1, mid + 1) << big.text;
            }
        }
        pd.Close();
        pd = CPDDoc();
    }
}

} // namespace
