/*
 * Walks a document's form tree down to its terminal fields and reads the certification that the
 * catalogue names. The field walk starts at the form's top fields and recurses, handing the
 * partial name and the inherited type down as arguments and sharing one set of visited object
 * numbers and one output list. The certification side has two steps: one call fetches the entry
 * unresolved, and its result is passed to the other, which resolves it and reads the level.
 * Missing or mistyped entries end in an empty list, a null or a code, not in an error raised here,
 * and no state is kept between calls.
 */
#include "FormFields.h"

#include <set>

namespace tarv::host::sig {

using tarv::pdf::Kind;
using tarv::pdf::Object;

namespace {

// A missing entry and one that is not a string both become the empty string, which Walk treats as
// a field that adds no part to the name.
std::string Text(const Object* o) {
    return o && o->kind == Kind::String ? o->Str() : std::string();
}

void Walk(tarv::pdf::Document& doc, const Object& ref, const std::string& parent,
          const std::string& type, std::set<uint32_t>& seen, std::vector<FormField>& out,
          int depth) {
    if (depth > 64) return;
    // The set stops cycles and keeps a field that is referenced twice from being listed twice.
    // Direct dictionaries have no number to remember, so for them the depth limit is the bound.
    if (ref.kind == Kind::Ref && !seen.insert(ref.num).second) return;
    Object f = doc.Resolve(ref);
    if (f.kind != Kind::Dict) return;
    std::string t = Text(f.node->Find("T"));
    // Parent "a" with own name "b" gives "a.b"; without an own name the parent's "a" is kept, so
    // no stray dot appears at either end.
    std::string name = parent.empty() ? t : t.empty() ? parent : parent + "." + t;
    std::string ft = type;
    if (const Object* o = f.node->Find("FT"); o && o->kind == Kind::Name) ft = o->name;
    const Object* kidsRef = f.node->Find("Kids");
    Object kids = kidsRef ? doc.Resolve(*kidsRef) : Object::Null();
    // A kid with a /T is a field of its own, one without is only a widget of this field. A single
    // named kid is enough to make this an inner node, whose kids are all walked and which is not
    // listed itself.
    bool hasFieldKids = false;
    if (kids.kind == Kind::Array)
        for (auto& k : kids.Items()) {
            Object kid = doc.Resolve(k);
            if (kid.kind == Kind::Dict && kid.node->Find("T")) hasFieldKids = true;
        }
    if (hasFieldKids) {
        for (auto& k : kids.Items())
            Walk(doc, k, name, ft, seen, out, depth + 1);
        return;
    }
    FormField field{name, f, ref.kind == Kind::Ref ? ref.num : 0u, ft, {}};
    // Without a /Kids array the field and its widget are one dictionary. An array that is present
    // but empty leaves the field with no widgets.
    if (kids.kind == Kind::Array) {
        for (auto& k : kids.Items())
            field.widgets.push_back(doc.Resolve(k));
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
    Object form = formRef ? doc.Resolve(*formRef) : Object::Null();
    if (form.kind != Kind::Dict) return out;
    const Object* fieldsRef = form.node->Find("Fields");
    Object fields = fieldsRef ? doc.Resolve(*fieldsRef) : Object::Null();
    if (fields.kind != Kind::Array) return out;
    // One set serves all top fields, so a field reachable from two of them is listed once, under
    // the first path that reaches it.
    std::set<uint32_t> seen;
    for (auto& f : fields.Items())
        Walk(doc, f, "", "", seen, out, 0);
    return out;
}

Object DocMDPSignature(tarv::pdf::Document& doc) {
    Object root = doc.Root();
    if (root.kind != Kind::Dict) return Object::Null();
    const Object* permsRef = root.node->Find("Perms");
    Object perms = permsRef ? doc.Resolve(*permsRef) : Object::Null();
    const Object* mdp = perms.kind == Kind::Dict ? perms.node->Find("DocMDP") : nullptr;
    // The entry is returned as it stands, without resolving it, so a reference keeps its object
    // number for the caller.
    return mdp ? *mdp : Object::Null();
}

int32_t DocMDPLevelOf(tarv::pdf::Document& doc, const Object& sigDict) {
    Object sig = doc.Resolve(sigDict);
    if (sig.kind != Kind::Dict) return -1;
    const Object* refsRef = sig.node->Find("Reference");
    Object refs = refsRef ? doc.Resolve(*refsRef) : Object::Null();
    // Absent and damaged are kept apart: a /Reference that is present but not an array is damage,
    // while a missing one falls through to the default of 2.
    if (refsRef && refs.kind != Kind::Array) return -1;
    if (refs.kind != Kind::Array) return 2;
    for (auto& r : refs.Items()) {
        Object ref = doc.Resolve(r);
        if (ref.kind != Kind::Dict) return -1;
        const Object* m = ref.node->Find("TransformMethod");
        // The first DocMDP reference decides and later ones are not read. A /P of 3 is returned as
        // 3, and a /P of 4 gives -1.
        if (!m || m->kind != Kind::Name || m->name != "DocMDP") continue;
        const Object* paramsRef = ref.node->Find("TransformParams");
        Object params = paramsRef ? doc.Resolve(*paramsRef) : Object::Null();
        if (paramsRef && params.kind != Kind::Dict) return -1;
        const Object* p = params.kind == Kind::Dict ? params.node->Find("P") : nullptr;
        if (!p) return 2;
        if (p->kind != Kind::Int || p->i < 1 || p->i > 3) return -1;
        return static_cast<int32_t>(p->i);
    }
    return 2;
}

} // namespace tarv::host::sig
