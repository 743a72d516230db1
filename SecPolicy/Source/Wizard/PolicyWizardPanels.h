// The panels of the policy wizard by kind of policy, the live security data a certificate
// policy's panels edit, and the recipient dialogs of certificate policies.
#pragma once
#include "CHxCab.h"

#include "PluginPanel.h"

#include "RizOre/CSecurityData.h"
#include "RizOre/RecipientList.h"

#include <TarvUiViewer.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace secpolicy {

// Where a kind of policy puts its panels (the wizard, after its selection panel).
class IPolicyPanelSink {
public:
    virtual ~IPolicyPanelSink() = default;
    virtual void Add(std::unique_ptr<IRtkPluginPanel> panel) = 0;
};

void STDPolicy_AddWizardPanels(IPolicyPanelSink& panels, int32_t mode, CHxCab& policy, int32_t option);
void PKIPolicy_AddWizardPanels(IPolicyPanelSink& panels, int32_t mode, CHxCab& policy, int32_t option);
// The server policy's summary panel; the option is not used.
void SecPolicy_AddRmxSummaryPanel(IPolicyPanelSink& panels, int32_t mode, CHxCab& policy, int32_t option);
// The lines of a server policy's summary, as its handler describes the policy: the name, the
// comments, then each permission text it has.
std::vector<std::string> RmxPolicySummaryRows(const CHxCab& policy);

// The security data a certificate policy's panels edit: kept in the handler data under
// "LiveSecurityData" ("SecurityData*"), read from the handler data or made fresh from
// "SP_Target" and "EncryptionAlgorithm" when none is there yet.
CSecurityData* PKIPolicy_GetLiveSecurityData(CHxCab& policy);
extern "C" void PKIPolicy_DeleteLiveSecurityData(void* securityData);
// The list of the document-level part, else of the "DefEmbeddedFile" filter; HxUtil::CErr
// when there is neither.
RecipientList& PKIPolicy_GetRecipientList(CSecurityData& sd);
// The popup's chosen algorithm: 0 RC4, 1 AES-128, 2 AES-256; HxUtil::CErr for another text.
int32_t PKIPolicy_AlgorithmFromPopup(TarvRtkItem popup);
// Writes the live security data back into the handler data as its settings; the pointer goes
// when the panels made it, and stays when the caller gave it.
void PKIPolicy_StoreLiveSecurityData(CHxCab& policy);

// A recipient that could not be added, and why (a string number).
struct RejectedRecipient {
    std::string name;
    uint16_t reason;
};

// What a person must have to be added: an e-mail address, a certificate fit for encryption.
struct RecipientRequirements {
    bool email = false;
    bool encryption = false;
};

// Adds the people the user picks in the recipient search (every directory) to the list; the
// ones without an encryption certificate come back rejected.  False when the user cancelled.
bool AddRecipientsFromSearch(TarvUiWindow parent, RecipientList& list,
                             std::vector<RejectedRecipient>& rejected,
                             const RecipientRequirements& requirements = {});
// Adds the people of a certificate file the user chooses ("cer", "crt", "p7b", "p7c", "fdf").
bool AddRecipientsFromFile(RecipientList& list, std::vector<RejectedRecipient>& rejected,
                           const RecipientRequirements& requirements = {});
// The refused recipients with their reasons ("admRejectedRecipients").
void RunRejectedRecipientsDialog(TarvUiWindow parent, const std::vector<RejectedRecipient>& rejected);

// The recipient picker over options ("cTitle", "cNote", "bAllowImportFromFile",
// "bAllowPermGroups", "bRequireEmail", "bRequireEncryptionCert") and a list the user
// completes: 1 when confirmed, 2 when cancelled.
int32_t RunRecipientPickerDialog(TarvUiWindow parent, const CHxCab& options, RecipientList& list);

// The certificate security of a document runs the certificate-policy wizard; a policy the
// user keeps is stored (not as a favourite).  The recipients dialog of a batch is the picker.
void SecPolicy_InstallCertificateWizard();
void SecPolicy_RemoveCertificateWizard();

} // namespace secpolicy
