// The raw RSA operation with a secret exponent, in constant time.
#include "HxCrypt/Algorithms/RawRSA.h"

#include "HxCrypt/Algorithms/CryptBackend.h"
#include "KitStatus.h"

#include <openssl/bn.h>

#include <memory>

namespace HxCrypt {

namespace {
const char* const kFile = "KitRawRSA";
struct BnFree {
    // Overwrites the value before freeing it, because the secret exponent and the result are held
    // in these numbers.
    void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
struct CtxFree {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// Reads the bytes as an unsigned big-endian number. The result is null when OpenSSL fails, so the
// caller tests it before use.
Bn FromBytes(const HxUtil::IConstMem& bytes) {
    return Bn(BN_bin2bn(bytes.Data(), static_cast<int>(bytes.Size()), nullptr));
}
} // namespace

HxUtil::CMemBlob rawRSASecretExponent(const HxUtil::IConstMem& modulus,
                                      const HxUtil::IConstMem& exponent,
                                      const HxUtil::IConstMem& input) {
    Bn n = FromBytes(modulus), d = FromBytes(exponent), m = FromBytes(input), r(BN_new());
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    if (!n || !d || !m || !r || !ctx) checkBSafeStatus(BSafe::TakeKitError(), kFile, __LINE__);
    // Montgomery arithmetic needs an odd modulus, which also rules out zero, and the input must
    // already be reduced: for modulus 15, 14 is accepted and 15 is not.
    if (!BN_is_odd(n.get()) || BN_cmp(m.get(), n.get()) >= 0)
        checkBSafeStatus(BSafe::kKitBadInput, kFile, __LINE__);
    BN_set_flags(d.get(), BN_FLG_CONSTTIME);
    if (!BN_mod_exp_mont_consttime(r.get(), m.get(), d.get(), n.get(), ctx.get(), nullptr))
        checkBSafeStatus(BSafe::TakeKitError(), kFile, __LINE__);
    const int k = BN_num_bytes(n.get());
    HxUtil::CMemBlob out;
    out.ResizeFill(static_cast<uint32_t>(k), 0);
    // Pads on the left to the modulus length, so a result of 5 under a 128-byte modulus comes out
    // as 127 zero bytes and then 05.
    if (BN_bn2binpad(r.get(), out.MakeUnique(), k) != k)
        checkBSafeStatus(BSafe::TakeKitError(), kFile, __LINE__);
    return out;
}

} // namespace HxCrypt
