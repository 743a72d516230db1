// The request kinds of a verification and the digest codes the engine accepts.
#pragma once

#include <cstdint>

namespace QvkHandler {

bool IsDigestCodeAccepted(int32_t code);
bool IsVerifyRequestKind(int32_t kind);
// 1 gives 0, 2 gives 2, 3 gives 3; another kind answers false and leaves out unchanged.
bool MapRequestKind(int32_t kind, int32_t& out);

} // namespace QvkHandler
