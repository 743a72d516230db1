#include "LibContext.h"

#include <openssl/crypto.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <cstring>
#include <initializer_list>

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
    static const bool loaded = [] {
        Context& context = Get();
        if (context.ctx != nullptr)
            context.legacyProvider = OSSL_PROVIDER_load(context.ctx, "legacy");
        return context.legacyProvider != nullptr;
    }();
    return loaded;
}

bool InLegacyProvider(const char* cipherName) {
    for (const char* name : {"RC4", "DES-CBC", "RC2-CBC"})
        if (std::strcmp(cipherName, name) == 0) return true;
    return false;
}

} // namespace HxCrypt::BSafe
