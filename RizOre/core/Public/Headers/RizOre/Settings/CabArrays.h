// Lists in the host's preferences: the numbered list (rewritten whole, keys "0", "1", ...
// without gaps), the set (merged entry by entry into what is stored, by the elements' import
// states) and the security-policy list (entries of the security-policy store).
#pragma once
#include "RizOre/Settings/CabSettings.h"
#include "RizOre/Settings/SecPolicyStore.h"
#include "RizOre/Settings/SettingsError.h"
#include "RizOre/Settings/SettingsText.h"
#include "RizOre/Settings/StoredEntries.h"

#include <string>
#include <vector>

namespace settings {
std::string DecimalKey(size_t n);
bool IsDecimalKey(const std::string& key);
// Whether anything was written under key by a save into cab.
inline bool Wrote(const CHxCab& cab, const std::string& key) {
    return !cab.IsEmpty() && cab.HasKey(key.c_str());
}
// The identity of a set element: its member itemKey as exact text; nothing when the element
// is unset or the member has no value.
std::optional<std::string> ElementIdentity(const ISettingsValue* element,
                                           const std::string& itemKey);
// Gives the decimal keys, in numeric order, the names "0", "1", ...; other keys stay.
void RenumberDecimalKeys(CHxCab& stored);
} // namespace settings

template <class CabT, class T> class CabTypedArraySetting : public TypedArraySetting<T>,
                                                           public CabKey {
public:
    explicit CabTypedArraySetting(const std::string& key) : CabKey(8, key) {}
    ISettingsValue* appendNew() override {
        return this->append(new CabT(settings::DecimalKey(this->count())));
    }
    // Rewrites the whole list when any element writes; an element that writes nothing takes
    // no number.
    void save(CHxCab& parent, const settings::SaveContext& context) override {
        if (this->state == settings::kUnset) return;
        CHxCab fresh = CHxCab::Adopt(nullptr);
        size_t n = 0;
        for (ISettingsValue* e : this->elements) {
            auto* k = dynamic_cast<CabKey*>(e);
            if (!k || !e->isSet()) continue;
            k->key = settings::DecimalKey(n);
            k->save(fresh, context);
            if (settings::Wrote(fresh, k->key)) ++n;
        }
        if (n > 0) PutSubCab(parent, key, fresh);
    }
    void load(CHxCab& parent) override {
        if (!CabHasKeyOfType(parent, key, 8)) return;
        CHxCab sub = CopySubCab(parent, key);
        const int32_t n = sub.NumKeys();
        for (int32_t i = 0; i < n; ++i)
            this->append(new CabT(settings::DecimalKey(static_cast<size_t>(i))))->load(sub);
    }
};

template <class CabT, class T> class CabTypedSetSetting : public TypedArraySetting<T>,
                                                         public CabKey {
public:
    CabTypedSetSetting(const std::string& key, std::string storedKey, std::string itemKey)
        : CabKey(8, key), storedKey(std::move(storedKey)), itemKey(std::move(itemKey)) {}
    ISettingsValue* appendNew() override {
        return this->append(new CabT(settings::DecimalKey(this->count())));
    }
    // The name of the key at an index of the stored keys.
    virtual std::string keyAt(const std::vector<std::string>& keys, size_t index) const {
        return keys[index];
    }
    // The decimal count of keys when free, else the lowest free decimal key.
    virtual std::string newKey(settings::StoredEntries& stored, size_t,
                               const ISettingsValue*) const {
        return stored.freeKey();
    }
    // Merges the elements into the stored entries by their import states; each element costs
    // the same however many entries are stored.
    void save(CHxCab& parent, const settings::SaveContext& context) override {
        if (this->state == settings::kUnset) return;
        // A list already stored is changed where it is (no copy of a long list, its place
        // among the parent's keys kept); a new one is put in at the end.
        const bool inPlace = CabHasKeyOfType(parent, key, 8);
        CHxCab stored = inPlace ? parent.GetCab(key.c_str()) : CHxCab::Adopt(nullptr);
        settings::StoredEntries entries(stored, settings::TextIdentity(storedKey));
        bool numeric = true, removed = false;
        for (size_t i = 0; i < this->elements.size(); ++i) {
            ISettingsValue* e = this->elements[i];
            auto* k = dynamic_cast<CabKey*>(e);
            if (!k || !e->isSet()) continue;
            std::string at;
            if (auto identity = settings::ElementIdentity(e, itemKey)) at = entries.find(*identity);
            if (!at.empty() && (e->state == settings::kReplace || e->state == settings::kDelete)) {
                entries.remove(at, context);
                removed = true;
            }
            if (at.empty()) at = newKey(entries, i, e);
            k->key = at;
            if (!settings::IsDecimalKey(at)) numeric = false;
            if (e->state != settings::kDelete && !entries.has(at)) {
                k->save(stored, context);
                entries.added(at);
            }
        }
        if ((stored.IsEmpty() || stored.NumKeys() == 0) && !removed) return;
        if (numeric && removed) settings::RenumberDecimalKeys(stored);
        if (inPlace) return;
        stored.EnsureCab();
        PutSubCab(parent, key, stored);
    }
    void load(CHxCab& parent) override {
        if (!CabHasKeyOfType(parent, key, 8)) return;
        CHxCab sub = CopySubCab(parent, key);
        const std::vector<std::string> keys = sub.Keys();
        for (size_t i = 0; i < keys.size(); ++i)
            this->append(new CabT(keyAt(keys, i)))->load(sub);
    }

    std::string storedKey;
    std::string itemKey;
};

namespace settings {
// One element of a policy list, already saved: its policy data, handler and name.
struct PolicyElement {
    ISettingsValue* element;
    CHxCab& data;
    IContainerSetting& container;
};
// Removes, adds and marks the policy of an element in the store by its import state; the
// failure of one policy is answered as its name, after the others went on.
void SavePolicy(ISecPolicyStore& store, const PolicyElement& p);
// The store's policies of handler and category, as a cabinet keyed "0", "1", ....
CHxCab QueryPolicies(ISecPolicyStore& store, TarvAtom handler, int32_t category);
} // namespace settings

template <class CabP, class P> class CabSecurityPolicyArray : public TypedArraySetting<P>,
                                                             public CabKey {
public:
    CabSecurityPolicyArray(const std::string& key, TarvAtom handler, int32_t category)
        : CabKey(8, key), handler(handler), category(category) {}
    ISettingsValue* appendNew() override {
        return this->append(new CabP(settings::DecimalKey(this->count())));
    }
    // Every element goes to the store; the policies that failed are named in one error at
    // the end.
    void save(CHxCab&, const settings::SaveContext& context) override {
        if (this->state == settings::kUnset) return;
        ISecPolicyStore* store = SecPolicy_GetStore();
        if (!store) return;
        std::vector<std::string> failed;
        for (ISettingsValue* e : this->elements) {
            auto* k = dynamic_cast<CabKey*>(e);
            auto* c = dynamic_cast<IContainerSetting*>(e);
            if (!k || !c) continue;
            k->key = "temp";
            CHxCab holder = CHxCab::Adopt(nullptr);
            k->save(holder, context);
            if (!settings::Wrote(holder, "temp")) continue;
            CHxCab data = CopySubCab(holder, "temp");
            try {
                settings::SavePolicy(*store, {e, data, *c});
            } catch (...) {
                failed.push_back("security policy \"" + settings::TextUTF8Of(c->getMember("Name")) +
                                 "\"");
            }
        }
        settings::ReportNotStored(failed, context);
    }
    void load(CHxCab&) override {
        ISecPolicyStore* store = SecPolicy_GetStore();
        if (!store) return;
        CHxCab matches = settings::QueryPolicies(*store, handler, category);
        const int32_t n = matches.NumKeys();
        for (int32_t i = 0; i < n; ++i)
            this->append(new CabP(settings::DecimalKey(static_cast<size_t>(i))))->load(matches);
    }

    TarvAtom handler;
    int32_t category;
};
