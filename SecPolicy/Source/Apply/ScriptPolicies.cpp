// The policies as the scripting layer reaches them ("getSecurityPolicies",
// "chooseSecurityPolicy", "encryptUsingPolicy"): through the store and the apply operation;
// "chooseRecipientsDialog" runs the recipient picker over a recipient list, which may start
// with the user's own certificates under the chosen handler.
#include "SecPolicy/SecPolicyApply.h"
#include "SecPolicy/SecPolicyStartup.h"

#include "PolicyCabs.h"
#include "PolicyStudio.h"
#include "PolicyWizardPanels.h"

#include "KsErrors.h"
#include "KsRecipients.h"

#include "RizOre/CRizOreCrypt.h"
#include "RizOre/RecipientList.h"

#include <RizOre/Callbacks/ChooseSecurityHandler.h>

#include "CUtil.h"

#include <HxUtil/Exception.h>

namespace {

// The picker's groups: one recipient list, a group per permission code.
class PickerGroups : public RecipientGroupList {
public:
    size_t Count() const override { return list_.GroupCount(); }
    // Only lists of this kind join; each recipient keeps its permissions.
    void Append(RecipientGroupList& other) override {
        auto* from = dynamic_cast<PickerGroups*>(&other);
        if (!from) throw HxUtil::CErr("ScriptPolicies", __LINE__);
        for (size_t i = 0; i < from->list_.size(); ++i) {
            RecipientList::IRecipient& r = from->list_.at(i);
            if (!r.HasCertificate()) continue;
            const size_t at = list_.Insert(UserEntity::FromCertificate(r.GetCertificate())).first;
            if (r.HasPermissions()) list_.SetPermissions(at, r.GetPermissions());
        }
        from->list_ = RecipientList();
    }
    StructureBuilder::Sequence* ToStructure(StructureBuilder::Builder& builder) const override {
        return list_.ToStructure(builder);
    }
    RecipientList& List() { return list_; }

private:
    mutable RecipientList list_;
};

class StorePolicies : public IKsPolicyServices {
public:
    explicit StorePolicies(IKsPolicyServices& others) : others_(others) {}

    std::unique_ptr<RecipientGroupList> NewRecipientGroupList() override {
        return std::make_unique<PickerGroups>();
    }
    TarvSecurityHandlerRec* ChooseSecurityHandler(const char* operation, const char* preference,
                                                  int32_t stringId) override {
        char text[256];
        const char* prompt = LoadResourceStringIntoBuffer(static_cast<uint16_t>(stringId), text,
                                                          sizeof text);
        return ::ChooseSecurityHandler(operation, preference, prompt ? prompt : "", true, nullptr,
                                       kTarvNullAtom, nullptr);
    }
    // Every own certificate with every permission; null when the user, told there is none,
    // cancels.
    std::unique_ptr<RecipientGroupList>
    MakeOwnCertRecipientGroup(TarvSecurityHandlerRec* handler, bool warn) override {
        std::unique_ptr<RecipientList> own = CRizOreCrypt_CollectOwnCertificates(handler, warn);
        if (!own) return nullptr;
        auto group = std::make_unique<PickerGroups>();
        group->List() = std::move(*own);
        return group;
    }
    bool RunRecipientPicker(const CHxCab& options, RecipientGroupList& groups) override {
        auto* picked = dynamic_cast<PickerGroups*>(&groups);
        if (!picked) return others_.RunRecipientPicker(options, groups);
        return secpolicy::RunRecipientPickerDialog(nullptr, options, picked->List()) == 1;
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
