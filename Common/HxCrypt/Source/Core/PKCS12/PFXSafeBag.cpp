// The safe bag, the safe contents and the localKeyId attribute.
#include <HxCrypt/PKCS12/PFXBags.h>

#include "ASN1/CodecGuard.h"

#include <HxUtil/Exception.h>

namespace HxCrypt {
namespace {

// The source name passed to the guarded codecs together with their error codes.
constexpr const char* kFile = "PKCS12";

} // namespace

// --- safe bag ---

PFXSafeBagImpl::PFXSafeBagImpl(const PFXSafeBagImpl& other)
    : HxUtil::CBase(other), PKCS12::ISafeBag(other), type_(other.type_),
      value_(other.value_ ? other.value_->clone() : nullptr), attributes_(other.attributes_) {}

// A bag without a value yields a default encoder reference instead of dereferencing null.
BER::CEncoderRef PFXSafeBagImpl::encodeBagValue() const {
    return value_ ? value_->encode() : BER::CEncoderRef();
}

void PFXSafeBagImpl::decodeBagValue(BER::CDecoder& decoder) {
    HxUtil::CMemBlob der = decoder.readEncoded();
    // A value object that is already in place decodes the bytes in its own type. With none, the
    // raw encoding is kept in a CDumbCodec, so a bag of unknown type is still carried.
    if (value_)
        value_->decode(der);
    else
        value_ = std::make_unique<CDumbCodec>(der);
}

// The value is cloned, so the bag owns its own copy and the caller keeps the argument.
PFXSafeBag::PFXSafeBag(uint32_t row, const ICodec& value) : PFXSafeBag() {
    impl_->type_ = COID(row);
    impl_->value_.reset(value.clone());
}

void PFXSafeBag::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    impl_->decode(d);
}

// --- safe contents ---

BER::CEncoderRef PFXSafeContents::encode() const {
    return ASN1::Guarded(PKCS12::kEncodeError, kFile, __LINE__, [&] {
        BER::CSequenceEncoder sequence;
        BER::newSequenceEncoder(sequence);
        for (const PFXSafeBag& bag : bags_)
            BER::addToConstructed(sequence, bag.encode());
        BER::CEncoderRef out;
        BER::flattenEncoder(out, sequence);
        return out;
    });
}

void PFXSafeContents::decode(const HxUtil::IConstMem& der) {
    ASN1::Guarded(PKCS12::kDecodeError, kFile, __LINE__, [&] {
        // Decoding fills a local list that is swapped in after the closing check, so a failure
        // leaves the earlier bags in place. Every bag is added at the front: A, B, C in the input
        // iterate as C, B, A.
        Bags bags;
        BER::CDecoder d(der);
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        while (d.hasMore())
            bags.emplace_front().decodeFrom(d);
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
        bags_.swap(bags);
    });
}

// --- localKeyId ---

CLocalKeyIDAttr::CLocalKeyIDAttr(const HxUtil::IConstMem& bytes, bool fromDER) {
    // The flag decides what the bytes mean: the DER of the attribute's value set, or the bare
    // identifier.
    if (fromDER)
        decode(bytes);
    else
        id_ = HxUtil::CMemBlob(bytes, 64);
}

// Writes a SET holding one OCTET STRING. The identifier 01 02 becomes 31 04 04 02 01 02.
BER::CEncoderRef CLocalKeyIDAttr::encode() const {
    BER::CSetEncoder set;
    BER::newSetEncoder(set);
    BER::addToSet(set, BER::newOctetStringEncoder(id_));
    BER::CEncoderRef out;
    BER::flattenEncoder(out, set);
    return out;
}

void CLocalKeyIDAttr::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSet);
    HxUtil::CMemBlob id = d.readOctetString();
    d.endConstructed(BER::kUniversal, BER::kTagSet);
    // Assigned last, so a malformed set leaves the previous identifier unchanged.
    id_ = id;
}

// Gives null when the bag has no such attribute, so callers must test the result.
const CLocalKeyIDAttr* findLocalKeyID(PFXSafeBag& bag) {
    CTVPairSet& attributes = bag.getAttributes();
    auto it = attributes.find(COID(OIDRow::kLocalKeyId));
    if (it == attributes.end()) return nullptr;
    return getTypedValue<CLocalKeyIDAttr>(*it, OIDRow::kLocalKeyId);
}

void setLocalKeyID(PFXSafeBag& bag, const HxUtil::IConstMem& keyId) {
    // The argument false marks keyId as the bare identifier; encode() adds the SET and OCTET
    // STRING around it.
    bag.getAttributes().set(COID(OIDRow::kLocalKeyId), new CLocalKeyIDAttr(keyId, false));
}

} // namespace HxCrypt
