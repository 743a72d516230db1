// The question-and-answer login's workflow steps: the page of the server's questions, and the
// enrolment choice shown first when the server offers enrolment.
#pragma once
#include <HxAuth/SASL.h>
#include <HxPKI/Context.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/SecretBytes.h>

#include "RC/QnA.h"

#include <memory>

namespace HxAuth {

// One question with the user's answer; the answer is kept in a wiped buffer.
class OneQnAImpl : public RC::QorA {
public:
    explicit OneQnAImpl(const RC::QorA& question) : RC::QorA(question) {}
    OneQnAImpl(const OneQnAImpl& other) = default;
    HxUtil::SecretBytes answer;
    uint32_t autoAnswered = 0;
};

class OneQnA : public HxUtil::CBase, public HxUtil::PImpl<OneQnAImpl> {
public:
    explicit OneQnA(const OneQnAImpl& impl);
    OneQnA(const OneQnA& other);
    OneQnA& operator=(const OneQnA& other);
    virtual ~OneQnA() = default;
    virtual RC::RCString GetQuestion() const { return get()->GetText(); }
    virtual uint32_t IsAutoAnswered() const { return get()->autoAnswered; }
    virtual void SetAnswer(const RC::RCString& answer);
    virtual RC::RCString GetAnswer() const;
    const RC::RCString& GetQID() const { return get()->GetQID(); }
};

using QnAIterator = HxUtil::CIterator<OneQnA>;

class QnAWorkflowStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    virtual HxUtil::CText GetPrincipal() const = 0;
    virtual void SetPrincipal(const HxUtil::CText& principal) = 0;
    virtual RC::RCString GetHeader() const = 0;
    virtual RC::RCString GetFooter() const = 0;
    virtual QnAIterator QnAsBegin() = 0;
    virtual QnAIterator QnAsEnd() = 0;
    virtual void ClearQnAs() = 0;
    virtual void SetNoAutoAnswer(uint32_t value) = 0;
};

class QnAWorkflowStepImpl : public QnAWorkflowStep {
public:
    explicit QnAWorkflowStepImpl(SASLExchange* exchange);
    ~QnAWorkflowStepImpl() override;

    // The workflow holds the exchange and this is the first question page.
    bool isValid(HxUtil::Workflow& workflow) override;
    // Reads the latest challenge into questions, pre-filling the special ones from the
    // workflow's "principal"; entering again restarts the exchange first.
    void prepare(HxUtil::Workflow& workflow) override;
    // Sends the answers: 1 and "OK" when the login is complete, 1 and "MORE" when the server
    // asks further questions.
    HxUtil::StepValidation validate(HxUtil::Workflow& workflow) override;
    // Records the principal of a complete login, or adds the follow-up question page.
    void complete(HxUtil::Workflow& workflow) override;

    HxUtil::CText GetPrincipal() const override { return principal_; }
    void SetPrincipal(const HxUtil::CText& principal) override { principal_ = principal; }
    RC::RCString GetHeader() const override { return challenge_.GetHeader(); }
    RC::RCString GetFooter() const override { return challenge_.GetFooter(); }
    QnAIterator QnAsBegin() override;
    QnAIterator QnAsEnd() override;
    void ClearQnAs() override { qnas_.clear(); }
    void SetNoAutoAnswer(uint32_t value) override { noAutoAnswer_ = value; }

    uint32_t FollowUpIndex() const { return followUpIndex_; }
    size_t QuestionCount() const { return qnas_.size(); }

    // "Identity" and "Organization".
    static const char* const kSpecial[2];

private:
    soap* Utility();

    std::unique_ptr<HxPKI::Context> context_;
    HxUtil::CText principal_;
    SASLExchange* exchange_;
    HxUtil::STLVector<OneQnA> qnas_;
    RC::QnAChallenge challenge_;
    uint32_t followUpIndex_ = 0;
    uint32_t noAutoAnswer_ = 0;
};

class QnAEnrollChoiceWorkflowStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
};

class QnAEnrollChoiceWorkflowStepImpl : public QnAEnrollChoiceWorkflowStep {
public:
    explicit QnAEnrollChoiceWorkflowStepImpl(SASLExchange* exchange) : exchange_(exchange) {}
    HxUtil::StepValidation validate(HxUtil::Workflow&) override;
    // The question page follows.
    void complete(HxUtil::Workflow& workflow) override;

private:
    SASLExchange* exchange_;
};

} // namespace HxAuth
