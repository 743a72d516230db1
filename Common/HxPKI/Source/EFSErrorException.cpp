/*
 * An exception carrying a service code and an HTTP status; Clone copies it whole, while Matches
 * compares the type and these two values alone, and a null argument does not match.
 */
#include <HxPKI/EFSErrorException.h>

#include <HxUtil/Visitor.h>

namespace Qvkline {

void EFSErrorException::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void EFSErrorException::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}
HxUtil::ChainedException* EFSErrorException::Clone() const {
    return new EFSErrorException(*this);
}
bool EFSErrorException::Matches(const HxUtil::ChainedException* other) const {
    auto* e = dynamic_cast<const EFSErrorException*>(other);
    return e && e->serviceCode_ == serviceCode_ && e->httpStatus_ == httpStatus_;
}

} // namespace Qvkline
