/*
 * Opens a key file kept as a host document, checks its structure and gives out its certificate,
 * private key and trusted certificates. OpenLegacyKeyFile builds the object in host memory and
 * Load walks from the catalog through Qvk, User and Domain to the key pair, keeping the
 * dictionaries in members that the later methods read, so Load comes before them. Unlock turns the
 * password into the private key; until it has succeeded, GetPrivateKey and GetSignPwdVerify throw.
 * DeleteLegacyKeyFile is the matching release.
 */
#include "CSSLegacyKeyFile.h"

#include "CaughtFailure.h"
#include "Errors.h"
#include "ErrorsFile.h"
#include "HostFrame.h"
#include "Jq_MemImpl.h"
#include "StringTable.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <HxCrypt/Algorithms/SymmetricCipher.h>
#include <HxUtil/SecretBlob.h>

#include <TarvQelHFT.h>

#include <cstring>
#include <new>

namespace {

const char* const kSource = "CSSLegacyKeyFile";
constexpr uint32_t kHostCreator = 0x54565258; // 'TVRX', the host application's
constexpr uint32_t kCheckBytes = 20;

enum QelType : int32_t { kInteger = 1, kName = 4, kString = 5, kDict = 6, kArray = 7 };

// The host's refusal of a file's header: system 2, number 1, whatever the severity bits.
bool IsHeaderRefusal(uint32_t code) {
    // The top byte is masked off, so 0x00020001 and 0x40020001 both match.
    return ((code >> 16) & 0xFFu) == 2 && (code & 0xFFFFu) == 1;
}

uint32_t Id(const char* name) {
    return static_cast<uint32_t>(StringTableNumber(name));
}

bool HasName(const CQelObj& dict, const char* key, const char* name) {
    CQelObj value = dict.DictGet(QelAtom(key));
    return value.GetType() == kName && value.GetName() == QelAtom(name);
}

// A plain copy of secret bytes, wiped when it goes.
struct WipedBlob {
    HxUtil::CMemBlob bytes;
    // Runs on an exception too, so a failing step in Unlock leaves no plain copy behind in these
    // blobs.
    ~WipedBlob() { HxUtil::WipeBlob(bytes); }
};

} // namespace

CSSLegacyKeyFile::~CSSLegacyKeyFile() {
    // A destructor is noexcept by default, so an exception leaving it would end the program.
    try {
        doc_.Close();
    } catch (...) {
        // The host keeps a document it cannot close.
        LogCaughtFailure(kSource, __LINE__, "closing the key file's document");
    }
}

void CSSLegacyKeyFile::Fail(const char* messageName, int32_t line) const {
    throw file_error(path_, Id(messageName), kSource, line);
}

void CSSLegacyKeyFile::Require(const CQelObj& value, const char* type, const char* subtype,
                               int32_t line) const {
    // The type is tested first so that HasName asks for entries of dictionaries only. A null
    // subtype skips the last test.
    if (value.GetType() != kDict || !HasName(value, "Type", type) ||
        (subtype && !HasName(value, "Subtype", subtype)))
        Fail("IDS_ErrKeyFileData", line);
}

void CSSLegacyKeyFile::Load(const CHxPathName& path) {
    path_ = path;
    try {
        doc_.Open(path_, "%QVKLINE-", kTarvQelOpenRepair);
    } catch (const asraise_error& e) {
        // Only the refused header gets a message of its own; other raises go on with the host's
        // code.
        if (IsHeaderRefusal(e.Code()))
            throw general_error(Id("IDS_ErrFileHeader"), kSource, __LINE__);
        throw;
    }
    try {
        Walk();
    } catch (...) {
        // The members refer to objects of the document, so they are let go before it is closed.
        keyFile_ = user_ = domain_ = keyPair_ = encryptFilter_ = CQelObj();
        doc_.Close();
        throw;
    }
}

void CSSLegacyKeyFile::Walk() {
    const CQelObj catalog = doc_.GetRoot();
    if (catalog.GetType() != kDict) Fail("IDS_ErrKeyFileData", __LINE__);
    keyFile_ = catalog.DictGet(QelAtom("Qvk"));
    Require(keyFile_, "Qvk", nullptr, __LINE__);

    const CQelObj version = keyFile_.DictGet(QelAtom("V"));
    if (version.GetType() != kInteger) Fail("IDS_ErrKeyFileData", __LINE__);
    if (version.GetInt() < kLegacyKeyFileVersion) Fail("IDS_ErrKeyFileOldVersion", __LINE__);
    if (version.GetInt() > kLegacyKeyFileVersion) Fail("IDS_ErrKeyFileNewVersion", __LINE__);

    user_ = keyFile_.DictGet(QelAtom("User"));
    Require(user_, "User", nullptr, __LINE__);
    domain_ = user_.DictGet(QelAtom("Domain"));
    Require(domain_, "Domain", "SelfSigned", __LINE__);
    keyPair_ = domain_.DictGet(QelAtom("Sign"));
    Require(keyPair_, "KeyPair", "Sign", __LINE__);

    // Reached only when everything down to the key pair has passed, so a document without that
    // structure is not marked as a key file.
    path_.SetTypeAndCreator(kLegacyKeyFileType, kHostCreator);

    encryptFilter_ = user_.DictGet(QelAtom("EncryptFilter"));
    Require(encryptFilter_, "EncryptFilter", nullptr, __LINE__);
    // Either name passes and the choice is not kept: Unlock uses the RC4 key as the password step
    // yields it.
    if (!HasName(encryptFilter_, "Alg", "RC4_40") && !HasName(encryptFilter_, "Alg", "RC4_128"))
        Fail("IDS_ErrKeyFileData", __LINE__);
}

HxCrypt::CCert CSSLegacyKeyFile::GetCertificate() const {
    return HxCrypt::CCert(ReadKeyFileString(keyPair_, "Cert"));
}

// Works in a chain: the password decrypts the filter's "Key" into an RC4 key, and that key
// decrypts "PrivKey" and "SignPwdVerify". The private key must then recover random bytes sealed
// with the certificate's public key, which proves that the two belong together.
void CSSLegacyKeyFile::Unlock(const HxCrypt::CSecData& password) {
    const HxUtil::CMemBlob material = ReadKeyFileString(encryptFilter_, "Key");
    const HxCrypt::CCert cert = GetCertificate();
    // The check bytes sealed with the certificate's key; a certificate that does not decode
    // fails here with its own error.
    const HxUtil::CMemBlob check = HxCrypt::RandomBlob(kCheckBytes);
    const HxUtil::CMemBlob sealed = cert.getPublicKey().encrypt(check);

    // Every failure of the crypto below means the password did not open the key: the RC4
    // key does not decrypt, or the key it gives is no key of the certificate.
    std::unique_ptr<UnlockedKey> opened;
    try {
        HxCrypt::CSymmetricKey rc4Key;
        {
            // The inner scope wipes the plain password and the derived bytes before the private
            // key is decrypted.
            WipedBlob plain{password.getData()};
            const HxCrypt::CSymmetricKey passwordKey(plain.bytes);
            WipedBlob derived{HxCrypt::decryptData(
                HxCrypt::CAlgorithmID(HxCrypt::QvklinePasswordParams()), passwordKey, material)};
            if (derived.bytes.Size() == 0) Fail("IDS_ErrFileOpenIncorrectPassword", __LINE__);
            rc4Key = HxCrypt::CSymmetricKey(derived.bytes);
        }
        const HxCrypt::CAlgorithmID rc4{HxCrypt::RC4Params()};
        WipedBlob keyInfo{DecryptKeyFileString(keyPair_, "PrivKey", rc4, rc4Key)};
        HxCrypt::CPrivateKey key(keyInfo.bytes);

        WipedBlob back{key.decrypt(sealed)};
        // The size is compared first because memcmp reads 20 bytes from both sides; a shorter
        // result must not reach it.
        if (back.bytes.Size() != kCheckBytes ||
            std::memcmp(back.bytes.Data(), check.Data(), kCheckBytes) != 0)
            Fail("IDS_ErrFileOpenIncorrectPassword", __LINE__);

        WipedBlob verify{DecryptKeyFileString(user_, "SignPwdVerify", rc4, rc4Key)};
        opened.reset(new UnlockedKey{key, ReadBigEndianWord(verify.bytes)});
    } catch (const general_error&) {
        // Faults in the file's structure, such as a "PrivKey" that is not a string, keep their own
        // message instead of being reported as a wrong password.
        throw;
    } catch (const HxUtil::CErr&) {
        Fail("IDS_ErrFileOpenIncorrectPassword", __LINE__);
    }
    // Assigned last, so a failed attempt leaves the state of an earlier successful Unlock as it
    // was.
    unlocked_ = std::move(opened);
}

HxCrypt::CPrivateKey CSSLegacyKeyFile::GetPrivateKey() const {
    if (!unlocked_) Fail("IDS_ErrKeyFileData", __LINE__);
    return unlocked_->key;
}

uint32_t CSSLegacyKeyFile::GetSignPwdVerify() const {
    if (!unlocked_) Fail("IDS_ErrKeyFileData", __LINE__);
    return unlocked_->signPwdVerify;
}

void CSSLegacyKeyFile::EnumTrustedCertificates(
    HxUtil::IOutputIterator<HxCrypt::CCert>& output) const {
    const CQelObj trusted = user_.DictGet(QelAtom("TrustedSign"));
    // A missing list is valid and puts nothing; a value of another type is an error.
    if (trusted.IsNull()) return;
    if (trusted.GetType() != kArray) Fail("IDS_ErrKeyFileData", __LINE__);
    const int32_t count = trusted.ArrayLength();
    for (int32_t i = 0; i < count; ++i) {
        const CQelObj entry = trusted.ArrayGet(i);
        // Entries are put as they are read, so a bad entry throws after the ones before it have
        // reached the output.
        Require(entry, "Cert", "TrustedSign", __LINE__);
        output.Put(HxCrypt::CCert(ReadKeyFileString(entry, "Cert")));
    }
}

// --- allocation ---

namespace {

// Built with placement new in a host block, so the object must be released through FreeKeyFile and
// not with delete.
CSSLegacyKeyFile* NewKeyFile() {
    void* block = Jq_MemCallocOrThrow(1, sizeof(CSSLegacyKeyFile));
    return new (block) CSSLegacyKeyFile();
}

void FreeKeyFile(CSSLegacyKeyFile* file) {
    file->~CSSLegacyKeyFile();
    Jq_MemFree(file);
}

} // namespace

void OpenLegacyKeyFile(CSSLegacyKeyFile** keyFile, const CHxPathName& path) {
    CSSLegacyKeyFile* file = NewKeyFile();
    try {
        // The caller's pointer is written only after Load has succeeded; on failure it keeps its
        // old value.
        file->Load(path);
    } catch (...) {
        FreeKeyFile(file);
        throw;
    }
    *keyFile = file;
}

void OpenAndUnlockLegacyKeyFile(CSSLegacyKeyFile** keyFile, const CHxPathName& path,
                                const HxCrypt::CSecData& password) {
    OpenLegacyKeyFile(keyFile, path);
    try {
        (*keyFile)->Unlock(password);
    } catch (...) {
        // This also nulls the caller's pointer, so a wrong password leaves no pointer to the freed
        // object.
        DeleteLegacyKeyFile(keyFile);
        throw;
    }
}

void DeleteLegacyKeyFile(CSSLegacyKeyFile** keyFile) {
    if (!keyFile || !*keyFile) return;
    FreeKeyFile(*keyFile);
    *keyFile = nullptr;
}

// --- reading ---

HxUtil::CMemBlob ReadKeyFileString(const CQelObj& dict, const char* key) {
    if (dict.GetType() != kDict) throw general_error(Id("IDS_ErrParameter"), kSource, __LINE__);
    const CQelObj value = dict.DictGet(QelAtom(key));
    if (value.GetType() != kString)
        throw general_error(Id("IDS_ErrKeyFileData"), kSource, __LINE__);
    return value.GetBytes();
}

HxUtil::CMemBlob DecryptKeyFileString(const CQelObj& dict, const char* key,
                                      const HxCrypt::CAlgorithmID& algorithm,
                                      const HxCrypt::CSymmetricKey& material) {
    WipedBlob cipher{ReadKeyFileString(dict, key)};
    return HxCrypt::decryptData(algorithm, material, cipher.bytes);
}

uint32_t ReadBigEndianWord(const HxUtil::IConstMem& bytes) {
    const auto* p = static_cast<const uint8_t*>(bytes.Data());
    uint32_t word = 0;
    // Missing bytes count as zero and bytes past the fourth are ignored: 01 02 gives 0x01020000,
    // and an empty input gives 0.
    for (uint32_t i = 0; i < 4; ++i)
        word = (word << 8) | (i < bytes.Size() ? p[i] : 0u);
    return word;
}
