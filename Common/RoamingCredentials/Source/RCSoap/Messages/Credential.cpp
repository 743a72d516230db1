// Credentials, their metadata and the download bundle.
#include "RC/Credential.h"

#include "RC/SoapErrors.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

namespace RC {

CredentialImpl::CredentialImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, "Upload", 134);
}

Credential::Credential() : MessageValue(HxUtil::HostNew<CredentialImpl>()) {}

Credential::Credential(soap* context, const tqrv__CredentialType* value)
    : MessageValue(HxUtil::HostNew<CredentialImpl>(context)) {
    if (!value) return;
    d().keyName = RCString(value->KeyName);
    d().type = RCString(value->Type);
    if (value->Value) d().value.reset(new AnyType(context, value->Value));
    Validate();
}

Credential::Credential(soap* context, const RCString& keyName, const RCString& type,
                       const AnyType* value)
    : MessageValue(HxUtil::HostNew<CredentialImpl>(context)) {
    d().keyName = keyName;
    d().type = type;
    if (value) d().value.reset(new AnyType(*value));
    Validate();
}

void Credential::Validate() const {
    if (d().keyName.IsEmpty())
        throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR, "CredentialType:KeyName", "Upload", 225);
    if (d().value) d().value->Validate();
}

tqrv__CredentialType* Credential::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, "Upload", 200);
    Validate();
    soap* c = d().soapContext;
    d().soapValue.soap_default(c);
    d().soapValue.KeyName = ToSoapString(d().keyName);
    d().soapValue.Type = ToSoapString(d().type);
    if (d().value) d().soapValue.Value = NewCopyOf(c, soap_new_dss__AnyType, *d().value);
    return &d().soapValue;
}

UploadRequestImpl::UploadRequestImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, "Upload", 247);
}

UploadResponseImpl::UploadResponseImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, "Upload", 353);
}

int32_t ReadDecimal(const char* text) {
    // As atoi: leading white space, an optional sign, the leading digits; past 32 bits the
    // value saturates instead of being undefined.
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    if (!text) return 0;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    int64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        value = value * 10 + (*text - '0');
        if (value > kMax + 1) value = kMax + 1;
    }
    value = negative ? -value : value;
    return static_cast<int32_t>(value > kMax ? kMax : value < kMin ? kMin : value);
}

CredMetadataImpl::CredMetadataImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, "Download", 179);
}

CredMetadata::CredMetadata(soap* context, const tqrv__CredentialMetadataType* value)
    : MessageValue(HxUtil::HostNew<CredMetadataImpl>(context)) {
    if (!value) return;
    if (value->ReAuthInterval) d().reAuthInterval = ReadDecimal(value->ReAuthInterval->c_str());
    if (value->TTL) d().ttl = ReadDecimal(value->TTL->c_str());
    if (value->__any && *value->__any) d().extensions.reset(new AnyType(context, RCString(value->__any)));
    Validate();
}

void CredMetadata::Validate() const {
    if (d().extensions) d().extensions->Validate();
}

tqrv__CredentialMetadataType* CredMetadata::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, "Download", 246);
    Validate();
    soap* c = d().soapContext;
    d().soapValue.soap_default(c);
    char number[16];
    std::snprintf(number, sizeof number, "%d", d().reAuthInterval);
    d().soapValue.ReAuthInterval = ToOptionalSoapString(c, RCString(number));
    std::snprintf(number, sizeof number, "%d", d().ttl);
    d().soapValue.TTL = ToOptionalSoapString(c, RCString(number));
    if (d().extensions) {
        const char* raw = d().extensions->ToSoap()->__any;
        if (raw && *raw) d().soapValue.__any = CopyToContext(c, raw, std::strlen(raw));
    }
    return &d().soapValue;
}

CredentialBundleImpl::CredentialBundleImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, "Download", 290);
}

CredentialBundle::CredentialBundle(soap* context, const tqrv__CredentialWithMetadataType* value)
    : MessageValue(HxUtil::HostNew<CredentialBundleImpl>(context)) {
    if (!value) return;
    if (value->CredentialIdentifier) d().credentialIdentifier = KeyInfo(context, value->CredentialIdentifier);
    if (value->Credential) d().credential = Credential(context, value->Credential);
    if (value->Metadata) d().metadata.reset(new CredMetadata(context, value->Metadata));
    Validate();
}

void CredentialBundle::Validate() const {
    // A bundle without a credential identifier or credential fails their checks.
    if (!d().credentialIdentifier.get()->soapContext)
        throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR,
                                "CredentialWithMetadataType:CredentialIdentifier", "Download", 340);
    d().credentialIdentifier.Validate();
    d().credential.Validate();
    if (d().metadata) d().metadata->Validate();
}

tqrv__CredentialWithMetadataType* CredentialBundle::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, "Download", 356);
    Validate();
    soap* c = d().soapContext;
    d().soapValue.soap_default(c);
    d().soapValue.CredentialIdentifier = NewCopyOf(c, soap_new_dsig__KeyInfoType, d().credentialIdentifier);
    d().soapValue.Credential = NewCopyOf(c, soap_new_tqrv__CredentialType, d().credential);
    if (d().metadata) d().soapValue.Metadata = NewCopyOf(c, soap_new_tqrv__CredentialMetadataType, *d().metadata);
    return &d().soapValue;
}

DownloadRequestImpl::DownloadRequestImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, "Download", 54);
}

DownloadResponseImpl::DownloadResponseImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, "Download", 414);
}

namespace DownloadResponse {

CredentialBundle* readBundle(const DownloadResponseImpl& response,
                             const tqrv__CredentialWithMetadataType* value) {
    return HxUtil::HostNew<CredentialBundle>(response.soapContext, value);
}

tqrv__CredentialWithMetadataType* writeBundle(const DownloadResponseImpl& response,
                                              CredentialBundle& bundle) {
    return NewCopyOf(response.soapContext, soap_new_tqrv__CredentialWithMetadataType, bundle);
}

bool isInvalidBundle(const CredentialBundle& bundle) {
    try {
        bundle.Validate();
    } catch (const HxUtil::ChainedException&) {
        return true;
    }
    return false;
}

void read(DownloadResponseImpl& response, const _tqrv__CredDownloadResponse* value) {
    if (!value) return;
    if (value->UserID) response.userID = NameIdentifier(response.soapContext, value->UserID);
    for (const tqrv__CredentialWithMetadataType* generated : value->CredentialWithMetadata)
        response.bundles.push_back(readBundle(response, generated));
}

_tqrv__CredDownloadResponse* write(DownloadResponseImpl& response) {
    soap* c = response.soapContext;
    if (!c) throw HxUtil::SimpleException(0x10000006, "Download", __LINE__);
    response.soapValue.soap_default(c);
    response.soapValue.UserID = NewCopyOf(c, soap_new_saml__NameIdentifierType, response.userID);
    for (CredentialBundle* bundle : response.bundles)
        response.soapValue.CredentialWithMetadata.push_back(writeBundle(response, *bundle));
    return &response.soapValue;
}

const CredentialBundle* firstInvalidBundle(const DownloadResponseImpl& response) {
    for (const CredentialBundle* bundle : response.bundles)
        if (isInvalidBundle(*bundle)) return bundle;
    return nullptr;
}

} // namespace DownloadResponse

} // namespace RC
