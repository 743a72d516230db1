// The BIT STRING value: bytes and the count of unused bits in the last byte.  Bit n is bit
// (0x80 >> (n mod 8)) of byte n / 8.
#pragma once
#include <HxUtil/MemBlob.h>

#include <cstdint>

namespace BER {

class CBitString {
public:
    CBitString() = default;
    // An unused count of 8 or more is taken as 0, and so is any count without bytes; the
    // unused bits of the last byte are cleared.
    CBitString(const HxUtil::IConstMem& bytes, uint8_t unused);

    const HxUtil::CMemBlob& bytes() const { return bytes_; }
    uint8_t unusedBits() const { return unused_; }
    uint32_t bitLength() const { return bytes_.Size() * 8u - unused_; }
    bool empty() const { return bytes_.Size() == 0; }

    bool isSet(uint32_t n) const;
    void setBit(uint32_t n, bool value);
    void andWith(const CBitString& other);
    void orWith(const CBitString& other);
    // Appends other's bytes and takes its unused count; this value must have no unused bits.
    void append(const CBitString& other);
    // The DER rule for named bit lists: no trailing zero bits.
    void normalize();
    void clear();

    bool operator==(const CBitString& other) const;

private:
    void clearUnusedBits();

    HxUtil::CMemBlob bytes_;
    uint8_t unused_ = 0;
};

inline bool bitIsSet(const CBitString& value, uint32_t n) {
    return value.isSet(n);
}

// Other names of the same operations, used by the crypto object model.
inline void setBitStringBit(CBitString& value, uint32_t n, bool flag) {
    value.setBit(n, flag);
}
inline void orBitString(CBitString& value, const CBitString& other) {
    value.orWith(other);
}
inline void andBitString(CBitString& value, const CBitString& other) {
    value.andWith(other);
}
inline void normaliseBitString(CBitString& value) {
    value.normalize();
}

} // namespace BER

namespace HxCrypt {
inline bool bitStringEquals(const BER::CBitString& a, const BER::CBitString& b) {
    return a == b;
}
inline void clearBitString(BER::CBitString& value) {
    value.clear();
}
} // namespace HxCrypt
