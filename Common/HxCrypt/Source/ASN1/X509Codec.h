// Pieces shared by the X.509 structure codecs.
#pragma once
#include "ASN1/CodecGuard.h"

#include <HxCrypt/ASN1/Collection.h>
#include <HxCrypt/BER/BitString.h>
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/X509/Name.h>

#include <initializer_list>
#include <utility>

namespace X509 {

constexpr const char* kCodecFile = "X509";

inline BER::CEncoderRef Sequence(std::initializer_list<BER::CEncoderRef> children) {
    return BER::newFlatSequence(children);
}

// An encode or decode body whose failures are raised again under the codec's line.
template <class Body> auto Encoding(int line, Body&& body) {
    return ASN1::Guarded(kEncodeError, kCodecFile, line, std::forward<Body>(body));
}
template <class Body> void Decoding(int line, Body&& body) {
    ASN1::Guarded(kDecodeError, kCodecFile, line, std::forward<Body>(body));
}

// A universal INTEGER with the contents octets as stored (serial numbers).
inline BER::CEncoderRef IntegerOctets(const HxUtil::IConstMem& contents) {
    return BER::newUniversalEncoder(BER::kUniversal, BER::kPrimitive, BER::kTagInteger, contents);
}

// A SEQUENCE OF field that is left out when it has no elements, [number] EXPLICIT around it
// when a number is given.
inline BER::CEncoderRef UnlessEmpty(const BER::CEncoderRef& sequenceOf) {
    return BER::contentLength(sequenceOf) ? sequenceOf : BER::newEncoderRef();
}
inline BER::CEncoderRef UnlessEmpty(const BER::CEncoderRef& sequenceOf, uint32_t number) {
    return BER::contentLength(sequenceOf)
               ? BER::newExplicitTagger(sequenceOf, number, BER::kContext)
               : BER::newEncoderRef();
}

// Reads [number] EXPLICIT SEQUENCE OF into the collection.
template <class T>
void ReadExplicit(BER::CDecoder& d, uint32_t number, ASN1::ICollectionOf<T>& collection) {
    d.beginConstructed(BER::kContext, number);
    ASN1::decodeSequenceOf(collection, d);
    d.endConstructed(BER::kContext, number);
}

// The signed envelope of certificates and CRLs:
// SEQUENCE { tbs, signatureAlgorithm AlgorithmIdentifier, signatureValue BIT STRING }.
inline BER::CEncoderRef SignedSequence(const BER::CEncoderRef& tbs,
                                       const BER::CEncoderRef& algorithm,
                                       const BER::CBitString& signature) {
    return Sequence({tbs, algorithm, BER::newBitStringEncoder(signature)});
}
// Reads the envelope: readTBS reads the first element; the signature value is returned.
template <class ReadTBS>
BER::CBitString ReadSignedSequence(BER::CDecoder& d, ReadTBS&& readTBS,
                                   HxCrypt::ICodec& algorithm) {
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    readTBS();
    algorithm.decodeFrom(d);
    BER::CBitString signature = d.readBitString();
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
    return signature;
}

} // namespace X509
