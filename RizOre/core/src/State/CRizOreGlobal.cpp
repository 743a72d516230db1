#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/Appearances/APData.h"
#include "RizOre/AddressBook/CQvkAddressBook.h"
#include "RizOre/Callbacks/ChooseSecurityHandler.h"
#include "CaughtFailure.h"
#include "GlobalFiles.h"

#include "RizOre/Appearances/APIconFile.h"

#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/State/SigLayerState.h"
#include "RizOre/Fields/SigSeedValues.h"

#include "CHxFile.h"
#include "CResContext.h"
#include "ErrorReport.h"
#include "ErrorsFile.h"
#include "SecurityFolders.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "TwoButtonAlert.h"
#include "XmlFramework.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/Algorithms/OIDRows.h>

#include <TarvFileHFT.h>
#include <TarvUiAlert.h>

#include "CryptoSeed.h"

#include <osutil/FileLock.h>
#include <osutil/FileStamp.h>

#include <sys/random.h>

#include <cstring>
#include <string>

namespace rizore_global {

std::string Hex(const HxUtil::IConstMem& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (uint32_t i = 0; i < bytes.Size(); ++i) {
        out += digits[bytes.Data()[i] >> 4];
        out += digits[bytes.Data()[i] & 15];
    }
    return out;
}

std::string Sha1Hex(const HxUtil::IConstMem& bytes) {
    HxCrypt::CDigestContext sha1{HxCrypt::CAlgorithmID(HxCrypt::COID(HxCrypt::OIDRow::kSha1))};
    sha1.update(bytes);
    HxUtil::CMemBlob out(0, 64);
    sha1.finalInto(out);
    return Hex(out);
}

// The user's data folder (kind 17), made when missing; empty when there is none.
CHxPathName DataFolder(bool create) {
    CHxPathName folder;
    if (folder.SetToStandardFolder(0, TarvStandardFolder::kSecurity, create) != 0)
        return CHxPathName();
    return folder;
}

CHxPathName Child(const CHxPathName& folder, const char* name) {
    CHxPathName p(folder);
    p.AppendName(name);
    return p;
}

bool Exists(const CHxPathName& path) {
    try {
        return !path.IsEmpty() && path.IsFile();
    } catch (...) {
        return false;
    }
}

} // namespace rizore_global

using namespace rizore_global;

namespace {

const char* const kSource = "CRizOreGlobal";

CRizOreGlobal* gGlobal = nullptr;
IAddressBookFiles* gBookFiles = nullptr;

constexpr uint16_t kTitle = 468, kMerge = 992, kImport = 993, kYes = 587, kNo = 588, kOther = 1210,
                   kOk = 607;
constexpr uint32_t kErrFileSave = 2036, kErrNoFile = 2039;

// The two-button alert with title 468 and the given message, icon and button labels (by
// string number); the button pressed.
int32_t Ask(uint16_t message, int32_t icon, uint16_t button1, uint16_t button2) {
    return AskTwoButtons(kSource, kTitle, icon, message, button1, button2);
}

// A file, or an empty folder (a temporary file's own folder, listed after the file).
void RemoveQuietly(CHxPathName path) {
    try {
        if (Exists(path) || (!path.IsEmpty() && path.IsFolder())) path.Remove();
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "removing a temporary file");
    }
}

// Earlier releases' untouched books, by folder: {size, SHA-1}.  None are known: every earlier
// book is the user's own.
struct UntouchedBook {
    const char* folder;
    uint32_t size;
    const char* sha1;
};
const UntouchedBook kUntouched[] = {{nullptr, 0, nullptr}};

bool IsUntouchedBook(const char* folder, const CHxPathName& path) {
    for (const UntouchedBook& u : kUntouched) {
        if (!u.folder || std::strcmp(u.folder, folder) != 0) continue;
        CHxFile file;
        HxUtil::CMemBlob bytes = file.ReadAll(path, 64 << 20);
        if (bytes.Size() == u.size && Sha1Hex(bytes) == u.sha1) return true;
    }
    return false;
}

// An earlier release's book: in the 8.0 layout, the 7.0 one, then the oldest; empty when none
// is found.
CHxPathName FindPreviousAddressBook() {
    const struct {
        const char* release;
        bool (*folder)(CHxPathName&);
    } layouts[] = {{"8.0", &GetSecurityFolderV8},
                   {"7.0", &GetSecurityFolderV7},
                   {"Security", &GetLegacySecurityFolder}};
    for (const auto& layout : layouts) {
        try {
            CHxPathName folder;
            if (!layout.folder(folder)) continue;
            CHxPathName book = Child(folder, "addressbook.tarvdata");
            if (!Exists(book)) continue;
            if (IsUntouchedBook(layout.release, book)) continue;
            return book;
        } catch (const HxUtil::CErr&) {
            // A release folder that cannot be read holds no earlier book.
        }
    }
    return CHxPathName();
}

void MergePreviousAddressBook(const CHxPathName& book) {
    try {
        CHxPathName previous = FindPreviousAddressBook();
        if (previous.IsEmpty() || !Exists(book)) return;
        if (Ask(kMerge, 4, kYes, kNo) != 1) return;
        CHxPathName copy = Child(previous.GetParent(), "tmpaddressbook.tarvdata");
        if (!CopyUserFile(previous, copy)) throw file_error(copy, kErrFileSave, nullptr, 0);
        try {
            gBookFiles->UpgradeDataVersion(copy);
            gBookFiles->CopyEntries(copy, book);
        } catch (...) {
            RemoveQuietly(copy);
            throw;
        }
        RemoveQuietly(copy);
    } catch (...) {
        // The merge is an offer: what fails leaves the book as it is.
        LogCaughtFailure(kSource, __LINE__, "merging an earlier release's address book");
    }
}

} // namespace

// The layer's preferences as the signature code reads them, and the choices it keeps (the
// handler chosen for an operation).
class CRizOreGlobal::Prefs : public ISigLayerPrefs, public ISigLayerPrefsWriter {
public:
    explicit Prefs(CRizOreGlobal& g) : g_(g) {}
    template <class Read> bool Stored(const char* name, Read read) {
        CPrefsCab::Entry entry(g_, name);
        if (!entry.Key() || !entry.Cab().HasKey(entry.Key())) return false;
        read(entry.Cab(), entry.Key());
        return true;
    }
    bool GetInt(const char* key, int32_t* value) override {
        return Stored(key, [&](const CHxCab& c, const char* k) { *value = c.GetInt(k, 0); });
    }
    bool GetBool(const char* key, bool* value) override {
        return Stored(key, [&](const CHxCab& c, const char* k) { *value = c.GetBool(k, false); });
    }
    bool GetAtom(const char* key, TarvAtom* value) override {
        return Stored(
            key, [&](const CHxCab& c, const char* k) { *value = c.GetAtom(k, kTarvNullAtom); });
    }
    void PutAtom(const char* key, TarvAtom value) override { g_.PutAtom(key, value); }
    void Commit() override { g_.Commit(true); }

private:
    CRizOreGlobal& g_;
};

IAddressBookFiles* SetAddressBookFiles(IAddressBookFiles* files) {
    IAddressBookFiles* old = gBookFiles;
    gBookFiles = files;
    return old;
}

CRizOreGlobal::CRizOreGlobal() : layerPrefs_(std::make_unique<Prefs>(*this)) {
    // After every member is in place: the records share the pool.
    tracker_ = std::make_unique<SigDocRecords>(GetSharedStore());
}

CRizOreGlobal::~CRizOreGlobal() {
    try {
        Shutdown();
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "shutting down");
    }
}

bool CRizOreGlobal::Create() {
    if (gGlobal) return true;
    try {
        gGlobal = new CRizOreGlobal;
    } catch (...) {
        return false;
    }
    SetSigLayerPrefs(gGlobal->layerPrefs_.get());
    try {
        gPrivRizOreHFT.hft = HostGetTable(HostAtom("PrivRizOreHFT"), 0x10000);
        gPrivRizOreHFT.version = 0x10000;
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "getting the private table");
    }
    gGlobal->started_ = true;
    try {
        AddRandomSeedToCrypto();
    } catch (...) {
        // The crypto library seeds itself; the layer's bytes only add to it.
        LogCaughtFailure(kSource, __LINE__, "seeding the crypto library");
    }
    return true;
}

void CRizOreGlobal::Destroy() {
    if (!gGlobal) return;
    try {
        gGlobal->Shutdown();
        if (SigLayerPrefs() == gGlobal->layerPrefs_.get()) SetSigLayerPrefs(nullptr);
        delete gGlobal;
        gGlobal = nullptr;
    } catch (...) {
        // The object stays; nothing is reported.
        LogCaughtFailure(kSource, __LINE__, "destroying the signature layer");
    }
}

void CRizOreGlobal::SetAppearances(std::unique_ptr<ISigDocTracker> tracker) {
    if (tracker_) tracker_->DeleteAll();
    tracker_ = tracker ? std::move(tracker) : std::make_unique<SigDocRecords>(GetSharedStore());
}

HxPKI::BlobPool* CRizOreGlobal::GetSharedStore() {
    if (!sharedStore_) sharedStore_ = new HxPKI::BlobPool(true);
    return sharedStore_;
}

void CRizOreGlobal::LoadXMLFramework() {
    if (xmlFrameworkLoaded_) return;
    FybGetProcAddressProc gpa = nullptr;
    try {
        gpa = FybGetGetProcAddress();
    } catch (...) {
        gpa = nullptr; // the host's failure: no lookup, the broker does not start
    }
    if (!InitFybBroker(gpa)) throw HxUtil::CErr(kSource, __LINE__);
    if (!LoadDwxExpat(gpa)) throw HxUtil::CErr(kSource, __LINE__);
    xmlFrameworkLoaded_ = true;
}

void CRizOreGlobal::UnloadXMLFramework() {
    if (!xmlFrameworkLoaded_) return;
    xmlFrameworkLoaded_ = false;
    try {
        ReleaseDwxExpat();
        ReleaseFybBroker();
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "releasing the XML framework");
    }
}

void EnsureXMLFramework() {
    if (CRizOreGlobal* g = RizOreGlobalIfMade()) g->LoadXMLFramework();
}

CAPIconFile* CRizOreGlobal::GetAppearanceFile() {
    if (appearanceFile_) return appearanceFile_.get();
    try {
        CHxPathName path = APIconFilePath();
        if (path.IsEmpty()) return nullptr;
        appearanceFile_ = std::make_unique<CAPIconFile>(path);
    } catch (...) {
        appearanceFile_.reset();
    }
    return appearanceFile_.get();
}

void CRizOreGlobal::AddTempFile(const CHxPathName& path) {
    tempFiles_.push_back(path);
}

void CRizOreGlobal::Shutdown() {
    FreeAPFormFonts(); // its atoms go with the host
    if (!started_) return;
    started_ = false;
    // Each step runs whatever an earlier one did.
    try {
        if (tracker_) tracker_->DeleteAll(); // unsaved validation data is dropped
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "dropping the tracked signatures");
    }
    try {
        if (preferencesTouched_) Commit(true);
        preferencesTouched_ = false;
    } catch (...) {
        // The changed preferences are lost: the user is told, and shutting down goes on.
        ReportAtBoundary(__LINE__, kSource);
    }
    for (CHxPathName& p : tempFiles_)
        RemoveQuietly(p);
    tempFiles_.clear();
    try {
        appearanceFile_.reset(); // an open file is closed with its changes saved
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "closing the appearance file");
    }
    ForgetKeptAddressBook();
    UnloadXMLFramework();
    HxPKI::CDocVerInfo::deleteBlobPool(sharedStore_);
    sharedStore_ = nullptr;
}

CRizOreGlobal* GetRizOreGlobal() {
    if (!gGlobal) CRizOreGlobal::Create();
    if (gGlobal) gGlobal->preferencesTouched_ = true;
    return gGlobal;
}

CRizOreGlobal* RizOreGlobalIfMade() {
    return gGlobal;
}

// --- the address book ---

IQvkAddressBook* CRizOreGlobal::GetAddressBook() {
    if (!gBookFiles) return nullptr;
    if (!bookSync_) bookSync_ = CABDataSync::Create([this] { DropAddressBook(); });
    if (!bookSync_->Acquire()) return nullptr;
    try {
        if (book_ && !bookLock_) CheckKeptAddressBook();
        if (!book_) LoadAddressBook();
    } catch (...) {
        bookSync_->Release();
        throw;
    }
    if (!book_) {
        bookSync_->Release();
        return nullptr;
    }
    return book_.get();
}

void CRizOreGlobal::ReleaseAddressBook() {
    if (!book_ || !bookSync_) return;
    bool modified = false;
    if (bookSync_->UseCount() == 1) {
        try {
            modified = book_->IsModified();
        } catch (...) {
            modified = false;
        }
    }
    if (bookSync_->Release() > 0) return;
    if (modified) {
        try {
            book_->SaveIfModified();
        } catch (const HxUtil::CErr& e) {
            // The book stays cached with its changes; the next release saves again.
            ShowException(e);
            return;
        } catch (...) {
            return;
        }
    }
    if (!modified) {
        // Kept for the next use, which reads the file again only when it has changed.  The
        // stamp taken when the book was read or last found current still holds: the lock was
        // held from then to here.
        if (!bookStamp_)
            bookStamp_ = std::make_unique<osutil::FileStamp>(osutil::StampOf(bookFile_));
        bookLock_.reset();
        return;
    }
    book_.reset();
    bookLock_.reset();
    bookSync_->Announce(CHxText("", TextEncoding::Viewer8Bit), true);
}

void CRizOreGlobal::DropAddressBook() {
    book_.reset();
    bookLock_.reset();
}

void CRizOreGlobal::ForgetKeptAddressBook() {
    if (!bookLock_) book_.reset(); // a book in use stays
}

void CRizOreGlobal::CheckKeptAddressBook() {
    auto lock = std::make_unique<osutil::FileLock>(bookLockFile_);
    if (lock->Held() && bookStamp_ && !bookFile_.empty() &&
        osutil::StampOf(bookFile_) == *bookStamp_) {
        bookLock_ = std::move(lock);
        return;
    }
    book_.reset(); // read again (and the lock taken again) by the load
}

void CRizOreGlobal::LoadAddressBook() {
    const char* const name = "addressbook.tarvdata";
    CHxPathName folder = DataFolder(false);
    bool missingAtDefault = folder.IsEmpty() || !Exists(Child(folder, name));
    CHxPathName book;
    const int32_t rc = book.SetToFileInStandardFolder(
        TarvStandardFolder::kSecurity, CHxText(name, TextEncoding::Viewer8Bit).Text());
    if (rc != 0 || book.IsEmpty()) {
        // A profile without its security folder yet gets one: the book is made in it.
        if (folder.IsEmpty()) folder = DataFolder(true);
        if (folder.IsEmpty()) throw file_error(Child(folder, name), kErrNoFile, nullptr, 0);
        CHxText named;
        std::string stored;
        if (TarvText t = GetText("RizOre:AddressBook")) {
            CHxText owned = CHxText::Adopt(t);
            int32_t n = 0;
            const char* s = owned.GetBytesRef(&n, TextEncoding::Viewer8Bit);
            stored.assign(s ? s : "", static_cast<size_t>(n));
        }
        book = Child(folder, stored.empty() ? name : stored.c_str());
        if (!(book.GetParent() == folder)) throw HxUtil::CErr(kSource, __LINE__);
        if (!stored.empty()) {
            if (!Exists(book)) throw file_error(book, kErrNoFile, nullptr, 0);
            missingAtDefault = false;
        }
        if (folder.IsEmpty()) folder = book.GetParent();
    }
    if (folder.IsEmpty()) folder = book.GetParent();

    // From here to the release of the book no other run changes it.
    auto lock = std::make_unique<osutil::FileLock>(CQvkAddressBook::LockPath(book));
    struct Ending {
        ~Ending() { gBookFiles->EndLoading(); }
    } ending;
    if (!lock->Held()) {
        const std::string why = "The trusted identities cannot be used: " + lock->Message();
        throw general_error(CHxText(why.c_str(), TextEncoding::Viewer8Bit), kSource, __LINE__);
    }
    if (Exists(book)) gBookFiles->UpgradeDataVersion(book);
    CHxPathName fresh = Child(folder, "newaddressbook.tarvdata");
    if (Exists(fresh)) {
        if (Exists(book)) {
            if (Ask(kMerge, 4, kYes, kNo) == 1) gBookFiles->CopyEntries(fresh, book);
        } else {
            if (!CopyUserFile(fresh, book)) throw file_error(fresh, kErrFileSave, nullptr, 0);
            MergePreviousAddressBook(book);
        }
        RemoveQuietly(fresh);
    } else if (Exists(book)) {
        if (missingAtDefault) MergePreviousAddressBook(book);
    } else {
        CHxPathName previous = FindPreviousAddressBook();
        if (!previous.IsEmpty() && !Exists(book) && Ask(kImport, 4, kYes, kNo) == 1) {
            if (!CopyUserFile(previous, book)) throw file_error(book, kErrFileSave, nullptr, 0);
            gBookFiles->UpgradeDataVersion(book);
        }
    }
    book_ = gBookFiles->Open(book);
    bookFile_ = book.PlatformPath();
    // The file as it was read, under the lock (which no other run's change passes).
    bookStamp_ = std::make_unique<osutil::FileStamp>(osutil::StampOf(bookFile_));
    bookLockFile_ = lock->Path();
    bookLock_ = std::move(lock);
}

void ShowAddressBookAlert() {
    CHxText title(kTitle), text(kOther), ok(kOk);
    TarvAlertRecord alert{};
    alert.size = sizeof alert;
    alert.title = title.Text();
    alert.icon = 2;
    alert.message = text.Text();
    alert.buttons[0] = {1, 0, ok.Text()};
    HX_HOST_CALL(kSource, HostEntry<TarvUiAlert::ShowAlertProc>(gTarvViewHFT,
                                                                TarvUiAlert::kShowAlert)(&alert));
}

bool CopyUserFile(const CHxPathName& source, const CHxPathName& target) {
    try {
        CHxFile in;
        if (!in.Open(source, kTarvFileRead)) return false;
        HxUtil::CMemBlob bytes(0, 4096);
        try {
            uint8_t block[512];
            // To the end: a short read is no end.
            for (int32_t n; (n = in.Read(block, sizeof block)) > 0;)
                bytes.Append(block, static_cast<uint32_t>(n));
            if (static_cast<int32_t>(bytes.Size()) != in.GetEOF()) {
                in.Close();
                return false;
            }
        } catch (...) {
            in.Close();
            throw;
        }
        in.Close();
        // A replacing write: a temporary file beside the target, renamed over it when whole.
        CHxFile out;
        return out.WriteAll(target, bytes) == static_cast<int32_t>(bytes.Size());
    } catch (...) {
        return false;
    }
}
