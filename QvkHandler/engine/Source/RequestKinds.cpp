#include "RequestKinds.h"

namespace QvkHandler {

bool QvkHandlerUtils_IsDigestCodeAccepted(int32_t code) {
    return code >= 1 && code <= 6;
}

bool QvkHandlerUtils_IsVerifyRequestKind(int32_t kind) {
    return kind >= 1 && kind <= 3;
}

bool QvkHandlerUtils_MapRequestKind(int32_t kind, int32_t& out) {
    if (!QvkHandlerUtils_IsVerifyRequestKind(kind)) return false;
    out = kind == 1 ? 0 : kind;
    return true;
}

} // namespace QvkHandler
