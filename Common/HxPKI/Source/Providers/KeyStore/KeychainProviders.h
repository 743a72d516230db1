// The Keychain providers: the credential provider that offers every keychain identity that can
// sign or decrypt as a credential (per session, reloaded after keychain changes, logged in by
// having the keychain unlocked), and the directory provider that offers the keychains'
// certificates to chain building.
#pragma once
#include "KeychainUtils.h"

#include <HxPKI/CertSource.h>
#include <HxPKI/Credential.h>
#include <HxPKI/MultiSession.h>
#include <HxPKI/SPI.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/Base.h>

#include <memory>
#include <set>
#include <vector>

namespace Keychain {

constexpr const char* kCredentialProviderID = "Orvane_KeychainCredentialProvider";
constexpr const char* kDirectoryID = "Orvane_KeychainDirectory";
constexpr uint32_t kErrNotKeychain = 0x30000002u; // a session or credential of another kind

// A credential's login: the keychain of its key and the login state.
class KeychainCredAuthorization : public HxUtil::CBase, public HxUtil::VirtualDestructor {
public:
    explicit KeychainCredAuthorization(KeychainUtils::IdentityRecordPtr record)
        : keychain(std::move(record)) {}
    KeychainUtils::CKeychainRef keychain;
    uint32_t state = HxPKI::kLoggedOut;
};

// One keychain identity.  It shares its identity record, so a copy made for a signature
// creator keeps signing after the store it came from is reloaded.
class KeychainCredential : public HxUtil::CBase,
                           public HxPKI::ICredential,
                           public HxCrypt::IPrivateKey {
public:
    // The certificate is read at once: a certificate that does not decode raises.
    explicit KeychainCredential(KeychainUtils::IdentityRecordPtr record);
    ~KeychainCredential() override;

    uint32_t GetLoginState() override;
    uint32_t Logout() override;
    void ReleaseAuthorization() override;
    // Logged out: 1 when the key's keychain is unlocked, else 4 (no prompt).
    uint32_t PrepareLogin(bool flag) override;
    // The state the login had (2 without one); the login is dropped.
    uint32_t CancelLogin() override;
    // From 4: the system's prompt; 1 when the keychain was unlocked, else 2.
    uint32_t LoginWithoutPassword() override;
    // From 4: unlocks the key's keychain with the password; 1 when unlocked, else still 4.
    uint32_t LoginWithPassword(const HxUtil::IConstText& password) override;

    HxUtil::CMemBlob GetCertificate() override;
    HxUtil::CText GetName() override;
    HxUtil::CText GetDisplayName() override;
    const char* GetType() override { return "KEYCHAIN"; }
    HxUtil::CText GetLocation() override;
    // The key's algorithm (rsaEncryption for an RSA key), as file and token IDs answer it.
    HxCrypt::CAlgorithmID GetKeyAlgorithm() override;

    // The plaintext of the update step followed by that of the final step; empty when a step
    // fails.
    HxUtil::CMemBlob decrypt(const HxUtil::IConstMem& bytes) override;
    // Raises 0x30000180 for a digest the keychain cannot sign with (before any keychain call,
    // or when the keychain's CSP refuses it), 0x30000200 when signing fails.
    HxUtil::CMemBlob sign(HxUtil::IDataSource& data,
                          const HxCrypt::CAlgorithmID& digestAlgorithm) const override;
    HxCrypt::CAlgorithmID getAlgorithmID() const override;
    const HxCrypt::CCert& getCertificateValue() const { return cert_; }
    const KeychainUtils::IdentityRecordPtr& record() const { return record_; }

private:
    KeychainUtils::IdentityRecordPtr record_;
    HxCrypt::CCert cert_;
    std::unique_ptr<KeychainCredAuthorization> authorization_;
};

using CredentialList = std::vector<std::shared_ptr<KeychainCredential>>;

// The identities of one load, as credentials in identity order.
class KeychainStore : public HxUtil::CBase, public HxUtil::VirtualDestructor {
public:
    KeychainStore();
    ~KeychainStore() override;
    bool load();
    // Shared by the positions handed out, which stay readable after a reload.
    std::shared_ptr<const CredentialList> credentials() const { return credentials_; }

private:
    std::unique_ptr<KeychainUtils::CIdentityList> identities_;
    std::shared_ptr<CredentialList> credentials_;
    bool loaded_ = false;
};

class CredentialProvider;

// The provider's session in one session store.
class KeychainSession : public HxUtil::CBase, public HxUtil::ISession {
public:
    // Makes and loads the store.
    KeychainSession(HxUtil::MultiSession& owner, CredentialProvider* provider);
    // Leaves the provider's open sessions; deletes the pending decryption, then the store.
    ~KeychainSession() override;

    void mark() { marked_ = true; }
    bool marked() const { return marked_; }
    // When marked: announces every credential removed, loads a new store, announces every
    // credential added.
    void refresh();
    KeychainStore& store() { return *store_; }
    std::unique_ptr<KeychainUtils::CDecryptContext>& pending() { return pending_; }
    void forgetProvider() { provider_ = nullptr; }

private:
    HxUtil::MultiSession* owner_;
    std::unique_ptr<KeychainStore> store_;
    std::unique_ptr<KeychainUtils::CDecryptContext> pending_;
    bool marked_ = false;
    CredentialProvider* provider_;
};

class CredentialProvider : public HxUtil::CBase, public HxPKI::ICredProvider {
public:
    // Registers for keychain changes, which mark every open session.
    CredentialProvider();
    ~CredentialProvider() override;
    CredentialProvider(const CredentialProvider&) = delete;
    CredentialProvider& operator=(const CredentialProvider&) = delete;

    HxUtil::CText GetName() const override;
    HxUtil::CText GetDescription() const override;
    const char* GetID() const override { return kCredentialProviderID; }
    void Register() override;

    void OpenSession(HxUtil::MultiSession& store) override;
    void CloseSession(HxUtil::MultiSession& store) override;
    bool HasSession(HxUtil::MultiSession& store) override;
    HxPKI::CredPosition CredentialsBegin(HxUtil::MultiSession& store) override;
    HxPKI::CredPosition CredentialsEnd(HxUtil::MultiSession& store) override;
    void Refresh(HxUtil::MultiSession& store, bool force) override;
    HxPKI::ISigCreator* CreateSigCreator(HxUtil::MultiSession& store,
                                         const HxPKI::CredPosition& cred, int32_t sigKind,
                                         const HxCrypt::CAlgorithmID& digestAlgorithm) override;
    void DecryptInit(HxUtil::MultiSession& store, const HxPKI::CredPosition& cred) override;
    HxUtil::CMemBlob DecryptUpdate(HxUtil::MultiSession& store,
                                   const HxUtil::IConstMem& ciphertext) override;
    HxUtil::CMemBlob DecryptFinal(HxUtil::MultiSession& store) override;
    // 1 while the keychain of the credential's key is unlocked, else 4, as a login would
    // start.
    uint32_t GetSessionLoginState(HxUtil::MultiSession& store,
                                  const HxPKI::CredPosition& cred) override;

    // DecryptInit's answer: false while a decryption is pending, else whether it started.
    bool StartDecryption(HxUtil::MultiSession& store, const HxPKI::CredPosition& cred);

    void KeychainChanged();
    const std::set<KeychainSession*>& OpenSessions() const { return sessions_; }
    void SessionOpened(KeychainSession* session) { sessions_.insert(session); }
    void SessionGone(KeychainSession* session) { sessions_.erase(session); }

private:
    struct CallbackRegistration {
        explicit CallbackRegistration(CredentialProvider* provider);
        ~CallbackRegistration();
    };
    KeychainSession* SessionOf(HxUtil::MultiSession& store);
    KeychainSession& RequireSession(HxUtil::MultiSession& store);

    CallbackRegistration callback_;
    std::set<KeychainSession*> sessions_;
};

class DirectoryProvider : public HxUtil::CBase, public HxPKI::IDirectoryProvider {
public:
    HxUtil::CText GetName() const override;
    HxUtil::CText GetDescription() const override;
    const char* GetID() const override { return kDirectoryID; }
    void Register() override;

    // Every keychain certificate the query accepts, with no trust and this source's id.
    void FindCerts(HxUtil::MultiSession& store, const HxPKI::CertQuery& query,
                   HxPKI::CertSink& out) override;
    // Fills the record with no trust and this source's id; the keychain knows no trust: false.
    bool GetCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                     HxPKI::CertInfo& info) override;
};

} // namespace Keychain
