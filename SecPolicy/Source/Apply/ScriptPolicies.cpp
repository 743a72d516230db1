// The policies as the scripting layer reaches them ("getSecurityPolicies",
// "chooseSecurityPolicy", "encryptUsingPolicy"): through the store and the apply operation.
// What belongs to other subsystems (recipient groups, the handler chooser, the recipient
// picker) stays with the services installed before.
#include "SecPolicy/SecPolicyApply.h"
#include "SecPolicy/SecPolicyStartup.h"

#include "PolicyCabs.h"
#include "PolicyStudio.h"

#include "KsErrors.h"
#include "KsRecipients.h"

namespace {

class StorePolicies : public IKsPolicyServices {
public:
    explicit StorePolicies(IKsPolicyServices& others) : others_(others) {}

    std::unique_ptr<RecipientGroupList> NewRecipientGroupList() override {
        return others_.NewRecipientGroupList();
    }
    TarvSecurityHandlerRec* ChooseSecurityHandler(const char* operation, const char* preference,
                                                  int32_t stringId) override {
        return others_.ChooseSecurityHandler(operation, preference, stringId);
    }
    std::unique_ptr<RecipientGroupList>
    MakeOwnCertRecipientGroup(TarvSecurityHandlerRec* handler, bool flag) override {
        return others_.MakeOwnCertRecipientGroup(handler, flag);
    }
    bool RunRecipientPicker(const CHxCab& options, RecipientGroupList& groups) override {
        return others_.RunRecipientPicker(options, groups);
    }
    CHxCab SecPolicy_PoliciesMatching(const CHxCab& filter) override {
        return SecPolicy_GetPolicies(SecPolicy_GetPolicyStore(), filter);
    }
    bool SecPolicy_ChoosePolicy(const CHxCab& filter, std::string& id) override {
        return SecPolicy_ChooseForScript(filter, id);
    }
    CHxCab SecPolicy_PolicyById(const std::string& id, int32_t) override {
        CSecPolicyStore& store = SecPolicy_GetPolicyStore();
        if (store.notLoaded) SecPolicy_ReloadPolicies(store, false);
        if (CHxCab* policy = SecPolicy_Find(store, id)) return CHxCab(policy->Cab());
        throw KsErrorException(kTarvKsScriptGeneral, "No such security policy");
    }
    void SecPolicy_ApplyPolicy(TarvPDDoc doc, const std::string& id, bool ui, void* engine,
                               const CHxCab* groups, CHxCab& applied, CHxCab& unknown) override {
        CSecPolicyStore& store = SecPolicy_GetPolicyStore();
        if (store.notLoaded) SecPolicy_ReloadPolicies(store, false);
        CHxCab rejected, working;
        rejected.EnsureCab();
        working.EnsureCab();
        SecPolicy_ApplyToDocument(store, id.c_str(), doc, ui ? 1 : 0, engine, groups, &rejected,
                                  &working);
        applied = working;
        if (rejected.HasKey("SP_BadRecipients"))
            unknown = CHxCab(secpolicy::SubCab(rejected, "SP_BadRecipients"));
    }

private:
    IKsPolicyServices& others_;
};

IKsPolicyServices* gBefore = nullptr;
std::unique_ptr<StorePolicies> gServices;

} // namespace

bool SecPolicy_ChooseForScript(const CHxCab& options, std::string& id) {
    return secpolicy::SecPolicy_ChoosePolicyDialog(nullptr, options, &id) == 1;
}

void InstallScriptPolicies() {
    if (gServices) return;
    gServices = std::make_unique<StorePolicies>(KsPolicyServices());
    gBefore = SetKsPolicyServices(gServices.get());
}

void RemoveScriptPolicies() {
    if (!gServices) return;
    SetKsPolicyServices(gBefore);
    gBefore = nullptr;
    gServices.reset();
}
