/*
 * Finds what later revisions of a file changed after a signed one and judges each change by the
 * given limits. Classify lets the policy be read from the signed revision, then has the cache run
 * Compare, which splits off the file's tail, diffs the two revision models and looks at redefined
 * objects. The resulting list of changes holds no judgement, so it can be kept for each signed end
 * and used with different limits. ByLimits turns it into the first forbidden change and Report
 * into lists of class names, both through Allowed. A failed comparison takes the place of the list
 * and counts as forbidden.
 */
#include "Comparator.h"

#include "RevisionCache.h"
#include "RevisionModel.h"

#include <algorithm>
#include <cctype>

namespace tarv::host::sig {
namespace {

using tarv::pdf::Document;
using tarv::pdf::Object;
using tarv::pdf::SourceBytes;

// The classes of change a user reads; the first five are allowed by nature, the document
// information and the security store (document time-stamps too) at every level.
enum class Class {
    kInformation,
    kStore,
    kForm,
    kSigning,
    kAnnots,
    kContent,
    kResources,
    kPages,
    kFields,
    kCatalogue,
    kBytesAfter,
    kUncovered
};

// The class's number is the index into the array, so both lists must keep the same order: a class
// inserted into the enumeration needs its name at the same place here.
const char* NameOf(Class c) {
    static const char* const names[] = {
        "document information", "security store",
        "form filling", "signing",        "annotations",
        "page content", "page resources", "pages",
        "fields",       "catalogue",      "bytes after the signed revision",
        "bytes after the signed revision not covered"};
    return names[static_cast<int>(c)];
}

// Only a change with a field name can be locked; page, catalogue and form dictionary changes, and
// fields the signed revision lacks, leave it empty.
struct Change {
    Class cls;
    std::string field; // the field of the signed revision it concerns, when any
    std::string what;
};

// The union of both maps' keys, so that a key missing on either side is visited too, and once; the
// set's sorted order makes the order of the changes repeatable.
template <class Map> std::set<std::string> Keys(const Map& a, const Map& b) {
    std::set<std::string> keys;
    for (auto* m : {&a, &b})
        for (auto& [k, v] : *m)
            keys.insert(k);
    return keys;
}

// Signature fields that the later revision adds and signs.
std::set<std::string> NewSignatures(const RevisionModel& a, const RevisionModel& b) {
    std::set<std::string> out;
    // A field that is added but left unsigned is not taken, so DiffFields reports it as a plain
    // added field.
    for (auto& [name, f] : b.fields)
        if (!a.fields.count(name) && f.type == "Sig" && !f.valueIsNull) out.insert(name);
    return out;
}

// True only for a signature field present in both revisions that goes from no value to a value.
// Replacing or removing an existing signature's value gives false, and the callers then class it
// as a change of fields.
bool Signing(const RevisionModel& a, const RevisionModel& b, const std::string& name) {
    auto x = a.fields.find(name), y = b.fields.find(name);
    return x != a.fields.end() && y != b.fields.end() && x->second.type == "Sig" &&
           x->second.valueIsNull && !y->second.valueIsNull;
}

// Pages are paired by index, which means nothing once the counts differ; an inserted page
// therefore gives one change about the number of pages instead of one for every page behind it.
void DiffPages(const RevisionModel& a, const RevisionModel& b, std::vector<Change>& out) {
    if (a.pages.size() != b.pages.size()) {
        out.push_back({Class::kPages, "", "the number of pages"});
        return;
    }
    std::set<std::string> added = NewSignatures(a, b);
    for (size_t i = 0; i < a.pages.size(); ++i) {
        const PageModel &p = a.pages[i], &q = b.pages[i];
        std::string page = "page " + std::to_string(i + 1);
        if (p.content != q.content) out.push_back({Class::kContent, "", page + "'s content"});
        if (p.resources != q.resources)
            out.push_back({Class::kResources, "", page + "'s resources"});
        if (p.attributes != q.attributes) out.push_back({Class::kPages, "", page});
        if (p.annots != q.annots) out.push_back({Class::kAnnots, "", "the annotations of " + page});
        if (p.widgets == q.widgets) continue;
        // The widgets of new signatures may join; nothing else of the list may change.
        std::vector<std::string> kept;
        // Starting with true is sound: the lists differ here, so if kept equals the old list, at
        // least one new signature's widget was left out of it and has been tested.
        bool stampsOnly = true;
        for (auto& w : q.widgets) {
            if (!added.count(w))
                kept.push_back(w);
            else
                stampsOnly = stampsOnly && b.fields.at(w).docTimeStamp;
        }
        // The order counts too. With old widgets A, B and a new signature S, the list A, S, B
        // leaves A, B and is signing, while B, A, S leaves B, A and is a change of fields.
        if (kept == p.widgets)
            out.push_back({stampsOnly ? Class::kStore : Class::kSigning, "",
                           "a new signature on " + page});
        else
            out.push_back({Class::kFields, "", "the fields shown on " + page});
    }
}

// Fields are matched by name alone, so a renamed field shows up as one removed and one added.
void DiffFields(const RevisionModel& a, const RevisionModel& b, std::vector<Change>& out) {
    std::set<std::string> added = NewSignatures(a, b);
    for (auto& name : Keys(a.fields, b.fields)) {
        auto x = a.fields.find(name), y = b.fields.find(name);
        if (x == a.fields.end()) {
            if (added.count(name))
                out.push_back({y->second.docTimeStamp ? Class::kStore : Class::kSigning, "",
                               "the new signature field " + name});
            else
                out.push_back({Class::kFields, "", "the field " + name + " was added"});
            continue;
        }
        if (y == b.fields.end()) {
            out.push_back({Class::kFields, name, "the field " + name + " was removed"});
            continue;
        }
        const FieldModel &f = x->second, &g = y->second;
        // A change of type, widgets or other attributes ends the field's comparison, so that it is
        // not also reported as mere form filling through its value or appearance.
        if (f.type != g.type || f.rest != g.rest || f.widgets != g.widgets) {
            out.push_back({Class::kFields, name, "the field " + name});
            continue;
        }
        // One class serves both value and appearance, since filling or signing a field normally
        // changes both. A changed text field is form filling, an empty signature field that gets a
        // value is signing or a time-stamp, and a change to an already signed one belongs to the
        // fields.
        Class filled = f.type != "Sig"       ? Class::kForm
                       : Signing(a, b, name) ? (g.docTimeStamp ? Class::kStore : Class::kSigning)
                                             : Class::kFields;
        if (f.value != g.value) out.push_back({filled, name, "the value of " + name});
        if (f.appearance != g.appearance)
            out.push_back({filled, name, "the appearance of " + name});
    }
}

// The order of the steps decides which change ByLimits names, as it stops at the first forbidden
// one: pages come first, then the catalogue, the form, its fields, the information and the store.
std::vector<Change> Diff(const RevisionModel& a, const RevisionModel& b) {
    std::vector<Change> out;
    DiffPages(a, b, out);
    for (auto& k : Keys(a.catalogue, b.catalogue)) {
        auto x = a.catalogue.find(k), y = b.catalogue.find(k);
        // A key found in one revision only is a change; the two end tests must come first, because
        // the last one dereferences both iterators.
        if (x == a.catalogue.end() || y == b.catalogue.end() || x->second != y->second)
            out.push_back({Class::kCatalogue, "", "the catalogue's /" + k});
    }
    if (a.form != b.form) out.push_back({Class::kFields, "", "the form dictionary"});
    DiffFields(a, b, out);
    if (a.information != b.information)
        out.push_back({Class::kInformation, "", "the document information"});
    if (a.store != b.store) out.push_back({Class::kStore, "", "the security store"});
    return out;
}

// Objects of the signed revision that the later one redefines with other content, judged by
// what of the signed revision reaches them.
void DiffRedefined(const std::shared_ptr<Document>& before, const std::shared_ptr<Document>& after,
                   const RevisionModel& a, const RevisionModel& b, StreamPlaces& places,
                   std::vector<Change>& out) {
    // Only numbers of the signed revision are candidates; objects that exist only in the later one
    // have to show up through the models. An object with the same DefinedAt in both is skipped
    // without comparing its text.
    std::set<uint32_t> redefined;
    for (uint32_t num : before->ObjectNumbers())
        if (!after->Exists(num) || before->DefinedAt(num) != after->DefinedAt(num))
            redefined.insert(num);
    if (redefined.empty()) return;
    for (auto& [num, reachers] : ReachersOf(*before, redefined)) {
        // An object written again with equal content is no change. Both texts use the same places,
        // so stream data the revisions share need not be read to be found equal.
        if (ShallowText(before, num, places) == ShallowText(after, num, places)) continue;
        std::string object = "object " + std::to_string(num) + " of ";
        for (const Reacher& r : reachers) {
            // Page indexes start at 0, the page numbers in messages at 1.
            std::string page = "page " + std::to_string(r.page + 1);
            switch (r.what) {
            case Reach::kContent:
                out.push_back({Class::kContent, "", object + page + "'s content"});
                break;
            case Reach::kResources:
                out.push_back({Class::kResources, "", object + page + "'s resources"});
                break;
            case Reach::kPage:
                out.push_back({Class::kPages, "", object + page});
                break;
            case Reach::kAnnot:
                out.push_back({Class::kAnnots, "", object + "the annotations of " + page});
                break;
            case Reach::kValue:
            case Reach::kAppearance: {
                auto f = a.fields.find(r.field);
                // Follows the choice in DiffFields, but has to look the field up by name; one the
                // model does not hold falls into the strictest class, fields.
                Class c = f == a.fields.end()       ? Class::kFields
                          : f->second.type != "Sig" ? Class::kForm
                          : Signing(a, b, r.field)  ? Class::kSigning
                                                    : Class::kFields;
                out.push_back({c, r.field, object + "the field " + r.field});
                break;
            }
            case Reach::kField:
                out.push_back({Class::kFields, r.field, object + "the field " + r.field});
                break;
            case Reach::kCatalogue:
                out.push_back({Class::kCatalogue, "", object + "the catalogue"});
                break;
            case Reach::kForm:
                out.push_back({Class::kFields, "", object + "the form dictionary"});
                break;
            }
        }
    }
}

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

// Whether text holds an object definition "N G obj".
bool DefinesObjects(std::string_view text) {
    // Works backwards from each "obj". In "12 0 obj" it passes a blank, 0, a blank and 12, and
    // reports a definition; "endobj" fails at once, as no blank stands before its "obj".
    for (size_t at = text.find("obj"); at != std::string_view::npos;
         at = text.find("obj", at + 3)) {
        size_t after = at + 3;
        // A longer word such as "object" is no keyword.
        if (after < text.size() && std::isalnum(static_cast<unsigned char>(text[after]))) continue;
        size_t i = at;
        auto skipBlank = [&] {
            size_t from = i;
            while (i > 0 && Blank(text[i - 1]))
                --i;
            return i < from;
        };
        auto skipDigits = [&] {
            size_t from = i;
            while (i > 0 && std::isdigit(static_cast<unsigned char>(text[i - 1])))
                --i;
            return i < from;
        };
        if (!skipBlank() || !skipDigits() || !skipBlank() || !skipDigits()) continue;
        // The object number must not be the end of a longer word: "x12 0 obj" does not count.
        if (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]))) return true;
    }
    return false;
}

// Where the file's revisions end, from the signed one: after the "%%EOF" (and its end of
// line) that follows the last "startxref", when that lies beyond the signed revision.  What
// follows is no revision a reader finds without rebuilding the table: object definitions, or
// other bytes no signature covers (blanks alone are no change).
struct Tail {
    size_t revisionsEnd;
    bool definesObjects;
    bool uncovered;
};

// signedEnd must not exceed the size of bytes, or substr throws; the callers check this first.
Tail TailOf(std::string_view bytes, size_t signedEnd) {
    size_t end = signedEnd;
    size_t sx = bytes.rfind("startxref");
    // When the last "startxref" lies inside the signed revision, no revision follows, and
    // everything from signedEnd on is the rest.
    if (sx != std::string::npos && sx >= signedEnd) {
        size_t eof = bytes.find("%%EOF", sx);
        // Without an "%%EOF" the revision takes all remaining bytes. Otherwise 5 is the marker's
        // length: found at 1520 and followed by CR LF, it gives an end of 1527.
        end = eof == std::string::npos ? bytes.size() : eof + 5;
        if (end < bytes.size() && bytes[end] == '\r') ++end;
        if (end < bytes.size() && bytes[end] == '\n') ++end;
    }
    std::string_view rest = bytes.substr(end);
    const bool uncovered = std::any_of(rest.begin(), rest.end(), [](char c) { return !Blank(c); });
    return {end, DefinesObjects(rest), uncovered};
}

struct Classified {
    std::string failure;
    std::vector<Change> changes;
};

// What changed after the signed revision of the first signedEnd bytes, found once per cache.
Classified Compare(RevisionCache& revisions, const tarv::pdf::SourcePtr& bytes, int64_t signedEnd) {
    Classified out;
    try {
        Tail tail = TailOf(bytes->View(), static_cast<size_t>(signedEnd));
        // With no later revision neither model is built, and only the rest of the bytes is judged.
        if (tail.revisionsEnd > static_cast<size_t>(signedEnd)) {
            const int64_t currentEnd = static_cast<int64_t>(tail.revisionsEnd);
            auto before = revisions.Open(signedEnd), after = revisions.Open(currentEnd);
            const RevisionModel& a = revisions.Model(signedEnd);
            const RevisionModel& b = revisions.Model(currentEnd);
            out.changes = Diff(a, b);
            DiffRedefined(before, after, a, b, revisions.Streams(), out.changes);
            // Every signature's comparison reads the current revision: between them it keeps
            // its model (which holds the streams' data by place), not every object its building
            // read, such as each signature's dictionary; the few a comparison asks for again
            // are read again.
            after->DropLoaded();
        }
        if (tail.definesObjects)
            out.changes.push_back({Class::kBytesAfter, "", "bytes after the last revision"});
        else if (tail.uncovered)
            out.changes.push_back({Class::kUncovered, "", "bytes after the last revision"});
    } catch (const std::exception& e) {
        out.failure = std::string("the file cannot be compared: ") + e.what();
        // Changes found before the failure are dropped, so that a result holds either a failure or
        // a list.
        out.changes.clear();
    }
    return out;
}

// The changes after the signed revision; readPolicy reads the limits from it first.
Classified Classify(const tarv::pdf::SourcePtr& bytes, int64_t signedEnd,
                    const std::function<void(Document&)>& readPolicy) {
    // Keeps TailOf's precondition for Compare.
    if (!bytes || signedEnd <= 0 || static_cast<size_t>(signedEnd) > bytes->size())
        return {"the signed revision is not part of the file", {}};
    RevisionCache& revisions = RevisionCache::Of(bytes);
    try {
        auto before = revisions.Open(signedEnd);
        // Runs on every call, outside the kept finding, because the limits may differ between
        // callers while the changes do not.
        if (readPolicy) readPolicy(*before);
    } catch (const std::exception& e) {
        return {std::string("the file cannot be compared: ") + e.what(), {}};
    }
    return revisions.Finding<Classified>(signedEnd,
                                         [&] { return Compare(revisions, bytes, signedEnd); });
}

bool LockedBy(const ChangeLimits& limits, const Change& c) {
    return !c.field.empty() && std::any_of(limits.locks.begin(), limits.locks.end(),
                                           [&](const FieldLock& l) { return Locks(l, c.field); });
}

// Whether the limits allow the change; without a DocMDP level, what no level allows is
// allowed only when byNature is false.
bool Allowed(const ChangeLimits& limits, const Change& c, bool byNature) {
    // Bytes that form no revision change nothing a reader shows: named, never forbidden.
    if (c.cls == Class::kUncovered) return true;
    // Decided before the locks are looked at, so a document time-stamp that fills an existing
    // field depends on this line alone.
    if (c.cls == Class::kInformation || c.cls == Class::kStore) return limits.docMDP != -1;
    if (LockedBy(limits, c)) return false;
    bool natural = c.cls == Class::kForm || c.cls == Class::kSigning || c.cls == Class::kAnnots;
    // At level 0 changed page content passes ByLimits, which asks with byNature false, yet Report,
    // which asks with true, lists it as not allowed.
    if (limits.docMDP == 0) return !byNature || natural;
    // Level 1 therefore refuses filling, signing and annotations, level 2 admits the first two,
    // and level 3 all three.
    if (c.cls == Class::kForm || c.cls == Class::kSigning) return limits.docMDP >= 2;
    if (c.cls == Class::kAnnots) return limits.docMDP >= 3;
    return false;
}

Comparison ByLimits(const Classified& c, const ChangeLimits& limits) {
    if (!c.failure.empty()) return {false, c.failure};
    for (const Change& change : c.changes) {
        if (Allowed(limits, change, false)) continue;
        return {false, LockedBy(limits, change) ? change.what + " (a locked field)" : change.what};
    }
    return {true, ""};
}

ChangeReport Report(const Classified& c, const ChangeLimits& limits) {
    ChangeReport report;
    report.failure = c.failure;
    // Many changes may share a class; each name is listed once, in the order first seen.
    auto add = [](std::vector<std::string>& list, const char* name) {
        if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    };
    for (const Change& change : c.changes) {
        // A locked field appears as "fields" whatever its own class, so a forbidden form filling
        // is not named like an allowed one.
        if (Allowed(limits, change, true))
            add(report.allowed, NameOf(change.cls));
        else
            add(report.notAllowed, LockedBy(limits, change) ? "fields" : NameOf(change.cls));
    }
    return report;
}

} // namespace

Comparison CompareRevisions(const std::shared_ptr<const std::string>& bytes, int64_t signedEnd,
                            const ChangeLimits& limits) {
    // A null source becomes a failure in Classify, and the empty reader skips the policy step, as
    // the limits are already given.
    return ByLimits(Classify(bytes ? SourceBytes::Of(bytes) : nullptr, signedEnd, {}), limits);
}

bool ContinuesAfter(std::string_view bytes, int64_t signedEnd) {
    if (signedEnd <= 0 || static_cast<size_t>(signedEnd) > bytes.size()) return true;
    Tail tail = TailOf(bytes, static_cast<size_t>(signedEnd));
    // Object definitions need no test of their own: they contain bytes that are not blank, so
    // uncovered is true for them as well.
    return tail.revisionsEnd > static_cast<size_t>(signedEnd) || tail.uncovered;
}

int64_t RevisionsEnd(std::string_view bytes, int64_t signedEnd) {
    // An end outside the file is handed back unchanged.
    if (signedEnd <= 0 || static_cast<size_t>(signedEnd) > bytes.size()) return signedEnd;
    return static_cast<int64_t>(TailOf(bytes, static_cast<size_t>(signedEnd)).revisionsEnd);
}

SignatureChanges ChangesAfter(Document& doc, const Object& sigDict, const PolicyReader& policy) {
    SignatureChanges out;
    Object sig;
    // Stays -1 when the dictionary cannot be read; Classify then fails before it calls the policy
    // reader, and the limits keep their defaults.
    int64_t signedEnd = -1;
    try {
        sig = doc.Resolve(sigDict);
        signedEnd = SignedEndOf(doc, sig);
    } catch (const std::exception&) {
        // a damaged dictionary has no signed revision to compare
    }
    // The callback fills out.limits while Classify runs, so the report and the judgement by limits
    // must come after it.
    Classified c = Classify(doc.Source(), signedEnd, [&](Document& rev) {
        out.limits = policy(rev, SameObjectIn(doc, rev, sig));
    });
    out.report = Report(c, out.limits);
    // Set for allowed changes too, and for a failed comparison.
    out.changed = !c.failure.empty() || !c.changes.empty();
    out.byLimits = ByLimits(c, out.limits);
    return out;
}

ChangeReport ReportChanges(Document& doc, const Object& sigDict) {
    return ChangesAfter(doc, sigDict, &PolicyOf).report;
}

} // namespace tarv::host::sig
