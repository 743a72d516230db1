// The ArcotID card: read, written back, asked for attributes, and answering a challenge.
#include "ArcotCrypto/ArcotCard.h"

#include "ArcotCrypto/ArcotCryptoException.h"

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/Encoding.h>
#include <HxUtil/Time.h>

namespace ArcotCrypto {

namespace {

const char* const kFile = "ArcotCardImpl";

// True only when the decoder stands on a context-tagged element with number n. At the end of the
// data the end marker makes it false, so the constructor can test for an optional element without
// first checking that one is left.
bool IsContext(const BER::CDecoder& d, uint32_t n) {
    const auto& r = d.currentRecord();
    return !r.endMarker && r.tagClass == BER::kContext && r.number == n;
}

// The DER with its first octet replaced.
HxUtil::CMemBlob Retagged(const HxUtil::CMemBlob& der, uint8_t tag) {
    HxUtil::CMemBlob out(der);
    // MakeUnique comes before the write because a copied blob may share its buffer with der. The
    // length octets stay right, since one single-octet tag replaces another, such as 0xA2 by 0x30.
    // An empty blob comes back empty.
    if (out.Size()) out.MakeUnique()[0] = tag;
    return out;
}

} // namespace

// Reads the elements in the order Encode writes them. Each optional element is recognised by its
// context number, so an absent one is passed over and the next test sees the same record.
ArcotCardImpl::ArcotCardImpl(const HxUtil::CMemBlob& der) {
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    bool overflow = false;
    const HxUtil::CMemBlob version = d.readIntegerBytes();
    version_ = 0;
    // version_ stays 0, and is refused below, unless the integer has one to four bytes and no sign
    // bit in the first. So 01 gives 1 and 00 80 gives 128, while a lone 80 is negative in DER and
    // is refused.
    if (version.Size() && !(version.Data()[0] & 0x80) && version.Size() <= 4)
        version_ = static_cast<int32_t>(BER::bytesToLong(version, &overflow));
    if (version_ <= 0 || overflow) throw ArcotCryptoException(0x15000002, kFile, 40);
    name_ = d.readString();
    if (!IsContext(d, 0)) throw ArcotCryptoException(0x15000007, kFile, 52);
    keys_[0].Parse(d.readEncoded(), 0);
    if (IsContext(d, 1)) keys_[1].Parse(d.readEncoded(), 1);
    if (IsContext(d, 2)) {
        // Inside the card the certificate carries 0xA2 in place of its own SEQUENCE tag 0x30.
        // certBytes_ holds the 0x30 form, and Encode puts 0xA2 back.
        certBytes_ = Retagged(d.readEncoded(), 0x30);
        certificate_ = std::make_unique<HxCrypt::CCert>(certBytes_);
    }
    if (IsContext(d, 3)) attributes_.Parse(d.readEncoded(), 0xA3);
    if (certBytes_.Size() == 0) {
        HxUtil::CMemBlob value;
        if (!getAttribute(HxUtil::CText(""), value) || value.Size() == 0)
            throw ArcotCryptoException(0x15000008, kFile, 80);
    }
}

bool ArcotCardImpl::getAttribute(const HxUtil::IConstText& name, HxUtil::CMemBlob& value) const {
    return attributes_.Get(name, value);
}

void ArcotCardImpl::setAttribute(const HxUtil::IConstText& name, const HxUtil::IConstMem& value) {
    attributes_.Set(name, value);
}

// Writes value only on success. UpdateDisplayInfo relies on the false result to fall back from the
// certificate to the card's own attributes.
bool ArcotCardImpl::getCertAttribute(const HxUtil::IConstText& name, HxUtil::CMemBlob& value) const {
    if (!certificate_) return false;
    const char* dotted = nullptr;
    if (HxUtil::EqualCString(name, "CommonName"))
        dotted = "2.5.4.3";
    else if (HxUtil::EqualCString(name, "Organization"))
        dotted = "2.5.4.10";
    else if (HxUtil::EqualCString(name, "ValidFrom")) {
        // The start date is encoded as a GeneralizedTime and opened again to drop tag and length,
        // leaving just the time text. ValidFrom in the wallet store parses this form, so the two
        // must change together.
        const HxUtil::CMemBlob time = BER::encodeToBlob(
            BER::newTimeEncoder(certificate_->getNotBefore(), BER::kTagGeneralizedTime));
        BER::CDecoder d(time);
        value = d.readContents();
        return true;
    } else
        return false;
    const HxUtil::CText text =
        certificate_->getSubject().getAttributeText(HxCrypt::COID::fromDotted(dotted));
    // Text that PrintableString cannot hold, such as a name with an accented letter, counts as
    // missing.
    if (HxUtil::IsEmpty(text) || !HxUtil::CanRepresent(text, BER::kTagPrintableString)) return false;
    value = HxUtil::ToBytes(text, BER::kTagPrintableString);
    return true;
}

BER::CEncoderRef ArcotCardImpl::Encode(BER::CSequenceEncoder& outer) const {
    BER::addToConstructed(outer, BER::newIntegerEncoder(version_));
    BER::addToConstructed(outer, BER::newTextEncoder(name_, BER::kTagUTF8String));
    // 0xA0 to 0xA3 are the constructed context tags 0 to 3 that the constructor tests for.
    BER::addToConstructed(outer, BER::newVerbatimEncoder(Retagged(keys_[0].Encode(), 0xA0)));
    if (keys_[1].IsPresent())
        BER::addToConstructed(outer, BER::newVerbatimEncoder(Retagged(keys_[1].Encode(), 0xA1)));
    if (certBytes_.Size())
        BER::addToConstructed(outer, BER::newVerbatimEncoder(Retagged(certBytes_, 0xA2)));
    if (attributes_.HasAttributes())
        BER::addToConstructed(outer, BER::newVerbatimEncoder(Retagged(attributes_.Encode(), 0xA3)));
    BER::CEncoderRef flat;
    BER::flattenEncoder(flat, outer);
    return flat;
}

HxUtil::CMemBlob ArcotCardImpl::signChallenge(const HxUtil::IConstMem& challenge,
                                              const HxCrypt::CSecData& pin) const {
    if (challenge.Size() == 0) throw ArcotCryptoException(0x15000006, kFile, 289);
    HxUtil::CMemBlob text(challenge);
    uint8_t* t = text.MakeUnique();
    // The challenge uses '_' where standard Base64 has '+', so it is turned back before decoding.
    for (uint32_t i = 0; i < text.Size(); ++i)
        if (t[i] == '_') t[i] = '+';
    const HxUtil::CMemBlob bytes = HxUtil::DecodeBase64(text);
    keys_[0].keySafe.CheckPin(pin);
    BER::CSequenceEncoder signedChallenge;
    BER::newSequenceEncoder(signedChallenge);
    keys_[0].Sign(bytes, pin, signedChallenge);
    BER::CEncoderRef s;
    BER::flattenEncoder(s, signedChallenge);
    HxUtil::CMemBlob certToken;
    const bool hasToken = getAttribute(HxUtil::CText("CertToken"), certToken) && certToken.Size();
    // The reply holds the number 1, the proof of identity and the signed challenge. A non-empty
    // CertToken wins and goes out as an octet string; otherwise the certificate goes inside a
    // context 0 element.
    const HxUtil::CMemBlob token = BER::encodeToBlob(BER::newFlatSequence(
        {BER::newIntegerEncoder(1),
         hasToken ? BER::newOctetStringEncoder(certToken)
                  : BER::newUniversalEncoder(BER::kContext, BER::kConstructed, 0, certBytes_),
         s}));
    HxUtil::CMemBlob out = HxUtil::EncodeBase64(token);
    uint8_t* o = out.MakeUnique();
    for (uint32_t i = 0; i < out.Size(); ++i)
        if (o[i] == '+') o[i] = '_';
    // The server expects the buffer's terminating zero byte too.
    if (out.Size() == 0 || out.Data()[out.Size() - 1] != 0) out.Append(static_cast<uint8_t>(0));
    return out;
}

} // namespace ArcotCrypto
