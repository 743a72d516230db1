// The digest of each signature algorithm, for the two mappings that read it: the identifier
// mapping (signatureOIDToDigestOID) and the algorithm mapping (makeDigestAlgorithmID). They
// share every row but three, each marked with the one mapping that has it.
#pragma once
#include <HxCrypt/Algorithms/OID.h>

#include <cstdint>
#include <optional>

namespace HxCrypt {

enum class DigestMapping : uint8_t { kIdentifier = 1, kAlgorithm = 2 };

// The digest row that mapping gives the signature algorithm; nullopt when it has none.
std::optional<uint32_t> SignatureDigestRow(const COID& signature, DigestMapping mapping);

} // namespace HxCrypt
