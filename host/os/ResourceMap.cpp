#include "ResourceMap.h"

#include <fstream>
#include <iterator>

namespace tarv::host::os {

ResourceMap::Resource* ResourceMap::Lookup(uint32_t type, int16_t number) const {
    auto it = byNumber_.find(Key(type, number));
    return it == byNumber_.end() ? nullptr : it->second;
}

ResourceMap::Resource* ResourceMap::LookupNamed(uint32_t type, std::string_view name) const {
    if (name.empty()) return nullptr;
    auto names = byName_.find(type);
    if (names == byName_.end()) return nullptr;
    auto it = names->second.find(name);
    return it == names->second.end() ? nullptr : it->second;
}

void ResourceMap::Reserve(size_t n) {
    byNumber_.reserve(byNumber_.size() + n);
    byHandle_.reserve(byHandle_.size() + n);
}

TarvResHandle ResourceMap::Add(uint32_t type, int16_t number, std::string name, std::string data) {
    // A replaced resource keeps its handle, so that callers holding it see the new bytes;
    // no resource is ever dropped while the map lives.
    Resource* r = Lookup(type, number);
    Resource* byName = LookupNamed(type, name);
    if (byName && byName != r) {
        byName_[type].erase(byName->name);
        if (r) {
            byName->name.clear(); // the name moves to the resource of this number
        } else {
            byNumber_.erase(Key(type, byName->number));
            r = byName;
        }
    }
    if (!r) {
        r = &resources_.emplace_back();
        byHandle_[&r->bytes] = r;
    } else {
        byNumber_.erase(Key(r->type, r->number));
        if (!r->name.empty()) byName_[r->type].erase(r->name);
    }
    r->type = type;
    r->number = number;
    r->name = std::move(name);
    r->data = std::move(data);
    r->bytes = r->data.data();
    r->path.clear();
    byNumber_[Key(type, number)] = r;
    if (!r->name.empty()) byName_[type][r->name] = r;
    return &r->bytes;
}

void ResourceMap::AddFile(uint32_t type, int16_t number, std::string name, std::string path) {
    TarvResHandle h = Add(type, number, std::move(name), std::string());
    byHandle_.at(h)->path = std::move(path);
}

TarvResHandle ResourceMap::Loaded(Resource* r) {
    if (!r) return nullptr;
    if (!r->path.empty()) {
        std::ifstream in(r->path, std::ios::binary);
        std::string data(std::istreambuf_iterator<char>(in), {});
        r->data = in.bad() ? std::string() : std::move(data);
        r->bytes = r->data.data();
        r->path.clear();
    }
    return &r->bytes;
}

TarvResHandle ResourceMap::Find(uint32_t type, int16_t number) const {
    return Loaded(Lookup(type, number));
}

TarvResHandle ResourceMap::FindNamed(uint32_t type, std::string_view name) const {
    return Loaded(LookupNamed(type, name));
}

const std::string* ResourceMap::DataOf(TarvResHandle handle) const {
    auto it = byHandle_.find(handle);
    return it == byHandle_.end() ? nullptr : &it->second->data;
}

} // namespace tarv::host::os
