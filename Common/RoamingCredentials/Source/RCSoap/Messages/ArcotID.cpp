// The ArcotID challenge and token messages.
#include "RC/ArcotID.h"

#include "RC/SoapErrors.h"

#include <cstring>

namespace RC {

namespace {

constexpr const char* kFile = "ArcotIDMessages";
constexpr const char* kStorageOptions[] = {"NO", "YES", "ASK"};

} // namespace

ArcotIDChallengeImpl::ArcotIDChallengeImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 40);
}

ArcotIDChallenge::ArcotIDChallenge() : MessageValue(HxUtil::HostNew<ArcotIDChallengeImpl>()) {}

ArcotIDChallenge::ArcotIDChallenge(soap* context, const tqrv__ArcotIDChallenge* value)
    : MessageValue(HxUtil::HostNew<ArcotIDChallengeImpl>(context)) {
    if (!value) return;
    d().roamingURL = RCString(value->RoamingURL);
    d().challengeToSign = BytesOf(&value->ChallengeToSign);
    Validate();
}

void ArcotIDChallenge::Validate() const {
    if (d().roamingURL.IsEmpty() || !d().challengeToSign.Size())
        throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR, "ArcotIDChallenge:RoamingURL",
                                "ArcotIDChallenge:ChallengeToSign", kFile, 60);
}

tqrv__ArcotIDChallenge* ArcotIDChallenge::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 70);
    Validate();
    soap* c = d().soapContext;
    d().soapValue.soap_default(c);
    d().soapValue.RoamingURL = ToSoapString(d().roamingURL);
    Base64Binary bytes(c, d().challengeToSign);
    d().soapValue.ChallengeToSign = *bytes.ToSoap();
    return &d().soapValue;
}

ArcotIDTokenImpl::ArcotIDTokenImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 90);
}

ArcotIDToken::ArcotIDToken(soap* context, const tqrv__SecurityTokenArcotID* value)
    : MessageValue(HxUtil::HostNew<ArcotIDTokenImpl>(context)) {
    if (!value) return;
    d().arcotID = BytesOf(&value->__item);
    const char* option = value->StorageOption ? value->StorageOption->c_str() : "";
    int32_t found = -1;
    for (int32_t i = 0; i < 3; ++i)
        if (std::strcmp(option, kStorageOptions[i]) == 0) found = i;
    if (found < 0)
        throw SoapExceptionImpl(context, SOAP_SYNTAX_ERROR, "SecurityTokenArcotID:StorageOption", kFile, 110);
    d().storageOption = found;
    Validate();
}

void ArcotIDToken::Validate() const {
    if (!d().arcotID.Size())
        throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR, "SecurityTokenArcotID", kFile, 120);
}

tqrv__SecurityTokenArcotID* ArcotIDToken::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 130);
    Validate();
    soap* c = d().soapContext;
    d().soapValue.soap_default(c);
    Base64Binary bytes(c, d().arcotID);
    d().soapValue.__item = *bytes.ToSoap();
    uint32_t option = static_cast<uint32_t>(d().storageOption);
    d().soapValue.StorageOption = ToOptionalSoapString(c, RCString(option < 3 ? kStorageOptions[option] : ""));
    return &d().soapValue;
}

} // namespace RC
