// The generic codecs of type-value pairs and their sets.
#include "ASN1/CodecGuard.h"

#include <HxCrypt/ASN1/Collection.h>
#include <HxCrypt/ASN1/TypeValuePair.h>
#include <HxUtil/Exception.h>

#include <memory>

namespace ASN1 {

namespace {
// Encodes and decodes one type-value pair as a SEQUENCE of an OID and a value, and a collection of
// such pairs as a SET. The bodies run inside Guarded, with an error code and line number of their
// own. The set encoder calls the pair's own encode, but the set decoder opens the inner SEQUENCE
// itself, because addPair needs the OID before there is an object that can read the value.
constexpr const char* kFile = "ASN1";
}

// Accepts just the type the pair already has, so decoding a different OID into it throws.
void ITypeValuePair::setType(const HxCrypt::COID& type) {
    if (!(type == getType())) throw HxUtil::SimpleException(0x10000001u, kFile, 37);
}

BER::CEncoderRef ITypeValuePair::encode() const {
    return Guarded(kPairEncodeError, kFile, 56, [&] {
        // An empty value adds nothing.
        return BER::newFlatSequence({BER::newOIDEncoder(getType()), getValue()});
    });
}

void ITypeValuePair::decode(BER::CDecoder& d) {
    Guarded(kPairDecodeError, kFile, 75, [&] {
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        setType(d.readOID());
        // encode adds nothing for an empty value, so a SEQUENCE that ends after the OID is
        // accepted.
        if (d.hasMore()) decodeValue(d);
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
    });
}

BER::CEncoderRef ITypeValuePairSet::encode() const {
    return Guarded(kPairEncodeError, kFile, 89, [&] {
        BER::CSetEncoder set;
        BER::newSetEncoder(set);
        std::unique_ptr<HxUtil::IIterator<const ITypeValuePair>> it(begin()), last(end());
        for (; !it->Equals(last.get()); it->Next())
            BER::addToSet(set, it->Get().encode());
        BER::CEncoderRef out;
        BER::flattenEncoder(out, set);
        return out;
    });
}

void ITypeValuePairSet::decode(BER::CDecoder& d) {
    Guarded(kPairDecodeError, kFile, 112, [&] {
        d.beginConstructed(BER::kUniversal, BER::kTagSet);
        while (d.hasMore()) {
            d.beginConstructed(BER::kUniversal, BER::kTagSequence);
            std::unique_ptr<HxUtil::IIterator<ITypeValuePair>> pair(addPair(d.readOID()));
            if (d.hasMore()) pair->Get().decodeValue(d);
            d.endConstructed(BER::kUniversal, BER::kTagSequence);
        }
        d.endConstructed(BER::kUniversal, BER::kTagSet);
    });
}

} // namespace ASN1
