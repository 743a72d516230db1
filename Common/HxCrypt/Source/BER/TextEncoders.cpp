// Text and time leaves of the encoder tree.
#include "ASN1/CodecGuard.h"
#include "BER/EncoderNodes.h"

#include <HxUtil/Exception.h>
#include <HxUtil/Text.h>
#include <HxUtil/Time.h>

#include <Jq_TimeImpl.h> // kJq_TimeReferenceUnix

namespace BER {

namespace {
constexpr const char* kFile = "BER_Encoders";

// Narrower than the set CDecoder::readString accepts: T61String and UniversalString can be read
// but are not written.
bool Writable(uint32_t type) {
    return type == kTagUTF8String || type == kTagPrintableString || type == kTagIA5String ||
           type == kTagVisibleString || type == kTagBMPString;
}
} // namespace

bool canEncodeAs(const HxUtil::IConstText& text, uint32_t stringType) {
    if (!Writable(stringType) || !HxUtil::CanRepresent(text, stringType)) return false;
    if (stringType != kTagIA5String) return true;
    // IA5String is 7-bit: the host's 8-bit form may hold characters above 0x7F.
    const HxUtil::CMemBlob bytes = HxUtil::ToBytes(text, stringType);
    // One octet of 0x80 or more refuses the text; an empty text passes.
    for (uint32_t i = 0; i < bytes.Size(); ++i)
        if (bytes.Data()[i] >= 0x80) return false;
    return true;
}

CEncoderRef newTextEncoder(const HxUtil::IConstText& text, uint32_t stringType) {
    return ASN1::Guarded(
        kEncodeError, kFile, 276,
        [&] {
            // Tested first because canEncodeAs also returns false for such a type, and the two
            // cases carry different error codes.
            if (!Writable(stringType)) throw HxUtil::SimpleException(0x22000001u, kFile, 276);
            if (!canEncodeAs(text, stringType))
                throw HxUtil::SimpleException(0x22000002u, kFile, 276);
            return newUniversalEncoder(kUniversal, kPrimitive, stringType,
                                       HxUtil::ToBytes(text, stringType));
        },
        ASN1::Chain::Caught);
}

CEncoderRef newTimeEncoder(const HxUtil::CTime& time, uint32_t timeType) {
    return ASN1::Guarded(
        kEncodeError, kFile, 251,
        [&] {
            if (timeType != kTagUTCTime && timeType != kTagGeneralizedTime)
                throw HxUtil::SimpleException(0x1000000du, kFile, 251);
            return newUniversalEncoder(kUniversal, kPrimitive, timeType, time.ToBytes(timeType));
        },
        ASN1::Chain::Caught);
}

// Applies the certificate rule of RFC 5280. UTCTime has a two-digit year that covers 1950 to 2049,
// so 2049-12-31T23:59:59Z is written as UTCTime and the next second as GeneralizedTime. The lower
// bound is inclusive in the same way.
CEncoderRef newValidityTimeEncoder(const HxUtil::CTime& time) {
    constexpr int64_t k1950Unix = -631152000; // 1950-01-01T00:00:00Z
    constexpr int64_t k2050Unix = 2524608000; // 2050-01-01T00:00:00Z
    // CTime counts from the reference date and takes 0 seconds as the current time, so both bounds
    // must lie strictly after that date.
    static_assert(k1950Unix > kJq_TimeReferenceUnix);
    const HxUtil::CTime y1950(k1950Unix - kJq_TimeReferenceUnix);
    const HxUtil::CTime y2050(k2050Unix - kJq_TimeReferenceUnix);
    const bool utc = !(time < y1950) && time < y2050;
    return newTimeEncoder(time, utc ? kTagUTCTime : kTagGeneralizedTime);
}

} // namespace BER
