// Encryption and decryption of byte strings under an algorithm identifier and a key or a
// password: RC4, DES, triple DES, RC2 and AES in CBC mode with PKCS#5 padding, PKCS#5 v1.5 and
// PKCS#12 password-based encryption, and the plug-in's own password scheme.
#pragma once
#include <HxCrypt/Keys/SymmetricKey.h>
#include <HxUtil/MemBlob.h>

namespace HxCrypt {

class CAlgorithmID;

enum class CipherDirection { Encrypt, Decrypt };

// The ciphertext (code 0x21000013 on failure).
HxUtil::CMemBlob encryptData(const CAlgorithmID& algorithm, const CSymmetricKey& key,
                             const HxUtil::IConstMem& data);
// The plaintext (code 0x21000014 on failure; 0x10000007 for own-scheme data shorter than 16
// bytes).
HxUtil::CMemBlob decryptData(const CAlgorithmID& algorithm, const CSymmetricKey& key,
                             const HxUtil::IConstMem& data);
// The cipher run the two above end in; empty data gives an empty result.
HxUtil::CMemBlob runSymmetricCipher(CipherDirection direction, const CAlgorithmID& algorithm,
                                    const CSymmetricKey& key, const HxUtil::IConstMem& data);
// Turns a PKCS#12 password-based identifier into a plain cipher identifier and a derived key;
// false (nothing changed) for any other identifier.
bool derivePKCS12Cipher(const CAlgorithmID& algorithm, const CSymmetricKey& password,
                        CAlgorithmID& cipher, CSymmetricKey& key);

} // namespace HxCrypt
