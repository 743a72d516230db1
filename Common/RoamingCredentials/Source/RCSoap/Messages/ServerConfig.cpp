// The server configuration request and answer.
#include "RC/ServerConfig.h"

#include "RC/SoapErrors.h"

#include <algorithm>

namespace RC {

namespace {

constexpr const char* kFile = "ServerConfig";

template <class Generated> void ReadEntry(ServerEntryFields& f, const Generated& value) {
    f.type = RCString(value.Type);
    f.url = RCString(value.URL);
    if (const tqrv__ImageAndTextType* custom = value.CutomImageNText) {
        f.imageType = RCString(custom->ImageType);
        f.image = BytesOf(&custom->Image);
        if (custom->Text) {
            f.textLanguage = RCString(custom->Text->xml__lang);
            f.text = HxUtil::CText(custom->Text->__item.c_str());
        }
    }
}

void CheckEntry(soap* context, const ServerEntryFields& f, const char* typeText, const char* urlText,
                int32_t line) {
    if (f.type.IsEmpty() || f.url.IsEmpty())
        throw SoapExceptionImpl(context, SOAP_SYNTAX_ERROR, typeText, urlText, kFile, line);
}

} // namespace

ServerConfigRequestImpl::ServerConfigRequestImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 47);
}

ServerConfigRequest::ServerConfigRequest(soap* context, float minVersion, float maxVersion,
                                         const RCString& language)
    : MessageValue(HxUtil::HostNew<ServerConfigRequestImpl>(context)) {
    d().minVersion = minVersion;
    d().maxVersion = maxVersion;
    d().language = language;
    Validate();
}

void ServerConfigRequest::Validate() const {
    if (d().language.IsEmpty()) throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR, "Language", kFile, 123);
}

_tqrv__ServerConfigRequest* ServerConfigRequest::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 105);
    Validate();
    d().soapValue.soap_default(d().soapContext);
    d().soapValue.MinVersion = d().minVersion;
    d().soapValue.MaxVersion = d().maxVersion;
    d().soapValue.Language = ToSoapString(d().language);
    return &d().soapValue;
}

AuthServerConfigImpl::AuthServerConfigImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 144);
}

AuthServerConfig::AuthServerConfig(soap* context, const tqrv__AuthServerType* value)
    : ServerEntry(HxUtil::HostNew<AuthServerConfigImpl>(context)) {
    if (!value) return;
    ReadEntry(d(), *value);
    d().acceptableMech = RCString(value->AcceptableMech);
    d().mgmtURL = RCString(value->MgmtURL);
    Validate();
}

void AuthServerConfig::Validate() const {
    CheckEntry(d().soapContext, d(), "AuthServerType:Type", "AuthServerType:URL", 278);
}

EnrollServerConfigImpl::EnrollServerConfigImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 303);
}

EnrollServerConfig::EnrollServerConfig(soap* context, const tqrv__EnrollmentServerType* value)
    : ServerEntry(HxUtil::HostNew<EnrollServerConfigImpl>(context)) {
    if (!value) return;
    ReadEntry(d(), *value);
    Validate();
}

void EnrollServerConfig::Validate() const {
    CheckEntry(d().soapContext, d(), "EnrollServerType:Type", "EnrollServerType:URL", 429);
}

ServerConfigResponseImpl::ServerConfigResponseImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 453);
}

ServerConfigResponse::ServerConfigResponse()
    : MessageValue(HxUtil::HostNew<ServerConfigResponseImpl>()) {}

ServerConfigResponse::ServerConfigResponse(soap* context, const _tqrv__ServerConfigResponse* value)
    : MessageValue(HxUtil::HostNew<ServerConfigResponseImpl>(context)) {
    if (!value) return;
    ServerConfigResponseImpl& f = d();
    f.minVersion = value->MinVersion;
    f.maxVersion = value->MaxVersion;
    f.credExchangeSupported = value->CredExchangeSupported;
    f.serverSigningSupported = value->ServerSigningSupported;
    f.autoEnrollmentSupported = value->AutoEnrollmentSupported;
    f.decryptSupported = value->DecryptSupported && *value->DecryptSupported;
    f.mgmtURL = RCString(value->MgmtURL);
    for (const tqrv__EnrollmentServerType* entry : value->EnrollmentServer)
        f.enrollServers.push_back(EnrollServerConfig(context, entry));
    for (const tqrv__AuthServerType* entry : value->AuthServer)
        f.authServers.push_back(AuthServerConfig(context, entry));
    Validate();
}

void ServerConfigResponse::Validate() const {
    if (d().authServers.empty())
        throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR, "AuthServerType", kFile, 625);
    if (std::any_of(d().authServers.begin(), d().authServers.end(), IsInvalidAuthServer))
        throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR, "AuthServerType", kFile, 628);
}

bool IsInvalidAuthServer(const AuthServerConfig& entry) {
    try {
        entry.Validate();
        return false;
    } catch (...) {
        return true;
    }
}

} // namespace RC
