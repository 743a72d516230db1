/*
 * Maps a cipher's object identifier to the back-end cipher that runs it, the key lengths it
 * accepts and, for password schemes, the digest of the key derivation. The table is constant, so
 * the row pointer handed out stays valid and is not to be freed.
 */
#include "CipherTable.h"

#include "CryptRows.h"

#include <HxCrypt/Algorithms/OID.h>

namespace HxCrypt {
namespace {

using BSafe::KitCipherType;
// As maxKey this is the largest uint32_t, so the password rows set no upper limit of their own,
// only a minimum of 1 byte.
constexpr uint32_t kAny = 0xFFFFFFFFu;

// Searched in this order.  The plug-in's own password scheme runs as pbeWithMD5AndDES-CBC.
constexpr CipherRow kRows[] = {
    {OIDRow::kRc4, 1, 256, 16, CipherKind::Plain, KitCipherType::RC4, 0},
    {OIDRow::kDesCBC, 8, 8, 8, CipherKind::Plain, KitCipherType::DES_CBC, 0},
    {OIDRow::kDesEde3Cbc, 24, 24, 24, CipherKind::Plain, KitCipherType::DES_EDE3_CBC, 0},
    {OIDRow::kRc2CBC, 1, 128, 16, CipherKind::Plain, KitCipherType::RC2_CBC, 0},
    {OIDRow::kAes128CBC, 16, 16, 16, CipherKind::Plain, KitCipherType::AES128_CBC, 0},
    {OIDRow::kAes192CBC, 24, 24, 24, CipherKind::Plain, KitCipherType::AES192_CBC, 0},
    {OIDRow::kAes256CBC, 32, 32, 32, CipherKind::Plain, KitCipherType::AES256_CBC, 0},
    {OIDRow::kPbeWithMD2AndDESCBC, 1, kAny, 15, CipherKind::PasswordPBE, KitCipherType::DES_CBC,
     OIDRow::kMd2},
    {OIDRow::kPbeWithMD2AndRC2CBC, 1, kAny, 15, CipherKind::PasswordPBE, KitCipherType::RC2_CBC,
     OIDRow::kMd2},
    {OIDRow::kPbeWithMD5AndDESCBC, 1, kAny, 15, CipherKind::PasswordPBE, KitCipherType::DES_CBC,
     OIDRow::kMd5},
    {OIDRow::kPbeWithMD5AndRC2CBC, 1, kAny, 15, CipherKind::PasswordPBE, KitCipherType::RC2_CBC,
     OIDRow::kMd5},
    {OIDRow::kPbeWithSHA1AndDESCBC, 1, kAny, 15, CipherKind::PasswordPBE, KitCipherType::DES_CBC,
     OIDRow::kSha1},
    {OIDRow::kOwnPasswordScheme, 1, kAny, 15, CipherKind::PasswordPBE, KitCipherType::DES_CBC,
     OIDRow::kMd5},
};

} // namespace

const CipherRow* FindCipherRow(const COID& algorithm) {
    // COID::is remembers the row it matched, so a later test of the same object compares row
    // numbers first.
    for (const CipherRow& row : kRows)
        if (algorithm.is(row.oidRow)) return &row;
    return nullptr;
}

} // namespace HxCrypt
