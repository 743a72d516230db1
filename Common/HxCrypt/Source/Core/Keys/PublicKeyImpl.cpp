/*
 * Holds a public key as DER, as a decoded form, or both. decodedForm() parses on first need and
 * stores the result only after the whole structure was read.
 */
#include "PublicKeyImpl.h"

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>

namespace HxCrypt {

CPublicKeyImpl::CPublicKeyImpl(const CPublicKeyImpl& other) : encoded(other.encoded) {
    if (other.decoded) decoded = std::make_unique<Decoded>(*other.decoded);
}

CPublicKeyImpl::Decoded& CPublicKeyImpl::decodedForm() const {
    if (!decoded) {
        // SubjectPublicKeyInfo ::= SEQUENCE { AlgorithmIdentifier, BIT STRING }
        auto fresh = std::make_unique<Decoded>();
        BER::CDecoder reader(encoded);
        reader.beginConstructed(BER::kUniversal, BER::kTagSequence);
        fresh->algorithm.decode(reader.readEncoded());
        fresh->subjectPublicKey = reader.readBitString();
        reader.endConstructed(BER::kUniversal, BER::kTagSequence);
        decoded = std::move(fresh);
    }
    return *decoded;
}

// A non-empty `encoded` wins, so whoever changes the decoded form must empty it. The rebuilt DER
// is not stored, and each call encodes again until `encoded` is filled.
HxUtil::CMemBlob CPublicKeyImpl::der() const {
    if (encoded.Size() != 0 || !decoded) return encoded;
    BER::CSequenceEncoder sequence;
    BER::newSequenceEncoder(sequence);
    BER::addToConstructed(sequence, decoded->algorithm.encode());
    BER::addToConstructed(sequence, BER::newBitStringEncoder(decoded->subjectPublicKey));
    BER::CEncoderRef out;
    BER::flattenEncoder(out, sequence);
    return BER::encodeToBlob(out);
}

} // namespace HxCrypt
