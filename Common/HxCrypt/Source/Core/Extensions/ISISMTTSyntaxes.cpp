// ISIS-MTT procuration and monetary limit readers; the declaration of majority codec.
#include "ExtensionReader.h"

#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/Extensions/ISISMTTSyntaxes.h>
#include <HxUtil/Exception.h>

namespace HxCrypt {

using namespace reader;

void CProcurationExtension::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    decodeFrom(d);
}

// Fills a fresh object and assigns it over this one at the end. An exception therefore changes
// nothing, and optional fields missing from the input are cleared.
void CProcurationExtension::decodeFrom(BER::CDecoder& d) {
    CProcurationExtension fresh;
    BeginSequence(d);
    // The tags are EXPLICIT, so the wrapper is opened and closed around the inner element. Country
    // [1] and substitution [2] may be missing.
    if (At(d, BER::kContext, BER::kConstructed, 1)) {
        d.beginConstructed(BER::kContext, 1);
        fresh.country_ = d.readString();
        d.endConstructed(BER::kContext, 1);
    }
    if (At(d, BER::kContext, BER::kConstructed, 2)) {
        d.beginConstructed(BER::kContext, 2);
        fresh.substitution_.emplace(d.readEncoded());
        d.endConstructed(BER::kContext, 2);
    }
    // The signing-for field [3] is mandatory, so its wrapper is opened without a test.
    d.beginConstructed(BER::kContext, 3);
    // The wrapper holds one of two alternatives: a universal SEQUENCE is the issuer and serial of
    // a certificate, another tag is the name of a third person.
    if (At(d, BER::kUniversal, BER::kConstructed, BER::kTagSequence))
        fresh.certRef_ = std::make_shared<const CIssuerSerial>(d.readEncoded());
    else
        fresh.thirdPerson_.emplace(d.readEncoded());
    d.endConstructed(BER::kContext, 3);
    EndSequence(d);
    *this = fresh;
}

void CMonetaryLimitExtension::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    BeginSequence(d);
    // Currency, amount and exponent are mandatory and come in this order; ReadInt32 throws for a
    // number longer than it can hold.
    currency_ = d.readString();
    amount_ = ReadInt32(d);
    exponent_ = ReadInt32(d);
    EndSequence(d);
}

namespace {
// The line a declaration of majority under another tag reports.
constexpr int32_t kBadChoiceLine = 1472;
} // namespace

// The value is a CHOICE told by its context tag: primitive [0] is an age, constructed [1] a
// full-age statement with a country, primitive [2] a date of birth. The octets 80 01 12, for
// example, are read as an INTEGER and set notYoungerThan_ to 18. A tag of another class, number or
// form throws.
void CDeclarationOfMajorityExtension::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    const auto& r = d.currentRecord();
    if (r.tagClass != BER::kContext)
        throw HxUtil::SimpleException(kBadChoice, "CertExtensions", kBadChoiceLine);
    // Copied now because r refers to the decoder's current record, and the reads below move the
    // decoder on.
    const uint32_t number = r.number;
    if (!r.constructed() && r.number == 0) {
        d.implicitTag(BER::kContext, 0, BER::kUniversal, BER::kTagInteger);
        notYoungerThan_ = ReadInt32(d);
    } else if (!r.constructed() && r.number == 2) {
        d.implicitTag(BER::kContext, 2, BER::kUniversal, BER::kTagGeneralizedTime);
        dateOfBirth_ = d.readTime();
    } else if (r.constructed() && r.number == 1) {
        d.implicitTag(BER::kContext, 1, BER::kUniversal, BER::kTagSequence);
        BeginSequence(d);
        // The field may be left out of the encoding and then means true, so the default is set
        // before the test.
        fullAge_ = true;
        if (At(d, BER::kUniversal, BER::kPrimitive, BER::kTagBoolean)) fullAge_ = d.readBoolean();
        country_ = d.readString();
        EndSequence(d);
    } else {
        throw HxUtil::SimpleException(kBadChoice, "CertExtensions", kBadChoiceLine);
    }
    // Set last, after the matching field has been read: encode() dereferences the field that
    // choice_ names.
    choice_ = number;
}

BER::CEncoderRef CDeclarationOfMajorityExtension::encode() const {
    // Nothing has been chosen yet, so there is no alternative to write.
    if (!choice_) return BER::newEncoderRef();
    switch (*choice_) {
    case 0:
        return BER::newImplicitTagger(BER::newIntegerEncoder(*notYoungerThan_), 0);
    case 1: {
        // fullAge is DEFAULT TRUE: DER leaves it out unless it is false.
        const uint32_t type = BER::canEncodeAs(*country_, BER::kTagPrintableString)
                                  ? BER::kTagPrintableString
                                  : BER::kTagUTF8String;
        return BER::newImplicitTagger(
            BER::newFlatSequence({*fullAge_ ? BER::newEncoderRef() : BER::newBooleanEncoder(false),
                                  BER::newTextEncoder(*country_, type)}),
            1);
    }
    // Covers choice 2, the one number decode() stores besides 0 and 1.
    default:
        return BER::newImplicitTagger(BER::newTimeEncoder(*dateOfBirth_, BER::kTagGeneralizedTime),
                                      2);
    }
}

} // namespace HxCrypt
