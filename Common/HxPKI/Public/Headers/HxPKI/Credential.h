// Credentials: digital IDs kept by credential providers (files, tokens, key stores, signing
// servers), the login conversation they share with tokens and accounts, the counted login
// handle, the observers that hear of added, removed and changed IDs, the enumeration of every
// credential of a context, and the private-key facade that routes signing and decryption to
// the provider holding the key.
#pragma once
#include <HxPKI/MultiSession.h>
#include <HxPKI/SPI.h>

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Keys/KeyInterfaces.h>
#include <HxUtil/Base.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/OutputIterator.h>
#include <HxUtil/Text.h>

#include <memory>

namespace HxUtil {
class Workflow;
class IWorkflowDriver;
} // namespace HxUtil

namespace HxPKI {

class IFindLocation;
class ISelfSignedDestination;
class ISigCreator;
class LoginHandle;

enum LoginState : uint32_t {
    kLoggedIn = 0,
    kLoggedInAuthorized = 1, // with a per-operation authorization held
    kLoggedOut = 2,          // or not yet evaluated
    kNeedsPassword = 3,
    kNeedsNoPassword = 4, // a login without a typed password is possible
    kNeedsWizard = 5,
    kNeedsDialogs = 6,
    kLoginPending = 7,
};

// States 3 to 7: a login in progress.
inline bool IsLoginInProgress(uint32_t state) {
    return state >= kNeedsPassword && state <= kLoginPending;
}

class IAuthenticatable : public HxUtil::VirtualDestructor {
public:
    // PrepareLogin(flag), then a handle on this object.
    virtual LoginHandle BeginLogin(bool flag);
    virtual uint32_t GetLoginState() = 0;
    virtual uint32_t Logout() = 0;
    virtual void ReleaseAuthorization() {}
    virtual uint32_t PrepareLogin(bool flag) = 0;
    virtual uint32_t CancelLogin() { return GetLoginState(); }
    virtual uint32_t LoginWithPassword(const HxUtil::IConstText&) { return GetLoginState(); }
    virtual uint32_t LoginWithoutPassword() { return GetLoginState(); }
    virtual uint32_t LoginWithDriver(HxUtil::IWorkflowDriver&) { return GetLoginState(); }
};

// A counted handle on one login conversation; the last release of a handle whose object is
// in a state from 3 to 7 cancels the login.  The object must outlive its handles.
class LoginHandle {
public:
    explicit LoginHandle(IAuthenticatable* object);
    LoginHandle(const LoginHandle& other) noexcept;
    LoginHandle& operator=(const LoginHandle& other) noexcept;
    // Never throws: a failing cancel is logged.
    ~LoginHandle();

    uint32_t GetLoginState() const;
    uint32_t LoginWithPassword(const HxUtil::IConstText& password) const;
    uint32_t LoginWithoutPassword() const;
    uint32_t LoginWithDriver(HxUtil::IWorkflowDriver& driver) const;
    uint32_t UseCount() const;
    IAuthenticatable* Object() const;

private:
    struct Block;
    void Release() noexcept;
    Block* block_;
};

// BeginLogin with the flag set, then CancelLogin: the state a login would start from.
uint32_t ProbeLoginState(IAuthenticatable& object);

// One digital ID of a provider.
class ICredential : public IAuthenticatable {
public:
    // The certificate's DER.
    virtual HxUtil::CMemBlob GetCertificate() = 0;
    // The common name of the certificate's subject.
    virtual HxUtil::CText GetName() = 0;
    // A longer display name; empty where the provider has none.
    virtual HxUtil::CText GetDisplayName() = 0;
    // "FILE", "PKCS11", "KEYCHAIN", "RC".
    virtual const char* GetType() = 0;
    // Where the ID lives (a file path, a module path, a store name).
    virtual HxUtil::CText GetLocation() = 0;
    virtual HxCrypt::CAlgorithmID GetKeyAlgorithm() = 0;
};

// A position in a provider's credentials; copies are clones.
using CredPosition = HxUtil::CIterator<ICredential>;

class ICredProvider : public SPI {
public:
    // Stores the provider's session under its identifier (replacing one stored before).
    virtual void OpenSession(HxUtil::MultiSession& store) = 0;
    virtual void CloseSession(HxUtil::MultiSession& store) = 0;
    virtual bool HasSession(HxUtil::MultiSession& store) = 0;
    virtual bool CanCreateSelfSigned(HxUtil::MultiSession&) { return false; }
    virtual void GetSelfSignedDestinations(HxUtil::MultiSession&,
                                           HxUtil::IOutputIterator<ISelfSignedDestination*>&) {}
    virtual bool CanFindLocations(HxUtil::MultiSession&) { return false; }
    virtual void GetFindLocations(HxUtil::MultiSession&, HxUtil::IOutputIterator<IFindLocation*>&) {
    }
    virtual void StartAddWorkflow(HxUtil::Workflow&) {}
    // Asked only while the provider has a session in the store.
    virtual CredPosition CredentialsBegin(HxUtil::MultiSession& store) = 0;
    virtual CredPosition CredentialsEnd(HxUtil::MultiSession& store) = 0;
    virtual void Refresh(HxUtil::MultiSession&, bool /*force*/) {}
    // 0 not supported, 1 a login is needed, 2 an observer refuses, 3 read-only, 4 allowed.
    virtual uint32_t CanDeleteCredential(HxUtil::MultiSession&, const CredPosition&) { return 0; }
    virtual void DeleteCredential(HxUtil::MultiSession&, const CredPosition&) {}
    // A creator of that kind whose key operations run in the provider; the caller owns it.
    virtual ISigCreator* CreateSigCreator(HxUtil::MultiSession& store, const CredPosition& cred,
                                          int32_t sigKind,
                                          const HxCrypt::CAlgorithmID& digestAlgorithm) = 0;
    virtual void DecryptInit(HxUtil::MultiSession& store, const CredPosition& cred) = 0;
    virtual HxUtil::CMemBlob DecryptUpdate(HxUtil::MultiSession& store,
                                           const HxUtil::IConstMem& ciphertext) = 0;
    virtual HxUtil::CMemBlob DecryptFinal(HxUtil::MultiSession& store) = 0;
    // The login state of what holds the credential in the provider's session (its file,
    // token, account or keychain), asked without a prompt; 2 where the provider has none.
    virtual uint32_t GetSessionLoginState(HxUtil::MultiSession&, const CredPosition&) {
        return kLoggedOut;
    }
};

// The handle of one credential: the store it was found in, its provider and the provider's
// credential object.
class Credential : public HxUtil::CBase, public IAuthenticatable {
public:
    Credential(HxUtil::MultiSession* store, ICredProvider* provider, const CredPosition& cred);
    // Copies the cached certificate too.
    Credential(const Credential& other);
    Credential& operator=(const Credential& other);
    ~Credential() override;

    // Read from the credential object on first use and kept.
    const HxCrypt::CCert& GetCertificate() const;
    HxUtil::MultiSession* GetContext() const { return store_; }
    ICredProvider* GetProvider() const { return provider_; }
    CredPosition GetCredentialObject() const { return cred_; }
    ICredential& Object() const { return *cred_; }
    // The display name, else the name, else "Unknown".
    HxUtil::CText GetDisplayName() const;
    // The location, else "Unknown".
    HxUtil::CText GetStoreName() const;
    const char* GetStoreType() const;
    ISigCreator* CreateSigCreator(int32_t sigKind, const HxCrypt::CAlgorithmID& digest) const;
    // A private-key object that signs and decrypts through the provider; the caller owns it.
    std::unique_ptr<HxCrypt::IPrivateKey> GetPrivateKey() const;

    // The provider's login state of the session holding the credential.
    uint32_t GetSessionLoginState() const;
    // Forwarded to the credential object; PrepareLogin only reports the state.
    uint32_t GetLoginState() override;
    uint32_t Logout() override;
    void ReleaseAuthorization() override;
    uint32_t PrepareLogin(bool flag) override;
    uint32_t CancelLogin() override;
    uint32_t LoginWithPassword(const HxUtil::IConstText& password) override;
    uint32_t LoginWithoutPassword() override;
    uint32_t LoginWithDriver(HxUtil::IWorkflowDriver& driver) override;

private:
    HxUtil::MultiSession* store_;
    ICredProvider* provider_;
    CredPosition cred_;
    mutable std::unique_ptr<HxCrypt::CCert> cert_;
};

// Same provider, and the same credential object or positions that compare equal.
bool IsSameCredential(const Credential& a, const Credential& b);

// The private-key facade.
class PrivateKeyContext : public HxUtil::CBase, public HxCrypt::IPrivateKey {
public:
    PrivateKeyContext(HxUtil::MultiSession* store, ICredProvider* provider,
                      const CredPosition& cred);

    // DecryptInit, DecryptUpdate, DecryptFinal; the plaintext is what the update answered
    // followed by what the final call answered.
    HxUtil::CMemBlob decrypt(const HxUtil::IConstMem& bytes) override;
    // Through a kind-0 signature creator; the raw signature out of its OCTET STRING.
    HxUtil::CMemBlob sign(HxUtil::IDataSource& data,
                          const HxCrypt::CAlgorithmID& digestAlgorithm) const override;
    HxCrypt::CAlgorithmID getAlgorithmID() const override;

private:
    HxUtil::MultiSession* store_;
    ICredProvider* provider_;
    CredPosition cred_;
};

class ICredObserver : public HxUtil::VirtualDestructor {
public:
    virtual void CredentialAdded(const Credential&) {}
    // True refuses the removal.
    virtual bool MayRemoveCredential(const Credential&) { return false; }
    virtual void CredentialRemoved(const Credential&) {}
    virtual void CredentialChanged(const Credential&) {}
};

// The observers of one session store, kept there under "Orvane_CredObservers".
class CredObservers : public HxUtil::CBase, public HxUtil::ISession {
public:
    static constexpr const char* kKey = "Orvane_CredObservers";
    HxUtil::STLList<ICredObserver*> observers;
};

// Adds the observer unless it is listed; the list is made on first use.
void AddCredObserver(HxUtil::MultiSession& store, ICredObserver* observer);
// Removes the observer; the last removal drops the list from the store.
void RemoveCredObserver(HxUtil::MultiSession& store, ICredObserver* observer);
void NotifyCredentialAdded(const Credential& credential);
// Whether an observer refuses the credential's removal.
bool AskCredentialObservers(const Credential& credential);
void NotifyCredentialRemoved(const Credential& credential);
void NotifyCredentialChanged(const Credential& credential);

// Watches one credential while it lives: registered in the credential's store.
class CCredObserver : public HxUtil::CBase, public ICredObserver {
public:
    explicit CCredObserver(const Credential& credential);
    ~CCredObserver() override;
    CCredObserver(const CCredObserver&) = delete;
    CCredObserver& operator=(const CCredObserver&) = delete;

    void CredentialRemoved(const Credential& credential) override;
    void CredentialChanged(const Credential& credential) override;
    bool Removed() const { return removed_ != 0; }
    bool Changed() const { return changed_ != 0; }

private:
    Credential credential_;
    uint32_t removed_ = 0;
    uint32_t changed_ = 0;
};

// The handler's login user interface, stored under "Orvane_ILoginator".
class ILoginatorUI : public HxUtil::ISession {
public:
    virtual uint32_t Login(IAuthenticatable& object, uint32_t argument) = 0;
};
const char* GetLoginatorKey();
ILoginatorUI* FindLoginator(HxUtil::MultiSession& store);
// Begins a login; a state above 1 is handed to the stored login user interface, if any.
uint32_t LoginWithUI(Credential& credential, uint32_t argument);

// Every credential of every credential provider of the context that has a session there,
// provider by provider in the context's order.
HxUtil::CIterator<Credential> EnumCredentials(Context& context);
HxUtil::CIterator<Credential> CredentialsEnd(Context& context);
// The credential whose credential object is object; 0x10000001 when the context has none.
Credential FindCredential(Context& context, const ICredential* object);
void RefreshCredentials(Context& context, bool force);

} // namespace HxPKI
