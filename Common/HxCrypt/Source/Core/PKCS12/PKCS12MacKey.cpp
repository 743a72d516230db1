// The PKCS#12 key derivation over the digest a file's MAC names.
#include <HxCrypt/PKCS12/PKCS12MacKey.h>

#include "BSafe/SecureBuffer.h"
#include "BlobWipe.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/PKCS12/PasswordIterations.h>

#include <cstring>

namespace HxCrypt {
namespace {

// The input repeated and cut to the next multiple of v bytes at or above its length.
void AppendStretched(BSafe::SecureBuffer& out, size_t at, const HxUtil::IConstMem& in, size_t v) {
    const uint32_t n = in.Size();
    if (n == 0) return;
    const size_t len = (size_t(n) + v - 1) / v * v;
    const auto* src = static_cast<const uint8_t*>(in.Data());
    for (size_t i = 0; i < len; ++i)
        out[at + i] = src[i % n];
}

} // namespace

HxUtil::CMemBlob pkcs12DeriveKeyWith(const CAlgorithmID& digest, const HxUtil::IConstMem& salt,
                                     const HxUtil::IConstMem& password, uint32_t iterations,
                                     uint32_t n, uint8_t id) {
    requireIterationCount(iterations);
    HxUtil::CMemBlob result;
    if (n == 0) return result;
    CDigestContext hash(digest);
    const size_t u = hash.digestSize(), v = hash.blockSize();
    const size_t sLen = (salt.Size() + v - 1) / v * v, pLen = (password.Size() + v - 1) / v * v;
    BSafe::SecureBuffer d(v), i(sLen + pLen), a(u), b(v);
    std::memset(d.data(), id, v);
    AppendStretched(i, 0, salt, v);
    AppendStretched(i, sLen, password, v);

    const size_t blocks = (n + u - 1) / u;
    BSafe::SecureBuffer out(blocks * u);
    for (size_t block = 0; block < blocks; ++block) {
        hash.update(HxUtil::CConstMem(d.data(), uint32_t(v)));
        hash.update(HxUtil::CConstMem(i.data(), uint32_t(i.size())));
        // The further rounds run in the one context, each digest written over the value.
        HxUtil::CMemBlob value = hash.final();
        if (iterations > 1) hash.digestRounds(value, iterations - 1);
        std::memcpy(a.data(), value.Data(), u);
        WipeBlob(value);
        std::memcpy(out.data() + block * u, a.data(), u);
        if (block + 1 == blocks) break;

        // I_j = (I_j + B + 1) mod 2^(8v) for every v-byte block of I.
        for (size_t k = 0; k < v; ++k)
            b[k] = a[k % u];
        for (size_t j = 0; j < i.size(); j += v) {
            unsigned carry = 1;
            for (size_t k = v; k-- > 0;) {
                carry += unsigned(i[j + k]) + b[k];
                i[j + k] = uint8_t(carry);
                carry >>= 8;
            }
        }
    }
    result = HxUtil::CMemBlob(out.data(), n);
    return result;
}

} // namespace HxCrypt
