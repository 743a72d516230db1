/*
 * Runs the symmetric ciphers of the back end through one OpenSSL cipher context. Init chooses the
 * cipher and sets the key, Update may then be called repeatedly, and Final writes the last block
 * and ends the run. The ready_ flag enforces that order, and the context is kept for the next
 * Init.
 */
#include "KitCipher.h"

#include "KitAlgorithms.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <climits>

namespace HxCrypt::BSafe {
namespace {

const char* CipherName(KitCipherType type) {
    switch (type) {
    case KitCipherType::RC4:
        return "RC4";
    case KitCipherType::DES_CBC:
        return "DES-CBC";
    case KitCipherType::DES_EDE3_CBC:
        return "DES-EDE3-CBC";
    case KitCipherType::RC2_CBC:
        return "RC2-CBC";
    case KitCipherType::AES128_CBC:
        return "AES-128-CBC";
    case KitCipherType::AES192_CBC:
        return "AES-192-CBC";
    case KitCipherType::AES256_CBC:
        return "AES-256-CBC";
    }
    return "";
}

} // namespace

size_t KitCipherBlockSize(KitCipherType type) {
    switch (type) {
    case KitCipherType::RC4:
        return 1;
    case KitCipherType::DES_CBC:
    case KitCipherType::DES_EDE3_CBC:
    case KitCipherType::RC2_CBC:
        return 8;
    default:
        return 16;
    }
}

size_t KitCipherIVSize(KitCipherType type) {
    return type == KitCipherType::RC4 ? 0 : KitCipherBlockSize(type);
}

KitCipher::KitCipher() = default;

KitCipher::~KitCipher() {
    EVP_CIPHER_CTX_free(ctx_);
}

KitStatus KitCipher::Init(KitCipherType type, bool encrypt, const uint8_t* key, size_t keyLen,
                          const uint8_t* iv, size_t ivLen, unsigned rc2EffectiveBits) {
    // Cleared first, so an Init that fails leaves the object unusable and not running on its
    // former key.
    ready_ = false;
    const EVP_CIPHER* cipher = FetchCipher(CipherName(type));
    if (cipher == nullptr) return TakeKitError(kKitUnsupported);
    if (ivLen != KitCipherIVSize(type) || keyLen == 0 || keyLen > INT_MAX) return kKitBadInput;
    if (ctx_ == nullptr && (ctx_ = EVP_CIPHER_CTX_new()) == nullptr) return TakeKitError();
    EVP_CIPHER_CTX_reset(ctx_);
    int enc = encrypt ? 1 : 0;
    // Selects the cipher without a key, because the key length and the RC2 effective bits must be
    // set before the key is expanded.
    if (EVP_CipherInit_ex2(ctx_, cipher, nullptr, nullptr, enc, nullptr) != 1)
        return TakeKitError();
    // RC4 and RC2 take keys of variable length; for the others the length must match the cipher
    // exactly, such as 24 bytes for DES-EDE3-CBC.
    if (type == KitCipherType::RC4 || type == KitCipherType::RC2_CBC) {
        if (EVP_CIPHER_CTX_set_key_length(ctx_, static_cast<int>(keyLen)) != 1)
            return TakeKitError(kKitBadInput);
    } else if (static_cast<size_t>(EVP_CIPHER_CTX_get_key_length(ctx_)) != keyLen) {
        return kKitBadInput;
    }
    if (type == KitCipherType::RC2_CBC) {
        unsigned bits = rc2EffectiveBits != 0 ? rc2EffectiveBits : unsigned(keyLen * 8);
        // The parameter array stores the address of b, so b has to live until the set_params call.
        size_t b = bits;
        OSSL_PARAM params[2] = {OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_RC2_KEYBITS, &b),
                                OSSL_PARAM_construct_end()};
        if (EVP_CIPHER_CTX_set_params(ctx_, params) != 1) return TakeKitError(kKitBadInput);
    }
    // A null cipher keeps the one selected above; only the key and IV are added.
    if (EVP_CipherInit_ex2(ctx_, nullptr, key, ivLen != 0 ? iv : nullptr, enc, nullptr) != 1)
        return TakeKitError();
    block_ = KitCipherBlockSize(type);
    ready_ = true;
    return kKitOK;
}

KitStatus KitCipher::Update(const uint8_t* in, size_t len, uint8_t* out, size_t outCap,
                            size_t* written) {
    *written = 0;
    if (!ready_) return kKitNotInitialised;
    while (len != 0) {
        // OpenSSL counts in int, so long input goes through in pieces; half of INT_MAX leaves room
        // for the output count too.
        size_t n = len < size_t(INT_MAX / 2) ? len : size_t(INT_MAX / 2);
        // Bytes held from earlier calls can complete one more block: with 16-byte blocks, 15 held
        // bytes and 17 new ones give 32, which is 17 + 15.
        if (outCap < n + block_ - 1) return kKitOutputTooSmall;
        int outl = 0;
        if (EVP_CipherUpdate(ctx_, out, &outl, in, static_cast<int>(n)) != 1) return TakeKitError();
        in += n;
        len -= n;
        out += outl;
        outCap -= static_cast<size_t>(outl);
        *written += static_cast<size_t>(outl);
    }
    return kKitOK;
}

KitStatus KitCipher::Final(uint8_t* out, size_t outCap, size_t* written) {
    *written = 0;
    if (!ready_) return kKitNotInitialised;
    // Tested before ready_ is cleared, so the caller can repeat the call with a larger buffer.
    if (outCap < block_) return kKitOutputTooSmall;
    ready_ = false;
    int outl = 0;
    // On decryption this fails when the padding is wrong or the input was not a whole number of
    // blocks, hence the bad-input status.
    if (EVP_CipherFinal_ex(ctx_, out, &outl) != 1) return TakeKitError(kKitBadInput);
    *written = static_cast<size_t>(outl);
    return kKitOK;
}

} // namespace HxCrypt::BSafe
