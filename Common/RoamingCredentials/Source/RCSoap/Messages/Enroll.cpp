// The security token and the enrollment messages.
#include "RC/Enroll.h"

#include "RC/SoapErrors.h"

namespace RC {

namespace {

constexpr const char* kFile = "Enroll";

HxUtil::STLBasicString Text(const std::string* s) {
    return s ? HxUtil::STLBasicString(s->data(), s->size()) : HxUtil::STLBasicString();
}

[[noreturn]] void Refuse(soap* context, const char* a, const char* b, const char* c, int32_t line) {
    throw SoapExceptionImpl(context, SOAP_SYNTAX_ERROR, a, b, c, kFile, line);
}

} // namespace

SecurityTokenImpl::SecurityTokenImpl(soap* context) : CSoapBase(context), value(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 40);
}

SecurityToken::SecurityToken(soap* context, const HxUtil::STLBasicString& server,
                             const HxUtil::STLBasicString& type, const AnyType& value)
    : MessageValue(HxUtil::HostNew<SecurityTokenImpl>(context)) {
    d().server = server;
    d().type = type;
    d().value = value;
    Validate();
}

SecurityToken::SecurityToken(soap* context, const tqrv__SecurityTokenType* value)
    : MessageValue(HxUtil::HostNew<SecurityTokenImpl>(context)) {
    if (!value) return;
    d().server = Text(&value->Server);
    d().type = Text(&value->Type);
    if (value->Value) d().value = AnyType(context, value->Value);
    Validate();
}

void SecurityToken::Validate() const {
    if (d().server.empty() || d().type.empty() || d().value.IsEmpty())
        Refuse(d().soapContext, "SecurityTokenType:Server", "SecurityTokenType:Type", "SecurityTokenType:Value", 60);
}

tqrv__SecurityTokenType* SecurityToken::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 70);
    Validate();
    soap* c = d().soapContext;
    d().soapValue.soap_default(c);
    d().soapValue.Server.assign(d().server.data(), d().server.size());
    d().soapValue.Type.assign(d().type.data(), d().type.size());
    d().soapValue.Value = NewCopyOf(c, soap_new_dss__AnyType, d().value);
    return &d().soapValue;
}

EnrollRequestImpl::EnrollRequestImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 90);
}

EnrollRequest::EnrollRequest(soap* context, const AnyType* credentials,
                             const HxUtil::STLBasicString& sessionId)
    : MessageValue(HxUtil::HostNew<EnrollRequestImpl>(context)) {
    if (credentials) d().credentials.reset(new AnyType(*credentials));
    d().sessionId = sessionId;
    Validate();
}

void EnrollRequest::Validate() const {
    if (d().credentials) d().credentials->Validate();
}

_tqrv__EnrollRequest* EnrollRequest::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 110);
    Validate();
    soap* c = d().soapContext;
    d().soapValue.soap_default(c);
    d().soapValue.SessionId = ToOptionalSoapString(c, RCString(d().sessionId));
    if (d().credentials) d().soapValue.EnrollCredentials = NewCopyOf(c, soap_new_dss__AnyType, *d().credentials);
    return &d().soapValue;
}

EnrollResponseImpl::EnrollResponseImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 130);
}

EnrollResponse::EnrollResponse(soap* context, const _tqrv__EnrollResponse* value)
    : MessageValue(HxUtil::HostNew<EnrollResponseImpl>(context)) {
    if (!value) return;
    if (value->EnrollChallenge) d().challenge.reset(new AnyType(context, value->EnrollChallenge));
    if (value->EnrollToken) d().token.reset(new SecurityToken(context, value->EnrollToken));
    if (value->Error) d().error.reset(new Error(context, value->Error));
    d().status = Text(&value->Status);
    d().sessionId = Text(value->SessionId);
    Validate();
}

void EnrollResponse::Validate() const {
    soap* c = d().soapContext;
    if (d().challenge) d().challenge->Validate();
    if (d().token) d().token->Validate();
    if (d().error) d().error->Validate();
    if (d().status.empty() || d().sessionId.empty()) Refuse(c, "Status", "SessionId", nullptr, 160);
    if (d().challenge && d().token) Refuse(c, "EnrollChallenge", "EnrollToken", nullptr, 162);
    if (d().token && d().error) Refuse(c, "EnrollToken", "Error", nullptr, 164);
}

} // namespace RC
