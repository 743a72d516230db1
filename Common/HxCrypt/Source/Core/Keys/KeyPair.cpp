/*
 * Generates RSA and DSA key pairs and builds public keys from their raw numbers. Each path fills a
 * KitKey, checks the kit's result, exports the key in encoded form and constructs the library's
 * key object from those bytes.
 */
#include <HxCrypt/Keys/KeyPair.h>

#include "BSafe/KitKey.h"
#include "BSafe/OperationGuard.h"
#include "CryptRows.h"

#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/Random.h>

#include <vector>

namespace HxCrypt {

using namespace BSafe;

namespace {

// Used when the caller asks for 0 bits.
constexpr uint32_t kDefaultBits = 1024;
constexpr uint32_t kMaxBits = 2048;
// The back end refuses RSA moduli below 512 bits, so they are refused here as a key size.
constexpr uint32_t kMinRSABits = 512;
constexpr uint32_t kMinDSABits = 512;

// Hands on the memory's own pointer, so m has to stay alive while the range is in use.
ByteRange Range(const HxUtil::IConstMem& m) {
    return {static_cast<const uint8_t*>(m.Data()), m.Size()};
}

CPublicKey PublicKeyOf(const KitKey& kit) {
    std::vector<uint8_t> der;
    CheckKit(kit.GetSubjectPublicKeyInfo(der), __LINE__);
    return CPublicKey(HxUtil::CConstMem(der.data(), uint32_t(der.size())));
}

CPrivateKey PrivateKeyOf(const KitKey& kit) {
    // The private encoding is held in a SecureBuffer, unlike the public one, which uses an
    // ordinary vector.
    SecureBuffer der;
    CheckKit(kit.GetPrivateKeyInfo(der), __LINE__);
    return CPrivateKey(HxUtil::CConstMem(der.data(), uint32_t(der.size())));
}

} // namespace

CKeyPair generateKeyPair(const COID& keyAlgorithm, uint32_t bits) {
    return GuardOperation(
        0x21000017, __LINE__,
        CKeyPair{CPublicKey(HxUtil::CConstMem()), CPrivateKey(HxUtil::CConstMem())}, [&] {
            const bool rsa = keyAlgorithm.is(OIDRow::kRsaEncryption);
            RequireLayer(rsa || keyAlgorithm.is(OIDRow::kIdDsa), 0x22000005, __LINE__);
            ensureRandomGenerator();
            // Zero has to be replaced before the range check, which it would otherwise fail.
            if (bits == 0) bits = kDefaultBits;
            // Both limits are inclusive: 512 and 2048 pass, 511 and 2049 do not.
            RequireLayer(bits >= (rsa ? kMinRSABits : kMinDSABits) && bits <= kMaxBits, 0x22000007,
                         __LINE__);
            KitKey kit;
            CheckKit(rsa ? kit.GenerateRSA(bits) : kit.GenerateDSA(bits), __LINE__);
            return CKeyPair{PublicKeyOf(kit), PrivateKeyOf(kit)};
        });
}

CPublicKey makeRSAPublicKey(const HxUtil::IConstMem& modulus, const HxUtil::IConstMem& exponent) {
    KitKey kit;
    CheckKit(kit.SetRSAPublic(Range(modulus), Range(exponent)), __LINE__);
    return PublicKeyOf(kit);
}

// The seed and counter are handed to the kit along with p, q, g and y.
CPublicKey makeDSAPublicKey(const HxUtil::IConstMem& p, const HxUtil::IConstMem& q,
                            const HxUtil::IConstMem& g, const HxUtil::IConstMem& y,
                            const HxUtil::IConstMem& seed, uint32_t counter) {
    KitKey kit;
    CheckKit(kit.SetDSAPublic(Range(p), Range(q), Range(g), Range(y), Range(seed), counter),
             __LINE__);
    return PublicKeyOf(kit);
}

} // namespace HxCrypt
