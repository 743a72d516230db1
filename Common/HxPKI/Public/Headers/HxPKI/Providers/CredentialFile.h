// Digital-ID files: the accessor through which a file's bytes are read and replaced, the
// credential-file interface the file provider works on, and the PKCS#12 file behind it.
//
// A PKCS#12 file is locked (nothing decoded) or unlocked (its key pairs and other
// certificates known).  Every change (password, time-out, added or removed ID) writes the
// whole file again through the accessor; the path accessor replaces the file through a
// temporary file beside it, so a failed or killed write leaves the old file whole.
// Passwords travel in their PKCS#12 form (BMPString and two zero bytes), masked.
#pragma once
#include <HxPKI/SPI.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/Keys/PrivateKey.h>
#include <HxCrypt/Algorithms/SecData.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/OutputIterator.h>
#include <HxUtil/PImpl.h>
#include <HxUtil/Text.h>
#include <HxUtil/VirtualDestructor.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace HxCrypt {

// A file could not be read, or was too large to be a digital-ID file.
constexpr uint32_t kErrFileRead = 0x30000412u;
// A file could not be written (the old file stays).
constexpr uint32_t kErrFileWrite = 0x30000410u;
// A read-only file is not changed.
constexpr uint32_t kErrFileReadOnly = 0x30000411u;
// An operation that needs the file unlocked, or a credential's key, met neither.
constexpr uint32_t kErrLocked = 0x22000037u;
// A file whose password is right but whose contents or keys use an encryption the crypto
// kit does not offer (PBES2, openssl's default without -legacy): it stays locked.
constexpr uint32_t kErrEncryptionNotSupported = 0x22000005u;
// The password does not open the file (its MAC does not match).
constexpr uint32_t kErrWrongPassword = 0x22000010u;

// The largest file read as a digital-ID file.
constexpr uint64_t kMaxCredentialFileSize = 16u << 20;

class IBinaryFileAccessor : public HxUtil::VirtualDestructor {
public:
    virtual IBinaryFileAccessor* Clone() const = 0;
    virtual HxUtil::CText GetPathText() const = 0;
    // False when the file is gone.
    virtual bool Exists() const = 0;
    virtual bool IsReadOnly() const = 0;
    // Seconds since the epoch; none when the file system gives none.
    virtual std::optional<int64_t> GetModificationTime() const = 0;
    // The two accessors name the same file; by default their path texts are equal.
    virtual bool IsSameFile(const IBinaryFileAccessor& other) const;
    // The whole file; failures raise exceptions of the HxUtil::ChainedException family.
    virtual HxUtil::CMemBlob Read() const = 0;
    // Replaces the whole file.
    virtual void Write(const HxUtil::IConstMem& bytes) = 0;
    virtual void Delete() = 0;
};

// A file named by a path.  Writes replace it through osutil::ReplaceFile (a temporary file
// in the same folder, mode 0600, flushed and renamed over it); a file without write bits,
// or one the accessor was told to keep, is read-only and is never written.
class CFilePathAccessor : public HxUtil::CBase, public IBinaryFileAccessor {
public:
    explicit CFilePathAccessor(std::string path, bool readOnly = false)
        : path_(std::move(path)), readOnly_(readOnly) {}

    CFilePathAccessor* Clone() const override { return new CFilePathAccessor(*this); }
    HxUtil::CText GetPathText() const override;
    bool Exists() const override;
    bool IsReadOnly() const override;
    std::optional<int64_t> GetModificationTime() const override;
    // The same file (device and inode) when both exist, else the same path text.
    bool IsSameFile(const IBinaryFileAccessor& other) const override;
    // kErrFileRead for a file that cannot be read or is larger than kMaxCredentialFileSize.
    HxUtil::CMemBlob Read() const override;
    // kErrFileReadOnly without a change; kErrFileWrite when the replace fails.
    void Write(const HxUtil::IConstMem& bytes) override;
    void Delete() override;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool readOnly_;
};

// A password text in its PKCS#12 form, masked; the plain form is wiped.
CSecData MakeP12PasswordKey(const HxUtil::IConstText& password);
// Whether two masked passwords are the same, compared in their masked forms.
bool SamePassword(const CSecData& a, const CSecData& b);

// Names a credential (a key pair) or another certificate of a file; copies are clones.  An
// empty iterator stands for a locked file's lists.
using CertIterator = HxUtil::CIterator<const CCert>;

class ICredentialFileImpl : public HxUtil::VirtualDestructor {
public:
    // True when the file is unlocked afterwards.
    virtual bool unlock(const CSecData& password) = 0;
    virtual bool isUnlocked() const = 0;
    virtual void lock() = 0;
    // Reads the file again with the held password; nothing when locked.
    virtual void reload() = 0;
    // The password the file was unlocked with (kErrLocked when locked).
    virtual CSecData getPassword() const = 0;
    virtual void changePassword(const CSecData& newPassword) = 0;
    // 0 removes the stored time-out.
    virtual void setPasswordTimeout(uint32_t seconds) = 0;
    // A file that stores no time-outs answers 0xFFFFFFFF.
    virtual uint32_t getPasswordTimeout() { return 0xFFFFFFFFu; }
    virtual void getAttributeCerts(HxUtil::IOutputIterator<const CAttrCert>& sink) = 0;
    virtual CertIterator credentialsBegin() = 0;
    virtual CertIterator credentialsEnd() = 0;
    virtual CPrivateKey getPrivateKey(const CertIterator& credential) = 0;
    virtual bool supportsUpdates() const = 0;
    virtual CertIterator addCredential(const CCert& certificate, const CPrivateKey& key) = 0;
    virtual bool removeCredential(const CertIterator& credential) = 0;
    virtual CertIterator certificatesBegin() = 0;
    virtual CertIterator certificatesEnd() = 0;
    // The file keeps ownership.
    virtual IBinaryFileAccessor* getAccessor() const = 0;
    // Why the last unlock or reload left the file locked: kErrWrongPassword,
    // kErrEncryptionNotSupported or the innermost code of a damaged or unreadable file; 0
    // when it did not fail.
    virtual uint32_t getUnlockFailure() const { return 0; }
};

class P12CredentialFileImpl;

class P12CredentialFile : public HxUtil::CBase, public ICredentialFileImpl {
public:
    // Takes the accessor; the file starts locked and nothing is read.
    explicit P12CredentialFile(IBinaryFileAccessor* accessor);
    // A new file holding one digital ID, protected by the password, written through the
    // accessor (taken over).  Unlocked.  Any failure, the write's included, propagates.
    P12CredentialFile(const CCert& certificate, const CPrivateKey& key, const CSecData& password,
                      IBinaryFileAccessor* accessor);
    ~P12CredentialFile() override;
    P12CredentialFile(const P12CredentialFile&) = delete;
    P12CredentialFile& operator=(const P12CredentialFile&) = delete;

    // An empty password on a locked file answers false without reading it.  Failures of the
    // HxUtil::ChainedException family leave the file locked (getUnlockFailure says why);
    // others propagate.  A file whose password is right and that holds a content or key it
    // cannot decrypt stays locked with kErrEncryptionNotSupported.
    bool unlock(const CSecData& password) override;
    bool isUnlocked() const override;
    void lock() override;
    void reload() override;
    CSecData getPassword() const override;
    // The file's contents and keys re-encrypted all or nothing; a failed write restores the
    // old password.
    void changePassword(const CSecData& newPassword) override;
    // A failed write restores the time-out read before.
    void setPasswordTimeout(uint32_t seconds) override;
    uint32_t getPasswordTimeout() override;
    void getAttributeCerts(HxUtil::IOutputIterator<const CAttrCert>& sink) override;
    CertIterator credentialsBegin() override;
    CertIterator credentialsEnd() override;
    // std::bad_cast for an iterator of another kind; kErrLocked when locked; 0x10000001 for an
    // iterator of an earlier reading of the file.
    CPrivateKey getPrivateKey(const CertIterator& credential) override;
    bool supportsUpdates() const override { return true; }
    // The new pair comes first; a failed write removes it again.
    CertIterator addCredential(const CCert& certificate, const CPrivateKey& key) override;
    // The last pair deletes the file.  A failed write or deletion reads the file again, so
    // that memory and disk agree, and propagates.
    bool removeCredential(const CertIterator& credential) override;
    CertIterator certificatesBegin() override;
    CertIterator certificatesEnd() override;
    IBinaryFileAccessor* getAccessor() const override;
    uint32_t getUnlockFailure() const override;

private:
    HxUtil::PImpl<P12CredentialFileImpl> impl_;
};

} // namespace HxCrypt
