// "Forms" entries 53, 54 and 55: a widget annotation's rotation, colours and border.
#include "core/Host.h"
#include "pdf/entries/QelHandles.h"

#include <TarvFormsHFT.h>

#include <cmath>

namespace tarv::host::sig {
namespace {

using tarv::pdf::Kind;
using tarv::pdf::Object;

// The widget's entry key resolved in its document; null when absent or no dictionary.
Object Entry(const pdf::Value& v, const Object& dict, const char* key) {
    // This test lets calls be nested: asking for /R in a missing /MK arrives here with null and
    // gives null again.
    if (dict.kind != Kind::Dict) return Object::Null();
    const Object* o = dict.node->Find(key);
    if (!o) return Object::Null();
    // A value without a document has nothing to resolve against, so its entry is returned as it
    // stands.
    return v.doc ? v.doc->doc->Resolve(*o) : *o;
}

int32_t Fixed(double v) {
    return static_cast<int32_t>(std::lround(v * 65536.0));
}

int32_t WidgetRotation(TarvQelObj widget) {
    pdf::Value v = pdf::Decode(widget);
    return pdf::Guard([&]() -> int32_t {
        Object r = Entry(v, Entry(v, v.obj, "MK"), "R");
        if (!r.IsNumber()) return 0;
        int64_t n = static_cast<int64_t>(std::floor(r.Number()));
        // Brings the angle into 0 to 359 and then down to a quarter turn: -90 gives 270, 450 gives
        // 90, and 100 gives 90.
        n = ((n % 360) + 360) % 360;
        return static_cast<int32_t>(n - n % 90);
    });
}

// The count is set last, so 0 means no usable colour even if some values were written before a
// component turned out not to be a number.
void ColorOf(const pdf::Value& v, const Object& a, TarvFormsColor* out) {
    if (!out) return;
    *out = TarvFormsColor{0, {0, 0, 0, 0}};
    if (a.kind != Kind::Array) return;
    const std::vector<Object>& items = a.Items();
    // Gray, RGB and CMYK have 1, 3 and 4 components. The test also keeps the loop below within the
    // four places of value.
    if (items.size() != 1 && items.size() != 3 && items.size() != 4) return;
    for (size_t i = 0; i < items.size(); ++i) {
        Object c = v.doc ? v.doc->doc->Resolve(items[i]) : items[i];
        if (!c.IsNumber()) return;
        out->value[i] = Fixed(c.Number());
    }
    out->count = static_cast<int32_t>(items.size());
}

// Either output may be null; ColorOf then returns at once and the other is still filled.
void WidgetColors(TarvQelObj widget, TarvFormsColor* border, TarvFormsColor* background) {
    pdf::Value v = pdf::Decode(widget);
    pdf::Guard([&] {
        Object mk = Entry(v, v.obj, "MK");
        ColorOf(v, Entry(v, mk, "BC"), border);
        ColorOf(v, Entry(v, mk, "BG"), background);
        return 0;
    });
}

// The defaults, width 1 and no style, are set first and stand wherever an entry is missing or of
// the wrong kind.
void WidgetBorder(TarvQelObj widget, TarvAPBorder* out) {
    if (!out) return;
    *out = TarvAPBorder{Fixed(1), kTarvNullAtom, 0};
    pdf::Value v = pdf::Decode(widget);
    pdf::Guard([&] {
        Object bs = Entry(v, v.obj, "BS");
        // A /BS dictionary settles the matter: even without /W the older /Border is not looked at.
        if (bs.kind == Kind::Dict) {
            Object w = Entry(v, bs, "W");
            if (w.IsNumber()) out->width = Fixed(w.Number());
            Object s = Entry(v, bs, "S");
            if (s.kind == Kind::Name) out->style = Host::Get().Atom(s.name);
            return 0;
        }
        Object b = Entry(v, v.obj, "Border");
        // The third item of /Border is the width: [0 0 2] gives 131072, which is 2 in 16.16.
        if (b.kind == Kind::Array && b.Items().size() >= 3) {
            Object w = v.doc ? v.doc->doc->Resolve(b.Items()[2]) : b.Items()[2];
            if (w.IsNumber()) out->width = Fixed(w.Number());
        }
        return 0;
    });
}

void Install(Host& h) {
    h.Define<&WidgetRotation>("Forms", TarvForms::kWidgetRotation);
    h.Define<&WidgetColors>("Forms", TarvForms::kWidgetColors);
    h.Define<&WidgetBorder>("Forms", TarvForms::kWidgetBorder);
}

const HostModule module("Forms widgets", &Install);

} // namespace
} // namespace tarv::host::sig
