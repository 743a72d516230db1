// The roaming credential provider: digital IDs whose keys stay on a signing server.  One
// session per PKI context holds the accounts loaded from the account database, their
// credentials (the server's end-entity certificates), the account observers, the SASL engine
// of the accounts' logins and the two SOAP contexts of the context.  Each account keeps its
// own proxy of the server and its login state; signing goes through RCSigCreator and
// decryption through the provider.
#pragma once
#include "RC/RCServerProxy.h"
#include "RC/RCSigCreator.h"

#include <HxAuth/SASL.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxPKI/Context.h>
#include <HxPKI/Credential.h>
#include <HxPKI/Discovery.h>
#include <HxPKI/URL.h>
#include <HxUtil/Base.h>
#include <HxUtil/Exception.h>
#include <HxUtil/MemBlob.h>
#include <HxPKI/MultiSession.h>
#include <HxUtil/Text.h>
#include <HxUtil/Workflow.h>
#include <RC/AuthExtraInfo.h>
#include <RC/CredentialDB.h>
#include <RC/SamlAssertion.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

struct soap;

namespace RC {

class RCPAccount;
class RCPCredential;
class RCPSession;
class SamlBearerAuth;

// Apart from the console's own view of accounts of these names.
inline namespace credentials {

// An account on a signing server, with the login interface of the PKI services.
class IServerAccount : public HxPKI::IAuthenticatable {
public:
    virtual HxPKI::URL GetServerURL() const = 0;
    virtual HxUtil::CText GetFriendlyName() const = 0;
    virtual HxPKI::CredPosition CredentialsBegin() = 0;
    virtual HxPKI::CredPosition CredentialsEnd() = 0;
    virtual void Refresh(bool force) = 0;
    // The login's presentation data while a login is in progress, else null.
    virtual const AuthExtraInfo* GetAuthExtraInfo() = 0;
};

class IServerAccountObserver : public HxUtil::VirtualDestructor {
public:
    virtual void AccountAdded(IServerAccount&) {}
    virtual void AccountRemoved(IServerAccount&) {}
    virtual void AccountChanged(IServerAccount&) {}
};

} // namespace credentials

// Seconds since 1970; the accounts' view of now.
using Clock = std::function<int64_t()>;

using Credentials = std::list<std::unique_ptr<RCPCredential>>;
using Accounts = std::list<std::unique_ptr<RCPAccount>>;

class RCPSession : public HxUtil::CBase, public HxUtil::ISession {
public:
    // Loads the stored accounts, makes the SASL engine and refreshes every account.
    RCPSession(HxPKI::Context& context, CredentialDB* db, const HxUtil::CText& language,
               Clock clock = nullptr);
    ~RCPSession() override;
    RCPSession(const RCPSession&) = delete;
    RCPSession& operator=(const RCPSession&) = delete;

    soap* GetMainSoapContext();
    soap* GetUtilitySoapContext();
    // Adds the stored accounts not yet loaded (telling the observers), then refreshes all.
    void ReloadAccounts(bool force);
    void NotifyAccountAdded(RCPAccount& account);
    void NotifyAccountRemoved(RCPAccount& account);
    void NotifyAccountChanged(RCPAccount& account);
    void AddObserver(IServerAccountObserver* observer);
    void RemoveObserver(IServerAccountObserver* observer);

    HxPKI::Context& Context() const { return *context_; }
    CredentialDB* Database() const { return db_; }
    const HxUtil::CText& Language() const { return language_; }
    HxAuth::SASLEngine& Engine() { return engine_; }
    int64_t Now() const { return clock_(); }
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // Destroyed together with its context: nothing is reported any more.
    bool Closing() const { return closing_; }
    void SetClosing() { closing_ = true; }

    RCPAccount* FindAccount(const AccountID& id);
    // An iterator on the credential at the position, over the whole list.
    HxPKI::CredPosition PositionOf(Credentials::iterator at, RCPAccount* filter = nullptr);
    // Loads one stored account (AccountSink's Put).
    void LoadAccount(const AccountID& id, bool notifyObservers);

    Credentials credentials;
    Accounts accounts;

private:
    void MakeSASLEngine();

    CredentialDB* db_;
    HxAuth::SASLEngine engine_;
    HxUtil::CText language_;
    std::vector<IServerAccountObserver*> observers_;
    HxPKI::Context* context_;
    soap* utility_ = nullptr;
    soap* main_ = nullptr;
    Clock clock_;
    bool closing_ = false;
};

class RCPAccount : public HxUtil::CBase, public IServerAccount {
public:
    static constexpr float kMinVersion = 1.0f;
    static constexpr float kMaxVersion = 1.1f;

    struct CachedAssertion {
        std::unique_ptr<SamlAssertion> assertion; // null while only the stored record is known
        HxUtil::CText source;
        int64_t expiry = 0; // seconds since 1970
        // The login a bearer token brings: its server, its assertion, and an expiry that carries
        // the assertion's validity period (plus 120 seconds) over to the local clock at now.
        static std::unique_ptr<CachedAssertion> FromToken(const SecurityToken& token, int64_t now);
    };
    struct LastFailure {
        uint32_t code = 0;
        HxUtil::CText reason;
        HxUtil::STLBasicString url;
    };

    // Stored form.
    RCPAccount(RCPSession& session, const AccountID& id, const CredentialDB::AccountInfo& info);
    // New form: no id until Store.
    RCPAccount(RCPSession& session, const HxPKI::URL& url, const HxUtil::CText& friendlyName);
    ~RCPAccount() override;
    RCPAccount(const RCPAccount&) = delete;
    RCPAccount& operator=(const RCPAccount&) = delete;

    // The login interface: GetStatus, Logout, Login, CancelLogin, SubmitSecret, GetLoginSteps.
    uint32_t GetLoginState() override { return GetStatus(); }
    uint32_t Logout() override;
    uint32_t PrepareLogin(bool) override { return Login(); }
    uint32_t CancelLogin() override;
    uint32_t LoginWithPassword(const HxUtil::IConstText& secret) override { return SubmitSecret(secret); }
    // The mechanism's steps run in the driver.
    uint32_t LoginWithDriver(HxUtil::IWorkflowDriver& driver) override;

    uint32_t GetStatus();
    uint32_t Login();
    uint32_t SubmitSecret(const HxUtil::IConstText& secret);
    uint32_t GetLoginSteps(HxUtil::Workflow& workflow);

    HxPKI::URL GetServerURL() const override { return proxy_.GetURL(); }
    HxUtil::CText GetFriendlyName() const override { return friendlyName_; }
    HxPKI::CredPosition CredentialsBegin() override;
    HxPKI::CredPosition CredentialsEnd() override;
    void Refresh(bool force) override;
    const AuthExtraInfo* GetAuthExtraInfo() override;

    // Makes a new account persistent: a fresh id, its record, its certificates.
    void Store();
    // Takes the other's login when both name the same subject at the same server.
    void AdoptLogin(RCPAccount& other);
    HxUtil::CText GetEnrollURL();
    bool HasId(const AccountID& id) const { return id_ && *id_ == id; }
    bool MatchesNameAndURL(const CredentialDB::SAMLNameID* name, const HxPKI::URL& url) const;
    void Forget();
    // After a signing or decryption call: a login whose assertion may not be cached is forgotten.
    void ForgetOneUseLogin();
    // The reaction to a failed server call; always throws (the current exception or 0x22000034).
    [[noreturn]] void HandleServerFault();
    void RefreshCredentials(bool force);

    RCServerProxy& Proxy() { return proxy_; }
    RCPSession& Session() const { return *session_; }
    const AccountID* Id() const { return id_.get(); }
    const CredentialDB::SAMLNameID* SAMLName() const { return samlName_.get(); }
    const CachedAssertion* Cached() const { return cached_.get(); }
    bool NotEnrolled() const { return notEnrolled_; }
    void SetNotEnrolled() { notEnrolled_ = true; }
    const LastFailure& GetLastFailure() const { return lastFailure_; }
    const std::vector<std::unique_ptr<HxUtil::ChainedException>>& LoginErrors() const { return loginErrors_; }

private:
    void Init();
    void SetState(uint32_t state);
    void UpdateLoginState();
    void AbandonExchange() noexcept;
    void AdoptExchange(std::unique_ptr<HxAuth::SASLExchange> exchange);
    // The security token of a successful exchange's outcome.
    SecurityToken TokenFromExchange(HxAuth::SASLExchange& exchange);
    // The SAML bearer of a token of the bearer type (0x10000001 for any other).
    static const SamlBearerAuth& AssertionFromToken(const SecurityToken& token);
    // The mechanism and user name an exchange's cabinet holds under "principal", or null.
    static std::unique_ptr<CredentialDB::SASLInfo> GetSASLInfo(const HxUtil::CCab& properties);
    // The stored mechanism and user name into an exchange's cabinet, for the mechanism to fill in.
    void PutSASLInfo(HxUtil::CCab& properties) const;
    void RecordLoginError() noexcept;
    void Save();
    void SaveAssertion();
    // After a first store: the database's accounts of the same subject at the same server
    // (another process's first login at the same time) become one, under the smallest id.
    void JoinTwins();
    void LoadCachedAssertion();
    SecurityToken MakeBearerToken(const CachedAssertion& cached);
    void MakeAuthExtraInfo(const AuthServerConfig& entry);
    Credentials::iterator Find(const HxCrypt::CCert& cert);

    RCPSession* session_;
    RCServerProxy proxy_;
    std::unique_ptr<AccountID> id_;
    HxUtil::CText friendlyName_;
    std::unique_ptr<CredentialDB::SASLInfo> sasl_;
    std::unique_ptr<CredentialDB::SAMLNameID> samlName_;
    std::unique_ptr<CachedAssertion> cached_;
    uint32_t state_ = HxPKI::kLoggedOut;
    std::unique_ptr<HxAuth::SASLExchange> exchange_;
    LastFailure lastFailure_;
    std::vector<std::unique_ptr<HxUtil::ChainedException>> loginErrors_;
    bool notEnrolled_ = false;
    bool refreshing_ = false;
};

class RCPCredential : public HxUtil::CBase, public HxPKI::ICredential {
public:
    RCPCredential(RCPAccount& account, const HxCrypt::CCert& cert) : account_(&account), cert_(cert) {}
    // A pending decryption with this credential is dropped.
    ~RCPCredential() override;

    uint32_t GetLoginState() override;
    uint32_t Logout() override;
    uint32_t PrepareLogin(bool flag) override;
    uint32_t CancelLogin() override;
    uint32_t LoginWithPassword(const HxUtil::IConstText& secret) override;
    uint32_t LoginWithDriver(HxUtil::IWorkflowDriver& driver) override;

    HxUtil::CMemBlob GetCertificate() override { return cert_.getEncoded(); }
    HxUtil::CText GetName() override;
    HxUtil::CText GetDisplayName() override { return HxUtil::CText(); }
    const char* GetType() override { return "RC"; }
    // The friendly name, CR LF, the server URL.
    HxUtil::CText GetLocation() override;
    HxCrypt::CAlgorithmID GetKeyAlgorithm() override;

    // A creator that signs on the account's server; it outlives this credential.
    HxPKI::ISigCreator* CreateSigCreator(int32_t kind, const HxCrypt::CAlgorithmID& digestAlgorithm);

    RCPAccount& Account() const { return *account_; }
    const HxCrypt::CCert& Cert() const { return cert_; }
    // The account of a roaming credential handle; std::bad_cast for another kind.
    static RCPAccount& AccountOf(const HxPKI::Credential& credential);

private:
    // Runs the account's operation; 0x22000034 when the credential was removed meanwhile.
    template <class F> uint32_t Guarded(F operation);

    RCPAccount* account_;
    HxCrypt::CCert cert_;
};

// The credentials of a session, all those of stored accounts or one account's.
class RCPIterator : public HxUtil::CBase, public HxUtil::IIterator<HxPKI::ICredential> {
public:
    RCPIterator(RCPSession* session, Credentials::iterator position, Credentials::iterator end,
                RCPAccount* filter);
    HxUtil::IIterator<HxPKI::ICredential>* Clone() const override { return new RCPIterator(*this); }
    HxPKI::ICredential& Get() const override { return **position_; }
    bool Equals(const HxUtil::IIterator<HxPKI::ICredential>* other) const override;
    void Next() override;
    // std::bad_cast when the position is not a roaming one.
    static Credentials::iterator PositionOf(const HxPKI::CredPosition& position);
    RCPSession* Session() const { return session_; }

private:
    bool Visited() const;
    void Skip();

    RCPSession* session_;
    Credentials::iterator position_;
    Credentials::iterator end_;
    RCPAccount* filter_;
};

// The one pending decryption of the provider.
struct PendingDecryption {
    RCPCredential* credential;
    HxUtil::CMemBlob cipherText{0, 64};
};

class CredentialProviderImpl : public HxUtil::CBase {
public:
    CredentialDB* db = nullptr;
    HxUtil::CText language;
    std::unique_ptr<PendingDecryption> pending;
    Clock clock;
};

class CredentialProvider : public HxUtil::CBase, public HxPKI::ICredProvider, public HxUtil::PImpl<CredentialProviderImpl> {
public:
    static constexpr const char* kID = HxPKI::kRoamingProviderID;

    // language: a zero-terminated text, or null for "en".
    CredentialProvider(CredentialDB* db, const char* language);
    ~CredentialProvider() override;
    CredentialProvider(const CredentialProvider&) = delete;
    CredentialProvider& operator=(const CredentialProvider&) = delete;

    HxUtil::CText GetName() const override { return HxUtil::CText("Roaming Credential Provider"); }
    HxUtil::CText GetDescription() const override { return HxUtil::CText("Roaming credential Provider"); }
    const char* GetID() const override { return kID; }
    void Register() override;

    void OpenSession(HxUtil::MultiSession& store) override;
    void CloseSession(HxUtil::MultiSession& store) override;
    bool HasSession(HxUtil::MultiSession& store) override;
    // The discovery steps: the server address, then the finish.
    void StartAddWorkflow(HxUtil::Workflow& workflow) override { AddDiscoverySteps(workflow); }
    static void AddDiscoverySteps(HxUtil::Workflow& workflow);
    HxPKI::CredPosition CredentialsBegin(HxUtil::MultiSession& store) override;
    HxPKI::CredPosition CredentialsEnd(HxUtil::MultiSession& store) override;
    void Refresh(HxUtil::MultiSession& store, bool force) override;
    HxPKI::ISigCreator* CreateSigCreator(HxUtil::MultiSession& store, const HxPKI::CredPosition& cred,
                                         int32_t sigKind, const HxCrypt::CAlgorithmID& digestAlgorithm) override;
    void DecryptInit(HxUtil::MultiSession& store, const HxPKI::CredPosition& cred) override;
    HxUtil::CMemBlob DecryptUpdate(HxUtil::MultiSession& store, const HxUtil::IConstMem& cipherText) override;
    HxUtil::CMemBlob DecryptFinal(HxUtil::MultiSession& store) override;
    // The status of the credential's server account.
    uint32_t GetSessionLoginState(HxUtil::MultiSession& store, const HxPKI::CredPosition& cred) override;

    // Accounts of the session, for the account list and settings.
    Accounts::iterator AccountsBegin(HxUtil::MultiSession& store);
    Accounts::iterator AccountsEnd(HxUtil::MultiSession& store);
    void AddAccountObserver(HxUtil::MultiSession& store, IServerAccountObserver* observer);
    void RemoveAccountObserver(HxUtil::MultiSession& store, IServerAccountObserver* observer);
    void RemoveAccount(HxUtil::MultiSession& store, const AccountID& id);

    // The pending decryption goes with its credential.
    void CredentialGone(const RCPCredential* credential);
    // Sessions made from now on read the clock given (tests).
    void SetClock(Clock clock) { get()->clock = std::move(clock); }

    static RCPSession* FindSession(HxUtil::MultiSession& store);
    // The roaming provider among the context's providers; null when there is none.
    static CredentialProvider* FromContext(HxPKI::Context& context);
};

// The handle of a credential of the session for observer events and results.
HxPKI::Credential CredentialHandle(RCPSession& session, Credentials::iterator at);

// "Orvane_RoamingID" / "DefaultServerInfo": (server name, URL); both empty when absent.  The
// preferences are read through the reader the handler installs (none: both empty); a reader's
// failure is 0x30000409 with its cause, a cancel an empty pair.
using DefaultServerInfoReader = std::pair<HxUtil::CText, HxUtil::CText> (*)();
void SetDefaultServerInfoReader(DefaultServerInfoReader reader);
std::pair<HxUtil::CText, HxUtil::CText> GetDefaultServerInfo();

} // namespace RC
