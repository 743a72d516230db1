// The document layer's annotations: "PDModel" entries 17 to 19 (sdk/documents/TarvPDAnnotHFT.h).
#include "QelHandles.h"

#include <TarvPDAnnotHFT.h>

#include <algorithm>

namespace tarv::host::pdf {
namespace {

// The annotation's dictionary and its four /Rect numbers, or false.
bool Read(const Value& v, double (&r)[4]) {
    if (!v.doc || v.obj.kind != Kind::Dict) return false;
    const Object* sub = v.obj.node->Find("Subtype");
    if (!sub || sub->kind != Kind::Name) return false;
    const Object* rectRef = v.obj.node->Find("Rect");
    if (!rectRef) return false;
    Object rect = v.doc->doc->Resolve(*rectRef);
    if (rect.kind != Kind::Array || rect.Items().size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        Object n = v.doc->doc->Resolve(rect.Items()[i]);
        if (!n.IsNumber()) return false;
        r[i] = n.Number();
    }
    return true;
}

Value Annotation(TarvQelObj annot, double (&r)[4]) {
    Value v = Decode(annot);
    if (!Guard([&] { return Read(v, r); })) RaiseCode(kTarvPDErrBadAnnot);
    return v;
}

void GetRect(TarvQelObj annot, TarvFixedRect* out) {
    double r[4];
    Annotation(annot, r);
    if (!out) RaiseCode(kTarvPDErrBadAnnot);
    out->left = ToFixed(Object::Real(std::min(r[0], r[2])));
    out->right = ToFixed(Object::Real(std::max(r[0], r[2])));
    out->bottom = ToFixed(Object::Real(std::min(r[1], r[3])));
    out->top = ToFixed(Object::Real(std::max(r[1], r[3])));
}

TarvBool32 IsValid(TarvQelObj object) {
    double r[4];
    Value v = Decode(object);
    return Guard([&] { return Read(v, r); }) ? 1 : 0;
}

void NotifyChanged(TarvQelObj annot, TarvAtom key, int32_t) {
    double r[4];
    Annotation(annot, r);
    AtomText(key); // an unknown key atom raises; there is no screen to draw on
}

void Install(Host& h) {
    h.Define<&GetRect>("PDModel", TarvPDAnnot::kGetRect);
    h.Define<&IsValid>("PDModel", TarvPDAnnot::kIsValid);
    h.Define<&NotifyChanged>("PDModel", TarvPDAnnot::kNotifyChanged);
}

const HostModule module("PDModel annotations", &Install);

} // namespace
} // namespace tarv::host::pdf
