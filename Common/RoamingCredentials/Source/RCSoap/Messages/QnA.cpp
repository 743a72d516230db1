// The question-and-answer messages.
#include "RC/QnA.h"

#include "RC/SoapErrors.h"

#include <algorithm>

namespace RC {

namespace {

constexpr const char* kFile = "QnAMessages";

// The first element that fails its own check; its exception gives way to the list's text.
bool IsInvalidQorA(const QorA& q) {
    try {
        q.Validate();
        return false;
    } catch (const SoapException&) {
        return true;
    }
}

void ValidateList(soap* context, const QorAList& list, const char* text, int32_t line) {
    if (std::find_if(list.begin(), list.end(), IsInvalidQorA) != list.end())
        throw SoapExceptionImpl(context, SOAP_SYNTAX_ERROR, text, kFile, line);
}

// The entries as they came, unchecked: the list's own check judges them.  An entry the
// generated reader left null counts as an empty one.
void ReadList(soap* context, const std::vector<tqrv__QnAType*>& from, QorAList& into) {
    for (const tqrv__QnAType* q : from) {
        into.push_back(QorA(context, static_cast<const tqrv__QnAType*>(nullptr)));
        if (q) {
            into.back().get()->text = RCString(q->__item);
            into.back().get()->qid = RCString(q->QID);
        }
    }
}

tqrv__QnAType* QorAToSoap(soap* context, QorA& q) {
    return NewCopyOf(context, soap_new_tqrv__QnAType, q);
}

} // namespace

QorAImpl::QorAImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 40);
}

QorA::QorA(soap* context, const RCString& text, const RCString& qid)
    : MessageValue(HxUtil::HostNew<QorAImpl>(context)) {
    d().text = text;
    d().qid = qid;
    Validate();
}

QorA::QorA(soap* context, const tqrv__QnAType* value) : MessageValue(HxUtil::HostNew<QorAImpl>(context)) {
    if (!value) return;
    d().text = RCString(value->__item);
    d().qid = RCString(value->QID);
    Validate();
}

void QorA::Validate() const {
    if (d().text.IsEmpty() || d().qid.IsEmpty())
        throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR, "QnAType", kFile, 60);
}

tqrv__QnAType* QorA::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 70);
    Validate();
    d().soapValue.soap_default(d().soapContext);
    d().soapValue.__item = ToSoapString(d().text);
    d().soapValue.QID = ToSoapString(d().qid);
    return &d().soapValue;
}

QnAChallengeImpl::QnAChallengeImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 90);
}

QnAChallenge::QnAChallenge() : MessageValue(HxUtil::HostNew<QnAChallengeImpl>()) {}

QnAChallenge::QnAChallenge(soap* context, const tqrv__QnAChallenge* value)
    : MessageValue(HxUtil::HostNew<QnAChallengeImpl>(context)) {
    if (!value) return;
    d().header = RCString(value->Header);
    d().footer = RCString(value->Footer);
    ReadList(context, value->Question, d().questions);
    Validate();
}

void QnAChallenge::Validate() const {
    ValidateList(d().soapContext, d().questions, "QnAChallenge:Question", 110);
}

tqrv__QnAChallenge* QnAChallenge::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 120);
    Validate();
    soap* c = d().soapContext;
    d().soapValue.soap_default(c);
    d().soapValue.Header = ToOptionalSoapString(c, d().header);
    for (QorA& q : d().questions) d().soapValue.Question.push_back(QorAToSoap(c, q));
    d().soapValue.Footer = ToOptionalSoapString(c, d().footer);
    return &d().soapValue;
}

QorAIterator QnAChallenge::BeginQuestions() const {
    return PositionIn<QorA>(d().questions.begin());
}
QorAIterator QnAChallenge::EndQuestions() const {
    return PositionIn<QorA>(d().questions.end());
}

QnACredentialImpl::QnACredentialImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 150);
}

QnACredentialImpl::~QnACredentialImpl() {
    // The answers are the user's secrets: their copies in the context are overwritten.
    for (tqrv__QnAType* a : soapValue.Answer)
        if (a) std::fill(a->__item.begin(), a->__item.end(), '\0');
}

QnACredential::QnACredential(soap* context, QorAIterator first, const QorAIterator& last)
    : MessageValue(HxUtil::HostNew<QnACredentialImpl>(context)) {
    for (; first != last; ++first) d().answers.push_back(*first);
    Validate();
}

QnACredential::QnACredential(soap* context, const tqrv__QnACredential* value)
    : MessageValue(HxUtil::HostNew<QnACredentialImpl>(context)) {
    if (!value) return;
    ReadList(context, value->Answer, d().answers);
    Validate();
}

void QnACredential::Validate() const {
    ValidateList(d().soapContext, d().answers, "QnACredential:Answer", 170);
}

tqrv__QnACredential* QnACredential::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 180);
    Validate();
    soap* c = d().soapContext;
    d().soapValue.soap_default(c);
    for (QorA& a : d().answers) d().soapValue.Answer.push_back(QorAToSoap(c, a));
    return &d().soapValue;
}

} // namespace RC
