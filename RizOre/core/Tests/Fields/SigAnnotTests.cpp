// The signature widget's layered appearance: the layer forms of the frame found through the
// normal appearance, a state shown by installing forms drawn for it, and the saved layers put
// back; judged by pikepdf on copies saved after each step.  The forms come from a stand-in of
// the signature plug-in's form builders that names each form it makes.
#include "RizOre/Fields/CSigAnnot.h"
#include "RizOre/SigDict/SigErrors.h"

#include "TelvorTestSupport.h"

#include "CHxPathName.h"
#include "HostAccess.h"
#include "HostTestCore.h"

#include <TarvPDAnnotHFT.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

using namespace sigtest;

CQelObj Form(CQelDoc qel, const std::string& name, const char* matrix = nullptr) {
    CQelObj attrs = qel.NewDict(6, false);
    attrs.DictPut(QelAtom("Type"), qel.NewName(QelAtom("XObject"), false));
    attrs.DictPut(QelAtom("Subtype"), qel.NewName(QelAtom("Form"), false));
    CQelObj box = qel.NewArray(4, false);
    for (int32_t i = 0; i < 4; ++i)
        box.ArrayPut(i, qel.NewInteger(i < 2 ? 0 : 100, false));
    attrs.DictPut(QelAtom("BBox"), box);
    if (matrix) {
        CQelObj m = qel.NewArray(6, false);
        double v[6];
        std::sscanf(matrix, "%lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
        for (int32_t i = 0; i < 6; ++i)
            m.ArrayPut(i, qel.NewFixed(static_cast<int32_t>(v[i] * 65536), false));
        attrs.DictPut(QelAtom("Matrix"), m);
    }
    attrs.DictPut(QelAtom("Name"), qel.NewName(QelAtom(name.c_str()), false));
    static const char content[] = "q Q";
    CHxStm data(content, 3);
    CQelObj s = qel.NewStream(data, attrs, CQelObj(), 0, -1, 0);
    data.Close();
    return s;
}

struct Forms : ISigStatusForms {
    TarvPDDoc doc = nullptr;
    std::map<TarvAtom, CQelObj> cache;
    std::vector<std::string> made;
    int released = 0;
    bool hasCache = true;
    CQelObj Make(TarvPDDoc d, const std::string& name) {
        made.push_back(name);
        return Form(CQelDoc(CPDDoc(d).GetQelDoc()), name);
    }
    CQelObj BuiltInForm(TarvPDDoc d, int32_t kind) override {
        return Make(d, "BuiltIn" + std::to_string(kind));
    }
    CQelObj TextForm(TarvPDDoc d, const CHxText (&)[3], int32_t count, const double (&)[3],
                     void*) override {
        return Make(d, "Text" + std::to_string(count));
    }
    CQelObj IconForm(TarvPDDoc d, const HxUtil::IConstMem& content,
                     const double (&rect)[4]) override {
        iconContent.assign(reinterpret_cast<const char*>(content.Data()), content.Size());
        std::copy(rect, rect + 4, iconRect);
        return Make(d, "Icon");
    }
    std::string iconContent;
    double iconRect[4] = {0, 0, 0, 0};
    bool HasFormCache(TarvPDDoc) override { return hasCache; }
    CQelObj CachedForm(TarvPDDoc, TarvAtom name) override {
        auto it = cache.find(name);
        return it == cache.end() ? CQelObj() : it->second;
    }
    void CacheForm(TarvPDDoc, TarvAtom name, const CQelObj& form) override { cache[name] = form; }
    void ReleaseForm(TarvPDDoc, const CQelObj&) override { ++released; }
    std::string FrameLayerName(const CQelObj& normal) override {
        return normal.StreamDict()
                       .DictGet(QelAtom("Resources"))
                       .DictGet(QelAtom("XObject"))
                       .DictKnown(QelAtom("FRM"))
                   ? "FRM"
                   : "";
    }
};

class SigAnnot : public RegisteredHandlerTest {
protected:
    virtual const char* Fixture() const { return "form.pdf"; }
    void SetUp() override {
        RegisteredHandlerTest::SetUp();
        SetSigStatusForms(&forms_);
        doc_ = Open(Copy(Fixture(), "doc.pdf"));
        w_ = FindField(doc_, "Sig1").Value();
    }
    void TearDown() override {
        SetSigStatusForms(nullptr);
        RegisteredHandlerTest::TearDown();
    }
    // /AP /N naming a frame FRM that holds the layers (n4 optional).
    void Layered(bool withN4, bool named = true) {
        CQelDoc qel(doc_.GetQelDoc());
        CQelObj xo = qel.NewDict(3, false);
        xo.DictPut(QelAtom("n1"), Form(qel, "OrigN1"));
        xo.DictPut(QelAtom("n3"), Form(qel, "OrigN3", "0.5 0 0 0.5 10 10"));
        if (withN4) xo.DictPut(QelAtom("n4"), Form(qel, "OrigN4"));
        CQelObj frame = Form(qel, "Frame");
        CQelObj res = qel.NewDict(1, false);
        res.DictPut(QelAtom("XObject"), xo);
        frame.StreamDict().DictPut(QelAtom("Resources"), res);
        CQelObj normal = frame;
        if (named) {
            normal = Form(qel, "Normal");
            CQelObj nx = qel.NewDict(1, false);
            nx.DictPut(QelAtom("FRM"), frame);
            CQelObj nres = qel.NewDict(1, false);
            nres.DictPut(QelAtom("XObject"), nx);
            normal.StreamDict().DictPut(QelAtom("Resources"), nres);
        }
        CQelObj ap = qel.NewDict(1, false);
        ap.DictPut(QelAtom("N"), normal);
        W().DictPut(QelAtom("AP"), ap);
    }
    // The /Name of each layer form, as pikepdf reads a saved copy: "n1 n3 n4".
    std::string LayerNames(bool named = true) {
        std::string out = Path("copy.pdf");
        doc_.Save(CHxPathName(out.c_str(), true), kTarvPDSaveFull | kTarvPDSaveCopy);
        WriteFile(Path("layers.py"),
                  std::string("import sys, pikepdf\np = pikepdf.open(sys.argv[1])\n"
                              "f = [x for x in p.Root.AcroForm.Fields if str(x.T) == 'Sig1'][0]\n"
                              "n = f.AP.N\n") +
                      (named ? "n = n.Resources.XObject.FRM\n" : "") +
                      "x = n.Resources.XObject\n"
                      "print(' '.join(str(x[k].Name)[1:] for k in ('/n1', '/n3', '/n4') if k "
                      "in x))\n");
        RunResult r = Shell("/usr/bin/python3 " + Quote(Path("layers.py")) + " " + Quote(out));
        EXPECT_EQ(r.status, 0) << r.out;
        return r.out.substr(0, r.out.find('\n'));
    }
    static SigInfo Valid() {
        SigInfo info;
        SigInfo_SetJustSigned(info);
        SigInfo_BuildStatusText(info);
        info.PutInt("ds", 3);
        return info;
    }
    // The appearance changes reported to the host's annotation interface.
    static uint64_t Notices() {
        return tarv::host::Host::Get().CallCount("PDModel", TarvPDAnnot::kNotifyChanged);
    }
    // The tool layer's "object changed" calls.
    static uint64_t Touches() {
        return tarv::host::Host::Get().CallCount("CoreTool", TarvQelTool::kTouch);
    }
    Forms forms_;
    CPDDoc doc_;
    TarvQelObj w_{};
    CQelObj W() const { return CQelObj(w_); }
};

TEST_F(SigAnnot, AShownStateSwapsTheLayersAndRestoringPutsThemBack) {
    Layered(true);
    EXPECT_EQ(LayerNames(), "OrigN1 OrigN3 OrigN4");
    CSigAnnot annot;
    annot.Attach(doc_.Doc(), W());
    EXPECT_TRUE(annot.visible);
    EXPECT_EQ(annot.Width(), 100);
    EXPECT_EQ(annot.Height(), 30);
    ASSERT_TRUE(annot.LocateLayers());
    EXPECT_FALSE(annot.LacksLayers());
    SigInfo info = Valid();
    const uint64_t notices = Notices();
    const uint64_t touches = Touches();
    annot.ShowStatus(nullptr, nullptr, info);
    EXPECT_EQ(Touches(), touches + 1); // the tool layer hears of the replaced layers
    // n1: the valid icon (built once, then from the cache); n3: the unknown form; n4: text.
    const std::string shown = LayerNames();
    EXPECT_EQ(shown.substr(0, 17), "BuiltIn3 BuiltIn0") << shown;
    EXPECT_EQ(shown.substr(18, 4), "Text") << shown;
    EXPECT_EQ(Notices(), notices + 1);
    annot.ShowStatus(nullptr, nullptr, info);
    EXPECT_EQ(std::count(forms_.made.begin(), forms_.made.end(), "BuiltIn3"), 1);

    // The replaced text form is destroyed.
    const uint64_t destroyed = tarv::host::Host::Get().CallCount("Qel", TarvQel::kDestroy);
    EXPECT_TRUE(annot.RestoreLayers());
    EXPECT_GE(tarv::host::Host::Get().CallCount("Qel", TarvQel::kDestroy), destroyed + 1);
    EXPECT_EQ(LayerNames(), "OrigN1 OrigN3 OrigN4");
    EXPECT_EQ(forms_.released, 2);
    EXPECT_EQ(Notices(), notices + 3);
    EXPECT_EQ(Touches(), touches + 3);
    EXPECT_FALSE(annot.RestoreLayers()); // nothing more to restore
}

TEST_F(SigAnnot, WithoutN4NoTextFormAndAnUnnamedFrameIsTheNormalAppearance) {
    Layered(false, false);
    CSigAnnot annot(doc_.Doc(), W());
    annot.UpdateVisibility();
    ASSERT_TRUE(annot.LocateLayers());
    SigInfo info = Valid();
    info.PutInt("ds", 2); // invalid: n3 shows the invalid form
    annot.ShowStatus(nullptr, nullptr, info);
    EXPECT_EQ(LayerNames(false), "BuiltIn0 BuiltIn2");
    for (const std::string& m : forms_.made)
        EXPECT_NE(m.rfind("Text", 0), 0u);
    annot.RestoreLayers();
    EXPECT_EQ(LayerNames(false), "OrigN1 OrigN3");
}

TEST_F(SigAnnot, ZeroWidthWidgetsBadWidgetsAndMissingStores) {
    Layered(true);
    CQelDoc qel(doc_.GetQelDoc());
    CQelObj flat = qel.NewArray(4, false);
    for (int32_t v : {20, 20, 20, 50})
        flat.ArrayPut(flat.ArrayLength(), qel.NewInteger(v, false));
    W().DictPut(QelAtom("Rect"), flat);
    CSigAnnot annot;
    annot.Attach(doc_.Doc(), W());
    EXPECT_FALSE(annot.visible);
    EXPECT_FALSE(annot.LocateLayers());
    CQelObj before = W().DictGet(QelAtom("AP")).DictGet(QelAtom("N"));
    EXPECT_FALSE(annot.SetNormalAppearance(Form(qel, "New")));
    EXPECT_TRUE(W().DictGet(QelAtom("AP")).DictGet(QelAtom("N")).IsEqual(before));

    try {
        CSigAnnot bad(doc_.Doc(), qel.NewInteger(3, false));
        ADD_FAILURE() << "accepted";
    } catch (const general_error& e) {
        EXPECT_EQ(e.MessageId(), SigIds("IDS_ErrParameter"));
    }
    CSigAnnot none(doc_.Doc(), CQelObj()); // the null object is no error

    // Layers that are not a dictionary cannot show a state; without a form cache neither.
    CSigAnnot noLayers(doc_.Doc(), W());
    SigInfo info = Valid();
    try {
        noLayers.ShowStatus(nullptr, nullptr, info);
        ADD_FAILURE() << "shown";
    } catch (const general_error& e) {
        EXPECT_EQ(e.MessageId(), SigIds("IDS_ErrSigParsing"));
    }
    W().DictPut(QelAtom("Rect"), qel.NewArray(0, false));
    Layered(true);
    CQelObj rect = qel.NewArray(4, false);
    for (int32_t v : {20, 20, 120, 50})
        rect.ArrayPut(rect.ArrayLength(), qel.NewInteger(v, false));
    W().DictPut(QelAtom("Rect"), rect);
    CSigAnnot shown(doc_.Doc(), W());
    shown.UpdateVisibility();
    ASSERT_TRUE(shown.LocateLayers());
    forms_.hasCache = false;
    EXPECT_THROW(shown.ShowStatus(nullptr, nullptr, info), HxUtil::CErr);
}

// The status of a validated field through the signature plug-in's callbacks: shown, hidden
// (the saved layers back), shown again.
class SigAnnotStatus : public SigAnnot {
protected:
    const char* Fixture() const override { return "openssl-kind2.pdf"; }
};

TEST_F(SigAnnotStatus, TheCallbacksShowAndHideTheStatusLayers) {
    Layered(true);
    TarvQelObj field = w_, widget = w_; // a field merged with its widget
    int32_t validity = CSign_ValidateField(doc_.Doc(), field, widget, atom_, nullptr, 0);
    EXPECT_NE(validity, 1);
    EXPECT_EQ(LayerNames(), "OrigN1 OrigN3 OrigN4"); // validation alone draws nothing
    CSign_ShowStatus(doc_.Doc(), field, widget, 1, 0);
    std::string shown = LayerNames();
    EXPECT_EQ(shown.find("Orig"), std::string::npos) << shown;
    CSign_HideStatus(doc_.Doc(), field, widget);
    EXPECT_EQ(LayerNames(), "OrigN1 OrigN3 OrigN4");
    EXPECT_EQ(CSign_GetValidity(doc_.Doc(), field, widget), 1);
    CSign_RefreshStatus(doc_.Doc(), field, widget);
    EXPECT_EQ(LayerNames(), shown);
    EXPECT_EQ(CSign_GetValidity(doc_.Doc(), field, widget), validity);
    // Modes other than 1 and 2 do nothing.
    CSign_HideStatus(doc_.Doc(), field, widget);
    CSign_RefreshStatus(doc_.Doc(), field, widget);
    CSign_ShowStatus(doc_.Doc(), field, widget, 3, 0);
    EXPECT_EQ(LayerNames(), shown);
}

TEST_F(SigAnnot, TheRectangleAndTheAppearanceNoticeGoThroughTheHostsAnnotations) {
    CQelDoc qel(doc_.GetQelDoc());
    auto rect = [&](std::initializer_list<CQelObj> values) {
        CQelObj a = qel.NewArray(4, false);
        for (const CQelObj& v : values)
            a.ArrayPut(a.ArrayLength(), v);
        W().DictPut(QelAtom("Rect"), a);
    };
    auto n = [&](double v) { return qel.NewFixed(static_cast<int32_t>(v * 65536), false); };

    // Corners given right to left and top to bottom come back as left, bottom, right, top.
    rect({n(120.5), n(50), n(20), n(20.25)});
    CSigAnnot annot;
    annot.Attach(doc_.Doc(), W());
    EXPECT_TRUE(annot.visible);
    const double want[4] = {20, 20.25, 120.5, 50};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(annot.rect[i], want[i]) << i;
    const uint64_t notices = Notices();
    EXPECT_TRUE(annot.NotifyAppearanceChanged());
    EXPECT_EQ(Notices(), notices + 1);

    // What the host takes for no valid annotation has no rectangle and takes no notice: a
    // dictionary without /Subtype, a /Rect with a name in it, a /Rect of three numbers.
    struct Case {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"no /Subtype", [&] { W().DictRemove(QelAtom("Subtype")); }},
        {"a name in /Rect",
         [&] {
             rect({n(0), n(0), qel.NewName(QelAtom("Wide"), false), n(10)});
         }},
        {"three numbers",
         [&] {
             rect({n(0), n(0), n(10)});
         }},
    };
    for (const Case& c : cases) {
        rect({n(20), n(20), n(120), n(50)});
        W().DictPut(QelAtom("Subtype"), qel.NewName(QelAtom("Widget"), false));
        c.spoil();
        CSigAnnot spoilt;
        spoilt.Attach(doc_.Doc(), W());
        EXPECT_FALSE(spoilt.visible) << c.what;
        EXPECT_EQ(spoilt.Width(), 0) << c.what;
        EXPECT_FALSE(spoilt.NotifyAppearanceChanged()) << c.what;
    }
    EXPECT_EQ(Notices(), notices + 1);
}

// A handler that names its own icons: "Mark" for the validity layer, "Blank" for the other,
// and a logo only for "Mark".
TarvAtom MarkLayerName(TarvCab, int32_t layer) {
    return QelAtom(layer == 1 ? "Mark" : "Blank");
}
void MarkLogo(TarvAtom name, const char** stream, int32_t* box) {
    *stream = name == QelAtom("Mark") ? "0 0 1 rg 0 0 50 50 re f" : nullptr;
    std::fill(box, box + 4, 0);
}

TEST_F(SigAnnot, AHandlersOwnIconsAreDrawnFromItsLogos) {
    TarvSecurityHandlerRec marks{};
    marks.size = sizeof marks;
    marks.getLayerName = HostCallback(reinterpret_cast<TarvProc>(&MarkLayerName));
    marks.getLogo = HostCallback(reinterpret_cast<TarvProc>(&MarkLogo));
    Layered(true);
    CSigAnnot annot(doc_.Doc(), W());
    annot.UpdateVisibility();
    ASSERT_TRUE(annot.LocateLayers());
    SigInfo info = Valid();
    annot.ShowStatus(&marks, nullptr, info);
    // n1: the logo's content drawn into the icon square and kept in the cache; n3: no logo for
    // "Blank", so the invalid form.
    EXPECT_EQ(LayerNames().substr(0, 13), "Icon BuiltIn2");
    EXPECT_EQ(forms_.iconContent, "0 0 1 rg 0 0 50 50 re f");
    const double square[4] = {7.5, 7.5, 92.5, 92.5};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(forms_.iconRect[i], square[i]);
    EXPECT_EQ(forms_.cache.count(QelAtom("Mark")), 1u);
    EXPECT_EQ(forms_.cache.count(QelAtom("Blank")), 0u);
    annot.ShowStatus(&marks, nullptr, info);
    EXPECT_EQ(std::count(forms_.made.begin(), forms_.made.end(), "Icon"), 1);
    annot.RestoreLayers();

    // Without a logo callback the handler's names give the invalid form.
    marks.getLogo = nullptr;
    forms_.cache.clear();
    annot.ShowStatus(&marks, nullptr, info);
    EXPECT_EQ(LayerNames().substr(0, 17), "BuiltIn2 BuiltIn2");
    HostDestroyCallback(marks.getLayerName);
}

TEST_F(SigAnnot, TheRectangleOfALayerIsItsBoxThroughItsMatrix) {
    CQelDoc qel(doc_.GetQelDoc());
    double r[4];
    FormRect(Form(qel, "A", "0.5 0 0 0.5 10 10"), r);
    EXPECT_DOUBLE_EQ(r[0], 10);
    EXPECT_DOUBLE_EQ(r[1], 10);
    EXPECT_DOUBLE_EQ(r[2], 60);
    EXPECT_DOUBLE_EQ(r[3], 60);
    FormRect(Form(qel, "B", "0 1 -1 0 0 0"), r); // turned a quarter
    EXPECT_DOUBLE_EQ(r[0], -100);
    EXPECT_DOUBLE_EQ(r[2], 0);
    EXPECT_DOUBLE_EQ(r[3], 100);
}

} // namespace
