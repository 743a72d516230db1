/*
 * Carries a host raise code as a C++ exception that can be visited, cloned and compared.
 */
#include "HostFrame.h"

void asraise_error::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void asraise_error::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}

HxUtil::ChainedException* asraise_error::Clone() const {
    return new asraise_error(*this);
}

bool asraise_error::Matches(const HxUtil::ChainedException* other) const {
    // Only the codes are compared, not source or line. Null or another exception type gives false.
    auto* raise = dynamic_cast<const asraise_error*>(other);
    return raise && raise->code_ == code_;
}

void ThrowHostRaise(uint32_t code, const char* source, int32_t line) {
    throw asraise_error(code, source, line);
}
