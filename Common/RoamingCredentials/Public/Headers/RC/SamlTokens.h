// The SAML security tokens: a bearer token (an assertion alone) and a holder-of-key token (an
// assertion and the private key bound to it).
#pragma once
#include <HxCrypt/Keys/PrivateKey.h>

#include "RC/MessageValue.h"
#include "RC/SamlAssertion.h"

namespace RC {

class SamlBearerAuthImpl : public CSoapBase {
public:
    explicit SamlBearerAuthImpl(soap* context);
    SamlBearerAuthImpl(const SamlBearerAuthImpl&) = default;
    SamlAssertion assertion;
    tqrv__SecurityTokenOrvaneSAMLBearer soapValue;
};

class SamlBearerAuth : public MessageValue<SamlBearerAuthImpl> {
public:
    SamlBearerAuth(soap* context, const tqrv__SecurityTokenOrvaneSAMLBearer* value);
    SamlBearerAuth(soap* context, const SamlAssertion& assertion);
    void Validate() const;
    // The assertion's own bytes become the saml:Assertion child.
    tqrv__SecurityTokenOrvaneSAMLBearer* ToSoap();
    const SamlAssertion& GetAssertion() const { return d().assertion; }
};

class SamlHoKAuthImpl : public CSoapBase {
public:
    explicit SamlHoKAuthImpl(soap* context);
    SamlHoKAuthImpl(const SamlHoKAuthImpl& other);
    Owned<HxCrypt::CPrivateKey> privateKey;
    SamlAssertion assertion;
    tqrv__SecurityTokenOrvaneSAMLHoK soapValue;
};

class SamlHoKAuth : public MessageValue<SamlHoKAuthImpl> {
public:
    // The key's bytes in the generated value are overwritten once the key holds them.
    SamlHoKAuth(soap* context, const tqrv__SecurityTokenOrvaneSAMLHoK* value);
    ~SamlHoKAuth() override;
    void Validate() const;
    // The key's PKCS#8 DER goes only into the element written here; WipeSoap overwrites it.
    tqrv__SecurityTokenOrvaneSAMLHoK* ToSoap();
    void WipeSoap();
    const SamlAssertion& GetAssertion() const { return d().assertion; }
    const HxCrypt::CPrivateKey* GetPrivateKey() const { return d().privateKey.get(); }
};

} // namespace RC
