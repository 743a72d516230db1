// The authentication layer's exception: a server fault code 1-7 or an area-coded code, an
// optional message and value, and the server error it was made from.
#pragma once
#include <HxUtil/Allocator.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Text.h>

#include <cstdint>

namespace HxAuth {

// An error the server reported for a step.
struct AuthError {
    uint32_t code = 0;
    HxUtil::CText reason;
    HxUtil::STLBasicString url;
};

class AuthException : public HxUtil::CErr {
public:
    AuthException(uint32_t code, int32_t value, const char* file, int32_t line);
    AuthException(uint32_t code, const char* message, const char* file, int32_t line);
    AuthException(const AuthError& error, const char* file, int32_t line);
    AuthException(const AuthException& other) = default;

    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    HxUtil::ChainedException* Clone() const override;
    // Same code, and other is an AuthException.
    bool Matches(const HxUtil::ChainedException* other) const override;

    uint32_t GetCode() const { return code_; }
    const HxUtil::CText& GetMessage() const { return message_; }
    int32_t GetValue() const { return value_; }
    const AuthError& GetError() const { return error_; }
    // The message when there is one, else the server's reason.
    HxUtil::CText Text() const;

    // "Tqrv:InvalidSessionId" to "Tqrv:InternalError" for 1-7; "" for any other code.
    static const char* FaultName(uint32_t code);
    // The code of a server fault name: 1-6 for those of the table, 7 for any other.
    static uint32_t CodeOfFault(const char* faultName);

private:
    uint32_t code_;
    HxUtil::CText message_;
    int32_t value_ = -1;
    AuthError error_;
};

} // namespace HxAuth
