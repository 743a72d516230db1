#include "Cabinets.h"

#include "CabTexts.h"
#include "core/Host.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace tarv::host::cab {
namespace {

// Never destroyed: cabinets alive at exit stay reachable.
std::unordered_set<Cab*>& Live() {
    static auto* live = new std::unordered_set<Cab*>;
    return *live;
}

[[noreturn]] void Fail(uint32_t code) {
    Host::Get().Raise(code);
}

// Releases the values of entries already taken out of their cabinet.
void ReleaseAll(Entries& entries) {
    for (auto& e : entries)
        Release(e.value);
}

void Unpublish(Cab* c) {
    Live().erase(c);
    for (auto& e : c->entries)
        if (e.value.type == kTarvCabCab) Unpublish(e.value.cab);
}

void ListOwned(std::vector<LeftObject>& out) {
    for (Cab* c : Live())
        if (c->holder == Holder::Caller && c->maker.entry) out.push_back({"cabinet", c->maker});
}

const ObjectCensus kCensus(&ListOwned);

bool Within(const Cab* c, const Cab* ancestor) {
    for (; c; c = c->parent)
        if (c == ancestor) return true;
    return false;
}

} // namespace

// Copies one value; the copy owns fresh copies of what the source holds.
Value CopyValue(const Value& v) {
    Value out;
    out.type = v.type;
    switch (v.type) {
    case kTarvCabBool:
    case kTarvCabInt:
        out.i = v.i;
        break;
    case kTarvCabUns:
        out.u = v.u;
        break;
    case kTarvCabAtom:
        out.atom = v.atom;
        break;
    case kTarvCabDouble:
        out.d = v.d;
        break;
    case kTarvCabString:
        out.block = v.block ? HostString(StringBytes(v.block)) : nullptr;
        break;
    case kTarvCabBinary:
        out.block = v.block ? HostBlock({v.block, static_cast<size_t>(v.size)}) : nullptr;
        out.size = v.size;
        break;
    case kTarvCabText:
        out.text = v.text ? texts::Dup(v.text) : nullptr;
        break;
    case kTarvCabCab:
        out.cab = Copy(*v.cab);
        break;
    default:
        out.type = kTarvCabNull;
        break;
    }
    return out;
}

bool EqualValue(const Value& a, const Value& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
    case kTarvCabBool:
    case kTarvCabInt:
        return a.i == b.i;
    case kTarvCabUns:
        return a.u == b.u;
    case kTarvCabAtom:
        return a.atom == b.atom;
    case kTarvCabDouble:
        return a.d == b.d;
    case kTarvCabString:
        return (a.block == nullptr) == (b.block == nullptr) &&
               StringBytes(a.block) == StringBytes(b.block);
    case kTarvCabBinary:
        return a.size == b.size && (a.size == 0 || std::memcmp(a.block, b.block, a.size) == 0);
    case kTarvCabText:
        return (a.text == nullptr) == (b.text == nullptr) &&
               (!a.text || texts::Units(a.text) == texts::Units(b.text));
    case kTarvCabCab:
        return Equal(*a.cab, *b.cab);
    case kTarvCabPointer:
        return a.pointer == b.pointer && a.typeName == b.typeName;
    default:
        return true;
    }
}

std::string_view TypeName(std::string_view name) {
    // Never destroyed: values alive at exit still name their types.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    static auto* names = new std::unordered_set<std::string, Hash, std::equal_to<>>;
    auto it = names->find(name);
    if (it == names->end()) it = names->emplace(name).first;
    return *it;
}

Cab& Resolve(TarvCab handle) {
    auto* c = reinterpret_cast<Cab*>(handle);
    if (!c || !Live().count(c)) Fail(kTarvCabErrParameter);
    return *c;
}

bool IsLive(TarvCab handle) {
    return handle && Live().count(reinterpret_cast<Cab*>(handle));
}

size_t LiveCabs() {
    return Live().size();
}

Cab* NewCab() {
    auto* c = new Cab;
    c->maker = MakerNow();
    Live().insert(c);
    return c;
}

Cab* HostHeld(Cab* c) {
    c->maker = {};
    return c;
}

void DestroyCab(Cab* c, bool force) {
    if (!force && c->holder != Holder::Caller) Fail(kTarvCabErrParameter);
    Entries entries = std::move(c->entries);
    Live().erase(c);
    delete c;
    ReleaseAll(entries);
}

void Forget(Cab* c) {
    for (auto& e : c->entries)
        if (e.value.type == kTarvCabCab) Forget(e.value.cab);
    Live().erase(c);
    // Its memory is kept, never reused: a handle of the old host that a caller still holds
    // stays unknown, instead of naming a cabinet made since.
    c->entries.clear();
    static auto* parked = new std::vector<Cab*>;
    parked->push_back(c);
}

void Withdraw(Cab* c) {
    if (c->holder != Holder::Caller) Fail(kTarvCabErrParameter);
    Unpublish(c);
    c->holder = Holder::Store;
}

void ResetCabs() {
    std::vector<Cab*> roots;
    for (Cab* c : Live())
        if (!c->parent) roots.push_back(c);
    for (Cab* c : roots)
        Forget(c);
    Live().clear();
}

void Release(Value& v) {
    switch (v.type) {
    case kTarvCabString:
    case kTarvCabBinary:
        Host::Get().Free(v.block);
        break;
    case kTarvCabText:
        texts::Destroy(v.text);
        break;
    case kTarvCabCab:
        DestroyCab(v.cab, true);
        break;
    case kTarvCabPointer:
        if (v.destroy) {
            try {
                v.destroy(v.pointer);
            } catch (...) {
                std::fprintf(stderr, "tarvix host: a cabinet pointer's destroy procedure threw\n");
            }
        }
        break;
    default:
        break;
    }
    v = Value{};
}

// Below this many entries a walk is as quick as the index.
constexpr size_t kIndexFrom = 32;

namespace {

// Where key sits in c's entries (end when c has none); the index is made here once c holds
// many entries and dropped when it holds few.
Entries::iterator Locate(Cab& c, std::string_view key) {
    if (c.entries.size() < kIndexFrom) {
        if (!c.index.empty()) c.index.clear();
        for (auto it = c.entries.begin(); it != c.entries.end(); ++it)
            if (it->key == key) return it;
        return c.entries.end();
    }
    if (c.index.size() != c.entries.size()) {
        c.index.clear();
        for (auto it = c.entries.begin(); it != c.entries.end(); ++it)
            c.index.emplace(it->key, it);
    }
    auto found = c.index.find(key);
    return found == c.index.end() ? c.entries.end() : found->second;
}

} // namespace

Entry* Find(Cab& c, std::string_view key) {
    auto it = Locate(c, key);
    return it == c.entries.end() ? nullptr : &*it;
}

std::unique_ptr<Entry> Take(Cab& c, std::string_view key) {
    auto it = Locate(c, key);
    if (it == c.entries.end()) return nullptr;
    // Out of the index while its key is still there to find it by.
    c.index.erase(it->key);
    auto e = std::make_unique<Entry>(std::move(*it));
    c.entries.erase(it);
    return e;
}

void Rename(Cab& c, std::string_view oldKey, const char* newKey) {
    auto it = Locate(c, oldKey);
    if (it == c.entries.end()) return;
    // The index holds views of the keys: out with the old name before it changes.
    c.index.erase(oldKey);
    it->key = newKey;
    if (!c.index.empty()) c.index.emplace(it->key, it);
}

namespace {

// Makes c the holder of what v holds.
void Adopt(Cab& c, Value& v) {
    if (v.type == kTarvCabCab) {
        v.cab->holder = Holder::Parent;
        v.cab->parent = &c;
    }
    if (v.type == kTarvCabText && v.text) texts::Hold(v.text);
}

// Adds an entry under a key c does not hold.
void Append(Cab& c, std::string_view key, Value v) {
    Adopt(c, v);
    c.entries.push_back(Entry{std::string(key), std::move(v)});
    if (!c.index.empty()) c.index.emplace(c.entries.back().key, std::prev(c.entries.end()));
}

} // namespace

void Put(Cab& c, const char* key, Value v) {
    if (!key) {
        Release(v);
        Fail(kTarvCabErrParameter);
    }
    Entry* e = Find(c, key);
    if (!e) return Append(c, key, std::move(v));
    Adopt(c, v);
    Value old = std::move(e->value);
    e->value = std::move(v);
    Release(old);
}

void Remove(Cab& c, std::string_view key) {
    if (std::unique_ptr<Entry> e = Take(c, key)) Release(e->value);
}

void MakeEmpty(Cab& c) {
    Entries entries = std::move(c.entries);
    c.entries.clear();
    c.index.clear();
    ReleaseAll(entries);
}

Cab* HandOutCab(Cab& c, std::string_view key) {
    Entry* e = Find(c, key);
    if (!e || e->value.type != kTarvCabCab) return nullptr;
    Cab* sub = Take(c, key)->value.cab;
    sub->holder = Holder::Caller;
    sub->parent = nullptr;
    sub->maker = MakerNow();
    return sub;
}

Cab* Copy(const Cab& c) {
    Cab* out = NewCab();
    try {
        for (auto& e : c.entries) {
            if (e.value.type == kTarvCabPointer) continue;
            // A cabinet's keys are unique: no entry of the copy is looked for.
            Append(*out, e.key, CopyValue(e.value));
        }
    } catch (...) {
        DestroyCab(out, true);
        throw;
    }
    return out;
}

bool Equal(const Cab& a, const Cab& b) {
    if (a.entries.size() != b.entries.size()) return false;
    for (auto& e : a.entries) {
        Entry* other = Find(const_cast<Cab&>(b), e.key);
        if (!other || !EqualValue(e.value, other->value)) return false;
    }
    return true;
}

bool PutCabAllowed(const Cab& parent, const Cab& sub) {
    return sub.holder == Holder::Caller && !Within(&parent, &sub);
}

std::string_view StringBytes(const char* s) {
    if (!s) return {};
    auto* b = reinterpret_cast<const uint8_t*>(s);
    if (b[0] == 0xFE && b[1] == 0xFF) {
        size_t n = 2;
        while (b[n] || b[n + 1])
            n += 2;
        return {s, n};
    }
    return {s, std::strlen(s)};
}

char* HostBlock(std::string_view bytes) {
    auto* p = static_cast<char*>(Host::Get().Alloc(static_cast<uint32_t>(bytes.size())));
    if (!p) Fail(kTarvCabErrNoMemory);
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

Cab* NumberedBinaries(const std::vector<std::string>& items) {
    Cab* list = NewCab();
    for (size_t i = 0; i < items.size(); ++i) {
        Value v;
        v.type = kTarvCabBinary;
        v.block = HostBlock(items[i]);
        v.size = static_cast<int32_t>(items[i].size());
        Put(*list, std::to_string(i).c_str(), v);
    }
    return list;
}

char* HostString(std::string_view bytes) {
    bool wide = bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF;
    size_t terminator = wide ? 2 : 1;
    auto* p =
        static_cast<char*>(Host::Get().Alloc(static_cast<uint32_t>(bytes.size() + terminator)));
    if (!p) Fail(kTarvCabErrNoMemory);
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    std::memset(p + bytes.size(), 0, terminator);
    return p;
}

} // namespace tarv::host::cab
