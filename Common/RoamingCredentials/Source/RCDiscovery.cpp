// The discovery steps of the roaming provider and their headless forms.
#include "RC/RCDiscovery.h"

#include <HxAuth/ArcotID.h>
#include <HxAuth/AuthException.h>
#include <HxAuth/Mechanisms.h>
#include <HxPKI/HeadlessWorkflow.h>
#include <HxUtil/Cab.h>
#include <RC/SoapErrors.h>

#include <algorithm>
#include <string>

namespace RC {
namespace {

// Leads a user from a server address to the credentials of a roaming account in two workflow
// steps. The first checks address and name, begins the login of a new account and leaves that
// account in the workflow under kNewAccountKey. The second picks it up there, reads its
// certificates, and either moves it into the session or gives its login to a matching account
// already there. Without the held account the second step throws, so the order matters. The
// headless classes drive the first step and two login steps from named answers instead of a page.
constexpr const char* kFile = "RCCredentialProvider";

HxUtil::StepValidation Failure(const char* reason) {
    HxUtil::StepValidation r;
    r.flag = 0;
    r.reason = HxUtil::CText(reason);
    return r;
}

bool SameText(const HxUtil::CText& a, const HxUtil::CText& b) {
    return HxUtil::ToString(a) == HxUtil::ToString(b);
}

// Turns a missing session into an exception, so callers can use the reference without a test of
// their own.
RCPSession& SessionOf(HxUtil::Workflow& workflow) {
    RCPSession* session = CredentialProvider::FindSession(HxPKI::WorkflowContext(workflow));
    if (!session) throw HxUtil::SimpleException(0x10000001, kFile, __LINE__);
    return *session;
}

bool NameTaken(RCPSession& session, const HxUtil::CText& name) {
    for (auto& account : session.accounts)
        if (SameText(account->GetFriendlyName(), name)) return true;
    return false;
}

// Keeps the new account while the workflow runs.
class AccountHolder : public HxUtil::CBase, public HxUtil::VirtualDestructor {
public:
    explicit AccountHolder(std::unique_ptr<RCPAccount> account) : account(std::move(account)) {}
    std::unique_ptr<RCPAccount> account;
};

RCPAccount* HeldAccount(HxUtil::Workflow& workflow) {
    // Null covers both an absent entry and one of another type. The holder keeps ownership, so the
    // pointer must not be deleted by the caller.
    auto* holder = dynamic_cast<AccountHolder*>(workflow.find(kNewAccountKey));
    return holder ? holder->account.get() : nullptr;
}

} // namespace

// --- the server address ---

GetNewServerURLStepImpl::~GetNewServerURLStepImpl() = default;

void GetNewServerURLStepImpl::prepare(HxUtil::Workflow& workflow) {
    const HxUtil::CText* url = workflow.findText("RCURL");
    const HxUtil::CText* name = workflow.findText("RCNAME");
    if (url) serverURL_ = *url;
    if (name) friendlyName_ = *name;
    // A value given by the workflow switches the defaults off altogether: with just RCNAME set,
    // the default server's address is not filled in.
    if (url || name) return;
    if (!SessionOf(workflow).accounts.empty()) return;
    const auto server = GetDefaultServerInfo();
    if (!HxUtil::IsEmpty(server.first) && !HxUtil::IsEmpty(server.second)) {
        friendlyName_ = server.first;
        serverURL_ = server.second;
    }
}

HxUtil::StepValidation GetNewServerURLStepImpl::validate(HxUtil::Workflow& workflow) {
    if (HxUtil::IsEmpty(serverURL_)) return Failure(kReasonEmptyURL);
    RCPSession& session = SessionOf(workflow);
    if (HxUtil::IsEmpty(friendlyName_)) {
        HxUtil::CText name = serverURL_;
        // The number is appended to the previous attempt, not to the address: for an address S
        // with S and S1 taken, the tries are S, S1 and S12. Each try is longer than the last, so
        // the loop runs out of matching accounts and ends.
        for (int counter = 1; NameTaken(session, name); ++counter)
            name.Append(HxUtil::CText(std::to_string(counter).c_str()));
        // The name is kept in the step, so a second validate after a failed login tests it as if
        // it had been typed in.
        friendlyName_ = name;
    } else if (NameTaken(session, friendlyName_)) {
        return Failure(kReasonNameDupe);
    }
    loginHandle_.reset();
    // Declared outside the try so that the catch block lets the login handle go while the account
    // it came from still exists.
    std::unique_ptr<RCPAccount> account;
    try {
        account = std::make_unique<RCPAccount>(session, HxPKI::URL(HxUtil::ToString(serverURL_).c_str()), friendlyName_);
        loginHandle_ = std::make_unique<HxPKI::LoginHandle>(account->BeginLogin(false));
        const uint32_t state = account->GetStatus();
        if (state == HxPKI::kLoggedIn) {
            workflow.put(kNewAccountKey, new AccountHolder(std::move(account)));
            return HxUtil::StepValidation();
        }
        if (state == HxPKI::kNeedsWizard || state == HxPKI::kNeedsDialogs) {
            // If the login needs more steps and this reports logged out, validation fails without
            // an exception and the local account is destroyed on return. Otherwise the account is
            // held for the finish although its login may still be open.
            if (account->GetLoginSteps(workflow) == HxPKI::kLoggedOut) {
                loginHandle_.reset();
                return Failure("");
            }
            workflow.put(kNewAccountKey, new AccountHolder(std::move(account)));
            return HxUtil::StepValidation();
        }
        loginHandle_.reset();
        // The details live in the account, so they are read before it goes out of scope. Code 0
        // gives the general reason; another code becomes a server exception with the fault's name,
        // reason and address.
        const RCPAccount::LastFailure& failure = account->GetLastFailure();
        if (failure.code == 0) return Failure(kReasonOtherError);
        throw RCServerExceptionImpl(HxAuth::AuthException::FaultName(failure.code), failure.reason,
                                    failure.url.c_str(), kFile, __LINE__);
    } catch (...) {
        loginHandle_.reset();
        throw;
    }
}

// --- the finish ---

void FinishCredentialDiscoveryStep::Accept(HxUtil::BaseVisitor& visitor) {
    // A visitor that does not know this type goes on to the base class, so one written for
    // SelectAndAddCredentialsStep is still served.
    if (auto* v = dynamic_cast<HxUtil::Visitor<FinishCredentialDiscoveryStep>*>(&visitor))
        v->Visit(*this);
    else
        SelectAndAddCredentialsStep::Accept(visitor);
}

void FinishCredentialDiscoveryStep::Accept(HxUtil::BaseVisitor& visitor) const {
    if (auto* v = dynamic_cast<HxUtil::Visitor<const FinishCredentialDiscoveryStep>*>(&visitor))
        v->Visit(*this);
    else
        SelectAndAddCredentialsStep::Accept(visitor);
}

void FinishCredentialDiscoveryStepImpl::prepare(HxUtil::Workflow& workflow) {
    account_ = nullptr;
    // Must be true before Refresh, which returns at once when it is false and would then leave the
    // certificate list empty.
    notEnrolled_ = true;
    certificates_.clear();
    account_ = HeldAccount(workflow);
    if (!account_) throw HxUtil::SimpleException(0x10000001, kFile, __LINE__);
    Refresh();
    if (account_->GetStatus() == HxPKI::kLoggedIn) workflow.takeUntyped(HxAuth::kExchangeKey);
}

bool FinishCredentialDiscoveryStepImpl::Refresh() {
    // Once the user is known to be enrolled there is nothing more to ask. Until then each call
    // goes to the server again and can notice a finished enrollment.
    if (!notEnrolled_) return false;
    certificates_.clear();
    try {
        account_->Refresh(false);
    } catch (...) {
        // The server's "not enrolled" is the answer here: the page leads to its enrollment.
        if (!account_->NotEnrolled()) throw;
    }
    notEnrolled_ = account_->NotEnrolled();
    if (account_->GetStatus() != HxPKI::kLoggedIn) throw HxUtil::SimpleException(0x10000001, kFile, __LINE__);
    if (notEnrolled_) {
        enrollURL_ = account_->GetEnrollURL();
    } else {
        for (auto it = account_->CredentialsBegin(), end = account_->CredentialsEnd(); !(it == end); ++it)
            certificates_.emplace_back(it->GetCertificate());
    }
    return notEnrolled_;
}

void FinishCredentialDiscoveryStepImpl::complete(HxUtil::Workflow& workflow) {
    HxPKI::Context& context = HxPKI::WorkflowContext(workflow);
    RCPSession& session = SessionOf(workflow);
    RCPAccount* existing = nullptr;
    for (auto& account : session.accounts)
        if (account->MatchesNameAndURL(account_->SAMLName(), account_->GetServerURL())) {
            existing = account.get();
            break;
        }
    RCPAccount* use = existing;
    if (!existing) {
        // take removes the holder from the workflow and the account passes to the session;
        // account_ still points to the same object afterwards.
        auto holder = workflow.take<AccountHolder>(kNewAccountKey);
        session.accounts.push_front(std::move(holder->account));
        use = session.accounts.front().get();
        use->Store();
    }
    (void)context;
    if (existing) {
        existing->AdoptLogin(*account_);
        // An account another process stored while this one logged in may be read without its
        // IDs yet (they were not stored when it was read): the server's list fills it.
        const bool none = std::none_of(session.credentials.begin(), session.credentials.end(),
                                       [&](const auto& c) { return &c->Account() == existing; });
        if (none) existing->Refresh(false);
    }
    // Accounts are compared by object identity, so credentials of other accounts in the shared
    // session list are left out of the results.
    for (auto it = session.credentials.begin(); it != session.credentials.end(); ++it)
        if (&(*it)->Account() == use) HxPKI::AddDiscoveryResult(workflow, CredentialHandle(session, it));
}

// A Refresh that asks the server again empties the vector, so iterators taken before it must not
// be used after it.
HxPKI::SelectAndAddCredentialsStep::CertIterator FinishCredentialDiscoveryStepImpl::CertificatesBegin() const {
    using It = HxUtil::CSTLIterator<const HxCrypt::CCert, std::vector<HxCrypt::CCert>::const_iterator>;
    return CertIterator(new It(certificates_.begin()));
}

HxPKI::SelectAndAddCredentialsStep::CertIterator FinishCredentialDiscoveryStepImpl::CertificatesEnd() const {
    using It = HxUtil::CSTLIterator<const HxCrypt::CCert, std::vector<HxCrypt::CCert>::const_iterator>;
    return CertIterator(new It(certificates_.end()));
}

void CredentialProvider::AddDiscoverySteps(HxUtil::Workflow& workflow) {
    HxUtil::AppendStep(workflow, std::make_unique<GetNewServerURLStepImpl>());
    HxUtil::AppendStep(workflow, std::make_unique<FinishCredentialDiscoveryStepImpl>());
}

// --- headless ---

namespace {

// Takes ownership of the step: it is deleted with the wrapper, so nothing else may delete it.
template <class Step> class HeadlessRoamingStep : public HxUtil::CBase, public HxPKI::IHeadlessStep {
public:
    explicit HeadlessRoamingStep(Step* step) : step_(step) {}

protected:
    // complete runs only after a validation that passed. A failed one gives false, without its
    // reason; exceptions go through to the caller.
    bool Finish(HxPKI::HeadlessWorkflowDriver& workflow) {
        if (!step_->validate(workflow).flag) return false;
        step_->complete(workflow);
        return true;
    }
    std::unique_ptr<Step> step_;
};

// The server address from "cURI"; the friendly name as the step's preparation leaves it.
class HeadlessRCGetURLStep : public HeadlessRoamingStep<GetNewServerURLStep> {
public:
    using HeadlessRoamingStep::HeadlessRoamingStep;
    bool perform(HxPKI::HeadlessWorkflowDriver& workflow, const HxUtil::CCab& answers) override {
        // Preparation comes first because it can fill in an address itself; run later, it could
        // replace the answer.
        step_->prepare(workflow);
        const std::string url = HxPKI::HeadlessAnswerText(answers, "cURI");
        if (url.empty()) return false;
        step_->SetServerURL(HxUtil::CText(url.c_str()));
        return Finish(workflow);
    }
};

// The PLAIN login's user name from "cUserId" and its password from "cPassword".
class HeadlessPlainAuthStep : public HeadlessRoamingStep<HxAuth::PlainAuthWorkflowStep> {
public:
    using HeadlessRoamingStep::HeadlessRoamingStep;
    bool perform(HxPKI::HeadlessWorkflowDriver& workflow, const HxUtil::CCab& answers) override {
        step_->prepare(workflow);
        const std::string user = HxPKI::HeadlessAnswerText(answers, "cUserId");
        // The user name must have text, while for the password only the presence of its key is
        // tested.
        if (user.empty() || !answers.KnownKey("cPassword")) return false;
        step_->SetPrincipal(HxUtil::CText(user.c_str()));
        step_->SetPassword(HxPKI::HeadlessPassword(answers));
        return Finish(workflow);
    }
};

// The ArcotID login: the card is found by the user id "cUserId" (and "cOrganization" when
// given) and opened with "cPassword"; the answers go in before the step prepares, which looks
// the card up by them.
class HeadlessArcotIDAuthStep : public HeadlessRoamingStep<HxAuth::ArcotIDWorkflowStep> {
public:
    using HeadlessRoamingStep::HeadlessRoamingStep;
    bool perform(HxPKI::HeadlessWorkflowDriver& workflow, const HxUtil::CCab& answers) override {
        const std::string user = HxPKI::HeadlessAnswerText(answers, "cUserId");
        if (user.empty() || !answers.KnownKey("cPassword")) return false;
        step_->SetUserId(HxUtil::CText(user.c_str()));
        step_->SetPIN(HxPKI::HeadlessPassword(answers));
        if (answers.KnownKey("cOrganization"))
            step_->SetOrganization(HxUtil::CText(HxPKI::HeadlessAnswerText(answers, "cOrganization").c_str()));
        step_->prepare(workflow);
        return Finish(workflow);
    }
};

// A null result means a step of another kind, which stays with the caller; otherwise the step now
// belongs to the returned wrapper.
HxPKI::IHeadlessStep* WrapRoamingStep(HxUtil::IWorkflowStep& step) {
    if (auto* url = dynamic_cast<GetNewServerURLStep*>(&step)) return new HeadlessRCGetURLStep(url);
    if (auto* plain = dynamic_cast<HxAuth::PlainAuthWorkflowStep*>(&step)) return new HeadlessPlainAuthStep(plain);
    if (auto* arcot = dynamic_cast<HxAuth::ArcotIDWorkflowStep*>(&step)) return new HeadlessArcotIDAuthStep(arcot);
    return nullptr;
}

} // namespace

void RegisterHeadlessSteps() {
    HxPKI::RegisterHeadlessStepWrapper(&WrapRoamingStep);
}

} // namespace RC
