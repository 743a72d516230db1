// The operating system's key store ("TarvKeychain"): the user's keychains with their
// identities (a certificate with its private key) and certificates, the keychain search list,
// lock states with the system's unlock prompt, change events, and the cryptographic service
// (CSSM) that signs and decrypts with a keychain's private keys.  Entries 1 to 28 are the
// platform operations the plug-in calls; entries 29 to 32 are the store's own administration
// (what the system's keychain tool does), which the plug-in never calls.
//
// The stand-in host keeps the keychains in the profile's "Keychains" folder (0700): each one is
// a password-protected PKCS#12 file (0600) whose name is the keychain's name, and the file
// "search-list" there names the keychains of the search list, one a line, in order.  A keychain
// is locked until it is unlocked in this host.  Identities are its private keys with the
// certificate of the same local key identifier; the certificate's keyUsage decides whether the
// identity signs (digitalSignature or nonRepudiation) and decrypts (keyEncipherment or
// dataEncipherment); a certificate without keyUsage does both.  Certificates kept in an
// encrypted part of the file are seen only while the keychain is unlocked; the host itself
// writes certificates unencrypted, as a key store keeps them, and private keys encrypted under
// the keychain's password.
//
// References (the Sec...Ref types, CFArrayRef) are counted objects of the host: every reference
// an entry hands out is released with CFRelease.  A reference the host does not know, or one of
// the wrong kind, is refused with kTarvKcErrParam.  Every entry answers a status, never raises;
// the fail switch of an entry makes it answer the switch's code instead of running (CFRelease
// then does nothing).
#pragma once
#include "TarvBase.h"
#include "TarvCF.h"

#include <cstdint>

extern "C" {

typedef int32_t OSStatus;     // 0 (noErr) or one of kTarvKcErr...
typedef uint32_t CSSM_RETURN; // 0 (CSSM_OK) or one of kTarvCSSM...

typedef const struct TarvCFArray* CFArrayRef;
typedef struct TarvSecKeychain* SecKeychainRef;
typedef struct TarvSecKeychainItem* SecKeychainItemRef; // a key or a certificate
typedef struct TarvSecKeychainSearch* SecKeychainSearchRef;
typedef struct TarvSecIdentity* SecIdentityRef;
typedef struct TarvSecIdentitySearch* SecIdentitySearchRef;
typedef struct TarvSecKeychainItem* SecKeyRef;         // usable as its SecKeychainItemRef
typedef struct TarvSecKeychainItem* SecCertificateRef; // usable as its SecKeychainItemRef

// A counted buffer.  Buffers the service fills are allocated with malloc; the caller frees them
// with free.
typedef struct {
    uint32_t Length;
    uint8_t* Data;
} CSSM_DATA;

typedef struct {
    uint32_t Major;
    uint32_t Minor;
} CSSM_VERSION;

typedef struct {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} CSSM_GUID;

typedef struct TarvCSSMKey CSSM_KEY;                              // owned by its SecKeyRef
typedef struct TarvCSSMAccessCredentials CSSM_ACCESS_CREDENTIALS; // owned by its SecKeyRef
typedef uint64_t CSSM_CSP_HANDLE;
typedef uint64_t CSSM_CC_HANDLE;

typedef struct {
    uint32_t version;        // 0
    SecKeychainItemRef item; // the identity's certificate, or null
    SecKeychainRef keychain; // null when the list changed
    int32_t pid;
} SecKeychainCallbackInfo;

// Called on the thread that made the change, with references valid for the call only.
typedef OSStatus (*SecKeychainCallback)(uint32_t keychainEvent, SecKeychainCallbackInfo* info,
                                        void* context);
} // extern "C"

// Statuses.
constexpr OSStatus kTarvKcErrParam = -1;          // a bad argument or reference
constexpr OSStatus kTarvKcErrUserCanceled = -2;   // the user cancelled the prompt
constexpr OSStatus kTarvKcErrAuthFailed = -3;     // a wrong password
constexpr OSStatus kTarvKcErrItemNotFound = -4;   // nothing (more) found
constexpr OSStatus kTarvKcErrNoSuchKeychain = -5; // no keychain of that name
constexpr OSStatus kTarvKcErrDuplicate = -6;      // the keychain, item or callback is there
constexpr OSStatus kTarvKcErrLocked = -7;         // the keychain must be unlocked first
constexpr OSStatus kTarvKcErrIO = -8;             // a file cannot be read or written
constexpr OSStatus kTarvKcErrDecode = -9;         // a file or item that does not parse

constexpr uint32_t kTarvKcStatusUnlocked = 1; // SecKeychainGetStatus bits
constexpr uint32_t kTarvKcStatusReadable = 2;
constexpr uint32_t kTarvKcStatusWritable = 4;

constexpr uint32_t kTarvKcKeyUseDecrypt = 2; // SecIdentitySearchCreate key usages
constexpr uint32_t kTarvKcKeyUseSign = 4;
constexpr uint32_t kTarvKcCertificateClass = 0x80001000; // X.509 certificate records

constexpr uint32_t kTarvKcAddEvent = 3; // callback events and their mask bits (1 << event)
constexpr uint32_t kTarvKcDeleteEvent = 4;
constexpr uint32_t kTarvKcListChangedEvent = 11;

// SecKeyGetCredentials: the operation (authorization tag) and whether the service may ask the
// user to unlock the key's keychain when the operation starts.
constexpr uint32_t kTarvKcAuthSign = 115;
constexpr uint32_t kTarvKcAuthDecrypt = 24;
constexpr uint32_t kTarvKcCredentialsNoUI = 0;
constexpr uint32_t kTarvKcCredentialsPromptAllowed = 1;

// CSSM_Init: version 2.0, privilege scope 1, key hierarchy 0.
constexpr uint32_t kTarvCSSMPrivilegeScope = 1;
// Algorithms: RSA (decryption, padding 10: PKCS#1 v1.5) and RSA signatures with MD5, SHA-1,
// SHA-256, SHA-384 and SHA-512.
constexpr uint32_t kTarvCSSMAlgRSA = 42;
constexpr uint32_t kTarvCSSMAlgMD5WithRSA = 44;
constexpr uint32_t kTarvCSSMAlgSHA1WithRSA = 51;
constexpr uint32_t kTarvCSSMAlgSHA256WithRSA = 0x80000014;
constexpr uint32_t kTarvCSSMAlgSHA384WithRSA = 0x80000015;
constexpr uint32_t kTarvCSSMAlgSHA512WithRSA = 0x80000016;
constexpr uint32_t kTarvCSSMPaddingPKCS1 = 10;

// CSSM answers.
constexpr CSSM_RETURN kTarvCSSMAlreadyInitialized = 0x80010112; // CSSM_Init again: counted
constexpr CSSM_RETURN kTarvCSSMErrBadInit = 0x80010113;         // wrong version, scope or GUID
constexpr CSSM_RETURN kTarvCSSMErrNotInitialized = 0x80010119;
constexpr CSSM_RETURN kTarvCSSMErrInternal = 0x80010801;  // the private-key operation failed
constexpr CSSM_RETURN kTarvCSSMErrBadHandle = 0x80010802; // an unknown handle, key or credential
constexpr CSSM_RETURN kTarvCSSMErrBadPointer = 0x80010804;
constexpr CSSM_RETURN kTarvCSSMErrUserCanceled = 0x80010805;
constexpr CSSM_RETURN kTarvCSSMErrAuthFailed = 0x80010806;       // locked, and no unlock
constexpr CSSM_RETURN kTarvCSSMErrInputLength = 0x80010807;      // ciphertext not whole RSA blocks
constexpr CSSM_RETURN kTarvCSSMErrKeyUsage = 0x80010808;         // the key may not do that
constexpr CSSM_RETURN kTarvCSSMErrBadState = 0x80010809;         // a step out of order
constexpr CSSM_RETURN kTarvCSSMErrUnknownAlgorithm = 0x8001080A; // or padding
constexpr CSSM_RETURN kTarvCSSMErrAlgorithmRefused = 0x80010931; // the keychain's CSP refuses

namespace TarvKeychain {
enum Entry : unsigned {
    // (out list) -> the search list as an array of its keychains
    kSecKeychainCopySearchList = 1,
    // (keychain or array, key usage, out search) -> a search for identities of that usage
    kSecIdentitySearchCreate = 2,
    // (search, out identity) -> the next identity; kTarvKcErrItemNotFound at the end
    kSecIdentitySearchCopyNext = 3,
    kSecIdentityCopyPrivateKey = 4,  // (identity, out key)
    kSecIdentityCopyCertificate = 5, // (identity, out certificate)
    // (certificate, out data) -> the DER, owned by the certificate
    kSecCertificateGetData = 6,
    // (keychain or array, item class, attribute list (null), out search)
    kSecKeychainSearchCreateFromAttributes = 7,
    kSecKeychainSearchCopyNext = 8,   // (search, out item)
    kSecKeychainItemCopyKeychain = 9, // (key or certificate, out keychain)
    kSecKeychainGetStatus = 10,       // (keychain, out status bits)
    // (keychain, password length, password, use password): with usePassword 0 the user is asked
    // (a host dialog with a password field); a keychain already unlocked answers noErr at once
    kSecKeychainUnlock = 11,
    // (callback, event mask, context): one registration per procedure
    kSecKeychainAddCallback = 12,
    kSecKeychainRemoveCallback = 13, // (callback)
    kSecKeyGetCSSMKey = 14,          // (key, out CSSM key)
    // (key, operation, credential type, out access credentials)
    kSecKeyGetCredentials = 15,
    kSecKeychainGetCSPHandle = 16, // (keychain, out CSP handle)
    // (version, scope, caller GUID, key hierarchy, PVC policy (in, out), reserved) -> CSSM_OK
    // the first time; kTarvCSSMAlreadyInitialized while initialised (each counts once)
    kCSSM_Init = 17,
    kCSSM_Terminate = 18, // () -> ends one initialisation
    // (CSP, algorithm, credentials, key, out context)
    kCSSM_CSP_CreateSignatureContext = 19,
    kCSSM_SignDataInit = 20,   // (context)
    kCSSM_SignDataUpdate = 21, // (context, buffers, count)
    kCSSM_SignDataFinal = 22,  // (context, out signature)
    // (CSP, algorithm, credentials, key, padding, out context)
    kCSSM_CSP_CreateAsymmetricContext = 23,
    kCSSM_DecryptDataInit = 24, // (context)
    // (context, ciphertext buffers, count, out plaintext, out count, out bytes decrypted): the
    // plaintext of every whole RSA block given so far
    kCSSM_DecryptDataUpdate = 25,
    // (context, out remaining plaintext): empty; refused when a partial block is left
    kCSSM_DecryptDataFinal = 26,
    kCSSM_DeleteContext = 27, // (context)
    kCFRelease = 28,          // (reference)

    // Administration.  Each change tells the registered callbacks, on the calling thread.
    // (path of a PKCS#12 file) -> copies it into the folder under its file name and appends it
    // to the search list (list changed)
    kAddKeychain = 29,
    // (keychain name) -> takes it off the search list and deletes its file (list changed)
    kRemoveKeychain = 30,
    // (keychain name, PKCS#12 bytes, length, its password, password length) -> adds the file's
    // identity to the keychain, which must be unlocked, and writes the keychain anew (item added)
    kAddIdentity = 31,
    // (keychain name, certificate DER, length) -> removes that identity from the unlocked
    // keychain and writes it anew (item deleted)
    kRemoveIdentity = 32,
};

using SecKeychainCopySearchListProc = OSStatus (*)(CFArrayRef* searchList);
using SecIdentitySearchCreateProc = OSStatus (*)(CFTypeRef keychainOrArray, uint32_t keyUsage,
                                                 SecIdentitySearchRef* search);
using SecIdentitySearchCopyNextProc = OSStatus (*)(SecIdentitySearchRef search,
                                                   SecIdentityRef* identity);
using SecIdentityCopyPrivateKeyProc = OSStatus (*)(SecIdentityRef identity, SecKeyRef* key);
using SecIdentityCopyCertificateProc = OSStatus (*)(SecIdentityRef identity,
                                                    SecCertificateRef* certificate);
using SecCertificateGetDataProc = OSStatus (*)(SecCertificateRef certificate, CSSM_DATA* data);
using SecKeychainSearchCreateFromAttributesProc = OSStatus (*)(CFTypeRef keychainOrArray,
                                                               uint32_t itemClass,
                                                               const void* attributes,
                                                               SecKeychainSearchRef* search);
using SecKeychainSearchCopyNextProc = OSStatus (*)(SecKeychainSearchRef search,
                                                   SecKeychainItemRef* item);
using SecKeychainItemCopyKeychainProc = OSStatus (*)(SecKeychainItemRef item,
                                                     SecKeychainRef* keychain);
using SecKeychainGetStatusProc = OSStatus (*)(SecKeychainRef keychain, uint32_t* status);
using SecKeychainUnlockProc = OSStatus (*)(SecKeychainRef keychain, uint32_t passwordLength,
                                           const void* password, TarvBool32 usePassword);
using SecKeychainAddCallbackProc = OSStatus (*)(SecKeychainCallback callback, uint32_t eventMask,
                                                void* context);
using SecKeychainRemoveCallbackProc = OSStatus (*)(SecKeychainCallback callback);
using SecKeyGetCSSMKeyProc = OSStatus (*)(SecKeyRef key, const CSSM_KEY** cssmKey);
using SecKeyGetCredentialsProc = OSStatus (*)(SecKeyRef key, uint32_t operation,
                                              uint32_t credentialType,
                                              const CSSM_ACCESS_CREDENTIALS** credentials);
using SecKeychainGetCSPHandleProc = OSStatus (*)(SecKeychainRef keychain, CSSM_CSP_HANDLE* csp);
using CSSM_InitProc = CSSM_RETURN (*)(const CSSM_VERSION* version, uint32_t scope,
                                      const CSSM_GUID* callerGuid, uint32_t keyHierarchy,
                                      uint32_t* pvcPolicy, const void* reserved);
using CSSM_TerminateProc = CSSM_RETURN (*)();
using CSSM_CSP_CreateSignatureContextProc = CSSM_RETURN (*)(
    CSSM_CSP_HANDLE csp, uint32_t algorithm, const CSSM_ACCESS_CREDENTIALS* credentials,
    const CSSM_KEY* key, CSSM_CC_HANDLE* context);
using CSSM_SignDataInitProc = CSSM_RETURN (*)(CSSM_CC_HANDLE context);
using CSSM_SignDataUpdateProc = CSSM_RETURN (*)(CSSM_CC_HANDLE context, const CSSM_DATA* data,
                                                uint32_t count);
using CSSM_SignDataFinalProc = CSSM_RETURN (*)(CSSM_CC_HANDLE context, CSSM_DATA* signature);
using CSSM_CSP_CreateAsymmetricContextProc = CSSM_RETURN (*)(
    CSSM_CSP_HANDLE csp, uint32_t algorithm, const CSSM_ACCESS_CREDENTIALS* credentials,
    const CSSM_KEY* key, uint32_t padding, CSSM_CC_HANDLE* context);
using CSSM_DecryptDataInitProc = CSSM_RETURN (*)(CSSM_CC_HANDLE context);
using CSSM_DecryptDataUpdateProc = CSSM_RETURN (*)(CSSM_CC_HANDLE context, const CSSM_DATA* cipher,
                                                   uint32_t cipherCount, CSSM_DATA* clear,
                                                   uint32_t clearCount, uint32_t* bytesDecrypted);
using CSSM_DecryptDataFinalProc = CSSM_RETURN (*)(CSSM_CC_HANDLE context, CSSM_DATA* remaining);
using CSSM_DeleteContextProc = CSSM_RETURN (*)(CSSM_CC_HANDLE context);
using CFReleaseProc = void (*)(CFTypeRef reference);

using AddKeychainProc = OSStatus (*)(const char* path);
using RemoveKeychainProc = OSStatus (*)(const char* name);
using AddIdentityProc = OSStatus (*)(const char* keychain, const void* pkcs12, uint32_t length,
                                     const void* password, uint32_t passwordLength);
using RemoveIdentityProc = OSStatus (*)(const char* keychain, const void* certificate,
                                        uint32_t length);
} // namespace TarvKeychain
