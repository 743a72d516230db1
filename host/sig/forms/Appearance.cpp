// "TelvorHFT" entries 9, 70, 71 and 72: the document notice after redrawn signature
// appearances, a widget's appearance of layered sub-forms, a layered form from a chain of layer
// records, and a logo form from a content stream.
#include "Appearance.h"

#include "core/Host.h"
#include "pdf/entries/QelHandles.h"
#include "text/HostTexts.h"

#include <TarvTelvorHFT.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace tarv::host::sig {
namespace {

using tarv::pdf::Kind;
using tarv::pdf::Object;
namespace A = TarvTelvorAP;

// Builds PDF form XObjects from appearance parameters and counts redraw notices per document. Each
// builder checks its arguments, collects content operators in a string along with the resources
// they name, and passes both to AddForm, whose object number goes back as an encoded indirect
// handle. Text goes from SetText, which turns characters into font codes, to TextContent, which
// places the lines, and then to FontDict, which must run last because the characters it maps to
// codes are gathered while the text is set. The notice counts live in the static map here, which
// Install empties.
std::map<TarvPDDoc, int>& Notices() {
    static std::map<TarvPDDoc, int> n;
    return n;
}

// 16.16 fixed point to double: 0x18000 gives 1.5.
double Fx(int32_t v) {
    return v / 65536.0;
}

// Writes a number for a content stream with at most four decimals and no exponent, which PDF
// syntax does not accept. 0.5 becomes "0.5000" and then "0.5"; 100 becomes "100.0000", then "100."
// and then "100", since the point stops the trimming before the zeros of the whole part.
std::string Num(double v) {
    // Without this a tiny negative value would print as "-0.0000" and be trimmed to "-0".
    if (std::fabs(v) < 0.00005) v = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double W() const { return x1 - x0; }
    double H() const { return y1 - y0; }
};
// Swaps reversed edges, so W() and H() of the result are never negative, whichever corners the
// caller's rectangle names first.
Box FromFixed(const TarvFixedRect& r) {
    Box b{Fx(r.left), Fx(r.bottom), Fx(r.right), Fx(r.top)};
    if (b.x0 > b.x1) std::swap(b.x0, b.x1);
    if (b.y0 > b.y1) std::swap(b.y0, b.y1);
    return b;
}

// Whole values below 1e9 in size are stored as integers and the rest as reals, so a box of 0 0 100
// 50.5 has three integers and one real.
Object NumArray(std::initializer_list<double> values) {
    Object a = Object::Array();
    for (double v : values)
        a.Items().push_back(v == std::floor(v) && std::fabs(v) < 1e9
                                ? Object::Int(static_cast<int64_t>(v))
                                : Object::Real(v));
    return a;
}

// A form XObject of doc with the box, resources and content; its number.
uint32_t AddForm(tarv::pdf::Document& doc, const Box& box, Object resources, std::string content,
                 const Object* matrix = nullptr) {
    auto dict = std::make_shared<tarv::pdf::Node>(Kind::Dict);
    dict->Put("Type", Object::Name("XObject"));
    dict->Put("Subtype", Object::Name("Form"));
    dict->Put("BBox", NumArray({box.x0, box.y0, box.x1, box.y1}));
    if (matrix) dict->Put("Matrix", *matrix);
    // Callers pass a null object when the content names no resources; the entry is then left out.
    if (resources.kind == Kind::Dict) dict->Put("Resources", resources);
    // The length has to be taken before the content is moved into the stream on the next line.
    dict->Put("Length", Object::Int(static_cast<int64_t>(content.size())));
    return doc.Add(Object::Stream(dict, std::move(content)));
}

// The numbers of an array (references followed), or empty.
std::vector<double> Numbers(tarv::pdf::Document& doc, const Object* o) {
    std::vector<double> out;
    if (!o) return out;
    Object a = doc.Resolve(*o);
    if (a.kind != Kind::Array) return out;
    for (const Object& e : a.Items()) {
        Object v = doc.Resolve(e);
        // One element that is not a number discards the whole array, so callers that test the size
        // treat a damaged array like an absent one.
        if (!v.IsNumber()) return {};
        out.push_back(v.Number());
    }
    return out;
}

// A form's box as drawn: its /BBox through its /Matrix.
Box FormBounds(tarv::pdf::Document& doc, const Object& form) {
    std::vector<double> b = Numbers(doc, tarv::pdf::DictFind(form, "BBox"));
    // The zero box returned here makes Fit give an empty string, which is how a scaled layer
    // without a usable /BBox comes to be skipped.
    if (b.size() != 4) return {};
    std::vector<double> m = Numbers(doc, tarv::pdf::DictFind(form, "Matrix"));
    // A missing or malformed /Matrix counts as the identity.
    if (m.size() != 6) m = {1, 0, 0, 1, 0, 0};
    // Starts inside out so that the first corner replaces all four edges.
    Box out{1e300, 1e300, -1e300, -1e300};
    for (double x : {b[0], b[2]})
        for (double y : {b[1], b[3]}) {
            // All four corners are transformed, because under a rotation any of them can become
            // the extreme one. A /BBox of 0 0 100 50 under the matrix 0 1 -1 0 0 0 spans -50 to 0
            // across and 0 to 100 up.
            double tx = m[0] * x + m[2] * y + m[4], ty = m[1] * x + m[3] * y + m[5];
            out.x0 = std::min(out.x0, tx);
            out.y0 = std::min(out.y0, ty);
            out.x1 = std::max(out.x1, tx);
            out.y1 = std::max(out.y1, ty);
        }
    return out;
}

// The form XObject a plug-in's value names, in doc: its number.
uint32_t FormOf(TarvQelDocRec& doc, TarvQelObj value, Object& form) {
    pdf::Value v = pdf::Decode(value);
    // Zero means that no form was given, which callers treat as an empty layer and not as an
    // error.
    if (v.obj.kind == Kind::Null) return 0;
    // The form will be named by an indirect reference from a new object of doc, so a direct object
    // or one that belongs to another document cannot be used.
    if (v.doc != &doc || v.obj.kind != Kind::Stream || !v.indirect)
        Host::Get().Raise(kTarvSigErrParameter);
    // A graphic taken from a page comes without its XObject type: it is drawn as a form.
    tarv::pdf::Node& dict = v.obj.DictNode();
    if (!dict.Find("Subtype")) {
        dict.Put("Type", Object::Name("XObject"));
        dict.Put("Subtype", Object::Name("Form"));
        doc.doc->Touch(v.num);
    }
    form = v.obj;
    return v.num;
}

// Writes font codes as a PDF literal string. Parentheses and backslashes get a backslash, and
// codes outside printable ASCII become octal, so code 1 is \001 and 0xE9 is \351.
std::string Escaped(const std::string& codes) {
    std::string out = "(";
    for (unsigned char c : codes) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c > 126) {
            char buf[8];
            // Three digits are needed: an octal escape takes up to three, so a shorter one would
            // swallow a digit that follows it in the text.
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + ")";
}

// The standard fonts by resource name, for text parameters that name one.
const char* StandardFont(const std::string& name) {
    // Names must match exactly, case included. Any other name makes ChooseFont fall back to its
    // default pair.
    static const char* const kNames[] = {
        "Courier",     "Courier-Oblique",   "Courier-Bold",   "Courier-BoldOblique",
        "Helvetica",   "Helvetica-Oblique", "Helvetica-Bold", "Helvetica-BoldOblique",
        "Times-Roman", "Times-Italic",      "Times-Bold",     "Times-BoldItalic"};
    for (const char* n : kNames)
        if (name == n) return n;
    return nullptr;
}

// key is the resource name that the Tf operator and the /Font dictionary must share; base is the
// /BaseFont, and also the name by which SetText looks up widths.
struct FontChoice {
    std::string key = "Helv";
    std::string base = "Helvetica";
};
// Takes the caller's font only when both names resolve and the full name is a standard font.
// Otherwise both members keep their defaults, so a caller's resource name is never paired with the
// fallback font.
FontChoice ChooseFont(const TarvSigTextParams* params) {
    FontChoice f;
    if (!params || params->fullFont == kTarvNullAtom || params->resFont == kTarvNullAtom) return f;
    const char* full = Host::Get().AtomName(params->fullFont);
    const char* res = Host::Get().AtomName(params->resFont);
    if (!full || !res || !StandardFont(full)) return f;
    f.base = full;
    f.key = res;
    return f;
}

// Describes a Type 1 font by name, with no embedded program. extra must be complete by now: a
// character added to it later would have a code in the content but no glyph name here.
Object FontDict(const FontChoice& font, const std::vector<char16_t>& extra) {
    Object f = Object::Dict();
    f.node->Put("Type", Object::Name("Font"));
    f.node->Put("Subtype", Object::Name("Type1"));
    f.node->Put("BaseFont", Object::Name(font.base));
    if (extra.empty()) {
        f.node->Put("Encoding", Object::Name("WinAnsiEncoding"));
        return f;
    }
    Object enc = Object::Dict();
    enc.node->Put("Type", Object::Name("Encoding"));
    enc.node->Put("BaseEncoding", Object::Name("WinAnsiEncoding"));
    Object diff = Object::Array();
    // The array opens with the first code it redefines, and the names after it take the codes that
    // follow. With U+05D0 and U+05D1 in extra it reads 1 /uni05D0 /uni05D1, matching the codes 1
    // and 2 that SetText handed out.
    diff.Items().push_back(Object::Int(1));
    for (char16_t c : extra) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "uni%04X", static_cast<unsigned>(c));
        diff.Items().push_back(Object::Name(buf));
    }
    enc.node->Put("Differences", diff);
    f.node->Put("Encoding", enc);
    return f;
}

// One component gives a grey fill and three give RGB; null parameters or any other count give
// black. Components are fixed point, so 0x10000 is full intensity.
std::string ColorOp(const TarvSigTextParams* params) {
    if (params && params->colorCount == 1) return Num(Fx(params->textColor[0])) + " g\n";
    if (params && params->colorCount == 3)
        return Num(Fx(params->textColor[0])) + " " + Num(Fx(params->textColor[1])) + " " +
               Num(Fx(params->textColor[2])) + " rg\n";
    return "0 g\n";
}

// Text lines placed into the box: sized to fit (or at the parameters' size), the block centred
// vertically, each line left- or right-aligned by its direction.
std::string TextContent(const std::vector<TextLine>& set, const Box& box, const FontChoice& font,
                        const TarvSigTextParams* params) {
    size_t n = set.size();
    double widest = 0;
    for (const TextLine& l : set)
        widest = std::max(widest, l.width);
    // Nothing to draw, or no room for it. This also keeps the divisions by n and widest below from
    // dividing by zero.
    if (n == 0 || widest <= 0 || box.W() <= 0 || box.H() <= 0) return {};
    const double leading = 1.15, pad = 0.02;
    double size = params && params->fontSize > 0 ? Fx(params->fontSize) : 0;
    if (size <= 0)
        size = std::min(box.H() / (n * leading), box.W() * (1 - 2 * pad) * 1000 / widest);
    // At a given size of 10, two lines take 23 of a height of 50; half of the remaining 27 goes
    // above them, so the block starts 13.5 below the top.
    double blockTop = box.y1 - (box.H() - n * leading * size) / 2;
    // Clips to the box, since a size given by the parameters is not checked against it and the
    // text may be larger. The q here is matched by the closing Q, which ends the clip.
    std::string out = "q\n" + Num(box.x0) + " " + Num(box.y0) + " " + Num(box.W()) + " " +
                      Num(box.H()) + " re W n\nBT\n" + ColorOp(params);
    out += "/" + font.key + " " + Num(size) + " Tf\n";
    for (size_t i = 0; i < n; ++i) {
        const TextLine& l = set[i];
        // An empty line draws nothing but keeps its place, because y is worked out from i.
        if (l.codes.empty()) continue;
        double w = l.width * size / 1000;
        double x = l.rightToLeft ? box.x1 - box.W() * pad - w : box.x0 + box.W() * pad;
        // The baseline lies 0.85 of the size below the top of its line. With the block top at 36.5
        // and size 10, the baselines are at 28 and 16.5.
        double y = blockTop - size * (0.85 + leading * static_cast<double>(i));
        // Tm sets an absolute position, so each line stands on its own and no offset carries over
        // from the line before.
        out += "1 0 0 1 " + Num(x) + " " + Num(y) + " Tm " + Escaped(l.codes) + " Tj\n";
    }
    return out + "ET\nQ\n";
}

// The cm that puts bounds into box (in proportion and centred when asked).
std::string Fit(const Box& bounds, const Box& box, bool keepAspect) {
    // Bounds without area cannot be scaled. The empty string tells the caller that there is no
    // matrix to write.
    if (bounds.W() <= 0 || bounds.H() <= 0) return {};
    double sx = box.W() / bounds.W(), sy = box.H() / bounds.H();
    double ox = 0, oy = 0;
    if (keepAspect) {
        // The smaller scale keeps the whole form inside the box, and the space left over is split
        // evenly. Bounds of 100 by 100 in a box of 200 by 50 at the origin give a scale of 0.5 and
        // offsets of 75 and 0.
        double s = std::min(sx, sy);
        ox = (box.W() - bounds.W() * s) / 2;
        oy = (box.H() - bounds.H() * s) / 2;
        sx = sy = s;
    }
    // The scaled origin of the bounds is subtracted, so a form whose box does not start at 0 0
    // still lands on the corner of the target.
    return Num(sx) + " 0 0 " + Num(sy) + " " + Num(box.x0 + ox - bounds.x0 * sx) + " " +
           Num(box.y0 + oy - bounds.y0 * sy) + " cm\n";
}

// Draws the records in chain order, later ones on top. A record's form takes precedence over its
// text, and a record with neither adds nothing. A null chain gives an empty form of the
// rectangle's size.
TarvQelObj BuildLayeredForm(TarvQelDoc d, const TarvFixedRect* rect, const TarvAPLayerRec* chain,
                            const TarvSigTextParams* params, const TarvAPBorder*, int32_t) {
    if (!rect) Host::Get().Raise(kTarvSigErrParameter);
    TarvQelDocRec& doc = pdf::DocRec(d);
    return pdf::Guard([&] {
        Box box = FromFixed(*rect);
        FontChoice font = ChooseFont(params);
        bool rtl = params && (params->flags & kTarvSigTextRightToLeft);
        Object xobjects = Object::Dict();
        std::vector<char16_t> extra;
        std::string content;
        int count = 0;
        for (const TarvAPLayerRec* l = chain; l; l = l->next, ++count) {
            // Bounds the walk, so a chain that links back to itself ends in an error instead of
            // looping forever.
            if (count > 64) Host::Get().Raise(kTarvSigErrParameter);
            Box where = FromFixed(l->rect);
            Object form;
            uint32_t num = FormOf(doc, l->object, form);
            if (num) {
                // The key comes from the record's position in the chain, so keys are unique but
                // may have gaps where text or empty records stand.
                std::string key = "L" + std::to_string(count);
                xobjects.node->Put(key, Object::Ref(num, doc.doc->Generation(num)));
                Box bounds = FormBounds(*doc.doc, form);
                // Only a scaled layer is fitted into its rectangle; an unscaled one is drawn at
                // its own coordinates and its rectangle plays no part.
                std::string cm = l->scale ? Fit(bounds, where, l->keepAspect != 0) : "";
                if (l->scale && cm.empty()) continue;
                content += "q\n" + cm + "/" + key + " Do\nQ\n";
            } else if (l->text && text::IsText(l->text)) {
                // extra is shared by all text layers, because they use one font resource and a
                // code must mean the same character in each of them.
                std::vector<TextLine> set = SetText(text::Units(l->text), font.base, rtl, extra);
                content += TextContent(set, where, font, params);
            }
        }
        Object resources = Object::Dict();
        if (!xobjects.node->entries.empty()) resources.node->Put("XObject", xobjects);
        Object fonts = Object::Dict();
        // Has to follow the loop, when extra holds the characters of every text layer.
        fonts.node->Put(font.key, Object::Ref(doc.doc->Add(FontDict(font, extra)), 0));
        resources.node->Put("Font", fonts);
        uint32_t num = AddForm(*doc.doc, box, resources, std::move(content));
        return pdf::EncodeIndirect(doc, num);
    });
}

// The background and border of /MK: /BG filled, /BC stroked at the border's width.
std::string Color(tarv::pdf::Document& doc, const Object& mk, const char* key, bool stroke) {
    std::vector<double> c = Numbers(doc, tarv::pdf::DictFind(mk, key));
    std::string op;
    // The number of components picks the colour space: grey, RGB or CMYK. An array of 1 0 0 for a
    // fill gives "1 0 0 rg". An absent key or any other count, an empty array included, returns an
    // empty string, and the caller then leaves that part out.
    if (c.size() == 1)
        op = stroke ? " G\n" : " g\n";
    else if (c.size() == 3)
        op = stroke ? " RG\n" : " rg\n";
    else if (c.size() == 4)
        op = stroke ? " K\n" : " k\n";
    else
        return {};
    std::string out;
    for (size_t i = 0; i < c.size(); ++i)
        out += (i ? " " : "") + Num(c[i]);
    return out + op;
}

// Stacks the sub-forms n0 to n4 in one form: n0 holds the background and border, and layers[i]
// becomes n(i+1) drawn over it. Each is drawn between its own q and Q, so a matrix set for one
// layer does not reach the next.
TarvQelObj BuildWidgetAppearance(TarvQelDoc d, const TarvQelObj* layers,
                                 const TarvFixedMatrix* matrices, int32_t count, int32_t rotation,
                                 const TarvAPBorder* border, TarvQelObj mk, int32_t width,
                                 int32_t height, const uint16_t* flags) {
    // The rotation must be a multiple of 90, negative ones included, because the tables below hold
    // quarter turns only.
    if (count < 0 || count > 4 || (count && !layers) || rotation % 90 != 0)
        Host::Get().Raise(kTarvSigErrParameter);
    TarvQelDocRec& doc = pdf::DocRec(d);
    pdf::Value mkValue = pdf::Decode(mk);
    return pdf::Guard([&] {
        Box box{0, 0, std::fabs(Fx(width)), std::fabs(Fx(height))};
        Object xobjects = Object::Dict();
        std::string n0;
        if (mkValue.obj.kind == Kind::Dict) {
            std::string bg = Color(*doc.doc, mkValue.obj, "BG", false);
            if (!bg.empty()) n0 += bg + "0 0 " + Num(box.W()) + " " + Num(box.H()) + " re f\n";
            double bw = border ? Fx(border->width) : 0;
            std::string bc = Color(*doc.doc, mkValue.obj, "BC", true);
            // A stroke is centred on its path, so the rectangle is inset by half the width to keep
            // the line within the box. A width of 2 in a widget of 100 by 50 gives the rectangle 1
            // 1 98 48, whose stroke reaches exactly to the edges.
            if (!bc.empty() && bw > 0)
                n0 += bc + Num(bw) + " w\n" + Num(bw / 2) + " " + Num(bw / 2) + " " +
                      Num(box.W() - bw) + " " + Num(box.H() - bw) + " re S\n";
        }
        auto blank = [&](std::string content) {
            return Object::Ref(AddForm(*doc.doc, box, Object::Null(), std::move(content)), 0);
        };
        // n0 is present even with nothing to paint, because the content below draws it
        // unconditionally.
        xobjects.node->Put("n0", blank(n0.empty() ? "% DSBlank\n" : n0));
        std::string content = "q\n/n0 Do\nQ\n";
        for (int i = 0; i < count; ++i) {
            std::string key = "n" + std::to_string(i + 1);
            Object form;
            uint32_t num = FormOf(doc, layers[i], form);
            if (!num) {
                // With no form and no flag the name is left out altogether; later layers keep
                // their numbers, as the key depends on i alone.
                if (!flags || !flags[i]) continue;
                // A place kept for a status layer: n1 and n3 are 100 by 100 forms drawn into
                // the square in the middle of the widget, n4 (text) a 400 by 100 form drawn
                // into the widest such band; the signature layer puts its status forms there.
                Box place = i == 3 ? Box{0, 0, 400, 100} : Box{0, 0, 100, 100};
                xobjects.node->Put(
                    key, Object::Ref(AddForm(*doc.doc, place, Object::Null(), "% DSBlank\n"), 0));
                content += "q\n" + Fit(place, box, true) + "/" + key + " Do\nQ\n";
                continue;
            }
            // An existing object may have a generation other than zero, so it is looked up here;
            // the forms added above are referenced with 0.
            xobjects.node->Put(key, Object::Ref(num, doc.doc->Generation(num)));
            content += "q\n";
            if (matrices) {
                const TarvFixedMatrix& m = matrices[i];
                bool identity = m.a == 0x10000 && m.b == 0 && m.c == 0 && m.d == 0x10000 &&
                                m.h == 0 && m.v == 0;
                // An all-zero matrix is treated as not given, like the identity. Written out, it
                // would collapse the layer to a point.
                if (!identity && !(m.a == 0 && m.b == 0 && m.c == 0 && m.d == 0))
                    content += Num(Fx(m.a)) + " " + Num(Fx(m.b)) + " " + Num(Fx(m.c)) + " " +
                               Num(Fx(m.d)) + " " + Num(Fx(m.h)) + " " + Num(Fx(m.v)) + " cm\n";
            }
            content += "/" + key + " Do\nQ\n";
        }
        Object resources = Object::Dict();
        resources.node->Put("XObject", xobjects);
        // The remainder of a negative number is negative in C++, so -90 is brought to 270 before
        // it indexes the tables.
        int r = ((rotation % 360) + 360) % 360;
        Object matrix;
        const Object* pm = nullptr;
        if (r) {
            // Clockwise by r, moved back into the positive quadrant.
            static const int kCos[] = {1, 0, -1, 0}, kSin[] = {0, 1, 0, -1};
            int c = kCos[r / 90], s = kSin[r / 90];
            double a = c, b = -s, cc = s, dd = c;
            double xs[] = {0, box.W()}, ys[] = {0, box.H()};
            // Finds the lowest corner of the turned box, which the matrix then shifts to the
            // origin. For 90 degrees and a box of 200 by 50 the corners span 0 to 50 across and
            // -200 to 0 up, so the matrix is 0 -1 1 0 0 200.
            double mx = 1e300, my = 1e300;
            for (double x : xs)
                for (double y : ys) {
                    mx = std::min(mx, a * x + cc * y);
                    my = std::min(my, b * x + dd * y);
                }
            matrix = NumArray({a, b, cc, dd, -mx, -my});
            pm = &matrix;
        }
        uint32_t num = AddForm(*doc.doc, box, resources, std::move(content), pm);
        return pdf::EncodeIndirect(doc, num);
    });
}

// The caller's operators become the content unchanged, up to the first zero byte. The form has no
// /Resources of its own, so the stream should not name fonts or XObjects.
TarvQelObj BuildLogo(TarvQelDoc d, const char* stream, const TarvFixedRect* box) {
    if (!stream || !box) Host::Get().Raise(kTarvSigErrParameter);
    TarvQelDocRec& doc = pdf::DocRec(d);
    return pdf::Guard([&] {
        uint32_t num = AddForm(*doc.doc, FromFixed(*box), Object::Null(), std::string(stream));
        return pdf::EncodeIndirect(doc, num);
    });
}

// Draws one fixed mark per kind in a square of 100 by 100, using path operators that need no
// resources. Kind 1 has no entry in the table and is refused like a number out of range.
TarvQelObj BuildStatusForm(TarvQelDoc d, int32_t kind) {
    static const char* const kMarks[] = {
        // unknown: no mark
        "% DSUnknown\n", nullptr,
        // invalid: a red cross
        "0.85 0.1 0.1 RG 14 w 1 J 18 18 m 82 82 l S 18 82 m 82 18 l S\n",
        // valid: a green tick
        "0.1 0.6 0.2 RG 14 w 1 J 1 j 12 52 m 40 22 l 88 82 l S\n",
        // valid and certified: a blue tick in a ring
        "0.15 0.3 0.8 RG 6 w 50 5 m 75 5 95 25 95 50 c 95 75 75 95 50 95 c 25 95 5 75 5 50 c "
        "5 25 25 5 50 5 c S 10 w 1 J 1 j 25 52 m 43 32 l 75 70 l S\n"};
    if (kind < 0 || kind > 4 || !kMarks[kind]) Host::Get().Raise(kTarvSigErrParameter);
    TarvQelDocRec& doc = pdf::DocRec(d);
    return pdf::Guard([&] {
        uint32_t num = AddForm(*doc.doc, Box{0, 0, 100, 100}, Object::Null(), kMarks[kind]);
        return pdf::EncodeIndirect(doc, num);
    });
}

// Stacks up to three lines from the top of a 400 by 100 form, each in a band whose height is a
// fixed-point fraction of the whole. Every line is sized to its own band, so sizes can differ
// between them.
TarvQelObj BuildTextForm(TarvQelDoc d, const TarvText* lines, int32_t count,
                         const int32_t* heights) {
    if (!lines || !heights || count < 1 || count > 3) Host::Get().Raise(kTarvSigErrParameter);
    TarvQelDocRec& doc = pdf::DocRec(d);
    return pdf::Guard([&] {
        Box box{0, 0, 400, 100};
        FontChoice font;
        std::vector<char16_t> extra;
        std::string content;
        double top = box.y1;
        for (int32_t i = 0; i < count; ++i) {
            double h = std::clamp(Fx(heights[i]), 0.0, 1.0) * box.H();
            // The lower edge stops at the bottom of the box. With heights of 0.5, 0.5 and 0.25 the
            // third band has no height left, and TextContent returns nothing for it.
            Box band{box.x0, std::max(box.y0, top - h), box.x1, top};
            // Moves down before the test for text, so a missing line still takes up its band.
            top -= h;
            if (!lines[i] || !text::IsText(lines[i])) continue;
            content += TextContent(SetText(text::Units(lines[i]), font.base, false, extra), band,
                                   font, nullptr);
        }
        Object resources = Object::Dict();
        Object fonts = Object::Dict();
        fonts.node->Put(font.key, Object::Ref(doc.doc->Add(FontDict(font, extra)), 0));
        resources.node->Put("Font", fonts);
        uint32_t num = AddForm(*doc.doc, box, resources, std::move(content));
        return pdf::EncodeIndirect(doc, num);
    });
}

void DocumentNotice(TarvPDDoc pd, int32_t) {
    pdf::PDRec(pd);
    ++Notices()[pd];
}

// Clearing the counts first keeps notices from an earlier installation out of the new one.
void Install(Host& h) {
    Notices().clear();
    h.Define<&DocumentNotice>("TelvorHFT", A::kDocumentNotice);
    h.Define<&BuildWidgetAppearance>("TelvorHFT", A::kBuildWidgetAppearance);
    h.Define<&BuildLayeredForm>("TelvorHFT", A::kBuildLayeredForm);
    h.Define<&BuildLogo>("TelvorHFT", A::kBuildLogo);
    h.Define<&BuildStatusForm>("TelvorHFT", A::kBuildStatusForm);
    h.Define<&BuildTextForm>("TelvorHFT", A::kBuildTextForm);
}

const HostModule module("TelvorHFT appearances", &Install);

} // namespace

int DocumentNotices(TarvPDDoc doc) {
    // Looks the document up with find, since operator[] would add an entry for a document that was
    // merely asked about.
    auto it = Notices().find(doc);
    return it == Notices().end() ? 0 : it->second;
}

} // namespace tarv::host::sig
