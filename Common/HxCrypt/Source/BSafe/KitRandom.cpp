#include "KitRandom.h"

#include "LibContext.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>

namespace HxCrypt::BSafe {

KitStatus KitRandomReady() {
    OSSL_LIB_CTX* ctx = LibContext();
    if (ctx == nullptr) return kKitNoContext;
    EVP_RAND_CTX* primary = RAND_get0_primary(ctx);
    if (primary == nullptr || EVP_RAND_get_state(primary) != EVP_RAND_STATE_READY)
        return TakeKitError();
    return kKitOK;
}

KitStatus KitRandomBytes(uint8_t* out, size_t len) {
    OSSL_LIB_CTX* ctx = LibContext();
    if (ctx == nullptr) return kKitNoContext;
    while (len != 0) {
        size_t n = len < size_t(INT_MAX) ? len : size_t(INT_MAX);
        if (RAND_bytes_ex(ctx, out, n, 0) != 1) return TakeKitError();
        out += n;
        len -= n;
    }
    return kKitOK;
}

KitStatus KitRandomReseed(const uint8_t* extra, size_t len) {
    OSSL_LIB_CTX* ctx = LibContext();
    if (ctx == nullptr) return kKitNoContext;
    EVP_RAND_CTX* primary = RAND_get0_primary(ctx);
    if (primary == nullptr) return TakeKitError();
    if (EVP_RAND_reseed(primary, 1, nullptr, 0, len != 0 ? extra : nullptr, len) != 1)
        return TakeKitError();
    return kKitOK;
}

} // namespace HxCrypt::BSafe
