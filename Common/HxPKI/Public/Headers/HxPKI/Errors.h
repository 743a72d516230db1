// Failure codes of the PKI services and the helpers that raise them.
#pragma once
#include <cstdint>

namespace HxPKI {

constexpr uint32_t kErrInternal = 0x10000001u;      // a call in the wrong state
constexpr uint32_t kUserCancelCode = 0x10000014u;   // the user cancelled
constexpr uint32_t kErrWrongClass = 0x30000005u;    // an object of another class than needed
constexpr uint32_t kErrNoTransport = 0x30000182u;   // no transport for a scheme and purpose
constexpr uint32_t kErrRevokedSigner = 0x30000200u; // signing with a revoked certificate
constexpr uint32_t kErrNestingLimit = 0x30000243u;  // too many nested verifications
constexpr uint32_t kErrURL = 0x30000320u;           // a URL that does not parse

// Throws HxUtil::SimpleException with the code at file and line.
[[noreturn]] void Throw(uint32_t code, const char* file, int32_t line);

} // namespace HxPKI
