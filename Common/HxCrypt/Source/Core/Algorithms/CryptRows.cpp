/*
 * Takes algorithm identifiers apart and puts them together through their DER, a SEQUENCE of an OID
 * and optional parameters. Both makers share Build, which encodes the sequence and has
 * CAlgorithmID constructed from the finished bytes.
 */
#include "CryptRows.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Algorithms/OID.h>

namespace HxCrypt {

COID AlgorithmOID(const CAlgorithmID& algorithm) {
    return algorithm.getType();
}

bool AlgorithmIs(const CAlgorithmID& algorithm, uint32_t row) {
    return algorithm.is(row);
}

HxUtil::CMemBlob AlgorithmParameters(const CAlgorithmID& algorithm) {
    HxUtil::CMemBlob der = EncodeAlgorithm(algorithm);
    BER::CDecoder reader(der);
    reader.beginConstructed(BER::kUniversal, BER::kTagSequence);
    reader.readOID();
    // Nothing after the OID gives an empty blob. That differs from NULL parameters, which come
    // back as their two bytes 05 00.
    if (!reader.hasMore()) return HxUtil::CMemBlob();
    return HxUtil::CMemBlob(reader.readEncoded());
}

namespace {

CAlgorithmID Build(uint32_t row, const BER::CEncoderRef& parameters) {
    BER::CSequenceEncoder sequence;
    BER::newSequenceEncoder(sequence);
    BER::addToConstructed(sequence, BER::newOIDEncoder(COID(row)));
    BER::addToConstructed(sequence, parameters);
    BER::CEncoderRef out;
    BER::flattenEncoder(out, sequence);
    return CAlgorithmID(BER::encodeToBlob(out));
}

} // namespace

CAlgorithmID MakeAlgorithm(uint32_t row, const HxUtil::IConstMem& parameters) {
    // The bytes are inserted as finished DER, so they must bring their own tag and length.
    return Build(row, BER::newEncodedEncoder(parameters));
}

CAlgorithmID MakeAlgorithmWithNull(uint32_t row) {
    return Build(row, BER::newNullEncoder());
}

HxUtil::CMemBlob EncodeAlgorithm(const CAlgorithmID& algorithm) {
    return BER::encodeToBlob(algorithm.encode());
}

} // namespace HxCrypt
