// Algorithm objects fetched once from the layer's library context.
#pragma once
#include "KitDigest.h"

typedef struct evp_md_st EVP_MD;
typedef struct evp_cipher_st EVP_CIPHER;

namespace HxCrypt::BSafe {

// Null when the digest is not available (or is MD2, which OpenSSL does not carry).
const EVP_MD* FetchDigest(KitDigestType type);

// Null when the cipher is not available.  Names are OpenSSL's ("DES-CBC", "RC4", ...).
const EVP_CIPHER* FetchCipher(const char* name);

} // namespace HxCrypt::BSafe
