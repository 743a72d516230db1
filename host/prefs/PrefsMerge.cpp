#include "PrefsMerge.h"

#include <string>
#include <vector>

namespace tarv::host::prefs {
namespace {

using cab::Cab;
using cab::Value;

// Through the cabinet's index (which a lookup may build; the entries stay as they are).
const Value* ValueOf(const Cab* c, std::string_view key) {
    const cab::Entry* e = c ? cab::Find(const_cast<Cab&>(*c), key) : nullptr;
    return e ? &e->value : nullptr;
}

// "0", "1", ... without gaps; an empty cabinet is one too.
bool IsList(const Cab* c) {
    if (!c) return true;
    for (size_t i = 0; i < c->entries.size(); ++i)
        if (!ValueOf(c, std::to_string(i))) return false;
    return true;
}

bool Holds(const std::vector<const Value*>& items, const Value& v) {
    for (const Value* item : items)
        if (cab::EqualValue(*item, v)) return true;
    return false;
}

std::vector<const Value*> Items(const Cab* c) {
    std::vector<const Value*> out;
    if (!c) return out;
    for (size_t i = 0; i < c->entries.size(); ++i)
        out.push_back(ValueOf(c, std::to_string(i)));
    return out;
}

Cab* MergeList(const Cab* base, const Cab& ours, const Cab& theirs) {
    std::vector<const Value*> b = Items(base), o = Items(&ours), kept;
    for (const Value* item : Items(&theirs))
        if (!Holds(b, *item) || Holds(o, *item)) kept.push_back(item);
    for (const Value* item : o)
        if (!Holds(b, *item) && !Holds(kept, *item)) kept.push_back(item);
    Cab* out = cab::NewCab();
    for (size_t i = 0; i < kept.size(); ++i)
        cab::Put(*out, std::to_string(i).c_str(), cab::CopyValue(*kept[i]));
    return out;
}

Cab* MergeKeys(const Cab* base, const Cab& ours, const Cab& theirs) {
    Cab* out = cab::Copy(theirs);
    if (base)
        for (const auto& e : base->entries)
            if (!ValueOf(&ours, e.key)) cab::Remove(*out, e.key);
    for (const auto& e : ours.entries) {
        const Value* was = ValueOf(base, e.key);
        if (was && cab::EqualValue(*was, e.value)) continue; // left as it was: theirs stands
        const Value* other = ValueOf(&theirs, e.key);
        if (e.value.type == kTarvCabCab && other && other->type == kTarvCabCab) {
            const Cab* wasCab = was && was->type == kTarvCabCab ? was->cab : nullptr;
            Value v;
            v.type = kTarvCabCab;
            v.cab = Merge(wasCab, e.value.cab, other->cab);
            cab::Put(*out, e.key.c_str(), std::move(v));
        } else {
            cab::Put(*out, e.key.c_str(), cab::CopyValue(e.value));
        }
    }
    return out;
}

} // namespace

Cab* Merge(const Cab* base, const Cab* ours, const Cab* theirs) {
    if (!ours) return nullptr;
    if (!theirs || (base && cab::Equal(*base, *theirs))) return cab::Copy(*ours);
    if (base && cab::Equal(*base, *ours)) return cab::Copy(*theirs);
    if (IsList(base) && IsList(ours) && IsList(theirs)) return MergeList(base, *ours, *theirs);
    return MergeKeys(base, *ours, *theirs);
}

} // namespace tarv::host::prefs
