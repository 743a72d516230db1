/*
 * Keeps a small process-wide pool of extra seed bytes and gives out random bytes from the library
 * context's DRBG or straight from getrandom. KitRandomAddPending fills the pool. It is emptied and
 * wiped either by KitRandomReady, which mixes it into the primary generator, or by
 * KitRandomTakePending, which hands it out. One mutex guards the pool in all three.
 */
#include "KitRandom.h"

#include "LibContext.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <openssl/crypto.h>
#include <openssl/err.h>

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

namespace HxCrypt::BSafe {
namespace {

struct Pending {
    std::mutex lock;
    uint8_t bytes[64];
    size_t size = 0;
};

Pending& PendingSeed() {
    static Pending* pending = new Pending(); // never torn down, like the library context
    return *pending;
}

} // namespace

void KitRandomAddPending(const uint8_t* extra, size_t len) {
    Pending& p = PendingSeed();
    std::lock_guard<std::mutex> hold(p.lock);
    // Only what still fits is taken: with 40 bytes held and 30 offered, 24 are copied and the last
    // 6 are dropped without notice.
    const size_t n = std::min(len, sizeof p.bytes - p.size);
    if (n != 0) std::memcpy(p.bytes + p.size, extra, n);
    p.size += n;
}

size_t KitRandomTakePending(uint8_t* out, size_t cap) {
    Pending& p = PendingSeed();
    std::lock_guard<std::mutex> hold(p.lock);
    const size_t n = std::min(cap, p.size);
    if (n != 0) std::memcpy(out, p.bytes, n);
    // The whole pool goes even when cap was smaller: with 64 held and a cap of 16, the other 48
    // bytes are lost.
    OPENSSL_cleanse(p.bytes, sizeof p.bytes);
    p.size = 0;
    return n;
}

KitStatus KitRandomReady() {
    OSSL_LIB_CTX* ctx = LibContext();
    if (ctx == nullptr) return kKitNoContext;
    EVP_RAND_CTX* primary = RAND_get0_primary(ctx);
    if (primary == nullptr || EVP_RAND_get_state(primary) != EVP_RAND_STATE_READY)
        return TakeKitError();
    // Held across the reseed and the wipe, so bytes added by another thread cannot be erased
    // before they are mixed in.
    Pending& p = PendingSeed();
    std::lock_guard<std::mutex> hold(p.lock);
    if (p.size != 0) {
        // Additional input only: a failure here leaves the generator as OpenSSL seeded it.
        EVP_RAND_reseed(primary, 0, nullptr, 0, p.bytes, p.size);
        OPENSSL_cleanse(p.bytes, sizeof p.bytes);
        p.size = 0;
        // Otherwise an error queued by the reseed could be reported by a later, unrelated
        // TakeKitError.
        ERR_clear_error();
    }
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

KitStatus KitSystemBytes(uint8_t* out, size_t len) {
    while (len != 0) {
        // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from where it stopped.
        const ssize_t n = ::getrandom(out, len, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return kKitFailure;
        }
        out += n;
        len -= static_cast<size_t>(n);
    }
    return kKitOK;
}

KitStatus KitRandomReseed(const uint8_t* extra, size_t len) {
    OSSL_LIB_CTX* ctx = LibContext();
    if (ctx == nullptr) return kKitNoContext;
    EVP_RAND_CTX* primary = RAND_get0_primary(ctx);
    if (primary == nullptr) return TakeKitError();
    // Asks for prediction resistance and, unlike the reseed in KitRandomReady, reports a failure
    // to the caller.
    if (EVP_RAND_reseed(primary, 1, nullptr, 0, len != 0 ? extra : nullptr, len) != 1)
        return TakeKitError();
    return kKitOK;
}

} // namespace HxCrypt::BSafe
