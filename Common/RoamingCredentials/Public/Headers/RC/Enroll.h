// The security token a server issues, and the Enroll operation's request and answer.
#pragma once
#include "RC/AnyType.h"
#include "RC/Error.h"
#include "RC/MessageValue.h"

namespace RC {

class SecurityTokenImpl : public CSoapBase {
public:
    explicit SecurityTokenImpl(soap* context);
    SecurityTokenImpl(const SecurityTokenImpl&) = default;
    HxUtil::STLBasicString server;
    HxUtil::STLBasicString type;
    // Held by value, and AnyType has no default constructor, so each SecurityTokenImpl constructor
    // other than the copy must initialise it explicitly, for instance with the soap context.
    AnyType value;
    tqrv__SecurityTokenType soapValue;
};

class SecurityToken : public MessageValue<SecurityTokenImpl> {
public:
    SecurityToken(soap* context, const HxUtil::STLBasicString& server, const HxUtil::STLBasicString& type,
                  const AnyType& value);
    SecurityToken(soap* context, const tqrv__SecurityTokenType* value);
    void Validate() const;
    tqrv__SecurityTokenType* ToSoap();
    const HxUtil::STLBasicString& GetServer() const { return d().server; }
    const HxUtil::STLBasicString& GetType() const { return d().type; }
    // A reference, unlike the bags in the Enroll request and answer, so there is no null to test
    // for; ask IsEmpty() instead.
    const AnyType& GetValue() const { return d().value; }
};

class EnrollRequestImpl : public CSoapBase {
public:
    explicit EnrollRequestImpl(soap* context);
    EnrollRequestImpl(const EnrollRequestImpl&) = default;
    Owned<AnyType> credentials;
    HxUtil::STLBasicString sessionId;
    _tqrv__EnrollRequest soapValue;
};

// Travels one way: it is built from its parts and turned into the generated request, and has no
// constructor that reads one back.
class EnrollRequest : public MessageValue<EnrollRequestImpl> {
public:
    // The credentials come by pointer and the session ID by reference, so only the credentials can
    // be passed as null; a missing session ID has to be an empty string.
    EnrollRequest(soap* context, const AnyType* credentials, const HxUtil::STLBasicString& sessionId);
    void Validate() const;
    _tqrv__EnrollRequest* ToSoap();
};

// Has no generated struct, and EnrollResponse has no ToSoap(), because the answer is only read and
// its contents are kept in these fields.
class EnrollResponseImpl : public CSoapBase {
public:
    explicit EnrollResponseImpl(soap* context);
    EnrollResponseImpl(const EnrollResponseImpl&) = default;
    Owned<AnyType> challenge;
    Owned<SecurityToken> token;
    Owned<Error> error;
    HxUtil::STLBasicString status;
    HxUtil::STLBasicString sessionId;
};

class EnrollResponse : public MessageValue<EnrollResponseImpl> {
public:
    EnrollResponse(soap* context, const _tqrv__EnrollResponse* value);
    void Validate() const;
    // Challenge, token and error are held separately, and nothing in their types ties one to a
    // given status, so test each pointer for null before using it.
    const AnyType* GetEnrollChallenge() const { return d().challenge.get(); }
    const SecurityToken* GetEnrollToken() const { return d().token.get(); }
    const Error* GetError() const { return d().error.get(); }
    const HxUtil::STLBasicString& GetStatus() const { return d().status; }
    const HxUtil::STLBasicString& GetSessionId() const { return d().sessionId; }
};

} // namespace RC
