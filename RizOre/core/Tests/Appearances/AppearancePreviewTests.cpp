// The preview document: a scratch page with one signature field made through the scripting
// layer (a double that adds the field as "addField" does), the field's font copied from the
// source document or Helvetica, and an appearance drawn into it, checked by qpdf and pdftotext.
#include "AppearanceSupport.h"

#include "RizOre/Appearances/APPreview.h"

#include "HostAccess.h"
#include "HostTestCore.h"

#include <TarvPDModelHFT.h>

namespace {

using namespace aptest;

// Stands in for the scripting layer. It logs each request and builds the form itself, so raising
// `fields` above 1 makes one AddField call yield several signature fields.
struct Script : IAPPreviewScript {
    int fields = 1;
    std::vector<std::string> calls;
    void AddField(CPDDoc doc, const char* name, const char* type, int32_t page,
                  const int32_t rect[4]) override {
        // One string per call, in the order name, type, page and the four rectangle numbers, lets
        // a test compare the whole request with a single literal.
        calls.push_back(std::string(name) + " " + type + " " + std::to_string(page) + " " +
                        std::to_string(rect[0]) + " " + std::to_string(rect[1]) + " " +
                        std::to_string(rect[2]) + " " + std::to_string(rect[3]));
        CQelDoc qel(doc.GetQelDoc());
        TarvPDPage p = doc.AcquirePage(page);
        // The page is acquired only to get at its dictionary, and is released on the next step so
        // that the acquire stays balanced.
        CQelObj pageDict(
            HostEntry<TarvPDModel::PageObjProc>(gPDModelHFT, TarvPDModel::kPageObj)(p));
        HostEntry<TarvPDModel::ReleasePageProc>(gPDModelHFT, TarvPDModel::kReleasePage)(p);
        CQelObj annots = qel.NewArray(1, false), list = qel.NewArray(1, false);
        for (int i = 0; i < fields; ++i) {
            // This one dictionary is field and widget at once: it carries FT and T as well as
            // Subtype and Rect, and goes into both the page's Annots and the form's Fields.
            CQelObj w = qel.NewDict(8, true);
            w.DictPut(QelAtom("Type"), qel.NewName(QelAtom("Annot"), false));
            w.DictPut(QelAtom("Subtype"), qel.NewName(QelAtom("Widget"), false));
            w.DictPut(QelAtom("FT"), qel.NewName(QelAtom("Sig"), false));
            w.DictPut(QelAtom("T"),
                      qel.NewString(name, static_cast<int32_t>(strlen(name)), false, false));
            CQelObj r = qel.NewArray(4, false);
            // The rectangle arrives as left, top, right, bottom, while a PDF Rect is written lower
            // left corner first. 0 80 240 0 therefore becomes [0 0 240 80].
            for (int k : {rect[0], rect[3], rect[2], rect[1]})
                r.ArrayPut(r.ArrayLength(), qel.NewInteger(k, false));
            w.DictPut(QelAtom("Rect"), r);
            w.DictPut(QelAtom("P"), pageDict);
            annots.ArrayPut(annots.ArrayLength(), w);
            list.ArrayPut(list.ArrayLength(), w);
        }
        pageDict.DictPut(QelAtom("Annots"), annots);
        CQelObj form = qel.NewDict(1, false);
        form.DictPut(QelAtom("Fields"), list);
        // The form is put in whole with nothing but Fields, replacing an earlier one. The DR that
        // a later test reads from the preview document must therefore be added after AddField has
        // run.
        qel.GetRoot().DictPut(QelAtom("AcroForm"), form);
    }
};

class APPreview : public APTest {};

TEST_F(APPreview, ScratchDocumentShowsTheAppearance) {
    Script script;
    CAPPreviewSig preview;
    APPreviewTriple out;
    // No text parameters and no source document: this is the path that ends in Helvetica, and its
    // size 0 in DA means automatic sizing in PDF.
    CAPIconDraw::CreatePreviewDocument(script, preview, &out, 240, 80, nullptr, CPDDoc());
    // The height, 80, is the second rectangle number because the top comes before the right edge.
    EXPECT_EQ(script.calls, std::vector<std::string>{"sig field button 0 0 80 240 0"});
    EXPECT_EQ(out.doc.Doc(), preview.doc.Doc());
    EXPECT_TRUE(out.widget.IsEqual(preview.widget));
    EXPECT_EQ(preview.field.DictGet(QelAtom("DA")).GetStdString(), "/Helv 0 Tf 0 g");
    // Without data there is nothing to draw, and the result is a null object instead of an error.
    EXPECT_TRUE(preview.SetAppearance(nullptr).IsNull());
    CAPIconData d;
    d.logo = 0;
    d.items.value[kAPName] = U8("Alice Example");
    CQelObj ap = preview.SetAppearance(&d);
    EXPECT_TRUE(ap.IsEqual(preview.last));
    std::string path = Path("preview.pdf");
    preview.doc.Save(CHxPathName(path.c_str(), false), kTarvPDSaveFull);
    ExpectQpdfCheck(path);
    EXPECT_NE(FlatText(path).find("Name: Alice Example"), std::string::npos);
    // A second preview closes the first document and makes another (which may get the same
    // handle).
    auto closes = [] { return tarv::host::Host::Get().CallCount("PDModel", TarvPDModel::kClose); };
    // Read right before the second call, so that the difference of one belongs to that call alone.
    uint64_t before = closes();
    CAPIconDraw::CreatePreviewDocument(script, preview, nullptr, 100, 100, nullptr, CPDDoc());
    EXPECT_EQ(closes(), before + 1);
    // The script's log runs on over both previews, so only its last entry describes this one.
    EXPECT_EQ(script.calls.back(), "sig field button 0 0 100 100 0");
    EXPECT_TRUE(preview.doc.IsValid());
}

TEST_F(APPreview, FieldFontComesFromTheSourceDocument) {
    MakeWidgetDoc(100, 100, 0, 0, 10, 10); // the source document
    CQelObj form = qel.GetRoot().DictGet(QelAtom("AcroForm"));
    CQelObj dr = qel.NewDict(1, false), fonts = qel.NewDict(1, false), tiro = qel.NewDict(3, true);
    tiro.DictPut(QelAtom("Type"), qel.NewName(QelAtom("Font"), false));
    tiro.DictPut(QelAtom("Subtype"), qel.NewName(QelAtom("Type1"), false));
    tiro.DictPut(QelAtom("BaseFont"), qel.NewName(QelAtom("Times-Roman"), false));
    fonts.DictPut(QelAtom("TiRo"), tiro);
    dr.DictPut(QelAtom("Font"), fonts);
    form.DictPut(QelAtom("DR"), dr);
    TarvSigTextParams params{};
    // The size is fixed point: twelve ones here come out as the plain 12 in the DA string.
    params.fontSize = 12 * kAPFixedOne;
    params.fullFont = HostAtom("Times-Roman");
    // This is the key of the font in the form's DR, the name that DA uses, whereas fullFont
    // matches the font's BaseFont.
    params.resFont = HostAtom("TiRo");
    Script script;
    CAPPreviewSig preview;
    CAPIconDraw::CreatePreviewDocument(script, preview, nullptr, 200, 60, &params, pd);
    EXPECT_EQ(preview.field.DictGet(QelAtom("DA")).GetStdString(), "/TiRo 12 Tf 0 g");
    // Looked up from the preview document's own root, not the source's, which shows that the font
    // really arrived there.
    CQelObj copied = CQelDoc(preview.doc.GetQelDoc())
                         .GetRoot()
                         .DictGet(QelAtom("AcroForm"))
                         .DictGet(QelAtom("DR"))
                         .DictGet(QelAtom("Font"))
                         .DictGet(QelAtom("TiRo"));
    EXPECT_EQ(copied.DictGet(QelAtom("BaseFont")).GetName(), HostAtom("Times-Roman"));
    // A font the source does not have: Helvetica.
    params.resFont = HostAtom("NoSuch");
    // Only resFont has changed and fullFont still names Times-Roman, so a miss on the resource
    // name is enough for the fallback. The size of 12 is kept.
    CAPIconDraw::CreatePreviewDocument(script, preview, nullptr, 200, 60, &params, pd);
    EXPECT_EQ(preview.field.DictGet(QelAtom("DA")).GetStdString(), "/Helv 12 Tf 0 g");
    // Two fields where one is expected.
    script.fields = 2;
    // The call gets no text parameters, so the doubled field is what sets it apart from the
    // successful calls.
    EXPECT_THROW(CAPIconDraw::CreatePreviewDocument(script, preview, nullptr, 200, 60, nullptr, pd),
                 HxUtil::CErr);
}

} // namespace

namespace {

// Logs what the dialog is told, in order, with "run" marking the point by which all settings must
// have arrived.
struct Editor : IAPEditorDialog {
    std::vector<std::string> calls;
    void SetAttached(bool a) override { calls.push_back(a ? "attached" : "detached"); }
    void SetPreviewSize(int32_t w, int32_t h) override {
        calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
    }
    void SetTextParams(const TarvSigTextParams& p, TarvPDDoc) override {
        // The shift drops the fraction of the 16.16 size, so 9 << 16 is logged as "params 9".
        calls.push_back("params " + std::to_string(p.fontSize >> 16));
    }
    int32_t Run(TarvPDDoc) override {
        calls.push_back("run");
        return 1;
    }
};

TEST_F(APPreview, EditorIsToldWhatTheCallerGives) {
    struct Case {
        bool attached;
        int32_t w, h;
        bool params;
        std::vector<std::string> calls;
    } cases[] = {
        {false, 0, 0, false, {"detached", "run"}},
        {true, 200, 0, false, {"attached", "run"}}, // one size only: no preview size
        {false, 200, 50, true, {"detached", "size 200x50", "params 9", "run"}},
    };
    // A fresh editor per case keeps the logs apart, so comparing the whole list also catches extra
    // calls and a wrong order.
    for (const Case& c : cases) {
        Editor e;
        // The smallest data object that will do: only the attached flag varies, and the layer
        // methods are empty or return a null object.
        struct Data : CAPData {
            bool attached = false;
            TarvAtom GetKind() override { return 0; }
            bool IsAttached() override { return attached; }
            void PrepareLayers(const TarvFixedRect&, int32_t) override {}
            CQelObj GetLayer(int32_t, TarvFixedMatrix*) override { return CQelObj(TarvQelObj{}); }
            void GetLayerFlags(uint16_t*) override {}
        } d;
        d.attached = c.attached;
        TarvSigTextParams p{};
        p.fontSize = 9 << 16;
        // The expected 1 is what Run returned, handed back to the caller.
        EXPECT_EQ(EditAppearance(e, d, c.w, c.h, nullptr, c.params ? &p : nullptr), 1);
        EXPECT_EQ(e.calls, c.calls);
    }
}

} // namespace
