// The crypto layer's own OpenSSL library context, with the default provider; the legacy
// provider (DES, RC2 and RC4 live there) is loaded into it when a cipher of its own is first
// asked for, so a run that never meets one neither loads nor initialises it.  Made on first
// use, kept for the process.
#pragma once

typedef struct ossl_lib_ctx_st OSSL_LIB_CTX;

namespace HxCrypt::BSafe {

// Null only when the context could not be made at all.
OSSL_LIB_CTX* LibContext();

// Loads the legacy provider into the context once (later calls return at once): true when it
// is there (without it DES, RC2 and RC4 are unavailable).
bool LegacyProviderLoaded();

// True for the name of a cipher only the legacy provider holds ("RC4", "DES-CBC", "RC2-CBC").
bool InLegacyProvider(const char* cipherName);

} // namespace HxCrypt::BSafe
