// Script values ("KsHFT" entries 140 to 154) and the host's own building of them.
#include "Values.h"

#include "core/Host.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <osutil/SecretBytes.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

struct TarvKsObjectRec {};

namespace tarv::host::script {
namespace {

struct Node;

struct Property {
    std::string name;
    TarvKsKind kind = kTarvKsNone;
    bool truth = false;
    double number = 0;
    osutil::SecretBytes bytes;
    std::unique_ptr<Node> node; // an object or array
};

struct Node : TarvKsObjectRec {
    bool array = false;
    std::vector<Property> props; // objects: in the order put; arrays: by index
    int32_t length = 0;          // arrays
};

struct State {
    std::vector<std::unique_ptr<Node>> roots;
    std::unordered_set<const Node*> live;
};

State& S() {
    static State s;
    return s;
}

[[noreturn]] void Fail() {
    Host::Get().Raise(kTarvKsErrParameter);
}

Node& Live(TarvKsValue v) {
    auto* n = static_cast<Node*>(v);
    if (!v || !S().live.count(n)) Fail();
    return *n;
}

const char* Name(const char* name) {
    if (!name) Fail();
    return name;
}

// The index an array element's name stands for, or -1 ("01" and "-1" are plain names).
int64_t IndexOf(std::string_view name) {
    if (name.empty() || name.size() > 10 || (name.size() > 1 && name[0] == '0')) return -1;
    int64_t i = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return -1;
        i = i * 10 + (c - '0');
    }
    return i < INT32_MAX ? i : -1;
}

void Forget(const Node& n) {
    S().live.erase(&n);
    for (const Property& p : n.props)
        if (p.node) Forget(*p.node);
}

const Property* FindProp(const Node& n, std::string_view name) {
    for (const Property& p : n.props)
        if (p.name == name) return &p;
    return nullptr;
}

void RemoveProp(Node& n, std::string_view name) {
    for (auto it = n.props.begin(); it != n.props.end(); ++it)
        if (it->name == name) {
            if (it->node) Forget(*it->node);
            n.props.erase(it);
            return;
        }
}

// The property under name, emptied for a new value: one already there keeps its place, a new
// one goes last (array elements in index order, growing the array's length).
Property& Slot(Node& n, std::string_view name) {
    if (n.array && name == "length") Fail();
    for (Property& p : n.props)
        if (p.name == name) {
            if (p.node) Forget(*p.node);
            p.node.reset();
            p.bytes.Assign(nullptr, 0);
            p.kind = kTarvKsNone;
            return p;
        }
    auto at = n.props.end();
    if (n.array) {
        if (int64_t i = IndexOf(name); i >= 0) {
            at = n.props.begin();
            while (at != n.props.end() && IndexOf(at->name) >= 0 && IndexOf(at->name) < i)
                ++at;
            if (i + 1 > n.length) n.length = static_cast<int32_t>(i + 1);
        }
    }
    Property& p = *n.props.insert(at, Property{});
    p.name = std::string(name);
    return p;
}

Node* NewNode(Node& parent, std::string_view name, bool array) {
    Property& p = Slot(parent, name);
    p.kind = array ? kTarvKsArray : kTarvKsObject;
    p.node = std::make_unique<Node>();
    p.node->array = array;
    S().live.insert(p.node.get());
    return p.node.get();
}

TarvKsKind KindOf(const Node& n, std::string_view name) {
    if (n.array && name == "length") return kTarvKsNumber;
    const Property* p = FindProp(n, name);
    return p ? p->kind : kTarvKsNone;
}

std::string NumberText(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    if (d == 0) return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

osutil::SecretBytes AsText(const Node& n, std::string_view name);

osutil::SecretBytes ArrayText(const Node& n) {
    osutil::SecretBytes out;
    for (int32_t i = 0; i < n.length; ++i) {
        if (i) out.Append(",", 1);
        const Property* p = FindProp(n, std::to_string(i));
        if (p && p->kind != kTarvKsNone) {
            osutil::SecretBytes e = AsText(n, p->name);
            out.Append(e.data(), e.size());
        }
    }
    return out;
}

osutil::SecretBytes AsText(const Node& n, std::string_view name) {
    if (n.array && name == "length") return osutil::SecretBytes(NumberText(n.length));
    const Property* p = FindProp(n, name);
    if (!p) return osutil::SecretBytes(std::string_view("undefined"));
    switch (p->kind) {
    case kTarvKsBool:
        return osutil::SecretBytes(std::string_view(p->truth ? "true" : "false"));
    case kTarvKsNumber:
        return osutil::SecretBytes(NumberText(p->number));
    case kTarvKsString:
        return p->bytes;
    case kTarvKsArray:
        return ArrayText(*p->node);
    default:
        return osutil::SecretBytes(std::string_view("[object Object]"));
    }
}

bool AsBool(const Node& n, std::string_view name) {
    if (n.array && name == "length") return n.length != 0;
    const Property* p = FindProp(n, name);
    if (!p) return false;
    switch (p->kind) {
    case kTarvKsBool:
        return p->truth;
    case kTarvKsNumber:
        return p->number != 0 && !std::isnan(p->number);
    case kTarvKsString:
        return !p->bytes.empty();
    default:
        return p->kind != kTarvKsNone;
    }
}

double AsNumber(const Node& n, std::string_view name) {
    if (n.array && name == "length") return n.length;
    const Property* p = FindProp(n, name);
    if (!p) return NAN;
    switch (p->kind) {
    case kTarvKsBool:
        return p->truth ? 1 : 0;
    case kTarvKsNumber:
        return p->number;
    case kTarvKsString: {
        // Blanks around the number are allowed, nothing else; a blank string is 0.
        std::string s(p->bytes.View());
        size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
        if (b == std::string::npos) return 0;
        s = s.substr(b, e - b + 1);
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        return *end ? NAN : d;
    }
    default:
        return NAN;
    }
}

// Entries.

int32_t ValueType(TarvKsValue v, const char* name) {
    return KindOf(Live(v), Name(name));
}
TarvBool32 ValueBool(TarvKsValue v, const char* name) {
    return AsBool(Live(v), Name(name)) ? 1 : 0;
}
double ValueNumber(TarvKsValue v, const char* name) {
    return AsNumber(Live(v), Name(name));
}
int32_t ValueString(TarvKsValue v, const char* name, char* buffer, int32_t size) {
    const Node& n = Live(v);
    Name(name);
    if (size < 0 || (size > 0 && !buffer)) Fail();
    osutil::SecretBytes s = AsText(n, name);
    if (size > 0) {
        size_t k = std::min(s.size(), static_cast<size_t>(size) - 1);
        if (k) std::memcpy(buffer, s.data(), k);
        buffer[k] = 0;
    }
    return static_cast<int32_t>(s.size());
}
TarvText ValueText(TarvKsValue v, const char* name) {
    const Node& n = Live(v);
    osutil::SecretBytes s = AsText(n, Name(name));
    return text::NewText(text::FromUTF8(s.View()));
}
TarvKsValue ValueGet(TarvKsValue v, const char* name) {
    const Property* p = FindProp(Live(v), Name(name));
    return p && p->node ? p->node.get() : nullptr;
}
int32_t ValueLength(TarvKsValue v) {
    const Node& n = Live(v);
    return n.array ? n.length : 0;
}
int32_t ValueKeyCount(TarvKsValue v) {
    return static_cast<int32_t>(Live(v).props.size());
}
const char* ValueKey(TarvKsValue v, int32_t index) {
    const Node& n = Live(v);
    if (index < 0 || static_cast<size_t>(index) >= n.props.size()) return nullptr;
    return n.props[static_cast<size_t>(index)].name.c_str();
}
void ValueRemove(TarvKsValue v, const char* name) {
    Node& n = Live(v);
    if (n.array && std::strcmp(Name(name), "length") == 0) Fail();
    RemoveProp(n, Name(name));
}
void ValuePutBool(TarvKsValue v, const char* name, TarvBool32 truth) {
    PutBool(v, Name(name), truth != 0);
}
void ValuePutNumber(TarvKsValue v, const char* name, double number) {
    PutNumber(v, Name(name), number);
}
void ValuePutString(TarvKsValue v, const char* name, const void* bytes, int32_t count) {
    Live(v);
    Name(name);
    if (count < 0 || (count > 0 && !bytes)) Fail();
    PutString(
        v, name,
        std::string_view(count ? static_cast<const char*>(bytes) : "", static_cast<size_t>(count)));
}
TarvKsValue ValuePutObject(TarvKsValue v, const char* name) {
    return PutObject(v, Name(name));
}
TarvKsValue ValuePutArray(TarvKsValue v, const char* name) {
    return PutArray(v, Name(name));
}

void Install(Host& h) {
    S() = State{};
    h.Define<&ValueType>("KsHFT", TarvKs::kValueType);
    h.Define<&ValueBool>("KsHFT", TarvKs::kValueBool);
    h.Define<&ValueNumber>("KsHFT", TarvKs::kValueNumber);
    h.Define<&ValueString>("KsHFT", TarvKs::kValueString);
    h.Define<&ValueText>("KsHFT", TarvKs::kValueText);
    h.Define<&ValueGet>("KsHFT", TarvKs::kValueGet);
    h.Define<&ValueLength>("KsHFT", TarvKs::kValueLength);
    h.Define<&ValueKeyCount>("KsHFT", TarvKs::kValueKeyCount);
    h.Define<&ValueKey>("KsHFT", TarvKs::kValueKey);
    h.Define<&ValueRemove>("KsHFT", TarvKs::kValueRemove);
    h.Define<&ValuePutBool>("KsHFT", TarvKs::kValuePutBool);
    h.Define<&ValuePutNumber>("KsHFT", TarvKs::kValuePutNumber);
    h.Define<&ValuePutString>("KsHFT", TarvKs::kValuePutString);
    h.Define<&ValuePutObject>("KsHFT", TarvKs::kValuePutObject);
    h.Define<&ValuePutArray>("KsHFT", TarvKs::kValuePutArray);
}

const HostModule module("KsHFT values", &Install);

TarvKsValue NewRoot(bool array) {
    auto n = std::make_unique<Node>();
    n->array = array;
    Node* p = n.get();
    S().roots.push_back(std::move(n));
    S().live.insert(p);
    return p;
}

} // namespace

TarvKsValue NewObject() {
    return NewRoot(false);
}
TarvKsValue NewArray() {
    return NewRoot(true);
}

namespace {

bool ReleaseRoot(TarvKsValue root) {
    auto& roots = S().roots;
    for (auto it = roots.begin(); it != roots.end(); ++it)
        if (it->get() == root) {
            Forget(**it);
            roots.erase(it);
            return true;
        }
    return false;
}

} // namespace

void Release(TarvKsValue root) {
    if (!ReleaseRoot(root)) Fail();
}

void PutBool(TarvKsValue v, std::string_view name, bool truth) {
    Property& p = Slot(Live(v), name);
    p.kind = kTarvKsBool;
    p.truth = truth;
}
void PutNumber(TarvKsValue v, std::string_view name, double number) {
    Property& p = Slot(Live(v), name);
    p.kind = kTarvKsNumber;
    p.number = number;
}
void PutString(TarvKsValue v, std::string_view name, std::string_view utf8) {
    Property& p = Slot(Live(v), name);
    p.kind = kTarvKsString;
    p.bytes.Assign(utf8.data(), utf8.size());
}
TarvKsValue PutObject(TarvKsValue v, std::string_view name) {
    return NewNode(Live(v), name, false);
}
TarvKsValue PutArray(TarvKsValue v, std::string_view name) {
    return NewNode(Live(v), name, true);
}

size_t LiveValues() {
    return S().live.size();
}

OwnedValue::~OwnedValue() {
    // A root of an earlier host is gone already.
    if (v_) ReleaseRoot(v_);
}

} // namespace tarv::host::script
