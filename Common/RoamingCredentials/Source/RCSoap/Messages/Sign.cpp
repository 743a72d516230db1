// The signing request and its answer.
#include "RC/Sign.h"

#include "RC/SoapErrors.h"

namespace RC {

SignRequestImpl::SignRequestImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, "Sign", 40);
}

SignRequest::SignRequest(soap* context, const RCString& requestID, const NameIdentifier& userID,
                         const KeyInfo* keyInfo, const AnyType* optionsBegin, const AnyType* optionsEnd,
                         const DigestMethod& digestMethod, const HxUtil::CMemBlob& digestValue,
                         const SignatureType& signatureType, bool predictSize)
    : MessageValue(HxUtil::HostNew<SignRequestImpl>(context)) {
    SignRequestImpl& f = d();
    f.requestID = requestID;
    f.userID = userID;
    if (keyInfo) f.keyInfo.reset(new KeyInfo(*keyInfo));
    if (optionsBegin) f.optionalInputs.assign(optionsBegin, optionsEnd);
    f.digestMethod.reset(new DigestMethod(digestMethod));
    f.digestValue = digestValue;
    f.signatureType = signatureType;
    f.predictSize = predictSize;
    Validate();
}

void SignRequest::Validate() const {
    d().userID.Validate();
    if (d().keyInfo) d().keyInfo->Validate();
    // A request's own bag may hold several options (a time-stamp and revocation information
    // together): only what the options hold is checked.
    for (const AnyType& bag : d().optionalInputs)
        if (const P12Credential* credential = bag.GetP12Credential()) credential->Validate();
}

_tqrv__SignRequest* SignRequest::ToSoap() {
    soap* c = d().soapContext;
    if (!c) throw HxUtil::SimpleException(0x10000006, "Sign", 80);
    Validate();
    SignRequestImpl& f = d();
    f.soapValue.soap_default(c);
    f.soapValue.RequestID = ToSoapString(f.requestID);
    f.soapValue.UserID = NewCopyOf(c, soap_new_saml__NameIdentifierType, f.userID);
    if (f.keyInfo) f.soapValue.CredentialIdentifier = NewCopyOf(c, soap_new_dsig__KeyInfoType, *f.keyInfo);
    if (!f.optionalInputs.empty()) {
        f.soapValue.OptionalInputs = SoapNew(c, soap_new_dss__AnyType);
        for (AnyType& bag : f.optionalInputs) bag.WriteInto(*f.soapValue.OptionalInputs);
    }
    f.soapValue.DigestMethod = NewCopyOf(c, soap_new_dsig__DigestMethodType, *f.digestMethod);
    FillBase64(c, f.soapValue.DigestValue, f.digestValue);
    f.soapValue.SignatureType = SoapNew(c, soap_new_dss__SignatureType);
    f.soapValue.SignatureType->Type = ToSoapString(f.signatureType.GetURI());
    f.soapValue.PredictSize = f.predictSize;
    return &f.soapValue;
}

SignResponseImpl::SignResponseImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, "Sign", 110);
}

SignResponse::SignResponse() : MessageValue(HxUtil::HostNew<SignResponseImpl>()) {}

SignResponse::SignResponse(soap* context, const _tqrv__SignResponse* value)
    : MessageValue(HxUtil::HostNew<SignResponseImpl>(context)) {
    if (!value) return;
    SignResponseImpl& f = d();
    f.requestID = RCString(value->RequestID);
    if (value->SignatureType) f.signatureType = RCString(value->SignatureType->Type);
    f.sizePrediction = value->SizePrediction && *value->SizePrediction;
    if (value->SigSize) f.sigSize = *value->SigSize;
    f.signature = BytesOf(value->Signature);
}

} // namespace RC
