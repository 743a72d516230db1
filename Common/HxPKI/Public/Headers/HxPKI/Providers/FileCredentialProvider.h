// The PKCS#12 file credential provider: the digital IDs kept in the user's PKCS#12 files.
//
// The handler's imports know the user's files, keep a cache of each file's certificates and
// keep saved passwords.  A context's session holds one FCPFile per known file and each file
// its credentials (one per certificate with a key).  A locked file still lists its IDs, from
// the cache; unlocking attaches each credential to its key pair.  A credential stays logged
// in while its file is unlocked and the file's password time-out has not run out since the
// password was last given.
#pragma once
#include <HxPKI/Credential.h>
#include <HxPKI/Providers/CredentialFile.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/Keys/PrivateKey.h>
#include <HxCrypt/Algorithms/SecData.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/OutputIterator.h>
#include <HxUtil/PtrList.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace HxUtil {
class Workflow;
}

namespace HxPKI {
class Context;
}

namespace HxCrypt {

class FCPCredential;
class FCPFile;
class FCPSession;
class FileCredentialProvider;
class ICredentialFile;

// Seconds since the epoch; the file times it is compared with are in the same unit.
using Clock = std::function<int64_t()>;
Clock SystemClock();

// A credential that vanished from its file while it was logged in.
constexpr uint32_t kErrCredentialGone = 0x22000034u;
// A time-out that does not fit 32 bits.
constexpr uint32_t kErrOutOfRange = 0x10000008u;
// A timer of this many seconds never runs out.
constexpr uint32_t kTimerForever = 0x7FFFFFFFu;

// The handler's services for the provider (its list of files, certificate cache, saved
// passwords); not owned by the provider.  Passwords in their masked PKCS#12 form.
class IFileCredProviderImports : public HxUtil::VirtualDestructor {
public:
    // One new accessor, owned by the receiver, per known file, in the stored order.
    virtual void enumerateFiles(HxUtil::IOutputIterator<IBinaryFileAccessor*>& out) = 0;
    // The cached certificates of the file: its IDs' (credentials set) or its others'.
    virtual void getCerts(const IBinaryFileAccessor& file,
                          HxUtil::IOutputIterator<const CCert>& out, bool credentials) = 0;
    // Records the certificate for the file (and the file, when unknown) unless it is there.
    virtual void addCert(const IBinaryFileAccessor& file, const CCert& cert, bool credentials) = 0;
    // Forgets the file and its saved password.
    virtual void removeFile(const IBinaryFileAccessor& file) = 0;
    virtual void eraseCert(const IBinaryFileAccessor& file, const CCert& cert,
                           bool credentials) = 0;
    // Empty (fewer than three bytes) when none is saved.
    virtual CSecData getSavedPassword(const IBinaryFileAccessor& file) = 0;
    // An empty password forgets the saved one.
    virtual void savePassword(const IBinaryFileAccessor& file, const CSecData& password) = 0;
    // A new file implementation over the accessor, which it takes; locked.
    virtual ICredentialFileImpl* openCredentialFile(IBinaryFileAccessor* accessor) = 0;
};

// Hears of files the provider adds or drops; never owned by the session.
class ICredentialFileObserver {
public:
    virtual void FileAdded(ICredentialFile& file) = 0;
    virtual void FileRemoved(ICredentialFile& file) = 0;

protected:
    ~ICredentialFileObserver() = default;
};

// One known digital-ID file.
class ICredentialFile : public HxUtil::VirtualDestructor {
public:
    virtual IBinaryFileAccessor* getAccessor() const = 0;
    virtual HxPKI::CredPosition credentialsBegin() = 0;
    virtual HxPKI::CredPosition credentialsEnd() = 0;
    // Unlocks the file (its credentials logged in); on an unlocked file, checkPassword.
    virtual bool login(const CSecData& password) = 0;
    virtual bool isLoggedIn() const = 0;
    // Locks the file unless its password is saved.
    virtual void logout() = 0;
    // Compares with the unlocking password (masked forms); right: the timer starts again.
    virtual bool checkPassword(const CSecData& password) = 0;
    virtual void changePassword(const CSecData& newPassword) = 0;
    // Negative: the password is saved and the file stays unlocked; otherwise stored in the file.
    virtual void setPasswordTimeout(int64_t seconds) = 0;
    // -1 while the password is saved.
    virtual int64_t getPasswordTimeout() = 0;
    virtual void getAttributeCerts(HxUtil::IOutputIterator<const CAttrCert>& sink) = 0;
    // Appends the per-file add workflow's first step.
    virtual void startAddWorkflow(HxUtil::Workflow& workflow) = 0;
};

using FileIterator = HxUtil::CIterator<ICredentialFile>;

// One digital ID of a file: its certificate, and while logged in the position of its key pair.
class FCPCredential : public HxUtil::CBase, public HxPKI::ICredential {
public:
    // A credential of a locked file: state 2, no key.
    FCPCredential(FCPFile* file, const CCert& cert);
    // From a key pair of an unlocked file, in the state given (0 or 1).
    FCPCredential(FCPFile* file, const CertIterator& keyPair, uint32_t state);

    uint32_t GetLoginState() override;
    uint32_t Logout() override;
    void ReleaseAuthorization() override;
    uint32_t PrepareLogin(bool perOperation) override;
    uint32_t CancelLogin() override;
    uint32_t LoginWithPassword(const HxUtil::IConstText& password) override;
    HxUtil::CMemBlob GetCertificate() override { return cert_.getEncoded(); }
    HxUtil::CText GetName() override;
    HxUtil::CText GetDisplayName() override { return HxUtil::CText(); }
    const char* GetType() override { return "FILE"; }
    HxUtil::CText GetLocation() override;
    CAlgorithmID GetKeyAlgorithm() override;

    const CCert& Certificate() const { return cert_; }
    const CertIterator& KeyPosition() const { return keyPos_; }
    bool HasKey() const { return keyPos_.Get() != nullptr; }
    FCPFile& File() const { return *file_; }

private:
    friend class FCPFile;
    // The key pair of the certificate; kErrCredentialGone when the file has none.
    void FindKeyPosition();
    void Changed();

    FCPFile* file_;
    CCert cert_;
    CertIterator keyPos_;
    uint32_t state_;
    uint32_t pending_ = 0;
};

class FCPFile : public HxUtil::CBase, public ICredentialFile {
public:
    using Credentials = HxUtil::CPtrList<FCPCredential>;

    // Opened through the imports (which take the accessor), filled from the disk or the
    // cache, then the saved password tried.
    FCPFile(FCPSession* session, IBinaryFileAccessor* accessor);
    // Over an implementation at hand: an unlocked one keeps its credentials logged out.
    FCPFile(FCPSession* session, std::unique_ptr<ICredentialFileImpl> file);
    ~FCPFile() override;
    FCPFile(const FCPFile&) = delete;
    FCPFile& operator=(const FCPFile&) = delete;

    IBinaryFileAccessor* getAccessor() const override { return file_->getAccessor(); }
    HxPKI::CredPosition credentialsBegin() override;
    HxPKI::CredPosition credentialsEnd() override;
    bool login(const CSecData& password) override;
    bool isLoggedIn() const override { return file_->isUnlocked(); }
    void logout() override;
    bool checkPassword(const CSecData& password) override;
    void changePassword(const CSecData& newPassword) override;
    void setPasswordTimeout(int64_t seconds) override;
    int64_t getPasswordTimeout() override;
    void getAttributeCerts(HxUtil::IOutputIterator<const CAttrCert>& sink) override;
    void startAddWorkflow(HxUtil::Workflow& workflow) override;

    // Brings the lists of an unlocked file in line with its key pairs and certificates.
    void SyncCredentials(bool loggedIn);
    // Brings the file in line with the disk (unlocked) or the cache (locked).
    void Refresh();
    void ApplySavedPassword();
    bool HasSavedPassword();
    // Adds an ID to an unlocked file (none when the certificate is there), state 1, first.
    void AddKeyPair(const CCert& cert, const CPrivateKey& key);
    // Removes the pair from the file.  When that fails the credentials follow the file as it
    // was read again, and the failure propagates.
    void RemoveKeyPair(const CertIterator& keyPair);
    CPrivateKey GetKeyPairKey(const CertIterator& keyPair);
    CertIterator KeyPairsBegin() { return file_->credentialsBegin(); }
    CertIterator KeyPairsEnd() { return file_->credentialsEnd(); }
    // The key pair of the certificate; empty when there is none.
    CertIterator FindKeyPairOfCert(const CCert& cert);

    Credentials& CredentialList() { return credentials_; }
    const std::list<CCert>& Certificates() const { return certificates_; }
    ICredentialFileImpl& Impl() const { return *file_; }
    FCPSession& Session() const { return *session_; }
    // The password timer: its seconds and whether it has run out.
    uint32_t TimerSeconds() const { return timerSeconds_; }
    bool TimerRunOut() const;
    void StartTimer();
    // A handle on the credential in the session's context.
    HxPKI::Credential Handle(FCPCredential* credential);
    Credentials::iterator PositionOf(const FCPCredential* credential);
    // Every credential loses its key and goes to state 2.
    void DropKeys();

private:
    void Forget();

    Credentials credentials_{true};
    std::list<CCert> certificates_;
    uint32_t timerSeconds_ = 0;
    std::optional<int64_t> timerStart_;
    FCPSession* session_;
    std::unique_ptr<ICredentialFileImpl> file_;
    std::optional<int64_t> lastRead_;
};

// The provider's session in one context: the known files, the pending decryption and the
// file observers.
class FCPSession : public HxUtil::ISession, public HxUtil::CPtrList<FCPFile> {
public:
    FCPSession(HxUtil::MultiSession* context, FileCredentialProvider* provider,
               IFileCredProviderImports* imports, Clock clock);
    ~FCPSession() override;

    HxUtil::MultiSession& Context() const { return *context_; }
    FileCredentialProvider* Provider() const { return provider_; }
    IFileCredProviderImports& Imports() const { return *imports_; }
    int64_t Now() const { return clock_(); }
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    void AddFileObserver(ICredentialFileObserver* observer);
    void RemoveFileObserver(ICredentialFileObserver* observer);
    void NotifyFileAdded(ICredentialFile& file);
    void NotifyFileRemoved(ICredentialFile& file);
    // Puts a file made by a workflow at the front and tells the observers.
    void AddFileFront(std::unique_ptr<FCPFile> file);
    // The file whose accessor names the same file, or the end.
    iterator FindFile(const IBinaryFileAccessor& accessor);

    // The pending decryption: the key and the ciphertext gathered so far.
    struct FCPDecryptContext {
        CPrivateKey key;
        HxUtil::CMemBlob ciphertext;
    };
    std::unique_ptr<FCPDecryptContext> decryption;

private:
    HxUtil::MultiSession* context_;
    FileCredentialProvider* provider_;
    IFileCredProviderImports* imports_;
    Clock clock_;
    std::vector<ICredentialFileObserver*> observers_;
};

// The private key handed to signature creators: fetched from the file on first use.
class FCPLazyPrivateKey : public HxUtil::CBase, public IPrivateKey {
public:
    FCPLazyPrivateKey(FCPFile* file, const CCert& cert) : file_(file), cert_(cert) {}
    HxUtil::CMemBlob decrypt(const HxUtil::IConstMem& bytes) override;
    HxUtil::CMemBlob sign(HxUtil::IDataSource& data,
                          const CAlgorithmID& digestAlgorithm) const override;
    CAlgorithmID getAlgorithmID() const override;

private:
    // kErrLocked when the file is locked or the credential has no key.
    CPrivateKey& Resolve() const;

    FCPFile* file_;
    CCert cert_;
    mutable std::unique_ptr<CPrivateKey> key_;
};

class FileCredentialProvider : public HxUtil::CBase, public HxPKI::ICredProvider {
public:
    static constexpr const char* kID = "Orvane_FileCredentialProvider";

    explicit FileCredentialProvider(IFileCredProviderImports* imports);
    // The clock of the sessions opened from then on (the system clock until then).
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    HxUtil::CText GetName() const override;
    HxUtil::CText GetDescription() const override;
    const char* GetID() const override { return kID; }
    void Register() override;

    void OpenSession(HxUtil::MultiSession& store) override;
    void CloseSession(HxUtil::MultiSession& store) override;
    bool HasSession(HxUtil::MultiSession& store) override;
    bool CanCreateSelfSigned(HxUtil::MultiSession&) override { return true; }
    void GetSelfSignedDestinations(
        HxUtil::MultiSession& store,
        HxUtil::IOutputIterator<HxPKI::ISelfSignedDestination*>& sink) override;
    bool CanFindLocations(HxUtil::MultiSession&) override { return true; }
    void GetFindLocations(HxUtil::MultiSession& store,
                          HxUtil::IOutputIterator<HxPKI::IFindLocation*>& sink) override;
    HxPKI::CredPosition CredentialsBegin(HxUtil::MultiSession& store) override;
    HxPKI::CredPosition CredentialsEnd(HxUtil::MultiSession& store) override;
    // Every file is compared with the disk; files gone from it are dropped.
    void Refresh(HxUtil::MultiSession& store, bool force) override;
    // 4 for a logged-in credential, else 1.
    uint32_t CanDeleteCredential(HxUtil::MultiSession& store,
                                 const HxPKI::CredPosition& cred) override;
    // Only a logged-in credential that no observer keeps, of a writable file.
    void DeleteCredential(HxUtil::MultiSession& store, const HxPKI::CredPosition& cred) override;
    HxPKI::ISigCreator* CreateSigCreator(HxUtil::MultiSession& store,
                                         const HxPKI::CredPosition& cred, int32_t sigKind,
                                         const CAlgorithmID& digestAlgorithm) override;
    // kErrLocked for a credential without a key.
    void DecryptInit(HxUtil::MultiSession& store, const HxPKI::CredPosition& cred) override;
    // 0x10000001 without DecryptInit.
    HxUtil::CMemBlob DecryptUpdate(HxUtil::MultiSession& store,
                                   const HxUtil::IConstMem& ciphertext) override;
    HxUtil::CMemBlob DecryptFinal(HxUtil::MultiSession& store) override;
    // 0 while the credential's file is unlocked and its password timer runs, else 3.
    uint32_t GetSessionLoginState(HxUtil::MultiSession& store,
                                  const HxPKI::CredPosition& cred) override;

    // The provider registered in the context; 0x10000001 when there is none.
    static FileCredentialProvider& FindProvider(HxPKI::Context& context);
    // The provider's session in the store, or null.
    static FCPSession* FindSession(HxUtil::MultiSession& store);
    void AddFileObserver(HxUtil::MultiSession& store, ICredentialFileObserver* observer);
    void RemoveFileObserver(HxUtil::MultiSession& store, ICredentialFileObserver* observer);
    FileIterator FilesBegin(HxUtil::MultiSession& store);
    FileIterator FilesEnd(HxUtil::MultiSession& store);
    ICredentialFile& GetCredentialFile(HxUtil::MultiSession& store,
                                       const HxPKI::CredPosition& cred);
    // Forgets the file (the file on disk stays); false, and nothing changed, when an observer
    // keeps one of its credentials.
    bool RemoveFile(HxUtil::MultiSession& store, const FileIterator& file);

    // The add-digital-ID-file services.
    // Adds the file with the password: the file's position, or FilesEnd when the password or
    // the file is refused.  Takes the accessor.
    FileIterator AddFile(HxUtil::MultiSession& store, IBinaryFileAccessor* accessor,
                         const CSecData& password);
    void PushSelectAndOpenFileStep(HxUtil::Workflow& workflow);
    // The certificates and keys of the file an earlier select-and-open step opened.
    void GetOpenedKeyPairs(HxUtil::Workflow& workflow,
                           HxUtil::IOutputIterator<std::pair<CCert, CPrivateKey>>& out);

    // The file and the credential a position names (either iterator kind); 0x10000001 for
    // a position of another provider.
    static std::pair<FCPFile*, FCPFile::Credentials::iterator>
    Locate(const HxPKI::CredPosition& cred);

private:
    FCPSession& Session(HxUtil::MultiSession& store);

    IFileCredProviderImports* imports_;
    Clock clock_;
};

} // namespace HxCrypt
