// Decryption on the server: the request, the answer with the plain text, and the WS-Security
// header that carries the login assertion on later calls.
#pragma once
#include <HxUtil/SecretBytes.h>

#include "RC/KeyInfo.h"
#include "RC/MessageValue.h"
#include "RC/NameIdentifier.h"
#include "RC/SamlAssertion.h"

namespace RC {

class DecryptRequestImpl : public CSoapBase {
public:
    explicit DecryptRequestImpl(soap* context);
    DecryptRequestImpl(const DecryptRequestImpl&) = default;
    NameIdentifier userID;
    KeyInfo credentialIdentifier;
    SignatureType algorithm;
    HxUtil::CMemBlob cipherText;
    _tqrv__DecryptRequest soapValue;
};

class DecryptRequest : public MessageValue<DecryptRequestImpl> {
public:
    DecryptRequest(soap* context, const NameIdentifier& userID, const KeyInfo& credentialIdentifier,
                   const SignatureType& algorithm, const HxUtil::CMemBlob& cipherText);
    _tqrv__DecryptRequest* ToSoap();
};

class DecryptResponseImpl : public CSoapBase {
public:
    explicit DecryptResponseImpl(soap* context);
    DecryptResponseImpl(const DecryptResponseImpl&) = default;
    NameIdentifier userID;
    HxUtil::SecretBytes plainText;
};

class DecryptResponse : public MessageValue<DecryptResponseImpl> {
public:
    // The generated plain text is overwritten once it has been copied out.
    DecryptResponse(soap* context, _tqrv__DecryptResponse* value);
    const NameIdentifier& GetUserID() const { return d().userID; }
    const HxUtil::SecretBytes& GetPlainText() const { return d().plainText; }
};

class SecurityHeaderImpl : public CSoapBase {
public:
    explicit SecurityHeaderImpl(soap* context);
    SecurityHeaderImpl(const SecurityHeaderImpl&) = default;
    Owned<SamlAssertion> assertion;
    _wsse__Security soapValue;
};

class SecurityHeader : public MessageValue<SecurityHeaderImpl> {
public:
    SecurityHeader(soap* context, const SamlAssertion* assertion);
    void Validate() const;
    // The header with the assertion's bytes as they were issued, in a new allocation.
    _wsse__Security* ToSoap();
};

} // namespace RC
