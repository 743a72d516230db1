// Digest objects of the back end: SHA-1, MD5, SHA-256, SHA-384 and SHA-512 run in OpenSSL,
// MD2 in the routine of MD2.h.
#pragma once
#include "KitStatus.h"

#include <cstddef>
#include <cstdint>
#include <memory>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace HxCrypt::BSafe {

class Md2;

enum class KitDigestType { SHA1, MD5, MD2, SHA256, SHA384, SHA512 };

// Digest size in bytes of a kit digest type.
size_t KitDigestSize(KitDigestType type);

class KitDigest {
public:
    KitDigest();
    ~KitDigest();
    KitDigest(const KitDigest&) = delete;
    KitDigest& operator=(const KitDigest&) = delete;

    KitStatus Init(KitDigestType type);
    KitStatus Update(const uint8_t* data, size_t len);
    // Writes the digest (at most outMax bytes) and returns the object to its uninitialised state.
    KitStatus Final(uint8_t* out, size_t outMax, size_t* outLen);
    // Replaces value (KitDigestSize(type) bytes) by its own digest, rounds times, in this one
    // context: the rounds of an iterated key derivation.  Leaves the object uninitialised.
    KitStatus Rounds(KitDigestType type, uint8_t* value, uint32_t rounds);

private:
    EVP_MD_CTX* ctx_ = nullptr;
    std::unique_ptr<Md2> md2_;
    size_t size_ = 0;
    bool ready_ = false;
};

} // namespace HxCrypt::BSafe
