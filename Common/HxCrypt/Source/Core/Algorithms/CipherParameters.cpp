/*
 * Decodes the parameters element of a cipher identifier into the values a cipher run needs. The
 * readers fetch it through RequiredParameters, which fails with 0x2200000a when it is absent, and
 * pass the DER to a decoder or a parameter class. RequirePBES2IterationBound instead returns
 * quietly when the element is absent or the scheme is another one.
 */
#include "CipherParameters.h"

#include "BSafe/OperationGuard.h"
#include "CryptRows.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/PKCS12/PasswordIterations.h>

namespace HxCrypt {

namespace {

// The parameters element; an identifier without one cannot be run.
HxUtil::CMemBlob RequiredParameters(const CAlgorithmID& algorithm) {
    HxUtil::CMemBlob parameters = AlgorithmParameters(algorithm);
    BSafe::RequireLayer(parameters.Size() != 0, 0x2200000a, __LINE__);
    return parameters;
}

} // namespace

HxUtil::CMemBlob ReadIV(const CAlgorithmID& algorithm, uint32_t ivSize) {
    BER::CDecoder reader(RequiredParameters(algorithm));
    HxUtil::CMemBlob iv = reader.readOctetString();
    BSafe::RequireLayer(iv.Size() == ivSize, 0x2200000a, __LINE__);
    return iv;
}

RC2Parameters ReadRC2Parameters(const CAlgorithmID& algorithm) {
    RC2Params params(RequiredParameters(algorithm));
    return RC2Parameters{params.effectiveKeyBits(), params.iv()};
}

HxUtil::CMemBlob EncodeRC2Parameters(uint32_t effectiveKeyBits, const HxUtil::IConstMem& iv) {
    return BER::encodeToBlob(RC2Params(iv, effectiveKeyBits).encode());
}

PBEParameters ReadPBEParameters(const CAlgorithmID& algorithm, bool pkcs5) {
    HxUtil::CMemBlob der = RequiredParameters(algorithm);
    if (pkcs5) {
        PKCS5PBEParams params(der);
        return PBEParameters{params.salt(), uint32_t(params.iterations())};
    }
    PKCS12PBEParams params(der);
    return PBEParameters{params.salt(), uint32_t(params.iterations())};
}

void RequirePBES2IterationBound(const CAlgorithmID& algorithm) {
    if (!(AlgorithmOID(algorithm) == COID::fromDotted("1.2.840.113549.1.5.13"))) return;
    const HxUtil::CMemBlob parameters = AlgorithmParameters(algorithm);
    if (parameters.Size() == 0) return;
    // PBES2-params ::= SEQUENCE { keyDerivationFunc AlgorithmIdentifier, encryptionScheme ... }
    // PBKDF2-params ::= SEQUENCE { salt CHOICE {...}, iterationCount INTEGER, ... }
    BER::CDecoder reader(parameters);
    // Two levels are entered before the OID can be read: PBES2-params, then the keyDerivationFunc
    // identifier inside it.
    reader.beginConstructed(BER::kUniversal, BER::kTagSequence);
    reader.beginConstructed(BER::kUniversal, BER::kTagSequence);
    if (!(reader.readOID() == COID::fromDotted("1.2.840.113549.1.5.12"))) return;
    reader.beginConstructed(BER::kUniversal, BER::kTagSequence);
    // Steps over the salt as one whole element, whichever form of the CHOICE it has, so that the
    // iteration count comes next.
    reader.readEncoded();
    bool overflow = false;
    const uint32_t count = reader.readInteger(&overflow);
    // A count flagged as overflowing is passed on as the largest 64-bit value, so it cannot be
    // taken for a small one.
    requireIterationCount(overflow ? UINT64_MAX : count);
}

} // namespace HxCrypt
