// The security-policy store as the settings store uses it: the process-wide set of password
// and certificate policies, reached through SecPolicy_GetStore.  Until the policy layer is in
// place a store is handed in with SetSecPolicyStore (tests hand in an in-memory one).
#pragma once
#include "CHxCab.h"
#include "CHxText.h"

#include <TarvBase.h>
#include <TarvPDModelHFT.h>

#include <string>

class ISecPolicyStore {
public:
    virtual ~ISecPolicyStore() = default;
    // Copies of the policies that pass the filter ("SP_Handler" atom, "SP_Category" integer),
    // under the keys "0", "1", ... in the store's order; the caller owns the cabinet.
    virtual TarvCab SecPolicy_GetPolicies(const CHxCab& filter) = 0;
    // True when a policy of the handler has the name; its "SP_Id" goes to id.
    virtual bool SecPolicy_NameExists(TarvAtom handler, const CHxText& name, std::string* id) = 0;
    // Stores a new policy; its fresh "SP_Id" goes to id.
    virtual void SecPolicy_CreatePolicy(const CHxCab& policy, std::string* id) = 0;
    virtual void SecPolicy_Delete(const std::string& id) = 0;
    // Replaces the stored policy of that "SP_Id" with the policy (a store that cannot raises).
    virtual void SecPolicy_UpdatePolicy(const std::string& id, const CHxCab& policy);
    // Applies the policy of that "SP_Id" to the document, handing allowUI on to its handler
    // as "SP_AllowUI" (a store that cannot raises).
    virtual void SecPolicy_ApplyToDocument(const std::string& id, TarvPDDoc doc, bool allowUI);
    virtual void SecPolicy_SetFavorite(const std::string& id, bool favorite) = 0;
};

// The store in use, or null when there is none.
ISecPolicyStore* SecPolicy_GetStore();
// Hands in the store in use (null: none); answers the earlier one.
ISecPolicyStore* SetSecPolicyStore(ISecPolicyStore* store);
