/*
 * Turns a non-zero status of the crypto back end into a thrown BSafeException, which takes
 * visitors and can be cloned.
 */
#include <HxCrypt/Algorithms/CryptBackend.h>

namespace HxCrypt {

BSafeException::~BSafeException() = default;

void BSafeException::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}

void BSafeException::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}

// The copy is made with new and belongs to the caller.
BSafeException* BSafeException::Clone() const {
    return new BSafeException(*this);
}

void checkBSafeStatus(uint32_t status, const char* file, int line) {
    if (status != 0) throw BSafeException(status, file, line);
}

bool setStrictAlgorithmMode(bool strict) {
    return strict;
}

bool isStrictAlgorithmMode() {
    return false;
}

} // namespace HxCrypt
