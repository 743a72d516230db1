// What protects the contents of a PKCS#12 file that this library cannot decrypt, by name, so
// that a refusal can say which scheme was found.
#pragma once
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Keys/SymmetricKey.h>
#include <HxUtil/MemBlob.h>

#include <string>

namespace HxCrypt {

// The name of a password-based encryption scheme: "PBES2 with AES-256-CBC", "PBE with SHA1
// and 3-key triple DES", or the algorithm's dotted identifier for one without a name here.
std::string PBESchemeName(const CAlgorithmID& algorithm);

// The scheme of the first content or key of the file (DER, its MAC checked with the password)
// that does not decrypt under the password; "" when the file or password cannot be read or
// everything decrypts.
std::string UndecryptableProtection(const HxUtil::IConstMem& der, const CSymmetricKey& password);

} // namespace HxCrypt
