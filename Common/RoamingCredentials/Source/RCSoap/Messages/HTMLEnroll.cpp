// The HTML-form enrollment challenge.
#include "RC/HTMLEnroll.h"

#include "RC/SoapErrors.h"

namespace RC {

namespace {
constexpr const char* kFile = "HTMLEnroll";
}

HTMLEnrollImpl::HTMLEnrollImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 40);
}

HTMLEnroll::HTMLEnroll(soap* context, const _tqrv__HTMLFormEnrollChallenge* value)
    : MessageValue(HxUtil::HostNew<HTMLEnrollImpl>(context)) {
    if (!value) return;
    d().inBandEnroll = value->InBandEnroll ? 1 : 0;
    d().url = HxUtil::STLBasicString(value->URL.data(), value->URL.size());
    Validate();
}

HTMLEnroll::HTMLEnroll(soap* context, bool inBandEnroll, const HxUtil::STLBasicString& url)
    : MessageValue(HxUtil::HostNew<HTMLEnrollImpl>(context)) {
    d().inBandEnroll = inBandEnroll ? 1 : 0;
    d().url = url;
    Validate();
}

void HTMLEnroll::Validate() const {
    if (d().url.empty())
        throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR, "HTMLFormEnrollChallenge:URL", kFile, 70);
}

_tqrv__HTMLFormEnrollChallenge* HTMLEnroll::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 80);
    Validate();
    d().soapValue.soap_default(d().soapContext);
    d().soapValue.InBandEnroll = d().inBandEnroll != 0;
    d().soapValue.URL = std::string(d().url.data(), d().url.size());
    return &d().soapValue;
}

} // namespace RC
