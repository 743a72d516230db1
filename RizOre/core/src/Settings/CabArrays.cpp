#include "RizOre/Settings/CabArrays.h"

#include "RizOre/Settings/SettingsError.h"

#include "CHxDate.h"
#include "Jq_MemImpl.h"

#include <algorithm>
#include <stdexcept>
#include <set>
#include <utility>

namespace {
ISecPolicyStore* gPolicyStore = nullptr;
} // namespace

ISecPolicyStore* SecPolicy_GetStore() {
    return gPolicyStore;
}

ISecPolicyStore* SetSecPolicyStore(ISecPolicyStore* store) {
    ISecPolicyStore* old = gPolicyStore;
    gPolicyStore = store;
    return old;
}

namespace settings {

std::string DecimalKey(size_t n) {
    return std::to_string(n);
}

bool IsDecimalKey(const std::string& key) {
    return !key.empty() && key.find_first_not_of("0123456789") == std::string::npos;
}

std::string MatchStoredEntry(const ISettingsValue* element, const CHxCab& stored,
                             const std::string& storedKey, const std::string& itemKey) {
    auto* c = dynamic_cast<const IContainerSetting*>(element);
    if (!c || !c->isSet() || stored.IsEmpty()) return {};
    const SettingMemberDesc* m = c->findMember(itemKey);
    if (!m || !m->value) return {};
    const CHxText identity = m->value->toText();
    const int32_t n = stored.NumKeys();
    for (int32_t i = 0; i < n; ++i) {
        const char* name = stored.GetKeyAt(i);
        if (!name || stored.GetType(name) != 8) continue;
        CHxCab entry = stored.GetCab(name);
        CHxText text = entry.GetText(storedKey.c_str());
        const bool equal = text.Text() && text.CompareExact(identity) == 0;
        text.Detach();
        entry.Detach();
        if (equal) return name;
    }
    return {};
}

std::string FreeDecimalKey(const CHxCab& stored) {
    const size_t count = stored.IsEmpty() ? 0 : static_cast<size_t>(stored.NumKeys());
    std::string k = DecimalKey(count);
    if (!Wrote(stored, k)) return k;
    for (size_t n = 0;; ++n)
        if (!Wrote(stored, k = DecimalKey(n))) return k;
}

void RenumberDecimalKeys(CHxCab& stored) {
    if (stored.IsEmpty()) return;
    std::vector<std::string> keys, all;
    for (int32_t i = 0, n = stored.NumKeys(); i < n; ++i) {
        const char* k = stored.GetKeyAt(i);
        if (!k) continue;
        all.emplace_back(k);
        if (IsDecimalKey(k)) keys.emplace_back(k);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        std::string_view x(a), y(b);
        x.remove_prefix(std::min(x.find_first_not_of('0'), x.size()));
        y.remove_prefix(std::min(y.find_first_not_of('0'), y.size()));
        return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    // First out of the way under names no decimal key can have, then into place.
    std::set<std::string> taken(all.begin(), all.end());
    std::vector<std::string> parked;
    for (const std::string& k : keys) {
        std::string temp = "renumber-" + k;
        while (taken.count(temp))
            temp += "_";
        taken.insert(temp);
        stored.RenameKey(k.c_str(), temp.c_str());
        parked.push_back(temp);
    }
    for (size_t j = 0; j < parked.size(); ++j)
        stored.RenameKey(parked[j].c_str(), DecimalKey(j).c_str());
}

void SavePolicy(ISecPolicyStore& store, const PolicyElement& p) {
    const uint32_t st = p.element->state;
    auto* handler = dynamic_cast<HxAtomSetting*>(p.container.getMember("Handler"));
    auto* name = dynamic_cast<TextSetting*>(p.container.getMember("Name"));
    std::string id;
    const bool exists = store.SecPolicy_NameExists(handler ? handler->getValue() : kTarvNullAtom,
                                                   name ? name->getValue() : CHxText("", 0), &id);
    if (exists) {
        if (st != kReplace && st != kDelete) return;
        store.SecPolicy_Delete(id);
    }
    if (st != kSet && st != kReplace) return;
    p.data.EnsureCab();
    p.data.PutInt("SP_Category", 2);
    CHxDate now;
    now.SetToCurrent();
    char* date = now.Format(2);
    CHxText when(date ? date : "", 0);
    Jq_MemFree(date);
    p.data.PutText("SP_ModifiedDate", when.Text());
    id.clear();
    store.SecPolicy_CreatePolicy(p.data, &id);
    if (auto* fav = dynamic_cast<BoolSetting*>(p.container.getMember("Fav")); fav && fav->isSet())
        store.SecPolicy_SetFavorite(id, fav->getValue() != 0);
}

CHxCab QueryPolicies(ISecPolicyStore& store, TarvAtom handler, int32_t category) {
    CHxCab query;
    query.PutAtom("SP_Handler", handler);
    query.PutInt("SP_Category", category);
    return CHxCab::Attach(store.SecPolicy_GetPolicies(query));
}


} // namespace settings

void ISecPolicyStore::SecPolicy_UpdatePolicy(const std::string&, const CHxCab&) {
    throw std::runtime_error("the policy store cannot replace policies");
}

void ISecPolicyStore::SecPolicy_ApplyToDocument(const std::string&, TarvPDDoc, bool) {
    throw std::runtime_error("the policy store cannot apply policies");
}
