/*
 * Pairs a digest with its algorithm identifier and returns the encoded DigestInfo, either with the
 * identifier as given or with it first brought to a uniform form with NULL parameters.
 */
#include <HxCrypt/Keys/DigestInfo.h>

#include "CryptRows.h"
#include "DigestTable.h"

namespace HxCrypt {

HxUtil::CMemBlob EncodeDigestInfo(const CAlgorithmID& algorithm, const HxUtil::IConstMem& digest) {
    CDigestInfo info(algorithm, digest);
    return BER::encodeToBlob(info.encode());
}

// A digest algorithm found in the table is rebuilt from its row, so its original parameters do not
// matter. One without a row is encoded unchanged.
HxUtil::CMemBlob EncodeSignatureDigestInfo(const CAlgorithmID& digestAlgorithm,
                                           const HxUtil::IConstMem& digest) {
    const DigestRow* row = FindDigestRow(digestAlgorithm);
    return EncodeDigestInfo(row ? MakeAlgorithmWithNull(row->oidRow) : digestAlgorithm, digest);
}

} // namespace HxCrypt
