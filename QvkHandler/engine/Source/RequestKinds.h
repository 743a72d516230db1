// The signature formats of a request (1 to 3) and the digest codes the engine accepts (1 to 6).
#pragma once

#include <HxCrypt/Algorithms/OID.h>

#include <cstdint>

namespace QvkHandler {

bool QvkHandlerUtils_IsDigestCodeAccepted(int32_t code);
bool QvkHandlerUtils_IsVerifyRequestKind(int32_t kind);
// 1 gives 0, 2 gives 2, 3 gives 3; another kind answers false and leaves out unchanged.
bool QvkHandlerUtils_MapRequestKind(int32_t kind, int32_t& out);
// The algorithm of a digest code: 1 MD5, 2 SHA-1, 3 SHA-256, 4 SHA-384, 5 SHA-512,
// 6 RIPEMD-160 set out and answer 1; another code answers 0 and leaves out unchanged.
int32_t QvkHandlerUtils_DigestAlgorithmOID(int32_t code, HxCrypt::COID& out);

} // namespace QvkHandler
