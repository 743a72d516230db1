#include "RevisionModel.h"

#include "sig/forms/FormFields.h"
#include "pdf/model/Pages.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace tarv::host::sig {
namespace {

using tarv::pdf::Document;
using tarv::pdf::Kind;
using tarv::pdf::Object;

constexpr int kMaxCanonDepth = 200;
constexpr int kMaxTreeDepth = 64;

// A dictionary entry of node the comparison leaves out: the way up a tree, an annotation's
// page, and the /Data of a signature reference (the document the transform was made over,
// which the transform's own rules judge, not the comparison of the reference).
bool Skipped(const tarv::pdf::Node& node, const std::string& key, const Object& value) {
    return key == "Parent" || (key == "P" && value.kind == Kind::Ref) ||
           (key == "Data" && node.Find("TransformMethod"));
}

std::set<uint32_t> PageNumbers(const std::vector<tarv::pdf::PageRef>& pages) {
    std::set<uint32_t> out;
    for (auto& p : pages)
        out.insert(p.num);
    return out;
}

// A value written out with every reference resolved (or, shallow, written as its number),
// dictionary keys sorted and stream data marked (CanonText.h): equal contents give equal texts
// whatever the object numbers.
class Canon {
public:
    Canon(const std::shared_ptr<Document>& doc, StreamPlaces& places,
          const std::vector<tarv::pdf::PageRef>& pages, bool shallow = false)
        : doc_(*doc), shared_(doc), places_(places), shallow_(shallow) {
        size_t i = 0;
        for (auto& page : pages)
            pages_[page.num] = ++i;
    }

    CanonText Of(const Object& o, const std::set<std::string>& skip = {}, int depth = 0,
                 uint32_t num = 0) {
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
            std::snprintf(buf, sizeof buf, "%.6g", o.r);
            return std::string(buf);
        }
        case Kind::Name:
            return "/" + o.name;
        case Kind::String:
            return "(" + StringWords(o.Str()) + ")";
        case Kind::Ref:
            return shallow_ ? CanonText("R" + std::to_string(o.num)) : Ref(o.num, depth);
        case Kind::Array: {
            CanonText out = "[";
            for (auto& item : o.Items()) {
                out += Of(item, {}, depth + 1);
                out += " ";
            }
            return out + "]";
        }
        case Kind::Dict:
            return Dict(*o.node, skip, depth);
        case Kind::Stream: {
            std::set<std::string> s = skip;
            s.insert({"Length", "Filter", "DecodeParms"});
            StreamDataPtr data = places_.At(shared_, o, num ? num : current_);
            CanonText out = "stream" + Dict(*o.node->dict, s, depth);
            out.Mark(std::move(data));
            return out;
        }
        }
        return "?";
    }

private:
    CanonText Dict(const tarv::pdf::Node& node, const std::set<std::string>& skip, int depth) {
        std::vector<std::pair<std::string, CanonText>> entries;
        for (auto& [k, v] : node.entries) {
            if (skip.count(k) || Skipped(node, k, v)) continue;
            entries.emplace_back(k, Of(v, {}, depth + 1));
        }
        // Keys are unique in a dictionary.
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        CanonText out = "<<";
        for (auto& [k, v] : entries) {
            out += "/";
            out += k;
            out += " ";
            out += v;
            out += " ";
        }
        return out + ">>";
    }

    CanonText Ref(uint32_t num, int depth) {
        // A page named from elsewhere (a destination, an action) is named by its place.
        if (auto page = pages_.find(num); page != pages_.end())
            return "page:" + std::to_string(page->second);
        if (auto it = memo_.find(num); it != memo_.end()) return it->second;
        if (!onPath_.insert(num).second) return "<cycle>";
        uint32_t outer = current_;
        current_ = num;
        CanonText text;
        try {
            text = Of(doc_.Get(num), {}, depth + 1);
        } catch (const tarv::pdf::Error& e) {
            // An object that does not parse is compared as what the parser said of it.
            text = std::string("<unreadable: ") + e.what() + ">";
        }
        current_ = outer;
        onPath_.erase(num);
        memo_[num] = text;
        return text;
    }

    Document& doc_;
    std::shared_ptr<Document> shared_;
    StreamPlaces& places_;
    bool shallow_;
    std::map<uint32_t, size_t> pages_;
    std::map<uint32_t, CanonText> memo_;
    std::set<uint32_t> onPath_;
    uint32_t current_ = 0;
};

// The page's key, or the nearest ancestor's through /Parent for the inheritable ones.
Object Effective(Document& doc, const Object& page, const char* key) {
    Object node = page;
    std::set<const tarv::pdf::Node*> seen;
    for (int depth = 0; depth < kMaxTreeDepth && node.kind == Kind::Dict; ++depth) {
        if (!seen.insert(node.node.get()).second) break;
        if (const Object* v = node.node->Find(key)) return *v;
        const Object* parent = node.node->Find("Parent");
        if (!parent) break;
        node = doc.Resolve(*parent);
    }
    return Object::Null();
}

const char* const kInherited[] = {"Resources", "MediaBox", "CropBox", "Rotate"};
const std::set<std::string> kPageOwn = {"Annots",   "Parent",  "Contents", "Resources",
                                        "MediaBox", "CropBox", "Rotate"};
const std::set<std::string> kFieldOwn = {"V", "AP", "AS", "Kids", "Parent", "P"};
const std::set<std::string> kWidgetOwn = {"AP", "AS", "Parent", "P"};
// Catalogue entries that are no change of the content: the security store, the version
// raised for it, the metadata, and what is compared on its own.
const std::set<std::string> kCatalogueOwn = {"DSS", "Version", "Pages", "AcroForm", "Metadata"};
const std::set<std::string> kFormOwn = {"Fields", "SigFlags"};

// A value that does not parse is there all the same.
bool IsNull(Document& doc, const Object& v) {
    try {
        return doc.Resolve(v).kind == Kind::Null;
    } catch (const tarv::pdf::Error&) {
        return false;
    }
}

bool IsDocTimeStamp(Document& doc, const Object& v) {
    try {
        const Object* type = tarv::pdf::DictFind(doc.Resolve(v), "Type");
        return type && type->kind == Kind::Name && type->name == "DocTimeStamp";
    } catch (const tarv::pdf::Error&) {
        return false;
    }
}

bool IsWidget(const Object& annot) {
    const Object* sub = tarv::pdf::DictFind(annot, "Subtype");
    return sub && sub->kind == Kind::Name && sub->name == "Widget";
}

std::vector<Object> AnnotsOf(Document& doc, const Object& page) {
    const Object* a = tarv::pdf::DictFind(page, "Annots");
    Object list = a ? doc.Resolve(*a) : Object::Null();
    return list.kind == Kind::Array ? list.Items() : std::vector<Object>{};
}

} // namespace

RevisionModel BuildModel(const std::shared_ptr<Document>& shared, StreamPlaces& places) {
    Document& doc = *shared;
    RevisionModel m;
    auto pages = tarv::pdf::ListPages(doc);
    Canon canon(shared, places, pages);
    Object root = doc.Root();
    if (root.kind != Kind::Dict) throw std::runtime_error("no catalogue");

    std::map<const tarv::pdf::Node*, std::string> widgetField;
    for (auto& f : ListFields(doc)) {
        FieldModel fm;
        fm.type = f.type;
        const Object* v = f.field.node->Find("V");
        fm.valueIsNull = !v || IsNull(doc, *v);
        fm.docTimeStamp = v && IsDocTimeStamp(doc, *v);
        fm.value = v ? canon.Of(*v) : "null";
        fm.rest = canon.Of(f.field, kFieldOwn);
        for (auto& w : f.widgets) {
            if (w.kind != Kind::Dict) continue;
            widgetField[w.node.get()] = f.name;
            if (w.node != f.field.node) fm.widgets += canon.Of(w, kWidgetOwn) + ";";
            for (const char* key : {"AP", "AS"})
                if (const Object* a = w.node->Find(key)) fm.appearance += key + canon.Of(*a);
            fm.appearance += ";";
        }
        if (m.fields.count(f.name)) throw std::runtime_error("two fields named " + f.name);
        m.fields[f.name] = fm;
    }

    for (auto& ref : pages) {
        Object p = doc.Get(ref.num);
        PageModel page;
        const Object* contents = p.node->Find("Contents");
        page.content = contents ? canon.Of(*contents) : "null";
        page.resources = canon.Of(Effective(doc, p, "Resources"));
        page.attributes = canon.Of(p, kPageOwn);
        for (const char* key : kInherited)
            if (std::string_view(key) != "Resources")
                page.attributes += " /" + std::string(key) + " " + canon.Of(Effective(doc, p, key));
        for (auto& item : AnnotsOf(doc, p)) {
            Object annot = doc.Resolve(item);
            if (IsWidget(annot)) {
                auto it = widgetField.find(annot.node.get());
                page.widgets.push_back(it == widgetField.end() ? "?" : it->second);
            } else {
                page.annots.push_back(canon.Of(annot));
            }
        }
        m.pages.push_back(std::move(page));
    }

    for (auto& [k, v] : root.node->entries)
        if (!kCatalogueOwn.count(k)) m.catalogue[k] = canon.Of(v);
    if (const Object* info = tarv::pdf::DictFind(doc.Trailer(), "Info"))
        m.information = "/Info " + canon.Of(*info);
    if (const Object* metadata = root.node->Find("Metadata"))
        m.information += " /Metadata " + canon.Of(*metadata);
    if (const Object* dss = root.node->Find("DSS")) m.store = canon.Of(*dss);
    if (const Object* form = root.node->Find("AcroForm")) {
        Object f = doc.Resolve(*form);
        m.form = f.kind == Kind::Dict ? canon.Of(f, kFormOwn) : canon.Of(f);
    }
    return m;
}

namespace {

// Walks values from the pages, fields and catalogue, noting who reaches the wanted objects.
// Each object is walked once per class (and field), without recursion.
class Walker {
public:
    Walker(Document& doc, const std::set<uint32_t>& wanted, std::set<uint32_t> pages)
        : doc_(doc), wanted_(wanted), pages_(std::move(pages)) {}

    void From(const Object& value, const Reacher& r) {
        std::vector<Object> stack{value};
        while (!stack.empty()) {
            Object o = std::move(stack.back());
            stack.pop_back();
            if (o.kind == Kind::Ref) {
                if (pages_.count(o.num) || !seen_.insert({o.num, r.what, r.field}).second) continue;
                if (wanted_.count(o.num)) found[o.num].insert(r);
                try {
                    stack.push_back(doc_.Get(o.num));
                } catch (const tarv::pdf::Error&) {
                    // reaches nothing further
                }
            } else if (o.kind == Kind::Array) {
                for (auto& item : o.Items())
                    stack.push_back(item);
            } else if (o.kind == Kind::Dict || o.kind == Kind::Stream) {
                for (auto& [k, v] : o.DictNode().entries)
                    if (!Skipped(o.DictNode(), k, v)) stack.push_back(v);
            }
        }
    }

    // The entries of a dictionary but the keys skipped.
    void Entries(const Object& dict, const std::set<std::string>& skip, const Reacher& r) {
        if (dict.kind != Kind::Dict && dict.kind != Kind::Stream) return;
        for (auto& [k, v] : dict.DictNode().entries)
            if (!skip.count(k) && !Skipped(dict.DictNode(), k, v)) From(v, r);
    }

    std::map<uint32_t, std::set<Reacher>> found;

private:
    Document& doc_;
    const std::set<uint32_t>& wanted_;
    std::set<uint32_t> pages_;
    std::set<std::tuple<uint32_t, Reach, std::string>> seen_;
};

} // namespace

std::map<uint32_t, std::set<Reacher>> ReachersOf(Document& doc, const std::set<uint32_t>& wanted) {
    auto pages = tarv::pdf::ListPages(doc);
    Walker walk(doc, wanted, PageNumbers(pages));
    for (size_t i = 0; i < pages.size(); ++i) {
        Object p = doc.Get(pages[i].num);
        if (p.kind != Kind::Dict) continue;
        if (const Object* c = p.node->Find("Contents")) walk.From(*c, {Reach::kContent, i});
        walk.From(Effective(doc, p, "Resources"), {Reach::kResources, i});
        walk.Entries(p, kPageOwn, {Reach::kPage, i});
        for (const char* key : kInherited)
            if (std::string_view(key) != "Resources")
                walk.From(Effective(doc, p, key), {Reach::kPage, i});
        for (auto& item : AnnotsOf(doc, p)) {
            Object annot = doc.Resolve(item);
            if (!IsWidget(annot)) walk.Entries(annot, {}, {Reach::kAnnot, i});
        }
    }
    for (auto& f : ListFields(doc)) {
        if (const Object* v = f.field.node->Find("V")) walk.From(*v, {Reach::kValue, 0, f.name});
        walk.Entries(f.field, kFieldOwn, {Reach::kField, 0, f.name});
        for (auto& w : f.widgets) {
            if (w.kind != Kind::Dict) continue;
            if (w.node != f.field.node) walk.Entries(w, kWidgetOwn, {Reach::kField, 0, f.name});
            for (const char* key : {"AP", "AS"})
                if (const Object* a = w.node->Find(key))
                    walk.From(*a, {Reach::kAppearance, 0, f.name});
        }
    }
    Object root = doc.Root();
    walk.Entries(root, kCatalogueOwn, {Reach::kCatalogue});
    if (const Object* form = tarv::pdf::DictFind(root, "AcroForm"))
        walk.Entries(doc.Resolve(*form), kFormOwn, {Reach::kForm});
    return std::move(walk.found);
}

CanonText ShallowText(const std::shared_ptr<Document>& doc, uint32_t num, StreamPlaces& places) {
    if (!doc->Exists(num)) return "<none>";
    return Canon(doc, places, {}, true).Of(doc->Get(num), {}, 0, num);
}

} // namespace tarv::host::sig
