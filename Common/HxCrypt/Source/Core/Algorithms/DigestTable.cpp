#include "DigestTable.h"

#include "CryptRows.h"

namespace HxCrypt {
namespace {

using BSafe::KitDigestType;

// Searched in this order.  RIPEMD-160 pads HMAC keys to 64 bytes, as RFC 2286 does.
constexpr DigestRow kRows[] = {
    {OIDRow::kSha1, false, KitDigestType::SHA1, 64, 20},
    {OIDRow::kMd5, false, KitDigestType::MD5, 64, 16},
    {OIDRow::kMd2, false, KitDigestType::MD2, 64, 16},
    {OIDRow::kSha256, false, KitDigestType::SHA256, 64, 32},
    {OIDRow::kSha384, false, KitDigestType::SHA384, 128, 48},
    {OIDRow::kSha512, false, KitDigestType::SHA512, 128, 64},
    {OIDRow::kRipemd160, true, KitDigestType::SHA1, 64, 20},
};

} // namespace

const DigestRow* FindDigestRow(const CAlgorithmID& digestAlgorithm) {
    for (const DigestRow& row : kRows)
        if (AlgorithmIs(digestAlgorithm, row.oidRow)) return &row;
    return nullptr;
}

} // namespace HxCrypt
