// The soft-token store's exception.
#include "ArcotCrypto/ArcotCryptoException.h"

#include <HxUtil/Visitor.h>

namespace ArcotCrypto {

// Passing *this from inside this class lets AcceptAs see the exact exception type.
void ArcotCryptoException::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}

void ArcotCryptoException::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}

HxUtil::ChainedException* ArcotCryptoException::Clone() const {
    return new ArcotCryptoException(*this);
}

// Only the codes are compared, not where they were thrown. Null or another exception type gives
// false through the dynamic_cast.
bool ArcotCryptoException::Matches(const HxUtil::ChainedException* other) const {
    auto* same = dynamic_cast<const ArcotCryptoException*>(other);
    return same && same->code_ == code_;
}

} // namespace ArcotCrypto
