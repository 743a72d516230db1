// The options of a signing request and the URIs of its algorithms.
#include "RC/SignOptions.h"

#include "RC/SoapErrors.h"

#include <HxCrypt/Algorithms/OIDRows.h>

namespace RC {

namespace {

constexpr const char* kFile = "SignOptions";

void Need(soap* context, int32_t line) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, line);
}

void Writable(soap* context, int32_t line) {
    if (!context) throw HxUtil::SimpleException(0x10000006, kFile, line);
}

} // namespace

SigMetadataImpl::SigMetadataImpl(soap* context) : CSoapBase(context) { Need(context, 20); }
TimestampImpl::TimestampImpl(soap* context) : CSoapBase(context) { Need(context, 21); }
AddRevocationInfoImpl::AddRevocationInfoImpl(soap* context) : CSoapBase(context) { Need(context, 22); }
RevocationInfoImpl::RevocationInfoImpl(soap* context) : CSoapBase(context) { Need(context, 23); }
DigestMethodImpl::DigestMethodImpl(soap* context) : CSoapBase(context) { Need(context, 24); }

SigMetadata::SigMetadata(soap* context, const RCString& userAgent, const RCString& dataMetadata,
                         const RCString& documentMetadata)
    : MessageValue(HxUtil::HostNew<SigMetadataImpl>(context)) {
    d().userAgent = userAgent;
    d().dataMetadata = dataMetadata;
    d().documentMetadata = documentMetadata;
}

SigMetadata::SigMetadata(soap* context, const _tqrv__SigMetadata* value)
    : MessageValue(HxUtil::HostNew<SigMetadataImpl>(context)) {
    if (!value) return;
    d().userAgent = RCString(value->UserAgent);
    d().dataMetadata = RCString(value->DataMetadata);
    d().documentMetadata = RCString(value->DocumentMetadata);
}

_tqrv__SigMetadata* SigMetadata::ToSoap() {
    soap* c = d().soapContext;
    Writable(c, 50);
    d().soapValue.soap_default(c);
    d().soapValue.UserAgent = ToOptionalSoapString(c, d().userAgent);
    d().soapValue.DataMetadata = ToOptionalSoapString(c, d().dataMetadata);
    d().soapValue.DocumentMetadata = ToOptionalSoapString(c, d().documentMetadata);
    return &d().soapValue;
}

Timestamp::Timestamp(soap* context, bool add, const RCString& type)
    : MessageValue(HxUtil::HostNew<TimestampImpl>(context)) {
    d().add = add;
    d().type = type;
}

Timestamp::Timestamp(soap* context, const _tqrv__Timestamp* value)
    : MessageValue(HxUtil::HostNew<TimestampImpl>(context)) {
    if (!value) return;
    d().add = value->Add;
    d().type = RCString(value->Type);
}

_tqrv__Timestamp* Timestamp::ToSoap() {
    soap* c = d().soapContext;
    Writable(c, 80);
    if (d().type.IsEmpty()) throw SoapExceptionImpl(c, SOAP_SYNTAX_ERROR, "Timestamp:Type", kFile, 82);
    d().soapValue.soap_default(c);
    d().soapValue.Add = d().add;
    d().soapValue.Type = ToSoapString(d().type);
    return &d().soapValue;
}

AddRevocationInfo::AddRevocationInfo(soap* context, const RCString& type)
    : MessageValue(HxUtil::HostNew<AddRevocationInfoImpl>(context)) {
    d().type = type;
}

AddRevocationInfo::AddRevocationInfo(soap* context, const _tqrv__AddRevocationInfo* value)
    : MessageValue(HxUtil::HostNew<AddRevocationInfoImpl>(context)) {
    if (value) d().type = RCString(value->Type);
}

_tqrv__AddRevocationInfo* AddRevocationInfo::ToSoap() {
    Writable(d().soapContext, 100);
    d().soapValue.soap_default(d().soapContext);
    d().soapValue.Type = ToSoapString(d().type);
    return &d().soapValue;
}

RevocationInfo::RevocationInfo(soap* context, const HxUtil::CMemBlob& data)
    : MessageValue(HxUtil::HostNew<RevocationInfoImpl>(context)) {
    d().data = data;
}

RevocationInfo::RevocationInfo(soap* context, const _tqrv__RevocationInfo* value)
    : MessageValue(HxUtil::HostNew<RevocationInfoImpl>(context)) {
    if (value) d().data = BytesOf(&value->__item);
}

_tqrv__RevocationInfo* RevocationInfo::ToSoap() {
    Writable(d().soapContext, 120);
    d().soapValue.soap_default(d().soapContext);
    FillBase64(d().soapContext, d().soapValue.__item, d().data);
    return &d().soapValue;
}

DigestMethod::DigestMethod(soap* context, const RCString& algorithm, const RCString& content)
    : MessageValue(HxUtil::HostNew<DigestMethodImpl>(context)) {
    d().algorithm = algorithm;
    d().content = content;
}

dsig__DigestMethodType* DigestMethod::ToSoap() {
    soap* c = d().soapContext;
    Writable(c, 140);
    d().soapValue.soap_default(c);
    d().soapValue.Algorithm = ToSoapString(d().algorithm);
    if (!d().content.IsEmpty()) d().soapValue.__any = CopyToContext(c, d().content.c_str(), d().content.Length());
    return &d().soapValue;
}

RCString DigestMethodURI(const HxCrypt::COID& digestAlgorithm) {
    struct Row {
        uint32_t row;
        const char* uri;
    };
    static constexpr Row kRows[] = {
        {HxCrypt::OIDRow::kSha1, "http://www.w3.org/2000/09/xmldsig#sha1"},
        {HxCrypt::OIDRow::kSha256, "http://www.w3.org/2001/04/xmlenc#sha256"},
        {HxCrypt::OIDRow::kSha384, "http://www.w3.org/2001/04/xmldsig-more#sha384"},
        {HxCrypt::OIDRow::kSha512, "http://www.w3.org/2001/04/xmlenc#sha512"},
        {HxCrypt::OIDRow::kRipemd160, "http://www.w3.org/2001/04/xmlenc#ripemd160"},
    };
    for (const Row& r : kRows)
        if (digestAlgorithm.is(r.row)) return RCString(r.uri);
    throw HxUtil::SimpleException(0x30000180, kFile, 170);
}

RCString SignatureTypeURI(int32_t kind) {
    switch (kind) {
    case 0: return RCString("urn:ietf:rfc:3447"); // PKCS#1
    case 1:
    case 2: return RCString("urn:ietf:rfc:3369"); // CMS
    case 3: return RCString();                    // CMS over a SHA-1 digest: none
    default: throw HxUtil::SimpleException(0x30000181, kFile, 182);
    }
}

} // namespace RC
