/*
 * Turns a PKCS#12 password-based algorithm into an ordinary cipher algorithm and its key. The
 * scheme is looked up in a table, then the key and, for block ciphers, the IV are derived from the
 * same salt, password and iteration count.
 */
#include <HxCrypt/Algorithms/SymmetricCipher.h>

#include "BSafe/OperationGuard.h"
#include "BlobWipe.h"
#include "CipherParameters.h"
#include "CryptRows.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/PKCS12/PKCS12KDF.h>

namespace HxCrypt {
namespace {

struct PKCS12Scheme {
    uint32_t row;
    // Length of the derived key in bytes: 40-bit schemes take 5, three-key triple DES takes 24.
    uint32_t keyBytes;
    uint32_t cipherRow;
    uint32_t rc2Bits; // RC2 schemes
};

constexpr PKCS12Scheme kSchemes[] = {
    {OIDRow::kPbeWithSHAAnd128BitRC4, 16, OIDRow::kRc4, 0},
    {OIDRow::kPbeWithSHAAnd40BitRC4, 5, OIDRow::kRc4, 0},
    {OIDRow::kPbeWithSHAAnd3KeyTripleDESCBC, 24, OIDRow::kDesEde3Cbc, 0},
    {OIDRow::kPbeWithSHAAnd128BitRC2CBC, 16, OIDRow::kRc2CBC, 128},
    {OIDRow::kPbewithSHAAnd40BitRC2CBC, 5, OIDRow::kRc2CBC, 40},
};

// OCTET STRING over the IV.
HxUtil::CMemBlob EncodeOctetString(const HxUtil::IConstMem& bytes) {
    HxUtil::CMemBlob der;
    der.Append(uint8_t(0x04));
    // The length is written as one byte, which is valid DER up to 127. The IV passed here has 8
    // bytes, giving 04 08 and then the IV.
    der.Append(uint8_t(bytes.Size()));
    der.Append(bytes);
    return der;
}

} // namespace

// Returns false for an algorithm outside the table, with cipher and key left as they were, so the
// caller can try another family.
bool derivePKCS12Cipher(const CAlgorithmID& algorithm, const CSymmetricKey& password,
                        CAlgorithmID& cipher, CSymmetricKey& key) {
    COID oid = AlgorithmOID(algorithm);
    BSafe::RequireLayer(!oid.is(OIDRow::kPbeWithSHAAnd2KeyTripleDESCBC), 0x22000005, __LINE__);
    const PKCS12Scheme* scheme = nullptr;
    for (const PKCS12Scheme& s : kSchemes)
        if (oid.is(s.row)) scheme = &s;
    if (scheme == nullptr) return false;

    PBEParameters pbe = ReadPBEParameters(algorithm, false);
    HxUtil::CMemBlob pass = password.getData();
    HxUtil::CMemBlob derived =
        pkcs12DeriveKey(pbe.salt, pass, pbe.iterations, scheme->keyBytes, kPKCS12KeyID);
    if (scheme->cipherRow == OIDRow::kRc4) {
        cipher = MakeAlgorithmWithNull(OIDRow::kRc4);
    } else {
        // The different id makes the IV differ from the key although the other inputs match. RC4
        // is a stream cipher and gets none.
        HxUtil::CMemBlob iv = pkcs12DeriveKey(pbe.salt, pass, pbe.iterations, 8, kPKCS12IVID);
        if (scheme->cipherRow == OIDRow::kDesEde3Cbc) {
            setDESKeyParity(derived.MakeUnique(), derived.Size());
            cipher = MakeAlgorithm(OIDRow::kDesEde3Cbc, EncodeOctetString(iv));
        } else {
            cipher = MakeAlgorithm(OIDRow::kRc2CBC, EncodeRC2Parameters(scheme->rc2Bits, iv));
        }
    }
    key = CSymmetricKey(derived);
    WipeBlob(derived);
    WipeBlob(pass);
    return true;
}

} // namespace HxCrypt
