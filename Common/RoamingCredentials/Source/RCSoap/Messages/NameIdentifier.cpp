// The SAML name identifier of a user.
#include "RC/NameIdentifier.h"

#include "RC/SoapErrors.h"

#include <utility>

namespace RC {

NameIdentifierImpl::NameIdentifierImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, "NameIdentifier", 41);
}

NameIdentifier::NameIdentifier()
    : HxUtil::PImpl<NameIdentifierImpl>(HxUtil::HostNew<NameIdentifierImpl>()) {}

NameIdentifier::NameIdentifier(soap* context, const saml__NameIdentifierType* value)
    : HxUtil::PImpl<NameIdentifierImpl>(HxUtil::HostNew<NameIdentifierImpl>(context)) {
    if (!value) return;
    NameIdentifierImpl& d = *get();
    d.value = RCString(value->__item);
    d.format = RCString(value->Format);
    d.nameQualifier = RCString(value->NameQualifier);
    Validate();
}

NameIdentifier::NameIdentifier(soap* context, const RCString& value, const RCString& format,
                               const RCString& nameQualifier)
    : HxUtil::PImpl<NameIdentifierImpl>(HxUtil::HostNew<NameIdentifierImpl>(context)) {
    NameIdentifierImpl& d = *get();
    d.value = value;
    d.format = format;
    d.nameQualifier = nameQualifier;
    Validate();
}

NameIdentifier::NameIdentifier(const NameIdentifier& other)
    : HxUtil::CBase(),
      HxUtil::PImpl<NameIdentifierImpl>(HxUtil::HostNew<NameIdentifierImpl>(*other.get())) {}

NameIdentifier& NameIdentifier::operator=(const NameIdentifier& other) {
    NameIdentifier copy(other);
    HxUtil::PImpl<NameIdentifierImpl>::operator=(std::move(copy));
    return *this;
}

void NameIdentifier::Validate() const {
    if (get()->value.IsEmpty())
        throw SoapExceptionImpl(get()->soapContext, SOAP_SYNTAX_ERROR, "NameIdentifierType",
                                "NameIdentifier", 130);
}

saml__NameIdentifierType* NameIdentifier::ToSoap() {
    NameIdentifierImpl& d = *get();
    if (!d.soapContext) throw HxUtil::SimpleException(0x10000006, "NameIdentifier", 112);
    Validate();
    d.soapValue.soap_default(d.soapContext);
    d.soapValue.__item = ToSoapString(d.value);
    d.soapValue.Format = ToOptionalSoapString(d.soapContext, d.format);
    d.soapValue.NameQualifier = ToOptionalSoapString(d.soapContext, d.nameQualifier);
    return &d.soapValue;
}

} // namespace RC
