// A roaming account: its login state machine over the SASL engine, its cached assertion, its
// persistence in the account database and the refresh of its credentials from the server;
// and the roaming credential, whose login is its account's.
#include "RC/RCCredentialProvider.h"

#include <HxAuth/AuthException.h>
#include <HxAuth/Mechanisms.h>
#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Certificates/CertParty.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <HxUtil/Encoding.h>
#include <HxUtil/Logger.h>
#include <RC/RCEnroll.h>
#include <RC/RCSASLExchange.h>
#include <RC/SamlTokens.h>
#include <RC/SoapContext.h>
#include <RC/SoapErrors.h>
#include <RC/XmlCut.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace RC {
namespace {

constexpr const char* kFile = "RCCredentialProvider";
constexpr int64_t kHostEpochOffset = 2082844800; // 1904 to 1970
constexpr int64_t kExpiryMargin = 120;

HxUtil::CTime HostTime(int64_t unixSeconds) {
    return HxUtil::CTime(unixSeconds + kHostEpochOffset);
}

// Seconds since 1970 of a host time (through its GeneralizedTime text).
int64_t UnixSeconds(const HxUtil::CTime& time) {
    const HxUtil::CMemBlob bytes = time.ToBytes(24);
    std::string text(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
    // A DER GeneralizedTime may come with its tag and length.
    if (text.size() > 2 && text[0] == 0x18) text = text.substr(2);
    if (text.size() < 14) return 0;
    struct tm t = {};
    t.tm_year = std::stoi(text.substr(0, 4)) - 1900;
    t.tm_mon = std::stoi(text.substr(4, 2)) - 1;
    t.tm_mday = std::stoi(text.substr(6, 2));
    t.tm_hour = std::stoi(text.substr(8, 2));
    t.tm_min = std::stoi(text.substr(10, 2));
    t.tm_sec = std::stoi(text.substr(12, 2));
    return static_cast<int64_t>(timegm(&t));
}

bool SameCert(const HxCrypt::CCert& a, const HxCrypt::CCert& b) {
    const HxUtil::CMemBlob x = a.getEncoded(), y = b.getEncoded();
    return x.Size() == y.Size() && std::memcmp(x.Data(), y.Data(), x.Size()) == 0;
}

bool SameText(const HxUtil::CText& a, const HxUtil::CText& b) {
    return HxUtil::ToString(a) == HxUtil::ToString(b);
}

// The proxy's error handler: the account's fault reaction.
class RCPServerExceptionHandler : public HxUtil::CBase, public HxUtil::virtual_nullary_function<void> {
public:
    explicit RCPServerExceptionHandler(RCPAccount* account) : account_(account) {}
    void operator()() const override { account_->HandleServerFault(); }

private:
    RCPAccount* account_;
};

} // namespace

RCPAccount::RCPAccount(RCPSession& session, const AccountID& id, const CredentialDB::AccountInfo& info)
    : session_(&session),
      proxy_(session.Context(), HxPKI::URL(HxUtil::ToString(info.serverURL).c_str()), kMinVersion, kMaxVersion,
             session.Language()),
      id_(std::make_unique<AccountID>(id)),
      friendlyName_(info.friendlyName) {
    if (info.sasl) sasl_ = std::make_unique<CredentialDB::SASLInfo>(*info.sasl);
    if (!HxUtil::IsEmpty(info.nameID.value)) samlName_ = std::make_unique<CredentialDB::SAMLNameID>(info.nameID);
    if (info.assertion) {
        cached_ = std::make_unique<CachedAssertion>();
        cached_->source = info.assertion->source;
        cached_->expiry = UnixSeconds(info.assertion->expiration);
    }
    Init();
}

RCPAccount::RCPAccount(RCPSession& session, const HxPKI::URL& url, const HxUtil::CText& friendlyName)
    : session_(&session),
      proxy_(session.Context(), url, kMinVersion, kMaxVersion, session.Language()),
      friendlyName_(friendlyName) {
    Init();
}

void RCPAccount::Init() {
    proxy_.SetErrorHandler(new RCPServerExceptionHandler(this));
}

RCPAccount::~RCPAccount() {
    const bool report = id_ && !session_->Closing();
    Credentials& list = session_->credentials;
    for (auto it = list.begin(); it != list.end();) {
        if (&(*it)->Account() != this) {
            ++it;
            continue;
        }
        if (report) {
            try {
                HxPKI::NotifyCredentialRemoved(CredentialHandle(*session_, it));
            } catch (...) {
                HxUtil::LogAbsorbed(kFile, __LINE__, "Reporting a removed credential failed.");
            }
        }
        it = list.erase(it);
    }
    proxy_.ClearErrorHandler();
}

void RCPAccount::SetState(uint32_t state) {
    const bool changed = state != state_;
    state_ = state;
    if (changed && id_ && !session_->Closing()) session_->NotifyAccountChanged(*this);
}

void RCPAccount::RecordLoginError() noexcept {
    try {
        try {
            throw;
        } catch (const HxUtil::ChainedException& e) {
            loginErrors_.emplace_back(e.Clone());
        } catch (...) {
            loginErrors_.emplace_back(new HxUtil::CErr(kFile, __LINE__));
        }
    } catch (const std::bad_alloc&) {
        // Without memory the error goes unrecorded; the login has failed all the same.
    }
}

void RCPAccount::AbandonExchange() noexcept {
    try {
        if (exchange_ && exchange_->CurrentStep()) {
            const HxAuth::AuthError& error = exchange_->CurrentStep()->error;
            lastFailure_.code = error.code;
            lastFailure_.reason = error.reason;
            lastFailure_.url = error.url;
        }
        exchange_.reset();
        cached_.reset();
        SetState(HxPKI::kLoggedOut);
    } catch (...) {
        HxUtil::LogAbsorbed(kFile, __LINE__, "Abandoning a login exchange failed.");
    }
}

SecurityToken RCPAccount::TokenFromExchange(HxAuth::SASLExchange& exchange) {
    soap* util = session_->GetUtilitySoapContext();
    const HxUtil::CMemBlob& xml = exchange.CurrentStep()->token;
    ReadingFrom reading(util, xml);
    tqrv__SecurityTokenType* generated = SoapNew(util, soap_new_tqrv__SecurityTokenType);
    ParseSoapXml(util, xml, "tqrv:SecurityToken", generated);
    return SecurityToken(util, generated);
}

const SamlBearerAuth& RCPAccount::AssertionFromToken(const SecurityToken& token) {
    const SamlBearerAuth* bearer = token.GetValue().GetSamlBearer();
    if (!(token.GetType() == kBearerTokenType) || !bearer) throw HxUtil::SimpleException(0x10000001, kFile, __LINE__);
    return *bearer;
}

std::unique_ptr<RCPAccount::CachedAssertion> RCPAccount::CachedAssertion::FromToken(const SecurityToken& token,
                                                                                   int64_t now) {
    auto cached = std::make_unique<CachedAssertion>();
    cached->source = HxUtil::CText(token.GetServer().c_str());
    const SamlAssertion& assertion = AssertionFromToken(token).GetAssertion();
    cached->assertion = std::make_unique<SamlAssertion>(assertion);
    cached->expiry = now + (assertion.GetNotOnOrAfterUnix() - assertion.GetNotBeforeUnix()) + kExpiryMargin;
    return cached;
}

std::unique_ptr<CredentialDB::SASLInfo> RCPAccount::GetSASLInfo(const HxUtil::CCab& properties) {
    if (!properties.KnownKey("principal") || properties.GetType("principal") != HxUtil::CCab::kCab) return nullptr;
    HxUtil::CCab record = properties.GetCab("principal");
    if (!record.KnownKey("mechanism") || !record.KnownKey("principal")) return nullptr;
    return std::make_unique<CredentialDB::SASLInfo>(
        CredentialDB::SASLInfo{record.GetText("mechanism"), record.GetText("principal")});
}

void RCPAccount::PutSASLInfo(HxUtil::CCab& properties) const {
    if (sasl_)
        HxAuth::RecordPrincipal(properties, HxUtil::ToString(sasl_->mechanism).c_str(), sasl_->userName);
}

void RCPAccount::AdoptExchange(std::unique_ptr<HxAuth::SASLExchange> exchange) {
    const SecurityToken token = TokenFromExchange(*exchange);
    proxy_.SetSecurityToken(token);
    cached_ = CachedAssertion::FromToken(token, session_->Now());
    const NameIdentifier& subject = cached_->assertion->GetSubject();
    samlName_ = std::make_unique<CredentialDB::SAMLNameID>(
        CredentialDB::SAMLNameID{HxUtil::CText(subject.GetValue().c_str()), HxUtil::CText(subject.GetFormat().c_str()),
                                 HxUtil::CText(subject.GetNameQualifier().c_str())});
    sasl_ = GetSASLInfo(exchange->Properties());
    SetState(HxPKI::kLoggedIn);
    Save();
    SaveAssertion();
}

void RCPAccount::UpdateLoginState() {
    if (state_ == HxPKI::kLoggedIn) {
        if (cached_ && session_->Now() > cached_->expiry) Forget();
        return;
    }
    if (state_ != HxPKI::kLoggedOut && state_ != HxPKI::kNeedsPassword && state_ != HxPKI::kLoginPending) return;
    if (!exchange_ || !exchange_->CurrentStep()) return;
    const HxAuth::SASLStatus status = exchange_->CurrentStep()->status;
    if (status == HxAuth::Abort) {
        AbandonExchange();
    } else if (status == HxAuth::OK) {
        std::unique_ptr<HxAuth::SASLExchange> exchange = std::move(exchange_);
        try {
            AdoptExchange(std::move(exchange));
        } catch (...) {
            RecordLoginError();
            AbandonExchange();
        }
    }
}

uint32_t RCPAccount::GetStatus() {
    UpdateLoginState();
    return state_;
}

void RCPAccount::LoadCachedAssertion() {
    if (cached_->assertion) return;
    if (!id_) throw HxUtil::SimpleException(0x10000001, kFile, __LINE__);
    HxUtil::CMemBlob bytes = session_->Database()->GetSAMLAssertion(*id_);
    if (bytes.Size() == 0) throw HxUtil::SimpleException(0x10000001, kFile, __LINE__);
    soap* util = session_->GetUtilitySoapContext();
    ReadingFrom reading(util, bytes);
    auto assertion = std::make_unique<SamlAssertion>(util, bytes);
    assertion->Validate();
    cached_->assertion = std::move(assertion);
}

SecurityToken RCPAccount::MakeBearerToken(const CachedAssertion& cached) {
    soap* util = session_->GetUtilitySoapContext();
    SamlBearerAuth bearer(util, *cached.assertion);
    return SecurityToken(util, HxUtil::ToString(cached.source), kBearerTokenType, AnyType(util, bearer));
}

uint32_t RCPAccount::Login() {
    loginErrors_.clear();
    UpdateLoginState();
    if (state_ != HxPKI::kLoggedOut) return state_;
    if (cached_) {
        bool loaded = false;
        if (session_->Now() <= cached_->expiry) {
            try {
                LoadCachedAssertion();
                proxy_.SetSecurityToken(MakeBearerToken(*cached_));
                loaded = true;
            } catch (const HxUtil::ChainedException&) {
                // A stored assertion that cannot be used: the login asks the server again.
            }
        }
        if (loaded) {
            // A server that cannot be reached now does not cost the stored login.
            state_ = HxPKI::kLoggedIn; // the refresh runs only logged in
            try {
                RefreshCredentials(false);
            } catch (...) {
                if (state_ == HxPKI::kLoggedIn) {
                    state_ = HxPKI::kLoggedOut;
                    proxy_.ClearSecurityToken();
                }
                throw;
            }
            state_ = HxPKI::kLoggedOut;
            SetState(HxPKI::kLoggedIn);
            return state_;
        }
        Forget();
    }
    const ServerConfigResponse& config = proxy_.GetServerConfig(nullptr);
    if (config.GetAuthServers().empty()) throw HxUtil::SimpleException(0x10000001, kFile, __LINE__);
    for (const AuthServerConfig& entry : config.GetAuthServers()) {
        try {
            exchange_ = std::make_unique<RCSASLExchange>(session_->GetMainSoapContext(),
                                                         session_->GetUtilitySoapContext(), entry.GetURL(),
                                                         HxUtil::CCab());
            PutSASLInfo(exchange_->Properties());
            MakeAuthExtraInfo(entry);
            session_->Engine().Step(*exchange_, false);
            const HxAuth::SASLStepResult* outcome = exchange_->CurrentStep();
            if (!outcome || outcome->status == HxAuth::Continue) {
                // A negotiated mechanism that needs the user (PLAIN sends nothing first).
                HxAuth::ISASLMechanism* mechanism = exchange_->GetMechanism();
                if (!mechanism) throw HxUtil::SimpleException(0x10000001, kFile, __LINE__);
                SetState(std::strcmp(mechanism->GetID(), "Tqrv-QnA") == 0 ? HxPKI::kNeedsWizard
                                                                          : HxPKI::kNeedsDialogs);
            } else if (outcome->status == HxAuth::Abort) {
                throw HxUtil::SimpleException(0x10000001, kFile, __LINE__);
            } else {
                UpdateLoginState();
            }
        } catch (...) {
            RecordLoginError();
            AbandonExchange();
        }
        if (state_ != HxPKI::kLoggedOut) break;
    }
    return state_;
}

uint32_t RCPAccount::GetLoginSteps(HxUtil::Workflow& workflow) {
    UpdateLoginState();
    if (state_ == HxPKI::kNeedsWizard || state_ == HxPKI::kNeedsDialogs) {
        const bool made = exchange_ && session_->Engine().CreateSteps(*exchange_, workflow);
        SetState(made ? HxPKI::kLoginPending : HxPKI::kLoggedOut);
    }
    return state_;
}

uint32_t RCPAccount::LoginWithDriver(HxUtil::IWorkflowDriver& driver) {
    if (GetLoginSteps(driver) == HxPKI::kLoginPending && driver.run() != 0) CancelLogin();
    return GetStatus();
}

uint32_t RCPAccount::SubmitSecret(const HxUtil::IConstText& secret) {
    UpdateLoginState();
    if (state_ == HxPKI::kNeedsPassword && exchange_) {
        session_->Engine().Respond(*exchange_, secret);
        UpdateLoginState();
    }
    return state_;
}

uint32_t RCPAccount::CancelLogin() {
    UpdateLoginState();
    if (HxPKI::IsLoginInProgress(state_)) {
        if (exchange_) {
            try {
                exchange_->Abort();
            } catch (...) {
                // The exchange is abandoned below whatever the server made of the abort.
                HxUtil::LogAbsorbed(kFile, __LINE__, "Aborting a login exchange failed.");
            }
            AbandonExchange();
        }
        SetState(HxPKI::kLoggedOut);
    }
    return state_;
}

uint32_t RCPAccount::Logout() {
    Forget();
    return state_;
}

void RCPAccount::Forget() {
    proxy_.ClearSecurityToken();
    cached_.reset();
    Save();
    SaveAssertion();
    SetState(HxPKI::kLoggedOut);
}

void RCPAccount::Save() {
    if (!id_) return;
    CredentialDB::AccountInfo info;
    info.serverURL = HxUtil::CText(proxy_.GetURL().GetText().c_str());
    info.friendlyName = friendlyName_;
    if (sasl_) info.sasl = std::make_unique<CredentialDB::SASLInfo>(*sasl_);
    if (samlName_) info.nameID = *samlName_;
    if (cached_ && cached_->assertion) info.SetAssertion(cached_->source, HostTime(cached_->expiry));
    session_->Database()->PutAccount(*id_, info);
}

void RCPAccount::SaveAssertion() {
    if (!id_) return;
    if (cached_ && cached_->assertion) {
        HxUtil::CMemBlob xml = cached_->assertion->GetXml();
        session_->Database()->SetSAMLAssertion(*id_, xml);
    } else {
        session_->Database()->SetSAMLAssertion(*id_, HxUtil::CMemBlob());
    }
}

Credentials::iterator RCPAccount::Find(const HxCrypt::CCert& cert) {
    Credentials& list = session_->credentials;
    return std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<RCPCredential>& c) {
        return &c->Account() == this && SameCert(c->Cert(), cert);
    });
}

void RCPAccount::RefreshCredentials(bool force) {
    if (state_ != HxPKI::kLoggedIn) return;
    notEnrolled_ = false;
    proxy_.GetUserCert(nullptr, force);
    std::vector<HxCrypt::CCert> served;
    for (auto it = proxy_.EECertsBegin(), end = proxy_.EECertsEnd(); !(it == end); ++it) served.push_back(*it);
    Credentials& list = session_->credentials;
    // New ones go first, in the server's order: the first chain's ID leads.
    const auto front = list.begin();
    for (const HxCrypt::CCert& cert : served) {
        if (Find(cert) != list.end()) continue;
        const auto added = list.insert(front, std::make_unique<RCPCredential>(*this, cert));
        if (id_) {
            session_->Database()->AddCredential(*id_, cert);
            HxPKI::NotifyCredentialAdded(CredentialHandle(*session_, added));
        }
    }
    for (auto it = list.begin(); it != list.end();) {
        const bool mine = &(*it)->Account() == this;
        const bool kept = !mine || std::any_of(served.begin(), served.end(),
                                               [&](const HxCrypt::CCert& c) { return SameCert(c, (*it)->Cert()); });
        if (kept) {
            ++it;
            continue;
        }
        if (id_) {
            HxPKI::NotifyCredentialRemoved(CredentialHandle(*session_, it));
            session_->Database()->RemoveCredential(*id_, (*it)->Cert());
        }
        it = list.erase(it);
    }
}

void RCPAccount::Refresh(bool force) {
    if (refreshing_) return;
    refreshing_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{refreshing_};
    UpdateLoginState();
    RefreshCredentials(force);
}

void RCPAccount::HandleServerFault() {
    uint32_t code = 0;
    try {
        throw;
    } catch (const HxUtil::CErr& e) {
        if (auto* fault = dynamic_cast<const RCServerException*>(&e.Innermost()))
            code = static_cast<uint32_t>(fault->GetCode());
        switch (code) {
        case 9:
            Forget();
            throw;
        case 15:
            notEnrolled_ = true;
            throw;
        case 16:
            break;
        default:
            throw;
        }
    }
    // The server's list, not the one cached: the credential it no longer holds goes.
    try {
        Refresh(true);
    } catch (const HxUtil::ChainedException&) {
        // The credential's absence is what is reported, not the refresh's failure.
    }
    throw HxUtil::SimpleException(0x22000034, kFile, __LINE__);
}

void RCPAccount::Store() {
    CredentialDB* db = session_->Database();
    AccountID id;
    for (;;) {
        const HxUtil::CMemBlob hex = HxUtil::EncodeHex(HxCrypt::RandomBlob(4));
        // The hex text without the terminator the encoder may add.
        id.assign(reinterpret_cast<const char*>(hex.Data()), strnlen(reinterpret_cast<const char*>(hex.Data()), hex.Size()));
        std::transform(id.begin(), id.end(), id.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
        // Neither an account of the session nor one the database holds (another session's).
        CredentialDB::AccountInfo held;
        if (!session_->FindAccount(id) && !db->GetAccount(id, held)) break;
    }
    id_ = std::make_unique<AccountID>(id);
    Save();
    SaveAssertion();
    Credentials& list = session_->credentials;
    for (auto& c : list)
        if (&c->Account() == this) db->AddCredential(*id_, c->Cert());
    // The login stands whatever the joining meets (an account another process removed now).
    try {
        JoinTwins();
    } catch (const HxUtil::ChainedException&) {
        // Nothing to join with: the account stands alone.
    }
    session_->NotifyAccountAdded(*this);
    for (auto it = list.begin(); it != list.end(); ++it)
        if (&(*it)->Account() == this) HxPKI::NotifyCredentialAdded(CredentialHandle(*session_, it));
}

bool RCPAccount::MatchesNameAndURL(const CredentialDB::SAMLNameID* name, const HxPKI::URL& url) const {
    if (!name || !samlName_) return false;
    return SameText(samlName_->value, name->value) && SameText(samlName_->format, name->format) &&
           SameText(samlName_->qualifier, name->qualifier) && proxy_.GetURL().GetText() == url.GetText();
}

void RCPAccount::AdoptLogin(RCPAccount& other) {
    if (other.GetStatus() != HxPKI::kLoggedIn || !other.cached_ || !other.cached_->assertion) return;
    if (!MatchesNameAndURL(other.samlName_.get(), other.GetServerURL())) return;
    cached_ = std::make_unique<CachedAssertion>();
    cached_->source = other.cached_->source;
    cached_->expiry = other.cached_->expiry;
    cached_->assertion = std::make_unique<SamlAssertion>(*other.cached_->assertion);
    proxy_.SetSecurityToken(MakeBearerToken(*cached_));
    SetState(HxPKI::kLoggedIn);
}

HxUtil::CText RCPAccount::GetEnrollURL() {
    return HxUtil::CText(LookUpEnrollURL(session_->Context(), proxy_).c_str());
}

void RCPAccount::MakeAuthExtraInfo(const AuthServerConfig& entry) {
    auto extra = std::make_unique<AuthExtraInfo>();
    extra->authServerURL = HxUtil::CText(entry.GetURL().c_str());
    try {
        HxPKI::URL url(entry.GetURL().c_str());
        extra->authServerBase = HxUtil::CText((url.GetScheme() + "://" + url.GetHost()).c_str());
        extra->authServerHost = HxUtil::CText(url.GetHost().c_str());
    } catch (...) {
        extra->authServerBase = extra->authServerURL;
    }
    extra->imageType = HxUtil::CText(entry.GetImageType().c_str());
    extra->image = entry.GetImage();
    extra->customText = entry.GetText();
    extra->managementURL = HxUtil::CText(entry.GetMgmtURL().c_str());
    extra->enrollmentURL = GetEnrollURL();
    PutAuthExtraInfo(exchange_->Properties(), kAuthExtraInfoKey, extra.release());
}

const AuthExtraInfo* RCPAccount::GetAuthExtraInfo() {
    return exchange_ ? RC::GetAuthExtraInfo(exchange_->Properties(), kAuthExtraInfoKey) : nullptr;
}

HxPKI::CredPosition RCPAccount::CredentialsBegin() {
    return session_->PositionOf(session_->credentials.begin(), this);
}

HxPKI::CredPosition RCPAccount::CredentialsEnd() {
    return session_->PositionOf(session_->credentials.end(), this);
}

// --- the credential ---

template <class F> uint32_t RCPCredential::Guarded(F operation) {
    RCPSession& session = account_->Session();
    auto self = std::find_if(session.credentials.begin(), session.credentials.end(),
                             [&](const std::unique_ptr<RCPCredential>& c) { return c.get() == this; });
    if (self == session.credentials.end()) throw HxUtil::SimpleException(0x22000034, kFile, __LINE__);
    HxPKI::CCredObserver observer(CredentialHandle(session, self));
    const uint32_t state = operation(*account_);
    if (observer.Removed()) throw HxUtil::SimpleException(0x22000034, kFile, __LINE__);
    return state;
}

uint32_t RCPCredential::GetLoginState() {
    return account_->GetStatus();
}

uint32_t RCPCredential::Logout() {
    return account_->Logout();
}

uint32_t RCPCredential::PrepareLogin(bool) {
    return Guarded([](RCPAccount& a) { return a.Login(); });
}

uint32_t RCPCredential::CancelLogin() {
    return Guarded([](RCPAccount& a) { return a.CancelLogin(); });
}

uint32_t RCPCredential::LoginWithPassword(const HxUtil::IConstText& secret) {
    return Guarded([&](RCPAccount& a) { return a.SubmitSecret(secret); });
}

uint32_t RCPCredential::LoginWithDriver(HxUtil::IWorkflowDriver& driver) {
    return Guarded([&](RCPAccount& a) { return a.LoginWithDriver(driver); });
}

HxUtil::CText RCPCredential::GetName() {
    return HxCrypt::getPartyCommonName(cert_, true);
}

HxUtil::CText RCPCredential::GetLocation() {
    HxUtil::CText text = account_->GetFriendlyName();
    text.Append(HxUtil::CText("\r\n"));
    text.Append(HxUtil::CText(account_->GetServerURL().GetText().c_str()));
    return text;
}

HxCrypt::CAlgorithmID RCPCredential::GetKeyAlgorithm() {
    return HxCrypt::makeKeyAlgorithmID(cert_.getPublicKey().getAlgorithmID());
}

void RCPAccount::ForgetOneUseLogin() {
    if (cached_ && cached_->assertion && cached_->assertion->GetDoNotCache()) Forget();
}

// What a signature creator needs of the credential, kept apart from it: a refresh during the
// signing (fault 16) may delete the credential, never its account.
class RCPSigningCredential : public HxUtil::CBase, public ISigningCredential {
public:
    RCPSigningCredential(RCPAccount& account, const HxCrypt::CCert& cert) : account_(&account), cert_(cert) {}
    RCServerProxy& GetProxy() override { return account_->Proxy(); }
    const HxCrypt::CCert& GetCertificate() const override { return cert_; }
    soap* GetUtilitySoapContext() override { return account_->Session().GetUtilitySoapContext(); }
    void SigningCallEnded() override { account_->ForgetOneUseLogin(); }

private:
    RCPAccount* account_;
    HxCrypt::CCert cert_;
};

HxPKI::ISigCreator* RCPCredential::CreateSigCreator(int32_t kind, const HxCrypt::CAlgorithmID& digestAlgorithm) {
    return new RCSigCreator(std::make_unique<RCPSigningCredential>(*account_, cert_), kind, digestAlgorithm);
}

RCPAccount& RCPCredential::AccountOf(const HxPKI::Credential& credential) {
    return dynamic_cast<RCPCredential&>(credential.Object()).Account();
}

} // namespace RC
