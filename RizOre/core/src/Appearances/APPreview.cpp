#include "RizOre/Appearances/APPreview.h"

#include "RizOre/SigDict/SigErrors.h"
#include "CaughtFailure.h"
#include "RizOre/SigDict/SigErrors.h"

#include "CPDPage.h"
#include "CQelDoc.h"
#include "Errors.h"
#include "HostAccess.h"

#include <sstream>

namespace {

const char* const kSource = "CAPIconDraw";

CQelObj Get(const CQelObj& d, const char* key) {
    return d.GetType() == 6 ? d.DictGet(QelAtom(key)) : CQelObj();
}

std::string AtomText(TarvAtom a) {
    if (a == kTarvNullAtom) return {};
    const char* n = HostEntry<TarvCore::AtomGetStringProc>(gCoreHFT, TarvCore::kAtomGetString)(a);
    return n ? n : "";
}

// The interactive form dictionary of the document, made with its "Fields" when missing.
CQelObj FormOf(CPDDoc doc, bool create) {
    CQelDoc qel(doc.GetQelDoc());
    CQelObj root = qel.GetRoot();
    CQelObj form = Get(root, "AcroForm");
    if (form.GetType() != 6 && create) {
        form = qel.NewDict(2, true);
        root.DictPut(QelAtom("AcroForm"), form);
    }
    if (create && Get(form, "Fields").GetType() != 7)
        form.DictPut(QelAtom("Fields"), qel.NewArray(1, false));
    return form;
}

// The field's default appearance from the parameters.
std::string DefaultAppearance(const TarvSigTextParams& p) {
    std::ostringstream s;
    s << "/" << (p.resFont == kTarvNullAtom ? std::string("Helv") : AtomText(p.resFont)) << " "
      << p.fontSize / 65536.0 << " Tf";
    if (p.colorCount == 1)
        s << " " << p.textColor[0] / 65536.0 << " g";
    else if (p.colorCount == 3)
        s << " " << p.textColor[0] / 65536.0 << " " << p.textColor[1] / 65536.0 << " "
          << p.textColor[2] / 65536.0 << " rg";
    else
        s << " 0 g";
    return s.str();
}

} // namespace

CAPPreviewSig::~CAPPreviewSig() {
    try {
        if (!doc.IsEmpty() && doc.IsValid()) doc.Close();
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "closing the preview document");
    }
}

CQelObj CAPPreviewSig::SetAppearance(CAPData* data) {
    if (!data) return CQelObj();
    data->doc = doc.Doc();
    data->field = field;
    data->widget = widget;
    data->access = access.get();
    CQelObj ap = data->BuildAppearance(2);
    CQelDoc qel(doc.GetQelDoc());
    CQelObj apDict = qel.NewDict(1, false);
    apDict.DictPut(QelAtom("N"), ap);
    widget.DictPut(QelAtom("AP"), apDict);
    last = ap;
    return ap;
}

void CAPIconDraw::CreatePreviewDocument(IAPPreviewScript& script, CAPPreviewSig& preview,
                                        APPreviewTriple* out, int32_t width, int32_t height,
                                        const TarvSigTextParams* params, CPDDoc source) {
    if (!preview.doc.IsEmpty() && preview.doc.IsValid()) preview.doc.Close();
    preview.doc = CPDDoc();
    try {
        preview.doc.Create();
    } catch (const HxUtil::CErr&) {
        throw general_error(SigIds("IDS_ErrFileCreate"), kSource, __LINE__);
    }
    CQelObj pageDict =
        CPDPage(preview.doc.CreatePage(-1, 0, height * kAPFixedOne, width * kAPFixedOne, 0))
            .hostPDModel_140();
    const int32_t rect[4] = {0, height, width, 0};
    script.AddField(preview.doc, "sig field", "button", 0, rect);
    CQelObj fields = Get(FormOf(preview.doc, false), "Fields");
    if (fields.GetType() != 7 || fields.ArrayLength() != 1) throw HxUtil::CErr(kSource, __LINE__);
    CQelObj field = fields.ArrayGet(0);
    TarvSigTextParams p{};
    if (params)
        p = *params;
    else
        p.fullFont = p.resFont = kTarvNullAtom;
    CopyFieldFont(preview.doc, field, &p, source);
    CQelObj annots = Get(pageDict, "Annots");
    CQelObj widget = annots.GetType() == 7 && annots.ArrayLength() > 0 ? annots.ArrayGet(0) : field;
    preview.field = field;
    preview.widget = widget;
    preview.access = std::make_unique<CAPWidgetAccess>(widget);
    preview.access->params = p;
    if (out) *out = APPreviewTriple{preview.doc, field, widget};
}

void CAPIconDraw::CopyFieldFont(CPDDoc scratch, CQelObj field, TarvSigTextParams* params,
                                CPDDoc source) {
    if (!params) return;
    CQelDoc qel(scratch.GetQelDoc());
    bool copied = false;
    if (!source.IsEmpty() && params->resFont != kTarvNullAtom) {
        CQelObj dr = Get(FormOf(source, true), "DR");
        CQelObj font = Get(Get(dr, "Font"), AtomText(params->resFont).c_str());
        if (font.GetType() == 6) {
            CQelObj form = FormOf(scratch, true);
            CQelObj sdr = Get(form, "DR");
            if (sdr.GetType() != 6) {
                sdr = qel.NewDict(1, false);
                form.DictPut(QelAtom("DR"), sdr);
            }
            CQelObj fonts = Get(sdr, "Font");
            if (fonts.GetType() != 6) {
                fonts = qel.NewDict(1, false);
                sdr.DictPut(QelAtom("Font"), fonts);
            }
            fonts.DictPut(params->resFont, APCopyObject(font, qel));
            copied = true;
        }
    }
    if (!copied) {
        params->fullFont = HostAtom("Helvetica");
        params->resFont = HostAtom("Helv");
    }
    std::string da = DefaultAppearance(*params);
    field.DictPut(QelAtom("DA"),
                  qel.NewString(da.data(), static_cast<int32_t>(da.size()), false, false));
}

int32_t EditAppearance(IAPEditorDialog& dialog, CAPData& data, int32_t width, int32_t height,
                       TarvPDDoc doc, const TarvSigTextParams* params) {
    dialog.SetAttached(data.IsAttached());
    if (width > 0 && height > 0) dialog.SetPreviewSize(width, height);
    if (params) {
        TarvSigTextParams copy = *params;
        dialog.SetTextParams(copy, doc);
    }
    return dialog.Run(doc);
}
