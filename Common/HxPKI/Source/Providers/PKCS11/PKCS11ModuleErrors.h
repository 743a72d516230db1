// The failures of module access and of the credentials on a token: codes raised under the
// module's source name.
#pragma once
#include <HxUtil/Exception.h>

#include <cstdint>

namespace PKCS11 {

inline constexpr const char* kSource = "Common/HxPKI/Source/Providers/PKCS11Module";

[[noreturn]] inline void Fail(uint32_t code, int line) {
    throw HxUtil::SimpleException(code, kSource, line);
}

} // namespace PKCS11
