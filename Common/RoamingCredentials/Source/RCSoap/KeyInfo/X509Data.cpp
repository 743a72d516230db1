// The issuer and serial, the X.509 data, and the key information built from them.
#include "RC/KeyInfo.h"

#include "RC/SoapErrors.h"

#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Algorithms/DERValue.h>

namespace RC {

namespace {

// Converts issuer and serial, X.509 data and whole key information between gSOAP structures and
// message objects, and builds the last two from a certificate as well. KeyInfo owns a KeyValue and
// an X509Data, which in turn may own an X509IssuerSerial, so reading, checking and writing run
// down that chain. As with the key values, ToSoap needs a context, validates first and returns a
// pointer into the object's own Impl.
constexpr const char* kFile = "KeyInfo";
constexpr uint32_t kIA5 = 22;

// Used for the issuer name and the key name; the subject name goes out through UTF8Of instead.
std::string IA5Of(const HxUtil::CText& text) {
    HxUtil::CMemBlob bytes = HxUtil::ToBytes(text, kIA5);
    return std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
}

std::string UTF8Of(const HxUtil::CText& text) {
    HxUtil::STLBasicString s = HxUtil::ToString(text);
    return std::string(s.data(), s.size());
}

} // namespace

X509IssuerSerialImpl::X509IssuerSerialImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 435);
}

X509IssuerSerial::X509IssuerSerial(soap* context, const dsig__X509IssuerSerialType* value)
    : MessageValue(HxUtil::HostNew<X509IssuerSerialImpl>(context)) {
    if (!value) return;
    // Empty fields are left unset, so that Validate rejects them in the same way as missing ones.
    if (!value->X509IssuerName.empty()) d().issuerName = HxUtil::CText(value->X509IssuerName.c_str());
    if (!value->X509SerialNumber.empty())
        d().serialNumber = HxUtil::CMemBlob(value->X509SerialNumber.data(),
                                            static_cast<uint32_t>(value->X509SerialNumber.size()));
    Validate();
}

void X509IssuerSerial::Validate() const {
    // Both fields are needed, since a serial number identifies a certificate only together with
    // its issuer.
    if (HxUtil::IsEmpty(d().issuerName) || d().serialNumber.Size() == 0)
        throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR,
                                "X509IssuerSerialType:X509IssuerName",
                                "X509IssuerSerialType:X509SerialNumber", kFile, 531);
}

dsig__X509IssuerSerialType* X509IssuerSerial::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 510);
    Validate();
    d().soapValue.soap_default(d().soapContext);
    d().soapValue.X509IssuerName = IA5Of(d().issuerName);
    d().soapValue.X509SerialNumber.assign(reinterpret_cast<const char*>(d().serialNumber.Data()),
                                          d().serialNumber.Size());
    return &d().soapValue;
}

X509DataImpl::X509DataImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 547);
}

X509Data::X509Data(soap* context, const dsig__X509DataType* value)
    : MessageValue(HxUtil::HostNew<X509DataImpl>(context)) {
    // Null gives an empty object, but a structure without any item goes on to Validate and is
    // rejected there.
    if (!value) return;
    // Only the first item counts.
    if (value->__size_X509DataType_sequence >= 1 && value->__X509DataType_sequence) {
        const __dsig__X509DataType_sequence& item = value->__X509DataType_sequence[0];
        if (item.X509IssuerSerial)
            d().issuerSerial.reset(new X509IssuerSerial(context, item.X509IssuerSerial));
        d().ski = BytesOf(item.X509SKI);
        d().certificate = BytesOf(item.X509Certificate);
        d().crl = BytesOf(item.X509CRL);
        if (item.X509SubjectName) d().subjectName = HxUtil::CText(item.X509SubjectName->c_str());
        d().extension = RCString(item.__any);
    }
    Validate();
}

// Takes the subject name and the encoded certificate, and the key identifier only if the
// certificate has that extension. The issuer and serial are not filled in.
X509Data::X509Data(soap* context, const HxCrypt::CCert& cert)
    : MessageValue(HxUtil::HostNew<X509DataImpl>(context)) {
    if (auto* ski = HxCrypt::getCertExtension<HxCrypt::CKeyIdentifier>(cert))
        d().ski = HxCrypt::EncodeToBlob(*ski);
    d().subjectName = cert.getSubject().toString();
    d().certificate = cert.getEncoded();
    Validate();
}

// One of the six contents is enough; the error is raised only when all of them are missing.
void X509Data::Validate() const {
    const X509DataImpl& f = d();
    if (!f.issuerSerial && f.ski.Size() == 0 && HxUtil::IsEmpty(f.subjectName) &&
        f.certificate.Size() == 0 && f.crl.Size() == 0 && f.extension.IsEmpty())
        throw SoapExceptionImpl(f.soapContext, SOAP_SYNTAX_ERROR, "X509DataType", kFile, 710);
}

dsig__X509DataType* X509Data::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 657);
    Validate();
    soap* c = d().soapContext;
    X509DataImpl& f = d();
    f.soapValue.soap_default(c);
    // The single item comes from the context and matches the constructor, which reads only item 0,
    // so a value written here can be read back in full.
    auto* item = SoapNew(c, soap_new___dsig__X509DataType_sequence);
    f.soapValue.__size_X509DataType_sequence = 1;
    f.soapValue.__X509DataType_sequence = item;
    if (f.issuerSerial) item->X509IssuerSerial = NewCopyOf(c, soap_new_dsig__X509IssuerSerialType, *f.issuerSerial);
    // Fields without content keep their null pointers, so they do not appear as empty elements.
    if (f.ski.Size()) item->X509SKI = NewBase64(c, f.ski);
    if (!HxUtil::IsEmpty(f.subjectName)) {
        item->X509SubjectName = SoapNew(c, soap_new_std__string);
        *item->X509SubjectName = UTF8Of(f.subjectName);
    }
    if (f.certificate.Size()) item->X509Certificate = NewBase64(c, f.certificate);
    if (f.crl.Size()) item->X509CRL = NewBase64(c, f.crl);
    if (!f.extension.IsEmpty()) item->__any = CopyToContext(c, f.extension.c_str(), f.extension.Length());
    return &f.soapValue;
}

KeyInfoImpl::KeyInfoImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 726);
}

// Makes an empty object without a context. It can be filled and validated, but ToSoap refuses to
// run without a context.
KeyInfo::KeyInfo() : MessageValue(HxUtil::HostNew<KeyInfoImpl>()) {}

KeyInfo::KeyInfo(soap* context, const dsig__KeyInfoType* value)
    : MessageValue(HxUtil::HostNew<KeyInfoImpl>(context)) {
    // Null stands for absent key information and gives an empty object.
    if (!value) return;
    if (value->KeyName) d().keyName = HxUtil::CText(value->KeyName->c_str());
    // The nested constructors validate their own parts, so a bad key value or bad X.509 data makes
    // this constructor throw.
    if (value->KeyValue) d().keyValue.reset(new KeyValue(context, value->KeyValue));
    if (value->X509Data) d().x509Data.reset(new X509Data(context, value->X509Data));
    Validate();
}

KeyInfo::KeyInfo(soap* context, const HxCrypt::CCert& cert)
    : MessageValue(HxUtil::HostNew<KeyInfoImpl>(context)) {
    // The certificate's key goes through KeyValue, so a key algorithm that KeyValue refuses makes
    // this constructor fail too, even though the X.509 data could have been built.
    d().keyValue.reset(new KeyValue(context, cert.getPublicKey()));
    d().x509Data.reset(new X509Data(context, cert));
    Validate();
}

// Checks only the parts that are present. Unlike X509Data and KeyValue, an entirely empty KeyInfo
// passes, and so does one with just a key name.
void KeyInfo::Validate() const {
    if (d().keyValue) d().keyValue->Validate();
    if (d().x509Data) d().x509Data->Validate();
}

dsig__KeyInfoType* KeyInfo::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 817);
    Validate();
    soap* c = d().soapContext;
    // Clears the results of an earlier call, so parts that are absent now are not left over from
    // before.
    d().soapValue.soap_default(c);
    d().soapValue.KeyName = HxUtil::IsEmpty(d().keyName) ? nullptr : ToOptionalSoapString(c, RCString(IA5Of(d().keyName)));
    // The nested values are placed in context memory, while the outer structure stays inside this
    // object; the caller must keep both alive while using the result.
    if (d().keyValue) d().soapValue.KeyValue = NewCopyOf(c, soap_new_dsig__KeyValueType, *d().keyValue);
    if (d().x509Data) d().soapValue.X509Data = NewCopyOf(c, soap_new_dsig__X509DataType, *d().x509Data);
    return &d().soapValue;
}

} // namespace RC
