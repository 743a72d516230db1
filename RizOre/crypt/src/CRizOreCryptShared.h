// What the parts of the certificate crypt handler share: message numbers, the wizard and
// dialog set by the application, host cabinets and pointers, the security handlers' operations.
#pragma once
#include "RizOre/CRizOreCrypt.h"

#include "CHxText.h"
#include "HostAccess.h"
#include "SecurityHandler.h"

#include <TarvCryptDocHFT.h>

#include <cstddef>
#include <map>
#include <set>
#include <vector>

namespace rizore_crypt {

inline constexpr const char* kSource = "CRizOreCrypt";
inline constexpr uint16_t kErrFileOpen = 2032;
inline constexpr uint16_t kSecuredDocumentDenied = 1379;
inline constexpr uint16_t kSecuredDocumentDeniedOpen = 1380;
inline constexpr uint16_t kCannotChangeSecurity = 1381;
inline constexpr uint16_t kCertSecurityWarning = 1418;
inline constexpr uint16_t kNoOwnCredentialWarning = 1419;
inline constexpr uint16_t kNoOwnCredentialContinue = 1420;
inline constexpr uint16_t kNoOwnCredentialCancel = 1421;
inline constexpr uint16_t kRizOreSecurityTip = 510;
inline constexpr uint16_t kSecurityMustSaveWarning = 1417;
inline constexpr uint16_t kCannotEditRLCaption = 1414;
inline constexpr uint16_t kCannotEditRLNote = 1415;
inline constexpr uint16_t kTamselEncryptionWarning = 1422;
inline constexpr uint16_t kButtonContinue = 619;
inline constexpr uint16_t kYes = 587;
inline constexpr uint16_t kNo = 588;
inline constexpr const char* kMustSaveWarningKey = "wySecurityMustSaveWarning";
inline constexpr int kMaxCertificates = 199;
inline constexpr const char* kSecurityDataType = "SecurityData*";

CertificatePolicyWizard& Wizard();
RecipientsDialogProc& RecipientsDialog();
DefaultCertificatePolicyProc& DefaultPolicy();
DocumentHandlerKeeper& Keeper();
// Keeps handler as the one of doc's record (nothing without a document, handler or keeper; a
// record that cannot be had keeps nothing).
void KeepDocumentHandler(TarvPDDoc doc, TarvSecurityHandlerRec* handler, bool opened);
TarvAtom HandlerAtom();
template <class F> F Cb(TarvCallback cb) {
    return TarvCallbackProc<F>(cb);
}
void Alert(uint16_t message);
// "IDS_SecurityMustSaveWarning" with the box that silences it for good.
void MustSaveWarning();

CSecurityData* GetPointer(const CHxCab& params, const char* key);
void PutPointer(CHxCab& params, const char* key, CSecurityData* sd);
// Takes the pointer out of the cabinet without destroying what it points to.
CSecurityData* DetachPointer(CHxCab& params, const char* key);

// Signature-layer operations on a security handler: acquire and release the decryption
// operation, the user's certificates.
bool AcquireDecrypt(TarvSecurityHandlerRec* h, TarvPDDoc doc, bool ui);
void ReleaseDecrypt(TarvSecurityHandlerRec* h);
int32_t ListCredentials(TarvSecurityHandlerRec* h, bool ui,
                        HxUtil::IOutputIterator<HxUtil::CMemBlob>& out);
// Chooses a security handler for an operation: none is preferred until the policy store says
// which, so the silent choice is none and the interactive one the first that can decrypt.
TarvSecurityHandlerRec* ChooseSecurityHandler(bool ui);
std::vector<TarvSecurityHandlerRec*> HandlersInRegistrationOrder();
TarvAtom NewCryptHandler(TarvPDDoc doc);

// Key blocks handed to the host, with their sizes (wiped when they come back).
std::map<void*, size_t>& KeyBlocks();
void* CopyToHostBlock(const HxCrypt::CSecData& key);
// The results cabinet of a batch sequence learns that the user cancelled.
void MarkUserAborted(CHxCab& params);
TarvPDDoc DocOfQel(TarvQelDoc qel);
CHxCab PolicyCabinet();
// The stored default certificate policy, temporary and immediate, as a wizard starts from it;
// until the policy subsystem supplies it, PolicyCabinet.
CHxCab DefaultCertificatePolicy();
bool RunWizard(CHxCab& policy);

// The encryption side and the batch sequence (CRizOreCryptBatch.cpp).
extern "C" {
int32_t CRizOreCrypt_ChangeSecurity(TarvPDDoc doc, void*, void** out);
void CRizOreCrypt_WriteEncryptDict(TarvPDDoc doc, TarvQelObj dict);
int32_t CRizOreCrypt_BatchChooseSecurity(TarvCab paramsCab);
void CRizOreCrypt_BatchDescribeParams(TarvCab paramsCab, TarvCab summaryCab);
void* CRizOreCrypt_BatchLogin();
int32_t CRizOreCrypt_BatchCheckPermission(TarvPDDoc doc, int32_t object, int32_t operation, void*);
void CRizOreCrypt_BatchLogout(void* handler);
int32_t CRizOreCrypt_BatchApplySecurity(TarvCab paramsCab, TarvPDDoc doc, void*, void** out);
int32_t CRizOreCrypt_BatchPrepare(TarvCab paramsCab);
void CRizOreCrypt_BatchFinish(TarvCab paramsCab);
}

} // namespace rizore_crypt
