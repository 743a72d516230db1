// Tag and length codecs and the BIT STRING value.
#include <HxCrypt/BER/BitString.h>
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Tag.h>
#include <HxUtil/Exception.h>

namespace BER {

namespace {

// Reads and writes the two parts of a BER header, tag and length, and implements the bit string
// value with its bit operations. The read methods return how many octets they used, so a caller
// can place the length right after the tag, and the encodedSize methods mirror the branches of
// write. Bit strings keep whole octets plus a count of unused low bits in the last one. Changes
// that may leave trailing zeros end in normalize, which recomputes that count.
constexpr const char* kFile = "BER_Common";

[[noreturn]] void Fail(int line, uint32_t code = kDecodeError) {
    throw HxUtil::SimpleException(code, kFile, line);
}

// The fewest octets that hold v (at least 1).
uint32_t OctetsOf(uint32_t v) {
    uint32_t n = 1;
    // The bound on n also keeps the shift below 32, where it would be undefined.
    while (n < 4 && (v >> (8 * n)) != 0)
        ++n;
    return n;
}

// The base-128 digits of v (at least 1).
uint32_t DigitsOf(uint32_t v) {
    uint32_t n = 1;
    while (n < 5 && (v >> (7 * n)) != 0)
        ++n;
    return n;
}

} // namespace

uint32_t CType::read(const HxUtil::IConstMem& bytes) {
    const uint32_t size = bytes.Size();
    if (size < 1) Fail(83);
    const uint8_t* b = bytes.Data();
    // Class and form stay at their bit positions in the lead octet, so write can simply OR them
    // together.
    tagClass = b[0] & 0xC0u;
    form = b[0] & 0x20u;
    number = b[0] & 0x1Fu;
    if (number < 31) return 1;
    number = 0;
    for (uint32_t i = 1;; ++i) {
        // At most five digits may follow the lead octet, and running out of input in the middle of
        // a number fails as well.
        if (i >= size || i > 5) Fail(96);
        number = (number << 7) | (b[i] & 0x7Fu);
        if (!(b[i] & 0x80u)) return i + 1;
    }
}

void CType::write(HxUtil::CMemBlob& out) const {
    const uint8_t lead = static_cast<uint8_t>(tagClass | form);
    if (number <= 30) {
        out.Append(static_cast<uint8_t>(lead | number));
        return;
    }
    out.Append(static_cast<uint8_t>(lead | 0x1Fu));
    // Digits go out highest first, with the top bit set on all but the last. Number 200 takes two:
    // 0x81, then 0x48, and read gets back 1 * 128 + 72.
    for (uint32_t d = DigitsOf(number); d-- > 0;) {
        uint8_t digit = (number >> (7 * d)) & 0x7Fu;
        out.Append(static_cast<uint8_t>(d ? digit | 0x80u : digit));
    }
}

uint32_t CType::encodedSize() const {
    return number <= 30 ? 1 : 1 + DigitsOf(number);
}

uint32_t CLength::read(const HxUtil::IConstMem& bytes) {
    const uint32_t size = bytes.Size();
    if (size < 1) Fail(156);
    const uint8_t* b = bytes.Data();
    if (b[0] < 0x80u) {
        length = b[0];
        return 1;
    }
    const uint32_t n = b[0] & 0x7Fu;
    // More than four length octets would not fit the 32-bit value; the second test keeps the loop
    // inside the input.
    if (n >= 5 || n + 1 > size) Fail(161);
    if (n == 0) {
        length = kIndefinite;
        return 1;
    }
    uint32_t v = 0;
    for (uint32_t i = 1; i <= n; ++i)
        v = (v << 8) | b[i];
    // No element of an input held in memory can be this long; taking it as the indefinite
    // form would misread the element.
    if (v == kIndefinite) Fail(161);
    length = v;
    return n + 1;
}

void CLength::write(HxUtil::CMemBlob& out) const {
    if (length < 0x80u) {
        out.Append(static_cast<uint8_t>(length));
        return;
    }
    // Must come before the long form, which would otherwise write the marker value as a real
    // length.
    if (indefinite()) {
        out.Append(static_cast<uint8_t>(0x80u));
        return;
    }
    // A length of 300 is written as 0x82 0x01 0x2C: two octets follow, 1 * 256 + 44.
    const uint32_t n = OctetsOf(length);
    out.Append(static_cast<uint8_t>(0x80u | n));
    for (uint32_t i = n; i-- > 0;)
        out.Append(static_cast<uint8_t>(length >> (8 * i)));
}

uint32_t CLength::encodedSize() const {
    if (length < 0x80u || indefinite()) return 1;
    return 1 + OctetsOf(length);
}

// --- CBitString ---

CBitString::CBitString(const HxUtil::IConstMem& bytes, uint8_t unused)
    : bytes_(bytes), unused_(unused >= 8 || bytes.Size() == 0 ? 0 : unused) {
    clearUnusedBits();
}

void CBitString::clearUnusedBits() {
    if (unused_ == 0 || bytes_.Size() == 0) return;
    // With 3 unused bits the mask is 0xF8. Unused bits are kept zero because operator== compares
    // whole octets.
    const uint8_t mask = static_cast<uint8_t>(0xFFu << unused_);
    const uint32_t last = bytes_.Size() - 1;
    if ((bytes_.Data()[last] & ~mask) == 0) return; // nothing to clear: keep sharing
    bytes_.MakeUnique()[last] &= mask;
}

bool CBitString::isSet(uint32_t n) const {
    if (n >= bitLength()) return false;
    // Bit 0 is the top bit of the first octet, so bit 10 is mask 0x20 of the second.
    return (bytes_.Data()[n / 8] & (0x80u >> (n % 8))) != 0;
}

void CBitString::setBit(uint32_t n, bool value) {
    // Taken before the buffer grows, since the comparison below needs the length as it was.
    const uint32_t oldLength = bitLength();
    if (!value) {
        // Bits past the end already read as false, so there is nothing to clear.
        if (n >= oldLength) return;
        bytes_.MakeUnique()[n / 8] &= static_cast<uint8_t>(~(0x80u >> (n % 8)));
        normalize();
        return;
    }
    if (bytes_.Size() < n / 8 + 1) bytes_.ResizeFill(n / 8 + 1, 0);
    // Makes n the last bit. For n = 10, ~n & 7 is 5: eleven bits in two octets leave five unused.
    if (n >= oldLength) unused_ = static_cast<uint8_t>(~n & 7u);
    bytes_.MakeUnique()[n / 8] |= static_cast<uint8_t>(0x80u >> (n % 8));
}

void CBitString::andWith(const CBitString& other) {
    // Bits that the other string lacks count as zero, so the result is cut to the shorter length.
    if (bitLength() > other.bitLength()) {
        bytes_.SetLength(other.bytes_.Size());
        unused_ = other.unused_;
    }
    const uint32_t size = bytes_.Size();
    if (size) {
        uint8_t* b = bytes_.MakeUnique();
        for (uint32_t i = 0; i < size; ++i)
            b[i] &= i < other.bytes_.Size() ? other.bytes_.Data()[i] : 0;
    }
    normalize();
}

void CBitString::orWith(const CBitString& other) {
    // Grows with zero octets first, so that the other string's extra bits have a place to go.
    if (bitLength() < other.bitLength()) {
        bytes_.ResizeFill(other.bytes_.Size(), 0);
        unused_ = other.unused_;
    }
    const uint32_t size = bytes_.Size();
    if (size) {
        uint8_t* b = bytes_.MakeUnique();
        for (uint32_t i = 0; i < size && i < other.bytes_.Size(); ++i)
            b[i] |= other.bytes_.Data()[i];
    }
    normalize();
}

void CBitString::append(const CBitString& other) {
    // Appending works on whole octets, so this string must end on an octet boundary; otherwise the
    // unused bits would become a gap in the middle.
    if (unused_ != 0) Fail(206, 0x10000001u);
    bytes_.Append(other.bytes_);
    unused_ = other.unused_;
}

void CBitString::normalize() {
    // Masks first, so that stale low bits are not taken for set bits in the counts below.
    clearUnusedBits();
    uint32_t size = bytes_.Size();
    // Keeps at least one octet: an all-zero string ends as a single zero octet with 7 unused bits.
    // For 0xA0 0x00 the second octet goes and the five trailing zeros of 0xA0 become unused,
    // leaving 101.
    while (size > 1 && bytes_.Data()[size - 1] == 0)
        --size;
    if (size != bytes_.Size()) bytes_.SetLength(size);
    if (size == 0) {
        unused_ = 0;
        return;
    }
    const uint8_t last = bytes_.Data()[size - 1];
    uint8_t zeros = 0;
    while (zeros < 7 && !(last & (1u << zeros)))
        ++zeros;
    unused_ = zeros;
}

void CBitString::clear() {
    bytes_.Clear();
    unused_ = 0;
}

bool CBitString::operator==(const CBitString& other) const {
    return unused_ == other.unused_ && HxUtil::EqualMem(bytes_, other.bytes_);
}

// --- Decoder helpers shared with the writer ---

uint32_t bytesToLong(const HxUtil::IConstMem& contents, bool* overflow) {
    uint32_t v = 0;
    const uint8_t* b = contents.Data();
    for (uint32_t i = 0; i < contents.Size(); ++i) {
        // From this value on, multiplying by 256 pushes bits out of the top. The flag is raised
        // but never lowered here, and without a flag the value wraps silently.
        if (v >= 0x01000000u && overflow) *overflow = true;
        v = v * 256u + b[i];
    }
    return v;
}

HxUtil::CMemBlob CDecoder::Record::encodeHeader() const {
    HxUtil::CMemBlob out(CType::encodedSize() + CLength::encodedSize(), 64);
    CType::write(out);
    CLength::write(out);
    return out;
}

} // namespace BER
