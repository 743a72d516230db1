// CRL-entry reason codes and the issuing distribution point.
#include <HxCrypt/CRLs/CRLExtensions.h>
#include <HxUtil/Exception.h>

namespace HxCrypt {

// Reads CRL-entry reason codes, and reads and writes the issuing distribution point. Both decoders
// work on local values and store them as the last step, so a throw leaves the object as it was.
// The distribution point's encode() and decode() share the tag numbers 0 to 5, which must be kept
// in step. Absent members and false flags are not written.
void ReasonCode::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    bool overflow = false;
    const uint32_t value = d.readEnumerated(&overflow);
    // Accepts 0 to 6 and 8 to 10; RFC 5280 leaves 7 unused. The overflow flag is tested too,
    // because the returned number cannot be relied on when it is set.
    if (overflow || value > 10 || value == 7)
        throw HxUtil::SimpleException(0x21000003u, "CRLExtensions", 302);
    code_ = static_cast<int32_t>(value);
}

// The two optional members are copied in depth, so the objects share nothing through them; null
// stays null.
IssuingDistributionPoint::IssuingDistributionPoint(const IssuingDistributionPoint& other)
    : HxUtil::CBase(), ICodec(),
      distributionPoint(other.distributionPoint
                            ? std::make_unique<DistributionPointName>(*other.distributionPoint)
                            : nullptr),
      onlyContainsUserCerts(other.onlyContainsUserCerts),
      onlyContainsCACerts(other.onlyContainsCACerts),
      onlySomeReasons(other.onlySomeReasons
                          ? std::make_unique<CRLReasonFlags>(*other.onlySomeReasons)
                          : nullptr),
      indirectCRL(other.indirectCRL), onlyContainsAttributeCerts(other.onlyContainsAttributeCerts) {
}

// decode() delivers its result through this swap, so a member missing here would silently keep its
// old value.
void IssuingDistributionPoint::swap(IssuingDistributionPoint& other) noexcept {
    std::swap(distributionPoint, other.distributionPoint);
    std::swap(onlyContainsUserCerts, other.onlyContainsUserCerts);
    std::swap(onlyContainsCACerts, other.onlyContainsCACerts);
    std::swap(onlySomeReasons, other.onlySomeReasons);
    std::swap(indirectCRL, other.indirectCRL);
    std::swap(onlyContainsAttributeCerts, other.onlyContainsAttributeCerts);
}

BER::CEncoderRef IssuingDistributionPoint::encode() const {
    // False is the default and is left out, as DER requires. With only indirectCRL set, the whole
    // value is 30 03 84 01 FF.
    const auto flag = [](bool set, uint32_t n) {
        return set ? BER::newImplicitTagger(BER::newBooleanEncoder(true), n) : BER::newEncoderRef();
    };
    // Fields go out in ascending tag order. Tag 0 is explicit because the distribution point name
    // is a CHOICE, which cannot be tagged implicitly.
    return BER::newFlatSequence(
        {distributionPoint ? BER::newExplicitTagger(distributionPoint->encode(), 0)
                           : BER::newEncoderRef(),
         flag(onlyContainsUserCerts, 1), flag(onlyContainsCACerts, 2),
         onlySomeReasons ? BER::newImplicitTagger(onlySomeReasons->encode(), 3)
                         : BER::newEncoderRef(),
         flag(indirectCRL, 4), flag(onlyContainsAttributeCerts, 5)});
}

void IssuingDistributionPoint::decode(const HxUtil::IConstMem& der) {
    IssuingDistributionPoint fresh;
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    while (d.hasMore()) {
        const uint32_t n = d.currentRecord().number;
        // Also keeps n within the six-element table used for the flags below.
        if (n > 5) throw HxUtil::SimpleException(0x21000003u, "CRLExtensions", 209);
        if (n == 0) {
            d.beginConstructed(BER::kContext, 0);
            fresh.distributionPoint = std::make_unique<DistributionPointName>(d.readEncoded());
            d.endConstructed(BER::kContext, 0);
        } else if (n == 3) {
            d.implicitTag(BER::kContext, 3, BER::kUniversal, BER::kTagBitString);
            fresh.onlySomeReasons = std::make_unique<CRLReasonFlags>(d.readEncoded());
        } else {
            d.implicitTag(BER::kContext, n, BER::kUniversal, BER::kTagBoolean);
            const bool value = d.readBoolean();
            // Indexed by tag number. Slots 0 and 3 are null because the branches above handle
            // those tags, so only 1, 2, 4 and 5 get here.
            bool* const fields[] = {
                nullptr, &fresh.onlyContainsUserCerts, &fresh.onlyContainsCACerts,
                nullptr, &fresh.indirectCRL,           &fresh.onlyContainsAttributeCerts};
            *fields[n] = value;
        }
    }
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
    // Reached only after the sequence has been closed without an error.
    swap(fresh);
}

} // namespace HxCrypt
