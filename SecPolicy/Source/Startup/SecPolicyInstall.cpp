// What the bundle installs of the sub-plug-in: its steps, and the store in the form the
// settings export and import use it.
#include "SecPolicy/SecPolicyStartup.h"

#include "SecPolicy/SecPolicyApply.h"
#include "SecPolicy/SecPolicyStore.h"

#include "PolicyCabs.h"
#include "SecPolicySteps.h"

#include "RizOre/Settings/SecPolicyStore.h"

namespace {

class SettingsStore : public ISecPolicyStore {
public:
    TarvCab SecPolicy_GetPolicies(const CHxCab& filter) override {
        CHxCab list = ::SecPolicy_GetPolicies(SecPolicy_GetPolicyStore(), filter);
        TarvCab out = list.Handover();
        return out;
    }
    bool SecPolicy_NameExists(TarvAtom handler, const CHxText& name, std::string* id) override {
        return ::SecPolicy_NameExists(SecPolicy_GetPolicyStore(), handler, name, id);
    }
    void SecPolicy_CreatePolicy(const CHxCab& policy, std::string* id) override {
        CHxCab copy(policy.Cab());
        ::SecPolicy_CreatePolicy(SecPolicy_GetPolicyStore(), copy, id);
    }
    void SecPolicy_Delete(const std::string& id) override {
        ::SecPolicy_Delete(SecPolicy_GetPolicyStore(), id);
    }
    void SecPolicy_UpdatePolicy(const std::string& id, const CHxCab& policy) override {
        CHxCab copy(policy.Cab());
        copy.PutString("SP_Id", id.c_str());
        ::SecPolicy_UpdatePolicy(SecPolicy_GetPolicyStore(), copy);
    }
    void SecPolicy_ApplyToDocument(const std::string& id, TarvPDDoc doc, bool allowUI) override {
        ::SecPolicy_ApplyToDocument(SecPolicy_GetPolicyStore(), id.c_str(), doc, allowUI ? 1 : 0,
                                    nullptr, nullptr, nullptr, nullptr);
    }
    void SecPolicy_SetFavorite(const std::string& id, bool favorite) override {
        ::SecPolicy_SetFavorite(SecPolicy_GetPolicyStore(), id, favorite);
    }
};

SettingsStore gSettingsStore;

bool InitStep() {
    if (SecPolicy_Init() != 1) return false;
    SetSecPolicyStore(&SecPolicySettingsStore());
    InstallScriptPolicies();
    return true;
}

bool UnloadStep() {
    RemoveScriptPolicies();
    SetSecPolicyStore(nullptr);
    return SecPolicy_Unload() == 1;
}

} // namespace

ISecPolicyStore& SecPolicySettingsStore() {
    return gSettingsStore;
}

void InstallSecPolicy() {
    SetSecPolicySteps({&InitStep, &UnloadStep});
}
