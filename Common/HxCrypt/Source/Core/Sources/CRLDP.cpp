// cRLDistributionPoints and its element codecs.
#include "ASN1/CodecGuard.h"

#include <HxCrypt/CRLDP.h>
#include <HxUtil/Exception.h>

namespace HxCrypt {

namespace {
// Exceptions raised here carry this name with fixed literal numbers such as 212 and 352, so moving
// code does not change what a caller sees in them.
constexpr const char* kFile = "CRLExtensions";
constexpr uint32_t kEncodeError = 0x21000004u;
constexpr uint32_t kDecodeError = 0x21000005u;

// GeneralNames read from the current element relabelled to a SEQUENCE.
void ReadNames(BER::CDecoder& d, uint32_t number, CGeneralNames& into) {
    // CGeneralNames decodes an ordinary SEQUENCE, so the context tag has to be swapped for the
    // universal one before the element is read.
    d.implicitTag(BER::kContext, number, BER::kUniversal, BER::kTagSequence);
    into.decode(d.readEncoded());
}
} // namespace

// --- DistributionPointName ---

DistributionPointName::DistributionPointName(const DistributionPointName& other)
    : HxUtil::CBase(), ICodec(), fullName_(other.fullName_),
      relative_(other.relative_ ? std::make_unique<CCertName>(*other.relative_) : nullptr) {}

// Only one alternative is written. A non-empty fullName_ wins over relative_, and with neither set
// the result is an empty encoder.
BER::CEncoderRef DistributionPointName::encode() const {
    if (!fullName_.empty()) return BER::newImplicitTagger(fullName_.encode(), 0, BER::kContext);
    if (!relative_) return BER::newEncoderRef();
    // The name's first RDN (its SET) under [1].
    const HxUtil::CMemBlob name = EncodeToBlob(*relative_);
    BER::CDecoder d(name);
    // A whole name is a SEQUENCE of SETs, so the decoder steps inside and the read below yields
    // the first SET only. A name that encodes as something other than a SEQUENCE is read as it
    // stands.
    if (d.currentRecord().number == BER::kTagSequence)
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    return BER::newImplicitTagger(BER::newEncodedEncoder(d.readEncoded()), 1, BER::kContext);
}

void DistributionPointName::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    const uint32_t number = d.currentRecord().number;
    // The class is tested along with the number, because a universal element could also carry
    // number 0 or 1.
    if (d.currentRecord().tagClass != BER::kContext || number > 1)
        throw HxUtil::SimpleException(BER::kDecodeError, kFile, 212);
    if (number == 0) {
        ReadNames(d, 0, fullName_);
    } else {
        // Undoes the tagging in encode: [1] becomes SET again, and CCertName is built from that
        // bare SET with no SEQUENCE around it.
        d.implicitTag(BER::kContext, 1, BER::kUniversal, BER::kTagSet);
        relative_ = std::make_unique<CCertName>(d.readEncoded());
    }
}

// --- ReasonFlags ---

void CRLReasonFlags::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    bits_ = d.readBitString();
}

bool CRLReasonFlags::test(uint32_t bit) const {
    // The length test comes first because a bit string may be sent shorter than the highest
    // defined flag; a bit past its end counts as not set.
    return bit < bits_.bitLength() && bits_.isSet(bit);
}

// --- DistributionPoint ---

CrlDP::CrlDP(const CrlDP& other)
    : HxUtil::CBase(), ICodec(),
      name_(other.name_ ? std::make_unique<DistributionPointName>(*other.name_) : nullptr),
      reasons_(other.reasons_ ? std::make_unique<CRLReasonFlags>(*other.reasons_) : nullptr),
      issuer_(other.issuer_) {}

BER::CEncoderRef CrlDP::encode() const {
    return ASN1::Guarded(kEncodeError, kFile, 301, [&] {
        // The order [0], [1], [2] is fixed, and a missing part is an empty encoder in its place.
        // The name is tagged explicitly because it is a choice: its own [0] or [1] tells the
        // alternatives apart and an implicit tag would overwrite it.
        return BER::newFlatSequence(
            {name_ ? BER::newExplicitTagger(name_->encode(), 0, BER::kContext)
                   : BER::newEncoderRef(),
             reasons_ ? BER::newImplicitTagger(reasons_->encode(), 1, BER::kContext)
                      : BER::newEncoderRef(),
             issuer_.empty() ? BER::newEncoderRef()
                             : BER::newImplicitTagger(issuer_.encode(), 2, BER::kContext)});
    });
}

void CrlDP::decode(const HxUtil::IConstMem& der) {
    ASN1::Guarded(kDecodeError, kFile, 333, [&] {
        BER::CDecoder d(der);
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        while (d.hasMore()) {
            // Parts are picked by tag number, not by position, since each of them may be absent.
            switch (d.currentRecord().number) {
            case 0:
                // Opens the explicit wrapper, so that DistributionPointName sees its own inner
                // tag.
                d.beginConstructed(BER::kContext, 0);
                name_ = std::make_unique<DistributionPointName>(d.readEncoded());
                d.endConstructed(BER::kContext, 0);
                break;
            case 1:
                d.implicitTag(BER::kContext, 1, BER::kUniversal, BER::kTagBitString);
                reasons_ = std::make_unique<CRLReasonFlags>(d.readEncoded());
                break;
            case 2:
                ReadNames(d, 2, issuer_);
                break;
            default:
                throw HxUtil::SimpleException(BER::kDecodeError, kFile, 352);
            }
        }
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
    });
}

} // namespace HxCrypt
