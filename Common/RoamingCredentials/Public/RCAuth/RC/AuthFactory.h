// The registry of authentication methods the signing-server proxy can make by mechanism
// name.  No method is registered in this system: the registry stays empty.
#pragma once
#include <HxPKI/URL.h>
#include <HxUtil/Iterator.h>

#include "RC/SoapTypes.h"

#include <memory>

namespace RC {

class SecurityToken;

class IAuth {
public:
    virtual ~IAuth() = default;
    // Authenticates with the server: the token it issued (the caller's), or none.
    virtual std::unique_ptr<SecurityToken> GetSecurityToken() = 0;
};

class AuthFactory {
public:
    using Creator = std::unique_ptr<IAuth> (*)(const RCString& name, const HxPKI::URL& server);
    using NameIterator = HxUtil::CIterator<const RCString>;

    static NameIterator MechanismsBegin();
    static NameIterator MechanismsEnd();
    static bool IsRegistered(const RCString& name);
    // A name without a creator: SimpleException 0x22000036.
    static std::unique_ptr<IAuth> CreateAuth(const RCString& name, const HxPKI::URL& server);
};

} // namespace RC
