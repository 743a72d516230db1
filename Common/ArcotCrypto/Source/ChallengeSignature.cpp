// The signature of a signing-server challenge with a card's protected key.
#include "ArcotCrypto/ArcotCryptoException.h"
#include "ArcotCrypto/KeySafe.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/Random.h>
#include <HxCrypt/Algorithms/RawRSA.h>

#include <cstring>

namespace ArcotCrypto {

namespace {

// Handed to the exceptions thrown here as their source name, next to the line number.
const char* const kFile = "ArcotProtectedKey_BSafe";
// Length in octets of a SHA-1 digest, used for the salt as well.
constexpr uint32_t kHashLength = 20;
// In octets. It keeps the unsigned lengths in Sign from wrapping: with k = 64, dbLength is 43 and
// k - 2 * kHashLength - 1 is 23.
constexpr uint32_t kMinModulus = 64;
constexpr int kMaxDraws = 10000;

// Being noreturn, it lets the readers below go straight on after a failed test. The line reported
// is the one in this function, whichever test failed.
[[noreturn]] void Malformed() {
    throw HxUtil::SimpleException(BER::kDecodeError, kFile, __LINE__);
}

// A DER reader over the unmasked key that copies nothing out of the wiped buffer: each
// element is a view into it.
struct KeyReader {
    const uint8_t* p;
    size_t left;

    // The contents of the next element, which must have the identifier octet tag.
    KeyReader Take(uint8_t tag) {
        // Two octets, tag and length, must be there before p[1] is read.
        if (left < 2 || p[0] != tag) Malformed();
        size_t length = p[1], header = 2;
        // Long form: the low seven bits count the length octets that follow. For 82 01 0A, octets
        // is 2, length becomes 0x010A = 266 and header 4. A count of 0, the indefinite form, is
        // refused.
        if (length & 0x80) {
            const size_t octets = length & 0x7F;
            if (octets == 0 || octets > 4 || left < 2 + octets) Malformed();
            length = 0;
            for (size_t i = 0; i < octets; ++i)
                length = (length << 8) | p[2 + i];
            header += octets;
        }
        // The tests above guarantee left >= header, so the subtraction cannot wrap. The reader
        // moves on after this test has passed, so it stays within the buffer.
        if (left - header < length) Malformed();
        KeyReader inner{p + header, length};
        p += header + length;
        left -= header + length;
        return inner;
    }
    bool Empty() const { return left == 0; }
    // Without leading zero octets.
    HxUtil::CConstMem Unsigned() const {
        // A value made up of zeros gives an empty view, which Sign then refuses by its size.
        size_t i = 0;
        while (i < left && p[i] == 0)
            ++i;
        return HxUtil::CConstMem(p + i, static_cast<uint32_t>(left - i));
    }
};

// Compared with the contents of the identifier element, so it holds neither tag nor length octet.
const uint8_t kAlgorithm[] = {0x60, 0x86, 0x48, 0x01, 0x86, 0xF9, 0x46, 0x09, 0x02, 0x00};
// SEQUENCE { SEQUENCE { 1.3.14.3.2.26, NULL }, OCTET STRING (20 octets) }
const uint8_t kSha1DigestInfo[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                   0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};

// Hashes the parts in the order given as one continuous message.
HxUtil::CMemBlob Sha1(std::initializer_list<HxUtil::CConstMem> parts) {
    HxCrypt::CDigestContext ctx(HxCrypt::SHA1AlgorithmID());
    for (const HxUtil::CConstMem& part : parts)
        ctx.update(part);
    return ctx.final();
}

} // namespace

// Unmasks the key, reads n and d from it, builds a salted and masked block below n and raises it
// to d. The three elements are added to out after the signature exists, so a failure before that
// leaves out as it was.
void ArcotProtectedKey::Sign(const HxUtil::IConstMem& challenge, const HxCrypt::CSecData& pin,
                             BER::CSequenceEncoder& out) const {
    UnmaskedKey key;
    // Unmask does not report a wrong PIN; that is the task of CheckPin. Octets garbled by one meet
    // the structure checks below.
    keySafe.Unmask(maskedKey, pin, key);
    KeyReader info = KeyReader{key.data(), key.size()}.Take(0x30);
    const KeyReader version = info.Take(0x02);
    if (version.left != 1 || version.p[0] != 0) throw ArcotCryptoException(0x1500000A, kFile, __LINE__);
    KeyReader algorithm = info.Take(0x30);
    const KeyReader oid = algorithm.Take(0x06);
    if (oid.left != sizeof kAlgorithm || std::memcmp(oid.p, kAlgorithm, sizeof kAlgorithm) != 0)
        throw ArcotCryptoException(0x1500000B, kFile, __LINE__);
    if (algorithm.Take(0x05).left != 0 || !algorithm.Empty()) Malformed();
    // The octet string wraps a second SEQUENCE, with the modulus first and the secret exponent
    // next. Both are views into key, which must therefore outlive their last use.
    KeyReader rsa = info.Take(0x04).Take(0x30);
    const HxUtil::CConstMem n = rsa.Take(0x02).Unsigned();
    const HxUtil::CConstMem d = rsa.Take(0x02).Unsigned();
    const uint32_t k = n.Size();
    // The size test comes first, so the last octet is read from a modulus known not to be empty.
    // An even modulus is refused.
    if (k < kMinModulus || (n.Data()[k - 1] & 1) == 0)
        throw ArcotCryptoException(0x1500000A, kFile, __LINE__);

    // The 15 prefix octets and the 20 of the digest make 35, and these 35 take the place of the
    // message in the salted hash below.
    HxUtil::CMemBlob digestInfo(kSha1DigestInfo, sizeof kSha1DigestInfo);
    digestInfo.Append(Sha1({HxUtil::CConstMem(challenge.Data(), challenge.Size())}));
    const uint8_t zeros[8] = {};
    // The block is dbLength octets, the hash and one trailer octet: for k = 128 that is 107 + 20 +
    // 1.
    const uint32_t dbLength = k - kHashLength - 1;
    // Counts the bits in use in the top octet of n, which is not zero because Unsigned stripped
    // such octets: 0x80 gives 8, 0x05 gives 3.
    int significant = 8;
    while (significant > 1 && !(n.Data()[0] & (1u << (significant - 1))))
        --significant;
    for (int draw = 0; draw < kMaxDraws; ++draw) {
        uint8_t salt[kHashLength];
        HxCrypt::generateRandom(salt, kHashLength);
        const HxUtil::CMemBlob h = Sha1({HxUtil::CConstMem(zeros, 8),
                                         HxUtil::CConstMem(digestInfo.Data(), digestInfo.Size()),
                                         HxUtil::CConstMem(salt, kHashLength)});
        const HxUtil::CMemBlob dbMask = ArcotKeySafe::MaskGen(dbLength, h);
        // The candidate is kept when n is greater at the first octet where they differ.
        int order = 0;
        for (uint32_t i = 0; i < k - 2 * kHashLength - 1 && order == 0; ++i)
            order = n.Data()[i] > dbMask.Data()[i] ? 1 : n.Data()[i] < dbMask.Data()[i] ? -1 : 0;
        // An equal or greater prefix means a new salt, and with it a new hash and mask.
        if (order <= 0) continue;
        HxUtil::CMemBlob em(dbMask);
        uint8_t* e = em.MakeUnique();
        // The padding before this octet is zero, so the mask stands there unchanged. For k = 128
        // the separator is at 86, the salt at 87 to 106, the hash at 107 to 126 and 0xBC at 127.
        e[dbLength - kHashLength - 1] ^= 0x01;
        for (uint32_t i = 0; i < kHashLength; ++i)
            e[dbLength - kHashLength + i] ^= salt[i];
        // Clears the top bit in use and those above it: 8 significant bits leave 0x7F, 2 leave
        // 0x01.
        if (significant >= 2) e[0] &= static_cast<uint8_t>(0xFF >> (9 - significant));
        em.Append(h);
        em.Append(static_cast<uint8_t>(0xBC));
        // The octet of the 0x01 separator is not covered by the test above.
        if (std::memcmp(em.Data(), n.Data(), k) >= 0) continue;
        const HxUtil::CMemBlob signature = HxCrypt::rawRSASecretExponent(n, d, em);
        BER::addToConstructed(out, BER::newOctetStringEncoder(challenge));
        BER::addToConstructed(
            out, BER::newFlatSequence({BER::newOIDEncoder(HxCrypt::COID::fromDotted("2.16.840.1.113862.9.2.1")),
                                       BER::newNullEncoder()}));
        BER::addToConstructed(out, BER::newBitStringEncoder(BER::CBitString(signature, 0)));
        return;
    }
    // Reached when kMaxDraws salts gave no usable block, which keeps the loop finite.
    throw ArcotCryptoException(0x15000006, kFile, __LINE__);
}

} // namespace ArcotCrypto
