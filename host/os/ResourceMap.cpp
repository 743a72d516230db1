/*
 * Stores resources in a deque, with hash tables pointing into it by number, by name and by handle.
 * String table entries wait in an index of their own until a lookup or Add takes them out and
 * makes them resources, so even the const lookups change the map. Binary files wait in another
 * way: the resource exists at once, but its bytes are read when Find or FindNamed first returns
 * it.
 */
#include "ResourceMap.h"

#include <fstream>
#include <iterator>

namespace tarv::host::os {

ResourceMap::Resource* ResourceMap::Lookup(uint32_t type, int16_t number) const {
    auto it = byNumber_.find(Key(type, number));
    if (it != byNumber_.end()) return it->second;
    if (type != kTarvResTypeString || !strings_ || number < 0) return nullptr;
    const int32_t i = strings_->index.OfNumber(number);
    return i < 0 ? nullptr : TakeString(i);
}

// An empty name matches nothing, so that resources without names do not replace one another.
ResourceMap::Resource* ResourceMap::LookupNamed(uint32_t type, std::string_view name) const {
    if (name.empty()) return nullptr;
    auto names = byName_.find(type);
    if (names != byName_.end()) {
        auto it = names->second.find(name);
        if (it != names->second.end()) return it->second;
    }
    if (type != kTarvResTypeString || !strings_) return nullptr;
    const int32_t i = strings_->index.OfName(name);
    return i < 0 ? nullptr : TakeString(i);
}

ResourceMap::Resource* ResourceMap::TakeString(int32_t i) const {
    PendingStrings& p = *strings_;
    const StringIndexEntry e = p.index.Entry(i);
    // The entry must be dropped before it is added: Add looks up the same number and name, and
    // would otherwise find this entry again and recurse without end.
    p.index.Drop(i);
    // The entry moves from the pending count to resources_, so Count stays the same.
    --p.left;
    // Adding it is what a lookup of the eagerly loaded table would have found.
    return byHandle_.at(const_cast<ResourceMap*>(this)->AddEntry(e));
}

TarvResHandle ResourceMap::AddEntry(const StringIndexEntry& e) {
    return Add(kTarvResTypeString, e.number, std::string(e.name), UnescapeText(e.escaped));
}

void ResourceMap::AddStringTable(StringIndex index) {
    if (strings_) { // a second table is added as it stands
        for (size_t i = 0; i < index.Size(); ++i)
            AddEntry(index.Entry(static_cast<int32_t>(i)));
        return;
    }
    // Entries that clash with resources added before take their place, as eager adds would.
    std::vector<int32_t> replacing;
    // In an empty map nothing can clash, and the whole pass is skipped. The number or the name
    // alone is enough for a clash.
    for (size_t i = 0; !resources_.empty() && i < index.Size(); ++i) {
        const StringIndexEntry e = index.Entry(static_cast<int32_t>(i));
        if (Lookup(kTarvResTypeString, e.number) || LookupNamed(kTarvResTypeString, e.name)) {
            replacing.push_back(static_cast<int32_t>(i));
            index.Drop(static_cast<int32_t>(i));
        }
    }
    // Entry still reads dropped entries, which this relies on.
    for (int32_t i : replacing)
        AddEntry(index.Entry(i));
    auto p = std::make_unique<PendingStrings>();
    // Dropping does not shrink Size, hence the subtraction: 100 entries of which 3 replace
    // something leave 97. It is taken before index is moved away.
    p->left = index.Size() - replacing.size();
    p->index = std::move(index);
    strings_ = std::move(p);
}

TarvResHandle ResourceMap::Add(uint32_t type, int16_t number, std::string name, std::string data) {
    // A replaced resource keeps its handle, so that callers holding it see the new bytes;
    // no resource is ever dropped while the map lives.
    Resource* r = Lookup(type, number);
    Resource* byName = LookupNamed(type, name);
    // Say 5 is "A" and 7 is "B". Adding 5 "B" strips 7 of its name and renames 5; adding 9 "B"
    // turns resource 7 into 9, with its handle kept.
    if (byName && byName != r) {
        // The key is a view of this name, so it is erased before the string changes.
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
        // The handle is the address of the bytes field, which stays put while the pointer in it
        // changes.
        byHandle_[&r->bytes] = r;
    } else {
        byNumber_.erase(Key(r->type, r->number));
        if (!r->name.empty()) byName_[r->type].erase(r->name);
    }
    r->type = type;
    r->number = number;
    r->name = std::move(name);
    r->data = std::move(data);
    // Taken after the move, since a short string's bytes lie inside the string object itself.
    r->bytes = r->data.data();
    r->path.clear();
    byNumber_[Key(type, number)] = r;
    if (!r->name.empty()) byName_[type][r->name] = r;
    return &r->bytes;
}

void ResourceMap::AddFile(uint32_t type, int16_t number, std::string name, std::string path) {
    TarvResHandle h = Add(type, number, std::move(name), std::string());
    // Set after Add, which clears the path.
    byHandle_.at(h)->path = std::move(path);
}

// A path that is still set means the bytes are unread. Clearing it makes the file be read once,
// and later changes to the file are not seen.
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
