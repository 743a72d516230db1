// A SAML assertion as the server issued it: its XML bytes, kept byte for byte so that a signed
// assertion still verifies where the server reads it back, and the few facts the client reads
// of it (subject, validity, whether it may be cached).
#pragma once
#include <HxCrypt/Keys/PrivateKey.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Text.h>
#include <HxUtil/Time.h>

#include "RC/MessageValue.h"
#include "RC/NameIdentifier.h"

namespace RC {

inline constexpr const char* kSamlNamespace = "urn:oasis:names:tc:SAML:1.0:assertion";

class SamlAssertionImpl : public CSoapBase {
public:
    SamlAssertionImpl() : CSoapBase(nullptr) {}
    explicit SamlAssertionImpl(soap* context);
    SamlAssertionImpl(const SamlAssertionImpl&) = default;
    HxUtil::CMemBlob xmlBytes{0, 64};
    NameIdentifier subject;
    HxUtil::CTime notBefore{0};
    HxUtil::CTime notOnOrAfter{0};
    // Seconds since 1970 as the assertion gives them; 0 when absent.
    int64_t notBeforeUnix = 0;
    int64_t notOnOrAfterUnix = 0;
    int32_t doNotCache = 0;
    saml__AssertionType soapValue;
};

class SamlAssertion : public MessageValue<SamlAssertionImpl> {
public:
    // Empty and without a context, to be assigned.
    SamlAssertion();
    // The saml:Assertion element's bytes (with the namespace declarations it uses).
    SamlAssertion(soap* context, const HxUtil::IConstMem& xml);
    SamlAssertion(soap* context, const saml__AssertionType* value);
    void Validate() const;
    // The generated assertion read afresh from the bytes.
    saml__AssertionType* ToSoap();
    const NameIdentifier& GetSubject() const { return d().subject; }
    HxUtil::CTime GetNotBefore() const { return d().notBefore; }
    HxUtil::CTime GetNotOnOrAfter() const { return d().notOnOrAfter; }
    int64_t GetNotBeforeUnix() const { return d().notBeforeUnix; }
    int64_t GetNotOnOrAfterUnix() const { return d().notOnOrAfterUnix; }
    bool GetDoNotCache() const { return d().doNotCache != 0; }
    HxUtil::CMemBlob GetXml() const { return d().xmlBytes; }
    bool IsEmpty() const { return d().xmlBytes.Size() == 0; }

private:
    void ReadFields(const saml__AssertionType& value);
};

// A name, an assertion and the key bound to it, kept together.
class SamlAssertionBundleImpl : public HxUtil::CBase {
public:
    SamlAssertionBundleImpl(const HxUtil::CText& name, const SamlAssertion& assertion,
                            const HxCrypt::CPrivateKey& key)
        : name(name), assertion(assertion), key(key) {}
    HxUtil::CText name;
    SamlAssertion assertion;
    HxCrypt::CPrivateKey key;
};

// The assertion's element as it stands in generated literal XML, taken from the text being
// read (RC/XmlCut.h) when the context has one, so that the server's bytes are kept.
HxUtil::CMemBlob ReceivedAssertion(soap* context, const char* literal);

} // namespace RC
