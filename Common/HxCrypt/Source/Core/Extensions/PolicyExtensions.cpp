// The certificate-policy extension codecs.
#include "ExtensionReader.h"

#include <HxCrypt/Extensions/PolicyExtensions.h>
#include <HxUtil/Exception.h>

namespace HxCrypt {

using namespace reader;

namespace {
// A non-negative INTEGER that fits 32 signed bits.
int32_t ReadSkipCerts(BER::CDecoder& d) {
    // Overflow is collected in a flag so that too wide an integer gets the same exception as one
    // that merely exceeds the signed range.
    bool overflow = false;
    const uint32_t v = d.readInteger(&overflow);
    // The bound keeps the cast below from going negative, which matters because CPolicyConstraints
    // uses -1 for an absent field. 0x7FFFFFFF passes and 0x80000000 throws.
    if (overflow || v > 0x7FFFFFFFu)
        throw HxUtil::SimpleException(BER::kDecodeError, "CertExtensions", 118);
    return static_cast<int32_t>(v);
}

} // namespace

BER::CEncoderRef CCPSQualifier::encode() const {
    return BER::newTextEncoder(uri_, BER::kTagIA5String);
}

void CCPSQualifier::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    uri_ = d.readString();
}

BER::CEncoderRef CUserNoticeQualifier::encode() const {
    // The first type that can hold the text wins, so UTF8String is chosen just when the two
    // narrower types cannot. If none fits, the result is an empty sequence.
    for (uint32_t type : {BER::kTagVisibleString, BER::kTagIA5String, BER::kTagUTF8String})
        if (BER::canEncodeAs(text_, type))
            return BER::newFlatSequence({BER::newTextEncoder(text_, type)});
    return BER::newFlatSequence({});
}

void CUserNoticeQualifier::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    BeginSequence(d);
    // The notice reference is not kept.
    if (d.hasMore() && d.currentRecord().number == BER::kTagSequence) d.readEncoded();
    if (d.hasMore()) text_ = d.readString();
    EndSequence(d);
}

BER::CEncoderRef CPolicyMapping::encode() const {
    return BER::newFlatSequence({BER::newOIDEncoder(issuer_), BER::newOIDEncoder(subject_)});
}

// The two identifiers have the same syntax, so position alone tells them apart: issuer first,
// subject second, as encode writes them.
void CPolicyMapping::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    BeginSequence(d);
    issuer_ = d.readOID();
    subject_ = d.readOID();
    EndSequence(d);
}

BER::CEncoderRef CPolicyConstraints::encode() const {
    // Zero is a real skip count and still gets its tagged integer. A negative value yields an
    // empty encoder ref instead.
    const auto field = [](int32_t v, uint32_t number) {
        return v >= 0 ? BER::newImplicitTagger(BER::newIntegerEncoder(v), number, BER::kContext)
                      : BER::newEncoderRef();
    };
    return BER::newFlatSequence({field(requireExplicit_, 0), field(inhibitMapping_, 1)});
}

void CPolicyConstraints::decode(const HxUtil::IConstMem& der) {
    // Both fields are optional, so old values are cleared first; otherwise a field missing from
    // der would keep what an earlier decode left.
    requireExplicit_ = inhibitMapping_ = -1;
    BER::CDecoder d(der);
    BeginSequence(d);
    if (d.hasMore() && d.currentRecord().number == 0) {
        // The context tag is mapped back to a universal INTEGER so that ReadSkipCerts can read the
        // field as a plain integer.
        d.implicitTag(BER::kContext, 0, BER::kUniversal, BER::kTagInteger);
        requireExplicit_ = ReadSkipCerts(d);
    }
    if (d.hasMore() && d.currentRecord().number == 1) {
        d.implicitTag(BER::kContext, 1, BER::kUniversal, BER::kTagInteger);
        inhibitMapping_ = ReadSkipCerts(d);
    }
    EndSequence(d);
}

} // namespace HxCrypt
