// Small helpers that read and build algorithm identifiers through their DER.
#pragma once
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>

namespace HxCrypt {

class CAlgorithmID;
class COID;

namespace OIDRow {
// The plug-in's own password-based scheme (Qvkline password parameters).
constexpr uint32_t kOwnPasswordScheme = kPrivateArc_1_1_1;
} // namespace OIDRow

// The algorithm OID of an identifier.
COID AlgorithmOID(const CAlgorithmID& algorithm);
bool AlgorithmIs(const CAlgorithmID& algorithm, uint32_t row);
// The DER of the parameters element; empty when the identifier carries none.
HxUtil::CMemBlob AlgorithmParameters(const CAlgorithmID& algorithm);
// An identifier of the row with the given parameters DER (none when empty).
CAlgorithmID MakeAlgorithm(uint32_t row, const HxUtil::IConstMem& parameters);
// An identifier of the row with NULL parameters.
CAlgorithmID MakeAlgorithmWithNull(uint32_t row);
// The complete DER of an identifier.
HxUtil::CMemBlob EncodeAlgorithm(const CAlgorithmID& algorithm);

} // namespace HxCrypt
