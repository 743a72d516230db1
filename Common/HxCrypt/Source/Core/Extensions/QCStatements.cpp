// Qualified-certificate statement values and DirectoryString.
#include <HxCrypt/Extensions/QCStatements.h>
#include <HxUtil/Exception.h>

namespace HxCrypt {

namespace {
BER::CEncoderRef Integer(const HxUtil::IConstMem& contents) {
    return BER::newIntegerBytesEncoder(contents);
}
} // namespace

// currencyKind decides which currency member counts. With kNone, or a code that does not fit
// PrintableString, the currency ref stays empty.
BER::CEncoderRef CQcEuLimitValue::encode() const {
    BER::CEncoderRef currency;
    if (currencyKind == kAlphabetic && BER::canEncodeAs(currencyCode, BER::kTagPrintableString))
        currency = BER::newTextEncoder(currencyCode, BER::kTagPrintableString);
    else if (currencyKind == kNumeric)
        currency = BER::newIntegerEncoder(currencyNumber);
    return BER::newFlatSequence({currency, Integer(amount), Integer(exponent)});
}

void CQcEuLimitValue::decode(const HxUtil::IConstMem& der) {
    // The kind is reset before parsing, so a value without a currency does not keep the kind of an
    // earlier decode. currencyCode and currencyNumber are not cleared and mean something only
    // under their own kind.
    currencyKind = kNone;
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    if (d.hasMore() && d.currentRecord().number == BER::kTagInteger) {
        bool overflow = false;
        const uint32_t code = d.readInteger(&overflow);
        // The code is stored signed, so anything above 0x7FFFFFFF is refused before the cast.
        if (overflow || code > 0x7FFFFFFFu)
            throw HxUtil::SimpleException(BER::kDecodeError, "CertExtensions", 512);
        currencyNumber = static_cast<int32_t>(code);
        currencyKind = kNumeric;
    }
    if (d.hasMore() && d.currentRecord().number == BER::kTagPrintableString) {
        currencyCode = d.readString();
        currencyKind = kAlphabetic;
    }
    // Amount and exponent are kept as INTEGER contents bytes, the form encode passes back, so they
    // are not bound to 32 bits.
    if (d.hasMore()) amount = d.readIntegerBytes();
    if (d.hasMore()) exponent = d.readIntegerBytes();
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
}

BER::CEncoderRef CDirectoryString::encode() const {
    return BER::newTextEncoder(text_, BER::kTagUTF8String);
}

void CDirectoryString::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    decodeFrom(d);
}

// Reads from the caller's decoder, which lets the string be one element of a larger structure. The
// original string type is not stored, and encode writes UTF8String.
void CDirectoryString::decodeFrom(BER::CDecoder& d) {
    text_ = d.readString();
}

void CSubjectDirAttributesExtension::decode(const HxUtil::IConstMem& der) {
    CCertName name;
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    while (d.hasMore()) {
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        const COID type = d.readOID();
        d.beginConstructed(BER::kUniversal, BER::kTagSet);
        // Each value of the set becomes an attribute of its own under the same type: a type with
        // three values gives three addAttribute calls, and an empty set gives none.
        while (d.hasMore())
            name.addAttribute(type, d.readEncoded());
        d.endConstructed(BER::kUniversal, BER::kTagSet);
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
    }
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
    // The result is assigned only after the whole structure has been read, so an exception on the
    // way leaves the previous name_ in place.
    name_ = name;
}

} // namespace HxCrypt
