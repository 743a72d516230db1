// The question-and-answer login steps.
#include "HxAuth/QnASteps.h"

#include "HxAuth/Mechanisms.h"
#include "RC/SASL.h"
#include "RC/SoapContext.h"
#include "RC/SoapErrors.h"

#include <HxUtil/Text.h>

#include <algorithm>
#include <cstring>

namespace HxAuth {

namespace {

constexpr const char* kFile = "QnAWorkflowStepImpl";
constexpr const char* kSpecialAnswers = "qna_special_answers";
constexpr uint32_t kIA5String = 22;

int SpecialIndex(const RC::RCString& qid) {
    for (int k = 0; k < 2; ++k)
        if (std::strcmp(qid.c_str(), QnAWorkflowStepImpl::kSpecial[k]) == 0) return k;
    return -1;
}

void WipeText(const RC::RCString& text) {
    auto& s = const_cast<HxUtil::STLBasicString&>(text.Str());
    std::fill(s.begin(), s.end(), '\0');
}

[[noreturn]] void ThrowServerFault(const AuthError& error, int32_t line) {
    throw RC::RCServerExceptionImpl(AuthException::FaultName(error.code), error.reason, error.url.c_str(), kFile,
                                    line);
}

} // namespace

const char* const QnAWorkflowStepImpl::kSpecial[2] = {"Identity", "Organization"};

OneQnA::OneQnA(const OneQnAImpl& impl) : HxUtil::PImpl<OneQnAImpl>(HxUtil::HostNew<OneQnAImpl>(impl)) {}

OneQnA::OneQnA(const OneQnA& other)
    : HxUtil::CBase(), HxUtil::PImpl<OneQnAImpl>(HxUtil::HostNew<OneQnAImpl>(*other.get())) {}

OneQnA& OneQnA::operator=(const OneQnA& other) {
    if (this != &other) {
        HxUtil::PImpl<OneQnAImpl> copy(HxUtil::HostNew<OneQnAImpl>(*other.get()));
        HxUtil::PImpl<OneQnAImpl>::operator=(std::move(copy));
    }
    return *this;
}

void OneQnA::SetAnswer(const RC::RCString& answer) {
    get()->answer.Assign(answer.c_str(), answer.Length());
}

RC::RCString OneQnA::GetAnswer() const {
    return RC::RCString(std::string(get()->answer.View()));
}

void QnAWorkflowStep::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void QnAWorkflowStep::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}
void QnAEnrollChoiceWorkflowStep::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void QnAEnrollChoiceWorkflowStep::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}

QnAWorkflowStepImpl::QnAWorkflowStepImpl(SASLExchange* exchange)
    : context_(std::make_unique<HxPKI::Context>()), exchange_(exchange) {}

QnAWorkflowStepImpl::~QnAWorkflowStepImpl() = default;

soap* QnAWorkflowStepImpl::Utility() {
    return RC::GetSoapContext(*context_, "utility_SOAP", 0);
}

bool QnAWorkflowStepImpl::isValid(HxUtil::Workflow& workflow) {
    return workflow.find(kExchangeKey) != nullptr && followUpIndex_ == 0;
}

QnAIterator QnAWorkflowStepImpl::QnAsBegin() {
    using It = HxUtil::STLVector<OneQnA>::iterator;
    return QnAIterator(new HxUtil::CSTLIterator<OneQnA, It>(qnas_.begin()));
}

QnAIterator QnAWorkflowStepImpl::QnAsEnd() {
    using It = HxUtil::STLVector<OneQnA>::iterator;
    return QnAIterator(new HxUtil::CSTLIterator<OneQnA, It>(qnas_.end()));
}

void QnAWorkflowStepImpl::prepare(HxUtil::Workflow& workflow) {
    if (SASLExchange* stored = SASLExchange::FromCab(workflow)) exchange_ = stored;
    if (!qnas_.empty()) {
        exchange_->Restart();
        qnas_.clear();
    }
    const SASLStepResult* r = exchange_->CurrentStep();
    if (!r || !r->challenge.Size())
        throw AuthException(0x11000003, "QnA mechanism message missing challenge", kFile, 133);
    HxUtil::STLBasicString remembered;
    if (const HxUtil::CText* text = workflow.findText("principal")) {
        HxUtil::CMemBlob bytes = HxUtil::ToBytes(*text, kIA5String);
        remembered.assign(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
        principal_ = *text;
    }
    soap* c = Utility();
    tqrv__QnAChallenge* generated = RC::SoapNew(c, soap_new_tqrv__QnAChallenge);
    RC::ParseSoapXml(c, r->challenge, "tqrv:QnAChallenge", generated);
    challenge_ = RC::QnAChallenge(c, generated);

    HxUtil::STLBasicString parts[2];
    if (!remembered.empty()) {
        size_t slash = remembered.find('/');
        parts[0] = remembered.substr(0, slash);
        if (slash != HxUtil::STLBasicString::npos) parts[1] = remembered.substr(slash + 1);
    }
    HxUtil::STLVector<HxUtil::STLBasicString> seen;
    for (const RC::QorA& q : challenge_.Questions()) {
        OneQnAImpl one(q);
        if (std::find(seen.begin(), seen.end(), q.GetQID().Str()) != seen.end())
            throw AuthException(0x22000002, q.GetQID().c_str(), kFile, 176);
        seen.push_back(q.GetQID().Str());
        int k = SpecialIndex(q.GetQID());
        if (!remembered.empty() && k >= 0 && !parts[k].empty()) {
            one.answer.Assign(parts[k].data(), parts[k].size());
            if (noAutoAnswer_ != 1) one.autoAnswered = 1;
        }
        qnas_.push_back(OneQnA(one));
    }
}

HxUtil::StepValidation QnAWorkflowStepImpl::validate(HxUtil::Workflow&) {
    HxUtil::StepValidation out;
    if (exchange_->IsComplete()) {
        out.reason = HxUtil::CText("OK");
        return out;
    }
    soap* c = Utility();
    RC::QorAList answers;
    struct Wipe {
        RC::QorAList& list;
        ~Wipe() {
            for (const RC::QorA& a : list) WipeText(a.GetText());
        }
    } wipeAnswers{answers};
    for (size_t i = 0; i < qnas_.size(); ++i) {
        const OneQnAImpl& q = *qnas_[i].get();
        if (q.answer.empty()) throw AuthException(0x22000001, static_cast<int32_t>(i), kFile, 214);
        answers.push_back(RC::QorA(c, RC::RCString(std::string(q.answer.View())), q.GetQID()));
    }
    RC::QorAIterator first = RC::PositionIn<RC::QorA>(answers.cbegin());
    RC::QnACredential credential(c, first, RC::PositionIn<RC::QorA>(answers.cend()));
    struct WipeCredential {
        const RC::QnACredential& credential;
        ~WipeCredential() {
            for (const RC::QorA& a : credential.Answers()) WipeText(a.GetText());
        }
    } wipeCredential{credential};
    HxUtil::CMemBlob xml = RC::WriteSoapXml(c, credential.ToSoap(), "tqrv:QnACredential");
    struct WipeXml {
        HxUtil::CMemBlob& b;
        ~WipeXml() { RC::WipeShared(b); }
    } wipeXml{xml};
    SASLStatus s = exchange_->SendStep(xml);
    const AuthError error = exchange_->CurrentStep()->error;
    if (s == OK || (s == Continue && error.code == 0)) {
        HxUtil::CCab& properties = exchange_->Properties();
        HxUtil::CCab special;
        if (properties.KnownKey(kSpecialAnswers) && properties.GetType(kSpecialAnswers) == HxUtil::CCab::kCab)
            special = properties.GetCab(kSpecialAnswers);
        for (const OneQnA& q : qnas_)
            if (SpecialIndex(q.GetQID()) >= 0)
                special.PutText(q.GetQID().c_str(), HxUtil::CText(HxUtil::STLBasicString(q.get()->answer.View())));
        properties.PutCab(kSpecialAnswers, special);
        out.reason = HxUtil::CText(s == OK ? "OK" : "MORE");
        return out;
    }
    if (s == Continue) throw AuthException(error, kFile, 241);
    RC::RCServerExceptionImpl fault(AuthException::FaultName(error.code), error.reason, error.url.c_str(), kFile, 247);
    exchange_->Restart();
    throw fault;
}

void QnAWorkflowStepImpl::complete(HxUtil::Workflow& workflow) {
    const SASLStepResult* r = exchange_->CurrentStep();
    if (r && r->status == OK) {
        const HxUtil::CCab& properties = exchange_->Properties();
        if (!properties.KnownKey(kSpecialAnswers)) return;
        HxUtil::CCab special = properties.GetCab(kSpecialAnswers);
        HxUtil::STLBasicString principal;
        for (const char* id : kSpecial) {
            if (special.KnownKey(id)) principal += HxUtil::ToString(special.GetText(id));
            principal += '/';
        }
        while (!principal.empty() && principal.back() == '/') principal.pop_back();
        RecordPrincipal(exchange_->Properties(), "Tqrv-QnA", HxUtil::CText(principal));
        return;
    }
    if (r && r->status == Continue && r->error.code == 0) {
        auto next = std::make_unique<QnAWorkflowStepImpl>(exchange_);
        next->followUpIndex_ = followUpIndex_ + 1;
        HxUtil::AppendStep(workflow, std::move(next));
        return;
    }
    ThrowServerFault(r ? r->error : AuthError(), 328);
}

HxUtil::StepValidation QnAEnrollChoiceWorkflowStepImpl::validate(HxUtil::Workflow&) {
    HxUtil::StepValidation out;
    out.reason = HxUtil::CText("OK");
    return out;
}

void QnAEnrollChoiceWorkflowStepImpl::complete(HxUtil::Workflow& workflow) {
    HxUtil::AppendStep(workflow, std::make_unique<QnAWorkflowStepImpl>(exchange_));
}

} // namespace HxAuth
