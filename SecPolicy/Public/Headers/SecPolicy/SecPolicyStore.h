// The security-policy store: the registered policy handlers and the set of every policy they
// hand out, with the user's favourite marks merged in from the preferences.  A policy is a
// host cabinet of "SP_" keys ("SP_Id", "SP_Handler", "SP_Name", "SP_Category", ...).
#pragma once
#include "SecPolicy/SPHandlerProcs.h"

#include "CHxCab.h"
#include "CHxPathName.h"
#include "CHxText.h"
#include "CSubPluginPrefs.h"
#include "Errors.h"
#include "ErrorsSecPolicy.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// One policy of the set: a shared handle on the policy's cabinet.  Made from a cabinet, it
// holds a copy; copies of the handle share the one cabinet.
class CSecurityPolicy {
public:
    struct Shared {
        virtual ~Shared() = default;
        CHxCab cab;
    };
    CSecurityPolicy() = default;
    explicit CSecurityPolicy(TarvCab cab);
    CHxCab& Cab() const { return shared_->cab; }

private:
    std::shared_ptr<Shared> shared_;
};

class CSecPolicyStore {
public:
    std::map<TarvAtom, SPHandlerProcs*> handlers;      // not owned, by atom
    std::map<std::string, CSecurityPolicy> policies;   // by "SP_Id", byte order
    bool notLoaded = true;
};

// The process's store and the "Security" preferences, made on first use; the sub-plug-in's
// global state owns both.
CSecPolicyStore& SecPolicy_GetPolicyStore();
CSecPolicyPrefs& SecPolicy_GetPrefs();

bool SecPolicy_RegisterHandler(SPHandlerProcs* record);
void SecPolicy_UnregisterHandler(SPHandlerProcs* record);

void SecPolicy_ReloadPolicies(CSecPolicyStore& store, bool showErrors);
// Copies of the visible policies passing the filter ("SP_IsFavorite", "SP_Handler",
// "SP_Category", "SP_Target"), under "0", "1", ...; the caller owns the result.
CHxCab SecPolicy_GetPolicies(CSecPolicyStore& store, const CHxCab& filter);
bool SecPolicy_NameExists(CSecPolicyStore& store, TarvAtom handler, const CHxText& name,
                          std::string* id);
bool SecPolicy_IsFavorite(CSecPolicyStore& store, const std::string& id);
void SecPolicy_SetFavorite(CSecPolicyStore& store, const std::string& id, bool favorite);
CHxCab SecPolicy_DescribePolicy(CSecPolicyStore& store, const std::string& id, int32_t op);
void SecPolicy_CreatePolicy(CSecPolicyStore& store, CHxCab& policy, std::string* id);
void SecPolicy_UpdatePolicy(CSecPolicyStore& store, const CHxCab& policy);
void SecPolicy_Delete(CSecPolicyStore& store, const std::string& id);
SPHandlerProcs* SecPolicy_HandlerFor(CSecPolicyStore& store, const std::string& id);
// The first handler, in atom order, that reserves the identifier; null when none does.
SPHandlerProcs* SecPolicy_FindReservingHandler(CSecPolicyStore& store, const std::string& id);
// The stored policy of that identifier (without loading), or null.
CHxCab* SecPolicy_Find(CSecPolicyStore& store, const std::string& id);
// A copy of the stored policy of that identifier, the store loaded first; general_error when
// there is none.
CHxCab SecPolicy_GetPolicyCopy(CSecPolicyStore& store, const std::string& id);

void SecPolicy_LoadFavorites(CSecPolicyPrefs& prefs, CHxCab& out);
// Entries of kept (favourites of policies whose handler failed in this reload) are written
// after those of the set.
void SecPolicy_SaveFavorites(CSecPolicyStore& store, const std::vector<CHxCab>& kept = {});
// The favourites entry of a policy: "Id", "Name", "Handler", "IsFavorite".
CHxCab SecPolicyToInfoCab(const CHxCab& policy);

// The policy file: "Qvkline:SP_Path", else "security-policy.tarvdata" in the user's security
// folder.
void SecPolicy_PolicyFilePath(CSecPolicyPrefs& prefs, CHxPathName& out);

// The handler's context (its GetContext, else null).
void* SecPolicy_HandlerContext(const SPHandlerProcs* record);
// Throws the handler's failure for a non-zero result.
void SecPolicy_ThrowHandlerError(const SPHandlerProcs* record, void* context, int32_t result);

// The global state (store and preferences) goes away at unload.
void SecPolicy_DestroyStore();
