// The SAML assertion and its tokens.
#include "RC/SamlAssertion.h"
#include "RC/SamlTokens.h"

#include "RC/SASL.h"
#include "RC/SoapContext.h"
#include "RC/SoapErrors.h"
#include "RC/XmlCut.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxUtil/SecretBytes.h>

#include <cstring>

namespace RC {

namespace {

constexpr const char* kFile = "SamlAssertion";
constexpr const char* kTokenFile = "SamlTokens";
// The host counts seconds from 1904-01-01, 2082844800 seconds before 1970.
constexpr int64_t kHostEpochOffset = 2082844800;

std::string_view View(const HxUtil::IConstMem& m) {
    return {reinterpret_cast<const char*>(m.Data()), m.Size()};
}

} // namespace

SamlAssertionImpl::SamlAssertionImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 40);
}

SamlAssertion::SamlAssertion() : MessageValue(HxUtil::HostNew<SamlAssertionImpl>()) {}

SamlAssertion::SamlAssertion(soap* context, const HxUtil::IConstMem& xml)
    : MessageValue(HxUtil::HostNew<SamlAssertionImpl>(context)) {
    ParseSoapXml(context, xml, "saml:Assertion", &d().soapValue);
    d().xmlBytes = HxUtil::CMemBlob(xml, 64);
    ReadFields(d().soapValue);
    Validate();
}

SamlAssertion::SamlAssertion(soap* context, const saml__AssertionType* value)
    : MessageValue(HxUtil::HostNew<SamlAssertionImpl>(context)) {
    if (!value) return;
    d().xmlBytes = WriteSoapXml(context, value, "saml:Assertion");
    ReadFields(*value);
    Validate();
}

void SamlAssertion::ReadFields(const saml__AssertionType& value) {
    soap* c = d().soapContext;
    if (value.AuthenticationStatement && value.AuthenticationStatement->Subject)
        d().subject = NameIdentifier(c, value.AuthenticationStatement->Subject->NameIdentifier);
    d().doNotCache = 0;
    if (const saml__ConditionsType* conditions = value.Conditions) {
        if (conditions->NotBefore) {
            d().notBeforeUnix = static_cast<int64_t>(*conditions->NotBefore);
            d().notBefore = HxUtil::CTime(d().notBeforeUnix + kHostEpochOffset);
        }
        if (conditions->NotOnOrAfter) {
            d().notOnOrAfterUnix = static_cast<int64_t>(*conditions->NotOnOrAfter);
            d().notOnOrAfter = HxUtil::CTime(d().notOnOrAfterUnix + kHostEpochOffset);
        }
        if (conditions->DoNotCacheCondition) d().doNotCache = 1;
    }
}

void SamlAssertion::Validate() const {
    // No authentication statement: the empty identifier fails its own check.
    if (!d().subject.get()->soapContext)
        NameIdentifier(d().soapContext, static_cast<const saml__NameIdentifierType*>(nullptr)).Validate();
    d().subject.Validate();
}

saml__AssertionType* SamlAssertion::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 120);
    Validate();
    d().soapValue.soap_default(d().soapContext);
    ParseSoapXml(d().soapContext, d().xmlBytes, "saml:Assertion", &d().soapValue);
    return &d().soapValue;
}

HxUtil::CMemBlob ReceivedAssertion(soap* context, const char* literal) {
    if (!literal || !*literal) return {};
    std::string_view text(literal);
    if (const HxUtil::IConstMem* source = ReadSource(context)) {
        HxUtil::STLBasicString id = FirstTagAttribute(text, "AssertionID");
        HxUtil::CMemBlob cut = id.empty() ? CutElement(View(*source), kSamlNamespace, "Assertion")
                                          : CutElement(View(*source), kSamlNamespace, "Assertion", "AssertionID",
                                                       std::string_view(id.data(), id.size()));
        if (cut.Size()) return cut;
    }
    return HxUtil::CMemBlob(literal, static_cast<uint32_t>(text.size()));
}

namespace {

// The assertion's bytes as a literal child, without an XML declaration.
char* AssertionLiteral(soap* context, const SamlAssertion& assertion) {
    HxUtil::CMemBlob xml = assertion.GetXml();
    std::string_view bytes = WithoutXmlDeclaration(View(xml));
    return CopyToContext(context, bytes.data(), bytes.size());
}

SamlAssertion AssertionOf(soap* context, const char* literal) {
    HxUtil::CMemBlob bytes = ReceivedAssertion(context, literal);
    if (!bytes.Size()) return SamlAssertion(context, static_cast<const saml__AssertionType*>(nullptr));
    return SamlAssertion(context, bytes);
}

} // namespace

SamlBearerAuthImpl::SamlBearerAuthImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kTokenFile, 40);
}

SamlBearerAuth::SamlBearerAuth(soap* context, const tqrv__SecurityTokenOrvaneSAMLBearer* value)
    : MessageValue(HxUtil::HostNew<SamlBearerAuthImpl>(context)) {
    if (!value) return;
    d().assertion = AssertionOf(context, value->__any);
    Validate();
}

SamlBearerAuth::SamlBearerAuth(soap* context, const SamlAssertion& assertion)
    : MessageValue(HxUtil::HostNew<SamlBearerAuthImpl>(context)) {
    d().assertion = assertion;
    Validate();
}

void SamlBearerAuth::Validate() const {
    if (!d().assertion.get()->soapContext)
        SamlAssertion(d().soapContext, static_cast<const saml__AssertionType*>(nullptr)).Validate();
    d().assertion.Validate();
}

tqrv__SecurityTokenOrvaneSAMLBearer* SamlBearerAuth::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kTokenFile, 80);
    Validate();
    d().soapValue.soap_default(d().soapContext);
    d().soapValue.__any = AssertionLiteral(d().soapContext, d().assertion);
    return &d().soapValue;
}

SamlHoKAuthImpl::SamlHoKAuthImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kTokenFile, 100);
}

SamlHoKAuthImpl::SamlHoKAuthImpl(const SamlHoKAuthImpl& other)
    : CSoapBase(other), privateKey(other.privateKey), assertion(other.assertion) {
    // The written element with the key stays with the object that wrote it.
    soapValue.soap_default(nullptr);
}

SamlHoKAuth::SamlHoKAuth(soap* context, const tqrv__SecurityTokenOrvaneSAMLHoK* value)
    : MessageValue(HxUtil::HostNew<SamlHoKAuthImpl>(context)) {
    if (!value) return;
    if (value->PrivKey && value->PrivKey->__ptr && value->PrivKey->__size > 0) {
        HxUtil::CConstMem der(value->PrivKey->__ptr, static_cast<uint32_t>(value->PrivKey->__size));
        auto* key = new HxCrypt::CPrivateKey(der);
        d().privateKey.reset(key);
        HxUtil::Cleanse(value->PrivKey->__ptr, static_cast<size_t>(value->PrivKey->__size));
        key->getAlgorithmID(); // a key that is no PrivateKeyInfo fails here
    }
    if (!d().privateKey)
        throw SoapExceptionImpl(context, SOAP_SYNTAX_ERROR, "SecurityTokenOrvaneSAMLHoK:PrivKey", kTokenFile, 130);
    d().assertion = AssertionOf(context, value->__any);
    Validate();
}

SamlHoKAuth::~SamlHoKAuth() {
    WipeSoap();
}

void SamlHoKAuth::Validate() const {
    bool keyed = false;
    if (d().privateKey) {
        HxUtil::CMemBlob der = d().privateKey->getEncoded();
        keyed = der.Size() != 0;
        WipeShared(der);
    }
    if (!keyed)
        throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR, "SecurityTokenOrvaneSAMLHoK:PrivKey", kTokenFile, 150);
    if (!d().assertion.get()->soapContext)
        SamlAssertion(d().soapContext, static_cast<const saml__AssertionType*>(nullptr)).Validate();
    d().assertion.Validate();
}

tqrv__SecurityTokenOrvaneSAMLHoK* SamlHoKAuth::ToSoap() {
    soap* c = d().soapContext;
    if (!c) throw HxUtil::SimpleException(0x10000006, kTokenFile, 170);
    Validate();
    WipeSoap();
    d().soapValue.soap_default(c);
    HxUtil::CMemBlob der = d().privateKey->getEncoded();
    d().soapValue.PrivKey = NewBase64(c, der);
    WipeShared(der);
    d().soapValue.__any = AssertionLiteral(c, d().assertion);
    return &d().soapValue;
}

void SamlHoKAuth::WipeSoap() {
    if (xsd__base64Binary* key = d().soapValue.PrivKey; key && key->__ptr)
        HxUtil::Cleanse(key->__ptr, static_cast<size_t>(key->__size));
}

} // namespace RC
