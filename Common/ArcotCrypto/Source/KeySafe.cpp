// The key safe and the PIN-protected private key.
#include "ArcotCrypto/KeySafe.h"

#include "ArcotCrypto/ArcotCryptoException.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/PKCS12/PasswordIterations.h>
#include <HxUtil/Text.h>

#include <climits>
#include <cstring>

namespace ArcotCrypto {

namespace {

// The refusals that stored data and a wrong PIN meet carry the fixed lines their reports name.
const char* const kFile = "ArcotKeySafe";
// The position in this table is the value of algorithm: 0 seeds the mask with the PIN, 1 with the
// stored PIN check. Parse and Encode both depend on the order.
const char* const kAlgorithms[2] = {"2.16.840.1.113862.9.1.1", "2.16.840.1.113862.9.1.2"};

int32_t ReadSigned(BER::CDecoder& d) {
    // Two's complement contents, at most 4 octets wide after sign extension.
    const HxUtil::CMemBlob bytes = d.readIntegerBytes();
    // Starting from -1 extends the sign: FF 7F goes from -1 over -1 to -129. Empty contents give
    // 0.
    int64_t v = bytes.Size() && (bytes.Data()[0] & 0x80) ? -1 : 0;
    for (uint32_t i = 0; i < bytes.Size(); ++i) {
        // The shift is done unsigned because v may be negative. Testing the range after each octet
        // accepts redundant leading octets of any number and keeps v far from overflowing 64 bits.
        v = static_cast<int64_t>(static_cast<uint64_t>(v) << 8) | bytes.Data()[i];
        if (v > INT32_MAX || v < INT32_MIN) throw HxUtil::SimpleException(BER::kDecodeError, kFile, __LINE__);
    }
    return static_cast<int32_t>(v);
}

// The PIN's bytes in a buffer wiped when released.
UnmaskedKey PlainPin(const HxCrypt::CSecData& pin) {
    HxUtil::CMemBlob plain = pin.getData();
    // The copy has to be taken before the next line wipes the source.
    UnmaskedKey bytes(plain.Data(), plain.Size());
    if (plain.Size()) HxUtil::Cleanse(plain.MakeUnique(), plain.Size());
    return bytes;
}

HxUtil::CMemBlob Sha1(const HxUtil::IConstMem& bytes) {
    HxCrypt::CDigestContext ctx(HxCrypt::SHA1AlgorithmID());
    ctx.update(bytes);
    return ctx.final();
}

} // namespace

// Reads the algorithm identifier and a SEQUENCE of safe octets, iteration count, PIN check, mask
// length and mask offset. Members are set as they are read, so after an exception the object is
// partly filled and must not be used.
void ArcotKeySafe::Parse(const HxUtil::CMemBlob& der) {
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    const HxCrypt::COID oid = d.readOID();
    if (oid == HxCrypt::COID::fromDotted(kAlgorithms[0]))
        algorithm = 0;
    else if (oid == HxCrypt::COID::fromDotted(kAlgorithms[1]))
        algorithm = 1;
    else
        throw ArcotCryptoException(0x15000003, kFile, 58);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    safeOctets = d.readOctetString();
    hashIterations = ReadSigned(d);
    // A count that would hold the viewer in the check for minutes is malformed data.
    if (hashIterations > 0 && static_cast<uint64_t>(hashIterations) > HxCrypt::kMaxPasswordIterations)
        throw ArcotCryptoException(0x15000005, kFile, __LINE__);
    // The PIN check comes in two forms, told apart by the tag: an INTEGER holds a checksum, a BIT
    // STRING a hash.
    if (d.currentRecord().number == BER::kTagInteger) {
        const int32_t v = ReadSigned(d);
        // The value must lie in 0x0B00 to 0x0BFF. For 0x0B07 the stored check is the single octet
        // 7.
        if ((v >> 8) != 11) throw ArcotCryptoException(0x15000004, kFile, 76);
        const uint8_t low = static_cast<uint8_t>(v & 0xFF);
        pinCheck = BER::CBitString(HxUtil::CMemBlob(&low, 1), 0);
        // The value -1 marks the checksum form for CheckPin and Encode; a bit string sets its
        // length here, with 0 for no check.
        pinCheckBits = -1;
    } else {
        pinCheck = d.readBitString();
        pinCheckBits = static_cast<int32_t>(pinCheck.bitLength());
    }
    maskBitLength = ReadSigned(d);
    maskBitOffset = ReadSigned(d);
    // Unmask converts both numbers to unsigned, so a negative one must not get past this point.
    if (maskBitLength < 0 || maskBitOffset < 0) throw ArcotCryptoException(0x15000005, kFile, 99);
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
}

// Writes what Parse reads, in the same order. The caller passes outer as a newly begun sequence;
// it receives the identifier and the inner sequence and is returned flattened.
BER::CEncoderRef ArcotKeySafe::Encode(BER::CSequenceEncoder& outer) const {
    BER::CEncoderRef check;
    if (pinCheckBits != -1) {
        check = BER::newBitStringEncoder(pinCheck);
    } else {
        const int64_t low = pinCheck.bytes().Size() ? pinCheck.bytes().Data()[0] : 0;
        // Puts back the upper octet that Parse removed, so a check of 7 becomes 0x0B07 again.
        check = BER::newIntegerEncoder(0x0B00 | low);
    }
    BER::CEncoderRef inner = BER::newFlatSequence(
        {BER::newOctetStringEncoder(safeOctets), BER::newIntegerEncoder(hashIterations), check,
         BER::newIntegerEncoder(maskBitLength), BER::newIntegerEncoder(maskBitOffset)});
    BER::addToConstructed(outer, BER::newOIDEncoder(HxCrypt::COID::fromDotted(kAlgorithms[algorithm == 0 ? 0 : 1])));
    BER::addToConstructed(outer, inner);
    BER::CEncoderRef flat;
    BER::flattenEncoder(flat, outer);
    return flat;
}

// Returns normally when the PIN matches or no check is stored, and throws 0x15000009 when it does
// not match.
void ArcotKeySafe::CheckPin(const HxCrypt::CSecData& pin) const {
    if (pinCheckBits == 0) return;
    // A bit string whose bits are all unused also counts as no check.
    if (pinCheck.bytes().Size() * 8u == pinCheck.unusedBits()) return;
    const UnmaskedKey bytes = PlainPin(pin);
    HxUtil::CMemBlob computed;
    if (pinCheckBits == -1) {
        uint32_t s = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const int b = static_cast<uint8_t>(bytes.data()[i]);
            const uint32_t digit = static_cast<uint32_t>(b >= 0x30 ? b - 0x30 : 0x30 - b) % 10;
            // Each digit plus one is multiplied by a weight that runs from 1 to 10 and starts
            // over, modulo 11. For the PIN 1234, s goes 2, 8, 9, 7. Other characters count by
            // their distance from 0x30, modulo 10.
            s = (s + (digit + 1) * ((i % 10) + 1)) % 11;
        }
        const uint8_t sum = static_cast<uint8_t>(s);
        computed = HxUtil::CMemBlob(&sum, 1);
    } else if (hashIterations != 0) {
        // The count includes this first hash, so 1 means a single SHA-1. With a count of 0,
        // computed stays empty and the comparison below fails.
        HxUtil::CMemBlob h = Sha1(HxUtil::CConstMem(bytes.data(), static_cast<uint32_t>(bytes.size())));
        for (int32_t i = 1; i < hashIterations; ++i)
            h = Sha1(h);
        computed = h;
    }
    // Sizes must agree before the octets are compared, so a hash check has to be exactly 20 whole
    // octets.
    const bool equal = pinCheck.unusedBits() == 0 && pinCheck.bytes().Size() == computed.Size() &&
                       (computed.Size() == 0 ||
                        std::memcmp(pinCheck.bytes().Data(), computed.Data(), computed.Size()) == 0);
    if (!equal) throw ArcotCryptoException(0x15000009, kFile, 154);
}

// Joins the SHA-1 digests of the seed followed by a counter from 0 and cuts the result to length.
// For 107 octets it makes six blocks, 120 octets, and drops 13. Sign uses it for its padding,
// Unmask for the key.
HxUtil::CMemBlob ArcotKeySafe::MaskGen(uint32_t length, const HxUtil::IConstMem& seed) {
    HxUtil::CMemBlob t;
    for (uint32_t j = 0; t.Size() < length; ++j) {
        HxCrypt::CDigestContext ctx(HxCrypt::SHA1AlgorithmID());
        ctx.update(seed);
        ctx.updateUInt32(j);
        t.Append(ctx.final());
    }
    t.SetLength(length);
    return t;
}

// Copies the masked key to out and XORs a mask over the bits from maskBitOffset for maskBitLength,
// counted from the top bit of the first octet. Applying it twice with the same PIN restores the
// input.
void ArcotKeySafe::Unmask(const HxUtil::IConstMem& masked, const HxCrypt::CSecData& pin,
                          UnmaskedKey& out) const {
    out.Assign(masked.Data(), masked.Size());
    if (maskBitLength == 0) return;
    // Kept in a variable because seed is a view into it until MaskGen has run.
    const UnmaskedKey pinBytes = algorithm == 0 ? PlainPin(pin) : UnmaskedKey();
    const HxUtil::CConstMem seed =
        algorithm == 0 ? HxUtil::CConstMem(pinBytes.data(), static_cast<uint32_t>(pinBytes.size()))
                       : HxUtil::CConstMem(pinCheck.bytes().Data(), pinCheck.bytes().Size());
    // Both numbers may be near the 32-bit limit, so they are added in 64 bits. Offset 12 and
    // length 9 give end 21, first 1 and count 2.
    const uint64_t end = static_cast<uint64_t>(maskBitOffset) + static_cast<uint64_t>(maskBitLength);
    const uint32_t first = static_cast<uint32_t>(maskBitOffset / 8);
    const uint32_t count = static_cast<uint32_t>((end + 7) / 8) - first;
    // Must precede the XOR loop, which writes to out without further tests.
    if (static_cast<uint64_t>(first) + count > out.size())
        throw ArcotCryptoException(0x15000005, kFile, __LINE__);
    HxUtil::CMemBlob mask = MaskGen(count, seed);
    uint8_t* m = mask.MakeUnique();
    // The mask's outer octets are trimmed so that neighbouring key bits survive. In the example
    // the first keeps 0x0F, bits 12 to 15, and the last 0xF8, bits 16 to 20.
    m[0] &= static_cast<uint8_t>(0xFF >> (maskBitOffset % 8));
    const uint8_t t = static_cast<uint8_t>(0xFF >> (end % 8));
    // When the range ends on an octet boundary, t is 0xFF and the last octet is needed whole;
    // clearing with ~t would empty it.
    if (t != 0xFF) m[count - 1] &= static_cast<uint8_t>(~t);
    uint8_t* r = out.data();
    for (uint32_t i = 0; i < count; ++i)
        r[first + i] ^= m[i];
    // Whoever has the mask and the masked key has the plain key, so the mask is wiped too.
    HxUtil::Cleanse(m, count);
}

// Opens the context tag n and reads the key safe, then the masked key. The safe is parsed first
// because its bit range is tested against the key's size afterwards.
void ArcotProtectedKey::Parse(const HxUtil::CMemBlob& der, uint32_t n) {
    BER::CDecoder d(der);
    d.beginConstructed(BER::kContext, n);
    keySafe.Parse(d.readEncoded());
    maskedKey = d.readOctetString();
    d.endConstructed(BER::kContext, n);
    // The range must lie within the masked key (sums in 64 bits).
    const uint64_t end = static_cast<uint64_t>(keySafe.maskBitOffset) +
                         static_cast<uint64_t>(keySafe.maskBitLength);
    const uint64_t bits = static_cast<uint64_t>(maskedKey.Size()) * 8;
    // A range may end exactly at the last bit: 64 octets allow an end of 512 but not 513.
    if (keySafe.maskBitLength > 0 ? end > bits : static_cast<uint64_t>(keySafe.maskBitOffset) > bits)
        throw ArcotCryptoException(0x15000005, "ArcotKeySafe", __LINE__);
}

// The result is a plain SEQUENCE, whereas Parse opens the context tag n, so it needs that tag
// before Parse can read it.
HxUtil::CMemBlob ArcotProtectedKey::Encode() const {
    BER::CSequenceEncoder safe;
    BER::newSequenceEncoder(safe);
    return BER::encodeToBlob(
        BER::newFlatSequence({keySafe.Encode(safe), BER::newOctetStringEncoder(maskedKey)}));
}

} // namespace ArcotCrypto
