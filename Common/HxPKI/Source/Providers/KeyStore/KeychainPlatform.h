// The platform operations of the keychain services and CSSM, as the host's "TarvKeychain"
// table answers them.  Without the table every operation fails with the answers below.
#pragma once
#include <TarvKeychainHFT.h>

namespace KeychainOS {

constexpr OSStatus kNoStore = kTarvKcErrIO;
constexpr CSSM_RETURN kNoCSSM = kTarvCSSMErrNotInitialized;

// The table, or null when the host has no keychains.
TarvHFT Table();

template <class Proc, class R, class... A> R Call(unsigned entry, R missing, A... args) {
    TarvHFT table = Table();
    return table ? TarvEntry<Proc>(table, entry)(args...) : missing;
}

namespace K = TarvKeychain;

inline OSStatus SecKeychainCopySearchList(CFArrayRef* list) {
    return Call<K::SecKeychainCopySearchListProc>(K::kSecKeychainCopySearchList, kNoStore, list);
}
inline OSStatus SecIdentitySearchCreate(CFTypeRef list, uint32_t usage, SecIdentitySearchRef* s) {
    return Call<K::SecIdentitySearchCreateProc>(K::kSecIdentitySearchCreate, kNoStore, list, usage,
                                                s);
}
inline OSStatus SecIdentitySearchCopyNext(SecIdentitySearchRef s, SecIdentityRef* identity) {
    return Call<K::SecIdentitySearchCopyNextProc>(K::kSecIdentitySearchCopyNext, kNoStore, s,
                                                  identity);
}
inline OSStatus SecIdentityCopyPrivateKey(SecIdentityRef identity, SecKeyRef* key) {
    return Call<K::SecIdentityCopyPrivateKeyProc>(K::kSecIdentityCopyPrivateKey, kNoStore, identity,
                                                  key);
}
inline OSStatus SecIdentityCopyCertificate(SecIdentityRef identity, SecCertificateRef* cert) {
    return Call<K::SecIdentityCopyCertificateProc>(K::kSecIdentityCopyCertificate, kNoStore,
                                                   identity, cert);
}
inline OSStatus SecCertificateGetData(SecCertificateRef cert, CSSM_DATA* data) {
    return Call<K::SecCertificateGetDataProc>(K::kSecCertificateGetData, kNoStore, cert, data);
}
inline OSStatus SecKeychainSearchCreateFromAttributes(CFTypeRef list, uint32_t itemClass,
                                                      const void* attributes,
                                                      SecKeychainSearchRef* s) {
    return Call<K::SecKeychainSearchCreateFromAttributesProc>(
        K::kSecKeychainSearchCreateFromAttributes, kNoStore, list, itemClass, attributes, s);
}
inline OSStatus SecKeychainSearchCopyNext(SecKeychainSearchRef s, SecKeychainItemRef* item) {
    return Call<K::SecKeychainSearchCopyNextProc>(K::kSecKeychainSearchCopyNext, kNoStore, s, item);
}
inline OSStatus SecKeychainItemCopyKeychain(SecKeychainItemRef item, SecKeychainRef* keychain) {
    return Call<K::SecKeychainItemCopyKeychainProc>(K::kSecKeychainItemCopyKeychain, kNoStore, item,
                                                    keychain);
}
inline OSStatus SecKeychainGetStatus(SecKeychainRef keychain, uint32_t* status) {
    return Call<K::SecKeychainGetStatusProc>(K::kSecKeychainGetStatus, kNoStore, keychain, status);
}
inline OSStatus SecKeychainUnlock(SecKeychainRef keychain, uint32_t length, const void* password,
                                  TarvBool32 usePassword) {
    return Call<K::SecKeychainUnlockProc>(K::kSecKeychainUnlock, kNoStore, keychain, length,
                                          password, usePassword);
}
inline OSStatus SecKeychainAddCallback(SecKeychainCallback callback, uint32_t mask, void* context) {
    return Call<K::SecKeychainAddCallbackProc>(K::kSecKeychainAddCallback, kNoStore, callback, mask,
                                               context);
}
inline OSStatus SecKeychainRemoveCallback(SecKeychainCallback callback) {
    return Call<K::SecKeychainRemoveCallbackProc>(K::kSecKeychainRemoveCallback, kNoStore,
                                                  callback);
}
inline OSStatus SecKeyGetCSSMKey(SecKeyRef key, const CSSM_KEY** cssmKey) {
    return Call<K::SecKeyGetCSSMKeyProc>(K::kSecKeyGetCSSMKey, kNoStore, key, cssmKey);
}
inline OSStatus SecKeyGetCredentials(SecKeyRef key, uint32_t operation, uint32_t type,
                                     const CSSM_ACCESS_CREDENTIALS** credentials) {
    return Call<K::SecKeyGetCredentialsProc>(K::kSecKeyGetCredentials, kNoStore, key, operation,
                                             type, credentials);
}
inline OSStatus SecKeychainGetCSPHandle(SecKeychainRef keychain, CSSM_CSP_HANDLE* csp) {
    return Call<K::SecKeychainGetCSPHandleProc>(K::kSecKeychainGetCSPHandle, kNoStore, keychain,
                                                csp);
}
inline CSSM_RETURN CSSM_Init(const CSSM_VERSION* version, uint32_t scope, const CSSM_GUID* guid,
                             uint32_t hierarchy, uint32_t* pvc, const void* reserved) {
    return Call<K::CSSM_InitProc>(K::kCSSM_Init, kNoCSSM, version, scope, guid, hierarchy, pvc,
                                  reserved);
}
inline CSSM_RETURN CSSM_Terminate() {
    return Call<K::CSSM_TerminateProc>(K::kCSSM_Terminate, kNoCSSM);
}
inline CSSM_RETURN CSSM_CSP_CreateSignatureContext(CSSM_CSP_HANDLE csp, uint32_t algorithm,
                                                   const CSSM_ACCESS_CREDENTIALS* credentials,
                                                   const CSSM_KEY* key, CSSM_CC_HANDLE* context) {
    return Call<K::CSSM_CSP_CreateSignatureContextProc>(
        K::kCSSM_CSP_CreateSignatureContext, kNoCSSM, csp, algorithm, credentials, key, context);
}
inline CSSM_RETURN CSSM_SignDataInit(CSSM_CC_HANDLE context) {
    return Call<K::CSSM_SignDataInitProc>(K::kCSSM_SignDataInit, kNoCSSM, context);
}
inline CSSM_RETURN CSSM_SignDataUpdate(CSSM_CC_HANDLE context, const CSSM_DATA* data,
                                       uint32_t count) {
    return Call<K::CSSM_SignDataUpdateProc>(K::kCSSM_SignDataUpdate, kNoCSSM, context, data, count);
}
inline CSSM_RETURN CSSM_SignDataFinal(CSSM_CC_HANDLE context, CSSM_DATA* signature) {
    return Call<K::CSSM_SignDataFinalProc>(K::kCSSM_SignDataFinal, kNoCSSM, context, signature);
}
inline CSSM_RETURN CSSM_CSP_CreateAsymmetricContext(CSSM_CSP_HANDLE csp, uint32_t algorithm,
                                                    const CSSM_ACCESS_CREDENTIALS* credentials,
                                                    const CSSM_KEY* key, uint32_t padding,
                                                    CSSM_CC_HANDLE* context) {
    return Call<K::CSSM_CSP_CreateAsymmetricContextProc>(K::kCSSM_CSP_CreateAsymmetricContext,
                                                         kNoCSSM, csp, algorithm, credentials, key,
                                                         padding, context);
}
inline CSSM_RETURN CSSM_DecryptDataInit(CSSM_CC_HANDLE context) {
    return Call<K::CSSM_DecryptDataInitProc>(K::kCSSM_DecryptDataInit, kNoCSSM, context);
}
inline CSSM_RETURN CSSM_DecryptDataUpdate(CSSM_CC_HANDLE context, const CSSM_DATA* cipher,
                                          uint32_t cipherCount, CSSM_DATA* clear,
                                          uint32_t clearCount, uint32_t* decrypted) {
    return Call<K::CSSM_DecryptDataUpdateProc>(K::kCSSM_DecryptDataUpdate, kNoCSSM, context, cipher,
                                               cipherCount, clear, clearCount, decrypted);
}
inline CSSM_RETURN CSSM_DecryptDataFinal(CSSM_CC_HANDLE context, CSSM_DATA* remaining) {
    return Call<K::CSSM_DecryptDataFinalProc>(K::kCSSM_DecryptDataFinal, kNoCSSM, context,
                                              remaining);
}
inline CSSM_RETURN CSSM_DeleteContext(CSSM_CC_HANDLE context) {
    return Call<K::CSSM_DeleteContextProc>(K::kCSSM_DeleteContext, kNoCSSM, context);
}
// Null does nothing.
inline void CFRelease(CFTypeRef ref) {
    TarvHFT table = Table();
    if (ref && table) TarvEntry<K::CFReleaseProc>(table, K::kCFRelease)(ref);
}

} // namespace KeychainOS
