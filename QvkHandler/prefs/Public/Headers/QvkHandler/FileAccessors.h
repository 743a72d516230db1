// The handler's digital-ID file accessors, through which the credential providers read and
// replace digital-ID files: a file named by a host path, and PKCS#12 bytes held in memory.
// The legacy profile-file implementation (".dov") stands on a legacy key file reader that
// the engine installs.
#pragma once
#include "CHxPathName.h"
#include "QvkHandler/IndexedCabs.h"

#include <HxPKI/Providers/CredentialFile.h>
#include <HxUtil/Base.h>
#include <HxUtil/Functional.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CHxCab;

namespace QvkHandler {

// The largest digital-ID file read or written through a path accessor.
constexpr int32_t kMaxIDFileSize = 65536;

// A file named by a host path.  Reads take the whole file (asfileraise_error 7 when it
// cannot be read in full, 25 when larger than kMaxIDFileSize).  Writes refuse a read-only
// accessor (file_error "IDS_ErrFileSave") and more than kMaxIDFileSize bytes (25), and
// replace the file through a temporary file in its folder (mode 0600), flushed and renamed
// over it, so that a failed write leaves the old file whole (8).
class CBinaryFileAccessor : public HxUtil::CBase, public HxCrypt::IBinaryFileAccessor {
public:
    explicit CBinaryFileAccessor(const CHxPathName& path) : path_(path) {}
    explicit CBinaryFileAccessor(const char* platformPath) : path_(platformPath, false) {}

    CBinaryFileAccessor* Clone() const override { return new CBinaryFileAccessor(*this); }
    // The path's text in the host's form 2.
    HxUtil::CText GetPathText() const override;
    HxUtil::CText GetPathTextAlt() const; // form 4
    HxUtil::CText GetFolderText() const;  // the folder's path, form 2
    std::string platformPath() const; // the file system's own path
    bool Exists() const override;
    bool IsReadOnly() const override;
    std::optional<int64_t> GetModificationTime() const override;
    bool IsSameFile(const HxCrypt::IBinaryFileAccessor& other) const override;
    HxUtil::CMemBlob Read() const override;
    void Write(const HxUtil::IConstMem& bytes) override;
    void Delete() override;

    void setReadOnly() { readOnly_ = 1; }
    const CHxPathName& path() const { return path_; }

    // The write of the temporary file's bytes (0 or an errno); tests replace it.
    using WriteStep = std::function<int(int fd, std::string_view bytes)>;
    static void SetWriteStepForTesting(WriteStep step);

private:
    CHxPathName path_;
    uint32_t readOnly_ = 0;
};

// PKCS#12 bytes in memory; its path texts are "IDS_InMemoryP12".
class CInMemoryPFXAccessor : public HxUtil::CBase, public HxCrypt::IBinaryFileAccessor {
public:
    using Clock = std::function<int64_t()>;
    explicit CInMemoryPFXAccessor(const HxUtil::IConstMem& data, Clock clock = nullptr);

    CInMemoryPFXAccessor* Clone() const override { return new CInMemoryPFXAccessor(*this); }
    HxUtil::CText GetPathText() const override;
    bool Exists() const override { return data_.Size() > 0; }
    bool IsReadOnly() const override { return false; }
    std::optional<int64_t> GetModificationTime() const override { return modified_; }
    HxUtil::CMemBlob Read() const override { return data_; }
    void Write(const HxUtil::IConstMem& bytes) override;
    void Delete() override { data_ = HxUtil::CMemBlob(); }

private:
    HxUtil::CMemBlob data_;
    Clock clock_;
    int64_t modified_;
};

// A legacy key file opened with its password: its certificate, its key and the further
// certificates it trusts.  The reader of the format is installed by the engine.
class ILegacyKeyFile : public HxUtil::VirtualDestructor {
public:
    virtual HxCrypt::CCert GetCertificate() const = 0;
    // file_error "IDS_ErrKeyFileData" when the file holds no key.
    virtual HxCrypt::CPrivateKey GetPrivateKey() const = 0;
    // The 32-bit value kept with the key; the same failure.
    virtual uint32_t GetSignPwdVerify() const = 0;
    virtual std::vector<HxCrypt::CCert> TrustedCertificates() const = 0;
};
// Opens and unlocks the file at the path; throws when it cannot.
using LegacyKeyFileOpener = std::function<std::unique_ptr<ILegacyKeyFile>(
    const CHxPathName& path, const HxCrypt::CSecData& password)>;
void SetLegacyKeyFileOpener(LegacyKeyFileOpener opener);

// A legacy profile file (".dov"): opened with its password, never written.  Its accessor must
// be a CBinaryFileAccessor; it is kept and made read-only.
class DOVCredFileImpl : public HxUtil::CBase, public HxCrypt::ICredentialFileImpl {
public:
    explicit DOVCredFileImpl(HxCrypt::IBinaryFileAccessor* accessor);

    // A wrong password or a damaged file answers false and keeps the earlier state.
    bool unlock(const HxCrypt::CSecData& password) override;
    bool isUnlocked() const override { return keyFile_ != nullptr; }
    void lock() override;
    void reload() override;
    HxCrypt::CSecData getPassword() const override;
    void changePassword(const HxCrypt::CSecData&) override {}
    void setPasswordTimeout(uint32_t) override {}
    // The value the key file keeps with its key; file_error while the file is not open.
    uint32_t getPasswordTimeout() override;
    void getAttributeCerts(HxUtil::IOutputIterator<const HxCrypt::CAttrCert>&) override {}
    HxCrypt::CertIterator credentialsBegin() override;
    HxCrypt::CertIterator credentialsEnd() override;
    HxCrypt::CPrivateKey getPrivateKey(const HxCrypt::CertIterator& credential) override;
    bool supportsUpdates() const override { return false; }
    HxCrypt::CertIterator addCredential(const HxCrypt::CCert&,
                                        const HxCrypt::CPrivateKey&) override;
    // The file holds one digital ID: removing it deletes the file.
    bool removeCredential(const HxCrypt::CertIterator& credential) override;
    HxCrypt::CertIterator certificatesBegin() override;
    HxCrypt::CertIterator certificatesEnd() override;
    HxCrypt::IBinaryFileAccessor* getAccessor() const override { return accessor_.get(); }

private:
    const ILegacyKeyFile& OpenKeyFile() const; // file_error "IDS_ErrKeyFileData" when closed
    std::unique_ptr<CBinaryFileAccessor> accessor_;
    std::unique_ptr<ILegacyKeyFile> keyFile_;
    std::unique_ptr<HxCrypt::CSecData> password_;
    std::vector<HxCrypt::CCert> otherCerts_;
    std::vector<HxCrypt::CCert> own_; // the file's one digital ID while open
};

// Entry matchers of the handler's stored lists (entry n of a numbered cabinet list).

// Entry n has a binary "Cert" equal to the certificate and a binary "TokenKey" equal to the
// token's key.
class iCertAndTokenPropertyMatcher : public HxUtil::CBase, public EntryMatcher {
public:
    iCertAndTokenPropertyMatcher(const HxUtil::IConstMem& certDER,
                                 const HxUtil::IConstMem& tokenKey)
        : certDER_(certDER), tokenKey_(tokenKey) {}
    bool operator()(const CHxCab& list, long n) const override;

private:
    HxUtil::CMemBlob certDER_;
    HxUtil::CMemBlob tokenKey_;
};

class IndexMatcher : public HxUtil::CBase, public EntryMatcher {
public:
    explicit IndexMatcher(int32_t index) : index_(index) {}
    bool operator()(const CHxCab&, long n) const override { return n == index_; }

private:
    int32_t index_;
};


} // namespace QvkHandler
