/*
 * Derives n bytes from a salt, a password and an id byte with iterated SHA-1, as PKCS #12
 * describes. Salt and password are stretched and laid end to end in one buffer, which is hashed
 * behind a block of id bytes for 20 bytes of output a round. Between rounds the last digest is
 * added into that buffer, so rounds must run in order.
 */
#include <HxCrypt/PKCS12KDF.h>

#include "BSafe/SecureBuffer.h"
#include "BlobWipe.h"

#include <HxCrypt/AlgorithmID.h>
#include <HxCrypt/DigestContext.h>

#include <cstring>

namespace HxCrypt {
namespace {

constexpr uint32_t kU = 20; // SHA-1 output
constexpr uint32_t kV = 64; // SHA-1 block

// The input repeated and cut to the next multiple of 64 bytes at or above its length.
void AppendStretched(BSafe::SecureBuffer& out, size_t at, const HxUtil::IConstMem& in) {
    const uint32_t n = in.Size();
    if (n == 0) return;
    // Rounds up to whole blocks: 20 bytes give 64, and 65 give 128. Stretched must use the same
    // formula, as it sizes the buffer written here.
    const size_t len = (size_t(n) + kV - 1) / kV * kV;
    const auto* src = static_cast<const uint8_t*>(in.Data());
    for (size_t i = 0; i < len; ++i)
        out[at + i] = src[i % n];
}

size_t Stretched(uint32_t n) {
    return (size_t(n) + kV - 1) / kV * kV;
}

} // namespace

HxUtil::CMemBlob pkcs12DeriveKey(const HxUtil::IConstMem& salt, const HxUtil::IConstMem& password,
                                 uint32_t iterations, uint32_t n, uint8_t id) {
    HxUtil::CMemBlob result;
    if (n == 0) return result;
    const size_t sLen = Stretched(salt.Size()), pLen = Stretched(password.Size());
    BSafe::SecureBuffer d(kV), i(sLen + pLen), a(kU), b(kV);
    std::memset(d.data(), id, kV);
    AppendStretched(i, 0, salt);
    AppendStretched(i, sLen, password);

    // For n = 24 this is 2 blocks, 40 bytes, cut to 24 at the end.
    const uint32_t blocks = (n + kU - 1) / kU;
    BSafe::SecureBuffer out(size_t(blocks) * kU);
    CDigestContext sha1(SHA1AlgorithmID());
    for (uint32_t block = 0; block < blocks; ++block) {
        sha1.update(HxUtil::CConstMem(d.data(), kV));
        sha1.update(HxUtil::CConstMem(i.data(), uint32_t(i.size())));
        HxUtil::CMemBlob digest = sha1.final();
        // Starts at 1 because the first hash is already done; 0 and 1 iterations give the same
        // result.
        for (uint32_t r = 1; r < iterations; ++r) {
            sha1.update(digest);
            HxUtil::CMemBlob next = sha1.final();
            digest.Swap(next);
            WipeBlob(next);
        }
        std::memcpy(a.data(), digest.Data(), kU);
        WipeBlob(digest);
        std::memcpy(out.data() + size_t(block) * kU, a.data(), kU);
        if (block + 1 == blocks) break;

        // I_j = (I_j + B + 1) mod 2^512 for every 64-byte block of I.
        for (uint32_t k = 0; k < kV; ++k)
            b[k] = a[k % kU];
        for (size_t j = 0; j < i.size(); j += kV) {
            // The starting carry is the + 1. Bytes are added from the last to the first, and the
            // carry left at the end is dropped, which is the modulus.
            unsigned carry = 1;
            for (int k = int(kV) - 1; k >= 0; --k) {
                carry += unsigned(i[j + size_t(k)]) + b[size_t(k)];
                i[j + size_t(k)] = uint8_t(carry);
                carry >>= 8;
            }
        }
    }
    result = HxUtil::CMemBlob(out.data(), n);
    return result;
}

} // namespace HxCrypt
