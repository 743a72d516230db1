// The roaming credential provider and its per-context session: the stored accounts loaded
// into the session, the SASL engine of their logins, the credential iterator, and decryption
// on the server.
#include "RC/RCCredentialProvider.h"

#include <ArcotCrypto/ArcotGlobalWalletStore.h>
#include <HxAuth/ArcotID.h>
#include <HxAuth/Mechanisms.h>
#include <HxPKI/SPI.h>
#include <HxUtil/Cab.h>
#include <HxUtil/Logger.h>
#include <HxUtil/SecretBlob.h>
#include <RC/Decrypt.h>
#include <RC/SoapContext.h>


#include <algorithm>
#include <cstring>
#include <ctime>

namespace RC {
namespace {

constexpr const char* kFile = "RCCredentialProvider";
constexpr const char* kRSA15 = "http://www.w3.org/2001/04/xmlenc#rsa-1_5";

// The one provider of the process: credentials that go drop its pending decryption.
CredentialProvider* gProvider = nullptr;

class CredentialSink : public HxUtil::CBase, public CredentialDB::CertSink {
public:
    CredentialSink(RCPSession* session, RCPAccount* account) : session_(session), account_(account) {}
    CredentialDB::CertSink* Clone() const override { return new CredentialSink(*this); }
    void Put(const HxCrypt::CCert& cert) override {
        session_->credentials.push_back(std::make_unique<RCPCredential>(*account_, cert));
    }

private:
    RCPSession* session_;
    RCPAccount* account_;
};

class AccountSink : public HxUtil::CBase, public CredentialDB::IDSink {
public:
    AccountSink(RCPSession* session, bool notifyObservers) : session_(session), notify_(notifyObservers) {}
    CredentialDB::IDSink* Clone() const override { return new AccountSink(*this); }
    void Put(const AccountID& id) override { session_->LoadAccount(id, notify_); }

private:
    RCPSession* session_;
    bool notify_;
};

int64_t SystemClock() {
    return static_cast<int64_t>(std::time(nullptr));
}

} // namespace

// --- the session ---

RCPSession::RCPSession(HxPKI::Context& context, CredentialDB* db, const HxUtil::CText& language, Clock clock)
    : db_(db), language_(language), context_(&context), clock_(clock ? std::move(clock) : Clock(&SystemClock)) {
    AccountSink sink(this, false);
    db_->EnumerateAccounts(sink);
    MakeSASLEngine();
    ReloadAccounts(false);
}

RCPSession::~RCPSession() {
    // Nothing is reported from a session that goes: its context may be going with it.
    closing_ = true;
    accounts.clear();
    credentials.clear();
}

soap* RCPSession::GetMainSoapContext() {
    if (!main_) main_ = GetSoapContext(*context_, "main_SOAP", 1);
    return main_;
}

soap* RCPSession::GetUtilitySoapContext() {
    if (!utility_) utility_ = GetSoapContext(*context_, "utility_SOAP", 0);
    return utility_;
}

void RCPSession::MakeSASLEngine() {
    for (auto it = context_->UnknownProvidersBegin(), end = context_->UnknownProvidersEnd(); !(it == end); ++it) {
        auto* mechanism = dynamic_cast<HxAuth::ISASLMechanism*>(&*it);
        if (!mechanism) continue;
        const char* name = mechanism->GetID();
        if (std::strcmp(name, "PLAIN") == 0) {
            engine_.AddMechanism(new HxAuth::PlainAuthMechanism());
        } else if (std::strcmp(name, "Tqrv-Kerberos") == 0) {
            auto* kerberos = dynamic_cast<HxAuth::TqrvKerberosAuthMechanism*>(mechanism);
            engine_.AddMechanism(new HxAuth::TqrvKerberosAuthMechanism(
                kerberos ? kerberos->ServicePrincipal() : HxUtil::STLBasicString()));
        } else if (std::strcmp(name, "Tqrv-ArcotID") == 0) {
            engine_.AddMechanism(new HxAuth::ArcotIDAuthMechanism());
        } else if (std::strcmp(name, "Tqrv-QnA") == 0) {
            engine_.AddMechanism(new HxAuth::QnAAuthMechanism());
        }
    }
}

void RCPSession::LoadAccount(const AccountID& id, bool notifyObservers) {
    if (FindAccount(id)) return;
    CredentialDB::AccountInfo info;
    if (!db_->GetAccount(id, info)) return;
    accounts.push_back(std::make_unique<RCPAccount>(*this, id, info));
    RCPAccount& account = *accounts.back();
    CredentialSink certs(this, &account);
    db_->GetCredentials(id, certs);
    if (notifyObservers) NotifyAccountAdded(account);
}

void RCPSession::ReloadAccounts(bool force) {
    ArcotCrypto::GetGlobalWalletStore(force, false);
    AccountSink sink(this, true);
    db_->EnumerateAccounts(sink);
    for (auto& account : accounts) account->Refresh(force);
}

RCPAccount* RCPSession::FindAccount(const AccountID& id) {
    for (auto& account : accounts)
        if (account->HasId(id)) return account.get();
    return nullptr;
}

void RCPSession::NotifyAccountAdded(RCPAccount& account) {
    if (closing_) return;
    for (IServerAccountObserver* o : std::vector<IServerAccountObserver*>(observers_)) o->AccountAdded(account);
}

void RCPSession::NotifyAccountRemoved(RCPAccount& account) {
    if (closing_) return;
    for (IServerAccountObserver* o : std::vector<IServerAccountObserver*>(observers_)) o->AccountRemoved(account);
}

void RCPSession::NotifyAccountChanged(RCPAccount& account) {
    if (closing_) return;
    for (IServerAccountObserver* o : std::vector<IServerAccountObserver*>(observers_)) o->AccountChanged(account);
}

void RCPSession::AddObserver(IServerAccountObserver* observer) {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void RCPSession::RemoveObserver(IServerAccountObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

HxPKI::CredPosition RCPSession::PositionOf(Credentials::iterator at, RCPAccount* filter) {
    return HxPKI::CredPosition(new RCPIterator(this, at, credentials.end(), filter));
}

HxPKI::Credential CredentialHandle(RCPSession& session, Credentials::iterator at) {
    CredentialProvider* provider = CredentialProvider::FromContext(session.Context());
    return HxPKI::Credential(&session.Context(), provider,
                             HxPKI::CredPosition(new RCPIterator(&session, at, at, nullptr)));
}

// --- the iterator ---

RCPIterator::RCPIterator(RCPSession* session, Credentials::iterator position, Credentials::iterator end,
                         RCPAccount* filter)
    : session_(session), position_(position), end_(end), filter_(filter) {
    Skip();
}

bool RCPIterator::Visited() const {
    const RCPAccount& account = (*position_)->Account();
    return filter_ ? &account == filter_ : account.Id() != nullptr;
}

void RCPIterator::Skip() {
    // A handle on one credential (begin equal to end) stays where it is made.
    if (position_ == end_) return;
    while (position_ != session_->credentials.end() && !Visited()) ++position_;
}

void RCPIterator::Next() {
    if (position_ == session_->credentials.end()) return;
    ++position_;
    while (position_ != session_->credentials.end() && !Visited()) ++position_;
}

bool RCPIterator::Equals(const HxUtil::IIterator<HxPKI::ICredential>* other) const {
    auto* same = dynamic_cast<const RCPIterator*>(other);
    return same && same->session_ == session_ && same->position_ == position_;
}

Credentials::iterator RCPIterator::PositionOf(const HxPKI::CredPosition& position) {
    auto* it = position.Get() ? dynamic_cast<const RCPIterator*>(position.Get()) : nullptr;
    if (!it) throw std::bad_cast();
    return it->position_;
}

// --- the provider ---

CredentialProvider::CredentialProvider(CredentialDB* db, const char* language)
    : HxUtil::PImpl<CredentialProviderImpl>(new CredentialProviderImpl()) {
    get()->db = db;
    get()->language = HxUtil::CText(language ? language : "en");
    gProvider = this;
}

CredentialProvider::~CredentialProvider() {
    if (gProvider == this) gProvider = nullptr;
}

void CredentialProvider::Register() {
    HxPKI::SPIRegistry::RegisterCredProvider(this);
}

RCPSession* CredentialProvider::FindSession(HxUtil::MultiSession& store) {
    return store.Find<RCPSession>(kID);
}

CredentialProvider* CredentialProvider::FromContext(HxPKI::Context& context) {
    for (auto it = context.CredProvidersBegin(), end = context.CredProvidersEnd(); !(it == end); ++it)
        if (std::strcmp(it->GetID(), kID) == 0) return &dynamic_cast<CredentialProvider&>(*it);
    return nullptr;
}

void CredentialProvider::OpenSession(HxUtil::MultiSession& store) {
    auto& context = dynamic_cast<HxPKI::Context&>(store);
    auto session = std::make_unique<RCPSession>(context, get()->db, get()->language, get()->clock);
    store.AddSession(kID, session.release());
}

void CredentialProvider::CloseSession(HxUtil::MultiSession& store) {
    RCPSession* session = FindSession(store);
    if (!session) return;
    // Reported while the context still stands; the destructor reports nothing.
    for (auto& account : session->accounts) {
        if (!account->Id()) continue;
        for (auto it = session->credentials.begin(); it != session->credentials.end(); ++it)
            if (&(*it)->Account() == account.get()) HxPKI::NotifyCredentialRemoved(CredentialHandle(*session, it));
    }
    store.RemoveSession(kID);
}

bool CredentialProvider::HasSession(HxUtil::MultiSession& store) {
    return store.GetSession(kID) != nullptr;
}

HxPKI::CredPosition CredentialProvider::CredentialsBegin(HxUtil::MultiSession& store) {
    RCPSession* s = FindSession(store);
    return s->PositionOf(s->credentials.begin());
}

HxPKI::CredPosition CredentialProvider::CredentialsEnd(HxUtil::MultiSession& store) {
    RCPSession* s = FindSession(store);
    return s->PositionOf(s->credentials.end());
}

void CredentialProvider::Refresh(HxUtil::MultiSession& store, bool force) {
    if (RCPSession* s = FindSession(store)) s->ReloadAccounts(force);
}

HxPKI::ISigCreator* CredentialProvider::CreateSigCreator(HxUtil::MultiSession&, const HxPKI::CredPosition& cred,
                                                         int32_t sigKind, const HxCrypt::CAlgorithmID& digestAlgorithm) {
    return (*RCPIterator::PositionOf(cred))->CreateSigCreator(sigKind, digestAlgorithm);
}

uint32_t CredentialProvider::GetSessionLoginState(HxUtil::MultiSession&, const HxPKI::CredPosition& cred) {
    return (*RCPIterator::PositionOf(cred))->Account().GetStatus();
}

void CredentialProvider::DecryptInit(HxUtil::MultiSession&, const HxPKI::CredPosition& cred) {
    auto pending = std::make_unique<PendingDecryption>();
    pending->credential = RCPIterator::PositionOf(cred)->get();
    if (get()->pending) HxUtil::WipeBlob(get()->pending->cipherText);
    get()->pending = std::move(pending);
}

HxUtil::CMemBlob CredentialProvider::DecryptUpdate(HxUtil::MultiSession&, const HxUtil::IConstMem& cipherText) {
    if (get()->pending) get()->pending->cipherText.Append(cipherText);
    return HxUtil::CMemBlob();
}

HxUtil::CMemBlob CredentialProvider::DecryptFinal(HxUtil::MultiSession&) {
    PendingDecryption* pending = get()->pending.get();
    if (!pending) return HxUtil::CMemBlob();
    // Its credential went (a refresh, a removed account, a closed session).
    if (!pending->credential) throw HxUtil::SimpleException(0x22000034, kFile, __LINE__);
    RCPCredential& credential = *pending->credential;
    RCPAccount& account = credential.Account();
    soap* main = account.Session().GetMainSoapContext();
    KeyInfo keyInfo(main, credential.Cert());
    SignatureType algorithm{RCString(kRSA15)};
    Base64Binary cipherText(main, pending->cipherText);
    // On the account: a refresh during the call (fault 16) may delete the credential.
    struct DoNotCacheGuard {
        RCPAccount& account;
        ~DoNotCacheGuard() {
            try {
                account.ForgetOneUseLogin();
            } catch (...) {
                HxUtil::LogAbsorbed(kFile, __LINE__, "Forgetting a one-use login failed.");
            }
        }
    } guard{account};
    HxUtil::SecretBytes plain = account.Proxy().Decrypt(keyInfo, algorithm, cipherText);
    return HxUtil::CMemBlob(plain.data(), static_cast<uint32_t>(plain.size()));
}

void CredentialProvider::CredentialGone(const RCPCredential* credential) {
    PendingDecryption* pending = get()->pending.get();
    if (pending && pending->credential == credential) {
        pending->credential = nullptr;
        HxUtil::WipeBlob(pending->cipherText);
        pending->cipherText = HxUtil::CMemBlob(0, 64);
    }
}

Accounts::iterator CredentialProvider::AccountsBegin(HxUtil::MultiSession& store) {
    return FindSession(store)->accounts.begin();
}

Accounts::iterator CredentialProvider::AccountsEnd(HxUtil::MultiSession& store) {
    return FindSession(store)->accounts.end();
}

void CredentialProvider::AddAccountObserver(HxUtil::MultiSession& store, IServerAccountObserver* observer) {
    FindSession(store)->AddObserver(observer);
}

void CredentialProvider::RemoveAccountObserver(HxUtil::MultiSession& store, IServerAccountObserver* observer) {
    FindSession(store)->RemoveObserver(observer);
}

void CredentialProvider::RemoveAccount(HxUtil::MultiSession& store, const AccountID& id) {
    RCPSession* session = FindSession(store);
    auto it = std::find_if(session->accounts.begin(), session->accounts.end(),
                           [&](const std::unique_ptr<RCPAccount>& a) { return a->HasId(id); });
    if (it == session->accounts.end()) return;
    if ((*it)->Id()) session->Database()->RemoveAccount(AccountID(*(*it)->Id()));
    session->NotifyAccountRemoved(**it);
    std::unique_ptr<RCPAccount> gone = std::move(*it);
    session->accounts.erase(it);
    // Its credentials are reported removed; the account itself was reported above.
    gone.reset();
}

namespace {
DefaultServerInfoReader gDefaultServerInfo = nullptr;
} // namespace

void SetDefaultServerInfoReader(DefaultServerInfoReader reader) {
    gDefaultServerInfo = reader;
}

std::pair<HxUtil::CText, HxUtil::CText> GetDefaultServerInfo() {
    if (!gDefaultServerInfo) return {};
    try {
        return gDefaultServerInfo();
    } catch (const HxUtil::SimpleException& e) {
        if (e.Code() == 0x10000014) return {};
        HxUtil::ThrowChained(0x30000409, kFile, __LINE__, e.Innermost());
    } catch (const HxUtil::ChainedException& e) {
        HxUtil::ThrowChained(0x30000409, kFile, __LINE__, e);
    } catch (...) {
        throw HxUtil::SimpleException(0x30000409, kFile, __LINE__);
    }
}

RCPCredential::~RCPCredential() {
    if (gProvider) gProvider->CredentialGone(this);
}

} // namespace RC
