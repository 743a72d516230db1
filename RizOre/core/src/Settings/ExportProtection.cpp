/*
 * Protects a document of exported security settings before it is certified and saved. The dialog's
 * choice selects password encryption, certificate encryption or none; for the first two a
 * temporary policy is built, put in the policy store, applied to the document and deleted again,
 * and only then does the certify-and-save step run. The dialog, the alert and that last step can
 * be replaced through one shared set of service functions.
 */
#include "RizOre/Settings/ExportProtection.h"

#include "CaughtFailure.h"
#include "RizOre/Settings/CabSettings.h"
#include "RizOre/Settings/SecPolicyStore.h"
#include "RizOre/Settings/SettingsText.h"

#include "AlertRecord.h"
#include "ErrorReport.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "StringTable.h"

#include <TarvTelvorCallbacks.h>

#include <stdexcept>
#include <string>

namespace {

// Shared by the whole process. An unset alert or certifyAndSave falls back to the host's own, but
// without makeDialog there is no dialog and the export ends with 0.
ExportProtectionServices gServices;

const char* const kPasswordName = "PasswordEncryptForExportSecuritySettings";
const char* const kCertificateName = "CertificateEncryptForExportSecuritySettings";
constexpr unsigned kCertifyAndSave = 43; // "TelvorPrivHFT": (doc) -> positive when saved

void ShowAlert(const char* stringName) {
    if (gServices.alert) return gServices.alert(stringName);
    CAlertRecord alert;
    AlertInit(alert);
    try {
        AlertSetTitleFromID(alert, StringTableNumber("IDS_TARVSEC_ALERT_TITLE"));
        AlertSetIcon(alert, 0);
        AlertSetMessageFromID(alert, StringTableNumber(stringName));
        AlertShow(alert, nullptr);
    } catch (...) {
        // The record is released on both ways out; the exception then goes on to the caller.
        AlertRelease(alert);
        throw;
    }
    AlertRelease(alert);
}

int32_t CertifyAndSave(TarvPDDoc doc) {
    if (gServices.certifyAndSave) return gServices.certifyAndSave(doc);
    using Proc = int32_t (*)(TarvPDDoc);
    return HX_HOST_CALL("SecSettingsUI", HostEntry<Proc>(gTelvorPrivHFT, kCertifyAndSave)(doc));
}

} // namespace

// Returns the previous set so that a caller can put it back afterwards.
ExportProtectionServices SetExportProtectionServices(ExportProtectionServices services) {
    ExportProtectionServices old = gServices;
    gServices = services;
    return old;
}

// Kind 1 gives the password policy and any other kind the certificate policy. The two handlers use
// different key names for their data, so the blocks cannot be merged.
CHxCab ExportProtectionPolicy(int32_t kind) {
    const bool password = kind == 1;
    CHxCab data;
    if (password) {
        data.PutBool("EncryptAttachmentsOnly", false);
        data.PutInt("EncryptionMethod", 7);
        data.PutInt("KeyLength", 32);
        data.PutBool("NewOwnerPW", false);
        data.PutBool("NewUserPW", true);
        data.PutInt("PDPerms", 3900);
        data.PutBool("PlaintextMetadata", false);
        data.PutInt("Revision", 5);
        data.PutBool("SavePasswords", false);
        data.PutInt("Version", 5);
    } else {
        data.PutInt("BatchParamsVersion", 2);
        data.PutBool("EncryptMetaData", true);
        data.PutInt("EncryptionAlgorithm", 2);
        data.PutInt("Length", 256);
        data.PutInt("V", 2);
    }
    CHxCab policy;
    policy.PutText("SP_Name", settings::UTF8Text(password ? kPasswordName : kCertificateName).Text());
    policy.PutInt("SP_Target", 0);
    policy.PutInt("SP_Category", 2);
    policy.PutAtom("SP_Handler",
                   HX_HOST_CALL("SecSettingsUI", HostAtom(password ? "Standard" : "Orvane.RizOre")));
    // Hands data over to the policy, so its keys must all be set before this point.
    PutSubCab(policy, "SP_HandlerData", data);
    policy.PutBool("SP_IsTemporary", true);
    return policy;
}

// Returns 1 only when the document was saved, and 0 when the dialog is cancelled, the choice is
// out of range or a step fails. Choice 1 is password, 2 is certificate and 3 goes straight to
// certifying without a policy.
int32_t EncryptExportedSecuritySettings(TarvPDDoc doc) {
    std::unique_ptr<IEncryptSecSettingsDialog> dialog =
        gServices.makeDialog ? gServices.makeDialog() : nullptr;
    if (!dialog || !dialog->Run()) return 0;
    const int32_t choice = dialog->Choice();
    if (choice < 1 || choice > 3) return 0;
    if (choice != 3) {
        ISecPolicyStore* store = SecPolicy_GetStore();
        std::string id;
        CHxCab policy = CHxCab::Adopt(nullptr);
        try {
            // Thrown inside the try so that a missing store ends in the same alert as a policy
            // that cannot be created.
            if (!store) throw std::runtime_error("no policy store");
            policy = ExportProtectionPolicy(choice);
            const CHxText name = settings::UTF8Text(choice == 1 ? kPasswordName : kCertificateName);
            // A policy of this name may remain if an earlier delete failed. It is updated under
            // its own id instead of creating a second one; otherwise the create call fills in id.
            if (store->SecPolicy_NameExists(policy.GetAtom("SP_Handler", 0), name, &id)) {
                policy.PutString("SP_Id", id.c_str());
                store->SecPolicy_UpdatePolicy(id, policy);
            } else {
                store->SecPolicy_CreatePolicy(policy, &id);
            }
        } catch (...) {
            ShowAlert("IDS_ENCRYPT_SEC_SETTINGS_POLICY_CREATE_FAILED");
            return 0;
        }
        bool applied = true;
        try {
            store->SecPolicy_ApplyToDocument(id, doc, true);
        } catch (...) {
            // Only noted here, not returned, because the temporary policy still has to be deleted
            // below.
            applied = false;
            try {
                CQvkError::Report(__LINE__, "SecSettingsUI", doc);
            } catch (...) {
                // An error the report cannot show is still a failed protection.
                LogCaughtFailure("SecSettingsUI", __LINE__, "reporting the failed protection");
            }
        }
        try {
            store->SecPolicy_Delete(id);
        } catch (...) {
            // The temporary policy could not be removed: nothing more to do.
            LogCaughtFailure("SecSettingsUI", __LINE__, "removing the temporary policy");
        }
        // Stops before certifying, so a document whose encryption failed is not saved as if it
        // were protected.
        if (!applied) return 0;
    }
    return CertifyAndSave(doc) > 0 ? 1 : 0;
}
