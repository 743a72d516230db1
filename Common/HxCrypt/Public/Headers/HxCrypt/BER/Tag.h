// Identifier and length octets: the two small codecs that the BER reader and the DER writer
// share.
#pragma once
#include <cstdint>

namespace HxUtil {
class IConstMem;
class CMemBlob;
} // namespace HxUtil

namespace BER {

// Tag classes and forms, kept where they stand in the first identifier octet.
constexpr uint32_t kUniversal = 0x00;
constexpr uint32_t kApplication = 0x40;
constexpr uint32_t kContext = 0x80;
constexpr uint32_t kPrivate = 0xC0;
constexpr uint32_t kPrimitive = 0x00;
constexpr uint32_t kConstructed = 0x20;

// Universal tag numbers used across the library.
enum UniversalTag : uint32_t {
    kTagBoolean = 1,
    kTagInteger = 2,
    kTagBitString = 3,
    kTagOctetString = 4,
    kTagNull = 5,
    kTagOID = 6,
    kTagEnumerated = 10,
    kTagUTF8String = 12,
    kTagSequence = 16,
    kTagSet = 17,
    kTagPrintableString = 19,
    kTagT61String = 20,
    kTagIA5String = 22,
    kTagUTCTime = 23,
    kTagGeneralizedTime = 24,
    kTagVisibleString = 26,
    kTagUniversalString = 28,
    kTagBMPString = 30,
};

// One tag: class, form and number.
struct CType {
    uint32_t tagClass = 0;
    uint32_t form = 0;
    uint32_t number = 0;

    CType() = default;
    CType(uint32_t cls, uint32_t frm, uint32_t num) : tagClass(cls), form(frm), number(num) {}

    bool constructed() const { return form == kConstructed; }

    // Parses the identifier octets at the start of bytes; returns the octets used.
    uint32_t read(const HxUtil::IConstMem& bytes);
    // Appends the identifier octets.
    void write(HxUtil::CMemBlob& out) const;
    uint32_t encodedSize() const;

    bool operator==(const CType&) const = default;
};

// One length; kIndefinite stands for the indefinite form.
struct CLength {
    static constexpr uint32_t kIndefinite = 0xFFFFFFFFu;
    uint32_t length = 0;

    CLength() = default;
    explicit CLength(uint32_t len) : length(len) {}

    bool indefinite() const { return length == kIndefinite; }

    // Parses the length octets at the start of bytes; returns the octets used.
    uint32_t read(const HxUtil::IConstMem& bytes);
    void write(HxUtil::CMemBlob& out) const;
    uint32_t encodedSize() const;

    bool operator==(const CLength&) const = default;
};

} // namespace BER
