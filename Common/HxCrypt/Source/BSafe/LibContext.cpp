#include "LibContext.h"

#include <openssl/crypto.h>
#include <openssl/provider.h>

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
