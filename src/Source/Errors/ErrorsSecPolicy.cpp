/*
 * Implements a general_error that also carries a kind number.
 */
#include "ErrorsSecPolicy.h"

#include "HxUtil/Visitor.h"

sec_policy_error::sec_policy_error(int32_t kind, uint32_t messageId, const char* file,
                                   int32_t line)
    : general_error(messageId, file, line), kind_(kind) {}

sec_policy_error::sec_policy_error(int32_t kind, const CHxText& message, const char* file,
                                   int32_t line)
    : general_error(message, file, line), kind_(kind) {}

// Accept and Clone are repeated here so that visitors and copies get this class and not
// general_error.
void sec_policy_error::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void sec_policy_error::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}

HxUtil::ChainedException* sec_policy_error::Clone() const {
    return new sec_policy_error(*this);
}

// The kind alone decides; unlike in the base class, message id and text do not count.
bool sec_policy_error::Matches(const HxUtil::ChainedException* other) const {
    auto* e = dynamic_cast<const sec_policy_error*>(other);
    return e && e->kind_ == kind_;
}
