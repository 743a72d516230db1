/*
 * Holds the services shared by the crypt handler's callbacks. Function-local statics act as slots
 * for the wizard, the recipients dialog, the default policy and the document handler keeper; code
 * that uses a slot must cope with it being empty. Security data travels through host cabinets as
 * typed raw pointers with a destroy callback, and a set of detached pointers tells that callback
 * when ownership has moved to the caller. The remaining helpers call a security handler's optional
 * callbacks, checking that each exists, and build the policy cabinets that RunWizard passes on.
 */
#include "CRizOreCryptShared.h"

#include "AlertRecord.h"
#include "CaughtFailure.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "HostFrame.h"
#include "HostMemory.h"

#include <TarvEnvelopeOpen.h>
#include <TarvResourceHFT.h>
#include <TarvUiAlert.h>

#include <cstring>
#include <HxUtil/SecretBlob.h>

namespace rizore_crypt {

// Returned by reference so that the wizard can be assigned from elsewhere. A local static is
// constructed on first use, so assignment during static initialisation works whatever the order of
// the source files.
CertificatePolicyWizard& Wizard() {
    static CertificatePolicyWizard w;
    return w;
}
RecipientsDialogProc& RecipientsDialog() {
    static RecipientsDialogProc d;
    return d;
}
DefaultCertificatePolicyProc& DefaultPolicy() {
    static DefaultCertificatePolicyProc p;
    return p;
}

DocumentHandlerKeeper& Keeper() {
    static DocumentHandlerKeeper k;
    return k;
}

// Failures are logged, not thrown: CRizOreCrypt_ChangeSecurity calls this after handing its data
// to the host, when an exception would turn a finished change into a failure.
void KeepDocumentHandler(TarvPDDoc doc, TarvSecurityHandlerRec* handler, bool opened) {
    if (!doc || !handler || !Keeper()) return;
    try {
        Keeper()(doc, handler, opened);
    } catch (...) {
        LogCaughtFailure("CRizOreCrypt", __LINE__, "keeping the document's handler");
    }
}

TarvAtom HandlerAtom() {
    return HX_HOST_CALL(kSource, HostAtom("Orvane.RizOre"));
}

void Alert(uint16_t message) {
    try {
        CHxText text(message);
        int32_t n = 0;
        const char* bytes = text.GetBytesRef(&n, TextEncoding::Viewer8Bit);
        std::string s(bytes ? bytes : "", static_cast<size_t>(n));
        WithHostFrame(
            [&] {
                HostEntry<TarvUiAlert::SimpleAlertProc>(gTarvViewHFT,
                                                        TarvUiAlert::kSimpleAlert)(s.c_str());
            },
            [](uint32_t) {});
    } catch (...) {
        LogCaughtFailure("CRizOreCrypt", __LINE__, "showing an alert");
    }
}

void MustSaveWarning() {
    QuickOKAlertFromID(nullptr, kSecurityMustSaveWarning, kMustSaveWarningKey, 2, 0);
}

// Security data objects handed to the host live in host memory.
std::set<CSecurityData*>& Detached() {
    // Holds a pointer only while DetachPointer is removing its entry.
    static std::set<CSecurityData*> s;
    return s;
}

// The destroy callback registered by PutPointer. A pointer found in Detached() now belongs to the
// caller of DetachPointer, so it is left alive.
extern "C" void CRizOreCrypt_DestroySecurityDataPtr(void* p) {
    auto* sd = static_cast<CSecurityData*>(p);
    if (Detached().erase(sd)) return;
    DeleteHostSecurityData(sd);
}

CSecurityData* GetPointer(const CHxCab& params, const char* key) {
    if (params.IsEmpty()) return nullptr;
    return static_cast<CSecurityData*>(HX_HOST_CALL(
        kSource, HostEntry<TarvCabEntry::GetPointerProc>(gHxExtraHFT, TarvCabEntry::kGetPointer)(
                     params.Cab(), key, kSecurityDataType)));
}

// The cabinet entry takes over sd, which must come from NewHostSecurityData because the callback
// frees it with DeleteHostSecurityData. The type tag has to match the one GetPointer asks for.
void PutPointer(CHxCab& params, const char* key, CSecurityData* sd) {
    HX_HOST_CALL(
        kSource,
        (HostEntry<TarvCabEntry::PutPointerProc>(gHxExtraHFT, TarvCabEntry::kPutPointer)(
             params.Cab(), key, kSecurityDataType, sd, &CRizOreCrypt_DestroySecurityDataPtr),
         0));
}

// Takes the pointer out of the cabinet without destroying what it points to.
CSecurityData* DetachPointer(CHxCab& params, const char* key) {
    CSecurityData* sd = GetPointer(params, key);
    if (!sd) return nullptr;
    // Must come before RemoveKey, which can run the destroy callback. The erase afterwards covers
    // the case where the callback did not run: a leftover address could later be reused by a new
    // object, whose deletion would then be skipped.
    Detached().insert(sd);
    params.RemoveKey(key);
    Detached().erase(sd);
    return sd;
}

// Signature-layer operations on a security handler: acquire and release the decryption
// operation, its availability, the user's certificates.
bool AcquireDecrypt(TarvSecurityHandlerRec* h, TarvPDDoc doc, bool ui) {
    // Three outcomes: 1 is true, a negative code throws with the handler's own text for it where
    // there is one, and anything else, like a missing callback, is false.
    if (!h->selectCredential) return false;
    int32_t r = Cb<TarvHandlerBeginOperationProc>(h->selectCredential)(
        h->engine, doc, kTarvHandlerOpDecrypt, 0, 0, ui ? 1 : 0);
    if (r < 0) {
        CHxText message;
        if (h->getTextProperty)
            if (const char* t =
                    Cb<TarvHandlerTextPropertyProc>(h->getTextProperty)(h->engine, "exception", r))
                message = CHxText(t, TextEncoding::Viewer8Bit);
        throw general_error(message, kSource, __LINE__);
    }
    return r == 1;
}

void ReleaseDecrypt(TarvSecurityHandlerRec* h) {
    if (h->performOperation)
        Cb<TarvHandlerEndOperationProc>(h->performOperation)(h->engine, kTarvHandlerOpDecrypt);
}

// The user's certificates through the handler's credential listing, fed to out.
int32_t ListCredentials(TarvSecurityHandlerRec* h, bool ui,
                        HxUtil::IOutputIterator<HxUtil::CMemBlob>& out) {
    // Returns the handler's own result; out receives certificates only when that is 1.
    if (!h->forEachCredential) return 0;
    CHxCab certs;
    int32_t r = Cb<TarvHandlerForEachCredentialProc>(h->forEachCredential)(h->engine, certs.Cab(),
                                                                           ui ? 1 : 0);
    if (r == 1)
        for (int k = 0; k < kMaxCertificates && certs.HasKey(std::to_string(k).c_str()); ++k)
            try {
                out.Put(certs.GetBinary(std::to_string(k).c_str()));
            } catch (const HxUtil::CErr&) {
            }
    return r;
}

// Chooses a security handler for an operation: none is preferred until the policy store says
// which, so the silent choice is none and the interactive one the first that can decrypt.
TarvSecurityHandlerRec* ChooseSecurityHandler(bool ui) {
    if (!ui) return nullptr;
    for (TarvSecurityHandlerRec* h = RegisteredSecurityHandlers(); h; h = h->next)
        if (h->getBoolProperty &&
            Cb<TarvHandlerBoolPropertyProc>(h->getBoolProperty)(h->engine, "docEncrypt", 0))
            return h;
    return nullptr;
}

std::vector<TarvSecurityHandlerRec*> HandlersInRegistrationOrder() {
    std::vector<TarvSecurityHandlerRec*> out;
    // Inserting at the front reverses the linked list: handlers met as C, B, A come out as A, B,
    // C.
    for (TarvSecurityHandlerRec* h = RegisteredSecurityHandlers(); h; h = h->next)
        out.insert(out.begin(), h);
    return out;
}

TarvAtom NewCryptHandler(TarvPDDoc doc) {
    return HX_HOST_CALL(kSource, HostEntry<TarvPDSecurity::GetCryptHandlerProc>(
                                     gPDModelHFT, TarvPDSecurity::kGetNewCryptHandler)(doc));
}

// Remembers the length of each key block, which the bare pointer given to the host does not carry.
std::map<void*, size_t>& KeyBlocks() {
    static std::map<void*, size_t> blocks;
    return blocks;
}

void* CopyToHostBlock(const HxCrypt::CSecData& key) {
    HxUtil::CMemBlob bytes = key.getData();
    // An empty key still gets a one-byte block, so the result is a real address, while the
    // recorded size stays 0.
    void* block = MemAllocOrThrow(bytes.Size() ? bytes.Size() : 1);
    if (bytes.Size()) std::memcpy(block, bytes.Data(), bytes.Size());
    KeyBlocks()[block] = bytes.Size();
    // Wipes the temporary copy of the key; the host block keeps the bytes.
    HxUtil::DropSecret(bytes);
    return block;
}

// The results cabinet of a batch sequence learns that the user cancelled.
void MarkUserAborted(CHxCab& params) {
    void* r = HX_HOST_CALL(
        kSource, HostEntry<TarvCabEntry::GetPointerProc>(gHxExtraHFT, TarvCabEntry::kGetPointer)(
                     params.Cab(), "SP_HandlerResults", "HxCab"));
    // Without a results cabinet there is nowhere to report the cancellation, so nothing is done.
    if (!r) return;
    CHxCab results = CHxCab::Borrow(static_cast<TarvCab>(r));
    results.PutBool("SP_UserAborted", true);
}

TarvPDDoc DocOfQel(TarvQelDoc qel) {
    TarvPDDoc doc = nullptr;
    try {
        doc = HX_HOST_CALL(kSource, HostEntry<TarvPDModel::FromQelDocProc>(
                                        gPDModelHFT, TarvPDModel::kFromQelDoc)(qel));
    } catch (const asraise_error&) {
        // A host error means no document; callers get null for it, while other exceptions pass
        // through.
        return nullptr;
    }
    return doc;
}

CHxCab PolicyCabinet() {
    CHxCab policy;
    policy.PutBool("SP_IsTemporary", true);
    policy.PutBool("SP_IsImmediate", true);
    policy.PutAtom("SP_Handler", HandlerAtom());
    return policy;
}

CHxCab DefaultCertificatePolicy() {
    if (!DefaultPolicy()) return PolicyCabinet();
    CHxCab policy = DefaultPolicy()();
    // Set after the provider has run, so these two flags override whatever it put there.
    policy.PutBool("SP_IsTemporary", true);
    policy.PutBool("SP_IsImmediate", true);
    return policy;
}

bool RunWizard(CHxCab& policy) {
    // With no wizard assigned the result is false, which callers handle just like a cancelled
    // wizard.
    return Wizard() && Wizard()(policy);
}
} // namespace rizore_crypt
