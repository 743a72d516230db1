/*
 * Tracks the rectangle and visibility of a signature widget and swaps the status layers n1, n3 and
 * n4 inside its appearance. LocateLayers finds the XObject dictionary that holds them, ShowStatus
 * saves the originals and installs forms for the signature's state, and RestoreLayers puts the
 * originals back and releases the shown forms. The forms come from one provider shared by all
 * annotations, which must be set before a status can be shown.
 */
#include "RizOre/Fields/CSigAnnot.h"

#include "RizOre/SigDict/SigErrors.h"
#include "MarkedDestruction.h"
#include "SigUtil.h"

#include <TarvPDAnnotHFT.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace sig;

namespace {

const char* const kSource = "CSigAnnot";
// Not owned here: SetSigStatusForms swaps the pointer and returns the old one, so a caller can put
// it back.
ISigStatusForms* gForms = nullptr;

// Fixed numbers are 16.16, so 0x18000 gives 1.5; an object that is neither integer nor fixed
// counts as 0.
double Number(const CQelObj& o) {
    if (IsType(o, kInt)) return o.GetInt();
    if (IsType(o, kFixed)) return o.GetFixed() / 65536.0;
    return 0;
}

} // namespace

ISigStatusForms* SigStatusForms() {
    return gForms;
}

ISigStatusForms* SetSigStatusForms(ISigStatusForms* forms) {
    ISigStatusForms* old = gForms;
    gForms = forms;
    return old;
}

// Maps the four corners of /BBox through /Matrix and takes their bounding box, so a rotated form
// still yields an upright rectangle. BBox [0 0 100 50] with Matrix [0 1 -1 0 50 0] gives [0 0 50
// 100]. Missing box entries count as 0, and a matrix without exactly six entries is taken as the
// identity.
void FormRect(const CQelObj& form, double (&r)[4]) {
    CQelObj box = Get(form, "BBox");
    double b[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < 4 && IsType(box, kArray) && i < box.ArrayLength(); ++i)
        b[i] = Number(box.ArrayGet(i));
    double m[6] = {1, 0, 0, 1, 0, 0};
    CQelObj matrix = Get(form, "Matrix");
    if (IsType(matrix, kArray) && matrix.ArrayLength() == 6)
        for (int32_t i = 0; i < 6; ++i)
            m[i] = Number(matrix.ArrayGet(i));
    double xs[4], ys[4];
    const double corners[4][2] = {{b[0], b[1]}, {b[2], b[1]}, {b[0], b[3]}, {b[2], b[3]}};
    for (int i = 0; i < 4; ++i) {
        xs[i] = m[0] * corners[i][0] + m[2] * corners[i][1] + m[4];
        ys[i] = m[1] * corners[i][0] + m[3] * corners[i][1] + m[5];
    }
    r[0] = *std::min_element(xs, xs + 4);
    r[1] = *std::min_element(ys, ys + 4);
    r[2] = *std::max_element(xs, xs + 4);
    r[3] = *std::max_element(ys, ys + 4);
}

namespace {

// A widget must be a dictionary or the null object.
void RequireWidget(TarvPDDoc doc, const CQelObj& w) {
    int32_t t = w.GetType();
    if (t != kDict && t != kNull)
        ThrowSigGeneral(ErrorDocument::FromPDDoc(doc), "IDS_ErrParameter", nullptr, kSource,
                        __LINE__);
}

} // namespace

// Stores only the document and widget; unlike Attach, it does not work out the rectangle or
// visibility.
CSigAnnot::CSigAnnot(TarvPDDoc doc, const CQelObj& w) {
    RequireWidget(doc, w);
    document = doc;
    widget = w;
}

// Reset comes before the check, so a refused widget leaves the object empty. A null widget is
// accepted and stays invisible.
void CSigAnnot::Attach(TarvPDDoc doc, const CQelObj& w) {
    Reset();
    RequireWidget(doc, w);
    document = doc;
    widget = w;
    if (w.GetType() == kDict) UpdateVisibility();
}

void CSigAnnot::Reset() {
    document = nullptr;
    widget = CQelObj();
    ClearLayers();
    for (double& v : rect)
        v = 0;
    visible = false;
}

// A null savedN1 is the mark that no status is shown. Clearing it here forgets the original layers
// without putting them back; RestoreLayers must run first if they are wanted.
void CSigAnnot::ClearLayers() {
    frame = layers = CQelObj();
    newN1 = newN3 = newN4 = CQelObj();
    savedN1 = savedN3 = savedN4 = CQelObj();
}

namespace {

template <class P> P Annots(unsigned n) {
    return HostEntry<P>(gPDModelHFT, n);
}

bool IsValidAnnotation(const CQelObj& widget) {
    return IsType(widget, kDict) &&
           HX_HOST_CALL(kSource, Annots<TarvPDAnnot::IsValidProc>(TarvPDAnnot::kIsValid)(
                                     widget.Value())) != 0;
}

} // namespace

// Leaves r untouched when the widget is not a valid annotation, so callers must fill it
// beforehand; Attach relies on the zeros set by Reset. The order is left, bottom, right, top.
void CSigAnnot::GetRect(double (&r)[4]) const {
    if (!IsValidAnnotation(widget)) return;
    TarvFixedRect box{};
    HX_HOST_CALL(kSource,
                 Annots<TarvPDAnnot::GetRectProc>(TarvPDAnnot::kGetRect)(widget.Value(), &box));
    r[0] = box.left / 65536.0;
    r[1] = box.bottom / 65536.0;
    r[2] = box.right / 65536.0;
    r[3] = box.top / 65536.0;
}

int32_t CSigAnnot::GetRotation() const {
    if (!IsType(widget, kDict)) return 0;
    return HX_HOST_CALL(kSource, HostEntry<TarvForms::WidgetRotationProc>(
                                     gFormsHFT, TarvForms::kWidgetRotation)(widget.Value()));
}

void CSigAnnot::GetColors(TarvFormsColor& border, TarvFormsColor& background) const {
    border = background = TarvFormsColor{0, {0, 0, 0, 0}};
    if (!IsType(widget, kDict)) return;
    HX_HOST_CALL(kSource,
                 HostEntry<TarvForms::WidgetColorsProc>(gFormsHFT, TarvForms::kWidgetColors)(
                     widget.Value(), &border, &background));
}

TarvAPBorder CSigAnnot::GetBorder() const {
    TarvAPBorder b{0x10000, kTarvNullAtom, 0};
    if (!IsType(widget, kDict)) return b;
    HX_HOST_CALL(kSource, HostEntry<TarvForms::WidgetBorderProc>(
                              gFormsHFT, TarvForms::kWidgetBorder)(widget.Value(), &b));
    return b;
}

void CSigAnnot::UpdateVisibility() {
    GetRect(rect);
    // A rectangle with no extent in either direction hides the field, and SetNormalAppearance and
    // LocateLayers then refuse to work.
    visible = Width() != 0 && Height() != 0;
}

double CSigAnnot::Width() const {
    return std::fabs(rect[2] - rect[0]);
}

double CSigAnnot::Height() const {
    return std::fabs(rect[3] - rect[1]);
}

// Throws unless a provider is set and already has a form cache for this document, so callers need
// no null check.
ISigStatusForms& CSigAnnot::Forms() const {
    if (!gForms || !gForms->HasFormCache(document)) throw HxUtil::CErr(kSource, __LINE__);
    return *gForms;
}

bool CSigAnnot::NotifyAppearanceChanged() {
    if (!IsValidAnnotation(widget)) return false;
    HX_HOST_CALL(kSource, Annots<TarvPDAnnot::NotifyChangedProc>(TarvPDAnnot::kNotifyChanged)(
                              widget.Value(), A("AP"), 0));
    return true;
}

// An invisible widget is refused quietly with false, while anything but a stream raises. /AP is
// created when the widget has none, and its other entries stay as they are.
bool CSigAnnot::SetNormalAppearance(const CQelObj& stream) {
    if (!visible) return false;
    if (!IsType(stream, kStream))
        ThrowSigGeneral(ErrorDocument::FromPDDoc(document), "IDS_ErrAssertion", nullptr, kSource,
                        __LINE__);
    CQelDoc qel(widget.GetDoc());
    CQelObj ap = Get(widget, "AP");
    if (!IsType(ap, kDict)) {
        ap = qel.NewDict(1, false);
        widget.DictPut(A("AP"), ap);
    }
    if (ap.DictKnown(A("N"))) ap.DictRemove(A("N"));
    ap.DictPut(A("N"), stream);
    return true;
}

bool CSigAnnot::LocateLayers() {
    // While originals are saved, the layers dictionary found earlier is still the one in use, so
    // no new search is made.
    if (!savedN1.IsNull()) return true;
    if (!visible) return false;
    CQelObj normal = Get(Get(widget, "AP"), "N");
    if (!IsType(normal, kStream)) return false;
    std::string name = gForms ? gForms->FrameLayerName(normal) : "";
    // With no frame layer name the normal appearance is itself the frame; otherwise the frame is
    // the named XObject inside it. The layers are the XObjects of that frame.
    frame = name.empty() ? normal : Get(Get(Get(normal, "Resources"), "XObject"), name.c_str());
    layers = Get(Get(frame, "Resources"), "XObject");
    return IsType(layers, kDict);
}

// Answers only for a layers dictionary that was found; without one the result is false, so
// LocateLayers has to be asked first. /n4 is optional and not tested.
bool CSigAnnot::LacksLayers() const {
    if (!IsType(layers, kDict)) return false;
    return !layers.DictKnown(A("n3")) || !layers.DictKnown(A("n1"));
}

CQelObj CSigAnnot::IconForm(TarvAtom name, const double (&in)[4],
                            const TarvSecurityHandlerRec* handler) {
    if (name == A("DSAPValid")) return Forms().BuiltInForm(document, 3);
    if (name == A("DSAPDoubleValid")) return Forms().BuiltInForm(document, 4);
    // Other names are drawn from the content stream the handler's logo callback supplies. No
    // callback or an empty stream gives the null object, which StatusForm replaces with a built-in
    // form.
    if (!handler || !handler->getLogo) return CQelObj();
    const char* stream = nullptr;
    int32_t box[4] = {0, 0, 0, 0};
    auto logo = TarvCallbackProc<TarvHandlerLogoProc>(handler->getLogo);
    HX_HOST_CALL(kSource, logo(name, &stream, box));
    if (!stream || !*stream) return CQelObj();
    HxUtil::CConstMem content(stream, static_cast<uint32_t>(std::strlen(stream)));
    return Forms().IconForm(document, content, in);
}

// State 4 gives the text layer, states 1 and 3 an icon named by the signature info, and other
// states the null object. An icon is looked up in the document's cache before it is made.
CQelObj CSigAnnot::StatusForm(int32_t state, const double (&in)[4],
                              const TarvSecurityHandlerRec* handler, void* object, SigInfo& info) {
    if (state == 4) return TextForm(handler, object, info);
    if (state != 1 && state != 3) return CQelObj();
    ISigStatusForms& forms = Forms();
    TarvAtom name = SigInfo_GetLayerName(info, handler, state);
    if (name == A("DSAPInvalid")) return forms.BuiltInForm(document, 2);
    if (name == kTarvNullAtom) return forms.BuiltInForm(document, 0);
    CQelObj cached = forms.CachedForm(document, name);
    if (!cached.IsNull()) return cached;
    // The cache knows a form by document and name alone, so the icon is made for this fixed
    // rectangle; one shaped to a single layer would be reused in layers of other sizes.
    const double iconRect[4] = {7.5, 7.5, 92.5, 92.5};
    CQelObj made = IconForm(name, iconRect, handler);
    (void)in;
    // Only a real stream is cached; the built-in fallback is not, so the next call asks the
    // handler again.
    if (IsType(made, kStream)) {
        forms.CacheForm(document, name, made);
        return made;
    }
    return forms.BuiltInForm(document, 2);
}

CQelObj CSigAnnot::TextForm(const TarvSecurityHandlerRec* handler, void* object, SigInfo& info) {
    CHxText lines[3];
    for (int32_t i = 0; i < 3; ++i)
        lines[i] = SigInfo_GetStatusText(info, handler, 8, i);
    auto empty = [](const CHxText& t) { return t.IsEmpty(); };
    if (empty(lines[0])) return CQelObj();
    int32_t count = !empty(lines[2]) ? 3 : !empty(lines[1]) ? 2 : 1;
    double heights[3] = {0, 0, 0};
    for (int32_t i = 0; i < count; ++i)
        heights[i] = 1.0 / count;
    return Forms().TextForm(document, lines, count, heights, object);
}

void CSigAnnot::InstallLayers() {
    layers.DictPut(A("n1"), newN1);
    layers.DictPut(A("n3"), newN3);
    // An appearance whose originals had no /n4 never gains one, since newN4 is then null.
    if (!newN4.IsNull()) layers.DictPut(A("n4"), newN4);
    // Tell the host's tool layer that the frame's layers changed.
    layers.CoreToolEntry2();
}

void CSigAnnot::ShowStatus(const TarvSecurityHandlerRec* handler, void* object, SigInfo& info) {
    // Originals are saved on the first call only. A later status replaces the forms of an earlier
    // one, and RestoreLayers still returns to the document's own layers.
    if (savedN1.IsNull()) {
        if (!IsType(layers, kDict))
            ThrowSigGeneral(ErrorDocument::FromPDDoc(document), "IDS_ErrSigParsing", nullptr,
                            kSource, __LINE__);
        savedN1 = layers.DictGet(A("n1"));
        savedN3 = layers.DictGet(A("n3"));
        if (layers.DictKnown(A("n4"))) savedN4 = layers.DictGet(A("n4"));
    }
    double r1[4], r3[4], r4[4];
    FormRect(savedN1, r1);
    FormRect(savedN3, r3);
    newN1 = StatusForm(1, r1, handler, object, info);
    newN3 = StatusForm(3, r3, handler, object, info);
    newN4 = CQelObj();
    if (!savedN4.IsNull()) {
        FormRect(savedN4, r4);
        newN4 = StatusForm(4, r4, handler, object, info);
    }
    InstallLayers();
    NotifyAppearanceChanged();
}

bool CSigAnnot::RestoreLayers() {
    if (savedN3.IsNull()) return false;
    // The shown forms are held aside because they may be released only after the originals are
    // installed; otherwise the layers dictionary would still refer to released forms.
    CQelObj shown1 = newN1, shown3 = newN3, shown4 = newN4;
    newN1 = savedN1;
    newN3 = savedN3;
    // Emptying the saved objects marks the status as gone, so the next ShowStatus saves the
    // originals afresh.
    savedN1 = savedN3 = CQelObj();
    if (!savedN4.IsNull()) {
        newN4 = savedN4;
        savedN4 = CQelObj();
    } else {
        newN4 = CQelObj();
    }
    InstallLayers();
    ReleaseStateForms(shown1, shown3, shown4);
    frame = CQelObj();
    NotifyAppearanceChanged();
    return true;
}

// n1 and n3 may be cached or built-in forms shared with other fields, so they go back to the
// provider. n4 is text made for one signature and is destroyed directly.
void CSigAnnot::ReleaseStateForms(const CQelObj& n1, const CQelObj& n3, const CQelObj& n4) {
    ISigStatusForms& forms = Forms();
    if (!n1.IsNull()) forms.ReleaseForm(document, n1);
    if (!n3.IsNull()) forms.ReleaseForm(document, n3);
    if (IsType(n4, kStream)) DestroyWithMarker(n4);
}
