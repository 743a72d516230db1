// The user-certificate request and answer.
#include "RC/UserCert.h"

#include "RC/SoapErrors.h"

#include <HxUtil/Encoding.h>
#include <HxUtil/OutputIterator.h>

namespace RC {

namespace {

constexpr const char* kFile = "UserCert";

// The bytes of the first certificate section when the content is PEM, else the content.
HxUtil::CMemBlob EEBytes(const HxUtil::CMemBlob& content) {
    HxUtil::STLVector<HxUtil::PEMThingy> sections;
    HxUtil::CVirtualInserter<const HxUtil::PEMThingy, HxUtil::STLVector<HxUtil::PEMThingy>> sink(sections);
    HxUtil::ParsePEM(content, sink);
    for (const HxUtil::PEMThingy& section : sections)
        if (section.kind == HxUtil::PEMThingy::kCertificate) return section.data;
    return content;
}

HxUtil::CMemBlob DEROf(const HxCrypt::CCert& cert) {
    try {
        return cert.getEncoded();
    } catch (const HxUtil::ChainedException&) {
        return HxUtil::CMemBlob();
    }
}

} // namespace

UserCertRequestImpl::UserCertRequestImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 43);
}

UserCertRequest::UserCertRequest(soap* context, const NameIdentifier& userID,
                                 const KeyInfo* credentialIdentifier)
    : MessageValue(HxUtil::HostNew<UserCertRequestImpl>(context)) {
    d().userID = userID;
    if (credentialIdentifier) d().credentialIdentifier.reset(new KeyInfo(*credentialIdentifier));
    Validate();
}

void UserCertRequest::Validate() const {
    d().userID.Validate();
    if (d().credentialIdentifier) d().credentialIdentifier->Validate();
}

_tqrv__UserCertRequest* UserCertRequest::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 109);
    Validate();
    soap* c = d().soapContext;
    d().soapValue.soap_default(c);
    d().soapValue.UserID = NewCopyOf(c, soap_new_saml__NameIdentifierType, d().userID);
    if (d().credentialIdentifier)
        d().soapValue.CredentialIdentifier = NewCopyOf(c, soap_new_dsig__KeyInfoType, *d().credentialIdentifier);
    return &d().soapValue;
}

UserCertChainImpl::UserCertChainImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 176);
}

UserCertChain::UserCertChain(soap* context)
    : MessageValue(HxUtil::HostNew<UserCertChainImpl>(context)) {}

void UserCertChain::FromSoap(const tqrv__UserCertChainType* value) {
    if (!d().soapContext || !value) return;
    d().type = RCString(value->Type);
    d().caCertificates.clear();
    d().eeCertificate = HxCrypt::CCert(EEBytes(BytesOf(&value->EECertificate)));
    for (const xsd__base64Binary* ca : value->CACertificates)
        d().caCertificates.push_back(HxCrypt::CCert(BytesOf(ca)));
}

void UserCertChain::Validate() const {
    // Certificates decode lazily: one whose bytes do not decode is no certificate either.
    HxUtil::CMemBlob der = DEROf(d().eeCertificate);
    bool decodes = der.Size() != 0;
    if (decodes) {
        try {
            d().eeCertificate.getSubject();
        } catch (const HxUtil::ChainedException&) {
            decodes = false;
        }
    }
    if (!decodes)
        throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR, "UserCertChainType:EECertificate",
                                kFile, 324);
}

tqrv__UserCertChainType* UserCertChain::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 293);
    Validate();
    soap* c = d().soapContext;
    d().soapValue.soap_default(c);
    d().soapValue.Type = ToSoapString(d().type);
    FillBase64(c, d().soapValue.EECertificate, DEROf(d().eeCertificate));
    for (const HxCrypt::CCert& ca : d().caCertificates)
        d().soapValue.CACertificates.push_back(NewBase64(c, DEROf(ca)));
    return &d().soapValue;
}

UserCertResponseImpl::UserCertResponseImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 359);
}

UserCertResponse::UserCertResponse(soap* context, const _tqrv__UserCertResponse* value)
    : MessageValue(HxUtil::HostNew<UserCertResponseImpl>(context)) {
    if (!value) return;
    d().userID = NameIdentifier(context, value->UserID);
    for (const tqrv__UserCertChainType* generated : value->UserCertChain) {
        UserCertChain chain(context);
        chain.FromSoap(generated);
        d().chains.push_back(chain);
    }
    Validate();
}

void UserCertResponse::Validate() const {
    d().userID.Validate();
    if (d().chains.empty())
        throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR, "UserCertChain", kFile, 471);
    for (const UserCertChain& chain : d().chains) {
        try {
            chain.Validate();
        } catch (const HxUtil::ChainedException&) {
            throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR, "UserCertChain", kFile, 478);
        }
    }
}

} // namespace RC
