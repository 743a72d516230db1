/*
 * Answers the host's calls for certificate security: it builds security data from a dictionary or
 * a cabinet, checks permissions and hands out keys. MakeProcs puts the callbacks into numbered
 * slots and InstallRizOreCrypt registers them. Most callbacks fetch the document's CSecurityData,
 * which lives in host memory, and open its recipient list on first need through a security
 * handler. That handler is remembered in openingHandler for later lists. Exceptions are caught in
 * each callback and become a return value, a log entry or an alert, because they must not pass
 * into the host.
 */
#include "CRizOreCryptShared.h"

#include "CHxText.h"
#include "CaughtFailure.h"
#include "DocumentRestriction.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "HostMemory.h"
#include "SecurityHandler.h"

#include <TarvCryptDocHFT.h>
#include <TarvEnvelopeOpen.h>
#include <TarvResourceHFT.h>
#include <TarvUiAlert.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <HxUtil/SecretBytes.h>

namespace {

using namespace rizore_crypt;

// ---------------------------------------------------------------------------------------------
// Main block.

extern "C" void* CRizOreCrypt_SecurityDataFromDict(TarvPDDoc, TarvQelObj dict) {
    // The data is parsed on the stack and copied into a host block only once it is complete. An
    // object of another type and a dictionary that the constructor refuses both end as null.
    try {
        CQelObj d(dict);
        if (d.GetType() != 6) return nullptr;
        CSecurityData sd(d);
        return NewHostSecurityData(sd);
    } catch (...) {
        return nullptr;
    }
}

extern "C" TarvBool32 CRizOreCrypt_AcceptsEncryptDict(TarvPDDoc, TarvQelObj dict) {
    try {
        // Looks at /SubFilter alone, so a 1 says only that the form is known. A dictionary
        // accepted here can still be refused when CRizOreCrypt_SecurityDataFromDict reads it in
        // full.
        CQelObj sub = CQelObj(dict).DictGet(QelAtom("SubFilter"));
        if (sub.GetType() != 4) return 0;
        return sub.GetName() == QelAtom("orvq.pkcs7.s4") ||
               sub.GetName() == QelAtom("orvq.pkcs7.s5");
    } catch (...) {
        return 0;
    }
}

extern "C" int32_t CRizOreCrypt_CheckPermission(TarvPDDoc doc, int32_t object, int32_t operation,
                                                void*) {
    // Asks without any user interface, so a list that needs the user's help stays closed and the
    // answer is -1. A failure gives the same -1, so an error never reads as permission.
    try {
        return CRizOreCrypt_PermissionStatus(CRizOreCrypt_DocSecurityData(doc), doc, object,
                                             operation, false);
    } catch (...) {
        return -1;
    }
}

// The variant that may ask the user. Only -1 counts as a refusal here; an alert is shown for
// opening and for changing security, while other operations are refused silently.
extern "C" int32_t CRizOreCrypt_RequestPermission(TarvPDDoc doc, int32_t object, int32_t operation,
                                                  void** authData) {
    return GuardCallback(kSource, __LINE__, int32_t(0), [&] {
        int32_t status = CRizOreCrypt_PermissionStatus(CRizOreCrypt_DocSecurityData(doc), doc,
                                                       object, operation, true);
        if (status == -1) {
            if (operation == TarvPerm::kOpen) Alert(kSecuredDocumentDeniedOpen);
            if (operation == TarvPerm::kChangeSecurity) Alert(kCannotChangeSecurity);
            return int32_t(0);
        }
        // The block carries no information; it only gives the caller a pointer of its own, which
        // goes back through CRizOreCrypt_ReleaseAuthData.
        if (authData) *authData = MemCallocOrThrow(1, 1);
        return int32_t(1);
    });
}

extern "C" void CRizOreCrypt_GetDocumentKey(TarvPDDoc doc, char** key, int32_t* length,
                                            int32_t* version) {
    *key = nullptr;
    *length = 0;
    *version = 0;
    GuardCallback(kSource, __LINE__, [&] {
        CSecurityData* sd = CRizOreCrypt_DocSecurityData(doc);
        DefaultCryptFilterData* f = sd->defaultFilter.get();
        // A single key for the whole document exists only for RC4 with metadata encrypted and no
        // named filters, the case written in the top-level form. Otherwise key and length stay as
        // cleared above, only the version is set, and keys are fetched per filter through
        // CRizOreCrypt_GetFilterKey.
        if (f && f->encryptMetadata && f->algorithm == kAlgorithmRC4 && sd->filters.empty()) {
            HxCrypt::CSecData k = sd->DefaultFilterKey();
            *key = static_cast<char*>(CopyToHostBlock(k));
            *length = static_cast<int32_t>(k.size());
            *version = f->v;
            return;
        }
        // Without a default filter the first named one decides the version. With no filter at all
        // the algorithm is -1, which gives version 4 like everything except AES-256.
        int32_t algorithm = f                     ? f->algorithm
                            : sd->filters.empty() ? -1
                                                  : sd->filters.begin()->second.algorithm;
        *version = algorithm == kAlgorithmAES256 ? 5 : 4;
    });
}

extern "C" TarvBool32 CRizOreCrypt_CheckFilterAccess(TarvQelDoc qel, TarvAtom filter, void*, void*,
                                                     void*, TarvBool32 ui) {
    try {
        TarvPDDoc doc = DocOfQel(qel);
        if (!doc) return 0;
        CSecurityData* sd = CRizOreCrypt_DocSecurityData(doc);
        // The default filter is judged by the permission to open the document, and only status 0
        // passes. Named filters below have no permission check: for them an open recipient list is
        // enough.
        if (filter == QelAtom("DefaultCryptFilter")) {
            if (CRizOreCrypt_PermissionStatus(sd, doc, TarvPerm::kDocument, TarvPerm::kOpen,
                                              ui != 0) == 0)
                return 1;
            if (ui) Alert(kSecuredDocumentDenied);
            return 0;
        }
        auto it = sd->filters.find(filter);
        if (it == sd->filters.end()) return 0;
        // The handler that was used is stored and passed in again for the next list, so the choice
        // need not be repeated for every filter. If null comes back, the next attempt chooses
        // anew.
        if (!it->second.recipients.IsOpen())
            sd->openingHandler = CRizOreCrypt_OpenRecipientList(
                doc, it->second.recipients,
                static_cast<TarvSecurityHandlerRec*>(sd->openingHandler), ui != 0, 2);
        if (it->second.recipients.IsOpen()) return 1;
        if (ui) Alert(kSecuredDocumentDeniedOpen);
        return 0;
    } catch (const HxUtil::CErr& e) {
        if (ui) ShowException(e);
        return 0;
    } catch (...) {
        return 0;
    }
}

extern "C" int32_t CRizOreCrypt_GetFilterKey(TarvQelDoc qel, TarvAtom filter, char** key, void*,
                                             TarvBool32 report) {
    try {
        TarvPDDoc doc = DocOfQel(qel);
        if (!doc) return 0;
        CSecurityData* sd = CRizOreCrypt_DocSecurityData(doc);
        // Stays empty when no filter has this name, and the function then returns 0, the same as
        // for a failure. A default filter that is absent falls through to the search among the
        // named ones.
        HxCrypt::CSecData k;
        if (filter == QelAtom("DefaultCryptFilter") && sd->defaultFilter) {
            // The key is derived from the seed, which a closed list refuses to give by throwing.
            // Nothing is opened here, so the list has to be open already, for instance through
            // CRizOreCrypt_CheckFilterAccess.
            k = sd->DefaultFilterKey();
        } else if (auto it = sd->filters.find(filter); it != sd->filters.end()) {
            k = sd->CryptFilterKey(it->second);
        }
        *key = static_cast<char*>(CopyToHostBlock(k));
        return static_cast<int32_t>(k.size());
    } catch (const HxUtil::CErr& e) {
        if (report) ShowException(e);
        return 0;
    } catch (...) {
        return 0;
    }
}

extern "C" void CRizOreCrypt_FillPermissionTable(TarvPDDoc doc, int16_t* table, int32_t* version) {
    try {
        *version = 3;
        // Uses the pending data only and, unlike CRizOreCrypt_DocSecurityData, gets null instead
        // of an exception when there is none. The table is then left as the caller passed it, with
        // the version already set.
        CSecurityData* sd = CRizOreCrypt_PendingSecurityData(doc);
        if (!sd) return;
        DefaultCryptFilterData* f = sd->defaultFilter.get();
        // Security made in this session, or without a default filter, restricts nothing yet, so
        // all 290 cells are 1. The table must have room for that many.
        if (!f || f->createdForEncryption) {
            for (int k = 0; k < 290; ++k)
                table[k] = 1;
            return;
        }
        if (!f->recipients.IsOpen())
            sd->openingHandler = CRizOreCrypt_OpenRecipientList(
                doc, f->recipients, static_cast<TarvSecurityHandlerRec*>(sd->openingHandler), false,
                1);
        // Cells are 1 or 0, the permission request's answers for the group that opened it.
        f->recipients.GetPermissions().PermissionsFillRequestTable(table);
    } catch (...) {
        LogCaughtFailure("CRizOreCrypt", __LINE__, "filling the permission table");
    }
}

extern "C" TarvBool32 CRizOreCrypt_IsMetadataEncrypted(TarvPDDoc doc) {
    try {
        CSecurityData* sd = CRizOreCrypt_DocSecurityData(doc);
        return sd->defaultFilter ? sd->defaultFilter->encryptMetadata : 0;
    } catch (...) {
        // A failure answers that metadata is encrypted, the opposite of the answer for data
        // without a default filter.
        return 1;
    }
}

extern "C" int32_t CRizOreCrypt_ShowSecurityData(TarvPDDoc doc) {
    return GuardCallback(kSource, __LINE__, int32_t(0), [&] {
        CRizOreCrypt_DocSecurityData(doc)->ShowSecuritySettings();
        return int32_t(1);
    });
}

// Gives the target its own deep block, made from whatever security data the source document has in
// force, pending or current. If that fails, out is not written.
extern "C" int32_t CRizOreCrypt_CopySecurityData(TarvPDDoc, TarvQelObj, TarvPDDoc source,
                                                 TarvQelObj, void** out) {
    try {
        *out = NewHostSecurityData(*CRizOreCrypt_DocSecurityData(source));
        return 1;
    } catch (...) {
        return 0;
    }
}

// The host's own string of a key (the viewer's string resources), in a text; empty when the
// host has none.
CHxText HostString(const char* key) {
    CHxText t;
    // The host writes into this text through its handle, so the text has to exist before the call.
    t.EnsureText();
    HX_HOST_CALL(kSource, (HostEntry<TarvViewUIRes::LoadStringByNameProc>(
                               gTarvViewUserInterfaceHFT,
                               TarvViewUIRes::kLoadStringByName)(nullptr, key, t.Text()),
                           0));
    return t;
}

// Kind 1 gives the host's own tip; kinds 2 and 3 give this handler's tip followed by what the
// document forbids. Any other kind gives an empty text.
extern "C" TarvText CRizOreCrypt_GetStatusText(TarvPDDoc doc, int32_t kind) {
    CHxText text;
    try {
        text.EnsureText();
        if (kind == 1) text = HostString("wyDocStatusSecurityTip");
        if (kind == 2 || kind == 3) {
            text.LoadString(kRizOreSecurityTip);
            auto perm =
                HostEntry<TarvPDModel::PermRequestProc>(gPDModelHFT, TarvPDModel::kPermRequest);
            auto granted = [&](int32_t op) {
                return HX_HOST_CALL(kSource, perm(doc, TarvPerm::kDocument, op, nullptr)) == 0;
            };
            // Either quality of printing counts, so a document that allows only plain printing is
            // not described as one that cannot be printed.
            bool printing = granted(TarvPerm::kPrintHigh) || granted(TarvPerm::kPrint);
            bool copying = granted(TarvPerm::kCopy);
            bool editing = HX_HOST_CALL(kSource, IsDocumentEditable(doc));
            static const char* const names[8] = {"wyDocStatusSecurityNoEditOrPrintOrCopy",
                                                 "wyDocStatusSecurityNoEditOrPrint",
                                                 "wyDocStatusSecurityNoEditOrCopy",
                                                 "wyDocStatusSecurityNoEdit",
                                                 "wyDocStatusSecurityNoPrintOrCopy",
                                                 "wyDocStatusSecurityNoPrint",
                                                 "wyDocStatusSecurityNoCopy",
                                                 nullptr};
            // Each permitted action sets a bit: editing 4, printing 2, copying 1. With printing
            // alone the index is 2, the text for neither editing nor copying; with all three it is
            // 7, where the null entry means there is nothing to add. The order of the names
            // depends on these bits.
            const char* name = names[(editing ? 4 : 0) | (printing ? 2 : 0) | (copying ? 1 : 0)];
            CHxText why = name ? HostString(name) : CHxText();
            if (name && !why.IsEmpty()) {
                text.Append("\r\r");
                text.Append(why.Text());
            }
        }
    } catch (...) {
        // Whatever was built before the failure is still returned, so the user may see the tip
        // without the reason.
        LogCaughtFailure("CRizOreCrypt", __LINE__, "adding the reason to the text");
    }
    // The text object gives up its handle here, and the caller becomes its owner.
    TarvText out = text.Handover();
    return out;
}

extern "C" void* CRizOreCrypt_SecurityDataFromPerms(TarvPDDoc, TarvCab cab) {
    try {
        // Borrowed, so the cabinet stays the caller's and is not released at the end of this
        // function.
        CHxCab c = CHxCab::Borrow(cab);
        // The key is tested separately because 0 is a valid value: "perms" of 0 makes an override
        // that carries no bits, while a missing "perms" gives null. Only the low 8 bits are kept,
        // so 0x1FF becomes 0xFF.
        bool has = c.HasKey("perms");
        int32_t perms = has ? c.GetInt("perms", 0) : 0;
        if (!has) return nullptr;
        return NewHostSecurityData(CSecurityData(DocumentPermissionBits{uint32_t(perms) & 0xFF}));
    } catch (...) {
        return nullptr;
    }
}

extern "C" void CRizOreCrypt_ReleaseSecurityData(TarvPDDoc, void* sd) {
    GuardCallback(kSource, __LINE__,
                  [&] { DeleteHostSecurityData(static_cast<CSecurityData*>(sd)); });
}

extern "C" void CRizOreCrypt_ReleaseAuthData(TarvPDDoc, void* block) {
    GuardCallback(kSource, __LINE__, [&] { HostFree(block); });
}

// Key blocks are wiped before they go back to the host.
extern "C" void CRizOreCrypt_ReleaseCryptData(TarvPDDoc, void* block) {
    GuardCallback(kSource, __LINE__, [&] {
        if (!block) return;
        // The host passes just the pointer, so the length to wipe comes from this map. The entry
        // is erased before the block is freed; otherwise a later block at the same address would
        // be wiped with the old length.
        auto it = KeyBlocks().find(block);
        if (it != KeyBlocks().end()) {
            HxUtil::Cleanse(block, it->second);
            KeyBlocks().erase(it);
        }
        HostFree(block);
    });
}

// The slot number is the contract with the host, and slots not named here stay null. The cast
// drops each function's type, so the compiler cannot notice a callback placed in the wrong slot or
// given other parameters.
RizOreCryptProcs MakeProcs() {
    RizOreCryptProcs p{};
    auto P = [](auto f) { return reinterpret_cast<TarvProc>(f); };
    p.main[4] = P(&CRizOreCrypt_SecurityDataFromDict);
    p.main[6] = P(&CRizOreCrypt_ChangeSecurity);
    p.main[8] = P(&CRizOreCrypt_WriteEncryptDict);
    p.main[10] = P(&CRizOreCrypt_ReleaseSecurityData);
    p.main[11] = P(&CRizOreCrypt_ReleaseAuthData);
    p.main[12] = P(&CRizOreCrypt_ReleaseCryptData);
    p.main[13] = P(&CRizOreCrypt_GetDocumentKey);
    p.main[14] = P(&CRizOreCrypt_CheckPermission);
    p.main[15] = P(&CRizOreCrypt_RequestPermission);
    p.main[16] = P(&CRizOreCrypt_ShowSecurityData);
    p.main[19] = P(&CRizOreCrypt_AcceptsEncryptDict);
    p.main[21] = P(&CRizOreCrypt_FillPermissionTable);
    p.main[22] = P(&CRizOreCrypt_IsMetadataEncrypted);
    p.main[23] = P(&CRizOreCrypt_CopySecurityData);
    p.main[24] = P(&CRizOreCrypt_GetStatusText);
    p.main[25] = P(&CRizOreCrypt_SecurityDataFromPerms);
    p.batch[0] = P(&CRizOreCrypt_BatchChooseSecurity);
    p.batch[1] = P(&CRizOreCrypt_BatchDescribeParams);
    p.batch[2] = P(&CRizOreCrypt_BatchLogin);
    p.batch[3] = P(&CRizOreCrypt_BatchCheckPermission);
    p.batch[4] = P(&CRizOreCrypt_BatchLogout);
    p.batch[5] = P(&CRizOreCrypt_BatchApplySecurity);
    p.batch[6] = P(&CRizOreCrypt_BatchPrepare);
    p.batch[7] = P(&CRizOreCrypt_BatchFinish);
    p.filter[0] = P(&CRizOreCrypt_CheckFilterAccess);
    p.filter[1] = P(&CRizOreCrypt_GetFilterKey);
    return p;
}

} // namespace

using namespace rizore_crypt;

void InstallRizOreCrypt() {
    // Static because only the address is handed on: the table has to outlive this call. It is
    // built once, even if the function is called again.
    static const RizOreCryptProcs procs = MakeProcs();
    SetRizOreCryptProcs(&procs);
}

// Like the three setters after it, this replaces the callback stored before; nothing is chained.
void SetCertificatePolicyWizard(CertificatePolicyWizard wizard) {
    Wizard() = std::move(wizard);
}
void SetRecipientsDialog(RecipientsDialogProc dialog) {
    RecipientsDialog() = std::move(dialog);
}
void SetDefaultCertificatePolicy(DefaultCertificatePolicyProc policy) {
    DefaultPolicy() = std::move(policy);
}
void SetDocumentHandlerKeeper(DocumentHandlerKeeper keeper) {
    Keeper() = std::move(keeper);
}

// Copies the data into memory from the host's allocator by placement new. If the copy constructor
// throws, no object exists, so only the block is freed. The result must go to
// DeleteHostSecurityData and never to delete.
CSecurityData* NewHostSecurityData(const CSecurityData& source) {
    void* block = MemCallocOrThrow(1, sizeof(CSecurityData));
    try {
        return new (block) CSecurityData(source);
    } catch (...) {
        HostFree(block);
        throw;
    }
}

void DeleteHostSecurityData(CSecurityData* sd) {
    if (!sd) return;
    // The destructor is called by hand, since HostFree knows nothing of the object; without it the
    // filters and recipient lists inside would leak.
    sd->~CSecurityData();
    HostFree(sd);
}

// Returns the data of a security change that is not saved yet. The handler is compared first
// because the host's pointer is untyped: the cast holds only if this handler put the data there.
CSecurityData* CRizOreCrypt_PendingSecurityData(TarvPDDoc doc) {
    if (NewCryptHandler(doc) != HandlerAtom()) return nullptr;
    return static_cast<CSecurityData*>(
        HX_HOST_CALL(kSource, HostEntry<TarvPDSecurity::GetSecurityDataProc>(
                                  gPDModelHFT, TarvPDSecurity::kGetNewSecurityData)(doc)));
}

// Pending data wins over the data the document was opened with, so questions asked after a change
// get the new settings. It throws rather than return null, which is why callers use the result
// without a test.
CSecurityData* CRizOreCrypt_DocSecurityData(TarvPDDoc doc) {
    if (CSecurityData* p = CRizOreCrypt_PendingSecurityData(doc)) return p;
    TarvAtom current =
        HX_HOST_CALL(kSource, HostEntry<TarvPDSecurity::GetCryptHandlerProc>(
                                  gPDModelHFT, TarvPDSecurity::kGetCryptHandler)(doc));
    if (current == HandlerAtom())
        if (auto* sd = static_cast<CSecurityData*>(
                HX_HOST_CALL(kSource, HostEntry<TarvPDSecurity::GetSecurityDataProc>(
                                          gPDModelHFT, TarvPDSecurity::kGetSecurityData)(doc))))
            return sd;
    throw general_error(kErrFileOpen, kSource, __LINE__);
}

// Returns 0 for granted, -1 for denied, 3 for a pair of object and operation that the permission
// table does not have, and 4 when the host says security cannot be changed. The order matters: an
// override answers before any recipient list is opened, and data created for encryption is granted
// without opening.
int32_t CRizOreCrypt_PermissionStatus(CSecurityData* sd, TarvPDDoc doc, int32_t object,
                                      int32_t operation, bool ui) {
    if (!PermissionTableAllows(object, operation)) return 3;
    if (sd->permissionsOverride)
        return PermissionAllowed(object, operation, sd->overridePermissions.Mask()) ? 0 : -1;
    DefaultCryptFilterData* f = sd->defaultFilter.get();
    // With no default filter, pages and strings are not encrypted, so everything is granted except
    // two operations on the document, for which the host is asked.
    if (!f) {
        if (object == TarvPerm::kDocument && (operation == 9 || operation == 1)) {
            int32_t answer =
                HX_HOST_CALL(kSource, HostEntry<TarvDocTool::SecurityChangeableProc>(
                                          gCoreToolHFT, TarvDocTool::kSecurityChangeable)(doc));
            return answer == 0 ? 4 : 0;
        }
        return 0;
    }
    if (f->createdForEncryption) return 0;
    if (!f->recipients.IsOpen())
        sd->openingHandler = CRizOreCrypt_OpenRecipientList(
            doc, f->recipients, static_cast<TarvSecurityHandlerRec*>(sd->openingHandler), ui, 1);
    // Opening can fail without an exception, for example when the user has no matching key, so the
    // list is tested again before its permissions are used.
    if (!f->recipients.IsOpen()) return -1;
    return PermissionAllowed(object, operation, f->recipients.GetPermissions().Mask()) ? 0 : -1;
}

// Tries to open the list and returns the handler to remember. A handler that is not null does not
// mean success: callers must test list.IsOpen(). Null means that no handler could be chosen.
TarvSecurityHandlerRec* CRizOreCrypt_OpenRecipientList(TarvPDDoc doc, RecipientList& list,
                                                       TarvSecurityHandlerRec* handler, bool ui,
                                                       int32_t mode) {
    if (!handler) {
        handler = ChooseSecurityHandler(false);
        if (!handler) {
            // Without a preset handler, each registered one is tried with its user interface off,
            // and the first that opens the list is kept. Only if all of them fail may the user be
            // asked to choose.
            for (TarvSecurityHandlerRec* h : HandlersInRegistrationOrder())
                if (list.Open(PSHandlerCMSOpener(doc, h, 0, static_cast<uint32_t>(mode)))) {
                    handler = h;
                    break;
                }
            if (!handler) handler = ChooseSecurityHandler(ui);
            if (!handler) return nullptr;
        }
    }
    // The loop above may have opened the list already, in which case the handler is not acquired
    // and the user is not bothered again.
    if (!list.IsOpen()) {
        bool acquired = AcquireDecrypt(handler, doc, ui);
        if (acquired) {
            try {
                list.Open(
                    PSHandlerCMSOpener(doc, handler, ui ? 1 : 0, static_cast<uint32_t>(mode)));
            } catch (...) {
                // Every successful AcquireDecrypt needs its ReleaseDecrypt, also when opening
                // throws; the exception then goes on to the caller.
                ReleaseDecrypt(handler);
                throw;
            }
            ReleaseDecrypt(handler);
        }
    }
    // Optional in the handler record, hence the test. A list read from envelopes may know its
    // recipients by identifier only, and the handler's credentials can supply the certificates for
    // them.
    if (list.IsOpen() && handler->forEachCredential) {
        RecipientListCertHinter hinter(list);
        ListCredentials(handler, false, hinter);
    }
    return handler;
}

// Opens the default filter and then the named ones, and stops at the first that stays closed;
// lists opened before that remain open. No document and no handler are passed, so the handler is
// chosen separately for each list and openingHandler is not updated.
bool CRizOreCrypt_OpenAllFilters(CSecurityData& sd, bool ui) {
    if (sd.defaultFilter && !sd.defaultFilter->recipients.IsOpen()) {
        CRizOreCrypt_OpenRecipientList(nullptr, sd.defaultFilter->recipients, nullptr, ui, 3);
        if (!sd.defaultFilter->recipients.IsOpen()) return false;
    }
    for (auto& [name, f] : sd.filters) {
        if (f.recipients.IsOpen()) continue;
        CRizOreCrypt_OpenRecipientList(nullptr, f.recipients, nullptr, ui, 3);
        if (!f.recipients.IsOpen()) return false;
    }
    return true;
}

// True as soon as one filter has nobody who could open it. Data without any filter, such as
// permissions alone, gives false, so a caller must test for that case separately.
bool CRizOreCrypt_HasEmptyRecipientList(CSecurityData& sd) {
    if (sd.defaultFilter && !sd.defaultFilter->recipients.HasRecipients()) return true;
    for (auto& [name, f] : sd.filters)
        if (!f.recipients.HasRecipients()) return true;
    return false;
}

bool PSHandlerCMSOpener::operator()(const HxUtil::IConstMem& envelope,
                                    RecipientList::CMSOpenerResults& results) const {
    TarvSecurityHandlerRec* h = handler_;
    if (!h) return false;
    uint16_t ui = static_cast<uint16_t>(ui_ & 0xFFFF);
    bool opened = false;
    // The record states its own size, and the field may be read only if that size reaches to its
    // end. The size is therefore tested before the pointer; in the other order a shorter record
    // would be read past its end.
    constexpr size_t kGate =
        offsetof(TarvSecurityHandlerRec, openCMSEnvelope) + sizeof(TarvCallback);
    if (h->size < kGate || !h->openCMSEnvelope) {
        // The fallback for records without the newer entry. It can return content only, never a
        // key or certificates; a record with neither entry cannot open anything.
        if (!h->reserved112) return false;
        uint8_t* content = nullptr;
        uint32_t length = 0;
        int32_t r = Cb<TarvHandlerDecryptEnvelopeProc>(h->reserved112)(
            h->engine, envelope.Data(), envelope.Size(), &content, &length, ui);
        // Frees the handler's block on every way out, including an exception while the content is
        // copied into results.
        struct Free {
            uint8_t* p;
            ~Free() { HostFree(p); }
        } freeContent{content};
        if (r == 1) {
            results.content = HxUtil::CMemBlob(content, length);
            opened = true;
        }
    } else {
        // Content, key and certificates have to start out null, because the tests below and the
        // destructor read them even if the handler fills in nothing.
        auto* request = static_cast<TarvEnvelopeOpenRequest*>(
            MemCallocOrThrow(1, sizeof(TarvEnvelopeOpenRequest)));
        request->size = sizeof(TarvEnvelopeOpenRequest);
        request->envelope = envelope.Data();
        request->envelopeLength = envelope.Size();
        request->mode = mode_;
        struct Free {
            TarvEnvelopeOpenRequest* r;
            ~Free() {
                // The key is wiped while its length can still be read, and the request goes last
                // because the other pointers are stored in it.
                if (r->key && r->keyLength) HxUtil::Cleanse(r->key, r->keyLength);
                HostFree(r->content);
                HostFree(r->key);
                HostFree(r);
            }
        } freeRequest{request};
        int32_t r = Cb<TarvHandlerOpenCMSEnvelopeProc>(h->openCMSEnvelope)(h->engine, request, ui);
        if (r == 1) {
            opened = true;
            // Content and key are taken independently, each only if it is present and not empty. A
            // handler may thus report success with just a key, and the result still counts as
            // opened.
            if (request->content && request->contentLength)
                results.content = HxUtil::CMemBlob(request->content, request->contentLength);
            if (request->key && request->keyLength)
                results.key.assign(request->key, request->keyLength);
            if (request->certificates) {
                results.certificates = CHxCab::Adopt(request->certificates);
                // The results own the cabinet from here on, so the request must not keep a second
                // pointer to it.
                request->certificates = nullptr;
            }
        }
    }
    // Only a handler that has really opened an envelope is kept for the document; failed attempts,
    // such as those in the loop over all handlers, leave no trace.
    if (opened) KeepDocumentHandler(doc_, h, true);
    return opened;
}
