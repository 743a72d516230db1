// The security data of a certificate-encrypted document: its default crypt filter (the filter
// of its streams and strings) and named crypt filters, each with its recipient list, read from
// and written to the encryption dictionary and the batch-parameters cabinet, and the keys they
// give: the digest (SHA-1 up to 16 bytes of key, SHA-256 above) of the list's seed and of its
// envelopes exactly as the document stores them, and for a default filter whose metadata stays
// clear the four bytes FF FF FF FF.
//
// Key lengths follow the method: AES-128 keys are 16 bytes and AES-256 keys 32 whatever /Length
// says (the dictionary's /Length is still checked, and never written otherwise); RC4 keys are 5
// to 16 bytes.
#pragma once
#include "RizOre/Permissions.h"
#include "RizOre/RecipientList.h"

#include "CHxCab.h"
#include "CQelObj.h"

#include <HxCrypt/Algorithms/SecData.h>
#include <TarvPDModelHFT.h>

#include <map>
#include <memory>

// Algorithm codes.
constexpr int32_t kAlgorithmRC4 = 0;
constexpr int32_t kAlgorithmAES128 = 1;
constexpr int32_t kAlgorithmAES256 = 2;

// 16 for AES-128, 32 for AES-256, the host's RC4 key length for RC4, else 0.
int32_t KeyLengthForAlgorithm(int32_t algorithm);

struct DefaultCryptFilterData {
    RecipientList recipients;
    int32_t v = 2;
    int32_t algorithm = kAlgorithmAES128;
    int32_t keyLength = 16; // bytes
    bool encryptMetadata = true;
    bool createdForEncryption = true;

    // Made for encryption (V 2, the algorithm's key length).
    DefaultCryptFilterData(bool encryptMetadata, int32_t algorithm);
    DefaultCryptFilterData(const RecipientList& list, bool encryptMetadata, int32_t algorithm);
    DefaultCryptFilterData(int32_t v, int32_t algorithm, int32_t keyLength, bool encryptMetadata,
                           bool createdForEncryption);
};

struct CryptFilterData {
    RecipientList recipients;
    int32_t algorithm = kAlgorithmAES128;
    int32_t keyLength = 16;

    explicit CryptFilterData(int32_t algorithm);
    CryptFilterData(int32_t algorithm, int32_t keyLength);
    CryptFilterData(const RecipientList& list, int32_t algorithm, int32_t keyLength);
};

// Permission bits of a document (the one-byte permission code).
struct DocumentPermissionBits {
    uint32_t bits;
};

class CSecurityData {
public:
    // Reads an encryption dictionary; general_error "IDS_ErrContextParsingEncryptDict" (source
    // "CSecurityData") with the first failure as its cause.
    explicit CSecurityData(const CQelObj& encryptDict);
    // Reads a batch-parameters cabinet.
    explicit CSecurityData(const CHxCab& params);
    explicit CSecurityData(DocumentPermissionBits bits);
    explicit CSecurityData(std::unique_ptr<DefaultCryptFilterData> filter);
    CSecurityData(TarvAtom name, const CryptFilterData& filter);
    CSecurityData(const CSecurityData& other);
    CSecurityData& operator=(const CSecurityData& other);
    ~CSecurityData();

    // Writes the encryption dictionary; general_error "IDS_ERR_SP_RECIPIENTS_REQUIRED" (nothing
    // written) when there is no filter or a filter has no envelope for anyone.
    void FillEncryptDict(TarvPDDoc doc, const CQelObj& dict);
    // general_error "IDS_ERR_SP_RECIPIENTS_REQUIRED" when there is no filter or a filter has no
    // envelope for anyone (the envelopes are made as the file key would make them).
    void RequireEnvelopes();
    void WriteBatchParams(CHxCab& params);
    HxCrypt::CSecData DefaultFilterKey();
    HxCrypt::CSecData CryptFilterKey(CryptFilterData& filter);
    // Each opened named filter's method and key, to the document's crypt filters.
    void InstallCryptFilterKeys(TarvPDDoc doc);
    // The document security settings dialog: the permission code granted by the default
    // filter's list (211 without a default filter), its algorithm and key length, compared with
    // the algorithm's own key length (the stored one when the algorithm has none).
    void ShowSecuritySettings();

    std::unique_ptr<DefaultCryptFilterData> defaultFilter;
    std::map<TarvAtom, CryptFilterData> filters; // ascending by atom
    void* openingHandler = nullptr;
    bool legacy = false;
    bool permissionsOverride = false;
    Permissions overridePermissions;
};

// The dialog that shows a document's security settings: the permission code, the cipher, the key
// length and the length it is compared with.  The security dialogs install it at start-up.
using SecuritySettingsView = void (*)(uint32_t permissions, int32_t cipher, int32_t keyLength,
                                      int32_t comparisonKeyLength);
void SetSecuritySettingsView(SecuritySettingsView view);

// The method names of the algorithm codes: /V2, /AESV2, /AESV3.
const char* CryptFilterMethodName(int32_t algorithm);
