/*
 * Indexes the entries of a cabinet by key and by an identity computed from each entry, so that an
 * entry with a given identity can be found again. The index does not watch the cabinet: remove
 * updates both together, while added has to follow a write made to the cabinet directly. Free keys
 * are decimal numbers, picked from the count, the freed numbers or a forward scan.
 */
#include "RizOre/Settings/StoredEntries.h"

#include "RizOre/Settings/CabArrays.h"
#include "RizOre/Settings/LockboxSetting.h"

#include "HxUtil/Base.h"

#include <algorithm>

namespace settings {

namespace {

// The decimal number a key names when it is the canonical decimal text of one ("7", not "07").
std::optional<size_t> NumberOf(const std::string& key) {
    // At most 18 digits are accepted, so stoull cannot overflow.
    if (!IsDecimalKey(key) || (key.size() > 1 && key[0] == '0') || key.size() > 18) return {};
    return static_cast<size_t>(std::stoull(key));
}

} // namespace

std::string IdentityOf(const CHxText& text) {
    if (!text.Text()) return {};
    int32_t len = 0;
    char* bytes = text.GetBytes(&len, TextEncoding::Utf16BE); // UTF-16BE: the units themselves
    std::string out(bytes ? bytes : "", bytes ? static_cast<size_t>(len) : 0);
    HxUtil::HostFree(bytes);
    return out;
}

StoredEntries::Identity TextIdentity(std::string key) {
    return [key = std::move(key)](const CHxCab& entry) -> std::optional<std::string> {
        // An entry without text under the key has no identity at all, which differs from having an
        // empty string as its identity.
        if (entry.IsEmpty() || entry.GetType(key.c_str()) != 5) return {};
        CHxText text = entry.GetText(key.c_str());
        std::optional<std::string> out;
        if (text.Text()) out = IdentityOf(text);
        return out;
    };
}

StoredEntries::StoredEntries(CHxCab& stored, Identity identity)
    : stored_(stored), identity_(std::move(identity)) {
    for (const std::string& key : stored_.Keys())
        added(key);
}

std::string StoredEntries::find(const std::string& identity) const {
    auto it = byIdentity_.find(identity);
    // Several keys may share an identity; the one indexed first is returned, and an empty string
    // means no match.
    return it == byIdentity_.end() || it->second.empty() ? std::string() : it->second.front();
}

bool StoredEntries::has(const std::string& key) const {
    return identityOf_.count(key) != 0;
}

size_t StoredEntries::count() const {
    return identityOf_.size();
}

void StoredEntries::forgetIdentity(const std::string& key) {
    auto known = identityOf_.find(key);
    if (known == identityOf_.end()) return;
    if (known->second) {
        auto it = byIdentity_.find(*known->second);
        if (it != byIdentity_.end()) {
            auto& keys = it->second;
            keys.erase(std::find(keys.begin(), keys.end(), key));
            if (keys.empty()) byIdentity_.erase(it);
        }
    }
    identityOf_.erase(known);
}

void StoredEntries::remove(const std::string& key, const SaveContext& context) {
    // A removed entry's saved password goes with it.
    if (!stored_.IsEmpty() && stored_.GetType(key.c_str()) == 8) {
        // The lockbox ids are read from the entry, so this has to happen before RemoveKey takes
        // the entry away.
        CHxCab entry = stored_.GetCab(key.c_str());
        for (const char* name : {"LockboxId", "LockboxID"})
            for (const bool asText : {true, false})
                RetireLockboxEntry(StoredLockboxId(entry, name, asText), context);
    }
    stored_.RemoveKey(key.c_str());
    forgetIdentity(key);
    // Numbers at or above scan_ need no record, because the scan will still reach them.
    if (auto n = NumberOf(key); n && *n < scan_) freed_.insert(*n);
}

void StoredEntries::added(const std::string& key) {
    if (stored_.IsEmpty() || !stored_.HasKey(key.c_str())) return;
    // Dropping the old record first lets a rewritten entry change its identity without leaving its
    // key under the old one.
    forgetIdentity(key);
    std::optional<std::string> id;
    if (stored_.GetType(key.c_str()) == 8) {
        CHxCab entry = stored_.GetCab(key.c_str());
        id = identity_(entry);
    }
    if (id) byIdentity_[*id].push_back(key);
    identityOf_[key] = std::move(id);
}

// A key handed out stays a candidate until something is written under it.
std::string StoredEntries::freeKey() {
    // Keys 0 to n - 1 without gaps give n at once. With 0, 1 and 3 the count 3 is taken, and a
    // scan from 0 then yields 2.
    std::string k = DecimalKey(count());
    if (!has(k)) return k;
    while (!freed_.empty()) {
        if (!has(k = DecimalKey(*freed_.begin()))) return k;
        freed_.erase(freed_.begin());
    }
    for (;; ++scan_)
        if (!has(k = DecimalKey(scan_))) return k;
}

} // namespace settings
