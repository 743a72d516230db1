/*
 * Decides whether what was added to a PDF after signing stays within the signature's limits.
 * CompareRevisions opens the signed prefix and the whole file as two documents, and Build turns
 * each into a Model made of plain texts. Those texts come from Canon, which belongs to one
 * document because it remembers that document's pages and resolved objects. Diff then compares the
 * two models and gives each difference a kind, and the limits are applied to these in order until
 * one is forbidden. Errors thrown on the way become a refusal.
 */
#include "Comparator.h"

#include "FormFields.h"
#include "pdf/Document.h"
#include "pdf/Pages.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace tarv::host::sig {
namespace {

using tarv::pdf::Document;
using tarv::pdf::Kind;
using tarv::pdf::Object;

// Past this nesting Of writes a fixed text instead of going deeper, which bounds the recursion.
constexpr int kMaxCanonDepth = 200;

std::string Sha256(std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < n; ++i) {
        out.push_back(hex[md[i] >> 4]);
        out.push_back(hex[md[i] & 15]);
    }
    return out;
}

// The loop variable is unsigned so that bytes from 0x80 up do not become negative indexes: the
// byte 0xAB gives "ab".
std::string Hex(const std::string& bytes) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
    return out;
}

// A value written out with every reference resolved, dictionary keys sorted and stream data
// digested: equal contents give equal texts whatever the object numbers.
class Canon {
public:
    // Pages are numbered from 1 in reading order, and the table is filled before the first Of,
    // since Ref consults it for every reference.
    explicit Canon(Document& doc) : doc_(doc) {
        size_t i = 0;
        for (auto& page : tarv::pdf::ListPages(doc))
            pages_[page.num] = ++i;
    }

    // The skip set applies only to the dictionary or stream passed in; nested values are written
    // with an empty set, so leaving out "V" on a field does not hide a "V" deeper down.
    std::string Of(const Object& o, const std::set<std::string>& skip = {}, int depth = 0) {
        if (depth > kMaxCanonDepth) return "<deep>";
        switch (o.kind) {
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return o.b ? "true" : "false";
        case Kind::Int:
            return std::to_string(o.i);
        case Kind::Real: {
            char buf[64];
            // A real without a fraction gives the same text as the integer: 1.0 and 1 both become
            // "1".
            std::snprintf(buf, sizeof buf, "%.6g", o.r);
            return buf;
        }
        case Kind::Name:
            return "/" + o.name;
        case Kind::String:
            // Hex keeps brackets and blanks inside a string from being mistaken for the structure
            // around it: "A)" becomes "(4129)".
            return "(" + Hex(o.Str()) + ")";
        case Kind::Ref:
            return Ref(o.num, depth);
        case Kind::Array: {
            std::string out = "[";
            for (auto& item : o.Items())
                out += Of(item, {}, depth + 1) + " ";
            return out + "]";
        }
        case Kind::Dict:
            return Dict(*o.node, skip, depth);
        case Kind::Stream: {
            std::set<std::string> s = skip;
            // The digest is taken over the decoded data, so how the stream was packed must not
            // count; the same content compressed anew gives the same text.
            s.insert({"Length", "Filter", "DecodeParms"});
            std::string data;
            try {
                data = doc_.StreamData(o, current_);
            } catch (...) {
                // Data that cannot be decoded is compared by its stored bytes, and the prefix
                // marks it as such.
                data = "raw:" + std::string(o.node->body.Raw());
            }
            return "stream" + Dict(*o.node->dict, s, depth) + Sha256(data);
        }
        }
        return "?";
    }

private:
    // "Parent" leads back up the tree and would pull the ancestors into each child's text. "P" is
    // dropped only as a reference, because elsewhere it can be a plain value, such as the
    // permission number of a DocMDP transform. Sorting makes the order of keys in the file
    // irrelevant.
    std::string Dict(const tarv::pdf::Node& node, const std::set<std::string>& skip, int depth) {
        std::vector<std::pair<std::string, std::string>> entries;
        for (auto& [k, v] : node.entries) {
            if (skip.count(k) || k == "Parent") continue;
            if (k == "P" && v.kind == Kind::Ref) continue; // an annotation's page
            entries.emplace_back(k, Of(v, {}, depth + 1));
        }
        std::sort(entries.begin(), entries.end());
        std::string out = "<<";
        for (auto& [k, v] : entries)
            out += "/" + k + " " + v + " ";
        return out + ">>";
    }

    std::string Ref(uint32_t num, int depth) {
        // A page named from elsewhere (a destination, an action) is named by its place.
        if (auto page = pages_.find(num); page != pages_.end())
            return "page:" + std::to_string(page->second);
        // Shared objects are expanded once and their text is reused.
        if (auto it = memo_.find(num); it != memo_.end()) return it->second;
        // The insert fails when this object is already being expanded further up, so a loop such
        // as 5 to 7 and back to 5 ends here.
        if (!onPath_.insert(num).second) return "<cycle>";
        // Expanding an object may follow further references, each of which sets current_; the
        // saved number is put back so that a stream read later in the outer object still gets its
        // own.
        uint32_t outer = current_;
        current_ = num;
        std::string text = Of(doc_.Get(num), {}, depth + 1);
        current_ = outer;
        onPath_.erase(num);
        memo_[num] = text;
        return text;
    }

    Document& doc_;
    std::map<uint32_t, size_t> pages_;
    std::map<uint32_t, std::string> memo_;
    std::set<uint32_t> onPath_;
    // Number of the indirect object being expanded, passed to StreamData; 0 until a reference has
    // been followed.
    uint32_t current_ = 0;
};

// Kept in separate texts because Diff treats them differently: a change of value or appearance may
// be allowed, a change in the other parts is not.
struct FieldModel {
    std::string type;
    std::string value;
    std::string rest;       // the field's other entries
    std::string widgets;    // the widgets' entries but their appearance
    std::string appearance; // the widgets' /AP and /AS
    // Also true when /V is present but resolves to null; Diff uses it to recognise a first
    // signing.
    bool valueIsNull = true;
};

// Holds only texts and flags, nothing that points into the Document, so a model outlives the
// document it was built from.
struct Model {
    std::vector<std::string> pages;
    std::vector<std::vector<std::string>> annots;  // non-widget annotations of each page
    std::vector<std::vector<std::string>> widgets; // the fields whose widgets each page shows
    std::map<std::string, FieldModel> fields;
    std::map<std::string, std::string> catalogue;
    std::string form; // /AcroForm but its fields and signature flags
};

const Object* Find(const Object& o, const char* key) {
    return tarv::pdf::DictFind(o, key);
}

Model Build(Document& doc) {
    Model m;
    Canon canon(doc);
    Object root = doc.Root();
    if (root.kind != Kind::Dict) throw std::runtime_error("no catalogue");

    // Keyed by the address of the widget's dictionary node, which lets the page loop below tell
    // which field an annotation belongs to.
    std::map<const tarv::pdf::Node*, std::string> widgetField;
    for (auto& f : ListFields(doc)) {
        FieldModel fm;
        fm.type = f.type;
        const Object* v = Find(f.field, "V");
        fm.valueIsNull = !v || doc.Resolve(*v).kind == Kind::Null;
        fm.value = v ? canon.Of(*v) : "null";
        fm.rest = canon.Of(f.field, {"V", "AP", "AS", "Kids", "Parent", "P"});
        for (auto& w : f.widgets) {
            if (w.kind != Kind::Dict) continue;
            widgetField[w.node.get()] = f.name;
            // A field with a single widget may share one dictionary with it; its entries are then
            // already in rest.
            if (w.node != f.field.node)
                fm.widgets += canon.Of(w, {"AP", "AS", "Parent", "P"}) + ";";
            for (const char* key : {"AP", "AS"})
                if (const Object* a = Find(w, key))
                    fm.appearance += std::string(key) + canon.Of(*a);
            // Closes each widget, even one without an appearance, so that an appearance moved from
            // the first widget to the second shows as a change.
            fm.appearance += ";";
        }
        // The map could keep only one of the two and the other would go uncompared, so the
        // comparison fails instead.
        if (m.fields.count(f.name)) throw std::runtime_error("two fields named " + f.name);
        m.fields[f.name] = fm;
    }

    for (auto& page : tarv::pdf::ListPages(doc)) {
        Object p = doc.Get(page.num);
        // Annotations are compared on their own below, because they can be allowed where other
        // changes to a page are not.
        m.pages.push_back(canon.Of(p, {"Annots", "Parent"}));
        std::vector<std::string> annots, widgets;
        if (const Object* a = Find(p, "Annots")) {
            Object list = doc.Resolve(*a);
            if (list.kind == Kind::Array)
                for (auto& item : list.Items()) {
                    Object annot = doc.Resolve(item);
                    const Object* sub = Find(annot, "Subtype");
                    if (sub && sub->kind == Kind::Name && sub->name == "Widget") {
                        auto it = widgetField.find(annot.node.get());
                        // A widget that belongs to no listed field is still recorded, so adding
                        // one changes the page's list.
                        widgets.push_back(it == widgetField.end() ? "?" : it->second);
                    } else {
                        annots.push_back(canon.Of(annot));
                    }
                }
        }
        m.annots.push_back(annots);
        m.widgets.push_back(widgets);
    }

    for (auto& [k, v] : root.node->entries) {
        // The security store, and the version raised for it, are no change of the content.
        if (k == "DSS" || k == "Version" || k == "Pages" || k == "AcroForm") continue;
        m.catalogue[k] = canon.Of(v);
    }
    if (const Object* form = Find(root, "AcroForm"))
        m.form = canon.Of(doc.Resolve(*form), {"Fields", "SigFlags"});
    return m;
}

// The kind decides from which DocMDP level the change is allowed; kNever is refused at each level.
struct Change {
    enum Kind { kForm, kSignature, kAnnot, kNever } kind;
    std::string field; // the field it concerns, when any
    std::string what;
};

// The keys of either map.
template <class Map> std::set<std::string> Keys(const Map& a, const Map& b) {
    // The union of both key sets, so an entry present on one side only is visited too.
    std::set<std::string> keys;
    for (auto* m : {&a, &b})
        for (auto& [k, v] : *m)
            keys.insert(k);
    return keys;
}

std::vector<Change> Diff(const Model& a, const Model& b) {
    std::vector<Change> out;
    // With differing page counts the lists cannot be matched by index, and the change is forbidden
    // under DocMDP anyway. With equal counts the annots and widgets lists match as well, since
    // Build adds one entry to each per page.
    if (a.pages.size() != b.pages.size()) {
        out.push_back({Change::kNever, "", "the number of pages"});
    } else {
        for (size_t i = 0; i < a.pages.size(); ++i) {
            std::string page = "page " + std::to_string(i + 1);
            if (a.pages[i] != b.pages[i]) out.push_back({Change::kNever, "", page});
            if (a.annots[i] != b.annots[i])
                out.push_back({Change::kAnnot, "", "the annotations of " + page});
            if (a.widgets[i] != b.widgets[i])
                out.push_back({Change::kNever, "", "the fields shown on " + page});
        }
    }
    for (auto& k : Keys(a.catalogue, b.catalogue)) {
        auto x = a.catalogue.find(k), y = b.catalogue.find(k);
        if (x == a.catalogue.end() || y == b.catalogue.end() || x->second != y->second)
            out.push_back({Change::kNever, "", "the catalogue's /" + k});
    }
    if (a.form != b.form) out.push_back({Change::kNever, "", "the form dictionary"});
    for (auto& name : Keys(a.fields, b.fields)) {
        auto x = a.fields.find(name), y = b.fields.find(name);
        if (x == a.fields.end() || y == b.fields.end()) {
            out.push_back({Change::kNever, name, "the field " + name + " was added or removed"});
            continue;
        }
        const FieldModel &f = x->second, &g = y->second;
        if (f.type != g.type || f.rest != g.rest || f.widgets != g.widgets) {
            out.push_back({Change::kNever, name, "the field " + name});
            // The field is already reported with the strictest kind, so its value and appearance
            // need no entry.
            continue;
        }
        bool sig = f.type == "Sig";
        bool valueChanged = f.value != g.value;
        // Only going from no value to a value counts as signing. Replacing or clearing an existing
        // signature is kNever, while a text field going from "a" to "b" is kForm.
        bool signing = sig && f.valueIsNull && !g.valueIsNull;
        if (valueChanged)
            out.push_back({sig ? (signing ? Change::kSignature : Change::kNever) : Change::kForm,
                           name, "the value of " + name});
        // A signature field may change its look only together with its signing; for other fields
        // this counts as form filling even if the value is the same.
        if (f.appearance != g.appearance)
            out.push_back({sig ? (signing ? Change::kSignature : Change::kNever) : Change::kForm,
                           name, "the appearance of " + name});
    }
    return out;
}

// Changes that concern no field carry an empty name and are never locked. With the list {"Name"},
// "Include" locks Name alone and "Exclude" locks every field but Name.
bool Locked(const ChangeLimits& limits, const std::string& field) {
    if (!limits.fieldMDP || field.empty()) return false;
    bool listed =
        std::find(limits.fields.begin(), limits.fields.end(), field) != limits.fields.end();
    if (limits.action == "All") return true;
    if (limits.action == "Include") return listed;
    if (limits.action == "Exclude") return !listed;
    return true; // an unknown action locks everything
}

} // namespace

Comparison CompareRevisions(const std::shared_ptr<const std::string>& bytes, int64_t signedEnd,
                            const ChangeLimits& limits) {
    // Zero and negative ends are ruled out before the cast, which would turn a negative number
    // into a huge one.
    if (!bytes || signedEnd <= 0 || static_cast<size_t>(signedEnd) > bytes->size())
        return {false, "the signed revision is not part of the file"};
    Model before, after;
    try {
        tarv::pdf::OpenOptions options;
        options.repair = false;
        auto signedBytes = std::make_shared<const std::string>(bytes->substr(0, signedEnd));
        auto old = Document::Open(signedBytes, options);
        before = Build(*old);
        // Checked after the first Build, so a signed revision that cannot be read is refused even
        // when nothing follows it.
        if (static_cast<size_t>(signedEnd) == bytes->size()) return {true, ""};
        auto now = Document::Open(bytes, options);
        after = Build(*now);
    } catch (const std::exception& e) {
        return {false, std::string("the file cannot be compared: ") + e.what()};
    }
    for (auto& c : Diff(before, after)) {
        // Comes before the DocMDP test so that field locks hold even when docMDP is 0.
        if (Locked(limits, c.field)) return {false, c.what + " (a locked field)"};
        if (limits.docMDP == 0) continue;
        // Level 1 refuses whatever Diff reports, level 2 lets form values and signatures through,
        // and level 3 annotations as well.
        bool ok = (c.kind == Change::kForm || c.kind == Change::kSignature) ? limits.docMDP >= 2
                  : c.kind == Change::kAnnot                                ? limits.docMDP >= 3
                                                                            : false;
        if (!ok) return {false, c.what};
    }
    return {true, ""};
}

ChangeReport ReportChanges(tarv::pdf::Document&, const tarv::pdf::Object&) {
    return {}; // not classified yet
}

} // namespace tarv::host::sig
