// Question-and-answer login messages: one question or answer, the server's questions and the
// client's answers.
#pragma once
#include "RC/MessageValue.h"

#include <HxUtil/Iterator.h>
#include <HxUtil/PtrList.h>

namespace RC {

class QorAImpl : public CSoapBase {
public:
    explicit QorAImpl(soap* context);
    QorAImpl(const QorAImpl&) = default;
    RCString text;
    RCString qid;
    tqrv__QnAType soapValue;
};

// Also the base of a login step's question object, hence copyable from derived objects.
class QorA : public MessageValue<QorAImpl> {
public:
    QorA(soap* context, const RCString& text, const RCString& qid);
    QorA(soap* context, const tqrv__QnAType* value);
    void Validate() const;
    tqrv__QnAType* ToSoap();
    const RCString& GetText() const { return d().text; }
    const RCString& GetQID() const { return d().qid; }
};

using QorAList = HxUtil::STLVector<QorA>;
using QorAIterator = HxUtil::CIterator<const QorA>;

class QnAChallengeImpl : public CSoapBase {
public:
    QnAChallengeImpl() : CSoapBase(nullptr) {}
    explicit QnAChallengeImpl(soap* context);
    QnAChallengeImpl(const QnAChallengeImpl&) = default;
    RCString header;
    RCString footer;
    QorAList questions;
    tqrv__QnAChallenge soapValue;
};

class QnAChallenge : public MessageValue<QnAChallengeImpl> {
public:
    // Empty and without a context, to be assigned.
    QnAChallenge();
    QnAChallenge(soap* context, const tqrv__QnAChallenge* value);
    void Validate() const;
    tqrv__QnAChallenge* ToSoap();
    const RCString& GetHeader() const { return d().header; }
    const RCString& GetFooter() const { return d().footer; }
    QorAIterator BeginQuestions() const;
    QorAIterator EndQuestions() const;
    const QorAList& Questions() const { return d().questions; }
    QorAList& Questions() { return d().questions; }
};

class QnACredentialImpl : public CSoapBase {
public:
    explicit QnACredentialImpl(soap* context);
    QnACredentialImpl(const QnACredentialImpl&) = default;
    ~QnACredentialImpl() override;
    QorAList answers;
    tqrv__QnACredential soapValue;
};

class QnACredential : public MessageValue<QnACredentialImpl> {
public:
    // The answers of the range, copied in order.
    QnACredential(soap* context, QorAIterator first, const QorAIterator& last);
    QnACredential(soap* context, const tqrv__QnACredential* value);
    void Validate() const;
    tqrv__QnACredential* ToSoap();
    const QorAList& Answers() const { return d().answers; }
};

} // namespace RC
