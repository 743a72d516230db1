// What the "security" object's recipient and policy methods (chooseRecipientsDialog,
// getSecurityPolicies, chooseSecurityPolicy) and the documents' encryptUsingPolicy ask of the
// security-policy layer: the policy manager, its chooser, the applying of a policy, the recipient picker with its group lists, the handler chooser and the
// user's own-certificate group.  Until that layer is installed, a stand-in answers and records
// every call it is asked.
#pragma once
#include "CHxCab.h"
#include "KsValues.h"
#include "StructBuilder.h"

#include <TarvPDModelHFT.h>
#include <TarvSecurityHandler.h>

#include <memory>
#include <string>
#include <vector>

// A list of recipient groups of the permissions model.
class RecipientGroupList {
public:
    virtual ~RecipientGroupList() = default;
    virtual size_t Count() const = 0;
    // Moves the groups of other to the end of this list.
    virtual void Append(RecipientGroupList& other) = 0;
    // An array of group maps ("userEntities", "permissions"); the caller owns it.
    virtual StructureBuilder::Sequence* ToStructure(StructureBuilder::Builder& builder) const = 0;
};

class IKsPolicyServices {
public:
    virtual ~IKsPolicyServices() = default;
    virtual std::unique_ptr<RecipientGroupList> NewRecipientGroupList() = 0;
    // The handler for the operation: the one the preference names when it accepts it, else the
    // only accepting one, else the user's pick in a chooser showing the string id's text.
    virtual TarvSecurityHandlerRec* ChooseSecurityHandler(const char* operation,
                                                          const char* preference,
                                                          int32_t stringId) = 0;
    // The user's own encryption certificates of the handler as one group with every
    // permission; null when none can be made.
    virtual std::unique_ptr<RecipientGroupList>
    MakeOwnCertRecipientGroup(TarvSecurityHandlerRec* handler, bool flag) = 0;
    // Runs the picker over the options; it edits the list.  True when the user confirms.
    virtual bool RunRecipientPicker(const CHxCab& options, RecipientGroupList& groups) = 0;
    // Reloads when stale; the policies passing the filter under "0", "1", ...
    virtual CHxCab SecPolicy_PoliciesMatching(const CHxCab& filter) = 0;
    // True when the user chose a policy; its identifier goes to id.
    virtual bool SecPolicy_ChoosePolicy(const CHxCab& filter, std::string& id) = 0;
    virtual CHxCab SecPolicy_PolicyById(const std::string& id, int32_t flag) = 0;
    // Reloads when stale and applies the policy with that id to the document, with bUI, the
    // engine (or null) and the recipient groups (or null); the policy it applied goes to
    // applied, the recipients it did not know to unknown (left empty when there are none).
    virtual void SecPolicy_ApplyPolicy(TarvPDDoc doc, const std::string& id, bool ui,
                                       void* engine, const CHxCab* groups, CHxCab& applied,
                                       CHxCab& unknown) = 0;
};

// The stand-in: answers from its fields and records each call as one line in calls.
class KsPolicyStandIn : public IKsPolicyServices {
public:
    struct Group {
        std::string fullName; // of the group's one user entity
        bool allowAll = false;
    };

    // One line per call, cabinets passed as KsDescribeCab shows them.
    std::vector<std::string> calls;
    std::vector<CHxCab> policies;                // the stored policies, in order
    TarvSecurityHandlerRec* handler = nullptr;   // the handler chooser's answer
    bool ownGroup = false;                       // an own-certificate group can be made
    std::vector<Group> picked;                   // what the user adds in the picker
    bool confirm = false;                        // the picker's answer
    std::string chosen;                          // the chooser's pick ("" none)
    CHxCab unknownRecipients{nullptr};           // what applying a policy reports

    // Back to no policies, no handler, no own group, nothing picked, cancel, no calls.
    void Reset();

    std::unique_ptr<RecipientGroupList> NewRecipientGroupList() override;
    TarvSecurityHandlerRec* ChooseSecurityHandler(const char* operation, const char* preference,
                                                  int32_t stringId) override;
    std::unique_ptr<RecipientGroupList> MakeOwnCertRecipientGroup(TarvSecurityHandlerRec* handler,
                                                                  bool flag) override;
    bool RunRecipientPicker(const CHxCab& options, RecipientGroupList& groups) override;
    CHxCab SecPolicy_PoliciesMatching(const CHxCab& filter) override;
    bool SecPolicy_ChoosePolicy(const CHxCab& filter, std::string& id) override;
    CHxCab SecPolicy_PolicyById(const std::string& id, int32_t flag) override;
    void SecPolicy_ApplyPolicy(TarvPDDoc doc, const std::string& id, bool ui, void* engine,
                               const CHxCab* groups, CHxCab& applied, CHxCab& unknown) override;
};

// The services in use (the process's stand-in unless one was installed).
IKsPolicyServices& KsPolicyServices();
KsPolicyStandIn& KsPolicyStandInServices();
// Installs services (null: the stand-in again); answers the earlier ones.
IKsPolicyServices* SetKsPolicyServices(IKsPolicyServices* services);

// A copy of the sub-cabinet under key (empty when there is none).
CHxCab KsCopyOfSubCab(const CHxCab& cab, const char* key);

// The text or 8-bit string under key as UTF-8, or "".
std::string KsCabText(const CHxCab& cab, const char* key);

// "{key=value ...}" in the cabinet's order: texts quoted, atoms by name, cabinets nested.
std::string KsDescribeCab(const CHxCab& cab);

// The "security" object's recipient and policy methods, added to an object of class "Security".
void KsDefineRecipientMethods(const CKs::Object& security);
