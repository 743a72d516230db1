// The access layer to the user's keychains: the identities (certificate with private key) that
// sign or decrypt, the keychain certificates that answer a certificate query, whether the
// keychain of an identity is unlocked and the system's prompt to unlock it, signing and
// decrypting with a keychain key through CSSM contexts, and keychain change events.  The
// platform's keychain services and CSSM are the host's "TarvKeychain" table; its failures are
// answers (false, nothing found, invalid), never exceptions, but for the two codes below.
#pragma once
#include <TarvKeychainHFT.h>

#include <HxPKI/CertSource.h>

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxUtil/Base.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/SecretBytes.h>
#include <HxUtil/VirtualDestructor.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace KeychainUtils {

constexpr uint32_t kErrDigestNotSupported = 0x30000180u; // also a CSP's refusal of a digest
constexpr uint32_t kErrSigningFailed = 0x30000200u;

constexpr uint32_t kEventMask =
    (1u << kTarvKcAddEvent) | (1u << kTarvKcDeleteEvent) | (1u << kTarvKcListChangedEvent); // 2072

// A CSSM data buffer: empty at first, or a malloc copy of bytes; output buffers that CSSM
// fills are the object's too.  Whatever it holds is wiped before it is freed.
class CCSSMData : public HxUtil::CBase {
public:
    CCSSMData() = default;
    explicit CCSSMData(const HxUtil::IConstMem& bytes);
    ~CCSSMData() { free(); }
    CCSSMData(const CCSSMData&) = delete;
    CCSSMData& operator=(const CCSSMData&) = delete;

    void free();
    CSSM_DATA* get() { return &data_; }
    const CSSM_DATA* get() const { return &data_; }
    uint32_t size() const { return data_.Data ? data_.Length : 0; }
    // A copy of the first count bytes (at most the buffer's).
    HxUtil::CMemBlob blob(uint32_t count) const;
    HxUtil::CMemBlob blob() const { return blob(size()); }

private:
    CSSM_DATA data_{0, nullptr};
};

// One CSSM initialisation: CSSM_Init when made, CSSM_Terminate when it goes, if its own
// initialisation counted.
class CCSSMInit {
public:
    CCSSMInit();
    ~CCSSMInit();
    CCSSMInit(const CCSSMInit&) = delete;
    CCSSMInit& operator=(const CCSSMInit&) = delete;
    bool counted() const { return counted_; }

private:
    bool counted_ = false;
};

// CSSM_Init (version 2.0, scope 1, the system's caller GUID, key hierarchy 0, the process's PVC
// policy word); the process-wide count goes up when it answers CSSM_OK or "already initialised".
bool initCSSM();
// CSSM_Terminate while the count is not 0; the count goes down when it succeeds.
void terminateCSSM();
uint32_t cssmInitCount();

// An identity and what was obtained of it: its private key (also its keychain item), its
// certificate and the certificate's bytes (owned by the certificate).  Shared by whoever signs
// or decrypts with it, so it outlives the list it was found in.
class CIdentityRecord : public HxUtil::CBase {
public:
    CIdentityRecord(SecIdentityRef identity, std::shared_ptr<CCSSMInit> cssm);
    ~CIdentityRecord();
    CIdentityRecord(const CIdentityRecord&) = delete;
    CIdentityRecord& operator=(const CIdentityRecord&) = delete;

    // Obtains key, certificate and bytes; usable when all three were obtained.
    bool resolve();
    bool usable() const { return privateKey && certificate && certData.Data && certData.Length; }
    HxUtil::CMemBlob certificateBytes() const;
    bool sameCertificate(const CIdentityRecord& other) const;

    SecIdentityRef identity = nullptr;
    SecKeyRef privateKey = nullptr;
    SecKeychainItemRef keyItem = nullptr;
    SecCertificateRef certificate = nullptr;
    CSSM_DATA certData{0, nullptr};

private:
    std::shared_ptr<CCSSMInit> cssm_;
};
using IdentityRecordPtr = std::shared_ptr<CIdentityRecord>;

class CIdentityList;

// One search of the keychain search list for identities of a key usage; it runs once.
class CIdentitySearch : public HxUtil::CBase {
public:
    explicit CIdentitySearch(uint32_t keyUsage) : keyUsage_(keyUsage) {}
    ~CIdentitySearch();
    CIdentitySearch(const CIdentitySearch&) = delete;
    CIdentitySearch& operator=(const CIdentitySearch&) = delete;

    // Appends every usable identity whose certificate is not in the list yet.
    void collect(CIdentityList& list);

private:
    bool open();

    CFArrayRef searchList_ = nullptr;
    uint32_t keyUsage_;
    SecIdentitySearchRef search_ = nullptr;
    bool finished_ = false;
};

// The identities found, in order; the list holds one CSSM initialisation while it lives.
class CIdentityList : public HxUtil::CBase {
public:
    CIdentityList();
    ~CIdentityList();
    CIdentityList(const CIdentityList&) = delete;
    CIdentityList& operator=(const CIdentityList&) = delete;

    const std::vector<IdentityRecordPtr>& records() const { return records_; }
    std::vector<std::unique_ptr<CIdentitySearch>>& searches() { return searches_; }
    // Appends the record unless a record of the same certificate bytes is listed.
    bool add(IdentityRecordPtr record);
    const std::shared_ptr<CCSSMInit>& cssm() const { return cssm_; }

private:
    std::vector<std::unique_ptr<CIdentitySearch>> searches_;
    std::vector<IdentityRecordPtr> records_;
    std::shared_ptr<CCSSMInit> cssm_;
};

// The keychain that holds a record's private key.
class CKeychainRef : public HxUtil::CBase {
public:
    explicit CKeychainRef(IdentityRecordPtr record);
    ~CKeychainRef();
    CKeychainRef(const CKeychainRef&) = delete;
    CKeychainRef& operator=(const CKeychainRef&) = delete;

    bool valid() const { return valid_; }
    void invalidate() { valid_ = false; }
    SecKeychainRef keychain() const { return keychain_; }

private:
    IdentityRecordPtr record_;
    SecKeychainRef keychain_ = nullptr;
    bool valid_ = false;
};

// A CSSM context over a record's private key, prepared when made (valid or not), initialised
// once, fed, and ended by its final step.
class CPrivateKeyContext : public HxUtil::CBase, public HxUtil::VirtualDestructor {
public:
    ~CPrivateKeyContext() override;
    CPrivateKeyContext(const CPrivateKeyContext&) = delete;
    CPrivateKeyContext& operator=(const CPrivateKeyContext&) = delete;

    virtual bool init() = 0;
    bool valid() const { return valid_; }
    bool initialised() const { return initialised_; }

protected:
    CPrivateKeyContext(IdentityRecordPtr record, uint32_t algorithm, uint32_t authorization);

    IdentityRecordPtr record_;
    SecKeychainRef keychain_ = nullptr;
    SecKeyRef privateKey_ = nullptr;
    uint32_t algorithm_;
    CSSM_CSP_HANDLE csp_ = 0;
    CSSM_CC_HANDLE handle_ = 0;
    const CSSM_ACCESS_CREDENTIALS* credentials_ = nullptr;
    const CSSM_KEY* key_ = nullptr;
    uint32_t authorization_;
    bool valid_ = false;
    bool initialised_ = false;
};

class CSigningContext : public CPrivateKeyContext {
public:
    CSigningContext(IdentityRecordPtr record, uint32_t algorithm)
        : CPrivateKeyContext(std::move(record), algorithm, kTarvKcAuthSign) {}
    // Raises 0x30000180 when the keychain's CSP refuses the algorithm.
    bool init() override;
    bool update(const CCSSMData& data);
    // Raises 0x30000200 when the CSP's private-key operation fails.
    bool final(CCSSMData& signature);
};

class CDecryptContext : public CPrivateKeyContext {
public:
    CDecryptContext(IdentityRecordPtr record, uint32_t algorithm)
        : CPrivateKeyContext(std::move(record), algorithm, kTarvKcAuthDecrypt) {}
    bool init() override;
    // out's length is the count of bytes decrypted.
    bool update(const CCSSMData& in, CCSSMData& out);
    bool final(CCSSMData& out);
};

// The signing identities, then the decryption identities, each once.
bool findIdentities(CIdentityList& list);
// Puts every keychain certificate the query accepts into the sink, with a copy of info.
void findCertificates(const HxPKI::CertQuery& query, HxPKI::CertSink& sink,
                      const HxPKI::CertInfo& info);
// Whether the keychain is unlocked (no prompt); a status that cannot be read invalidates it.
bool isKeychainUnlocked(CKeychainRef& keychain);
// The system's prompt; true when the keychain was unlocked.
bool unlockKeychain(CKeychainRef& keychain);
// Unlocks with the keychain's password, no prompt; true when the keychain was unlocked.
bool unlockKeychain(CKeychainRef& keychain, const HxUtil::SecretBytes& password);
// Registers keychainCallback for item added, item deleted and list changed, with context; the
// callback hands each change to handler (the credential provider's handling of changes).
using ChangeHandler = void (*)(void* context);
void addKeychainCallback(void* context, ChangeHandler handler);
void removeKeychainCallback();
// MD5, SHA-1, SHA-256, SHA-384, SHA-512 with RSA; any other digest raises 0x30000180.
uint32_t signatureAlgorithmFor(const HxCrypt::CAlgorithmID& digestAlgorithm);

// The platform's event delivery: hands a change to the handler with the context.
OSStatus keychainCallback(uint32_t event, SecKeychainCallbackInfo* info, void* context);

} // namespace KeychainUtils
