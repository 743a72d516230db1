// The crypto layer's own OpenSSL library context, with the default and legacy providers
// (DES, RC2 and RC4 live in the legacy provider).  Made on first use, kept for the process.
#pragma once

typedef struct ossl_lib_ctx_st OSSL_LIB_CTX;

namespace HxCrypt::BSafe {

// Null only when the context could not be made at all.
OSSL_LIB_CTX* LibContext();

// True when the legacy provider loaded (without it DES, RC2 and RC4 are unavailable).
bool LegacyProviderLoaded();

} // namespace HxCrypt::BSafe
