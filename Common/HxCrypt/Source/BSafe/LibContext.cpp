#include "LibContext.h"

#include <openssl/crypto.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

namespace HxCrypt::BSafe {
namespace {

struct Context {
    OSSL_LIB_CTX* ctx = nullptr;
    OSSL_PROVIDER* defaultProvider = nullptr;
    OSSL_PROVIDER* legacyProvider = nullptr;

    Context() {
        ctx = OSSL_LIB_CTX_new();
        if (ctx == nullptr) return;
        defaultProvider = OSSL_PROVIDER_load(ctx, "default");
        legacyProvider = OSSL_PROVIDER_load(ctx, "legacy");
        // The generators hash with SHA-256 (NIST's Hash_DRBG): the digest is fetched for the
        // documents' hashing anyway, where the default would fetch a cipher for random bytes
        // alone.
        RAND_set_DRBG_type(ctx, "HASH-DRBG", nullptr, nullptr, "SHA256");
    }
    // Never torn down: objects of the layer may outlive static destruction order.
};

Context& Get() {
    static Context* context = new Context();
    return *context;
}

} // namespace

OSSL_LIB_CTX* LibContext() {
    return Get().ctx;
}

bool LegacyProviderLoaded() {
    return Get().legacyProvider != nullptr;
}

} // namespace HxCrypt::BSafe
