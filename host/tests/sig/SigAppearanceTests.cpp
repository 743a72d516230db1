// The signature plug-in's appearance builders ("TelvorHFT" entries 9, 70, 71, 72): layered
// forms and widget appearances put on a page as a widget's normal appearance, saved, checked by
// qpdf, rendered by pdftoppm and read back by pdftotext after qpdf flattens the annotations.
#include "PdfTestSupport.h"

#include "pdf/model/Pages.h"
#include "pdf/entries/QelHandles.h"
#include "pdf/model/Writer.h"
#include "sig/forms/Appearance.h"
#include "text/HostTexts.h"

#include <TarvPDModelHFT.h>
#include <TarvTelvorHFT.h>
#include <TarvTextServicesHFT.h>
#include <gtest/gtest.h>

using namespace tarv::testing::pdf;
using tarv::pdf::Kind;
using tarv::pdf::Object;
namespace A = TarvTelvorAP;

namespace {

constexpr int32_t kOne = 0x10000;

TarvFixedRect Rect(double l, double b, double r, double t) {
    return {int32_t(l * kOne), int32_t(t * kOne), int32_t(r * kOne), int32_t(b * kOne)};
}

// A picture from pdftoppm (P6).
struct Picture {
    int w = 0, h = 0;
    std::string rgb;
    // Pixels of the area (x from the left, y from the top) darker than 128 in every channel,
    // and those clearly red.
    int Dark(int x0, int y0, int x1, int y1) const { return Count(x0, y0, x1, y1, false); }
    int Red(int x0, int y0, int x1, int y1) const { return Count(x0, y0, x1, y1, true); }
    int Count(int x0, int y0, int x1, int y1, bool red) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
                auto p = reinterpret_cast<const unsigned char*>(rgb.data()) + 3 * (y * w + x);
                bool hit = red ? (p[0] > 180 && p[1] < 90 && p[2] < 90)
                               : (p[0] < 128 && p[1] < 128 && p[2] < 128);
                n += hit;
            }
        return n;
    }
};

Picture Render(const std::filesystem::path& pdf) {
    std::string out = (pdf.parent_path() / "page").string();
    RunResult r = Shell("pdftoppm -r 72 -singlefile " + pdf.string() + " " + out);
    EXPECT_EQ(r.status, 0) << r.out;
    std::string data = ReadFile(out + ".ppm");
    Picture p;
    int max = 0, used = 0;
    EXPECT_EQ(std::sscanf(data.c_str(), "P6 %d %d %d%n", &p.w, &p.h, &max, &used), 3);
    p.rgb = data.substr(static_cast<size_t>(used) + 1);
    EXPECT_EQ(p.rgb.size(), size_t(p.w) * size_t(p.h) * 3);
    return p;
}

class SigAppearance : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        qel = tarv::host::pdf::AddDoc(tarv::pdf::Document::Create(true));
        rec = &tarv::host::pdf::DocRec(qel);
    }
    tarv::pdf::Document& Doc() { return *rec->doc; }

    template <class F> F Ap(unsigned n) { return Entry<F>("TelvorHFT", n); }

    // A form XObject of its own: a red square filling the box.
    TarvQelObj RedSquare(double w, double h) {
        auto dict = std::make_shared<tarv::pdf::Node>(Kind::Dict);
        dict->Put("Type", Object::Name("XObject"));
        dict->Put("Subtype", Object::Name("Form"));
        Object box = Object::Array();
        for (double v : {0.0, 0.0, w, h})
            box.Items().push_back(Object::Real(v));
        dict->Put("BBox", box);
        std::string content =
            "1 0 0 rg 0 0 " + std::to_string(w) + " " + std::to_string(h) + " re f\n";
        uint32_t num = Doc().Add(Object::Stream(dict, content));
        return tarv::host::pdf::EncodeIndirect(*rec, num);
    }

    TarvText Text(const std::u16string& s) {
        TarvText t = tarv::host::text::NewText(s);
        texts.push_back(t);
        return t;
    }

    // A page of the size with a widget at rect showing the appearance; saved whole and
    // checked by qpdf.
    std::filesystem::path Save(TarvQelObj appearance, double pw, double ph, double l, double b,
                               double r, double t, const char* name = "ap.pdf") {
        tarv::pdf::Document& doc = Doc();
        tarv::host::pdf::Value ap = tarv::host::pdf::Decode(appearance);
        uint32_t page = tarv::pdf::InsertPage(doc, -1, 0, 0, pw, ph);
        Object widget = Object::Dict();
        widget.node->Put("Type", Object::Name("Annot"));
        widget.node->Put("Subtype", Object::Name("Widget"));
        widget.node->Put("FT", Object::Name("Sig"));
        widget.node->Put("T", Object::String("Sig1"));
        widget.node->Put("F", Object::Int(4));
        Object rect = Object::Array();
        for (double v : {l, b, r, t})
            rect.Items().push_back(Object::Real(v));
        widget.node->Put("Rect", rect);
        widget.node->Put("P", Object::Ref(page, 0));
        Object n = Object::Dict();
        n.node->Put("N", Object::Ref(ap.num, 0));
        widget.node->Put("AP", n);
        uint32_t w = doc.Add(widget);
        Object pageDict = doc.Resolve(Object::Ref(page, 0));
        Object annots = Object::Array();
        annots.Items().push_back(Object::Ref(w, 0));
        pageDict.node->Put("Annots", annots);
        Object form = Object::Dict();
        Object fields = Object::Array();
        fields.Items().push_back(Object::Ref(w, 0));
        form.node->Put("Fields", fields);
        form.node->Put("SigFlags", Object::Int(1));
        Object root = doc.Root();
        root.node->Put("AcroForm", form);
        tarv::pdf::StringSink sink;
        tarv::pdf::SaveOptions options;
        options.full = true;
        tarv::pdf::Save(doc, sink, options);
        std::filesystem::path path = tmp.Path() / name;
        WriteFile(path, sink.out);
        RunResult check = Shell("qpdf --check " + path.string());
        EXPECT_EQ(check.status, 0) << check.out;
        return path;
    }

    // The page's text after qpdf flattens the annotations.
    std::string FlatText(const std::filesystem::path& path) {
        std::filesystem::path flat = path.parent_path() / "flat.pdf";
        RunResult f =
            Shell("qpdf --flatten-annotations=all " + path.string() + " " + flat.string());
        EXPECT_EQ(f.status, 0) << f.out;
        return Shell("pdftotext -layout " + flat.string() + " -").out;
    }

    void TearDown() override {
        for (TarvText t : texts)
            tarv::host::text::DestroyText(t);
        tarv::host::pdf::CloseDoc(qel);
    }

    TempDir tmp;
    TarvQelDoc qel = nullptr;
    TarvQelDocRec* rec = nullptr;
    std::vector<TarvText> texts;
};

// Graphic on the left half, two lines of text on the right: the square lands in its half,
// scaled in proportion and centred; the text stays in its half and reads in order.
TEST_F(SigAppearance, LayeredFormPlacesGraphicAndTextInTheirRectangles) {
    TarvAPLayerRec text{}, graphic{};
    graphic.next = &text;
    graphic.object = RedSquare(10, 10);
    graphic.rect = Rect(0, 0, 100, 50);
    graphic.scale = graphic.keepAspect = graphic.ownObject = 1;
    text.text = Text(u"Name: Alice Example\rDate: 2024.01.02");
    text.rect = Rect(102, 0, 200, 50);
    TarvFixedRect box = Rect(0, 0, 200, 50);
    TarvQelObj form =
        Ap<A::BuildLayeredFormProc>(A::kBuildLayeredForm)(qel, &box, &graphic, nullptr, nullptr, 1);
    tarv::host::pdf::Value v = tarv::host::pdf::Decode(form);
    ASSERT_EQ(v.obj.kind, Kind::Stream);
    const Object* font = v.obj.DictNode().Find("Resources");
    ASSERT_TRUE(font);
    auto path = Save(form, 300, 100, 50, 25, 250, 75);
    Picture p = Render(path);
    ASSERT_EQ(p.w, 300);
    ASSERT_EQ(p.h, 100);
    // Widget at x 50..250, y (from the top) 25..75; the square is 50 by 50 in x 75..125.
    EXPECT_GT(p.Red(77, 27, 123, 73), 40 * 40);
    EXPECT_EQ(p.Red(0, 0, 74, 100) + p.Red(127, 0, 300, 100), 0);
    EXPECT_GT(p.Dark(152, 25, 250, 75), 50);
    EXPECT_EQ(p.Dark(0, 0, 151, 100) + p.Dark(251, 0, 300, 100), 0);
    std::string text8 = FlatText(path);
    size_t name = text8.find("Name: Alice Example"), date = text8.find("Date: 2024.01.02");
    ASSERT_NE(name, std::string::npos) << text8;
    ASSERT_NE(date, std::string::npos) << text8;
    EXPECT_LT(name, date);
}

// A graphic taken from a page has no XObject type: the layered form draws it as a form.
TEST_F(SigAppearance, GraphicWithoutItsTypeIsDrawnAsAForm) {
    TarvAPLayerRec graphic{};
    graphic.object = RedSquare(10, 10);
    tarv::host::pdf::Value v = tarv::host::pdf::Decode(graphic.object);
    v.obj.DictNode().Remove("Type");
    v.obj.DictNode().Remove("Subtype");
    graphic.rect = Rect(0, 0, 100, 100);
    graphic.scale = graphic.keepAspect = graphic.ownObject = 1;
    TarvFixedRect box = Rect(0, 0, 100, 100);
    TarvQelObj form =
        Ap<A::BuildLayeredFormProc>(A::kBuildLayeredForm)(qel, &box, &graphic, nullptr, nullptr, 1);
    auto path = Save(form, 100, 100, 0, 0, 100, 100);
    EXPECT_GT(Render(path).Red(0, 0, 100, 100), 95 * 95);
}

// Right-to-left lines are right-aligned, their marks dropped, their characters shown in
// visual order through the font's /Differences; a left-to-right line beside them stays left.
TEST_F(SigAppearance, RightToLeftLinesAreRightAligned) {
    TarvAPLayerRec text{};
    text.text = Text(u"\u202B\u05D3\u05E0\u05D4\u202C\r\u202AAB\u202C");
    text.rect = Rect(0, 0, 200, 60);
    TarvFixedRect box = Rect(0, 0, 200, 60);
    TarvSigTextParams params{};
    params.fullFont = params.resFont = kTarvNullAtom;
    params.fontSize = 20 * kOne;
    TarvQelObj form =
        Ap<A::BuildLayeredFormProc>(A::kBuildLayeredForm)(qel, &box, &text, &params, nullptr, 1);
    auto path = Save(form, 200, 60, 0, 0, 200, 60);
    std::string data = ReadFile(path);
    // Drawn from the left: the last character first.
    EXPECT_NE(data.find("[1 /uni05D4 /uni05E0 /uni05D3]"), std::string::npos);
    EXPECT_EQ(data.find("\xe2\x80\xab"), std::string::npos);
    std::string text8 = FlatText(path);
    EXPECT_NE(text8.find("\u05D3\u05E0\u05D4"), std::string::npos) << text8;
    // The content shows the Hebrew line ending at the right edge and "AB" from the left.
    std::string content;
    tarv::host::pdf::Value v = tarv::host::pdf::Decode(form);
    content = Doc().StreamData(v.obj, v.num);
    size_t rtl = content.find("Tm (\\001\\002\\003) Tj");
    ASSERT_NE(rtl, std::string::npos) << content;
    double x = 0, y = 0;
    ASSERT_EQ(
        std::sscanf(content.c_str() + content.rfind("1 0 0 1 ", rtl), "1 0 0 1 %lf %lf", &x, &y),
        2);
    EXPECT_NEAR(x + 3 * 556 * 20 / 1000.0, 200 - 4, 0.01);
    size_t ltr = content.find("(AB) Tj");
    ASSERT_NE(ltr, std::string::npos);
    ASSERT_EQ(std::sscanf(content.c_str() + content.rfind("1 0 0 1 ", ltr), "1 0 0 1 %lf", &x), 1);
    EXPECT_NEAR(x, 4, 0.01);
}

// Text sized to fit: a long single line fills the width, a short one is bound by the height.
TEST_F(SigAppearance, TextIsSizedToFitItsRectangle) {
    struct Case {
        std::u16string text;
        double w, h, size;
    } cases[] = {
        {u"Alice", 200, 20, 20 / 1.15},                         // bound by the height
        {u"Alice Example", 60, 100, 60 * 0.96 * 1000 / 6335.0}, // bound by the width
        {u"a\rb\rc\rd", 100, 46, 10},                           // four lines
    };
    for (const Case& c : cases) {
        TarvAPLayerRec text{};
        text.text = Text(c.text);
        text.rect = Rect(0, 0, c.w, c.h);
        TarvFixedRect box = text.rect;
        TarvQelObj form = Ap<A::BuildLayeredFormProc>(A::kBuildLayeredForm)(qel, &box, &text,
                                                                            nullptr, nullptr, 1);
        tarv::host::pdf::Value v = tarv::host::pdf::Decode(form);
        std::string content = Doc().StreamData(v.obj, v.num);
        double size = 0;
        size_t at = content.find("/Helv ");
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(std::sscanf(content.c_str() + at, "/Helv %lf Tf", &size), 1);
        EXPECT_NEAR(size, c.size, 0.01) << content;
    }
}

// The widget's appearance: n0 from /MK, the layers as n1 to n4 (a null one with its flag set
// as an empty sub-form, with the flag clear left out), turned for the rotation.
TEST_F(SigAppearance, WidgetAppearanceHasLayeredSubForms) {
    TarvQelObj null = Entry<TarvQel::NewNullProc>("Qel", TarvQel::kNewNull)();
    TarvQelObj square = RedSquare(100, 40);
    struct Case {
        int32_t rotation;
        const char* matrix;
    } cases[] = {{0, nullptr}, {270, "[0 1 -1 0 40 0]"}, {90, "[0 -1 1 0 0 100]"}};
    for (const Case& c : cases) {
        TarvQelObj layers[4] = {null, square, null, null};
        TarvFixedMatrix m[4] = {};
        for (auto& x : m)
            x.a = x.d = kOne;
        uint16_t flags[4] = {1, 0, 1, 0};
        Object mk = Object::Dict();
        Object bg = Object::Array();
        bg.Items().push_back(Object::Real(0.5));
        mk.node->Put("BG", bg);
        TarvQelObj mkObj = tarv::host::pdf::Encode(rec, mk);
        TarvAPBorder border{kOne, kTarvNullAtom, 0};
        TarvQelObj ap = Ap<A::BuildWidgetAppearanceProc>(A::kBuildWidgetAppearance)(
            qel, layers, m, 4, c.rotation, &border, mkObj, 100 * kOne, 40 * kOne, flags);
        tarv::host::pdf::Value v = tarv::host::pdf::Decode(ap);
        ASSERT_EQ(v.obj.kind, Kind::Stream);
        Object res = Doc().Resolve(*v.obj.DictNode().Find("Resources"));
        Object xo = Doc().Resolve(*res.node->Find("XObject"));
        std::vector<std::string> keys;
        for (auto& [k, val] : xo.node->entries)
            keys.push_back(k);
        EXPECT_EQ(keys, (std::vector<std::string>{"n0", "n1", "n2", "n3"}));
        std::string bytes;
        const Object* matrix = v.obj.DictNode().Find("Matrix");
        if (c.matrix) {
            ASSERT_TRUE(matrix);
            tarv::pdf::Serialize(Doc(), *matrix, 0, 0, bytes);
            EXPECT_EQ(bytes, c.matrix);
        } else {
            EXPECT_FALSE(matrix);
        }
        if (c.rotation == 0) {
            auto path = Save(ap, 200, 100, 50, 30, 150, 70);
            Picture p = Render(path);
            EXPECT_GT(p.Red(52, 32, 148, 68), 90 * 34);
            EXPECT_EQ(p.Red(0, 0, 49, 100) + p.Red(151, 0, 200, 100), 0);
        }
    }
    TarvQelObj layers[1] = {square};
    EXPECT_EQ(RaisedBy([&] {
                  Ap<A::BuildWidgetAppearanceProc>(A::kBuildWidgetAppearance)(
                      qel, layers, nullptr, 1, 45, nullptr, null, kOne, kOne, nullptr);
              }),
              kTarvSigErrParameter);
}

// A logo form draws its stream in its box; a logo layer puts it behind the text, scaled.
TEST_F(SigAppearance, LogoFromStreamDrawsBehindText) {
    TarvFixedRect logoBox = Rect(0, 0, 99, 99);
    TarvQelObj logo =
        Ap<A::BuildLogoProc>(A::kBuildLogo)(qel, "% logo\nq 1 0 0 rg 0 0 99 99 re f Q", &logoBox);
    TarvAPLayerRec logoLayer{}, text{};
    logoLayer.next = &text;
    logoLayer.object = logo;
    logoLayer.rect = Rect(0, 0, 200, 100);
    logoLayer.scale = logoLayer.keepAspect = 1;
    text.text = Text(u"Signed");
    text.rect = Rect(0, 0, 200, 100);
    TarvFixedRect box = Rect(0, 0, 200, 100);
    TarvQelObj form = Ap<A::BuildLayeredFormProc>(A::kBuildLayeredForm)(qel, &box, &logoLayer,
                                                                        nullptr, nullptr, 1);
    auto path = Save(form, 200, 100, 0, 0, 200, 100);
    Picture p = Render(path);
    // The logo is a centred 100 by 100 square; the text is drawn over it.
    EXPECT_GT(p.Red(52, 2, 148, 98), 80 * 40);
    EXPECT_EQ(p.Red(0, 0, 48, 100) + p.Red(152, 0, 200, 100), 0);
    EXPECT_GT(p.Dark(0, 0, 200, 100), 200);
    EXPECT_NE(FlatText(path).find("Signed"), std::string::npos);
}

// Entry 9 counts notices per document and refuses a document the host does not know.
TEST_F(SigAppearance, DocumentNoticeIsCounted) {
    TarvPDDoc pd = Entry<TarvPDModel::NewDocProc>("PDModel", TarvPDModel::kNewDoc)();
    Ap<A::DocumentNoticeProc>(A::kDocumentNotice)(pd, 1);
    Ap<A::DocumentNoticeProc>(A::kDocumentNotice)(pd, 1);
    EXPECT_EQ(tarv::host::sig::DocumentNotices(pd), 2);
    uint32_t flags = Entry<TarvPDModel::GetFlagsProc>("PDModel", TarvPDModel::kGetFlags)(pd);
    EXPECT_EQ(flags & kTarvPDDocNeedsSave, 0u);
    Entry<TarvPDModel::CloseProc>("PDModel", TarvPDModel::kClose)(pd);
    EXPECT_NE(RaisedBy([&] { Ap<A::DocumentNoticeProc>(A::kDocumentNotice)(pd, 1); }), 0u);
}

} // namespace

namespace {

// The text services' writing direction: the first strong character decides, marks count.
TEST_F(SigAppearance, TextDirectionFollowsTheFirstStrongCharacter) {
    struct Case {
        std::u16string text;
        int32_t direction;
    } cases[] = {{u"", 0},        {u"123 -", 0},        {u"Alice", 1},   {u"12 \u05D0b", 2},
                 {u"\u202Bx", 2}, {u"\u202A\u05D0", 1}, {u"\u0645a", 2}, {u"\u00C9mile", 1}};
    auto direction = Entry<TarvTextServices::TextDirectionProc>("TarvTextServices",
                                                                TarvTextServices::kTextDirection);
    for (const Case& c : cases)
        EXPECT_EQ(direction(Text(c.text)), c.direction) << c.direction;
}

} // namespace
