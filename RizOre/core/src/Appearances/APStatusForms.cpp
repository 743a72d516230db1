#include "RizOre/Appearances/APStatusForms.h"

#include "RizOre/Appearances/APData.h"
#include "RizOre/DSS/DSSig.h"

#include "CPDDoc.h"
#include "CQelDoc.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvTelvorHFT.h>

#include <string>

namespace {

const char* const kSource = "CAPStatusForms";

TarvQelDoc QelOf(TarvPDDoc doc) {
    return CPDDoc(doc).GetQelDoc();
}

} // namespace

CQelObj CAPStatusForms::BuiltInForm(TarvPDDoc doc, int32_t kind) {
    return CQelObj(
        HX_HOST_CALL(kSource, HostEntry<TarvTelvorAP::BuildStatusFormProc>(
                                  gTelvorHFT, TarvTelvorAP::kBuildStatusForm)(QelOf(doc), kind)));
}

CQelObj CAPStatusForms::TextForm(TarvPDDoc doc, const CHxText (&lines)[3], int32_t count,
                                 const double (&heights)[3], void*) {
    TarvText texts[3];
    int32_t shares[3];
    for (int i = 0; i < 3; ++i) {
        texts[i] = lines[i].Text();
        shares[i] = APClampToFixed(heights[i]);
    }
    return CQelObj(HX_HOST_CALL(
        kSource, HostEntry<TarvTelvorAP::BuildTextFormProc>(
                     gTelvorHFT, TarvTelvorAP::kBuildTextForm)(QelOf(doc), texts, count, shares)));
}

CQelObj CAPStatusForms::IconForm(TarvPDDoc doc, const HxUtil::IConstMem& content,
                                 const double (&rect)[4]) {
    std::string text(reinterpret_cast<const char*>(content.Data()), content.Size());
    TarvFixedRect box{APClampToFixed(rect[0]), APClampToFixed(rect[3]), APClampToFixed(rect[2]),
                      APClampToFixed(rect[1])};
    return CQelObj(HX_HOST_CALL(
        kSource, HostEntry<TarvTelvorAP::BuildLogoProc>(gTelvorHFT, TarvTelvorAP::kBuildLogo)(
                     QelOf(doc), text.c_str(), &box)));
}

bool CAPStatusForms::HasFormCache(TarvPDDoc doc) {
    return doc && RefreshSigAppearance(doc, true) != nullptr;
}

CQelObj CAPStatusForms::CachedForm(TarvPDDoc doc, TarvAtom name) {
    CDSSigDoc* rec = RefreshSigAppearance(doc, false);
    return rec ? rec->AcquireSharedXObject(name, nullptr) : CQelObj();
}

void CAPStatusForms::CacheForm(TarvPDDoc doc, TarvAtom name, const CQelObj& form) {
    RefreshSigAppearance(doc, true)->AcquireSharedXObject(name, &form);
}

void CAPStatusForms::ReleaseForm(TarvPDDoc doc, const CQelObj& form) {
    if (CDSSigDoc* rec = RefreshSigAppearance(doc, false)) rec->ReleaseSharedXObject(form);
}

std::string CAPStatusForms::FrameLayerName(const CQelObj&) {
    return {}; // the widget's normal appearance holds the layers itself
}

void InstallAppearanceStatusForms() {
    static CAPStatusForms forms;
    if (!SigStatusForms()) SetSigStatusForms(&forms);
}
