// cRLDistributionPoints and its element codecs, and reason flags as sets of CRL reasons.
#include "ASN1/CodecGuard.h"
#include "ASN1/SequenceSteps.h"

#include <HxCrypt/Extensions/CRLDP.h>
#include <HxUtil/Exception.h>

#include <utility>

namespace HxCrypt {

namespace {
constexpr const char* kFile = "CRLExtensions";
constexpr uint32_t kEncodeError = 0x21000004u;
constexpr uint32_t kDecodeError = 0x21000005u;
constexpr uint32_t kBadElement = 0x10000001u;

// GeneralNames read from the current element relabelled to a SEQUENCE.
void ReadNames(BER::CDecoder& d, uint32_t number, CGeneralNames& into) {
    // The field is tagged implicitly, so [0] or [2] stands where the SEQUENCE tag of the
    // GeneralNames would be; it is put back before the list decodes itself.
    d.implicitTag(BER::kContext, number, BER::kUniversal, BER::kTagSequence);
    into.decode(d.readEncoded());
}

// A null pointer stays null, so an absent optional field is still absent in the copy.
template <class T> std::unique_ptr<T> DeepCopy(const std::unique_ptr<T>& p) {
    return p ? std::make_unique<T>(*p) : nullptr;
}

constexpr uint16_t kNoBit = 0xFFFF;
// Indexed by CRLReason code, giving the bit in ReasonFlags. The two numberings part after 6: code
// 7 is not used and 8, removeFromCRL, has no flag, so 9 maps to bit 7 and 10 to bit 8.
constexpr uint16_t kReasonBits[11] = {0, 1, 2, 3, 4, 5, 6, kNoBit, kNoBit, 7, 8};
} // namespace

// --- DistributionPointName ---

DistributionPointName::DistributionPointName(const DistributionPointName& other)
    : HxUtil::CBase(), ICodec(), fullName_(other.fullName_), relative_(DeepCopy(other.relative_)) {}

void DistributionPointName::swap(DistributionPointName& other) noexcept {
    fullName_.swap(other.fullName_);
    std::swap(relative_, other.relative_);
}

BER::CEncoderRef DistributionPointName::encode() const {
    // The two forms are alternatives and the full name wins if both are present; with neither,
    // nothing is written.
    if (!fullName_.empty()) return BER::newImplicitTagger(fullName_.encode(), 0, BER::kContext);
    if (!relative_) return BER::newEncoderRef();
    // The name's first RDN (its SET) under [1].
    const HxUtil::CMemBlob name = EncodeToBlob(*relative_);
    BER::CDecoder d(name);
    // A complete Name is a SEQUENCE around its SETs, so it is entered to reach the SET. A name
    // that already starts with the SET, as decode stores it, is read directly.
    if (d.currentRecord().number == BER::kTagSequence)
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    return BER::newImplicitTagger(BER::newEncodedEncoder(d.readEncoded()), 1, BER::kContext);
}

void DistributionPointName::decode(const HxUtil::IConstMem& der) {
    // Decoding goes into a fresh object that is swapped in at the end, so a throw leaves this one
    // as it was.
    DistributionPointName fresh;
    BER::CDecoder d(der);
    const uint32_t number = d.currentRecord().number;
    if (d.currentRecord().tagClass != BER::kContext || number > 1)
        throw HxUtil::SimpleException(BER::kDecodeError, kFile, 147);
    if (number == 0) {
        ReadNames(d, 0, fresh.fullName_);
    } else {
        d.implicitTag(BER::kContext, 1, BER::kUniversal, BER::kTagSet);
        fresh.relative_ = std::make_unique<CCertName>(d.readEncoded());
    }
    swap(fresh);
}

// --- ReasonFlags ---

CRLReasonFlags::CRLReasonFlags(int32_t reasonCode) {
    // Codes outside 0 to 10, and the two without a flag, leave the set empty.
    if (reasonCode >= 0 && reasonCode <= 10 && kReasonBits[reasonCode] != kNoBit)
        bits_.setBit(kReasonBits[reasonCode], true);
}

void CRLReasonFlags::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    bits_ = d.readBitString();
}

bool CRLReasonFlags::test(uint32_t bit) const {
    // A bit string may be shorter than the flag asked for; bits beyond its end count as clear, and
    // the length is tested before isSet.
    return bit < bits_.bitLength() && bits_.isSet(bit);
}

CRLReasonFlags CRLReasonFlags::allReasons() {
    CRLReasonFlags all;
    // Nine bits, 0 to 8, including bit 0, which no specific reason uses.
    for (uint32_t bit = 0; bit <= 8; ++bit)
        all.bits_.setBit(bit, true);
    return all;
}

CRLReasonFlags& CRLReasonFlags::operator|=(const CRLReasonFlags& other) {
    bits_.orWith(other.bits_);
    return *this;
}

CRLReasonFlags CRLReasonFlags::operator|(const CRLReasonFlags& other) const {
    CRLReasonFlags result(*this);
    result |= other;
    return result;
}

CRLReasonFlags CRLReasonFlags::operator&(const CRLReasonFlags& other) const {
    CRLReasonFlags result(*this);
    result.bits_.andWith(other.bits_);
    return result;
}

bool CRLReasonFlags::contains(int32_t reasonCode) const {
    const CRLReasonFlags wanted(reasonCode);
    return (*this & wanted).bits_ == wanted.bits_;
}

bool CRLReasonFlags::hasReasonsNotIn(const CRLReasonFlags& other) const {
    const uint32_t count = bits_.bitLength();
    // Besides settling the longer case at once, this keeps the loop inside both strings:
    // afterwards each bit below count also exists in other.
    if (count > other.bits_.bitLength()) return true;
    for (uint32_t bit = 0; bit < count; ++bit)
        if (bits_.isSet(bit) && !other.bits_.isSet(bit)) return true;
    return false;
}

// --- DistributionPoint ---

CrlDP::CrlDP(const CrlDP& other)
    : HxUtil::CBase(), ICodec(), name_(DeepCopy(other.name_)), reasons_(DeepCopy(other.reasons_)),
      issuer_(other.issuer_) {}

void CrlDP::swap(CrlDP& other) noexcept {
    std::swap(name_, other.name_);
    std::swap(reasons_, other.reasons_);
    issuer_.swap(other.issuer_);
}

BER::CEncoderRef CrlDP::encode() const {
    return ASN1::Guarded(kEncodeError, kFile, 409, [&] {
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
    CrlDP fresh;
    ASN1::Guarded(kDecodeError, kFile, 382, [&] {
        BER::CDecoder d(der);
        ASN1::BeginSequence(d);
        // Any order; a repeated element replaces the earlier one.
        while (d.hasMore()) {
            switch (d.currentRecord().number) {
            case 0:
                // The explicit wrapper is opened and closed around the name, so anything left over
                // inside [0] is not taken for a further field.
                d.beginConstructed(BER::kContext, 0);
                fresh.name_ = std::make_unique<DistributionPointName>(d.readEncoded());
                d.endConstructed(BER::kContext, 0);
                break;
            case 1:
                d.implicitTag(BER::kContext, 1, BER::kUniversal, BER::kTagBitString);
                fresh.reasons_ = std::make_unique<CRLReasonFlags>(d.readEncoded());
                break;
            case 2:
                ReadNames(d, 2, fresh.issuer_);
                break;
            default:
                throw HxUtil::SimpleException(kBadElement, kFile, 360);
            }
        }
        ASN1::EndSequence(d);
    });
    // Reached only if the whole sequence was read, so a failed decode changes none of the three
    // fields.
    swap(fresh);
}

} // namespace HxCrypt
