#include "RequestKinds.h"

namespace QvkHandler {

bool IsDigestCodeAccepted(int32_t code) {
    return code >= 1 && code <= 6;
}

bool IsVerifyRequestKind(int32_t kind) {
    return kind >= 1 && kind <= 3;
}

bool MapRequestKind(int32_t kind, int32_t& out) {
    if (!IsVerifyRequestKind(kind)) return false;
    out = kind == 1 ? 0 : kind;
    return true;
}

} // namespace QvkHandler
