/*
 * Keeps a user data document in memory between reading it from its path and writing it back whole.
 * Open and Create both end with the "Qvk" dictionary and its "User" dictionary held as members,
 * and changes made through them reach the disk only through Write. A write that succeeds closes
 * the document, so Save opens it again, while Close leaves it shut. Errors while opening or
 * creating drop everything, whereas a failed write keeps the document so that it can be tried
 * again. The destructor writes pending changes too, but logs a failure instead of throwing.
 */
#include "RizOre/AddressBook/CUserFile.h"

#include "CHxFile.h"
#include "CaughtFailure.h"
#include "Errors.h"
#include "ErrorsFile.h"
#include "HostFrame.h"
#include "SafeFormat.h"

#include <HxUtil/Logger.h>

#include <TarvFileHFT.h>
#include <TarvQelHFT.h>

#include <cstdio>
#include <string>

namespace {

const char* const kSource = "CUserFile";
const char* const kHeaderPrefix = "%QVKLINE-";
constexpr int32_t kMajor = 2, kMinor = 1;
constexpr uint32_t kOpenRepair = 1;
constexpr int16_t kWriteMode = kTarvFileWrite | kTarvFileCreate | kTarvFilePrivate; // a store's replace
constexpr uint32_t kFileType = 0x444F5620;                      // "DOV "
constexpr uint32_t kCreator = 0x54565258;                       // the host's, "TVRX"
constexpr int32_t kInteger = 1, kName = 4, kDict = 6;

enum MessageId : uint32_t {
    kErrParameter = 2008,
    kErrFileHeader = 2033,
    kErrFileSave = 2036,
    kErrUserFileData = 2069,
    kErrUserFileOldVersion = 2070,
    kErrUserFileNewVersion = 2071,
};

// The host refused the header: the plug-in's own message for it; other errors pass.
template <class Body> void MappingHeader(int32_t line, Body&& body) {
    try {
        body();
    } catch (const asraise_error& e) {
        if (e.Code() == kTarvQelErrHeader) throw general_error(kErrFileHeader, kSource, line);
        throw;
    }
}

// Runs on the destructor's path, where an exception would end the program, so failures of the
// logging itself are swallowed too.
void LogUnwritten(const CHxPathName& path, const HxUtil::CErr* e) noexcept {
    try {
        std::string name = path.GetName();
    HxUtil::Logger::Instance().Log(HxUtil::Logger::kError, kSource, __LINE__,
                                   "the user data file %s was not written (%s line %d)",
                                   name.c_str(), e && e->File() ? e->File() : "",
                                   e ? static_cast<int>(e->Line()) : 0);
    } catch (const std::exception&) {
        // The log itself failed: nothing more to tell.
    }
}

} // namespace

// A dictionary counts only when its own "Type" is a name equal to the key it is stored under.
// Anything else gives a null object, so callers need a single IsNull test.
CQelObj TypedDict(const CQelObj& dict, const char* key) {
    CQelObj value = dict.DictGet(QelAtom(key));
    if (value.GetType() != kDict) return CQelObj();
    CQelObj type = value.DictGet(QelAtom("Type"));
    if (type.GetType() != kName || type.GetName() != QelAtom(key)) return CQelObj();
    return value;
}

CUserFile::CUserFile(const CHxPathName& path) : path_(path) {}

CUserFile::~CUserFile() {
    CloseLogged();
}

void CUserFile::CloseLogged() noexcept {
    try {
        Close(true);
    } catch (const HxUtil::CErr& e) {
        LogUnwritten(path_, &e);
    } catch (...) {
        LogUnwritten(path_, nullptr);
    }
    // A failed write leaves the document open, so it is dropped here in a second step that has its
    // own catch.
    try {
        Drop();
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "dropping the unwritten user data file");
    }
}

// The held dictionaries belong to the document and are let go before it closes.
void CUserFile::Drop() {
    qvk_ = CQelObj();
    user_ = CQelObj();
    dirty_ = false;
    doc_.Close();
}

void CUserFile::Open() {
    if (IsOpen()) throw general_error(kErrParameter, kSource, __LINE__);
    // The lambda's error is reported with the line of this call, not with one inside the helper.
    MappingHeader(__LINE__, [&] { doc_.Open(path_, kHeaderPrefix, kOpenRepair); });
    try {
        CQelObj root = doc_.GetRoot();
        CQelObj qvk = TypedDict(root, "Qvk");
        if (qvk.IsNull()) throw file_error(path_, kErrUserFileData, nullptr, 0);
        CQelObj v = qvk.DictGet(QelAtom("V"));
        if (v.GetType() != kInteger) throw file_error(path_, kErrUserFileData, nullptr, 0);
        // The cast makes a negative "V" a very large number: -1 becomes 0xFFFFFFFF. 0xFFFF is
        // still too old, while 0x10000 passes that test.
        uint32_t version = static_cast<uint32_t>(v.GetInt());
        if (version <= 0xFFFF) throw file_error(path_, kErrUserFileOldVersion, nullptr, 0);
        if (version > kVersion) throw file_error(path_, kErrUserFileNewVersion, nullptr, 0);
        CQelObj user = TypedDict(qvk, "User");
        if (user.IsNull()) throw file_error(path_, kErrUserFileData, nullptr, 0);
        // The members are set only after all checks have passed. On a failure the catch leaves the
        // object closed, so Book::Open can call Open or Create on it again.
        qvk_ = qvk;
        user_ = user;
        version_ = version;
        dirty_ = false;
    } catch (...) {
        Drop();
        throw;
    }
}

void CUserFile::Create() {
    if (IsOpen()) throw general_error(kErrParameter, kSource, __LINE__);
    doc_.Create(0);
    try {
        CQelObj root = doc_.GetRoot();
        CQelObj user = doc_.NewDict(8, false);
        user.DictPut(QelAtom("Type"), doc_.NewName(QelAtom("User"), false));
        CQelObj qvk = doc_.NewDict(8, false);
        qvk.DictPut(QelAtom("Type"), doc_.NewName(QelAtom("Qvk"), false));
        qvk.DictPut(QelAtom("V"), doc_.NewInteger(static_cast<int32_t>(kVersion), false));
        qvk.DictPut(QelAtom("User"), user);
        root.DictPut(QelAtom("Qvk"), qvk);
        // Hold the dictionaries as the document keeps them.
        qvk_ = root.DictGet(QelAtom("Qvk"));
        user_ = qvk_.DictGet(QelAtom("User"));
    } catch (...) {
        Drop();
        throw;
    }
    // Nothing is on disk yet; the mark makes a later Close(true) write the new document.
    dirty_ = true;
}

// The whole document to the path, through a temporary file that replaces the old one only when
// it is complete; the document is closed after a write that succeeded and kept otherwise.
void CUserFile::Write() {
    if (!IsOpen()) throw file_error(path_, kErrFileSave, nullptr, 0);
    char header[256];
    // The prefix begins with a percent sign, so it goes in as an argument and not as the format.
    // The result is "%QVKLINE-2.1".
    SafeSnprintf(header, sizeof header, "%s%d.%d", kHeaderPrefix, kMajor, kMinor);
    // Each write stamps the current version, so a file opened at an older accepted version becomes
    // a current one by being saved.
    qvk_.DictPut(QelAtom("V"), doc_.NewInteger(static_cast<int32_t>(kVersion), false));
    BeforeWrite();
    CHxFile out;
    bool opened = false;
    try {
        opened = out.Open(path_, kWriteMode) && out.IsOpen();
    } catch (const HxUtil::CErr&) {
        opened = false;
    }
    if (!opened) throw file_error(path_, kErrFileSave, nullptr, 0);
    {
        // Leaving on an error abandons the temporary file: the old file stays as it was.
        CHxFileCloseGuard guard{out};
        MappingHeader(__LINE__, [&] { doc_.WriteTo(out, header); });
        try {
            out.Close();
        } catch (const HxUtil::CErr&) {
            throw file_error(path_, kErrFileSave, nullptr, 0);
        }
    }
    try {
        CHxPathName(path_).SetTypeAndCreator(kFileType, kCreator);
    } catch (const HxUtil::CErr&) {
        // The file type is a hint for other file systems; the file is written.
    }
    // Only a write that succeeded gets here; the throws above leave the document and its dirty
    // mark as they were.
    Drop();
}

void CUserFile::Save() {
    Write();
    // The document was closed by the write. Objects taken from it earlier must be fetched again
    // after this.
    Open();
}

void CUserFile::Close(bool save) {
    if (save && dirty_ && IsOpen()) Write();
    Drop();
}
