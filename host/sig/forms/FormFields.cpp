/*
 * Reads the field tree under a document's /AcroForm and adds signature fields to it. Listing is
 * tolerant: ListFields starts at the catalogue and Walk descends through Readable, so an object
 * that cannot be read counts as null and is passed over. Adding is strict: AddSignatureField
 * checks the containers it will extend before its first change, then adds the widget and links it
 * from the page and the form. Copies of an Object share its node, so a Put or push through a local
 * Object changes the document's own value, and Touch must follow to report the change.
 */
#include "FormFields.h"

#include "pdf/model/Pages.h"

#include <set>

namespace tarv::host::sig {

using tarv::pdf::Kind;
using tarv::pdf::Object;

namespace {

std::string Text(const Object* o) {
    return o && o->kind == Kind::String ? o->Str() : std::string();
}

// The value, references followed; null for an object that cannot be read, so that one damaged
// field leaves the others of the form reachable.
Object Readable(tarv::pdf::Document& doc, const Object& o) {
    try {
        return doc.Resolve(o);
    } catch (const tarv::pdf::Error&) {
        return Object::Null();
    }
}

// Depth first, with the name and /FT gathered so far handed down by value, so siblings do not
// affect each other. A node becomes an entry of out only when none of its kids is a field; nodes
// above that only lend their name and type.
void Walk(tarv::pdf::Document& doc, const Object& ref, const std::string& parent,
          const std::string& type, std::set<uint32_t>& seen, std::vector<FormField>& out,
          int depth) {
    if (depth > 64) return;
    // A reference met before is skipped, which ends cycles and keeps a field from being listed
    // twice. Direct dictionaries have no number to remember, so for them only the depth limit
    // applies.
    if (ref.kind == Kind::Ref && !seen.insert(ref.num).second) return;
    Object f = Readable(doc, ref);
    if (f.kind != Kind::Dict) return;
    std::string t = Text(f.node->Find("T"));
    // Parent "a" with /T "b" gives "a.b"; without a /T of its own the node keeps "a", so no stray
    // dot appears.
    std::string name = parent.empty() ? t : t.empty() ? parent : parent + "." + t;
    std::string ft = type;
    if (const Object* o = f.node->Find("FT"); o && o->kind == Kind::Name) ft = o->name;
    const Object* kidsRef = f.node->Find("Kids");
    Object kids = kidsRef ? Readable(doc, *kidsRef) : Object::Null();
    // /T tells a field from a bare widget: one kid that has it is enough to make this node an
    // inner one.
    bool hasFieldKids = false;
    if (kids.kind == Kind::Array)
        for (auto& k : kids.Items()) {
            Object kid = Readable(doc, k);
            if (kid.kind == Kind::Dict && kid.node->Find("T")) hasFieldKids = true;
        }
    if (hasFieldKids) {
        // The kids are walked as stored, not as resolved above, because Walk needs the reference
        // for seen and for the field's number.
        for (auto& k : kids.Items())
            Walk(doc, k, name, ft, seen, out, depth + 1);
        return;
    }
    FormField field{name, f, ref.kind == Kind::Ref ? ref.num : 0u, ft, {}};
    // Kids without /T are the widgets of this one field. One that cannot be read stands in the
    // list as null, and an empty array leaves the list empty; without /Kids the field is its own
    // widget.
    if (kids.kind == Kind::Array) {
        for (auto& k : kids.Items())
            field.widgets.push_back(Readable(doc, k));
    } else {
        field.widgets.push_back(f);
    }
    out.push_back(std::move(field));
}

} // namespace

std::vector<FormField> ListFields(tarv::pdf::Document& doc) {
    std::vector<FormField> out;
    Object root = doc.Root();
    if (root.kind != Kind::Dict) return out;
    const Object* formRef = root.node->Find("AcroForm");
    Object form = formRef ? Readable(doc, *formRef) : Object::Null();
    if (form.kind != Kind::Dict) return out;
    const Object* fieldsRef = form.node->Find("Fields");
    Object fields = fieldsRef ? Readable(doc, *fieldsRef) : Object::Null();
    if (fields.kind != Kind::Array) return out;
    // One set serves all top-level entries, so a field named twice in /Fields, or reached again
    // through another branch, is listed where it was first met.
    std::set<uint32_t> seen;
    for (auto& f : fields.Items())
        Walk(doc, f, "", "", seen, out, 0);
    return out;
}

// The entry is given back unresolved, so the caller still has the object number. /Perms goes
// through Resolve rather than Readable, so a read error there reaches the caller.
Object DocMDPSignature(tarv::pdf::Document& doc) {
    Object root = doc.Root();
    if (root.kind != Kind::Dict) return Object::Null();
    const Object* permsRef = root.node->Find("Perms");
    Object perms = permsRef ? doc.Resolve(*permsRef) : Object::Null();
    const Object* mdp = perms.kind == Kind::Dict ? perms.node->Find("DocMDP") : nullptr;
    return mdp ? *mdp : Object::Null();
}

std::string FreeSignatureFieldName(tarv::pdf::Document& doc) {
    std::set<std::string> names;
    for (const FormField& f : ListFields(doc))
        names.insert(f.name);
    // Gaps are filled: with "Signature1" and "Signature3" taken the answer is "Signature2". Full
    // names are compared, so "a.Signature1" does not block "Signature1". The set is finite, so the
    // loop ends.
    for (int i = 1;; ++i) {
        std::string name = "Signature" + std::to_string(i);
        if (!names.count(name)) return name;
    }
}

namespace {

// The array under key of dict, resolved; made (direct) when missing.  Null when the key holds
// something else.
Object ArrayUnder(tarv::pdf::Document& doc, Object& dict, const char* key) {
    const Object* o = dict.node->Find(key);
    if (!o) {
        dict.node->Put(key, Object::Array());
        doc.Touch(*dict.node);
        // Looked up again so that the result shares the node now stored in dict; items pushed to
        // it land in the document.
        return *dict.node->Find(key);
    }
    Object a = doc.Resolve(*o);
    return a.kind == Kind::Array ? a : Object::Null();
}

// The page's /Rotate (inherited through /Parent), as 0, 90, 180 or 270.
int PageRotation(tarv::pdf::Document& doc, const Object& page) {
    Object node = page;
    // The nearest /Rotate decides, and the limit of 32 steps ends a /Parent chain that loops.
    for (int depth = 0; depth < 32 && node.kind == Kind::Dict; ++depth) {
        if (const Object* r = node.node->Find("Rotate")) {
            Object v = doc.Resolve(*r);
            if (!v.IsNumber()) return 0;
            // The division drops what is not a full quarter turn, and adding 4 lifts negative
            // remainders: 450 gives 5, then 1, so 90; -90 gives -1, then 3, so 270.
            int turns = static_cast<int>(v.Number()) / 90 % 4;
            return (turns + 4) % 4 * 90;
        }
        const Object* parent = node.node->Find("Parent");
        if (!parent) return 0;
        node = doc.Resolve(*parent);
    }
    return 0;
}

} // namespace

void MarkSignaturesExist(tarv::pdf::Document& doc) {
    constexpr int64_t kSignaturesExist = 1, kAppendOnly = 2;
    Object root = doc.Root();
    const Object* formRef = root.kind == Kind::Dict ? root.node->Find("AcroForm") : nullptr;
    Object form = formRef ? Readable(doc, *formRef) : Object::Null();
    if (form.kind != Kind::Dict) return;
    const Object* flagsRef = form.node->Find("SigFlags");
    const Object flags = flagsRef ? Readable(doc, *flagsRef) : Object::Null();
    // A missing flag entry or one that is not an integer counts as 0, so the result is then 3. An
    // old value of 4 becomes 7.
    const int64_t old = flags.kind == Kind::Int ? flags.i : 0;
    const int64_t wanted = old | kSignaturesExist | kAppendOnly;
    // With both bits already there the form is not touched, so a repeated call makes no change to
    // the document.
    if (flags.kind == Kind::Int && old == wanted) return;
    form.node->Put("SigFlags", Object::Int(wanted));
    doc.Touch(*form.node);
}

uint32_t AddSignatureField(tarv::pdf::Document& doc, const std::string& name, size_t page,
                           const double rect[4]) {
    std::vector<tarv::pdf::PageRef> pages = tarv::pdf::ListPages(doc);
    if (page >= pages.size()) return 0;
    Object pageDict = doc.Resolve(Object::Ref(pages[page].num, 0));
    Object root = doc.Root();
    if (pageDict.kind != Kind::Dict || root.kind != Kind::Dict) return 0;
    // What is there and damaged is refused before anything changes.
    auto holds = [&](const Object& dict, const char* key, Kind kind) {
        const Object* o = dict.node->Find(key);
        return !o || doc.Resolve(*o).kind == kind;
    };
    // This must come before the look at /Fields, which reads the form's node and so needs the form
    // to be a dictionary.
    if (!holds(pageDict, "Annots", Kind::Array) || !holds(root, "AcroForm", Kind::Dict)) return 0;
    if (const Object* f = root.node->Find("AcroForm");
        f && !holds(doc.Resolve(*f), "Fields", Kind::Array))
        return 0;

    Object field = Object::Dict();
    field.node->Put("FT", Object::Name("Sig"));
    field.node->Put("T", Object::String(name));
    field.node->Put("Type", Object::Name("Annot"));
    field.node->Put("Subtype", Object::Name("Widget"));
    field.node->Put("F", Object::Int(4));
    Object box = Object::Array();
    for (int i = 0; i < 4; ++i)
        box.Items().push_back(Object::Real(rect[i]));
    field.node->Put("Rect", box);
    field.node->Put("P", Object::Ref(pages[page].num, 0));
    // On a turned page the widget turns back, so that its appearance stands upright.
    if (int rotate = PageRotation(doc, pageDict)) {
        Object mk = Object::Dict();
        mk.node->Put("R", Object::Int(rotate));
        field.node->Put("MK", mk);
    }
    // Added before it is linked, because both /Annots and /Fields refer to it by this number.
    const uint32_t num = doc.Add(field);

    Object annots = ArrayUnder(doc, pageDict, "Annots");
    annots.Items().push_back(Object::Ref(num, 0));
    // The array may be an object of its own or sit directly in the page, so both are touched. The
    // same goes for /Fields, the form and the catalogue below.
    doc.Touch(*annots.node);
    doc.Touch(*pageDict.node);

    if (!root.node->Find("AcroForm")) {
        root.node->Put("AcroForm", Object::Dict());
        doc.Touch(*root.node);
    }
    // Fetched from the catalogue again, so that a form made just above and one that was there take
    // the same path.
    Object form = doc.Resolve(*root.node->Find("AcroForm"));
    Object fields = ArrayUnder(doc, form, "Fields");
    fields.Items().push_back(Object::Ref(num, 0));
    doc.Touch(*fields.node);
    doc.Touch(*form.node);
    doc.Touch(*root.node);
    return num;
}

} // namespace tarv::host::sig
