// "Forms" entries 5, 11, 51 and 52: the form's fields as handles, their full names, and the
// text attributes of their widgets kept in the field's default appearance (/DA).
#include "FormFields.h"
#include "Forms.h"

#include "core/Host.h"
#include "pdf/model/Lexer.h"
#include "pdf/entries/QelHandles.h"

#include <TarvFormsHFT.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

// What a field handle points to: the handle is the address of such a record.
struct TarvFormsFieldRec {
    TarvQelDoc doc = nullptr;
    tarv::pdf::Object dict; // the terminal field's dictionary
    uint32_t num = 0;       // its object number, 0 for a direct dictionary
};

namespace tarv::host::sig {
namespace {

using tarv::pdf::Kind;
using tarv::pdf::Object;

// A deque, because push_back leaves the addresses of its elements valid; in a vector growth would
// void the handles already given out. Records are added one by one and go only when Install clears
// them all.
std::deque<TarvFormsFieldRec>& Fields() {
    static std::deque<TarvFormsFieldRec> f;
    return f;
}

// The handle is compared with the known addresses and never followed, so a null or unknown one
// raises instead of being read.
TarvFormsFieldRec& Rec(TarvFormsField field) {
    for (auto& r : Fields())
        if (&r == field) return r;
    Host::Get().Raise(kTarvFormsErrBadField);
}

tarv::pdf::Document& DocOf(const TarvFormsFieldRec& r) {
    return *pdf::DocRec(r.doc).doc;
}

// The listed field the record stands for, or null when the form no longer reaches it.
const FormField* Listed(const std::vector<FormField>& list, const TarvFormsFieldRec& r) {
    // Fields are matched by node and not by name or number, so direct dictionaries and fields of
    // equal name are told apart. This relies on the document giving the same node for an object
    // each time.
    for (const FormField& f : list)
        if (f.field.node == r.dict.node) return &f;
    return nullptr;
}

// The record of a field its document's form still reaches; a field taken out of the form (or
// of a document since closed) raises: writing it would touch an object no longer its own.
TarvFormsFieldRec& ReachedField(TarvFormsField field) {
    TarvFormsFieldRec& r = Rec(field);
    bool listed = pdf::Guard([&] {
        // The form is walked anew on each call, so the answer follows changes made since the
        // handle was given out.
        std::vector<FormField> list = ListFields(DocOf(r));
        return Listed(list, r) != nullptr;
    });
    if (!listed) Host::Get().Raise(kTarvFormsErrBadField);
    return r;
}

// Gives a handle only for a dictionary that ListFields reports as a terminal field. A widget that
// merely stands in a field's /Kids gives null, and so does a value that is no dictionary.
TarvFormsField FieldFromObject(TarvQelObj object) {
    pdf::Value v = pdf::Decode(object);
    if (!v.doc || v.obj.kind != Kind::Dict) return nullptr;
    return pdf::Guard([&]() -> TarvFormsField {
        std::vector<FormField> list = ListFields(*v.doc->doc);
        // Listed reads only the dictionary, so the probe needs neither document nor number.
        TarvFormsFieldRec probe{nullptr, v.obj, 0};
        const FormField* f = Listed(list, probe);
        if (!f) return nullptr;
        // A field that has a record keeps it, so asking twice gives the same handle and callers
        // can compare handles.
        for (auto& r : Fields())
            if (r.dict.node == f->field.node) return &r;
        Fields().push_back(TarvFormsFieldRec{v.doc, f->field, f->num});
        return &Fields().back();
    });
}

// Answers the full length whatever fits, so a call without a buffer asks for the size.
// "Signature1" with size 5 writes "Sign" and a zero and answers 10. A known handle whose field has
// left the form gives an empty name rather than raising.
int32_t FullName(TarvFormsField field, char* buffer, int32_t size) {
    TarvFormsFieldRec& r = Rec(field);
    std::string name = pdf::Guard([&] {
        std::vector<FormField> list = ListFields(DocOf(r));
        const FormField* f = Listed(list, r);
        return f ? f->name : std::string();
    });
    if (buffer && size > 0) {
        size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, name.data(), n);
        buffer[n] = 0;
    }
    return static_cast<int32_t>(name.size());
}

// The form dictionary of the field's document, or null.
Object Form(tarv::pdf::Document& doc) {
    Object root = doc.Root();
    const Object* f = root.kind == Kind::Dict ? root.node->Find("AcroForm") : nullptr;
    return f ? doc.Resolve(*f) : Object::Null();
}

// The /DA that applies to the field: its own or an ancestor's, else the form's.
std::string DefaultAppearance(tarv::pdf::Document& doc, const Object& field) {
    Object at = field;
    // A /DA that is not a string is passed over and the search goes on upwards. The limit of 64
    // ends a /Parent chain that loops.
    for (int depth = 0; depth < 64 && at.kind == Kind::Dict; ++depth) {
        if (const Object* da = at.node->Find("DA")) {
            Object v = doc.Resolve(*da);
            if (v.kind == Kind::String) return v.Str();
        }
        const Object* parent = at.node->Find("Parent");
        at = parent ? doc.Resolve(*parent) : Object::Null();
    }
    Object form = Form(doc);
    const Object* da = form.kind == Kind::Dict ? form.node->Find("DA") : nullptr;
    Object v = da ? doc.Resolve(*da) : Object::Null();
    return v.kind == Kind::String ? v.Str() : std::string();
}

// What a /DA says of the text: the last font set and the last colour.
struct TextState {
    bool font = false;
    std::string resFont;
    double size = 0;
    int colorCount = -1; // -1: no colour operator
    double color[3] = {0, 0, 0};
};

// Collects operands until an operator comes, then reads them from the end. "/F1 12 Tf 0.5 g" gives
// font F1, size 12, one colour component of 0.5. Later operators overwrite earlier ones.
TextState ParseDA(const std::string& da) {
    TextState s;
    tarv::pdf::Lexer lex(da);
    std::vector<tarv::pdf::Token> operands;
    for (tarv::pdf::Token t = lex.Next(); t.kind != tarv::pdf::Tok::End; t = lex.Next()) {
        // What was read before the bad token stands.
        if (t.kind == tarv::pdf::Tok::Bad) break;
        if (t.kind != tarv::pdf::Tok::Keyword) {
            operands.push_back(t);
            continue;
        }
        // Counts from the end, 1 being the last operand, so surplus operands in front do no harm.
        // The caller must have checked that there are at least i, or the index wraps around.
        auto num = [&](size_t i, double& out) {
            const tarv::pdf::Token& o = operands[operands.size() - i];
            if (o.kind == tarv::pdf::Tok::Int)
                out = static_cast<double>(o.i);
            else if (o.kind == tarv::pdf::Tok::Real)
                out = o.r;
            else
                return false;
            return true;
        };
        const std::string& op = t.text;
        if (op == "Tf" && operands.size() >= 2 &&
            operands[operands.size() - 2].kind == tarv::pdf::Tok::Name) {
            double size = 0;
            if (num(1, size)) {
                s.font = true;
                s.resFont = operands[operands.size() - 2].text;
                s.size = size;
            }
        } else if (op == "g" && operands.size() >= 1) {
            if (num(1, s.color[0])) s.colorCount = 1;
        } else if (op == "rg" && operands.size() >= 3) {
            if (num(3, s.color[0]) && num(2, s.color[1]) && num(1, s.color[2])) s.colorCount = 3;
        } else if (op == "k" && operands.size() >= 4) {
            double c, m, y, k;
            if (num(4, c) && num(3, m) && num(2, y) && num(1, k)) {
                // CMYK is turned into RGB, so callers see one or three components. 0 1 1 0 gives 1
                // 0 0; with k at 0.5 and c at 0.2 the first component is 0.8 * 0.5 = 0.4.
                s.color[0] = (1 - c) * (1 - k);
                s.color[1] = (1 - m) * (1 - k);
                s.color[2] = (1 - y) * (1 - k);
                s.colorCount = 3;
            }
        }
        // Operators that are not handled use up their operands too, so these cannot be taken for
        // those of the next one.
        operands.clear();
    }
    return s;
}

// 16.16 fixed point, rounded to the nearest: 12 gives 786432 and 0.5 gives 32768.
int32_t Fixed(double v) {
    return static_cast<int32_t>(std::lround(v * 65536.0));
}

// The /BaseFont of the resource font in the form's /DR, else the resource name itself.
std::string FontFullName(tarv::pdf::Document& doc, const std::string& res) {
    // The path is form, /DR, /Font, the resource, /BaseFont. A step that is missing or of another
    // kind turns into null, and the nulls fall through to the last line.
    Object form = Form(doc);
    const Object* dr = form.kind == Kind::Dict ? form.node->Find("DR") : nullptr;
    Object resources = dr ? doc.Resolve(*dr) : Object::Null();
    const Object* fonts = resources.kind == Kind::Dict ? resources.node->Find("Font") : nullptr;
    Object fontDict = fonts ? doc.Resolve(*fonts) : Object::Null();
    const Object* font = fontDict.kind == Kind::Dict ? fontDict.node->Find(res) : nullptr;
    Object f = font ? doc.Resolve(*font) : Object::Null();
    const Object* base = f.kind == Kind::Dict ? f.node->Find("BaseFont") : nullptr;
    return base && base->kind == Kind::Name ? base->name : res;
}

// Only what the /DA sets is written: without a font or a colour operator those members keep what
// the caller had put in them, so the caller should fill the record beforehand.
void GetWidgetAttributes(TarvFormsField field, TarvSigTextParams* record) {
    TarvFormsFieldRec& r = ReachedField(field);
    if (!record) Host::Get().Raise(kTarvFormsErrBadField);
    pdf::Guard([&] {
        tarv::pdf::Document& doc = DocOf(r);
        TextState s = ParseDA(DefaultAppearance(doc, r.dict));
        if (s.font) {
            record->fontSize = Fixed(s.size);
            record->resFont = Host::Get().Atom(s.resFont);
            record->fullFont = Host::Get().Atom(FontFullName(doc, s.resFont));
        }
        if (s.colorCount >= 0) {
            record->colorCount = static_cast<uint32_t>(s.colorCount);
            // Components beyond the count are zeroed, as ParseDA may still hold older ones: after
            // "1 1 0 rg 0.5 g" the count is 1 but the second value is still 1.
            for (int i = 0; i < 3; ++i)
                record->textColor[i] = i < s.colorCount ? Fixed(s.color[i]) : 0;
        }
        return 0;
    });
}

// Four decimals with the trailing zeros cut: 786432 gives "12.0000", then "12.", then "12"; 32768
// gives "0.5". A tiny negative such as -1 would end as "-0" and is written "0".
std::string Number(int32_t fixed) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", fixed / 65536.0);
    std::string s = buf;
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string NameToken(const std::string& name) {
    std::string out = "/";
    // The unsigned type matters: a negative char would print as more than two hex digits and not
    // fit the buffer.
    for (unsigned char c : name) {
        // "A B" becomes "/A#20B". The "#" itself is escaped as well, since a reader would take it
        // for the start of an escape.
        if (c < 0x21 || c > 0x7E || c == '#' || tarv::pdf::IsDelim(c)) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "#%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Writes a whole new /DA from the record, so other operators of the old one are not kept. It goes
// into the field's own dictionary even when the old one was inherited, which leaves the ancestor,
// its other fields and the form's default as they were.
void SetWidgetAttributes(TarvFormsField field, const TarvSigTextParams* record) {
    TarvFormsFieldRec& r = ReachedField(field);
    if (!record) Host::Get().Raise(kTarvFormsErrBadField);
    std::string res = record->resFont != kTarvNullAtom ? pdf::AtomText(record->resFont) : "";
    pdf::Guard([&] {
        tarv::pdf::Document& doc = DocOf(r);
        // A record without a font keeps the font that applies now, but the size still comes from
        // the record. When no font is found either way, only the colour is written.
        if (res.empty()) res = ParseDA(DefaultAppearance(doc, r.dict)).resFont;
        std::string da;
        if (!res.empty()) da = NameToken(res) + " " + Number(record->fontSize) + " Tf ";
        // Font F1 at 12 with red gives "/F1 12 Tf 1 0 0 rg". A count other than 1 or 3 gives
        // black.
        if (record->colorCount == 3)
            da += Number(record->textColor[0]) + " " + Number(record->textColor[1]) + " " +
                  Number(record->textColor[2]) + " rg";
        else if (record->colorCount == 1)
            da += Number(record->textColor[0]) + " g";
        else
            da += "0 g";
        r.dict.node->Put("DA", Object::String(da));
        // A direct dictionary has no number of its own and is reported through its node.
        if (r.num)
            doc.Touch(r.num);
        else
            doc.Touch(*r.dict.node);
        return 0;
    });
}

void Install(Host& h) {
    // Ends the life of all handles given out before.
    Fields().clear();
    h.Define<&FieldFromObject>("Forms", TarvForms::kFieldFromObject);
    h.Define<&FullName>("Forms", TarvForms::kFullName);
    // The signature plug-in answers the field of a signature dictionary and its full name.
    h.Define<&FieldFromObject>("TelvorPrivHFT", TarvTelvorPrivFields::kFieldFromObject);
    h.Define<&FullName>("TelvorPrivHFT", TarvTelvorPrivFields::kFullName);
    h.Define<&GetWidgetAttributes>("Forms", TarvForms::kGetWidgetAttributes);
    h.Define<&SetWidgetAttributes>("Forms", TarvForms::kSetWidgetAttributes);
}

const HostModule module("Forms fields", &Install);

} // namespace
} // namespace tarv::host::sig
