/*
 * Builds a one-page document with a signature field, gives it an appearance, and turns the saved
 * file into pixels, word boxes or text that tests can compare. MakeWidgetDoc has to run before
 * DrawAndSave, which uses the document and widget it leaves in the fixture. The saved path then
 * goes to Render, Words or FlatText, which read the file with pdftoppm, pdftotext and qpdf.
 */
#include "AppearanceSupport.h"

#include "RizOre/Callbacks/SigLayerCallbacks.h"

#include "HostAccess.h"

#include <TarvPDModelHFT.h>

#include <cstdio>
#include <sstream>

namespace aptest {

Picture ReadPpm(const std::string& path) {
    std::string data = ReadFile(path);
    Picture p;
    int max = 0, used = 0;
    // %n does not count in the result, so 3 means all the numbers were read; used stays 0 when
    // they were not.
    EXPECT_EQ(std::sscanf(data.c_str(), "P6 %d %d %d%n", &p.w, &p.h, &max, &used), 3) << path;
    // One whitespace byte separates header and pixels: P6 300 150 255 ends at 14, so the pixels
    // start at 15. Skipping more could eat pixel bytes that look like spaces.
    if (used > 0) p.rgb = data.substr(static_cast<size_t>(used) + 1);
    EXPECT_EQ(p.rgb.size(), size_t(p.w) * size_t(p.h) * 3) << path;
    return p;
}

Picture Render(const std::string& pdf, const std::string& stem) {
    // At 72 dpi a pixel is one point, so a 300 by 150 page gives a 300 by 150 picture; -singlefile
    // keeps a page number out of the name read below.
    RunResult r = Shell("pdftoppm -r 72 -singlefile " + Quote(pdf) + " " + Quote(stem));
    EXPECT_EQ(r.status, 0) << r.out;
    return ReadPpm(stem + ".ppm");
}

std::vector<Word> Words(const std::string& pdf) {
    RunResult r = Shell("pdftotext -bbox " + Quote(pdf) + " -");
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<Word> out;
    size_t at = 0;
    while ((at = r.out.find("<word ", at)) != std::string::npos) {
        Word w{};
        if (std::sscanf(r.out.c_str() + at,
                        "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &w.x0, &w.y0,
                        &w.x1, &w.y1) == 4) {
            size_t open = r.out.find('>', at) + 1, close = r.out.find("</word>", open);
            w.text = r.out.substr(open, close - open);
            out.push_back(w);
        }
        // Steps past the tag start just found, so the search moves on even when its box did not
        // parse.
        at += 6;
    }
    return out;
}

void APTest::SetUp() {
    SigTest::SetUp();
    home_.emplace("TARVIX_HOME", tmp_.string());
    // Documents closed here take their signature records along, as in the viewer.
    ASSERT_TRUE(SigLayerRegisterNotifications());
}

void APTest::TearDown() {
    // A test may have closed the document itself. Closing comes before the home variable is reset,
    // the reverse of SetUp.
    if (!pd.IsEmpty() && pd.IsValid()) pd.Close();
    pd = CPDDoc();
    home_.reset();
    SigTest::TearDown();
}

namespace {
// Values become 16.16 fixed numbers, 72.5 giving 4751360, so they must stay below 32768 in size.
CQelObj Numbers(const CQelDoc& qel, std::initializer_list<double> values) {
    CQelObj a = qel.NewArray(4, false);
    for (double v : values)
        a.ArrayPut(a.ArrayLength(), qel.NewFixed(static_cast<int32_t>(v * 65536), false));
    return a;
}
} // namespace

void APTest::MakeWidgetDoc(double pw, double ph, double l, double b, double r, double t,
                           int rotation) {
    pd.Create();
    qel = CQelDoc(pd.GetQelDoc());
    TarvPDPage page =
        pd.CreatePage(-1, 0, static_cast<int32_t>(ph * 65536), static_cast<int32_t>(pw * 65536), 0);
    CQelObj pageDict(HostEntry<TarvPDModel::PageObjProc>(gPDModelHFT, TarvPDModel::kPageObj)(page));
    HostEntry<TarvPDModel::ReleasePageProc>(gPDModelHFT, TarvPDModel::kReleasePage)(page);
    // Indirect, because Annots and Fields both hold this one dictionary, which is field and widget
    // merged.
    widget = qel.NewDict(10, true);
    widget.DictPut(QelAtom("Type"), qel.NewName(QelAtom("Annot"), false));
    widget.DictPut(QelAtom("Subtype"), qel.NewName(QelAtom("Widget"), false));
    widget.DictPut(QelAtom("FT"), qel.NewName(QelAtom("Sig"), false));
    widget.DictPut(QelAtom("T"), qel.NewString("Sig1", 4, false, false));
    widget.DictPut(QelAtom("F"), qel.NewInteger(4, false));
    widget.DictPut(QelAtom("P"), pageDict);
    widget.DictPut(QelAtom("Rect"), Numbers(qel, {l, b, r, t}));
    CQelObj mk = qel.NewDict(2, false);
    mk.DictPut(QelAtom("R"), qel.NewInteger(rotation, false));
    widget.DictPut(QelAtom("MK"), mk);
    CQelObj annots = qel.NewArray(1, false);
    annots.ArrayPut(0, widget);
    pageDict.DictPut(QelAtom("Annots"), annots);
    CQelObj form = qel.NewDict(2, false);
    CQelObj fields = qel.NewArray(1, false);
    fields.ArrayPut(0, widget);
    form.DictPut(QelAtom("Fields"), fields);
    form.DictPut(QelAtom("SigFlags"), qel.NewInteger(1, false));
    qel.GetRoot().DictPut(QelAtom("AcroForm"), form);
}

std::string APTest::DrawAndSave(CAPData& data, const std::string& name, int32_t mode) {
    data.doc = pd.Doc();
    data.field = widget;
    data.widget = widget;
    CQelObj ap = data.BuildAppearance(mode);
    EXPECT_EQ(ap.GetType(), 8);
    CQelObj apDict = qel.NewDict(1, false);
    apDict.DictPut(QelAtom("N"), ap);
    widget.DictPut(QelAtom("AP"), apDict);
    std::string path = Path(name);
    pd.Save(CHxPathName(path.c_str(), false), kTarvPDSaveFull);
    ExpectQpdfCheck(path);
    return path;
}

std::string APTest::FlatText(const std::string& path) {
    // Flattening moves the widget's appearance into the page content, so its text is read as page
    // text. The file at path stays as it was.
    std::string flat = path + ".flat.pdf";
    RunResult f = Shell("qpdf --flatten-annotations=all " + Quote(path) + " " + Quote(flat));
    EXPECT_EQ(f.status, 0) << f.out;
    return Shell("pdftotext -layout " + Quote(flat) + " -").out;
}

// d may be a different document from the fixture's, such as an icon file's, so the objects are
// made from d. The fill covers the whole BBox: 60 by 30 gives 0 0 60 30 re f.
CQelObj APTest::RedGraphic(const CQelDoc& d, double w, double h) {
    CQelObj attrs = d.NewDict(4, false);
    attrs.DictPut(QelAtom("Type"), d.NewName(QelAtom("XObject"), false));
    attrs.DictPut(QelAtom("Subtype"), d.NewName(QelAtom("Form"), false));
    attrs.DictPut(QelAtom("BBox"), Numbers(d, {0, 0, w, h}));
    std::ostringstream s;
    s << "1 0 0 rg 0 0 " << w << " " << h << " re f";
    std::string content = s.str();
    CHxStm in(content.data(), static_cast<int32_t>(content.size()));
    CQelObj stream = d.NewStream(in, attrs, CQelObj(), 0, static_cast<int32_t>(content.size()), 0);
    in.Close();
    return stream;
}

} // namespace aptest
