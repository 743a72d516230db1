// Saved appearances in memory and drawn: defaults, text items with labels and direction marks,
// field constraints, the layout table, the font the field keeps, and widgets drawn into real
// files (qpdf --check, pdftoppm, pdftotext of the flattened page).
#include "AppearanceSupport.h"
#include "FixedGeometry.h"

#include "RizOre/Appearances/APIconFile.h"
#include "RizOre/Appearances/APPageGraphic.h"
#include "RizOre/SigDict/SigErrors.h"

#include "HostTestForms.h"

#include "HostAccess.h"

#include <TarvDateHFT.h>
#include <TarvSigAppearance.h>

namespace {

using namespace aptest;

constexpr int32_t kOne = kAPFixedOne;

class APData : public APTest {};

TEST_F(APData, NewAppearanceHasItsDefaults) {
    CAPIconData d;
    EXPECT_EQ(d.kind, HostAtom("None"));
    EXPECT_EQ(d.GetKind(), HostAtom("APIcon"));
    EXPECT_EQ(d.logo, 1);
    EXPECT_EQ(d.direction, 0);
    EXPECT_TRUE(d.graphic.IsNull());
    EXPECT_FALSE(d.IsAttached());
    EXPECT_EQ(Utf8(d.GetDisplayName()), "");
    for (int i = 0; i < kAPItems; ++i) {
        EXPECT_TRUE(d.GetShow(i));
        EXPECT_TRUE(d.GetLabel(i));
    }
    uint16_t flags[4];
    d.GetLayerFlags(flags);
    EXPECT_EQ((std::vector<uint16_t>{flags[0], flags[1], flags[2], flags[3]}),
              (std::vector<uint16_t>{1, 0, 1, 1}));
    d.name = U8("Mine");
    d.displayTitle = U8(" ");
    EXPECT_EQ(Utf8(d.GetDisplayName()), " "); // one blank is a title
    CAPIconData copy = d;
    EXPECT_EQ(Utf8(copy.name), "Mine");
}

TEST_F(APData, AddTextsKeepsAtMost31) {
    std::vector<std::string> texts;
    std::vector<const char*> list;
    for (int i = 0; i < 40; ++i)
        texts.push_back("t" + std::to_string(i));
    for (auto& t : texts)
        list.push_back(t.c_str());
    list.push_back(nullptr);
    CAPIconData d;
    d.AddTexts(list.data());
    ASSERT_EQ(d.extraTexts.size(), 31u);
    EXPECT_EQ(d.extraTexts.back(), "t30");
    const char* two[] = {"a", "b", nullptr};
    d.AddTexts(two);
    EXPECT_EQ(d.extraTexts.size(), 33u);
}

// The composite text: shown items with a value, each with its label and marks; the date in a
// left-to-right override; nothing shown gives the name line when forced, or "[None]".
TEST_F(APData, BuildTextComposesItemsWithLabelsAndMarks) {
    const std::string lre = "\u202A", rle = "\u202B", pdf = "\u202C", lro = "\u202D";
    struct Case {
        const char* what;
        std::vector<int> shown;
        bool labels, author, force;
        const char* name;
        int32_t lines;
        std::string text;
    } cases[] = {
        {"name, DN and date",
         {kAPName, kAPDN, kAPDate},
         true,
         false,
         false,
         "Alice",
         3,
         lre + "Name: " + lre + "Alice" + pdf + pdf + "\r" + lre + "DN: " + lre + "cn=Alice" + pdf +
             pdf + "\r" + lre + "Date: " + lro + "2024.01.02" + pdf + pdf},
        {"without labels",
         {kAPReason, kAPLocation},
         false,
         false,
         false,
         "Alice",
         2,
         lre + "Because" + pdf + "\r" + lre + "Here" + pdf},
        {"author label",
         {kAPName},
         true,
         true,
         false,
         "Alice",
         1,
         lre + "Digitally signed by " + lre + "Alice" + pdf + pdf},
        {"right-to-left name",
         {kAPName, kAPDate},
         false,
         false,
         false,
         "\u05D3\u05E0\u05D4",
         2,
         rle + "\u05D3\u05E0\u05D4" + pdf + "\r" + lro + "2024.01.02" + pdf},
        {"nothing shown, forced",
         {},
         false,
         false,
         true,
         "Alice",
         1,
         lre + "Name: " + lre + "Alice" + pdf + pdf},
        {"nothing shown, not forced", {}, false, false, false, "Alice", 0, ""},
        {"nothing shown, no name", {}, false, false, true, "", 1, "[None]"},
    };
    for (const Case& c : cases) {
        CAPIconData d;
        d.items.value[kAPName] = U8(c.name);
        d.items.value[kAPDN] = U8("cn=Alice");
        d.items.value[kAPReason] = U8("Because");
        d.items.value[kAPLocation] = U8("Here");
        d.items.value[kAPDate] = U8("2024.01.02");
        for (int i = 0; i < kAPItems; ++i) {
            d.SetShow(i, std::find(c.shown.begin(), c.shown.end(), i) != c.shown.end());
            d.SetLabel(i, c.labels);
        }
        d.items.authorLabel = c.author;
        EXPECT_EQ(d.BuildText(c.force), c.lines) << c.what;
        EXPECT_EQ(Utf8(d.items.composite), c.text) << c.what;
    }
}

// Constraints apply only without a lock: 0 shows, 1 hides, anything else leaves the item.
TEST_F(APData, FieldConstraintsRespectTheirLocks) {
    CAPIconData d;
    APConstraints c;
    c.items[kAPName] = {1, 0};     // hide
    c.items[kAPDN] = {1, 1};       // locked: no change
    c.items[kAPReason] = {7, 0};   // no request
    c.items[kAPLocation] = {1, 0}; // hide
    c.labels = {1, 0};
    d.ApplyFieldConstraints(c);
    EXPECT_FALSE(d.GetShow(kAPName));
    EXPECT_TRUE(d.GetShow(kAPDN));
    EXPECT_TRUE(d.GetShow(kAPReason));
    EXPECT_FALSE(d.GetShow(kAPLocation));
    EXPECT_TRUE(d.GetShow(kAPDate));
    for (int i = 0; i < kAPItems; ++i)
        EXPECT_FALSE(d.GetLabel(i));
    c = APConstraints{};
    c.items[kAPName] = {0, 0};
    c.labels = {0, 1}; // locked labels stay off
    d.ApplyFieldConstraints(c);
    EXPECT_TRUE(d.GetShow(kAPName));
    EXPECT_FALSE(d.GetLabel(kAPDate));
}

// The layout table: wide (aspect up to exactly 1.0) and tall, split or single, right to left.
TEST_F(APData, LayoutFollowsAspectSplitAndDirection) {
    auto r = [](double l, double b, double rr, double t) {
        return TarvFixedRect{int32_t(l * kOne), int32_t(t * kOne), int32_t(rr * kOne),
                             int32_t(b * kOne)};
    };
    auto near = [](const TarvFixedRect& a, const TarvFixedRect& b) {
        const int32_t e = 700; // 0.01
        return std::abs(a.left - b.left) < e && std::abs(a.right - b.right) < e &&
               std::abs(a.top - b.top) < e && std::abs(a.bottom - b.bottom) < e;
    };
    struct Case {
        double w, h;
        bool split, rtl;
        int index;
        TarvFixedRect graphic, text;
    } cases[] = {
        {100, 100, true, false, 0, r(0, 0, 50, 100), r(51, 0, 100, 100)}, // square is wide
        {200, 50, true, true, 2, r(102, 0, 200, 50), r(0, 0, 100, 50)},
        {200, 50, false, false, 1, r(0, 0, 200, 50), r(0, 0, 200, 50)},
        {200, 50, false, true, 3, r(0, 0, 200, 50), r(0, 0, 200, 50)},
        {50, 200, true, false, 4, r(0, 102, 50, 200), r(0, 0, 50, 100)},
        {50, 200, true, true, 4, r(0, 102, 50, 200), r(0, 0, 50, 100)}, // graphic stays on top
        {50, 200, false, false, 5, r(0, 0, 50, 200), r(0, 0, 50, 200)},
        {100, 100.5, true, false, 4, r(0, 51.255, 100, 100.5), r(0, 0, 100, 50.25)},
    };
    for (const Case& c : cases) {
        APLayout l = ComputeAPLayout(r(0, 0, c.w, c.h), c.split, c.rtl);
        EXPECT_EQ(l.index, c.index) << c.w << "x" << c.h;
        EXPECT_TRUE(near(l.graphic, c.graphic))
            << c.index << ": " << l.graphic.left / 65536.0 << " " << l.graphic.bottom / 65536.0
            << " " << l.graphic.right / 65536.0 << " " << l.graphic.top / 65536.0;
        EXPECT_TRUE(near(l.text, c.text)) << c.index;
        EXPECT_TRUE(near(l.logo, r(0, 0, c.w, c.h)));
    }
}

TEST_F(APData, FormFontTableHasTheStandardRows) {
    const HostPtrList* fonts = APFormFonts();
    ASSERT_EQ(HostPtrListCount(fonts), 14); // no CJK font files here
    EXPECT_EQ(GetFontFullName(HostAtom("Helv")), HostAtom("Helvetica"));
    EXPECT_EQ(GetFontFullName(HostAtom("ZaDb")), HostAtom("ZapfDingbats"));
    EXPECT_EQ(GetFontFullName(HostAtom("NoSuch")), HostAtom("NoSuch"));
    EXPECT_EQ(APFormFontAt(fonts, 12).script, 12);
    EXPECT_STREQ(APFormFontAt(fonts, 0).language, "ENU");
}

// The CJK rows follow the host's listing of its "Resource/CIDFont" folder (sorted by name),
// one pair per font file it knows (one row for simplified Chinese); other items bring none.
// The table is built once: files added later count after it is freed.
TEST_F(APData, FormFontTableAddsTheInstalledCJKFonts) {
    ASSERT_EQ(HostPtrListCount(APFormFonts()), 14);
    const std::string folder = Path("Application/Resource/CIDFont");
    std::filesystem::create_directories(folder + "/CJKJapanese-Regular.otf.d");
    for (const char* n : {"CJKKorean-Regular.otf", "CJKSimplifiedChinese-Regular.otf",
                          "CJKJapanese-Regular.otf", "Other.otf", "cjkkorean-regular.otf"})
        WriteFile(folder + "/" + n, "OTTO");
    EXPECT_EQ(HostPtrListCount(APFormFonts()), 14) << "built once";
    FreeAPFormFonts();
    const HostPtrList* fonts = APFormFonts();
    struct Expected {
        const char *res, *full;
        uint16_t script;
        const char *language, *display;
    } expected[] = {
        {"KaGo", "HeiseiKakuGo-W5-UniJIS-UCS2-H", 2, "JPN", "IDS_FONT_KANJI_GOTHIC"},
        {"KaMi", "HeiseiMin-W3-UniJIS-UCS2-H", 2, "JPN", "IDS_FONT_KANJI_MINCHO"},
        {"HySm", "HYSMyeongJo-Medium-UniKS-UCS2-H", 5, "KOR", "IDS_FONT_HYSMYEONGJO"},
        {"HyGo", "HYGoThic-Medium-UniKS-UCS2-H", 5, "KOR", "IDS_FONT_HYGOTHIC"},
        {"STSo", "STSong-Light-UniGB-UCS2-H", 4, "CHS", "IDS_FONT_STSONG"},
    };
    ASSERT_EQ(HostPtrListCount(fonts), static_cast<int16_t>(14 + std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        const APFormFont& f = APFormFontAt(fonts, static_cast<int16_t>(14 + i));
        SCOPED_TRACE(e.res);
        EXPECT_EQ(f.resourceName, HostAtom(e.res));
        EXPECT_EQ(f.fullName, HostAtom(e.full));
        EXPECT_EQ(f.script, e.script);
        EXPECT_STREQ(f.language, e.language);
        EXPECT_EQ(f.displayNameId, SigIds(e.display));
    }
    EXPECT_EQ(GetFontFullName(HostAtom("STSo")), HostAtom("STSong-Light-UniGB-UCS2-H"));
    EXPECT_EQ(GetFontFullName(HostAtom("MHei")), HostAtom("MHei")) << "no Chinese file installed";
}

// A font of a "+WinCP" subset becomes Helvetica and is written back to the field, except in
// mode 0; the zero digit goes into the block.
TEST_F(APData, WinCodePageFontBecomesHelv) {
    for (int32_t mode : {0, 1}) {
        MakeWidgetDoc(300, 200, 50, 50, 250, 100);
        CAPWidgetAccess access(widget);
        access.params.resFont = HostAtom("Arial+WinCP1252");
        access.params.fullFont = HostAtom("Arial");
        CAPIconData d;
        d.access = &access;
        d.items.value[kAPName] = U8("Alice");
        d.zeroDigit = 0x660;
        DrawAndSave(d, "font" + std::to_string(mode) + ".pdf", mode);
        EXPECT_EQ(d.lastParams.resFont, HostAtom("Helv"));
        EXPECT_EQ(d.lastParams.fullFont, HostAtom("Helvetica"));
        EXPECT_EQ(d.lastParams.zeroDigit, 0x660u);
        EXPECT_EQ(access.paramWrites, mode == 0 ? 0 : 1) << mode;
        if (mode == 1) {
            EXPECT_EQ(access.params.resFont, HostAtom("Helv"));
        }
        pd.Close();
        pd = CPDDoc();
    }
}

// The widget's rectangle from any two opposite corners; a /Rect that is no rectangle is empty.
TEST_F(APData, TheWidgetRectangleTakesItsCornersInEitherOrder) {
    MakeWidgetDoc(300, 200, 250, 100, 50.5, 50);
    CAPWidgetAccess access(widget);
    TarvFixedRect r = access.GetRect();
    EXPECT_EQ(r.left, 50 * 65536 + 32768);
    EXPECT_EQ(r.bottom, 50 * 65536);
    EXPECT_EQ(r.right, 250 * 65536);
    EXPECT_EQ(r.top, 100 * 65536);
    CQelObj three = qel.NewArray(3, false);
    for (int32_t v : {1, 2, 3})
        three.ArrayPut(three.ArrayLength(), qel.NewInteger(v, false));
    widget.DictPut(QelAtom("Rect"), three);
    r = access.GetRect();
    EXPECT_EQ(r.left | r.bottom | r.right | r.top, 0);
}

// A widget rotated by 90 degrees is prepared for the exchanged sizes and turned by 270.
TEST_F(APData, RotatedWidgetExchangesWidthAndHeight) {
    MakeWidgetDoc(300, 300, 100, 20, 140, 220, 90); // 40 wide, 200 tall on the page
    CAPIconData d;
    d.logo = 0;
    d.items.value[kAPName] = U8("Alice Example");
    std::string path = DrawAndSave(d, "rot.pdf");
    EXPECT_EQ(d.lastLayout.index, 1); // 200 by 40 (less the border): wide
    EXPECT_NEAR((d.lastLayout.text.right - d.lastLayout.text.left) / 65536.0, 198, 0.01);
    CQelObj ap = widget.DictGet(QelAtom("AP")).DictGet(QelAtom("N"));
    CQelObj m = ap.StreamDict().DictGet(QelAtom("Matrix"));
    ASSERT_EQ(m.ArrayLength(), 6);
    EXPECT_EQ(m.ArrayGet(0).GetInt(), 0);
    EXPECT_EQ(m.ArrayGet(1).GetInt(), 1);
    EXPECT_EQ(m.ArrayGet(2).GetInt(), -1);
    // The name reads from the bottom up on the page: pdftotext still finds it.
    EXPECT_NE(FlatText(path).find("Alice"), std::string::npos);
}

// Kind "Icon" without a graphic keeps the split layout with an empty graphic area; kind
// "None" with nothing shown draws the name line; the date goes through the host's format.
TEST_F(APData, IconWithoutGraphicAndNothingShown) {
    MakeWidgetDoc(300, 150, 40, 40, 260, 110);
    CAPIconData d;
    d.kind = HostAtom("Icon");
    d.logo = 0;
    d.items.value[kAPName] = U8("Alice Example");
    d.items.value[kAPReason] = U8("Testing");
    std::string path = DrawAndSave(d, "icon-none.pdf");
    EXPECT_EQ(d.lastLayout.index, 0);
    std::vector<Word> words = Words(path);
    ASSERT_FALSE(words.empty());
    for (const Word& w : words)
        EXPECT_GT(w.x0, 40 + 1 + 0.51 * 218 - 0.5) << w.text; // all in the text area

    pd.Close();
    pd = CPDDoc();
    MakeWidgetDoc(300, 150, 40, 40, 260, 110);
    CAPIconData none;
    for (int i = 0; i < kAPItems; ++i)
        none.SetShow(i, false);
    none.items.value[kAPName] = U8("Alice Example");
    path = DrawAndSave(none, "none.pdf");
    EXPECT_EQ(none.lastLayout.index, 1);
    EXPECT_NE(FlatText(path).find("Name: Alice Example"), std::string::npos);
}

// A form fitted into a dialog item: scaled in proportion, centred, upright; with the flag its
// /Matrix moves the box first.  The forms layer records the drawing.
TEST_F(APData, XObjectIsFittedIntoTheItem) {
    MakeWidgetDoc(100, 100, 0, 0, 10, 10);
    CQelObj form = RedGraphic(qel, 200, 100);
    int32_t item[4] = {10, 20, 110, 120};
    auto apply = [](const TarvFixedMatrix& m, double x, double y) {
        return std::pair<double, double>{(m.a * x + m.c * y + m.h) / 65536.0,
                                         (m.b * x + m.d * y + m.v) / 65536.0};
    };
    TarvFixedMatrix m = APFitMatrix(form, item, false);
    EXPECT_EQ(apply(m, 0, 0), (std::pair<double, double>{10, 95}));
    EXPECT_EQ(apply(m, 200, 100), (std::pair<double, double>{110, 45}));
    CQelObj mx = qel.NewArray(6, false);
    for (int v : {1, 0, 0, 1, 50, 0})
        mx.ArrayPut(mx.ArrayLength(), qel.NewInteger(v, false));
    form.StreamDict().DictPut(QelAtom("Matrix"), mx);
    m = APFitMatrix(form, item, true);
    EXPECT_EQ(apply(m, 0, 0), (std::pair<double, double>{10, 95}));
    int context = 0;
    DrawXObjectInRect(form, &context, item, true);
    const auto& drawn = tarv::host::sig::FormDrawings();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].context, &context);
    EXPECT_EQ(drawn[0].matrix.a, m.a);
    EXPECT_EQ(drawn[0].matrix.v, m.v);
}

TEST_F(APData, SetDateUsesTheHostsDateFormat) {
    TarvDate date = HostEntry<TarvHxDate::NewProc>(gHxExtraHFT, TarvHxDate::kNew)();
    HostEntry<TarvHxDate::ParseProc>(gHxExtraHFT, TarvHxDate::kParse)(date, "D:20240102030405Z",
                                                                      TarvHxDate::kFormPDF);
    CAPIconData d;
    d.SetDate(date);
    HostEntry<TarvHxDate::DestroyProc>(gHxExtraHFT, TarvHxDate::kDestroy)(date);
    std::string text = Utf8(d.items.value[kAPDate]);
    EXPECT_NE(text.find("2024"), std::string::npos) << text;
}

} // namespace
