// The certificate crypt handler's encryption side and the batch sequence of security
// changes.
#include "CRizOreCryptShared.h"

#include "CaughtFailure.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "HostFrame.h"
#include "HostMemory.h"
#include "RizOre/PermissionOverride.h"
#include "TwoButtonAlert.h"

#include <TarvEnvelopeOpen.h>
#include <TarvResourceHFT.h>

namespace rizore_crypt {
// ---------------------------------------------------------------------------------------------
// Encryption side.

namespace {

// A two-button alert of the handler's texts (a zero label: the host's own); the button pressed.
int32_t AskAlert(uint16_t title, int32_t icon, uint16_t message, uint16_t first,
                 uint16_t second) {
    // The button number comes back unchanged; callers compare it with 1, the first button.
    return AskTwoButtons(kSource, title, icon, message, first, second);
}

} // namespace

// Works as a transaction: the wizard gets a copy, and sd is assigned only after the wizard
// succeeds, so a false return leaves sd as it was. Both questions come first, and any answer but
// button 1 ends the edit.
bool EditSecurityData(CSecurityData& sd) {
    // Security of the earlier format is replaced by the current one only when the user agrees.
    if (sd.legacy &&
        AskAlert(kCertSecurityWarning, 2, kTamselEncryptionWarning, kButtonContinue, 0) != 1)
        return false;
    // Without a default filter or an embedded-file filter the recipients stay as they are.
    if (!sd.defaultFilter && !sd.filters.count(QelAtom("DefEmbeddedFile")) &&
        AskAlert(kCannotEditRLCaption, 0, kCannotEditRLNote, kYes, kNo) != 1)
        return false;
    // Declared before the two cabinets so that it outlives them; they carry only its raw address.
    CSecurityData copy(sd);
    CHxCab data;
    // The null last argument registers no destroy callback, because copy is a stack object that
    // the cabinet must not free. PutPointer, which stores host-allocated objects, does pass one.
    HX_HOST_CALL(kSource,
                 (HostEntry<TarvCabEntry::PutPointerProc>(gHxExtraHFT, TarvCabEntry::kPutPointer)(
                      data.Cab(), "LiveSecurityData", kSecurityDataType, &copy, nullptr),
                  0));
    CHxCab policy = PolicyCabinet();
    policy.PutCab("SP_HandlerData", data.Handover());
    if (!RunWizard(policy)) return false;
    sd = copy;
    // Cleared after the assignment, since copy was taken from sd with the flag set and would bring
    // it back.
    sd.legacy = false;
    return true;
}

// Returns 1 once security is set and 0 when the user backs out or the guarded body fails. Data
// already pending for the document is edited in place; otherwise a new object is built from the
// wizard's result and handed over through out.
int32_t CRizOreCrypt_ChangeSecurity(TarvPDDoc doc, void*, void** out) {
    return GuardCallback(kSource, __LINE__, int32_t(0), [&] {
        if (CSecurityData* pending = CRizOreCrypt_PendingSecurityData(doc)) {
            *out = pending;
            // EditSecurityData has already written its result into pending when RequireEnvelopes
            // gets to refuse it. This snapshot lets the catch block restore the earlier data, so a
            // refused edit does not stay pending.
            CSecurityData before(*pending);
            if (!EditSecurityData(*pending)) return int32_t(0);
            try {
                pending->RequireEnvelopes();
            } catch (...) {
                *pending = before;
                throw;
            }
            pending->InstallCryptFilterKeys(doc);
            MustSaveWarning();
            return int32_t(1);
        }
        // May be null when no registered handler qualifies. It is only stored here, and
        // KeepDocumentHandler ignores a null handler.
        TarvSecurityHandlerRec* handler = ChooseSecurityHandler(true);
        CHxCab policy = PolicyCabinet();
        if (!RunWizard(policy)) return int32_t(0);
        CSecurityData built(policy.GetCab("SP_HandlerData"));
        // Security without an envelope for anyone is refused before the host takes it.
        built.RequireEnvelopes();
        // Set before NewHostSecurityData so that the host's copy carries the handler too.
        built.openingHandler = handler;
        // Until *out is set this function is the sole holder of the object, so the catch block has
        // to delete it when installing the keys throws.
        CSecurityData* sd = NewHostSecurityData(built);
        try {
            sd->InstallCryptFilterKeys(doc);
        } catch (...) {
            DeleteHostSecurityData(sd);
            throw;
        }
        *out = sd;
        MustSaveWarning();
        KeepDocumentHandler(doc, handler, false);
        return int32_t(1);
    });
}

void CRizOreCrypt_WriteEncryptDict(TarvPDDoc doc, TarvQelObj dict) {
    // The body yields true only at its very end, so a failure at any step leaves false for the
    // check below. That check stands outside the guard so that the raise reaches the host instead
    // of being caught here.
    bool written = GuardCallback(kSource, __LINE__, false, [&] {
        CSecurityData* sd = CRizOreCrypt_DocSecurityData(doc);
        sd->FillEncryptDict(doc, CQelObj(dict));
        if (!sd->defaultFilter) {
            // The keys go in even where the document's security refuses a change of security.
            PermissionOverrideScope changeSecurity(doc, TarvPerm::kDocument,
                                                   TarvPerm::kChangeSecurity);
            sd->InstallCryptFilterKeys(doc);
        }
        return true;
    });
    // The user has been told; the host must not go on to save the document as secured.
    if (!written) HostRaise(kTarvPDErrSecurityNotWritten);
}

// The warning that the user is no recipient: button 1 cancels, button 2 goes on.
bool NoOwnCredentialContinues() {
    // Compared with "not 1" rather than "equal to 2", so every result except the cancel button
    // counts as going on.
    return AskAlert(kCertSecurityWarning, 2, kNoOwnCredentialWarning, kNoOwnCredentialCancel,
                    kNoOwnCredentialContinue) != 1;
}

} // namespace rizore_crypt

// Returns null in one case only: warn is set, no certificate was found and the user cancels. With
// warn false the caller can get an empty list, and must check for that itself.
std::unique_ptr<RecipientList> CRizOreCrypt_CollectOwnCertificates(TarvSecurityHandlerRec* handler,
                                                                   bool warn) {
    using namespace rizore_crypt;
    auto list = std::make_unique<RecipientList>();
    // ListCredentials returns 0 for a handler without this callback, which the check on r would
    // turn into an exception. Testing here gives such a handler an empty list instead.
    if (handler && handler->forEachCredential) {
        Permissions all;
        all.PermissionsFromCode(kPermissionCodeAll);
        // Each certificate fed to the inserter becomes a recipient in list with the permissions
        // held in all.
        RecipientListCertInserter inserter(*list, all);
        int32_t r = ListCredentials(handler, warn, inserter);
        if (r != 1) throw general_error(kErrFileOpen, kSource, __LINE__);
    }
    if (warn && !list->HasRecipients() && !NoOwnCredentialContinues()) return nullptr;
    return list;
}

namespace rizore_crypt {

// Tries three sources in order: live data in the cabinet, data readable from its plain parameters,
// and a fresh run of the wizard. The first one found decides, and cancelling its edit does not
// fall through to the next.
int32_t CRizOreCrypt_BatchChooseSecurity(TarvCab paramsCab) {
    return GuardCallback(kSource, __LINE__, int32_t(0), [&] {
        CHxCab borrowed = CHxCab::Borrow(paramsCab);
        CHxCab& params = borrowed;
        // An earlier customisation wins over the sequence's own data, so repeated edits build on
        // each other.
        CSecurityData* existing = GetPointer(params, "CustomizedSecurityData");
        if (!existing) existing = GetPointer(params, "SecurityData");
        if (existing) {
            CSecurityData copy(*existing);
            if (!EditSecurityData(copy)) return int32_t(0);
            // The result goes under the customised key even when the data came from
            // "SecurityData", whose entry stays unchanged.
            PutPointer(params, "CustomizedSecurityData", NewHostSecurityData(copy));
            return int32_t(1);
        }
        std::unique_ptr<CSecurityData> fromParams;
        try {
            // A CErr from this constructor means that the parameters hold no usable security data,
            // and the empty pointer then leads on to the wizard. Exceptions of other types go to
            // the guard.
            fromParams = std::make_unique<CSecurityData>(params);
        } catch (const HxUtil::CErr&) {
        }
        if (fromParams) {
            if (!EditSecurityData(*fromParams)) return int32_t(0);
            fromParams->WriteBatchParams(params);
            return int32_t(1);
        }
        CHxCab policy = PolicyCabinet();
        if (!RunWizard(policy)) {
            MarkUserAborted(params);
            return int32_t(0);
        }
        CSecurityData built(policy.GetCab("SP_HandlerData"));
        // Stored twice: as plain parameters, from which a CSecurityData can be built again, and as
        // a live object for GetPointer.
        built.WriteBatchParams(params);
        PutPointer(params, "SecurityData", NewHostSecurityData(built));
        return int32_t(1);
    });
}

// Lists the default filter's recipients under keys counted from one: with two recipients, k = 0
// and 1 give "1" and "2". Data without a default filter adds nothing, and a failure is logged
// without reaching the host.
void CRizOreCrypt_BatchDescribeParams(TarvCab paramsCab, TarvCab summaryCab) {
    try {
        CHxCab borrowedParams = CHxCab::Borrow(paramsCab), borrowedSummary = CHxCab::Borrow(summaryCab);
        CHxCab& params = borrowedParams;
        CHxCab& summary = borrowedSummary;
        CSecurityData sd(params);
        if (!sd.defaultFilter) return;
        RecipientList& list = sd.defaultFilter->recipients;
        for (size_t k = 0; k < list.size(); ++k) {
            RecipientList::IRecipient& r = list.at(k);
            CHxText name = r.HasName() ? CHxText(r.GetName().GetText()) : CHxText(uint16_t(582));
            summary.PutText(std::to_string(k + 1).c_str(), name.Text());
        }
    } catch (...) {
        LogCaughtFailure("CRizOreCrypt", __LINE__, "summarising the recipients");
    }
}

// The returned handler serves as the session: BatchLogout casts the same pointer back and releases
// the decrypt operation. Null means no session, and BatchLogout then does nothing.
void* CRizOreCrypt_BatchLogin() {
    return GuardCallback(kSource, __LINE__, static_cast<void*>(nullptr), [&]() -> void* {
        TarvSecurityHandlerRec* h = ChooseSecurityHandler(true);
        if (!h) return nullptr;
        // There is no document yet, hence the null argument. The call's result is not used; the
        // availability query below decides, so a handler lacking that query yields null.
        if (h->selectCredential)
            Cb<TarvHandlerBeginOperationProc>(h->selectCredential)(h->engine, nullptr,
                                                                   kTarvHandlerOpDecrypt, 0, 0, 1);
        if (h->isOperationAvailable &&
            Cb<TarvHandlerOperationAvailableProc>(h->isOperationAvailable)(
                h->engine, kTarvHandlerOpDecrypt) == 1)
            return h;
        return nullptr;
    });
}

// Gives 0 for a document whose new crypt handler is not this one and -1 when an exception occurs;
// otherwise the permission status is passed through.
int32_t CRizOreCrypt_BatchCheckPermission(TarvPDDoc doc, int32_t object, int32_t operation, void*) {
    try {
        if (NewCryptHandler(doc) != HandlerAtom()) return 0;
        return CRizOreCrypt_PermissionStatus(CRizOreCrypt_DocSecurityData(doc), doc, object,
                                             operation, false);
    } catch (...) {
        return -1;
    }
}

void CRizOreCrypt_BatchLogout(void* handler) {
    try {
        if (handler) ReleaseDecrypt(static_cast<TarvSecurityHandlerRec*>(handler));
    } catch (...) {
        LogCaughtFailure("CRizOreCrypt", __LINE__, "logging out of the batch");
    }
}

// Produces the security data for one document; on success ownership passes to the host through
// out. Exceptions become 0 without a message.
int32_t CRizOreCrypt_BatchApplySecurity(TarvCab paramsCab, TarvPDDoc doc, void*, void** out) {
    try {
        CHxCab borrowed = CHxCab::Borrow(paramsCab);
        CHxCab& params = borrowed;
        // Detaching uses the customised data up. If a second document comes with the same cabinet,
        // this finds nothing and falls back to "SecurityData", which is copied below so that the
        // cabinet keeps its own object.
        CSecurityData* sd = DetachPointer(params, "CustomizedSecurityData");
        if (!sd) {
            if (CSecurityData* stored = GetPointer(params, "SecurityData"))
                sd = NewHostSecurityData(*stored);
            else
                sd = NewHostSecurityData(CSecurityData(params));
        }
        if (!CRizOreCrypt_HasEmptyRecipientList(*sd) && CRizOreCrypt_OpenAllFilters(*sd, false)) {
            sd->InstallCryptFilterKeys(doc);
            *out = sd;
            return 1;
        }
        DeleteHostSecurityData(sd);
        return 0;
    } catch (...) {
        return 0;
    }
}

// Settles the sequence's security before documents are processed and stores it as "SecurityData",
// which BatchApplySecurity copies for each document that has no customised data.
int32_t CRizOreCrypt_BatchPrepare(TarvCab paramsCab) {
    return GuardCallback(kSource, __LINE__, int32_t(0), [&] {
        CHxCab borrowed = CHxCab::Borrow(paramsCab);
        CHxCab& params = borrowed;
        std::unique_ptr<CSecurityData> sd;
        try {
            sd = std::make_unique<CSecurityData>(params);
        } catch (const HxUtil::CErr&) {
        }
        if (!sd) {
            sd = std::make_unique<CSecurityData>(
                std::make_unique<DefaultCryptFilterData>(true, kAlgorithmAES128));
            CHxCab data;
            // The wizard reaches sd itself through this pointer, not a copy, so its changes are
            // there once RunWizard returns. No destroy callback is given because the unique_ptr
            // stays the owner.
            HX_HOST_CALL(
                kSource,
                (HostEntry<TarvCabEntry::PutPointerProc>(gHxExtraHFT, TarvCabEntry::kPutPointer)(
                     data.Cab(), "LiveSecurityData", kSecurityDataType, sd.get(), nullptr),
                 0));
            CHxCab policy = DefaultCertificatePolicy();
            policy.PutCab("SP_HandlerData", data.Handover());
            if (!RunWizard(policy)) return int32_t(0);
        } else if (CRizOreCrypt_HasEmptyRecipientList(*sd)) {
            std::unique_ptr<RecipientList> own =
                CRizOreCrypt_CollectOwnCertificates(ChooseSecurityHandler(true), true);
            // Cancel on the no-own-credential warning ends the preparation as cancelled.
            if (!own) {
                MarkUserAborted(params);
                return int32_t(0);
            }
            if (!RecipientsDialog() || !RecipientsDialog()(*own)) return int32_t(0);
            // The else branch also covers a default filter that already has recipients; the empty
            // list is then among the named filters. Only the first empty one in iteration order is
            // filled: with two empty, the second stays empty.
            if (sd->defaultFilter && !sd->defaultFilter->recipients.HasRecipients())
                sd->defaultFilter->recipients = *own;
            else
                for (auto& [name, f] : sd->filters)
                    if (!f.recipients.HasRecipients()) {
                        f.recipients = *own;
                        break;
                    }
        }
        // What the sequence would write must reach someone (nothing is stored otherwise).
        sd->RequireEnvelopes();
        // Runs before the store, so a false result leaves the cabinet's "SecurityData" entry as it
        // was.
        if (!CRizOreCrypt_OpenAllFilters(*sd, true)) return int32_t(0);
        PutPointer(params, "SecurityData", NewHostSecurityData(*sd));
        return int32_t(1);
    });
}

void CRizOreCrypt_BatchFinish(TarvCab paramsCab) {
    try {
        CHxCab params = CHxCab::Borrow(paramsCab);
        // DetachPointer keeps the destroy callback from deleting the object, so the explicit
        // delete here is the one that frees it. A missing entry gives null and is skipped.
        for (const char* key : {"SecurityData", "CustomizedSecurityData"})
            if (CSecurityData* sd = DetachPointer(params, key)) DeleteHostSecurityData(sd);
    } catch (...) {
        LogCaughtFailure("CRizOreCrypt", __LINE__, "finishing the batch");
    }
}

} // namespace rizore_crypt
