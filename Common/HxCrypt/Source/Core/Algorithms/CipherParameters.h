// Reading the parameters of cipher identifiers: IVs, RC2 parameters, and the salt and
// iteration count of password-based schemes.
#pragma once
#include <HxUtil/MemBlob.h>

#include <cstdint>

namespace HxCrypt {

class CAlgorithmID;

// The IV of a CBC identifier: an OCTET STRING of ivSize bytes (0x2200000a otherwise).
HxUtil::CMemBlob ReadIV(const CAlgorithmID& algorithm, uint32_t ivSize);

struct RC2Parameters {
    uint32_t effectiveKeyBits;
    HxUtil::CMemBlob iv;
};
RC2Parameters ReadRC2Parameters(const CAlgorithmID& algorithm);
// SEQUENCE { INTEGER version, OCTET STRING iv } for the effective key size.
HxUtil::CMemBlob EncodeRC2Parameters(uint32_t effectiveKeyBits, const HxUtil::IConstMem& iv);

struct PBEParameters {
    HxUtil::CMemBlob salt;
    uint32_t iterations;
};
// SEQUENCE { OCTET STRING salt, INTEGER iterations }; PKCS#5 schemes require an 8-byte salt.
PBEParameters ReadPBEParameters(const CAlgorithmID& algorithm, bool pkcs5);

// PBES2 with PBKDF2 is not run here, but its iteration count is still held to the bound
// (kIterationCountTooLarge), so that such a file reads as malformed, not merely unsupported.
// Every other identifier passes.
void RequirePBES2IterationBound(const CAlgorithmID& algorithm);

} // namespace HxCrypt
