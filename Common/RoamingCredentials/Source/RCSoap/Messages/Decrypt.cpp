// Decryption request and answer, and the security header.
#include "RC/Decrypt.h"
#include "RC/XmlCut.h"

#include "RC/SoapErrors.h"

#include <HxUtil/SecretBytes.h>

#include <cstring>
#include <string_view>

namespace RC {

DecryptRequestImpl::DecryptRequestImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, "Decrypt", 46);
}

DecryptRequest::DecryptRequest(soap* context, const NameIdentifier& userID,
                               const KeyInfo& credentialIdentifier, const SignatureType& algorithm,
                               const HxUtil::CMemBlob& cipherText)
    : MessageValue(HxUtil::HostNew<DecryptRequestImpl>(context)) {
    d().userID = userID;
    d().credentialIdentifier = credentialIdentifier;
    d().algorithm = algorithm;
    d().cipherText = cipherText;
}

_tqrv__DecryptRequest* DecryptRequest::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, "Decrypt", 111);
    soap* c = d().soapContext;
    d().soapValue.soap_default(c);
    d().soapValue.UserID = d().userID.ToSoap();
    d().soapValue.CredentialIdentifier = d().credentialIdentifier.ToSoap();
    d().soapValue.Algorithm = ToOptionalSoapString(c, d().algorithm.GetURI());
    FillBase64(c, d().soapValue.CipherText, d().cipherText);
    return &d().soapValue;
}

DecryptResponseImpl::DecryptResponseImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, "Decrypt", 74);
}

DecryptResponse::DecryptResponse(soap* context, _tqrv__DecryptResponse* value)
    : MessageValue(HxUtil::HostNew<DecryptResponseImpl>(context)) {
    if (!value) return;
    d().userID = NameIdentifier(context, nullptr);
    if (value->UserID && !value->UserID->__item.empty()) d().userID = NameIdentifier(context, value->UserID);
    xsd__base64Binary* plain = value->PlainText;
    if (plain && plain->__ptr && plain->__size > 0) {
        d().plainText = HxUtil::SecretBytes(plain->__ptr, static_cast<size_t>(plain->__size));
        HxUtil::Cleanse(plain->__ptr, static_cast<size_t>(plain->__size));
    }
}

SecurityHeaderImpl::SecurityHeaderImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, "SecurityHeader", 42);
}

SecurityHeader::SecurityHeader(soap* context, const SamlAssertion* assertion)
    : MessageValue(HxUtil::HostNew<SecurityHeaderImpl>(context)) {
    if (assertion) d().assertion.reset(new SamlAssertion(*assertion));
    Validate();
}

void SecurityHeader::Validate() const {
    if (d().assertion) d().assertion->Validate();
}

_wsse__Security* SecurityHeader::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, "SecurityHeader", 97);
    Validate();
    soap* c = d().soapContext;
    d().soapValue.soap_default(c);
    if (d().assertion) {
        const HxUtil::CMemBlob& xml = d().assertion->GetXml();
        // An XML declaration cannot stand inside the header.
        std::string_view bytes =
            WithoutXmlDeclaration(std::string_view(reinterpret_cast<const char*>(xml.Data()), xml.Size()));
        d().soapValue.__any = CopyToContext(c, bytes.data(), bytes.size());
    }
    return &d().soapValue;
}

} // namespace RC
