// Symmetric cipher objects of the back end (block ciphers in CBC mode with PKCS#5 padding,
// and RC4).
#pragma once
#include "KitStatus.h"

#include <cstddef>
#include <cstdint>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace HxCrypt::BSafe {

enum class KitCipherType {
    RC4,
    DES_CBC,
    DES_EDE3_CBC,
    RC2_CBC,
    AES128_CBC,
    AES192_CBC,
    AES256_CBC
};

// Block size (1 for RC4) and IV size (0 for RC4) of a cipher type.
size_t KitCipherBlockSize(KitCipherType type);
size_t KitCipherIVSize(KitCipherType type);

class KitCipher {
public:
    KitCipher();
    ~KitCipher();
    KitCipher(const KitCipher&) = delete;
    KitCipher& operator=(const KitCipher&) = delete;

    // rc2EffectiveBits is used for RC2 only (0: the key's own size in bits).
    KitStatus Init(KitCipherType type, bool encrypt, const uint8_t* key, size_t keyLen,
                   const uint8_t* iv, size_t ivLen, unsigned rc2EffectiveBits = 0);
    // The output needs room for len + block size - 1 bytes.
    KitStatus Update(const uint8_t* in, size_t len, uint8_t* out, size_t outCap, size_t* written);
    // The output needs room for one block.
    KitStatus Final(uint8_t* out, size_t outCap, size_t* written);

private:
    EVP_CIPHER_CTX* ctx_ = nullptr;
    size_t block_ = 0;
    bool ready_ = false;
};

} // namespace HxCrypt::BSafe
