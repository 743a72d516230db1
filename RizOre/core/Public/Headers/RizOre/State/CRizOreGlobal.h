// CRizOreGlobal: the signature layer's one process-wide object.  It holds what the whole layer
// shares: the layer's preferences (the "Security" section with its "FeatureLockdown" switches),
// the records of open documents with their security stores, the pool of DER blobs those stores
// share, the temporary files removed at shutdown, and the trusted-identity address book with its
// loading, migration and use counting.
#pragma once
#include "RizOre/State/CDataSync.h"
#include "RizOre/Callbacks/SigDocRecords.h"

#include "CHxCab.h"
#include "CHxPathName.h"
#include "CQelObj.h"
#include "CSubPluginPrefs.h"

#include <HxPKI/SigVerInfo.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace osutil {
class FileLock;
struct FileStamp;
}

// What the layer holds of a loaded address book.
class IQvkAddressBook {
public:
    virtual ~IQvkAddressBook() = default;
    virtual bool IsModified() = 0;
    // Writes the changes of a writable book; whether it wrote.  A failure throws and keeps
    // the changes.
    virtual bool SaveIfModified() { return false; }
};

// The address book's file operations that loading and migration run over.
class IAddressBookFiles {
public:
    virtual ~IAddressBookFiles() = default;
    // Opens the book once to raise an old data version (0x10000 becomes 0x10001).
    virtual void UpgradeDataVersion(const CHxPathName& path) = 0;
    // Opens both books and copies every entry of from into into.
    virtual void CopyEntries(const CHxPathName& from, const CHxPathName& into) = 0;
    // The book at path, opened for use (an empty book is made when there is no file).
    virtual std::unique_ptr<IQvkAddressBook> Open(const CHxPathName& path) = 0;
    // Lets go of what a loading kept between its calls (the book the upgrade opened, which Open
    // hands on while its file stays as it was); called when a loading ends.
    virtual void EndLoading() {}
};
// The operations in use (null: no address book can be had); answers the earlier ones.
IAddressBookFiles* SetAddressBookFiles(IAddressBookFiles* files);

class CAPIconFile;

class CRizOreGlobal : public CRizOrePrefs {
public:
    // Makes the object once and starts it; false when it cannot be made.
    static bool Create();
    // Destroys the object; a failure on the way leaves it in place, unreported.
    static void Destroy();

    // The records of open documents (never null while the object lives).
    ISigDocTracker* GetAppearances() { return tracker_.get(); }
    // Hands in a tracker of another kind (null restores the layer's own records).
    void SetAppearances(std::unique_ptr<ISigDocTracker> tracker);
    // The user's saved-appearance file "appearances.tarvdata" in the data folder, made on first
    // use (not opened); null when it cannot be had.  It lives until the shutdown.
    CAPIconFile* GetAppearanceFile();
    // The pool of DER blobs the documents' stores share, made on first use.
    HxPKI::BlobPool* GetSharedStore();
    void AddTempFile(const CHxPathName& path);

    // One use of the address book, or null; each non-null answer is ended by ReleaseAddressBook.
    // The book is read once and kept after its last use while its file stays the one it was
    // read from; a use of a kept book checks that under the book's lock and reads the file
    // again when another run has replaced it.
    IQvkAddressBook* GetAddressBook();
    void ReleaseAddressBook();
    bool AddressBookCached() const { return book_ != nullptr; }
    // Lets go of a book kept between uses (none is in use), while the host it was read under
    // is still there: at the shutdown, and before a host is replaced.
    void ForgetKeptAddressBook();

    // The XML framework, loaded once: the broker started with the host's procedure lookup, then
    // the framework's expat table; HxUtil::CErr when either fails (nothing is marked loaded).
    void LoadXMLFramework();
    // Lets both go again when loaded; failures are swallowed.
    void UnloadXMLFramework();
    bool XMLFrameworkLoaded() const { return xmlFrameworkLoaded_; }

    bool Started() const { return started_; }
    void Shutdown();

private:
    CRizOreGlobal();
    ~CRizOreGlobal();
    CRizOreGlobal(const CRizOreGlobal&) = delete;
    CRizOreGlobal& operator=(const CRizOreGlobal&) = delete;
    void LoadAddressBook();
    void DropAddressBook();
    // A kept book serves this use when its file has not changed since; else it is dropped.
    void CheckKeptAddressBook();

    class Prefs;
    std::unique_ptr<Prefs> layerPrefs_;
    bool idCardDefaultMade_ = false;
    std::unique_ptr<ISigDocTracker> tracker_;
    std::vector<CHxPathName> tempFiles_;
    std::unique_ptr<CAPIconFile> appearanceFile_;
    // The book's lock, held while the book is loaded: each use reads, changes and saves it
    // with no other run in between.  Declared first, it goes after the book.
    std::unique_ptr<osutil::FileLock> bookLock_;
    std::unique_ptr<IQvkAddressBook> book_;
    std::unique_ptr<CABDataSync> bookSync_;
    // The book's file and lock by their paths, and the file as the last use left it.
    std::string bookFile_, bookLockFile_;
    std::unique_ptr<osutil::FileStamp> bookStamp_;
    HxPKI::BlobPool* sharedStore_ = nullptr;
    bool preferencesTouched_ = false;
    bool started_ = false;
    bool xmlFrameworkLoaded_ = false;

    friend CRizOreGlobal* GetRizOreGlobal();
    friend TarvCab GetCertIssuerInfo(const HxUtil::IConstMem& issuerName);
};

// The object, made when absent; null only when it cannot be made.
CRizOreGlobal* GetRizOreGlobal();
// The object when it exists (nothing is made).
CRizOreGlobal* RizOreGlobalIfMade();
// Loads the XML framework through the object when there is one (before XML is parsed).
void EnsureXMLFramework();

// Seed material: random bytes of the system followed by the stored 32-bit seed
// "RizOre:RandomSeed" (big-endian); a missing seed is stored from the first four bytes.
HxUtil::CMemBlob GetRandomSeed();
// Mixes GetRandomSeed's bytes into the crypto library's generator (done when the object starts).
void AddRandomSeedToCrypto();
// A remembered folder; export, import and attached-file folders default to the documents
// folder, every other key to the user's data folder, and an empty answer is the data folder.
void GetPathPref(const CPrefsCab& prefs, const char* key, CHxPathName& out);
bool GetIDTemplatesFolder(CHxPathName& out);
// A lockdown switch of "FeatureLockdown" ("Security:" + key); a null key answers def.
bool GetSecurityPref(const char* key, bool def);
// The reasons list "RizOre:Reasons", made from the default reasons when absent; the caller owns
// the cabinet.
TarvCab GetReasonsPref(CPrefsCab& prefs);
// The reasons offered for a signature: the field's seed values when they carry reasons, else the
// preferences; null when the list is only "." and may not be changed.  The caller owns it.
TarvCab GetReasons(CPrefsCab& prefs, bool fieldGiven, const CQelObj& field, uint16_t* editable,
                   bool* fromSeedValue);
void SetCertIssuerInfo(const HxUtil::IConstMem& issuerName, TarvCab cab);
TarvCab GetCertIssuerInfo(const HxUtil::IConstMem& issuerName);
void SetExtendedCertInfo(const HxUtil::IConstMem& certificate, TarvCab cab);
TarvCab GetExtendedCertInfo(const HxUtil::IConstMem& certificate);

// The built-in root certificates.
bool IsBuiltInRoot(const HxUtil::IConstMem& certificate);
int32_t FindBuiltInRoot(const HxUtil::IConstMem& certificate); // 2 when none
bool CabHasBuiltInRoot(const CHxCab& certificates, uint32_t mask);
uint16_t GetBuiltInRootUsage(const CHxCab& certificates);
HxUtil::CMemBlob BuiltInRoot(int32_t index);

// Copies the whole of source over target through a temporary file beside it; on any failure the
// target is left as it was and false answered.
bool CopyUserFile(const CHxPathName& source, const CHxPathName& target);
void ShowAddressBookAlert();
