#include "RequestKinds.h"

#include <HxCrypt/Algorithms/OIDRows.h>

namespace QvkHandler {

bool QvkHandlerUtils_IsDigestCodeAccepted(int32_t code) {
    HxCrypt::COID unused;
    return QvkHandlerUtils_DigestAlgorithmOID(code, unused) != 0;
}

bool QvkHandlerUtils_IsVerifyRequestKind(int32_t kind) {
    return kind >= 1 && kind <= 3;
}

bool QvkHandlerUtils_MapRequestKind(int32_t kind, int32_t& out) {
    if (!QvkHandlerUtils_IsVerifyRequestKind(kind)) return false;
    out = kind == 1 ? 0 : kind;
    return true;
}

int32_t QvkHandlerUtils_DigestAlgorithmOID(int32_t code, HxCrypt::COID& out) {
    namespace R = HxCrypt::OIDRow;
    static constexpr uint32_t kRows[] = {R::kMd5,    R::kSha1,   R::kSha256,
                                         R::kSha384, R::kSha512, R::kRipemd160};
    if (code < 1 || code > 6) return 0;
    out = HxCrypt::COID(kRows[code - 1]);
    return 1;
}

} // namespace QvkHandler
