// The wallet file system over the host's file entries.
#include "WalletFileSys.h"

#include "CHxFile.h"
#include "CHxText.h"
#include "HostFrame.h"

#include <HxUtil/Text.h>
#include <osutil/AtomicFile.h>
#include <osutil/FileError.h>
#include <osutil/StopPoint.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const char* const kSource = "ArcotWalletFileImports";
// Upper limit for reading a link file; ReadUpTo ignores whatever lies beyond it.
constexpr uint32_t kMaxLinkData = 4096;

// Zeroed, so that a field nobody fills in reads as 0, with the structure's size set for the host.
TarvItemProps FreshProps() {
    TarvItemProps p;
    std::memset(&p, 0, sizeof p);
    p.size = sizeof p;
    return p;
}

// Type 1 counts as a folder here, while the listings below take type 0 as a file. A failed query
// counts as no folder.
bool IsFolder(const CHxPathName& path) {
    TarvItemProps p = FreshProps();
    return path.GetItemProperties(p) && p.exists && p.type == 1;
}

bool Exists(const CHxPathName& path) {
    TarvItemProps p = FreshProps();
    return path.GetItemProperties(p) && p.exists;
}

// The bytes a file's first bytes up to limit; the file is closed on every path.
std::string ReadUpTo(const CHxPathName& path, uint32_t limit) {
    CHxFile file;
    // The guard is created after Open, so a failed Open leaves nothing to close.
    file.Open(path, kTarvFileRead);
    CHxFileCloseGuard guard{file};
    std::string data(limit, '\0');
    const int32_t n = file.Read(data.data(), static_cast<int32_t>(limit));
    // Shrinks the buffer to what was really read; a result of zero or less gives an empty string.
    data.resize(n > 0 ? static_cast<size_t>(n) : 0);
    file.Close();
    return data;
}

} // namespace

CWalletPathName::CWalletPathName(const CHxPathName& path) : path_(path) {
    TarvText text = path_.GetText(0);
    if (!text) throw asfileraise_error(path_, kTarvFileErrBadName, kSource, __LINE__);
    CHxText display = CHxText::Adopt(text);
    int32_t length = 0;
    const char* bytes = display.GetBytesRef(&length, TextEncoding::Utf8);
    display_.assign(bytes ? bytes : "", bytes && length > 0 ? static_cast<size_t>(length) : 0);
    // The reported length may take in terminators, which would otherwise become part of the
    // display name.
    while (!display_.empty() && display_.back() == '\0')
        display_.pop_back();
}

bool CWalletPathName::Equals(const ArcotCrypto::IWalletPathName& other) const {
    // A path of another implementation gives a null cast and so compares unequal.
    auto* same = dynamic_cast<const CWalletPathName*>(&other);
    return same && path_ == same->path_;
}

// Returns an array made with new[], which the caller has to release with delete[].
uint8_t* CWalletFile::ReadContents() {
    CHxFile file;
    file.Open(path_, kTarvFileRead);
    CHxFileCloseGuard guard{file};
    // A size of 0 still allocates one byte, so the pointer refers to real storage.
    std::unique_ptr<uint8_t[]> data(new uint8_t[size_ ? size_ : 1]);
    const int32_t n = file.Read(data.get(), static_cast<int32_t>(size_));
    // The listing's size and the bytes there now differ: the file changed; not read.
    if (n != static_cast<int32_t>(size_))
        throw asfileraise_error(path_, kTarvFileErrRead, kSource, __LINE__);
    file.Close();
    // Ownership is given up only after Close, so an exception before this point still frees the
    // array.
    return data.release();
}

// Returns false for a missing name, a count that does not fit the host's signed length, an
// unusable path, a short write or a failed commit. A temporary file that cannot be opened raises a
// file error instead.
bool CWalletFolder::WriteFile(const char* name, const void* data, uint32_t count) {
    if (!name || !*name || count > INT32_MAX) return false;
    CHxPathName child(path_);
    child.AppendName(name);
    if (child.IsEmpty()) return false;
    const std::string target = child.PlatformPath();
    if (target.empty()) return false;
    // Every save writes a fresh temporary file beside the wallet (mode 0600, whatever the old
    // file had) through the host, and renames it over the wallet only when it holds every
    // byte: a write that stops short, raises or is killed leaves the old file as it was and
    // nothing beside it.
    osutil::AtomicFile replace(target, 0600);
    if (const int err = replace.Open())
        throw asfileraise_error(child, static_cast<uint32_t>(osutil::FileErrorOf(err)), kSource,
                                __LINE__);
    CHxFile file;
    file.Open(CHxPathName(replace.TempPath().c_str(), false), kTarvFileWrite);
    {
        // This block ends before Commit, so the file is closed by the time it is renamed over the
        // wallet.
        CHxFileCloseGuard guard{file};
        if (file.Write(data, static_cast<int32_t>(count)) != static_cast<int32_t>(count))
            return false;
        file.Close();
    }
    // Step 1 is reported once all bytes are written and the file is closed, step 2 once the rename
    // is done.
    osutil::StepDone(osutil::kWalletSaveWrite, 1);
    if (replace.Commit() != 0) return false;
    osutil::StepDone(osutil::kWalletSaveWrite, 2);
    return true;
}

bool CWalletFolder::DeleteFile(const char* name) {
    if (!name || !*name) return false;
    CHxPathName child(path_);
    child.AppendName(name);
    if (child.IsEmpty()) return false;
    // A file that is already gone counts as deleted, so the result is still true.
    if (Exists(child)) child.Remove();
    return true;
}

// Takes a snapshot of the folder's entries with their types and lengths. The callback is a lambda
// without captures, so it receives the vector through the untyped pointer.
std::vector<CWalletFolder::Item> CWalletFolder::List() const {
    std::vector<Item> items;
    CHxFolderIterator iterator;
    HX_HOST_CALL(kSource, iterator.Enumerate(
                              path_.FileSys(), path_.Path(),
                              [](TarvFileSys fs, TarvPath item, const TarvItemProps* props,
                                 void* out) -> int32_t {
                                  CHxPathName path;
                                  path.Set(item, fs);
                                  static_cast<std::vector<Item>*>(out)->push_back(
                                      {path, props->type, props->length});
                                  return 0;
                              },
                              &items, false));
    return items;
}

// Takes a new snapshot and starts at its beginning. NextFile goes on through the same snapshot, so
// files that appear later are seen only after another FirstFile.
ArcotCrypto::IWalletFile* CWalletFolder::FirstFile() {
    files_ = List();
    nextFile_ = 0;
    return NextFile();
}

ArcotCrypto::IWalletFile* CWalletFolder::NextFile() {
    while (nextFile_ < files_.size()) {
        // The position advances before the entry is judged, so a skipped entry is not looked at
        // twice.
        const Item& item = files_[nextFile_++];
        // Only entries of type 0 with a length from 1 to the wallet limit pass. CWalletFile later
        // relies on this length as the exact number of bytes to read.
        if (item.type != 0 || item.length <= 0 || item.length > ArcotCrypto::kMaxWalletFileSize)
            continue;
        if (!ArcotCrypto::IsWalletFileName(item.path.GetName().c_str())) continue;
        return new CWalletFile(item.path, static_cast<uint32_t>(item.length));
    }
    return nullptr;
}

// Subfolders here are the targets of link files, not directories lying inside this one. They have
// their own list and position, so this walk does not disturb a file walk in progress.
ArcotCrypto::IWalletFolder* CWalletFolder::FirstSubfolder() {
    links_ = List();
    nextLink_ = 0;
    return NextSubfolder();
}

ArcotCrypto::IWalletFolder* CWalletFolder::NextSubfolder() {
    // Link files that lead to no usable folder are passed over, so null means that the list is
    // finished.
    while (nextLink_ < links_.size())
        if (ArcotCrypto::IWalletFolder* folder = FollowLinkFile(links_[nextLink_++])) return folder;
    return nullptr;
}

ArcotCrypto::IWalletFolder* CWalletFolder::FollowLinkFile(const Item& item) const {
    if (item.type != 0 || !ArcotCrypto::IsLinkFileName(item.path.GetName().c_str())) return nullptr;
    std::string data;
    try {
        // An unreadable link file is treated like one without a target, so it does not end the
        // caller's walk.
        data = ReadUpTo(item.path, kMaxLinkData);
    } catch (const HxUtil::CErr&) {
        return nullptr;
    }
    if (data.empty()) return nullptr;
    const HxUtil::STLBasicString target =
        ArcotCrypto::LinkFilePath(data.data(), static_cast<uint32_t>(data.size()));
    return CWalletFileSys::FolderFromText(std::string(target.c_str()));
}

ArcotCrypto::IWalletFolder* CWalletFileSys::FolderFromText(const std::string& text) {
    // The text is passed on as a C string, where a zero byte inside would cut the path short and
    // could name another folder.
    if (text.empty() || text.find('\0') != std::string::npos) return nullptr;
    try {
        CHxPathName path;
        path.SetFromString(text.c_str(), true);
        // The text is first read with the flag set to true. Only when that gives no path, or one
        // that does not exist, is it read again with false.
        if (path.IsEmpty() || !Exists(path)) path.SetFromString(text.c_str(), false);
        if (path.IsEmpty() || !IsFolder(path)) return nullptr;
        return new CWalletFolder(path);
    } catch (const HxUtil::CErr&) {
        return nullptr;
    }
}

ArcotCrypto::IWalletFolder* CWalletFileSys::FolderFromPath(const HxUtil::IConstText& path) {
    if (HxUtil::IsEmpty(path)) return nullptr;
    return FolderFromText(std::string(HxUtil::ToString(path).c_str()));
}

namespace {
// The tail brings its own leading slash: "/home/u" with "/.arcot/ids" gives "/home/u/.arcot/ids".
// Without HOME, or when that folder does not exist, the result is null.
ArcotCrypto::IWalletFolder* HomeFolder(const char* tail) {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return nullptr;
    return CWalletFileSys::FolderFromText(std::string(home) + tail);
}
} // namespace

ArcotCrypto::IWalletFolder* CWalletFileSys::IDsFolder() {
    return HomeFolder("/.arcot/ids");
}

ArcotCrypto::IWalletFolder* CWalletFileSys::WalletsFolder() {
    return HomeFolder("/.arcot/wallets");
}

// With create false nothing is made, and a missing folder gives null. Errors of type HxUtil::CErr
// also end as null.
ArcotCrypto::IWalletFolder* CWalletFileSys::ArcotIDsFolder(bool create) {
    try {
        CHxPathName path;
        const int32_t code = path.SetToStandardFolder(0, TarvStandardFolder::kDocuments, create);
        // Codes 0 and 2 are both accepted, provided that a path was delivered.
        if ((code != 0 && code != 2) || path.IsEmpty()) return nullptr;
        path.AppendName("ArcotIDs");
        if (path.IsEmpty()) return nullptr;
        if (create) path.CreateFolder(0); // made with mode 0700
        // This check decides the outcome, so a folder that was already there serves as well as a
        // new one.
        if (!IsFolder(path)) return nullptr;
        return new CWalletFolder(path);
    } catch (const HxUtil::CErr&) {
        return nullptr;
    }
}

ArcotCrypto::IWalletFileSys* CWalletFileSys::Instance() {
    // Built on the first call and kept until the program ends; callers share it and must not
    // delete it.
    static CWalletFileSys instance;
    return &instance;
}
