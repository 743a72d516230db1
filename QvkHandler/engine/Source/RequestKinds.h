// The signature formats of a request (1 to 3) and the digest codes the engine accepts (1 to 6).
#pragma once

#include <cstdint>

namespace QvkHandler {

bool QvkHandlerUtils_IsDigestCodeAccepted(int32_t code);
bool QvkHandlerUtils_IsVerifyRequestKind(int32_t kind);
// 1 gives 0, 2 gives 2, 3 gives 3; another kind answers false and leaves out unchanged.
bool QvkHandlerUtils_MapRequestKind(int32_t kind, int32_t& out);

} // namespace QvkHandler
