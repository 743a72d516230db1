#include "ResourceMap.h"

namespace tarv::host::os {

ResourceMap::Resource* ResourceMap::Lookup(uint32_t type, int16_t number) const {
    auto it = byNumber_.find({type, number});
    return it == byNumber_.end() ? nullptr : it->second;
}

ResourceMap::Resource* ResourceMap::LookupNamed(uint32_t type, std::string_view name) const {
    if (name.empty()) return nullptr;
    auto it = byName_.find(std::pair<uint32_t, std::string>(type, name));
    return it == byName_.end() ? nullptr : it->second;
}

TarvResHandle ResourceMap::Add(uint32_t type, int16_t number, std::string name, std::string data) {
    // A replaced resource keeps its handle, so that callers holding it see the new bytes;
    // no resource is ever dropped while the map lives.
    Resource* r = Lookup(type, number);
    Resource* byName = LookupNamed(type, name);
    if (byName && byName != r) {
        byName_.erase({type, byName->name});
        if (r) {
            byName->name.clear(); // the name moves to the resource of this number
        } else {
            byNumber_.erase({type, byName->number});
            r = byName;
        }
    }
    if (!r) {
        resources_.push_back(std::make_unique<Resource>());
        r = resources_.back().get();
        byHandle_[&r->bytes] = r;
    } else {
        byNumber_.erase({r->type, r->number});
        if (!r->name.empty()) byName_.erase({r->type, r->name});
    }
    r->type = type;
    r->number = number;
    r->name = std::move(name);
    r->data = std::move(data);
    r->bytes = r->data.data();
    byNumber_[{type, number}] = r;
    if (!r->name.empty()) byName_[{type, r->name}] = r;
    return &r->bytes;
}

TarvResHandle ResourceMap::Find(uint32_t type, int16_t number) const {
    Resource* r = Lookup(type, number);
    return r ? &r->bytes : nullptr;
}

TarvResHandle ResourceMap::FindNamed(uint32_t type, std::string_view name) const {
    Resource* r = LookupNamed(type, name);
    return r ? &r->bytes : nullptr;
}

const std::string* ResourceMap::DataOf(TarvResHandle handle) const {
    auto it = byHandle_.find(handle);
    return it == byHandle_.end() ? nullptr : &it->second->data;
}

} // namespace tarv::host::os
