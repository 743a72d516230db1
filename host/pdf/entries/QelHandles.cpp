#include "QelHandles.h"

#include <cmath>
#include <unordered_map>

namespace tarv::host::pdf {
namespace {

enum Tag : uint32_t {
    kNull = 0,
    kInt = 1,
    kFixed = 2,
    kBool = 3,
    kName = 4,
    kNode = 5,
    kIndirect = 6
};
constexpr uint32_t kIdMask = 0x0FFFFFFF;

struct Registry {
    std::vector<TarvQelDocRec*> byId{nullptr};
    std::unordered_map<TarvQelDoc, std::unique_ptr<TarvQelDocRec>> docs;
    std::unordered_map<TarvPDDoc, std::unique_ptr<TarvPDDocRec>> pds;
    std::unordered_map<TarvPDPage, std::unique_ptr<TarvPDPageRec>> pages;
};

Registry& R() {
    static Registry r;
    return r;
}

TarvQelObj Words(uint32_t tag, uint32_t id, uint32_t b) {
    return TarvQelObj{tag << 28 | (id & kIdMask), b};
}

Object FromNode(const tarv::pdf::NodePtr& node) {
    Object o;
    o.kind = node->kind;
    o.node = node;
    return o;
}

} // namespace

void RaiseCode(uint32_t code) {
    Host::Get().Raise(code);
}

void RaiseCode(uint32_t code, const std::string& cause) {
    Host::Get().Raise(code, cause);
}

TarvQelDoc AddDoc(std::unique_ptr<tarv::pdf::Document> doc) {
    Registry& r = R();
    if (r.byId.size() > kIdMask) RaiseCode(tarv::pdf::kErrLimit);
    auto rec = std::make_unique<TarvQelDocRec>();
    rec->id = static_cast<uint32_t>(r.byId.size());
    rec->doc = std::move(doc);
    TarvQelDoc handle = rec.get();
    r.byId.push_back(rec.get());
    r.docs.emplace(handle, std::move(rec));
    return handle;
}

TarvQelDocRec& DocRec(TarvQelDoc doc) {
    auto it = R().docs.find(doc);
    if (it == R().docs.end()) RaiseCode(kTarvQelErrParameter);
    return *it->second;
}

void CloseDoc(TarvQelDoc doc) {
    TarvQelDocRec& rec = DocRec(doc);
    R().byId[rec.id] = nullptr;
    R().docs.erase(doc);
}

TarvPDDoc AddPDDoc(std::unique_ptr<TarvPDDocRec> rec) {
    TarvPDDoc handle = rec.get();
    DocRec(rec->qel).pd = handle;
    R().pds.emplace(handle, std::move(rec));
    return handle;
}

TarvPDDocRec& PDRec(TarvPDDoc doc) {
    auto it = R().pds.find(doc);
    if (it == R().pds.end()) RaiseCode(kTarvPDErrBadDoc);
    return *it->second;
}

void ClosePDDoc(TarvPDDoc doc) {
    TarvPDDocRec& rec = PDRec(doc);
    for (auto it = R().pages.begin(); it != R().pages.end();)
        it = it->second->doc == doc ? R().pages.erase(it) : std::next(it);
    if (R().docs.count(rec.qel)) CloseDoc(rec.qel);
    R().pds.erase(doc);
}

TarvPDPage AddPage(TarvPDDoc doc, uint32_t num) {
    auto rec = std::make_unique<TarvPDPageRec>();
    rec->doc = doc;
    rec->num = num;
    TarvPDPage handle = rec.get();
    R().pages.emplace(handle, std::move(rec));
    return handle;
}

TarvPDPageRec& PageRec(TarvPDPage page) {
    auto it = R().pages.find(page);
    if (it == R().pages.end()) RaiseCode(kTarvPDErrBadDoc);
    return *it->second;
}

void ReleasePage(TarvPDPage page) {
    TarvPDPageRec& rec = PageRec(page);
    if (--rec.uses <= 0) R().pages.erase(page);
}

size_t LiveDocs() {
    return R().docs.size();
}
size_t LivePDDocs() {
    return R().pds.size();
}
size_t LivePages() {
    return R().pages.size();
}

void ResetDocs() {
    Registry& r = R();
    r.pages.clear();
    r.pds.clear();
    r.docs.clear();
    r.byId.assign(1, nullptr);
}

Value Decode(TarvQelObj o) {
    uint32_t tag = o.a >> 28, id = o.a & kIdMask;
    Value v;
    if (id) {
        if (id >= R().byId.size() || !R().byId[id]) RaiseCode(kTarvQelErrParameter);
        v.doc = R().byId[id];
    }
    switch (tag) {
    case kNull:
        return v;
    case kInt:
        v.obj = Object::Int(static_cast<int32_t>(o.b));
        return v;
    case kFixed:
        v.obj = Object::Real(static_cast<int32_t>(o.b) / 65536.0);
        return v;
    case kBool:
        v.obj = Object::Bool(o.b != 0);
        return v;
    case kName:
        v.obj = Object::Name(AtomText(static_cast<TarvAtom>(o.b)));
        return v;
    case kNode:
        if (!v.doc || o.b == 0 || o.b >= v.doc->handles.size() || !v.doc->handles[o.b])
            RaiseCode(kTarvQelErrParameter);
        v.obj = FromNode(v.doc->handles[o.b]);
        return v;
    case kIndirect:
        if (!v.doc) RaiseCode(kTarvQelErrParameter);
        v.indirect = true;
        v.num = o.b;
        v.obj = Guard([&] { return v.doc->doc->Resolve(v.doc->doc->Get(o.b)); });
        return v;
    default:
        RaiseCode(kTarvQelErrParameter);
    }
}

int32_t ToFixed(const Object& o) {
    double d = o.Number() * 65536.0;
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(std::lround(d));
}

std::string AtomText(TarvAtom atom) {
    const char* name = Host::Get().AtomName(atom);
    if (!name) RaiseCode(kTarvQelErrParameter);
    return name;
}

TarvQelObj EncodeIndirect(TarvQelDocRec& doc, uint32_t num) {
    return Words(kIndirect, doc.id, num);
}

TarvQelObj Encode(TarvQelDocRec* doc, const Object& value) {
    uint32_t id = doc ? doc->id : 0;
    switch (value.kind) {
    case Kind::Null:
        return Words(kNull, id, 0);
    case Kind::Bool:
        return Words(kBool, id, value.b ? 1 : 0);
    case Kind::Int:
        return Words(kInt, id,
                     static_cast<uint32_t>(
                         static_cast<int32_t>(std::clamp<int64_t>(value.i, INT32_MIN, INT32_MAX))));
    case Kind::Real:
        return Words(kFixed, id, static_cast<uint32_t>(ToFixed(value)));
    case Kind::Name:
        return Words(kName, id, Host::Get().Atom(value.name));
    case Kind::Ref:
        if (!doc) RaiseCode(kTarvQelErrParameter);
        return Words(kIndirect, id, value.num);
    default: {
        if (!doc) RaiseCode(kTarvQelErrParameter);
        tarv::pdf::Node& n = *value.node;
        if (n.handle == 0 || n.handle >= doc->handles.size() ||
            doc->handles[n.handle] != value.node) {
            n.handle = static_cast<uint32_t>(doc->handles.size());
            doc->handles.push_back(value.node);
        }
        return Words(kNode, id, n.handle);
    }
    }
}

Object Stored(TarvQelDocRec& doc, TarvQelObj value) {
    Value v = Decode(value);
    if (v.doc && v.doc != &doc && (v.indirect || v.obj.node)) RaiseCode(kTarvQelErrParameter);
    if (v.indirect) return Object::Ref(v.num, doc.doc->Generation(v.num));
    return v.obj;
}

void Touch(const Value& v) {
    if (!v.doc) return;
    if (v.indirect)
        v.doc->doc->Touch(v.num);
    else if (v.obj.node)
        v.doc->doc->Touch(*v.obj.node);
}

void RebaseSaved(tarv::pdf::Document& doc, int fd, const std::string& name, std::string_view added,
                 const tarv::pdf::SaveResult& saved, bool full) {
    Guard([&] {
        if (fd < 0) {
            doc.Rebase(added, saved.written, saved.xrefOffset, saved.xrefStream, saved.end, full);
            return;
        }
        tarv::pdf::SourcePtr file = tarv::pdf::SourceBytes::Map(fd, name);
        if (file->size() != static_cast<size_t>(saved.end))
            tarv::pdf::Fail(tarv::pdf::kErrChanged, name + " changed while it was written");
        doc.Rebase(std::move(file), saved.written, saved.xrefOffset, saved.xrefStream, saved.end,
                   full);
    });
}

} // namespace tarv::host::pdf
