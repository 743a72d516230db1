// The certificate-security crypt handler "Orvane.RizOre": the callbacks with which the host
// opens, checks and writes documents encrypted for recipients' certificates, its batch
// callbacks, and the envelope opener that tries a security handler's digital IDs.  It keeps no
// state: everything about a document is in the document's CSecurityData, which the host keeps.
#pragma once
#include "RizOre/CSecurityData.h"
#include "RizOre/RecipientList.h"

#include <TarvCabHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvSecurityHandler.h>

#include <functional>
#include <memory>

// Gives the host's crypt-handler blocks their procedures (before they are built).
void InstallRizOreCrypt();

// The security-policy wizard (RunCertificatePolicyWizard) over a policy cabinet ("SP_Handler",
// "SP_IsTemporary", "SP_IsImmediate", "SP_HandlerData"); true when the user confirmed.  Until
// the policy subsystem supplies one, the wizard counts as cancelled.
using CertificatePolicyWizard = std::function<bool(CHxCab& policy)>;
void SetCertificatePolicyWizard(CertificatePolicyWizard wizard);
// The recipients dialog over a list the user completes; true when confirmed.  Until the policy
// subsystem supplies one, it counts as cancelled.
using RecipientsDialogProc = std::function<bool(RecipientList& list)>;
void SetRecipientsDialog(RecipientsDialogProc dialog);
// A copy of the stored default certificate policy ("SP_PKI_default"), which a new security is
// chosen from.  Until the policy subsystem supplies it, a policy of this handler alone.
using DefaultCertificatePolicyProc = std::function<CHxCab()>;
void SetDefaultCertificatePolicy(DefaultCertificatePolicyProc policy);

// Where the signature layer keeps, in its record of a document, the security handler that
// opened (or will open) the document, with the handler's engine; opened is true when the
// handler's engine has just opened the document's envelope, so the document is open on its
// behalf.  Until one is set nothing is kept.
using DocumentHandlerKeeper =
    std::function<void(TarvPDDoc doc, TarvSecurityHandlerRec* handler, bool opened)>;
void SetDocumentHandlerKeeper(DocumentHandlerKeeper keeper);

// Shared operations.
CSecurityData* CRizOreCrypt_PendingSecurityData(TarvPDDoc doc);
CSecurityData* CRizOreCrypt_DocSecurityData(TarvPDDoc doc);
int32_t CRizOreCrypt_PermissionStatus(CSecurityData* sd, TarvPDDoc doc, int32_t object,
                                      int32_t operation, bool userInterface);
TarvSecurityHandlerRec* CRizOreCrypt_OpenRecipientList(TarvPDDoc doc, RecipientList& list,
                                                       TarvSecurityHandlerRec* handler,
                                                       bool userInterface, int32_t mode);
bool CRizOreCrypt_OpenAllFilters(CSecurityData& sd, bool userInterface);
bool CRizOreCrypt_HasEmptyRecipientList(CSecurityData& sd);
// The user's own certificates through the handler's credential listing, each with every
// permission.  With warn the user is told when there are none and may cancel: then null.
std::unique_ptr<RecipientList> CRizOreCrypt_CollectOwnCertificates(TarvSecurityHandlerRec* handler,
                                                                   bool warn);

// Opens envelopes with one security handler's callbacks (openCMSEnvelope when the record is
// large enough to carry it, else the older decryption callback).
class PSHandlerCMSOpener : public RecipientList::CMSOpener {
public:
    PSHandlerCMSOpener(TarvPDDoc doc, TarvSecurityHandlerRec* handler, uint32_t userInterface,
                       uint32_t mode)
        : doc_(doc), handler_(handler), ui_(userInterface), mode_(mode) {}
    bool operator()(const HxUtil::IConstMem& envelope,
                    RecipientList::CMSOpenerResults& results) const override;

private:
    TarvPDDoc doc_;
    TarvSecurityHandlerRec* handler_;
    uint32_t ui_;
    uint32_t mode_;
};

// The security data block the crypt handler hands to the host (host memory), and its release.
CSecurityData* NewHostSecurityData(const CSecurityData& source);
void DeleteHostSecurityData(CSecurityData* sd);
