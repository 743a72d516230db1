// The SASLAuthenticate messages.
#include "RC/SASL.h"

#include "RC/SoapErrors.h"

#include <HxUtil/SecretBytes.h>

#include <cstring>

namespace RC {

namespace {

constexpr const char* kFile = "SASLMessages";

[[noreturn]] void Refuse(soap* context, const char* a, const char* b, int32_t line) {
    throw SoapExceptionImpl(context, SOAP_SYNTAX_ERROR, a, b, kFile, line);
}

} // namespace

void WipeShared(const HxUtil::IConstMem& bytes) {
    // Every holder of the shared value sees the wiped bytes: that is the point.
    if (bytes.Size()) HxUtil::Cleanse(const_cast<uint8_t*>(bytes.Data()), bytes.Size());
}

SASLCrednChalImpl::SASLCrednChalImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 40);
}

SASLCrednChal::SASLCrednChal(soap* context, const tqrv__SASLCrednChalType* value)
    : MessageValue(HxUtil::HostNew<SASLCrednChalImpl>(context)) {
    if (!value) return;
    if (value->base64) d().base64 = BytesOf(value->base64);
    if (value->xml) d().xml.reset(new AnyType(context, value->xml));
    Validate();
}

SASLCrednChal::SASLCrednChal(soap* context, const HxUtil::IConstMem* bytes, const AnyType* xml)
    : MessageValue(HxUtil::HostNew<SASLCrednChalImpl>(context)) {
    if (bytes) d().base64 = HxUtil::CMemBlob(*bytes, 64);
    if (xml) d().xml.reset(new AnyType(*xml));
    Validate();
}

void SASLCrednChal::Validate() const {
    if (d().base64.Size() && d().xml) Refuse(d().soapContext, "SASLCrednChalType", nullptr, 60);
    if (d().xml) d().xml->Validate();
}

tqrv__SASLCrednChalType* SASLCrednChal::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 70);
    Validate();
    soap* c = d().soapContext;
    d().soapValue.soap_default(c);
    if (d().base64.Size()) d().soapValue.base64 = NewBase64(c, d().base64);
    if (d().xml) d().soapValue.xml = NewCopyOf(c, soap_new_dss__AnyType, *d().xml);
    return &d().soapValue;
}

void SASLCrednChal::Wipe() {
    if (xsd__base64Binary* written = d().soapValue.base64; written && written->__ptr)
        HxUtil::Cleanse(written->__ptr, static_cast<size_t>(written->__size));
    WipeShared(d().base64);
    if (d().xml) {
        const RCString& raw = d().xml->GetRawXml();
        WipeShared(HxUtil::CConstMem(raw.c_str(), raw.Length()));
    }
}

SASLRequestImpl::SASLRequestImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 100);
}

SASLRequest::SASLRequest(soap* context, const SASLCrednChal* credentials, const RCString& mechanism,
                         const RCString& sessionId)
    : MessageValue(HxUtil::HostNew<SASLRequestImpl>(context)) {
    if (credentials) d().credentials.reset(new SASLCrednChal(*credentials));
    d().mechanism = mechanism;
    d().sessionId = sessionId;
    Validate();
}

void SASLRequest::Validate() const {
    if (d().credentials) d().credentials->Validate();
    if (d().mechanism.IsEmpty()) Refuse(d().soapContext, "mechanism", nullptr, 120);
}

_tqrv__SASLRequest* SASLRequest::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 130);
    Validate();
    soap* c = d().soapContext;
    d().soapValue.soap_default(c);
    if (d().credentials) {
        d().soapValue.SASLCredentials = SoapNew(c, soap_new_tqrv__SASLCrednChalType);
        *d().soapValue.SASLCredentials = *d().credentials->ToSoap();
    }
    d().soapValue.mechanisms = ToSoapString(d().mechanism);
    d().soapValue.SessionId = ToOptionalSoapString(c, d().sessionId);
    return &d().soapValue;
}

void SASLRequest::WipeCredentials() {
    if (!d().credentials) return;
    if (tqrv__SASLCrednChalType* written = d().soapValue.SASLCredentials; written && written->base64 &&
                                                                           written->base64->__ptr)
        HxUtil::Cleanse(written->base64->__ptr, static_cast<size_t>(written->base64->__size));
    if (tqrv__SASLCrednChalType* written = d().soapValue.SASLCredentials; written && written->xml &&
                                                                           written->xml->__any)
        HxUtil::Cleanse(written->xml->__any, std::strlen(written->xml->__any));
    d().credentials->Wipe();
}

SASLResponseImpl::SASLResponseImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 160);
}

SASLResponse::SASLResponse(soap* context, const _tqrv__SASLResponse* value)
    : MessageValue(HxUtil::HostNew<SASLResponseImpl>(context)) {
    if (!value) return;
    if (value->SASLChallenge) d().challenge.reset(new SASLCrednChal(context, value->SASLChallenge));
    if (value->SecurityToken) d().securityToken.reset(new SecurityToken(context, value->SecurityToken));
    if (value->Error) d().error.reset(new Error(context, value->Error));
    d().status = RCString(value->Status);
    d().mechanisms = RCString(value->mechanisms);
    d().sessionId = RCString(value->SessionId);
    Validate();
}

void SASLResponse::Validate() const {
    soap* c = d().soapContext;
    if (d().challenge) d().challenge->Validate();
    if (d().securityToken) d().securityToken->Validate();
    if (d().error) d().error->Validate();
    if (d().status.IsEmpty()) Refuse(c, "Status", nullptr, 200);
    if (d().mechanisms.IsEmpty() && !d().error) Refuse(c, "mechanism", nullptr, 202);
    if (d().challenge && d().securityToken) Refuse(c, "SASLChallenge", "SecurityToken", 204);
    if (d().securityToken && d().error) Refuse(c, "SecurityToken", "Error", 206);
}

} // namespace RC
