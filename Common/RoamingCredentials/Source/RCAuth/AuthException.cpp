// The authentication exception and the server's fault names.
#include "HxAuth/AuthException.h"

#include <HxUtil/Visitor.h>

#include <cstring>

namespace HxAuth {

namespace {

constexpr const char* kFaults[] = {
    "Tqrv:InvalidSessionId",      "Tqrv:AuthMechNotAccepted", "Tqrv:InvalidCredentials",
    "Tqrv:ReissuedCredential",    "Tqrv:AuthMechSpecificError", "Tqrv:TemporaryError",
    "Tqrv:InternalError",
};

} // namespace

AuthException::AuthException(uint32_t code, int32_t value, const char* file, int32_t line)
    : CErr(file, line), code_(code), value_(value) {}

AuthException::AuthException(uint32_t code, const char* message, const char* file, int32_t line)
    : CErr(file, line), code_(code), message_(message ? message : "") {}

AuthException::AuthException(const AuthError& error, const char* file, int32_t line)
    : CErr(file, line), code_(error.code), error_(error) {}

void AuthException::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void AuthException::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}

HxUtil::ChainedException* AuthException::Clone() const {
    return new AuthException(*this);
}

bool AuthException::Matches(const HxUtil::ChainedException* other) const {
    auto* same = dynamic_cast<const AuthException*>(other);
    return same && same->code_ == code_;
}

HxUtil::CText AuthException::Text() const {
    return HxUtil::IsEmpty(message_) ? error_.reason : message_;
}

const char* AuthException::FaultName(uint32_t code) {
    return code >= 1 && code <= 7 ? kFaults[code - 1] : "";
}

uint32_t AuthException::CodeOfFault(const char* faultName) {
    for (uint32_t i = 0; i < 6; ++i)
        if (faultName && std::strcmp(faultName, kFaults[i]) == 0) return i + 1;
    return 7;
}

} // namespace HxAuth
