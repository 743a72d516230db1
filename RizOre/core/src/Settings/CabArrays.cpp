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

std::optional<std::string> ElementIdentity(const ISettingsValue* element,
                                           const std::string& itemKey) {
    auto* c = dynamic_cast<const IContainerSetting*>(element);
    if (!c || !c->isSet()) return {};
    const SettingMemberDesc* m = c->findMember(itemKey);
    if (!m || !m->value) return {};
    return IdentityOf(m->value->toText());
}

void RenumberDecimalKeys(CHxCab& stored) {
    if (stored.IsEmpty()) return;
    const std::vector<std::string> all = stored.Keys();
    std::vector<std::string> keys;
    for (const std::string& k : all)
        if (IsDecimalKey(k)) keys.push_back(k);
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
    const bool exists = store.SecPolicy_NameExists(
        handler ? handler->getValue() : kTarvNullAtom,
        name ? name->getValue() : CHxText("", TextEncoding::PDFText), &id);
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
    CHxText when(date ? date : "", TextEncoding::PDFText);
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
    return CHxCab::Adopt(store.SecPolicy_GetPolicies(query));
}


} // namespace settings

void ISecPolicyStore::SecPolicy_UpdatePolicy(const std::string&, const CHxCab&) {
    throw std::runtime_error("the policy store cannot replace policies");
}

void ISecPolicyStore::SecPolicy_ApplyToDocument(const std::string&, TarvPDDoc, bool) {
    throw std::runtime_error("the policy store cannot apply policies");
}
