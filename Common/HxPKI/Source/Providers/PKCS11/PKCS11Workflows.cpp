// The PKCS#11 provider's workflow steps: finding the digital IDs on a token (choose and open
// the token, add its IDs to the discovery results) and adding IDs to a token (import a
// digital-ID file's IDs, or make a new self-signed one, and store them on the token).
#include "FileCredentialInternal.h"
#include "PKCS11Internal.h"

#include <HxPKI/Context.h>
#include <HxPKI/Errors.h>
#include <HxPKI/Providers/FileAddWorkflow.h>

#include <HxUtil/HolderPtr.h>

#include <algorithm>

namespace PKCS11 {

namespace {

constexpr const char* kSource = "Common/HxPKI/Source/Providers/PKCS11Workflows";

// Takes the line from the caller, so the exception names the place of the failed check and not
// this helper.
[[noreturn]] void Fail(uint32_t code, int line) {
    throw HxUtil::SimpleException(code, kSource, line);
}

using OpenedToken = HxUtil::VirtualHolderPtr<TokenIterator>;
using CertsIter =
    HxUtil::CSTLIterator<const HxCrypt::CCert, std::vector<HxCrypt::CCert>::const_iterator>;

// Wraps the raw pointer at once, so callers can pass a new step and ownership moves on to the
// workflow.
void Put(HxUtil::Workflow& workflow, HxUtil::IWorkflowStep* step) {
    HxUtil::AppendStep(workflow, std::unique_ptr<HxUtil::IWorkflowStep>(step));
}

} // namespace

// --- finding IDs on a token ---

HxUtil::CText TokenFindLocation::GetName() const {
    return HxUtil::CText("Look for Digital ID on a cryptographic token");
}

HxUtil::CText TokenFindLocation::GetDescription() const {
    return GetName();
}

void TokenFindLocation::StartWorkflow(HxUtil::Workflow& workflow) {
    // The order matters: this step leaves the opened token in the workflow when it completes, and
    // the next one fails in prepare if it is missing.
    Put(workflow, new SelectAndOpenTokenStepImpl);
    Put(workflow, new SelectAndAddCredentialsStepImpl);
}

void SelectAndOpenTokenStep::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs<SelectAndOpenTokenStep>(*this, visitor);
}

void SelectAndOpenTokenStep::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs<const SelectAndOpenTokenStep>(*this, visitor);
}

void SelectAndOpenTokenStepImpl::prepare(HxUtil::Workflow& workflow) {
    HxPKI::Context& context = HxPKI::WorkflowContext(workflow);
    CredentialProvider& provider = CredentialProvider::FromContext(context);
    session_ = CredentialProvider::FindSession(context);
    if (!session_) Fail(HxPKI::kErrInternal, __LINE__);
    provider.Refresh(context, false);
    // Taken after the refresh, which may change the token list. Resetting the choice and the PIN
    // means that a step entered again starts with nothing chosen.
    choice_ = session_->TokensEnd();
    pin_ = HxCrypt::CSecData();
}

TokenIterator SelectAndOpenTokenStepImpl::TokensBegin() const {
    if (!session_) Fail(HxPKI::kErrInternal, __LINE__);
    return session_->TokensBegin();
}

TokenIterator SelectAndOpenTokenStepImpl::TokensEnd() const {
    if (!session_) Fail(HxPKI::kErrInternal, __LINE__);
    return session_->TokensEnd();
}

void SelectAndOpenTokenStepImpl::SetPassword(const HxUtil::IConstText& pin) {
    // Uses the same encoding as the token's own login, so the bytes can be compared with the
    // remembered PIN.
    pin_ = EncodePin(pin);
}

bool SelectAndOpenTokenStepImpl::Chosen() const {
    // The checks run from left to right: an empty iterator or a missing session ends the test
    // before the comparison that needs both.
    return choice_.Get() && session_ && !(choice_ == session_->TokensEnd());
}

// Validation performs the login itself, so a flag of 1 means the token is open by the time
// complete runs. With no token chosen, the answer is 0 without a reason.
HxUtil::StepValidation SelectAndOpenTokenStepImpl::validate(HxUtil::Workflow&) {
    HxUtil::StepValidation answer;
    answer.flag = 0;
    if (!Chosen()) return answer;
    auto& token = dynamic_cast<CPToken&>(*choice_);
    if (token.GetLoginState() != HxPKI::kLoggedIn) {
        const HxPKI::LoginHandle handle = token.BeginLogin(false);
        const bool protectedPath = token.HasProtectedAuthPath();
        // The kind of login must fit both the token and its state. The PIN typed by the user is
        // used just for tokens without a protected path, and the others collect their own.
        if (!protectedPath && token.GetLoginState() == HxPKI::kNeedsPassword)
            token.LoginWithPin(pin_);
        else if (protectedPath && token.GetLoginState() == HxPKI::kNeedsNoPassword)
            token.LoginWithoutPassword();
        // The state after the attempt decides, because a refused PIN is not thrown but leaves the
        // token waiting.
        answer.flag = token.GetLoginState() == HxPKI::kLoggedIn ? 1 : 0;
        // No PIN was typed here for a protected path, so a failure there does not blame one.
        if (!answer.flag && !protectedPath) answer.reason = HxUtil::CText(kReasonPinRefused);
        return answer;
    }
    // The token is already logged in, perhaps from earlier use. A PIN entered anyway must equal
    // the remembered one, while an empty PIN is accepted and falls through to the success below.
    if (!token.HasProtectedAuthPath() && pin_.size() > 0) {
        answer.flag = token.CheckPin(pin_) ? 1 : 0;
        if (!answer.flag) answer.reason = HxUtil::CText(kReasonPinRefused);
        return answer;
    }
    answer.flag = 1;
    return answer;
}

void SelectAndOpenTokenStepImpl::complete(HxUtil::Workflow& workflow) {
    if (!Chosen()) Fail(HxPKI::kErrInternal, __LINE__);
    // The PIN has done its work in validate, so the step drops it before handing on the token.
    pin_ = HxCrypt::CSecData();
    // The next step runs as a separate object, so the chosen iterator travels in the workflow
    // under this key.
    workflow.put(kOpenedTokenIter, new OpenedToken(HxUtil::HostNew<TokenIterator>(choice_)));
}

namespace {
IToken& OpenedTokenOf(HxUtil::Workflow& workflow) {
    auto* holder = dynamic_cast<OpenedToken*>(workflow.find(kOpenedTokenIter));
    // Guards three cases: no item or one of another type under the key, a holder without an
    // iterator, and an iterator without a token. Each would otherwise end in a null dereference
    // below.
    if (!holder || !holder->get() || !holder->get()->Get()) Fail(HxPKI::kErrInternal, __LINE__);
    return **holder->get();
}
} // namespace

void SelectAndAddCredentialsStepImpl::prepare(HxUtil::Workflow& workflow) {
    token_ = &OpenedTokenOf(workflow);
    // prepare may run again after another token was chosen, so the earlier certificates must go
    // first.
    certs_.clear();
    const HxPKI::CredPosition end = token_->CredentialsEnd();
    for (HxPKI::CredPosition it = token_->CredentialsBegin(); !(it == end); ++it)
        certs_.emplace_back(it->GetCertificate());
}

void SelectAndAddCredentialsStepImpl::complete(HxUtil::Workflow& workflow) {
    HxPKI::Context& context = HxPKI::WorkflowContext(workflow);
    CredentialProvider& provider = CredentialProvider::FromContext(context);
    IToken& token = OpenedTokenOf(workflow);
    const HxPKI::CredPosition end = token.CredentialsEnd();
    // Walks the token's credentials again and not the certificates gathered in prepare, since a
    // result needs the credential's position. Every credential on the token is added.
    for (HxPKI::CredPosition it = token.CredentialsBegin(); !(it == end); ++it)
        HxPKI::AddDiscoveryResult(workflow, HxPKI::Credential(&context, &provider, it));
}

HxPKI::SelectAndAddCredentialsStep::CertIterator
SelectAndAddCredentialsStepImpl::CertificatesBegin() const {
    // Points into certs_, so iterators handed out earlier are no longer valid once prepare refills
    // the vector.
    return CertIterator(new CertsIter(certs_.cbegin()));
}

HxPKI::SelectAndAddCredentialsStep::CertIterator
SelectAndAddCredentialsStepImpl::CertificatesEnd() const {
    return CertIterator(new CertsIter(certs_.cend()));
}

// --- adding IDs to a token ---

HxUtil::CText TAW_ImportExistingCredentials::GetName() const {
    return HxUtil::CText("Import existing digital IDs");
}

void TAW_ImportExistingCredentials::StartWorkflow(IToken& token, HxUtil::Workflow& workflow) {
    HxCrypt::FileCredentialProvider& files =
        HxCrypt::FileCredentialProvider::FindProvider(HxPKI::WorkflowContext(workflow));
    // The file step must come first, because the finishing step asks the provider for the key
    // pairs opened from that file.
    files.PushSelectAndOpenFileStep(workflow);
    Put(workflow, new FinishTokenAddWorkflowStepImpl(&token));
}

HxUtil::CText TAW_AddSelfSigned::GetName() const {
    return HxUtil::CText("Add a new Self-Signed Digital ID");
}

void TAW_AddSelfSigned::StartWorkflow(IToken& token, HxUtil::Workflow& workflow) {
    Put(workflow, new TokenSpecificCollectSelfSignedAttributesStep(&token));
}

void ChooseTokenAddWorkflowStep::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs<ChooseTokenAddWorkflowStep>(*this, visitor);
}

void ChooseTokenAddWorkflowStep::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs<const ChooseTokenAddWorkflowStep>(*this, visitor);
}

namespace {
using WaysIter =
    HxUtil::CSTLIterator<const HxPKI::IFace,
                         std::vector<std::unique_ptr<TokenAddWorkflow>>::const_iterator,
                         HxUtil::double_dereference>;
}

ChooseTokenAddWorkflowStepImpl::ChooseTokenAddWorkflowStepImpl(IToken* token) : token_(token) {
    ways_.push_back(std::make_unique<TAW_ImportExistingCredentials>());
    ways_.push_back(std::make_unique<TAW_AddSelfSigned>());
    // Set after both ways are in place, as adding to the vector can move its storage and make an
    // earlier end iterator invalid.
    choice_ = ChoicesEnd();
}

ChooseTokenAddWorkflowStep::Choices ChooseTokenAddWorkflowStepImpl::ChoicesBegin() const {
    return Choices(new WaysIter(ways_.cbegin()));
}

ChooseTokenAddWorkflowStep::Choices ChooseTokenAddWorkflowStepImpl::ChoicesEnd() const {
    return Choices(new WaysIter(ways_.cend()));
}

void ChooseTokenAddWorkflowStepImpl::prepare(HxUtil::Workflow&) {
    // The end position stands for no choice, so an unanswered step fails validation.
    choice_ = ChoicesEnd();
}

HxUtil::StepValidation ChooseTokenAddWorkflowStepImpl::validate(HxUtil::Workflow&) {
    HxUtil::StepValidation answer;
    // An empty iterator is tested before the comparison. With two ways listed, the first and
    // second positions give 1, and the end gives 0.
    answer.flag = choice_.Get() && !(choice_ == ChoicesEnd()) ? 1 : 0;
    return answer;
}

void ChooseTokenAddWorkflowStepImpl::complete(HxUtil::Workflow& workflow) {
    if (!choice_.Get() || choice_ == ChoicesEnd()) Fail(kErrCast, __LINE__);
    // The choices are exposed through the general interface type, so the concrete way has to be
    // recovered by a cast, which gives null for any other object.
    auto* way = dynamic_cast<const TokenAddWorkflow*>(&*choice_);
    if (!way) Fail(kErrCast, __LINE__);
    // The iterator gives const access, but the objects in ways_ were not created const, so taking
    // it away is allowed by the language. The chosen way then appends its own steps to this same
    // workflow.
    const_cast<TokenAddWorkflow*>(way)->StartWorkflow(*token_, workflow);
}

void FinishTokenAddWorkflowStep::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs<FinishTokenAddWorkflowStep>(*this, visitor);
}

void FinishTokenAddWorkflowStep::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs<const FinishTokenAddWorkflowStep>(*this, visitor);
}

void FinishTokenAddWorkflowStepImpl::prepare(HxUtil::Workflow& workflow) {
    using Pair = std::pair<HxCrypt::CCert, HxCrypt::CPrivateKey>;
    struct Sink : HxUtil::CBase, HxUtil::IOutputIterator<Pair> {
        std::vector<Pair>* out;
        explicit Sink(std::vector<Pair>* o) : out(o) {}
        // The clone writes to the same vector, so pairs put through a copy of the sink still reach
        // pairs_.
        IOutputIterator* Clone() const override { return new Sink(out); }
        void Put(const Pair& p) override { out->push_back(p); }
    };
    // Emptied first, so that going back and opening another file does not mix its IDs with the
    // earlier ones.
    pairs_.clear();
    Sink sink(&pairs_);
    HxCrypt::FileCredentialProvider::FindProvider(HxPKI::WorkflowContext(workflow))
        .GetOpenedKeyPairs(workflow, sink);
}

void FinishTokenAddWorkflowStepImpl::complete(HxUtil::Workflow&) {
    auto& token = dynamic_cast<CPToken&>(*token_);
    // Certificates the token already lists are skipped by AddCredential. If one import throws, the
    // IDs stored before it remain on the token and the later ones are not tried.
    for (const auto& [cert, key] : pairs_)
        token.AddCredential(cert, key);
}

namespace {
struct PairCertDereferencer {
    // Yields the certificate half of each pair, so code that walks these iterators does not see
    // the private keys.
    template <class T, class It> static T& Get(const It& it) { return it->first; }
};
using PairCertsIter = HxUtil::CSTLIterator<
    const HxCrypt::CCert,
    std::vector<std::pair<HxCrypt::CCert, HxCrypt::CPrivateKey>>::const_iterator,
    PairCertDereferencer>;
} // namespace

FinishTokenAddWorkflowStep::CertIterator FinishTokenAddWorkflowStepImpl::CertificatesBegin() const {
    return CertIterator(new PairCertsIter(pairs_.cbegin()));
}

FinishTokenAddWorkflowStep::CertIterator FinishTokenAddWorkflowStepImpl::CertificatesEnd() const {
    return CertIterator(new PairCertsIter(pairs_.cend()));
}

void TokenSpecificCollectSelfSignedAttributesStep::complete(HxUtil::Workflow& workflow) {
    // The base step completes before the ID is made, since NewSelfSignedID works from the workflow
    // and the collected attributes belong to that step.
    HxPKI::CollectSelfSignedAttributesStep::complete(workflow);
    const auto [cert, key] = HxCrypt::NewSelfSignedID(workflow);
    // The new ID takes the same path as an imported one, so it is stored on the token, listed,
    // cached and announced together.
    dynamic_cast<CPToken&>(*token_).AddCredential(cert, key);
}

} // namespace PKCS11
