// The policy store's handler table and the operations on the set of policies.
#include "SecPolicy/SecPolicyStore.h"

#include "CaughtFailure.h"
#include "PolicyCabs.h"
#include "StoreMessages.h"

#include "AlertRecord.h"

#include <HxUtil/Exception.h>

#include <algorithm>
#include <vector>

using namespace secpolicy;

namespace {

// Keeps the registered handlers by atom and the loaded policies by id in one store. The first
// operation that needs policies loads them: a reload asks the handlers for theirs, merges in the
// saved favourite marks and writes the marks back. Creating, updating and deleting go to the
// handler first, and the store changes only after that call has come back without failure. A
// failing result becomes an exception, with the handler's own message where it gives one.
SPHandlerProcs* HandlerOf(CSecPolicyStore& store, TarvAtom atom) {
    auto it = store.handlers.find(atom);
    return it == store.handlers.end() ? nullptr : it->second;
}

void EnsureLoaded(CSecPolicyStore& store) {
    if (store.notLoaded) SecPolicy_ReloadPolicies(store, false);
}

// The caller's line goes into the error, so it points at the operation and not at this helper.
CHxCab& StoredOrThrow(CSecPolicyStore& store, const std::string& id, int32_t line) {
    CHxCab* policy = SecPolicy_Find(store, id);
    if (!policy) throw general_error(kIdsPolicyNotFound, kSource, line);
    return *policy;
}

SPHandlerProcs* HandlerOrThrow(CSecPolicyStore& store, const CHxCab& policy, int32_t line) {
    SPHandlerProcs* h = HandlerOf(store, policy.GetAtom("SP_Handler", 0));
    if (!h) throw general_error(kIdsHandlerNotFound, kSource, line);
    return h;
}

void AlertRetrievingFailed() {
    CAlertRecord a;
    AlertInit(a);
    AlertSetTitleFromID(a, kIdsAlertTitle);
    AlertSetMessageFromID(a, kIdsRetrievingPolicies);
    AlertUseButton(a, 1);
    AlertShowAndRelease(a, nullptr);
}

// Collects every handler's policies, in atom order; a handler that fails adds none.  The
// atoms of the handlers that failed go to failed.
CHxCab CollectPolicies(CSecPolicyStore& store, bool showErrors, std::vector<TarvAtom>& failed) {
    CHxCab collected;
    collected.EnsureCab();
    for (auto& [atom, h] : store.handlers) {
        // A handler without GetPolicies is no failure, so its atom does not go to failed and
        // Rebuild keeps no entries for it.
        if (!h || !h->GetPolicies) continue;
        TarvCab yielded = nullptr;
        int32_t r = h->GetPolicies(SecPolicy_HandlerContext(h), &yielded);
        // Adopted before r is looked at, so that a cabinet yielded along with an error is released
        // too.
        CHxCab owned = CHxCab::Adopt(yielded);
        if (r != 0) {
            failed.push_back(atom);
            if (showErrors) AlertRetrievingFailed();
            continue;
        }
        for (int32_t i = 0, n = owned.NumKeys(); i < n; ++i) {
            int16_t type = 0;
            const char* key = owned.GetKeyAt(i, &type);
            if (key && type == kTarvCabCab) Append(collected, SubCab(owned, key));
        }
    }
    return collected;
}

// Builds the policies anew, then lays the saved marks over them. Saving comes last because it
// rewrites the whole preference from the store, so the old entries must have been read by then.
void Rebuild(CSecPolicyStore& store, bool showErrors) {
    store.policies.clear();
    std::vector<TarvAtom> failed;
    CHxCab collected = CollectPolicies(store, showErrors, failed);
    for (int32_t i = 0, n = collected.NumKeys(); i < n; ++i) {
        CHxCab entry;
        collected.DetachCab(std::to_string(i).c_str(), entry);
        if (entry.IsEmpty() || !entry.HasKey("SP_Id")) continue;
        const std::string id = StringOf(entry, "SP_Id");
        // emplace keeps the first policy of an id, so for a duplicate the handler that comes first
        // in atom order wins.
        store.policies.emplace(id, CSecurityPolicy(entry.Cab()));
    }
    CHxCab favorites;
    SecPolicy_LoadFavorites(SecPolicy_GetPrefs(), favorites);
    std::map<std::string, bool> marks; // the first entry of each "Id"
    std::vector<CHxCab> keptEntries;   // entries of handlers that failed now
    for (int32_t i = 0, n = favorites.NumKeys(); i < n; ++i) {
        int16_t type = 0;
        const char* key = favorites.GetKeyAt(i, &type);
        if (!key || type != kTarvCabCab) continue;
        CHxCab entry = CHxCab::Borrow(SubCab(favorites, key));
        if (!entry.HasKey("Id")) continue;
        const std::string id = StringOf(entry, "Id");
        marks.emplace(id, entry.GetBool("IsFavorite", false));
        TarvAtom handler = entry.GetAtom("Handler", 0);
        // An entry of a failed handler has no policy in the store to be saved from; without this
        // copy the save below would drop the user's mark.
        if (!store.policies.count(id) &&
            std::find(failed.begin(), failed.end(), handler) != failed.end())
            keptEntries.emplace_back(entry.Cab());
    }
    for (auto& [id, policy] : store.policies) {
        CHxCab& cab = policy.Cab();
        // A saved mark wins over the handler's own value. Without either, only category 0 starts
        // as a favourite; a missing category reads as 2 and stays unmarked.
        auto mark = marks.find(id);
        if (mark != marks.end())
            cab.PutBool("SP_IsFavorite", mark->second);
        else if (!cab.HasKey("SP_IsFavorite") && cab.GetInt("SP_Category", 2) == 0)
            cab.PutBool("SP_IsFavorite", true);
    }
    SecPolicy_SaveFavorites(store, keptEntries);
}

// Each filter key narrows the result only when present, so an empty filter passes every policy
// that is neither temporary nor hidden. Defaults count in the comparison: a policy without
// "SP_Category" matches a filter asking for 2.
bool Passes(const CHxCab& policy, const CHxCab& filter) {
    if (policy.GetBool("SP_IsTemporary", false) || policy.GetBool("SP_IsHidden", false))
        return false;
    if (filter.HasKey("SP_IsFavorite") &&
        policy.GetBool("SP_IsFavorite", false) != filter.GetBool("SP_IsFavorite", false))
        return false;
    if (filter.HasKey("SP_Handler") &&
        policy.GetAtom("SP_Handler", 0) != filter.GetAtom("SP_Handler", 0))
        return false;
    if (filter.HasKey("SP_Category") &&
        policy.GetInt("SP_Category", 2) != filter.GetInt("SP_Category", 2))
        return false;
    if (filter.HasKey("SP_Target") &&
        policy.GetInt("SP_Target", 0) != filter.GetInt("SP_Target", 0))
        return false;
    return true;
}

} // namespace

CSecurityPolicy::CSecurityPolicy(TarvCab cab) : shared_(std::make_shared<Shared>()) {
    shared_->cab = cab;
    shared_->cab.EnsureCab();
}

bool SecPolicy_RegisterHandler(SPHandlerProcs* record) {
    try {
        if (!record) return false;
        // The table keeps the pointer, so the record must live until it is unregistered.
        SecPolicy_GetPolicyStore().handlers.emplace(record->handler, record);
        return true;
    } catch (...) {
        return false;
    }
}

void SecPolicy_UnregisterHandler(SPHandlerProcs* record) {
    try {
        if (record) SecPolicy_GetPolicyStore().handlers.erase(record->handler);
    } catch (...) {
        LogCaughtFailure("SecPolicyStore", __LINE__, "unregistering the handler");
    }
}

const SecPolicyProcTable& SecPolicyProcs() {
    static const SecPolicyProcTable table{nullptr, &SecPolicy_RegisterHandler,
                                          &SecPolicy_UnregisterHandler};
    return table;
}

void* SecPolicy_HandlerContext(const SPHandlerProcs* record) {
    return record && record->GetContext ? record->GetContext() : nullptr;
}

// notLoaded is cleared only after Rebuild has returned, so after a failed first load the next
// operation tries again. A ChainedException becomes the cause of the retrieving error; other types
// pass through as they are.
void SecPolicy_ReloadPolicies(CSecPolicyStore& store, bool showErrors) {
    try {
        Rebuild(store, showErrors);
        store.notLoaded = false;
    } catch (const HxUtil::ChainedException& e) {
        general_error failed(kIdsRetrievingPolicies, kSource, __LINE__);
        failed.SetCause(e);
        throw failed;
    }
}

// Does not load the policies itself, so a null can also mean that nothing is loaded yet. The
// pointer leads into the store and must not be kept over an erase or a reload.
CHxCab* SecPolicy_Find(CSecPolicyStore& store, const std::string& id) {
    auto it = store.policies.find(id);
    return it == store.policies.end() ? nullptr : &it->second.Cab();
}

CHxCab SecPolicy_GetPolicyCopy(CSecPolicyStore& store, const std::string& id) {
    EnsureLoaded(store);
    return CHxCab(StoredOrThrow(store, id, __LINE__).Cab());
}

CHxCab SecPolicy_GetPolicies(CSecPolicyStore& store, const CHxCab& filter) {
    // Outside the try, because SecPolicy_ReloadPolicies already wraps its errors and a second
    // wrapping would repeat the same message.
    EnsureLoaded(store);
    try {
        CHxCab out;
        out.EnsureCab();
        int32_t k = 0;
        for (auto& [id, policy] : store.policies)
            if (Passes(policy.Cab(), filter))
                PutCabCopy(out, std::to_string(k++).c_str(), policy.Cab().Cab());
        return out;
    } catch (const HxUtil::ChainedException& e) {
        general_error failed(kIdsRetrievingPolicies, kSource, __LINE__);
        failed.SetCause(e);
        throw failed;
    }
}

// Compares names within one handler only; an empty name matches nothing. id may be null, and
// otherwise gets the id of the first match.
bool SecPolicy_NameExists(CSecPolicyStore& store, TarvAtom handler, const CHxText& name,
                          std::string* id) {
    EnsureLoaded(store);
    for (auto& [key, policy] : store.policies) {
        const CHxCab& cab = policy.Cab();
        if (cab.GetAtom("SP_Handler", 0) != handler) continue;
        CHxText stored = TextOf(cab, "SP_Name");
        if (stored.IsEmpty() || name.IsEmpty() || stored.Compare(name) != 0) continue;
        if (id) *id = key;
        return true;
    }
    return false;
}

bool SecPolicy_IsFavorite(CSecPolicyStore& store, const std::string& id) {
    EnsureLoaded(store);
    return StoredOrThrow(store, id, __LINE__).GetBool("SP_IsFavorite", false);
}

void SecPolicy_SetFavorite(CSecPolicyStore& store, const std::string& id, bool favorite) {
    EnsureLoaded(store);
    StoredOrThrow(store, id, __LINE__).PutBool("SP_IsFavorite", favorite);
    SecPolicy_SaveFavorites(store);
}

CHxCab SecPolicy_DescribePolicy(CSecPolicyStore& store, const std::string& id, int32_t op) {
    EnsureLoaded(store);
    CHxCab& policy = StoredOrThrow(store, id, __LINE__);
    SPHandlerProcs* h = HandlerOrThrow(store, policy, __LINE__);
    if (!h->DescribePolicy) throw general_error(kIdsNotSupported, kSource, __LINE__);
    void* context = SecPolicy_HandlerContext(h);
    CHxCab out;
    out.EnsureCab();
    int32_t r = h->DescribePolicy(context, policy.Cab(), op, out.Cab());
    SecPolicy_ThrowHandlerError(h, context, r);
    return out;
}

void SecPolicy_CreatePolicy(CSecPolicyStore& store, CHxCab& policy, std::string* id) {
    EnsureLoaded(store);
    policy.EnsureCab();
    // The id comes from the handler; one left over from a copied policy must not reach it.
    policy.RemoveKey("SP_Id");
    SPHandlerProcs* h = HandlerOrThrow(store, policy, __LINE__);
    if (!h->AddPolicy) throw general_error(kIdsNotSupported, kSource, __LINE__);
    void* context = SecPolicy_HandlerContext(h);
    int32_t r = h->AddPolicy(context, policy.Cab());
    if (r == 1) SecPolicy_ThrowHandlerError(h, context, 1);
    // Result 2 ends the call with the store and *id untouched.
    if (r == 2) return;
    if (!policy.HasKey("SP_Id")) throw general_error(kIdsBadPolicy, kSource, __LINE__);
    const std::string newId = StringOf(policy, "SP_Id");
    // emplace would leave an existing entry as it is, so that one has to go first.
    store.policies.erase(newId);
    store.policies.emplace(newId, CSecurityPolicy(policy.Cab()));
    // New policies become favourites while fewer than ten are marked: with nine marked the new one
    // is the tenth, with ten it keeps the mark it came with.
    int favorites = 0;
    for (auto& [key, p] : store.policies)
        if (p.Cab().GetBool("SP_IsFavorite", false)) ++favorites;
    if (favorites < 10) SecPolicy_SetFavorite(store, newId, true);
    if (id) *id = newId;
}

void SecPolicy_UpdatePolicy(CSecPolicyStore& store, const CHxCab& policy) {
    EnsureLoaded(store);
    const std::string id = StringOf(policy, "SP_Id");
    CHxCab& stored = StoredOrThrow(store, id, __LINE__);
    // A policy cannot move to another handler, since the handler that holds the old one is the one
    // asked to update it.
    if (stored.GetAtom("SP_Handler", 0) != policy.GetAtom("SP_Handler", 0))
        throw HxUtil::CErr(kSource, __LINE__);
    SPHandlerProcs* h = HandlerOrThrow(store, stored, __LINE__);
    if (!h->UpdatePolicy) throw general_error(kIdsNotSupported, kSource, __LINE__);
    void* context = SecPolicy_HandlerContext(h);
    SecPolicy_ThrowHandlerError(h, context, h->UpdatePolicy(context, policy.Cab()));
    // The stored policy now stands for the new one; its description replaces it.
    CHxCab described;
    described.EnsureCab();
    if (h->DescribePolicy)
        SecPolicy_ThrowHandlerError(
            h, context, h->DescribePolicy(context, policy.Cab(), kSPDescribe, described.Cab()));
    // These two marks come from the old entry, whatever the description holds, and have to be read
    // before erase ends the life of stored.
    described.PutBool("SP_IsFavorite", stored.GetBool("SP_IsFavorite", false));
    described.PutBool("SP_IsTemporary", stored.GetBool("SP_IsTemporary", false));
    store.policies.erase(id);
    const std::string newId = StringOf(described, "SP_Id");
    store.policies.emplace(newId, CSecurityPolicy(described.Cab()));
}

void SecPolicy_Delete(CSecPolicyStore& store, const std::string& id) {
    EnsureLoaded(store);
    CHxCab& stored = StoredOrThrow(store, id, __LINE__);
    SPHandlerProcs* h = HandlerOrThrow(store, stored, __LINE__);
    if (!h->DeletePolicy) throw general_error(kIdsNotSupported, kSource, __LINE__);
    void* context = SecPolicy_HandlerContext(h);
    int32_t r = h->DeletePolicy(context, id.c_str());
    if (r == 1) SecPolicy_ThrowHandlerError(h, context, 1);
    if (r == 2) return;
    store.policies.erase(id);
}

// Asks the handlers directly, without loading policies; the first that answers 1 takes the id.
SPHandlerProcs* SecPolicy_FindReservingHandler(CSecPolicyStore& store, const std::string& id) {
    for (auto& [atom, h] : store.handlers)
        if (h && h->IsReservedPolicyId &&
            h->IsReservedPolicyId(SecPolicy_HandlerContext(h), id.c_str()) == 1)
            return h;
    return nullptr;
}

SPHandlerProcs* SecPolicy_HandlerFor(CSecPolicyStore& store, const std::string& id) {
    // A reserved id is settled before EnsureLoaded, so it resolves without a load and wins over a
    // stored policy of the same id.
    if (SPHandlerProcs* h = SecPolicy_FindReservingHandler(store, id)) return h;
    EnsureLoaded(store);
    CHxCab* policy = SecPolicy_Find(store, id);
    return policy ? HandlerOf(store, policy->GetAtom("SP_Handler", 0)) : nullptr;
}

// Returns only for 0. kind starts as result, so a handler that leaves it alone still reports the
// code it returned; without a message the general failure text is used.
void SecPolicy_ThrowHandlerError(const SPHandlerProcs* record, void* context, int32_t result) {
    if (result == 0) return;
    if (record && record->GetLastError) {
        int32_t kind = result, value = 0;
        TarvText message = nullptr;
        record->GetLastError(context, &kind, &message, &value);
        if (!message) throw sec_policy_error(kind, kIdsFailed, kSource, __LINE__);
        CHxText owned = CHxText::Adopt(message);
        CHxText text(owned);
        owned.Release(false);
        throw sec_policy_error(kind, text, kSource, __LINE__);
    }
    throw sec_policy_error(result, kIdsFailed, kSource, __LINE__);
}
