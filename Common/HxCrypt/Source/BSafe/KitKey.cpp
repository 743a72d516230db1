/*
 * Holds RSA and DSA keys as OpenSSL EVP_PKEY objects and runs the RSA and DSA operations on them.
 * A KitKey is filled from components, from DER or by generation, and the setters replace the held
 * key only once the new one is complete. KitRSA handles a single PKCS#1 block per call, while the
 * DSA stream classes hash data with SHA-1 through Init and Update before Final signs or verifies.
 * OpenSSL objects used on the way sit in owning pointers, so early returns release them.
 */
#include "KitKey.h"

#include "KitAlgorithms.h"
#include "LibContext.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/dsa.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <climits>
#include <cstring>
#include <memory>
#include <utility>

namespace HxCrypt::BSafe {
namespace {

struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BnFree {
    // Wipes the number before freeing it, which matters for the private value in GenerateDSA.
    void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
struct ParamBldFree {
    void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
};
struct ParamFree {
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
struct P8Free {
    void operator()(PKCS8_PRIV_KEY_INFO* p) const { PKCS8_PRIV_KEY_INFO_free(p); }
};
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using BnPtr = std::unique_ptr<BIGNUM, BnFree>;

// Reads the bytes as an unsigned big-endian number. OpenSSL takes the length as int, so a longer
// range gives null, which FromData reports as a failure.
BnPtr MakeBN(ByteRange r) {
    if (r.size > INT_MAX) return nullptr;
    return BnPtr(BN_bin2bn(r.data, static_cast<int>(r.size), nullptr));
}

PkeyCtxPtr CtxFromName(const char* name) {
    if (LibContext() == nullptr) return nullptr;
    return PkeyCtxPtr(EVP_PKEY_CTX_new_from_name(LibContext(), name, nullptr));
}

PkeyCtxPtr CtxFromKey(EVP_PKEY* key) {
    if (LibContext() == nullptr || key == nullptr) return nullptr;
    return PkeyCtxPtr(EVP_PKEY_CTX_new_from_pkey(LibContext(), key, nullptr));
}

// A key from components given as named big numbers.
KitStatus FromData(const char* type, std::initializer_list<std::pair<const char*, ByteRange>> nums,
                   ByteRange seed, const uint32_t* counter, EVP_PKEY** out) {
    std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> bld(OSSL_PARAM_BLD_new());
    if (!bld) return TakeKitError();
    // The builder keeps only pointers to the numbers pushed, so they must stay alive until
    // OSSL_PARAM_BLD_to_param has copied them.
    std::vector<BnPtr> held;
    for (auto& [name, range] : nums) {
        // Each component is required; an empty one would otherwise become the number zero.
        if (range.size == 0) return kKitBadInput;
        BnPtr bn = MakeBN(range);
        if (!bn || OSSL_PARAM_BLD_push_BN(bld.get(), name, bn.get()) != 1) return TakeKitError();
        held.push_back(std::move(bn));
    }
    // The counter has meaning only with its seed and is read only here, so RSA can pass a null
    // pointer for it.
    if (seed.size != 0) {
        if (OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_FFC_SEED, seed.data,
                                             seed.size) != 1 ||
            OSSL_PARAM_BLD_push_int(bld.get(), OSSL_PKEY_PARAM_FFC_PCOUNTER,
                                    static_cast<int>(*counter)) != 1)
            return TakeKitError();
    }
    std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(bld.get()));
    PkeyCtxPtr ctx = CtxFromName(type);
    // Only a public key is built, as the selection says.
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), out, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        return TakeKitError();
    return kKitOK;
}

} // namespace

KitKey::~KitKey() {
    Reset(nullptr);
}

// The source is left without a key, so the key has one owner and is freed once.
KitKey::KitKey(KitKey&& other) noexcept : pkey_(std::exchange(other.pkey_, nullptr)) {}

KitKey& KitKey::operator=(KitKey&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.pkey_, nullptr));
    return *this;
}

// Takes over the caller's reference and releases the one held before; null on either side is
// allowed. The argument must not be the pointer already held, since that would be freed and then
// kept.
void KitKey::Reset(EVP_PKEY* pkey) {
    EVP_PKEY_free(pkey_);
    pkey_ = pkey;
}

bool KitKey::IsRSA() const {
    return pkey_ != nullptr && EVP_PKEY_is_a(pkey_, "RSA");
}

bool KitKey::IsDSA() const {
    return pkey_ != nullptr && EVP_PKEY_is_a(pkey_, "DSA");
}

size_t KitKey::ModulusBytes() const {
    // For RSA this is the modulus length rounded up to bytes, 256 for a 2048-bit key. Other key
    // types and an empty object give 0.
    return IsRSA() ? static_cast<size_t>(EVP_PKEY_get_size(pkey_)) : 0;
}

KitStatus KitKey::SetRSAPublic(ByteRange modulus, ByteRange exponent) {
    EVP_PKEY* key = nullptr;
    KitStatus s =
        FromData("RSA", {{OSSL_PKEY_PARAM_RSA_N, modulus}, {OSSL_PKEY_PARAM_RSA_E, exponent}}, {},
                 nullptr, &key);
    // A failed build leaves the former key in place.
    if (s == kKitOK) Reset(key);
    return s;
}

// Pass an empty seed when the generation data of the parameters is not known; the counter is then
// ignored.
KitStatus KitKey::SetDSAPublic(ByteRange p, ByteRange q, ByteRange g, ByteRange y, ByteRange seed,
                               uint32_t counter) {
    EVP_PKEY* key = nullptr;
    KitStatus s = FromData("DSA",
                           {{OSSL_PKEY_PARAM_FFC_P, p},
                            {OSSL_PKEY_PARAM_FFC_Q, q},
                            {OSSL_PKEY_PARAM_FFC_G, g},
                            {OSSL_PKEY_PARAM_PUB_KEY, y}},
                           seed, &counter, &key);
    if (s == kKitOK) Reset(key);
    return s;
}

KitStatus KitKey::SetSubjectPublicKeyInfo(ByteRange der) {
    if (LibContext() == nullptr) return kKitNoContext;
    // The decoder takes the length as long, so the size is limited before the cast.
    if (der.size == 0 || der.size > LONG_MAX) return kKitBadInput;
    // The decoder advances the pointer it is given, so it works on a copy.
    const unsigned char* p = der.data;
    EVP_PKEY* key = d2i_PUBKEY_ex(nullptr, &p, static_cast<long>(der.size), LibContext(), nullptr);
    if (key == nullptr) return TakeKitError(kKitBadInput);
    Reset(key);
    return kKitOK;
}

KitStatus KitKey::SetPrivateKeyInfo(ByteRange der) {
    if (LibContext() == nullptr) return kKitNoContext;
    if (der.size == 0 || der.size > LONG_MAX) return kKitBadInput;
    const unsigned char* p = der.data;
    // Decoding takes two steps: the PKCS#8 wrapper is parsed first, then the key inside is
    // converted in the layer's library context. The wrapper is freed on every return.
    std::unique_ptr<PKCS8_PRIV_KEY_INFO, P8Free> p8(
        d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size)));
    if (!p8) return TakeKitError(kKitBadInput);
    EVP_PKEY* key = EVP_PKCS82PKEY_ex(p8.get(), LibContext(), nullptr);
    if (key == nullptr) return TakeKitError(kKitBadInput);
    Reset(key);
    return kKitOK;
}

KitStatus KitKey::GenerateRSA(unsigned bits) {
    PkeyCtxPtr ctx = CtxFromName("RSA");
    BnPtr e(BN_new());
    // The public exponent is 65537. The set1 call makes its own copy of it, so e is still freed
    // here.
    if (!ctx || !e || BN_set_word(e.get(), 65537) != 1 || EVP_PKEY_keygen_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), static_cast<int>(bits)) != 1 ||
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), e.get()) != 1)
        return TakeKitError();
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_generate(ctx.get(), &key) != 1) return TakeKitError();
    Reset(key);
    return kKitOK;
}

// Works in three stages: generate the domain parameters p, q and g, compute the key pair from
// them, and import all five numbers as one key. The held key is replaced at the very end.
KitStatus KitKey::GenerateDSA(unsigned bits) {
    PkeyCtxPtr pctx = CtxFromName("DSA");
    // The size of q follows that of p: 160 bits up to 1024, 224 bits above.
    if (!pctx || EVP_PKEY_paramgen_init(pctx.get()) != 1 ||
        EVP_PKEY_CTX_set_dsa_paramgen_bits(pctx.get(), static_cast<int>(bits)) != 1 ||
        EVP_PKEY_CTX_set_dsa_paramgen_q_bits(pctx.get(), bits > 1024 ? 224 : 160) != 1)
        return TakeKitError();
    EVP_PKEY* generated = nullptr;
    if (EVP_PKEY_paramgen(pctx.get(), &generated) != 1) return TakeKitError();
    PkeyPtr params(generated);

    // The key pair of FIPS 186: x at random in [1, q - 1], y = g^x mod p.  OpenSSL's own key
    // generation accepts only the prime sizes of FIPS 186-4, so it is done here.
    BIGNUM *p = nullptr, *q = nullptr, *g = nullptr;
    // Each call allocates a new number that the caller must free. The results are not tested here:
    // a failed call leaves its pointer null, and the test after the next block catches that.
    EVP_PKEY_get_bn_param(params.get(), OSSL_PKEY_PARAM_FFC_P, &p);
    EVP_PKEY_get_bn_param(params.get(), OSSL_PKEY_PARAM_FFC_Q, &q);
    EVP_PKEY_get_bn_param(params.get(), OSSL_PKEY_PARAM_FFC_G, &g);
    // Takes ownership of p, q and g; the plain pointers stay usable below because these owners
    // live until the function returns. x is the private value and comes from OpenSSL's secure heap
    // where one is set up.
    BnPtr hp(p), hq(q), hg(g), x(BN_secure_new()), y(BN_new()), qMinusOne(BN_new());
    std::unique_ptr<BN_CTX, void (*)(BN_CTX*)> bn(BN_CTX_new_ex(LibContext()), BN_CTX_free);
    // The random number lies in [0, q - 2], and adding 1 moves it to [1, q - 1]. For q = 11 it is
    // drawn from 0 to 9, so x is 1 to 10 and never zero.
    if (!hp || !hq || !hg || !x || !y || !qMinusOne || !bn || !BN_copy(qMinusOne.get(), q) ||
        !BN_sub_word(qMinusOne.get(), 1) ||
        !BN_priv_rand_range_ex(x.get(), qMinusOne.get(), 0, bn.get()) || !BN_add_word(x.get(), 1))
        return TakeKitError();
    // Marks x as secret, so that OpenSSL picks routines whose timing does not depend on its bits.
    BN_set_flags(x.get(), BN_FLG_CONSTTIME);
    if (!BN_mod_exp_mont_consttime(y.get(), g, x.get(), p, bn.get(), nullptr))
        return TakeKitError();

    std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> bld(OSSL_PARAM_BLD_new());
    if (!bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_FFC_P, p) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_FFC_Q, q) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_FFC_G, g) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, y.get()) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, x.get()))
        return TakeKitError();
    std::unique_ptr<OSSL_PARAM, ParamFree> fields(OSSL_PARAM_BLD_to_param(bld.get()));
    PkeyCtxPtr kctx = CtxFromName("DSA");
    EVP_PKEY* key = nullptr;
    // The key pair selection imports the parameters together with both the public and the private
    // value.
    if (!fields || !kctx || EVP_PKEY_fromdata_init(kctx.get()) != 1 ||
        EVP_PKEY_fromdata(kctx.get(), &key, EVP_PKEY_KEYPAIR, fields.get()) != 1)
        return TakeKitError();
    Reset(key);
    return kKitOK;
}

// The first i2d call only measures and the second writes. The writing call advances p, so
// der.data() itself cannot be passed, and a second length that differs is treated as a failure.
KitStatus KitKey::GetSubjectPublicKeyInfo(std::vector<uint8_t>& der) const {
    if (pkey_ == nullptr) return kKitNotInitialised;
    int n = i2d_PUBKEY(pkey_, nullptr);
    if (n <= 0) return TakeKitError();
    der.resize(static_cast<size_t>(n));
    unsigned char* p = der.data();
    if (i2d_PUBKEY(pkey_, &p) != n) return TakeKitError();
    return kKitOK;
}

// Measures and then writes like GetSubjectPublicKeyInfo, but the key is first wrapped as PKCS#8
// and the result goes to a SecureBuffer because it holds private values.
KitStatus KitKey::GetPrivateKeyInfo(SecureBuffer& der) const {
    if (pkey_ == nullptr) return kKitNotInitialised;
    std::unique_ptr<PKCS8_PRIV_KEY_INFO, P8Free> p8(EVP_PKEY2PKCS8(pkey_));
    if (!p8) return TakeKitError();
    int n = i2d_PKCS8_PRIV_KEY_INFO(p8.get(), nullptr);
    if (n <= 0) return TakeKitError();
    der.resize(static_cast<size_t>(n));
    unsigned char* p = der.data();
    if (i2d_PKCS8_PRIV_KEY_INFO(p8.get(), &p) != n) return TakeKitError();
    return kKitOK;
}

KitStatus KitRSA(const KitKey& key, KitRSAOperation op, ByteRange in, uint8_t* out, size_t outCap,
                 size_t* written) {
    *written = 0;
    if (!key.IsRSA()) return kKitNotInitialised;
    // Asks for a full modulus of room in all four operations, even where the result is shorter.
    // With a 2048-bit key that is 256 bytes, although a decrypted PKCS#1 block holds at most 245.
    if (outCap < key.ModulusBytes()) return kKitOutputTooSmall;
    PkeyCtxPtr ctx = CtxFromKey(key.Get());
    if (!ctx) return TakeKitError();
    int ok = 0;
    switch (op) {
    case KitRSAOperation::PublicEncrypt:
        ok = EVP_PKEY_encrypt_init(ctx.get());
        break;
    case KitRSAOperation::PrivateDecrypt:
        ok = EVP_PKEY_decrypt_init(ctx.get());
        break;
    case KitRSAOperation::PublicRecover:
        ok = EVP_PKEY_verify_recover_init(ctx.get());
        break;
    case KitRSAOperation::PrivateSign:
        ok = EVP_PKEY_sign_init(ctx.get());
        break;
    }
    // The padding can be set only after one of the init calls above has given the context its
    // operation. No digest is set, so PrivateSign pads the input as it stands, and PublicRecover
    // returns those same bytes; a caller that needs a DigestInfo must supply it.
    if (ok != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        return TakeKitError();
    // Goes in as the capacity and comes back as the number of bytes written.
    size_t outLen = outCap;
    switch (op) {
    case KitRSAOperation::PublicEncrypt:
        ok = EVP_PKEY_encrypt(ctx.get(), out, &outLen, in.data, in.size);
        break;
    case KitRSAOperation::PrivateDecrypt:
        ok = EVP_PKEY_decrypt(ctx.get(), out, &outLen, in.data, in.size);
        break;
    case KitRSAOperation::PublicRecover:
        ok = EVP_PKEY_verify_recover(ctx.get(), out, &outLen, in.data, in.size);
        break;
    case KitRSAOperation::PrivateSign:
        ok = EVP_PKEY_sign(ctx.get(), out, &outLen, in.data, in.size);
        break;
    }
    if (ok != 1) return TakeKitError(kKitBadInput);
    *written = outLen;
    return kKitOK;
}

KitDSAStream::~KitDSAStream() {
    EVP_MD_CTX_free(ctx_);
}

KitStatus KitDSAStream::Init(const KitKey& key) {
    if (!key.IsDSA()) return kKitNotInitialised;
    if (ctx_ == nullptr && (ctx_ = EVP_MD_CTX_new()) == nullptr) return TakeKitError();
    // The verify_ flag decides between signing and verifying here and in Update, so both calls
    // work on the same kind of operation. The hash is fixed to SHA-1.
    int ok = verify_ ? EVP_DigestVerifyInit_ex(ctx_, nullptr, "SHA1", LibContext(), nullptr,
                                               key.Get(), nullptr)
                     : EVP_DigestSignInit_ex(ctx_, nullptr, "SHA1", LibContext(), nullptr,
                                             key.Get(), nullptr);
    return ok == 1 ? kKitOK : TakeKitError();
}

KitStatus KitDSAStream::Update(ByteRange data) {
    if (ctx_ == nullptr) return kKitNotInitialised;
    // Empty data changes nothing in the hash and does not reach OpenSSL.
    if (data.size == 0) return kKitOK;
    int ok = verify_ ? EVP_DigestVerifyUpdate(ctx_, data.data, data.size)
                     : EVP_DigestSignUpdate(ctx_, data.data, data.size);
    return ok == 1 ? kKitOK : TakeKitError();
}

KitStatus KitDSASigner::Final(std::vector<uint8_t>& signature) {
    signature.clear();
    if (ctx_ == nullptr) return kKitNotInitialised;
    size_t needed = 0;
    // Without a buffer this reports the largest possible size and leaves the hash open for the
    // real call.
    if (EVP_DigestSignFinal(ctx_, nullptr, &needed) != 1) return TakeKitError();
    signature.resize(needed);
    if (EVP_DigestSignFinal(ctx_, signature.data(), &needed) != 1) return TakeKitError();
    // The DER form of r and s varies in length with their leading bits, so the signature is cut to
    // what was actually written.
    signature.resize(needed);
    return kKitOK;
}

KitStatus KitDSAVerifier::Final(ByteRange signature) {
    if (ctx_ == nullptr) return kKitNotInitialised;
    // Only the exact DER SEQUENCE of r and s is a signature; anything else does not verify.
    if (signature.size == 0 || signature.size > LONG_MAX) return kKitVerifyFailed;
    const unsigned char* p = signature.data;
    DSA_SIG* parsed = d2i_DSA_SIG(nullptr, &p, static_cast<long>(signature.size));
    if (parsed == nullptr) {
        // A malformed signature is an ordinary negative answer, so its parse error is cleared and
        // not reported as a failure of the back end.
        ClearKitErrors();
        return kKitVerifyFailed;
    }
    // The parser stops after the SEQUENCE, so p short of the end means that extra bytes follow.
    bool exact = p == signature.data + signature.size;
    unsigned char* again = nullptr;
    // Encoding the parsed values again exposes other spellings of the same numbers: r written as
    // 02 02 00 05 comes back as 02 01 05 and no longer matches.
    int n = i2d_DSA_SIG(parsed, &again);
    exact = exact && n > 0 && static_cast<size_t>(n) == signature.size &&
            std::memcmp(again, signature.data, signature.size) == 0;
    // Freed before the result is tested, so both outcomes release the two objects; a null buffer
    // after a failed encoding is accepted.
    OPENSSL_free(again);
    DSA_SIG_free(parsed);
    if (!exact) {
        ClearKitErrors();
        return kKitVerifyFailed;
    }
    // Returns 1 for a match and 0 for a signature that does not fit the data; other values are
    // errors of the operation itself and are reported as such.
    int r = EVP_DigestVerifyFinal(ctx_, signature.data, signature.size);
    if (r == 1) return kKitOK;
    if (r == 0) {
        ClearKitErrors();
        return kKitVerifyFailed;
    }
    return TakeKitError();
}

} // namespace HxCrypt::BSafe
