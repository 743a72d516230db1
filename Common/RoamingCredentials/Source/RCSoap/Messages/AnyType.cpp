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

AnyTypeImpl::AnyTypeImpl(const AnyTypeImpl& other)
    : CSoapBase(other), pkcs12(other.pkcs12), signatureType(other.signatureType),
      sigMetadata(other.sigMetadata), timestamp(other.timestamp),
      addRevocationInfo(other.addRevocationInfo),
      properties(other.properties ? new Properties(*other.properties) : nullptr),
      revocationInfo(other.revocationInfo), qnaChallenge(other.qnaChallenge),
      qnaCredential(other.qnaCredential), arcotIDChallenge(other.arcotIDChallenge),
      arcotIDToken(other.arcotIDToken), samlBearer(other.samlBearer), samlHoK(other.samlHoK), htmlEnroll(other.htmlEnroll), rawXml(other.rawXml), soapValue(other.soapValue) {}

AnyTypeImpl::~AnyTypeImpl() {
    delete properties;
}

AnyType::AnyType(soap* context) : MessageValue(HxUtil::HostNew<AnyTypeImpl>(context)) {}

AnyType::AnyType(soap* context, const dss__AnyType* value) : AnyType(context) {
    if (!value) return;
    AnyTypeImpl& f = d();
    if (value->tqrv__CredentialTypePKCS12_) f.pkcs12.reset(new P12Credential(context, value->tqrv__CredentialTypePKCS12_));
    if (value->dss__SignatureType_) f.signatureType.reset(new SignatureType(RCString(value->dss__SignatureType_->Type)));
    if (value->tqrv__SigMetadata_) f.sigMetadata.reset(new SigMetadata(context, value->tqrv__SigMetadata_));
    if (value->tqrv__Timestamp_) f.timestamp.reset(new Timestamp(context, value->tqrv__Timestamp_));
    if (value->tqrv__AddRevocationInfo_)
        f.addRevocationInfo.reset(new AddRevocationInfo(context, value->tqrv__AddRevocationInfo_));
    if (value->dss__Properties_) f.properties = new Properties(context, value->dss__Properties_);
    if (value->tqrv__RevocationInfo_) f.revocationInfo.reset(new RevocationInfo(context, value->tqrv__RevocationInfo_));
    if (value->tqrv__QnAChallenge_) f.qnaChallenge.reset(new QnAChallenge(context, value->tqrv__QnAChallenge_));
    if (value->tqrv__QnACredential_) f.qnaCredential.reset(new QnACredential(context, value->tqrv__QnACredential_));
    if (value->tqrv__ArcotIDChallenge_)
        f.arcotIDChallenge.reset(new ArcotIDChallenge(context, value->tqrv__ArcotIDChallenge_));
    if (value->tqrv__SecurityTokenArcotID_)
        f.arcotIDToken.reset(new ArcotIDToken(context, value->tqrv__SecurityTokenArcotID_));
    if (value->tqrv__SecurityTokenOrvaneSAMLBearer_)
        f.samlBearer.reset(new SamlBearerAuth(context, value->tqrv__SecurityTokenOrvaneSAMLBearer_));
    if (value->tqrv__SecurityTokenOrvaneSAMLHoK_)
        f.samlHoK.reset(new SamlHoKAuth(context, value->tqrv__SecurityTokenOrvaneSAMLHoK_));
    if (value->tqrv__HTMLFormEnrollChallenge_)
        f.htmlEnroll.reset(new HTMLEnroll(context, value->tqrv__HTMLFormEnrollChallenge_));
    f.rawXml = RCString(value->__any);
}

AnyType::AnyType(soap* context, const RCString& rawXml) : AnyType(context) {
    d().rawXml = rawXml;
}

AnyType::AnyType(soap* context, const P12Credential& credential) : AnyType(context) {
    d().pkcs12.reset(new P12Credential(credential));
}

AnyType::AnyType(soap* context, const RevocationInfo& revocationInfo) : AnyType(context) {
    d().revocationInfo.reset(new RevocationInfo(revocationInfo));
}

AnyType::AnyType(soap* context, const SignatureType& signatureType) : AnyType(context) {
    d().signatureType.reset(new SignatureType(signatureType));
}

AnyType::AnyType(soap* context, const QnAChallenge& value) : AnyType(context) {
    d().qnaChallenge.reset(new QnAChallenge(value));
}

AnyType::AnyType(soap* context, const QnACredential& value) : AnyType(context) {
    d().qnaCredential.reset(new QnACredential(value));
}

AnyType::AnyType(soap* context, const ArcotIDChallenge& value) : AnyType(context) {
    d().arcotIDChallenge.reset(new ArcotIDChallenge(value));
}

AnyType::AnyType(soap* context, const SamlBearerAuth& value) : AnyType(context) {
    d().samlBearer.reset(new SamlBearerAuth(value));
}

AnyType::AnyType(soap* context, const HTMLEnroll& value) : AnyType(context) {
    d().htmlEnroll.reset(new HTMLEnroll(value));
}

void AnyType::SetSigMetadata(const SigMetadata& value) {
    d().sigMetadata.reset(new SigMetadata(value));
}
void AnyType::SetTimestamp(const Timestamp& value) {
    d().timestamp.reset(new Timestamp(value));
}
void AnyType::SetAddRevocationInfo(const AddRevocationInfo& value) {
    d().addRevocationInfo.reset(new AddRevocationInfo(value));
}
void AnyType::SetProperties(const Properties& value) {
    Properties* copy = new Properties(value);
    delete d().properties;
    d().properties = copy;
}

int32_t AnyType::OptionCount() const {
    const AnyTypeImpl& f = d();
    return !!f.pkcs12 + !!f.signatureType + !!f.sigMetadata + !!f.timestamp + !!f.addRevocationInfo +
           (f.properties != nullptr) + !!f.revocationInfo + !!f.qnaChallenge + !!f.qnaCredential +
           !!f.arcotIDChallenge + !!f.arcotIDToken + !!f.samlBearer + !!f.samlHoK + !!f.htmlEnroll + !f.rawXml.IsEmpty();
}

bool AnyType::IsEmpty() const {
    return OptionCount() == 0;
}

void AnyType::Validate() const {
    if (OptionCount() > 1)
        throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR, "AnyType", "AnyType", 120);
    if (d().pkcs12) d().pkcs12->Validate();
}

void AnyType::WriteInto(dss__AnyType& into) {
    soap* c = d().soapContext;
    AnyTypeImpl& f = d();
    if (f.pkcs12) into.tqrv__CredentialTypePKCS12_ = NewCopyOf(c, soap_new_tqrv__CredentialTypePKCS12, *f.pkcs12);
    if (f.signatureType) {
        into.dss__SignatureType_ = SoapNew(c, soap_new_dss__SignatureType);
        into.dss__SignatureType_->Type = ToSoapString(f.signatureType->GetURI());
    }
    if (f.sigMetadata) into.tqrv__SigMetadata_ = NewCopyOf(c, soap_new__tqrv__SigMetadata, *f.sigMetadata);
    if (f.timestamp) into.tqrv__Timestamp_ = NewCopyOf(c, soap_new__tqrv__Timestamp, *f.timestamp);
    if (f.addRevocationInfo)
        into.tqrv__AddRevocationInfo_ = NewCopyOf(c, soap_new__tqrv__AddRevocationInfo, *f.addRevocationInfo);
    if (f.properties) into.dss__Properties_ = NewCopyOf(c, soap_new__dss__Properties, *f.properties);
    if (f.revocationInfo) into.tqrv__RevocationInfo_ = NewCopyOf(c, soap_new__tqrv__RevocationInfo, *f.revocationInfo);
    if (f.qnaChallenge) into.tqrv__QnAChallenge_ = NewCopyOf(c, soap_new_tqrv__QnAChallenge, *f.qnaChallenge);
    if (f.qnaCredential) into.tqrv__QnACredential_ = NewCopyOf(c, soap_new_tqrv__QnACredential, *f.qnaCredential);
    if (f.arcotIDChallenge)
        into.tqrv__ArcotIDChallenge_ = NewCopyOf(c, soap_new_tqrv__ArcotIDChallenge, *f.arcotIDChallenge);
    if (f.arcotIDToken)
        into.tqrv__SecurityTokenArcotID_ = NewCopyOf(c, soap_new_tqrv__SecurityTokenArcotID, *f.arcotIDToken);
    if (f.samlBearer)
        into.tqrv__SecurityTokenOrvaneSAMLBearer_ =
            NewCopyOf(c, soap_new_tqrv__SecurityTokenOrvaneSAMLBearer, *f.samlBearer);
    if (f.samlHoK)
        into.tqrv__SecurityTokenOrvaneSAMLHoK_ = NewCopyOf(c, soap_new_tqrv__SecurityTokenOrvaneSAMLHoK, *f.samlHoK);
    if (f.htmlEnroll)
        into.tqrv__HTMLFormEnrollChallenge_ = NewCopyOf(c, soap_new__tqrv__HTMLFormEnrollChallenge, *f.htmlEnroll);
    if (!f.rawXml.IsEmpty()) into.__any = CopyToContext(c, f.rawXml.c_str(), f.rawXml.Length());
}

dss__AnyType* AnyType::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, "AnyType", 130);
    Validate();
    d().soapValue.soap_default(d().soapContext);
    WriteInto(d().soapValue);
    return &d().soapValue;
}

PropertyImpl::PropertyImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, "AnyType", 200);
}

Property::Property(soap* context, const RCString& identifier, const AnyType& value)
    : MessageValue(HxUtil::HostNew<PropertyImpl>(context)) {
    d().identifier = identifier;
    d().value.reset(new AnyType(value));
}

Property::Property(soap* context, const dss__PropertyType* value)
    : MessageValue(HxUtil::HostNew<PropertyImpl>(context)) {
    if (!value) return;
    d().identifier = RCString(value->Identifier);
    if (value->Value) d().value.reset(new AnyType(context, value->Value));
}

dss__PropertyType* Property::ToSoap() {
    soap* c = d().soapContext;
    if (!c) throw HxUtil::SimpleException(0x10000006, "AnyType", 220);
    d().soapValue.soap_default(c);
    d().soapValue.Identifier = ToSoapString(d().identifier);
    if (d().value) d().soapValue.Value = NewCopyOf(c, soap_new_dss__AnyType, *d().value);
    return &d().soapValue;
}

PropertiesImpl::PropertiesImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, "AnyType", 230);
}

Properties::Properties(soap* context, const Property* signedBegin, const Property* signedEnd,
                       const Property* unsignedBegin, const Property* unsignedEnd)
    : MessageValue(HxUtil::HostNew<PropertiesImpl>(context)) {
    d().signedProperties.assign(signedBegin, signedEnd);
    d().unsignedProperties.assign(unsignedBegin, unsignedEnd);
}

Properties::Properties(soap* context, const _dss__Properties* value)
    : MessageValue(HxUtil::HostNew<PropertiesImpl>(context)) {
    if (!value) return;
    auto read = [&](const dss__PropertiesType* list, HxUtil::STLVector<Property>& into) {
        if (!list) return;
        for (const dss__PropertyType* p : list->Property) into.push_back(Property(context, p));
    };
    read(value->SignedProperties, d().signedProperties);
    read(value->UnsignedProperties, d().unsignedProperties);
}

_dss__Properties* Properties::ToSoap() {
    soap* c = d().soapContext;
    if (!c) throw HxUtil::SimpleException(0x10000006, "AnyType", 260);
    d().soapValue.soap_default(c);
    auto write = [&](HxUtil::STLVector<Property>& list) -> dss__PropertiesType* {
        if (list.empty()) return nullptr;
        dss__PropertiesType* out = SoapNew(c, soap_new_dss__PropertiesType);
        for (Property& p : list) out->Property.push_back(NewCopyOf(c, soap_new_dss__PropertyType, p));
        return out;
    };
    d().soapValue.SignedProperties = write(d().signedProperties);
    d().soapValue.UnsignedProperties = write(d().unsignedProperties);
    return &d().soapValue;
}

} // namespace RC
