/*
 * Computes digests in one of two engines, an OpenSSL context or the Md2 object, behind the same
 * Init, Update and Final calls. Init picks the engine, and ready_ holds from there until Final.
 * The digest size is fixed at Init and used to test the output buffer.
 */
#include "KitDigest.h"

#include "KitAlgorithms.h"
#include "MD2.h"

#include <openssl/evp.h>

namespace HxCrypt::BSafe {

size_t KitDigestSize(KitDigestType type) {
    switch (type) {
    case KitDigestType::SHA1:
        return 20;
    case KitDigestType::MD5:
        return 16;
    case KitDigestType::MD2:
        return 16;
    case KitDigestType::SHA256:
        return 32;
    case KitDigestType::SHA384:
        return 48;
    case KitDigestType::SHA512:
        return 64;
    }
    return 0;
}

KitDigest::KitDigest() = default;

KitDigest::~KitDigest() {
    EVP_MD_CTX_free(ctx_);
}

KitStatus KitDigest::Init(KitDigestType type) {
    ready_ = false;
    size_ = KitDigestSize(type);
    if (type == KitDigestType::MD2) {
        // An existing Md2 object is reused; its Init starts a new digest.
        if (!md2_) md2_ = std::make_unique<Md2>();
        md2_->Init();
        ready_ = true;
        return kKitOK;
    }
    // Update and Final choose the engine by whether md2_ is set, so it must be gone before an
    // OpenSSL digest starts.
    md2_.reset();
    const EVP_MD* md = FetchDigest(type);
    if (md == nullptr) return TakeKitError(kKitUnsupported);
    if (ctx_ == nullptr && (ctx_ = EVP_MD_CTX_new()) == nullptr) return TakeKitError();
    if (EVP_DigestInit_ex2(ctx_, md, nullptr) != 1) return TakeKitError();
    ready_ = true;
    return kKitOK;
}

KitStatus KitDigest::Update(const uint8_t* data, size_t len) {
    if (!ready_) return kKitNotInitialised;
    if (len == 0) return kKitOK;
    if (md2_) {
        md2_->Update(data, len);
        return kKitOK;
    }
    return EVP_DigestUpdate(ctx_, data, len) == 1 ? kKitOK : TakeKitError();
}

KitStatus KitDigest::Final(uint8_t* out, size_t outMax, size_t* outLen) {
    if (!ready_) return kKitNotInitialised;
    // Tested before ready_ is cleared, so a call with too small a buffer can be repeated without
    // losing the digest.
    if (outMax < size_) return kKitOutputTooSmall;
    ready_ = false;
    if (md2_) {
        md2_->Final(out);
        *outLen = size_;
        return kKitOK;
    }
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(ctx_, out, &n) != 1) return TakeKitError();
    *outLen = n;
    return kKitOK;
}

// Working in place is possible because Update has taken in the old value before Final overwrites
// it. With rounds = 2 the result is H(H(value)); with 0 the value stays unchanged.
KitStatus KitDigest::Rounds(KitDigestType type, uint8_t* value, uint32_t rounds) {
    const size_t size = KitDigestSize(type);
    for (uint32_t r = 0; r < rounds; ++r) {
        KitStatus status = Init(type);
        if (status == kKitOK) status = Update(value, size);
        size_t n = 0;
        if (status == kKitOK) status = Final(value, size, &n);
        if (status != kKitOK) return status;
    }
    // Needed for rounds = 0, where no Final has ended a digest begun earlier.
    ready_ = false;
    return kKitOK;
}

} // namespace HxCrypt::BSafe
