// The string and time reads of the BER reader: the contents go to the text and time values.
#include <HxCrypt/BER/Decoder.h>
#include <HxUtil/Text.h>
#include <HxUtil/Time.h>

#include <Jq_TimeImpl.h>

#include <memory>

namespace BER {

namespace {
bool IsStringType(uint32_t n) {
    switch (n) {
    case kTagUTF8String:
    case kTagPrintableString:
    case kTagT61String:
    case kTagIA5String:
    case kTagVisibleString:
    case kTagUniversalString:
    case kTagBMPString:
        return true;
    default:
        return false;
    }
}
} // namespace

HxUtil::CText CDecoder::readString() {
    const uint32_t type = currentRecord().number;
    require(!currentRecord().endMarker && IsStringType(type), 237);
    implicitTag(kUniversal, type, kUniversal, kTagOctetString);
    return HxUtil::CText(readOctetString(), type);
}

HxUtil::CTime CDecoder::readTime() {
    const uint32_t type = currentRecord().number;
    require(!currentRecord().endMarker && (type == kTagUTCTime || type == kTagGeneralizedTime),
            221);
    implicitTag(kUniversal, type, kUniversal, kTagOctetString);
    const HxUtil::CMemBlob text = readOctetString();
    std::unique_ptr<CHxDate, void (*)(CHxDate*)> date(Jq_TimeParse(text.Data(), text.Size(), type),
                                                      &ReleasePtr);
    const int64_t seconds = Jq_TimeToSeconds(date.get());
    if (seconds != 0) return HxUtil::CTime(seconds);
    // The time value takes 0 seconds as "now": make the reference date itself.
    HxUtil::CTime reference(1);
    Jq_TimeAddSeconds(const_cast<CHxDate*>(reference.Date()), -1);
    return reference;
}

} // namespace BER
