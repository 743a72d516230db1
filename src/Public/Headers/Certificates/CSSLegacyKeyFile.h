// CSSLegacyKeyFile: a digital ID kept in the plug-in's own legacy key file, an object-layer
// document with the header "%QVKLINE-".  Its catalog's /Qvk dictionary names the user, the
// self-signed domain with its signing key pair (certificate in the clear, PKCS#8 key under
// RC4) and the encrypt filter whose /Key, opened with the user's password, is the RC4 key.
// Loading checks the structure and the version; unlocking decrypts the private key and
// checks it against the certificate.  Read only: nothing here writes the file.
#pragma once
#include "CHxPathName.h"
#include "CQelDoc.h"
#include "CQelObj.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Keys/PrivateKey.h>
#include <HxCrypt/Algorithms/SecData.h>
#include <HxCrypt/Keys/SymmetricKey.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/OutputIterator.h>

#include <cstdint>
#include <memory>

namespace HxCrypt {
class CAlgorithmID;
}

// The only version of the key-file dictionary that is read.
constexpr int32_t kLegacyKeyFileVersion = 65543; // 0x10007
// The file type stamped on a key file that loaded ('QPF ').
constexpr uint32_t kLegacyKeyFileType = 0x51504620;

class CSSLegacyKeyFile {
public:
    CSSLegacyKeyFile() = default;
    ~CSSLegacyKeyFile(); // closes the document
    CSSLegacyKeyFile(const CSSLegacyKeyFile&) = delete;
    CSSLegacyKeyFile& operator=(const CSSLegacyKeyFile&) = delete;

    // Opens the file at path and checks its structure.  A missing file: file_error
    // "IDS_ErrFileDoesNotExist"; another header: general_error "IDS_ErrFileHeader"; a missing
    // or wrong object: file_error "IDS_ErrKeyFileData"; another version: file_error
    // "IDS_ErrKeyFileOldVersion" or "IDS_ErrKeyFileNewVersion".  A failure leaves it closed.
    void Load(const CHxPathName& path);
    // Decrypts the private key with the password and checks it against the certificate
    // (file_error "IDS_ErrFileOpenIncorrectPassword" when it does not match).  A success
    // replaces an earlier unlocked key; a failure keeps it.
    void Unlock(const HxCrypt::CSecData& password);

    HxCrypt::CCert GetCertificate() const;
    // Both file_error "IDS_ErrKeyFileData" until unlocked.
    HxCrypt::CPrivateKey GetPrivateKey() const;
    uint32_t GetSignPwdVerify() const;
    // Every certificate of /TrustedSign, in order; an entry of another kind ends the walk with
    // "IDS_ErrKeyFileData" after the earlier ones were written.
    void EnumTrustedCertificates(HxUtil::IOutputIterator<HxCrypt::CCert>& output) const;

    bool IsUnlocked() const { return unlocked_ != nullptr; }
    const CHxPathName& Path() const { return path_; }

private:
    struct UnlockedKey {
        HxCrypt::CPrivateKey key;
        uint32_t signPwdVerify;
    };

    [[noreturn]] void Fail(const char* messageName, int32_t line) const;
    // value must be a dictionary whose /Type (and /Subtype when given) are the names given.
    void Require(const CQelObj& value, const char* type, const char* subtype, int32_t line) const;
    void Walk();

    CHxPathName path_;
    CQelDoc doc_;
    CQelObj keyFile_;
    CQelObj user_;
    CQelObj domain_;
    CQelObj keyPair_;
    CQelObj encryptFilter_;
    std::unique_ptr<UnlockedKey> unlocked_;
};

// A loaded key file in *keyFile (which the caller deletes with DeleteLegacyKeyFile); on
// failure nothing is handed out and the exception passes on.
void OpenLegacyKeyFile(CSSLegacyKeyFile** keyFile, const CHxPathName& path);
// The same, then unlocked with the password; on failure *keyFile is null.
void OpenAndUnlockLegacyKeyFile(CSSLegacyKeyFile** keyFile, const CHxPathName& path,
                                const HxCrypt::CSecData& password);
// Closes and frees *keyFile and clears the pointer; a null pointer is left alone.
void DeleteLegacyKeyFile(CSSLegacyKeyFile** keyFile);

// The bytes of the string under key: general_error "IDS_ErrParameter" when dict is no
// dictionary, "IDS_ErrKeyFileData" when the value is no string.
HxUtil::CMemBlob ReadKeyFileString(const CQelObj& dict, const char* key);
// The same string decrypted under the algorithm with the key material; the caller wipes it.
HxUtil::CMemBlob DecryptKeyFileString(const CQelObj& dict, const char* key,
                                      const HxCrypt::CAlgorithmID& algorithm,
                                      const HxCrypt::CSymmetricKey& material);
// The first four bytes as a big-endian number, a shorter value padded with zero bytes at
// its end.
uint32_t ReadBigEndianWord(const HxUtil::IConstMem& bytes);
