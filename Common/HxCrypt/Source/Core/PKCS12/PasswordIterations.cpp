/*
 * Enforces the shared upper limit on password iterations; a count equal to it passes.
 */
#include <HxCrypt/PKCS12/PasswordIterations.h>

#include <HxUtil/Exception.h>

namespace HxCrypt {

void requireIterationCount(uint64_t count) {
    if (count > kMaxPasswordIterations)
        throw HxUtil::SimpleException(kIterationCountTooLarge, "PBE", __LINE__);
}

} // namespace HxCrypt
