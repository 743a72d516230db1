/*
 * Lists, item by item, how the last revision differs from the signed one. ReportModifications asks
 * for the judgement first and goes on only if that found a change. The cached models of both
 * revisions then feed the comparison of fields, pages and catalogue entries, while annotation
 * subtypes and embedded files are read from the documents themselves. All findings gather in one
 * ModificationReport. Last, the classes the judgement names are checked against the filled report,
 * so that step must follow the comparisons.
 */
#include "ModReport.h"

#include "sig/forms/FormFields.h"
#include "Judgement.h"
#include "ModPolicy.h"
#include "RevisionCache.h"
#include "RevisionModel.h"

#include "pdf/model/Pages.h"

#include <TarvSigProperties.h>

#include <map>
#include <set>
#include <stdexcept>

namespace tarv::host::sig {
namespace {

using tarv::pdf::Document;
using tarv::pdf::Kind;
using tarv::pdf::Object;

// The subtypes of a page's annotations but its widgets, in the order of its /Annots.
std::vector<std::vector<std::string>> AnnotSubtypes(Document& doc) {
    std::vector<std::vector<std::string>> out;
    for (auto& ref : tarv::pdf::ListPages(doc)) {
        // The entry is made before /Annots is read, so a page without annotations still has its
        // place and the index stays the page number.
        std::vector<std::string>& page = out.emplace_back();
        const Object* a = tarv::pdf::DictFind(doc.Get(ref.num), "Annots");
        Object list = a ? doc.Resolve(*a) : Object::Null();
        if (list.kind != Kind::Array) continue;
        for (auto& item : list.Items()) {
            Object annot = doc.Resolve(item);
            const Object* sub = tarv::pdf::DictFind(annot, "Subtype");
            std::string name = sub && sub->kind == Kind::Name ? sub->name : "";
            // An annotation without a subtype name is kept as an empty string, because DiffPages
            // looks subtypes up by position.
            if (name != "Widget") page.push_back(name);
        }
    }
    return out;
}

// The embedded files by name, each with the bytes of its file stream.
void WalkNameTree(Document& doc, const Object& node, std::map<std::string, std::string>& out,
                  int depth) {
    Object n = doc.Resolve(node);
    // The depth limit also ends the walk when /Kids leads back to a node above.
    if (n.kind != Kind::Dict || depth > 32) return;
    if (const Object* names = tarv::pdf::DictFind(n, "Names")) {
        Object list = doc.Resolve(*names);
        if (list.kind == Kind::Array)
            for (size_t i = 0; i + 1 < list.Items().size(); i += 2) {
                // The list holds pairs of name and file specification. A last name without a
                // partner is left out: of five items, 0 to 3 are read as two pairs.
                Object key = doc.Resolve(list.Items()[i]);
                if (key.kind != Kind::String) continue;
                std::string data;
                Object spec = doc.Resolve(list.Items()[i + 1]);
                const Object* ef = tarv::pdf::DictFind(spec, "EF");
                Object efd = ef ? doc.Resolve(*ef) : Object::Null();
                const Object* f = tarv::pdf::DictFind(efd, "F");
                if (f) {
                    Object stream = doc.Resolve(*f);
                    if (stream.kind == Kind::Stream)
                        data = doc.StreamRaw(stream, f->kind == Kind::Ref ? f->num : 0);
                }
                // A name whose stream cannot be reached is entered with empty data, so the file
                // still counts as present. If a name occurs twice, the later one replaces the
                // earlier.
                out[key.Str()] = data;
            }
    }
    if (const Object* kids = tarv::pdf::DictFind(n, "Kids")) {
        Object list = doc.Resolve(*kids);
        if (list.kind == Kind::Array)
            for (auto& kid : list.Items())
                WalkNameTree(doc, kid, out, depth + 1);
    }
}

std::map<std::string, std::string> EmbeddedFiles(Document& doc) {
    std::map<std::string, std::string> out;
    const Object* names = tarv::pdf::DictFind(doc.Root(), "Names");
    Object n = names ? doc.Resolve(*names) : Object::Null();
    if (const Object* ef = tarv::pdf::DictFind(n, "EmbeddedFiles")) WalkNameTree(doc, *ef, out, 0);
    return out;
}

// The pages that show a field's widgets, or -1 when none does.
std::vector<int32_t> PagesOf(const RevisionModel& m, const std::string& name) {
    std::vector<int32_t> out;
    for (size_t i = 0; i < m.pages.size(); ++i)
        for (auto& w : m.pages[i].widgets)
            if (w == name) {
                out.push_back(static_cast<int32_t>(i));
                // A page counts once however many of the field's widgets it shows: two on page 0
                // and one on page 2 give {0, 2}.
                break;
            }
    // AddField makes one occurrence per page, so without the -1 a field shown nowhere would have
    // no occurrence to carry its kind.
    if (out.empty()) out.push_back(-1);
    return out;
}

// The page numbers come from m, so it must be a revision that holds the field: the signed one for
// a deleted field, the later one otherwise.
void AddField(ModificationReport& r, const RevisionModel& m, const std::string& name,
              int32_t kind) {
    ModField f{name, {}};
    for (int32_t page : PagesOf(m, name))
        f.occurrences.push_back({kind, page});
    r.fields.push_back(std::move(f));
}

void DiffFields(const RevisionModel& a, const RevisionModel& b, ModificationReport& r) {
    // The union of both revisions' names lets one pass find added and deleted fields too, each
    // name once and in sorted order.
    std::set<std::string> names;
    for (auto* m : {&a, &b})
        for (auto& [k, v] : m->fields)
            names.insert(k);
    for (const std::string& name : names) {
        auto x = a.fields.find(name), y = b.fields.find(name);
        if (x == a.fields.end()) {
            AddField(r, b, name, kTarvModAdded);
        } else if (y == b.fields.end()) {
            AddField(r, a, name, kTarvModDeleted);
        } else {
            const FieldModel &f = x->second, &g = y->second;
            // The structure is tested before the value, so a field with both a new value and
            // another set of widgets is reported once, as changed and not as filled in.
            if (f.type != g.type || f.rest != g.rest || f.widgets != g.widgets)
                AddField(r, b, name, kTarvModChanged);
            else if (f.value != g.value || f.appearance != g.appearance)
                AddField(r, b, name, kTarvModFilledIn);
        }
    }
}

// Pages are paired by index, not by identity. If a page is put in front of three, the result is
// one page added at the end, and the old pages 0 to 2 are each compared with the page now at that
// index.
void DiffPages(const RevisionModel& a, const RevisionModel& b, Document& before, Document& after,
               ModificationReport& r) {
    const size_t common = std::min(a.pages.size(), b.pages.size());
    for (size_t i = common; i < b.pages.size(); ++i)
        r.pages.push_back({kTarvModAdded});
    for (size_t i = common; i < a.pages.size(); ++i)
        r.pages.push_back({kTarvModDeleted});
    auto subA = AnnotSubtypes(before), subB = AnnotSubtypes(after);
    for (size_t i = 0; i < common; ++i) {
        const PageModel &p = a.pages[i], &q = b.pages[i];
        const bool own = p.content != q.content || p.resources != q.resources ||
                         p.attributes != q.attributes;
        const bool annots = p.annots != q.annots || p.widgets != q.widgets;
        // annotsOnly is !own: a page whose content and annotations both differ gets one entry,
        // with the flag false.
        if (own || annots) r.pages.push_back({kTarvModChanged, !own});
        const int32_t page = static_cast<int32_t>(i);
        const size_t na = p.annots.size(), nb = q.annots.size();
        // The subtypes come from a walk apart from the one behind the models, so an index one list
        // lacks gives an empty subtype.
        auto subtype = [](const std::vector<std::vector<std::string>>& s, size_t pg, size_t k) {
            return pg < s.size() && k < s[pg].size() ? s[pg][k] : std::string();
        };
        // Annotations are paired by position as well. With x, y, z before and y, z after,
        // positions 0 and 1 are changed and position 2 is deleted; the deleted one takes its
        // subtype from the earlier revision, as the later has none there.
        for (size_t k = 0; k < std::min(na, nb); ++k)
            if (p.annots[k] != q.annots[k])
                r.annots.push_back({kTarvModChanged, subtype(subB, i, k), page});
        for (size_t k = na; k < nb; ++k)
            r.annots.push_back({kTarvModAdded, subtype(subB, i, k), page});
        for (size_t k = nb; k < na; ++k)
            r.annots.push_back({kTarvModDeleted, subtype(subA, i, k), page});
    }
}

// Files are matched by name alone, so a renamed file shows as one added and one deleted, even with
// the same bytes.
void DiffAttachments(Document& before, Document& after, ModificationReport& r) {
    auto x = EmbeddedFiles(before), y = EmbeddedFiles(after);
    for (auto& [name, data] : y) {
        auto it = x.find(name);
        if (it == x.end())
            r.attachments.push_back({kTarvModAdded, name});
        else if (it->second != data)
            r.attachments.push_back({kTarvModChanged, name});
    }
    for (auto& [name, data] : x)
        if (!y.count(name)) r.attachments.push_back({kTarvModDeleted, name});
}

// Catalogue entries but the name dictionary (whose embedded files are listed on their own),
// and the form dictionary.
int32_t OtherChanges(const RevisionModel& a, const RevisionModel& b) {
    std::set<std::string> keys;
    for (auto* m : {&a, &b})
        for (auto& [k, v] : m->catalogue)
            keys.insert(k);
    // The form dictionary adds one at most, however much of it differs. With one catalogue key new
    // and another altered as well, the count is 3.
    int32_t n = a.form != b.form ? 1 : 0;
    for (const std::string& k : keys) {
        if (k == "Names") continue;
        auto x = a.catalogue.find(k), y = b.catalogue.find(k);
        if (x == a.catalogue.end() || y == b.catalogue.end() || x->second != y->second) ++n;
    }
    return n;
}

// Whether the report's items show a class of change the judgement names (Comparator.h).
bool Shows(const ModificationReport& r, const std::string& cls) {
    // These strings must match the class names in the judgement's report. One that is not listed
    // here falls through to false and so counts as another change.
    if (cls == "form filling" || cls == "signing" || cls == "fields") return !r.fields.empty();
    if (cls == "annotations") return !r.annots.empty();
    if (cls == "page content" || cls == "page resources" || cls == "pages") return !r.pages.empty();
    // Embedded files count for the catalogue because OtherChanges skips /Names.
    if (cls == "catalogue") return r.otherChanges > 0 || !r.attachments.empty();
    return false; // the information, the security store, bytes after the revisions, ...
}

} // namespace

ModificationReport ReportModifications(Document& doc, const Object& sigDict) {
    const Judgement judged = JudgeSignature(doc, sigDict);
    // Returning an empty report here would read as no change, so a failed comparison is thrown.
    if (!judged.report.failure.empty()) throw std::runtime_error(judged.report.failure);
    ModificationReport r;
    if (!judged.changed) return r;
    const int64_t signedEnd = SignedEndOf(doc, sigDict);
    auto bytes = doc.Source();
    if (!bytes || signedEnd <= 0 || static_cast<size_t>(signedEnd) > bytes->size())
        throw std::runtime_error("the signed revision is not part of the file");
    // The revisions the judgement compared: bytes after the last one are no revision.
    const int64_t end = RevisionsEnd(bytes->View(), signedEnd);
    // The judgement can report a change with no later revision, such as a certification after
    // another signature. Nothing is compared then, and the count below still shows it.
    if (end > signedEnd) {
        RevisionCache& revisions = RevisionCache::Of(bytes);
        auto before = revisions.Open(signedEnd), after = revisions.Open(end);
        // Both models belong to the cache, so neither revision may be released while a and b are
        // in use.
        const RevisionModel& a = revisions.Model(signedEnd);
        const RevisionModel& b = revisions.Model(end);
        DiffFields(a, b, r);
        DiffPages(a, b, *before, *after, r);
        DiffAttachments(*before, *after, r);
        r.otherChanges = OtherChanges(a, b);
    }
    // Every class the judgement names has its lines: one that no item shows is another change.
    int32_t unshown = 0;
    for (const auto* classes : {&judged.report.allowed, &judged.report.notAllowed})
        for (const std::string& cls : *classes)
            if (!Shows(r, cls)) ++unshown;
    // Added only after the loop: Shows reads otherChanges for "catalogue", and a class counted
    // earlier would make it seem shown.
    r.otherChanges += unshown;
    return r;
}

} // namespace tarv::host::sig
