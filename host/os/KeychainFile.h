// A keychain file as the host reads and writes it: a PKCS#12 file whose certificates and
// private keys are paired by their local key identifiers.  Without the password only what is
// stored unencrypted is seen (certificates of plain parts, and that a key is there); with it,
// the MAC is checked and the encrypted parts and the keys are opened.
#pragma once
#include <TarvKeychainHFT.h>

#include <osutil/SecretBytes.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;

namespace tarv::host::keychain {

using PKey = std::shared_ptr<EVP_PKEY>; // freed with EVP_PKEY_free, which wipes the key

struct CertItem {
    std::string der;
    std::string keyId;      // local key identifier; empty when none
    uint32_t usage = 0;     // kTarvKcKeyUseSign | kTarvKcKeyUseDecrypt
    bool encrypted = false; // read from an encrypted part: seen only while unlocked
};

struct KeyItem {
    std::string keyId;
    std::string bag;        // the safe bag as stored (encrypted key)
    PKey key;               // while unlocked
    bool encrypted = false; // read from an encrypted part
};

struct KeychainFile {
    std::vector<std::shared_ptr<CertItem>> certs; // in file order
    std::vector<std::shared_ptr<KeyItem>> keys;
};

// Parses a keychain file.  With a password: kTarvKcErrAuthFailed when the MAC or a part does
// not open with it.  kTarvKcErrDecode for bytes that are not a PKCS#12 file.
OSStatus ReadKeychainFile(std::string_view bytes, const osutil::SecretBytes* password,
                          KeychainFile& out);

// The file's bytes: certificates unencrypted, every key encrypted under the password (PBES2,
// AES-256), a SHA-256 MAC.  Every key must be open.
OSStatus WriteKeychainFile(const KeychainFile& content, const osutil::SecretBytes& password,
                           std::string& out);

// A PKCS#12 file of one identity (key, certificate, further certificates), opened with its
// password; the key's local key identifier is the SHA-1 digest of the certificate.
OSStatus ReadIdentityFile(std::string_view bytes, const osutil::SecretBytes& password,
                          KeychainFile& out);

// Password iterations a keychain file may ask for.
constexpr uint64_t kMaxIterations = 1000000;
// The highest password iteration count the file asks for (its MAC, its encrypted parts, its
// keys), read without deriving anything; 0 for bytes that are not a PKCS#12 file.
uint64_t HighestIterationCount(std::string_view bytes);

// The usage bits of a certificate (0 when it does not parse).
uint32_t UsageOf(std::string_view certificate);

} // namespace tarv::host::keychain
