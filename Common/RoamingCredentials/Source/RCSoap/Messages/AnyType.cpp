// The option bag and the PKCS#12 credential.
#include "RC/AnyType.h"

#include "RC/SoapErrors.h"

namespace RC {

P12CredentialImpl::P12CredentialImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, "Upload", 44);
}

P12Credential::P12Credential(soap* context, const tqrv__CredentialTypePKCS12* value)
    : MessageValue(HxUtil::HostNew<P12CredentialImpl>(context)) {
    if (!value) return;
    d().pkcs12Data = BytesOf(&value->__item);
    Validate();
}

P12Credential::P12Credential(soap* context, const HxUtil::CMemBlob& pkcs12)
    : MessageValue(HxUtil::HostNew<P12CredentialImpl>(context)) {
    d().pkcs12Data = pkcs12;
    Validate();
}

void P12Credential::Validate() const {
    if (d().pkcs12Data.Size() == 0)
        throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR, "CredentialTypePKCS12", "Upload", 116);
}

tqrv__CredentialTypePKCS12* P12Credential::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, "Upload", 99);
    Validate();
    d().soapValue.soap_default(d().soapContext);
    Base64Binary bytes(d().soapContext, d().pkcs12Data);
    d().soapValue.__item = *bytes.ToSoap();
    return &d().soapValue;
}

AnyTypeImpl::AnyTypeImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, "AnyType", 40);
}

AnyType::AnyType(soap* context) : MessageValue(HxUtil::HostNew<AnyTypeImpl>(context)) {}

AnyType::AnyType(soap* context, const dss__AnyType* value) : AnyType(context) {
    if (!value) return;
    if (value->tqrv__CredentialTypePKCS12_)
        d().pkcs12.reset(new P12Credential(context, value->tqrv__CredentialTypePKCS12_));
    d().rawXml = RCString(value->__any);
}

AnyType::AnyType(soap* context, const RCString& rawXml) : AnyType(context) {
    d().rawXml = rawXml;
}

AnyType::AnyType(soap* context, const P12Credential& credential) : AnyType(context) {
    d().pkcs12.reset(new P12Credential(credential));
}

bool AnyType::IsEmpty() const {
    return !d().pkcs12 && d().rawXml.IsEmpty();
}

void AnyType::Validate() const {
    if (d().pkcs12 && !d().rawXml.IsEmpty())
        throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR, "AnyType", "AnyType", 120);
    if (d().pkcs12) d().pkcs12->Validate();
}

dss__AnyType* AnyType::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, "AnyType", 130);
    Validate();
    soap* c = d().soapContext;
    d().soapValue.soap_default(c);
    if (d().pkcs12)
        d().soapValue.tqrv__CredentialTypePKCS12_ = NewCopyOf(c, soap_new_tqrv__CredentialTypePKCS12, *d().pkcs12);
    if (!d().rawXml.IsEmpty()) d().soapValue.__any = CopyToContext(c, d().rawXml.c_str(), d().rawXml.Length());
    return &d().soapValue;
}

} // namespace RC
