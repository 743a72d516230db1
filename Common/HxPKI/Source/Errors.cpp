/*
 * Throws an error code with its source position as an HxUtil::SimpleException.
 */
#include <HxPKI/Errors.h>

#include <HxUtil/Exception.h>

namespace HxPKI {

void Throw(uint32_t code, const char* file, int32_t line) {
    throw HxUtil::SimpleException(code, file, line);
}

} // namespace HxPKI
