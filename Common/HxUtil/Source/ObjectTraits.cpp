/*
 * Throws a SimpleException with a fixed code, module name and position.
 */
#include "HxUtil/ObjectTraits.h"

#include "HxUtil/Exception.h"

namespace HxUtil {

void ThrowNotValid() {
    throw SimpleException(0x1000000B, "ObjectTraits", 396);
}

} // namespace HxUtil
