// The signature field through the forms plug-in: full names of nested fields and the attribute
// record read from and written to the default appearance (/DA) of the field, of an ancestor or
// of the form; written records judged by pikepdf and qpdf on the saved file.
#include "RizOre/Appearances/APSign.h"
#include "RizOre/Fields/CSigField.h"
#include "RizOre/Fields/CSigFieldAccess.h"

#include "TelvorTestSupport.h"

#include "CHxPathName.h"
#include "ClassicPdf.h"
#include "HostTestCore.h"

#include <cmath>

namespace {

using namespace sigtest;

// A form whose /Fields are a parent "Signers" (with kids "Alice", inheriting the parent's /DA,
// and "Bob", with his own), "Top" (the form's /DA), "Cyan" (a CMYK colour) and "Broken" (a /DA
// that cannot be read).
std::string NestedForm() {
    return tarv::testing::ClassicPdf({
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>\nendobj\n",
        "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n",
        "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] "
        "/Annots [6 0 R 7 0 R 8 0 R 11 0 R 12 0 R] >>\nendobj\n",
        "4 0 obj\n<< /Fields [5 0 R 8 0 R 11 0 R 12 0 R] /DA (/Helv 0 Tf 0 g) "
        "/DR << /Font << /Helv 9 0 R /Cour 10 0 R >> >> >>\nendobj\n",
        "5 0 obj\n<< /T (Signers) /FT /Sig /Kids [6 0 R 7 0 R] "
        "/DA (/Cour 9.5 Tf 0.2 0.4 0.6 rg) >>\nendobj\n",
        "6 0 obj\n<< /Type /Annot /Subtype /Widget /T (Alice) /Parent 5 0 R "
        "/Rect [20 20 120 50] /P 3 0 R >>\nendobj\n",
        "7 0 obj\n<< /Type /Annot /Subtype /Widget /T (Bob) /Parent 5 0 R "
        "/Rect [150 20 250 50] /P 3 0 R /DA (/Helv 12 Tf 0.5 g) >>\nendobj\n",
        "8 0 obj\n<< /Type /Annot /Subtype /Widget /FT /Sig /T (Top) /Rect [20 100 120 130] "
        "/P 3 0 R >>\nendobj\n",
        "9 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n",
        "10 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>\nendobj\n",
        "11 0 obj\n<< /Type /Annot /Subtype /Widget /FT /Sig /T (Cyan) /Rect [150 100 250 130] "
        "/P 3 0 R /DA (/Zapf 8 Tf 1 0 0 0 k) >>\nendobj\n",
        "12 0 obj\n<< /Type /Annot /Subtype /Widget /FT /Sig /T (Broken) /Rect [20 150 120 180] "
        "/P 3 0 R /DA (/Helv Tf g) >>\nendobj\n",
    });
}

constexpr int32_t kOne = 0x10000;

int32_t Fx(double v) {
    return static_cast<int32_t>(std::lround(v * kOne));
}

class SigFieldForms : public RegisteredHandlerTest {
protected:
    void SetUp() override {
        RegisteredHandlerTest::SetUp();
        path_ = Path("nested.pdf");
        WriteFile(path_, NestedForm());
        doc_ = Open(path_);
    }
    // The field dictionary by its path of /T names through /Fields and /Kids.
    CQelObj Find(std::initializer_list<const char*> names) {
        CQelObj list = CQelDoc(doc_.GetQelDoc())
                           .GetRoot()
                           .DictGet(QelAtom("AcroForm"))
                           .DictGet(QelAtom("Fields"));
        CQelObj found;
        for (const char* n : names) {
            found = CQelObj();
            for (int32_t i = 0; i < list.ArrayLength(); ++i)
                if (list.ArrayGet(i).DictGet(QelAtom("T")).GetStdString() == n)
                    found = list.ArrayGet(i);
            list = found.DictGet(QelAtom("Kids"));
        }
        EXPECT_FALSE(found.IsNull());
        return found;
    }
    void Bind(CSigField& f, const CQelObj& field) {
        f.document = doc_.Doc();
        f.Attach(field, field);
    }
    static TarvSigTextParams Unset() {
        TarvSigTextParams p{};
        p.fullFont = p.resFont = kTarvNullAtom;
        p.zeroDigit = '0';
        return p;
    }
    std::string Pikepdf(const std::string& script) {
        WriteFile(Path("read.py"), "import sys, pikepdf\np = pikepdf.open(sys.argv[1])\n" + script);
        RunResult r = Shell("/usr/bin/python3 " + Quote(Path("read.py")) + " " + Quote(path_));
        EXPECT_EQ(r.status, 0) << r.out;
        return r.out;
    }
    std::string path_;
    CPDDoc doc_;
};

TEST_F(SigFieldForms, FullNamesJoinTheAncestorsNames) {
    struct Case {
        std::initializer_list<const char*> path;
        const char* fullName;
    } cases[] = {
        {{"Signers", "Alice"}, "Signers.Alice"},
        {{"Signers", "Bob"}, "Signers.Bob"},
        {{"Top"}, "Top"},
    };
    for (const Case& c : cases) {
        CSigField f;
        Bind(f, Find(c.path));
        EXPECT_NE(f.FormsField(), nullptr) << c.fullName;
        EXPECT_EQ(f.GetFullName(), c.fullName);
    }
    // The same dictionary gives the same forms field.
    CSigField a, b;
    Bind(a, Find({"Top"}));
    Bind(b, Find({"Top"}));
    EXPECT_EQ(a.FormsField(), b.FormsField());
    // A parent is no terminal field, the page is no field at all: no forms field, no name.
    for (CQelObj notField : {Find({"Signers"}), CQelDoc(doc_.GetQelDoc())
                                                    .GetRoot()
                                                    .DictGet(QelAtom("Pages"))
                                                    .DictGet(QelAtom("Kids"))
                                                    .ArrayGet(0)}) {
        CSigField f;
        Bind(f, notField);
        EXPECT_EQ(f.FormsField(), nullptr);
        EXPECT_EQ(f.GetFullName(), "");
    }
}

TEST_F(SigFieldForms, AttributesComeFromTheNearestDefaultAppearance) {
    struct Case {
        std::initializer_list<const char*> path;
        const char* what;
        int32_t size;
        uint32_t colors;
        int32_t color[3];
        const char* res;
        const char* full;
    } cases[] = {
        {{"Signers", "Alice"},
         "the parent's",
         Fx(9.5),
         3,
         {Fx(0.2), Fx(0.4), Fx(0.6)},
         "Cour",
         "Courier"},
        {{"Signers", "Bob"}, "his own", 12 * kOne, 1, {kOne / 2, 0, 0}, "Helv", "Helvetica"},
        {{"Top"}, "the form's", 0, 1, {0, 0, 0}, "Helv", "Helvetica"},
        // CMYK becomes RGB; a font the resources lack keeps its resource name.
        {{"Cyan"}, "CMYK", 8 * kOne, 3, {0, kOne, kOne}, "Zapf", "Zapf"},
    };
    for (const Case& c : cases) {
        CSigField f;
        Bind(f, Find(c.path));
        TarvSigTextParams p = Unset();
        p.direction = 2;
        f.GetWidgetAttributes(&p);
        EXPECT_EQ(p.fontSize, c.size) << c.what;
        EXPECT_EQ(p.colorCount, c.colors) << c.what;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p.textColor[i], c.color[i]) << c.what << " " << i;
        EXPECT_EQ(p.resFont, QelAtom(c.res)) << c.what;
        EXPECT_EQ(p.fullFont, QelAtom(c.full)) << c.what;
        // What /DA does not say stays as the caller set it.
        EXPECT_EQ(p.direction, 2) << c.what;
        EXPECT_EQ(p.zeroDigit, uint32_t('0')) << c.what;
    }
    // An unreadable /DA, a record pointer that is not set, and no field leave things alone.
    CSigField broken;
    Bind(broken, Find({"Broken"}));
    TarvSigTextParams p = Unset();
    p.fontSize = 7 * kOne;
    broken.GetWidgetAttributes(&p);
    EXPECT_EQ(p.fontSize, 7 * kOne);
    EXPECT_EQ(p.resFont, kTarvNullAtom);
    EXPECT_EQ(p.colorCount, 0u);
    broken.GetWidgetAttributes(nullptr);
    broken.SetWidgetAttributes(nullptr);
    CSigField none;
    none.document = doc_.Doc();
    none.GetWidgetAttributes(&p);
    EXPECT_EQ(p.fontSize, 7 * kOne);
}

TEST_F(SigFieldForms, WrittenAttributesAreTheFieldsOwnDefaultAppearance) {
    CSigField alice;
    Bind(alice, Find({"Signers", "Alice"}));
    TarvSigTextParams p = Unset();
    alice.GetWidgetAttributes(&p);
    p.fontSize = 10 * kOne + kOne / 4;
    p.colorCount = 3;
    p.textColor[0] = kOne;
    p.textColor[1] = 0;
    p.textColor[2] = kOne / 2;
    p.resFont = QelAtom("Helv");
    alice.SetWidgetAttributes(&p);
    TarvSigTextParams back = Unset();
    alice.GetWidgetAttributes(&back);
    EXPECT_EQ(back.fontSize, p.fontSize);
    EXPECT_EQ(back.colorCount, 3u);
    EXPECT_EQ(back.textColor[2], kOne / 2);
    EXPECT_EQ(back.fullFont, QelAtom("Helvetica"));

    // A record without a resource font keeps the font /DA had; gray is one number.
    CSigField bob;
    Bind(bob, Find({"Signers", "Bob"}));
    TarvSigTextParams gray = Unset();
    gray.fontSize = 11 * kOne;
    gray.colorCount = 1;
    gray.textColor[0] = kOne / 4;
    bob.SetWidgetAttributes(&gray);

    doc_.Save(CHxPathName(path_.c_str(), true), 0);
    ExpectQpdfCheck(path_);
    EXPECT_EQ(Pikepdf("s = p.Root.AcroForm.Fields[0]\n"
                      "print(s.DA, '|', s.Kids[0].DA, '|', s.Kids[1].DA)\n"),
              "/Cour 9.5 Tf 0.2 0.4 0.6 rg | /Helv 10.25 Tf 1 0 0.5 rg | /Helv 11 Tf 0.25 g\n");
}

// A signature appearance drawn through the field: its text takes the font, size and colour of
// the field's default appearance, where the widget alone gives the standard Helvetica; and the
// rectangle is the annotation's.
TEST_F(SigFieldForms, TheWidgetsRotationAndBorderComeThroughTheFormsPlugIn) {
    CQelObj bob = Find({"Signers", "Bob"});
    CQelDoc qel(doc_.GetQelDoc());
    CQelObj mk = qel.NewDict(1, false);
    mk.DictPut(QelAtom("R"), qel.NewInteger(-90, false));
    CQelObj blue = qel.NewArray(3, false);
    for (int32_t v : {0, 0, 1})
        blue.ArrayPut(blue.ArrayLength(), qel.NewInteger(v, false));
    mk.DictPut(QelAtom("BC"), blue);
    bob.DictPut(QelAtom("MK"), mk);
    CQelObj bs = qel.NewDict(2, false);
    bs.DictPut(QelAtom("W"), qel.NewInteger(4, false));
    bs.DictPut(QelAtom("S"), qel.NewName(QelAtom("U"), false));
    bob.DictPut(QelAtom("BS"), bs);
    auto& host = tarv::host::Host::Get();
    const uint64_t rotations = host.CallCount("Forms", TarvForms::kWidgetRotation);
    const uint64_t borders = host.CallCount("Forms", TarvForms::kWidgetBorder);
    const uint64_t colors = host.CallCount("Forms", TarvForms::kWidgetColors);
    CSigFieldAccess access(doc_.Doc(), bob, bob);
    EXPECT_EQ(access.GetRotation(), 270);
    TarvAPBorder b = access.GetBorder();
    EXPECT_EQ(b.width, 4 * kOne);
    EXPECT_EQ(b.style, QelAtom("U"));
    EXPECT_EQ(host.CallCount("Forms", TarvForms::kWidgetRotation), rotations + 1);
    EXPECT_EQ(host.CallCount("Forms", TarvForms::kWidgetBorder), borders + 1);
    // The widget wrapper gives the colours the same way.
    CSigAnnot annot;
    annot.Attach(doc_.Doc(), bob);
    TarvFormsColor bc{}, bg{};
    annot.GetColors(bc, bg);
    EXPECT_EQ(bc.count, 3);
    EXPECT_EQ(bc.value[2], kOne);
    EXPECT_EQ(bg.count, 0);
    EXPECT_EQ(host.CallCount("Forms", TarvForms::kWidgetColors), colors + 1);
}

TEST_F(SigFieldForms, AnAppearanceDrawnThroughTheFieldTakesItsTextAttributes) {
    CQelObj alice = Find({"Signers", "Alice"});
    CQelObj top = Find({"Top"});
    CSigFieldAccess access(doc_.Doc(), alice, alice);
    TarvFixedRect r = access.GetRect();
    EXPECT_EQ(r.left, 20 * kOne);
    EXPECT_EQ(r.bottom, 20 * kOne);
    EXPECT_EQ(r.right, 120 * kOne);
    EXPECT_EQ(r.top, 50 * kOne);
    APSignerItems items;
    items.values[kAPName] = "Alice Example";
    CAPIconFile file(CHxPathName(Path("appearances.dat").c_str(), false));
    DrawSignatureAppearance(file, -1, doc_.Doc(), alice, alice, items, &access);
    DrawSignatureAppearance(file, -1, doc_.Doc(), top, top, items);
    doc_.Save(CHxPathName(path_.c_str(), true), 0);
    ExpectQpdfCheck(path_);
    // The content and fonts of every form under each widget's normal appearance.
    const std::string walk =
        "def walk(x, seen, out):\n"
        "    if x.objgen in seen and x.objgen != (0, 0): return\n"
        "    seen.add(x.objgen)\n"
        "    out.append(x.read_bytes().decode('latin-1'))\n"
        "    res = x.get('/Resources', {})\n"
        "    fonts = res.get('/Font', {}); forms = res.get('/XObject', {})\n"
        "    for k in fonts.keys(): out.append('font ' + str(fonts[k].BaseFont))\n"
        "    for k in forms.keys(): walk(forms[k], seen, out)\n"
        "def text(w):\n"
        "    out = []\n"
        "    walk(w.AP.N, set(), out)\n"
        "    return ' '.join(out)\n"
        "s = p.Root.AcroForm.Fields\n";
    const std::string out =
        Pikepdf(walk + "a = text(s[0].Kids[0]); t = text(s[1])\n"
                       "print('/Cour 9.5 Tf' in a, '0.2 0.4 0.6 rg' in a, 'font /Courier' in a)\n"
                       "print('/Helv' in t, 'font /Courier' in t)\n");
    EXPECT_EQ(out, "True True True\nTrue False\n");
}

} // namespace
