// The SASLAuthenticate messages: the data a step carries either way, the request and the
// server's answer.
#pragma once
#include "RC/AnyType.h"
#include "RC/Enroll.h"
#include "RC/Error.h"
#include "RC/MessageValue.h"

namespace RC {

// Overwrites the bytes of a shared buffer in place, for every holder.
void WipeShared(const HxUtil::IConstMem& bytes);

class SASLCrednChalImpl : public CSoapBase {
public:
    explicit SASLCrednChalImpl(soap* context);
    SASLCrednChalImpl(const SASLCrednChalImpl&) = default;
    HxUtil::CMemBlob base64{0, 64};
    Owned<AnyType> xml;
    tqrv__SASLCrednChalType soapValue;
};

// Raw bytes (base64 on the wire) or an option bag, not both.
class SASLCrednChal : public MessageValue<SASLCrednChalImpl> {
public:
    SASLCrednChal(soap* context, const tqrv__SASLCrednChalType* value);
    SASLCrednChal(soap* context, const HxUtil::IConstMem* bytes, const AnyType* xml);
    void Validate() const;
    tqrv__SASLCrednChalType* ToSoap();
    const HxUtil::CMemBlob& GetBase64() const { return d().base64; }
    const AnyType* GetXml() const { return d().xml.get(); }
    // Overwrites the bytes held here and in the generated value last written.
    void Wipe();
};

class SASLRequestImpl : public CSoapBase {
public:
    explicit SASLRequestImpl(soap* context);
    SASLRequestImpl(const SASLRequestImpl&) = default;
    Owned<SASLCrednChal> credentials;
    RCString mechanism;
    RCString sessionId;
    _tqrv__SASLRequest soapValue;
};

class SASLRequest : public MessageValue<SASLRequestImpl> {
public:
    SASLRequest(soap* context, const SASLCrednChal* credentials, const RCString& mechanism,
                const RCString& sessionId);
    void Validate() const;
    _tqrv__SASLRequest* ToSoap();
    const SASLCrednChal* GetCredentials() const { return d().credentials.get(); }
    // Overwrites the credentials' bytes here and in what ToSoap wrote.
    void WipeCredentials();
};

class SASLResponseImpl : public CSoapBase {
public:
    explicit SASLResponseImpl(soap* context);
    SASLResponseImpl(const SASLResponseImpl&) = default;
    Owned<SASLCrednChal> challenge;
    Owned<SecurityToken> securityToken;
    Owned<Error> error;
    RCString status;
    RCString mechanisms;
    RCString sessionId;
    _tqrv__SASLResponse soapValue;
};

class SASLResponse : public MessageValue<SASLResponseImpl> {
public:
    SASLResponse(soap* context, const _tqrv__SASLResponse* value);
    void Validate() const;
    const SASLCrednChal* GetSASLChallenge() const { return d().challenge.get(); }
    const SecurityToken* GetSecurityToken() const { return d().securityToken.get(); }
    const Error* GetError() const { return d().error.get(); }
    const RCString& GetStatus() const { return d().status; }
    const RCString& GetMechanisms() const { return d().mechanisms; }
    const RCString& GetSessionId() const { return d().sessionId; }
};

} // namespace RC
