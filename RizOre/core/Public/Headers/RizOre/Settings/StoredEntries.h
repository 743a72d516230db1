// The entries of a stored list while a list is merged into it: the keys in order, each entry's
// identity, and the free decimal keys, so that finding, removing and adding an entry cost the
// same however long the list is.
#pragma once
#include "RizOre/Settings/SaveContext.h"

#include "CHxCab.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace settings {

class StoredEntries {
public:
    // An entry's identity, or nothing when the entry has none (it never matches).
    using Identity = std::function<std::optional<std::string>(const CHxCab& entry)>;

    // stored is the working cabinet (not owned), read once here.
    StoredEntries(CHxCab& stored, Identity identity);

    // The first key, in the cabinet's order, whose entry has this identity; empty when none.
    std::string find(const std::string& identity) const;
    bool has(const std::string& key) const;
    size_t count() const;
    // Removes the entry under key from the cabinet, retiring the lockbox entries it names
    // ("LockboxId", "LockboxID") as the save's context says.
    void remove(const std::string& key, const SaveContext& context);
    // After something was written under key: learns the entry's identity.
    void added(const std::string& key);
    // The decimal count of keys when free, else the lowest free decimal key.
    std::string freeKey();

private:
    void forgetIdentity(const std::string& key);

    CHxCab& stored_;
    Identity identity_;
    // Keys of each identity in the cabinet's order (new keys go last, as the host puts them).
    std::unordered_map<std::string, std::vector<std::string>> byIdentity_;
    std::unordered_map<std::string, std::optional<std::string>> identityOf_;
    // Every decimal number below scan_ is held or in freed_.
    std::set<size_t> freed_;
    size_t scan_ = 0;
};

// An entry's identity from the text under one of its keys (the host text's units, compared
// exactly).
StoredEntries::Identity TextIdentity(std::string key);
// The exact units of a host text, as the identity texts of StoredEntries.
std::string IdentityOf(const CHxText& text);

} // namespace settings
