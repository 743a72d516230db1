// The server's error report.
#include "RC/Error.h"

#include "RC/SoapErrors.h"

namespace RC {

ErrorImpl::ErrorImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, "Error", 41);
}

Error::Error(soap* context, const _tqrv__Error* value)
    : HxUtil::PImpl<ErrorImpl>(HxUtil::HostNew<ErrorImpl>(context)) {
    if (!value) return;
    ErrorImpl& d = *get();
    d.code = RCString(value->Code);
    if (value->Reason) d.reason = RCString(value->Reason->__item);
    d.url = RCString(value->URL);
    Validate();
}

Error::Error(const Error& other)
    : HxUtil::CBase(), HxUtil::PImpl<ErrorImpl>(HxUtil::HostNew<ErrorImpl>(*other.get())) {}

void Error::Validate() const {
    if (get()->code.IsEmpty())
        throw SoapExceptionImpl(get()->soapContext, SOAP_SYNTAX_ERROR, "Error:Code", "Error", 138);
}

_tqrv__Error* Error::ToSoap() {
    ErrorImpl& d = *get();
    if (!d.soapContext) throw HxUtil::SimpleException(0x10000006, "Error", 150);
    Validate();
    d.soapValue.soap_default(d.soapContext);
    d.soapValue.Code = ToSoapString(d.code);
    if (!d.reason.IsEmpty()) {
        d.soapValue.Reason = SoapNew(d.soapContext, soap_new_tqrv__TextType);
        d.soapValue.Reason->__item = ToSoapString(d.reason);
    }
    d.soapValue.URL = ToOptionalSoapString(d.soapContext, d.url);
    return &d.soapValue;
}

} // namespace RC
