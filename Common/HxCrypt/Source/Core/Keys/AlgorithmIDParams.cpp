// Parameters of algorithm identifiers.
#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/PKCS12/PasswordIterations.h>
#include <HxUtil/Exception.h>

#include <array>
#include <climits>

namespace HxCrypt {

namespace {
constexpr const char* kFile = "CAlgorithmID";

// An INTEGER as a signed value; values past 63 bits read as INT64_MAX or INT64_MIN.
int64_t ReadSigned(BER::CDecoder& d) {
    // Works on the contents bytes in two's complement: 80 gives -128, while 00 80 gives 128,
    // because the leading zero keeps the sign bit clear.
    const HxUtil::CMemBlob c = d.readIntegerBytes();
    if (c.Size() == 0) return 0;
    const bool negative = c.Data()[0] & 0x80u;
    if (c.Size() > 8) {
        uint32_t i = 0;
        // Skips leading bytes that only repeat the sign. If more than seven remain the result
        // saturates: 00 followed by 80 and seven zero bytes is 2^63, leaves eight bytes, and reads
        // as INT64_MAX.
        while (i < c.Size() && c.Data()[i] == (negative ? 0xFF : 0x00))
            ++i;
        if (c.Size() - i > 7) return negative ? INT64_MIN : INT64_MAX;
    }
    // Starting from all ones for a negative number extends the sign when there are fewer than
    // eight bytes.
    uint64_t v = negative ? ~uint64_t(0) : 0;
    for (uint32_t i = 0; i < c.Size(); ++i)
        v = (v << 8) | c.Data()[i];
    return static_cast<int64_t>(v);
}

// The length has to match exactly; the line argument is the position the exception reports, so
// each caller passes its own.
HxUtil::CMemBlob ReadSized(BER::CDecoder& d, uint32_t size, int line) {
    HxUtil::CMemBlob octets = d.readOctetString();
    if (octets.Size() != size) throw HxUtil::SimpleException(0x2200000au, kFile, line);
    return octets;
}

BER::CEncoderRef Flatten(BER::CSequenceEncoder& seq) {
    BER::CEncoderRef out;
    BER::flattenEncoder(out, seq);
    return out;
}

// RFC 2268: the parameter version of each effective key size below 256.
constexpr std::array<uint8_t, 256> kRC2Versions = {
    0xbd, 0x56, 0xea, 0xf2, 0xa2, 0xf1, 0xac, 0x2a, 0xb0, 0x93, 0xd1, 0x9c, 0x1b, 0x33, 0xfd, 0xd0,
    0x30, 0x04, 0xb6, 0xdc, 0x7d, 0xdf, 0x32, 0x4b, 0xf7, 0xcb, 0x45, 0x9b, 0x31, 0xbb, 0x21, 0x5a,
    0x41, 0x9f, 0xe1, 0xd9, 0x4a, 0x4d, 0x9e, 0xda, 0xa0, 0x68, 0x2c, 0xc3, 0x27, 0x5f, 0x80, 0x36,
    0x3e, 0xee, 0xfb, 0x95, 0x1a, 0xfe, 0xce, 0xa8, 0x34, 0xa9, 0x13, 0xf0, 0xa6, 0x3f, 0xd8, 0x0c,
    0x78, 0x24, 0xaf, 0x23, 0x52, 0xc1, 0x67, 0x17, 0xf5, 0x66, 0x90, 0xe7, 0xe8, 0x07, 0xb8, 0x60,
    0x48, 0xe6, 0x1e, 0x53, 0xf3, 0x92, 0xa4, 0x72, 0x8c, 0x08, 0x15, 0x6e, 0x86, 0x00, 0x84, 0xfa,
    0xf4, 0x7f, 0x8a, 0x42, 0x19, 0xf6, 0xdb, 0xcd, 0x14, 0x8d, 0x50, 0x12, 0xba, 0x3c, 0x06, 0x4e,
    0xec, 0xb3, 0x35, 0x11, 0xa1, 0x88, 0x8e, 0x2b, 0x94, 0x99, 0xb7, 0x71, 0x74, 0xd3, 0xe4, 0xbf,
    0x3a, 0xde, 0x96, 0x0e, 0xbc, 0x0a, 0xed, 0x77, 0xfc, 0x37, 0x6b, 0x03, 0x79, 0x89, 0x62, 0xc6,
    0xd7, 0xc0, 0xd2, 0x7c, 0x6a, 0x8b, 0x22, 0xa3, 0x5b, 0x05, 0x5d, 0x02, 0x75, 0xd5, 0x61, 0xe3,
    0x18, 0x8f, 0x55, 0x51, 0xad, 0x1f, 0x0b, 0x5e, 0x85, 0xe5, 0xc2, 0x57, 0x63, 0xca, 0x3d, 0x6c,
    0xb4, 0xc5, 0xcc, 0x70, 0xb2, 0x91, 0x59, 0x0d, 0x47, 0x20, 0xc8, 0x4f, 0x58, 0xe0, 0x01, 0xe2,
    0x16, 0x38, 0xc4, 0x6f, 0x3b, 0x0f, 0x65, 0x46, 0xbe, 0x7e, 0x2d, 0x7b, 0x82, 0xf9, 0x40, 0xb5,
    0x1d, 0x73, 0xf8, 0xeb, 0x26, 0xc7, 0x87, 0x97, 0x25, 0x54, 0xb1, 0x28, 0xaa, 0x98, 0x9d, 0xa5,
    0x64, 0x6d, 0x7a, 0xd4, 0x10, 0x81, 0x44, 0xef, 0x49, 0xd6, 0xae, 0x2e, 0xdd, 0x76, 0x5c, 0x2f,
    0xa7, 0x1c, 0xc9, 0x09, 0x69, 0x9a, 0x83, 0xcf, 0x29, 0x39, 0xb9, 0xe9, 0x4c, 0xff, 0x43, 0xab,
};
} // namespace

// --- NULL ---

void NullParams::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    // There is no value to keep; the read just has to succeed.
    d.readNull();
}

// --- IV ---

template <uint32_t N> IVParams<N>::IVParams(const HxUtil::IConstMem& bytes, bool raw) {
    // Raw bytes become the IV as they are, at the length the caller gives. Otherwise the input is
    // a DER OCTET STRING that must hold exactly N octets.
    if (raw) {
        iv_ = HxUtil::CMemBlob(bytes, 64);
        return;
    }
    BER::CDecoder d(bytes);
    iv_ = ReadSized(d, N, 134);
}

template <uint32_t N> void IVParams<N>::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    iv_ = ReadSized(d, N, 146);
}

// The member templates are defined in this source file, so other sources can link only against the
// sizes instantiated here. A further IV length needs its own line.
template class IVParams<8>;
template class IVParams<16>;

// --- RC2 ---

uint32_t RC2Params::versionOf(uint32_t bits) {
    // Sizes from 256 bits up are their own version number, so 256 stays 256. Smaller sizes go
    // through the table, whose results are all below 256, so the two ranges cannot be confused.
    return bits < 256 ? kRC2Versions[bits] : bits;
}

// The inverse of versionOf, found by searching the table. It gives one answer because no value
// occurs twice there; an edit that repeats a value would break the round trip.
uint32_t RC2Params::keyBitsOf(uint32_t version) {
    if (version > 255) return version;
    for (uint32_t bits = 0; bits < 256; ++bits)
        if (kRC2Versions[bits] == version) return bits;
    return version; // not reached: the table is a permutation
}

RC2Params::RC2Params(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    const int64_t version = ReadSigned(d);
    // ReadSigned saturates instead of failing, so an oversized version arrives as INT64_MAX and is
    // refused here, before the cast to 32 bits.
    if (version <= 0 || version > INT32_MAX) throw HxUtil::SimpleException(0x10000008u, kFile, 79);
    effectiveKeyBits_ = keyBitsOf(static_cast<uint32_t>(version));
    iv_ = ReadSized(d, 8, 87);
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
}

BER::CEncoderRef RC2Params::encode() const {
    BER::CSequenceEncoder seq;
    BER::newSequenceEncoder(seq);
    // The object stores the effective key bits, while the encoding carries the version, so the
    // size is converted on the way out and back in the constructor.
    BER::addToConstructed(seq, BER::newIntegerEncoder(versionOf(effectiveKeyBits_)));
    BER::addToConstructed(seq, BER::newOctetStringEncoder(iv_));
    return Flatten(seq);
}

void RC2Params::decode(const HxUtil::IConstMem& der) {
    // Parsing into a fresh object means that malformed input throws before either member has
    // changed.
    RC2Params fresh(der);
    effectiveKeyBits_ = fresh.effectiveKeyBits_;
    iv_.Swap(fresh.iv_);
}

// --- PBE ---

BasePBEParams::BasePBEParams(uint32_t saltLength, int32_t iterations)
    : salt_(RandomBlob(saltLength)), iterations_(iterations) {}

BasePBEParams::BasePBEParams(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    salt_ = d.readOctetString();
    const int64_t iterations = ReadSigned(d);
    // Zero and negative counts are refused first, so the conversion to uint64_t below cannot turn
    // a negative count into a huge one.
    if (iterations <= 0) throw HxUtil::SimpleException(0x10000001u, kFile, 138);
    // The count is checked at its full 64-bit width; after the cast on the next line the high bits
    // would be gone.
    requireIterationCount(uint64_t(iterations));
    iterations_ = static_cast<int32_t>(iterations);
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
}

BER::CEncoderRef BasePBEParams::encode() const {
    BER::CSequenceEncoder seq;
    BER::newSequenceEncoder(seq);
    BER::addToConstructed(seq, BER::newOctetStringEncoder(salt_));
    BER::addToConstructed(seq, BER::newIntegerEncoder(iterations_));
    return Flatten(seq);
}

void BasePBEParams::swap(BasePBEParams& other) {
    salt_.Swap(other.salt_);
    std::swap(iterations_, other.iterations_);
}

PKCS5PBEParams::PKCS5PBEParams(const HxUtil::IConstMem& der) : BasePBEParams(der) {
    // The base constructor accepts a salt of any length; this scheme requires eight octets, so the
    // check follows the parse.
    if (salt().Size() != 8) throw HxUtil::SimpleException(0x10000008u, kFile, 294);
}

void PKCS5PBEParams::decode(const HxUtil::IConstMem& der) {
    // The fresh object runs the salt check as well, so parameters that fail it never reach this
    // object.
    PKCS5PBEParams fresh(der);
    swap(fresh);
}

void PKCS12PBEParams::decode(const HxUtil::IConstMem& der) {
    // Same pattern as the PKCS5 variant: parse fully, then exchange salt and iteration count
    // together.
    PKCS12PBEParams fresh(der);
    swap(fresh);
}

} // namespace HxCrypt
