// The PLAIN, question-and-answer and Kerberos mechanisms and the PLAIN login step.
#include "HxAuth/Mechanisms.h"

#include "HxAuth/QnASteps.h"
#include "RC/AuthExtraInfo.h"
#include "RC/SASL.h"
#include "RC/SoapErrors.h"

#include <HxUtil/Text.h>

#include <cstring>

namespace HxAuth {

namespace {

constexpr uint32_t kUTF8 = 12;
constexpr const char* kPrincipalKey = "principal";

// The UTF-8 bytes of a text appended to a secret buffer; the plain copy is overwritten.
void AppendUtf8(HxUtil::SecretBytes& out, const HxUtil::IConstText& text) {
    HxUtil::CMemBlob bytes = HxUtil::ToBytes(text, kUTF8);
    out.Append(bytes.Data(), bytes.Size());
    RC::WipeShared(bytes);
}

// Sends a secret message and overwrites every copy of it the step made.
SASLStatus SendSecret(SASLExchange& exchange, const HxUtil::SecretBytes& message) {
    HxUtil::CMemBlob data(message.data(), static_cast<uint32_t>(message.size()));
    struct Wipe {
        HxUtil::CMemBlob& b;
        ~Wipe() { RC::WipeShared(b); }
    } wipe{data};
    return exchange.SendStep(data);
}

} // namespace

void RecordPrincipal(HxUtil::CCab& properties, const char* mechanism, const HxUtil::IConstText& principal) {
    HxUtil::CCab record;
    record.PutText("mechanism", HxUtil::CText(mechanism));
    record.PutText(kPrincipalKey, principal);
    properties.PutCab(kPrincipalKey, record);
}

namespace {

HxUtil::SecretBytes Message(const HxUtil::IConstText& authorizationId, const HxUtil::IConstText& principal,
                            const HxUtil::IConstMem& password) {
    HxUtil::SecretBytes out;
    AppendUtf8(out, authorizationId);
    out.push_back(0);
    AppendUtf8(out, principal);
    out.push_back(0);
    out.Append(password.Data(), password.Size());
    return out;
}

// The bytes of a secret in plain memory for as long as it lives.
struct PlainCopy {
    HxUtil::CMemBlob bytes;
    ~PlainCopy() { RC::WipeShared(bytes); }
};

} // namespace

HxUtil::SecretBytes PlainAuthMechanism::BuildMessage(const HxUtil::IConstText& authorizationId,
                                                     const HxUtil::IConstText& principal,
                                                     const HxUtil::IConstText& password) {
    PlainCopy plain{HxUtil::ToBytes(password, kUTF8)};
    return Message(authorizationId, principal, plain.bytes);
}

HxUtil::SecretBytes PlainAuthMechanism::BuildMessage(const HxUtil::IConstText& authorizationId,
                                                     const HxUtil::IConstText& principal,
                                                     const HxCrypt::CSecData& password) {
    PlainCopy plain{password.getData()};
    return Message(authorizationId, principal, plain.bytes);
}

bool PlainAuthMechanism::HasCredentials(SASLExchange& exchange) {
    const HxUtil::CCab& properties = exchange.Properties();
    if (!properties.KnownKey(kPrincipalKey) || properties.GetType(kPrincipalKey) != HxUtil::CCab::kCab) return false;
    HxUtil::CCab record = properties.GetCab(kPrincipalKey);
    return record.KnownKey("mechanism") && record.GetType("mechanism") == HxUtil::CCab::kText &&
           HxUtil::ToString(record.GetText("mechanism")) == "PLAIN" && record.KnownKey(kPrincipalKey);
}

void PlainAuthMechanism::Respond(SASLExchange& exchange, const HxUtil::IConstText& secret) {
    HxUtil::CText principal = exchange.Properties().GetCab(kPrincipalKey).GetText(kPrincipalKey);
    SendSecret(exchange, BuildMessage(HxUtil::CText(), principal, secret));
}

bool PlainAuthMechanism::CreateSteps(SASLExchange& exchange, HxUtil::Workflow& workflow) {
    SASLExchange::StoreInCab(workflow, exchange);
    HxUtil::AppendStep(workflow, std::make_unique<PlainAuthWorkflowStepImpl>());
    return true;
}

bool QnAAuthMechanism::NeedsChallenge(const SASLExchange& exchange) {
    const SASLStepResult* r = exchange.CurrentStep();
    return !(r && r->status == Continue && r->challenge.Size());
}

bool QnAAuthMechanism::CreateSteps(SASLExchange& exchange, HxUtil::Workflow& workflow) {
    SASLExchange::StoreInCab(workflow, exchange);
    const RC::AuthExtraInfo* extra = RC::GetAuthExtraInfo(exchange.Properties(), RC::kAuthExtraInfoKey);
    const HxUtil::CText* enrolSwitch = workflow.findText("showEnrollmentPage");
    bool offer = extra && !HxUtil::IsEmpty(extra->enrollmentURL) &&
                 !(enrolSwitch && HxUtil::ToString(*enrolSwitch) == "N");
    if (offer)
        HxUtil::AppendStep(workflow, std::make_unique<QnAEnrollChoiceWorkflowStepImpl>(&exchange));
    else
        HxUtil::AppendStep(workflow, std::make_unique<QnAWorkflowStepImpl>(&exchange));
    return true;
}

void TqrvKerberosAuthMechanism::AuthenticateSilently(SASLExchange& exchange) {
    auto failed = [&] {
        const SASLStepResult* r = exchange.CurrentStep();
        return !r || r->error.code != 0;
    };
    if (servicePrincipal_.empty()) {
        exchange.SendStep(HxUtil::CMemBlob());
        const SASLStepResult* r = exchange.CurrentStep();
        if (failed() || r->status != Continue) return;
        servicePrincipal_.assign(reinterpret_cast<const char*>(r->challenge.Data()), r->challenge.Size());
    }
    void* context = CreateContext();
    struct Release {
        TqrvKerberosAuthMechanism* m;
        void* c;
        ~Release() { m->ReleaseContext(c); }
    } release{this, context};
    HxUtil::CMemBlob token;
    try {
        token = InitialToken(servicePrincipal_, context);
    } catch (...) {
        return;
    }
    exchange.SendStep(token);
    if (failed()) return;
    for (int round = 0; exchange.CurrentStep()->status == Continue; ++round) {
        if (round == kMaxRounds) return;
        try {
            token = NextToken(servicePrincipal_, exchange.CurrentStep()->challenge, context);
        } catch (...) {
            return;
        }
        exchange.SendStep(token);
        if (failed()) return;
    }
}

void PlainAuthWorkflowStep::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void PlainAuthWorkflowStep::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}

void PlainAuthWorkflowStepImpl::SetPassword(const HxUtil::CText& password) {
    HxUtil::CMemBlob bytes = HxUtil::ToBytes(password, kUTF8);
    password_.assign(bytes);
    RC::WipeShared(bytes);
}

void PlainAuthWorkflowStepImpl::prepare(HxUtil::Workflow&) {
    principal_ = HxUtil::CText();
    authorizationId_ = HxUtil::CText();
    password_ = HxCrypt::CSecData();
}

HxUtil::StepValidation PlainAuthWorkflowStepImpl::validate(HxUtil::Workflow& workflow) {
    HxUtil::StepValidation out;
    out.flag = 0;
    SASLExchange* exchange = SASLExchange::FromCab(workflow);
    if (HxUtil::IsEmpty(principal_) || password_.size() == 0 || !exchange) return out;
    SASLStatus status = SendSecret(*exchange, PlainAuthMechanism::BuildMessage(authorizationId_, principal_, password_));
    if (status == OK) {
        RecordPrincipal(exchange->Properties(), "PLAIN", principal_);
        out.flag = 1;
        return out;
    }
    AuthError error = exchange->CurrentStep()->error;
    if (status == Continue) throw AuthException(error, "PlainAuthMechanism", 114);
    RC::RCServerExceptionImpl fault(AuthException::FaultName(error.code), error.reason, error.url.c_str(),
                                    "PlainAuthMechanism", 119);
    exchange->Restart();
    throw fault;
}

} // namespace HxAuth
