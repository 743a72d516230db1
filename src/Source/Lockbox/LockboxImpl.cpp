/*
 * Keeps user names and passwords as records of a typed store in one file of the user's security
 * folder. The store is opened on first need: adding creates a missing file, while reading,
 * updating and removing first ask IsAvailable and answer false without one. Every change is built
 * in a record and takes effect with a commit of that single record. A store whose content proves
 * damaged is moved aside and replaced by an empty one, whereas other errors leave the files alone.
 * Failures of these operations leave through RethrowLockboxFailure, which keeps the store's own
 * detail as the cause.
 */
#include "LockboxImpl.h"

#include "LockboxEntries.h"

#include "ErrorReport.h"
#include "Errors.h"
#include "HostFrame.h"
#include "ReportException.h"
#include "StringTable.h"

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxUtil/Encoding.h>
#include <HxUtil/SecretBlob.h>


#include <cstring>
#include <ctime>
#include <sys/stat.h>

namespace {

constexpr const char* kSource = "CPasswordLockbox";
constexpr const char* kTable = "records";

// A record of the store, given back when it goes.
class Record {
public:
    // Keeps a reference to the store, so it must go before the store is closed. Copying is ruled
    // out because two copies would free the same record twice.
    Record(MSTypedStoreObj& store, MSRecordObj* record) : store_(store), record_(record) {}
    ~Record() { store_.freeRecord(record_); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    MSRecordObj* get() const { return record_; }

private:
    MSTypedStoreObj& store_;
    MSRecordObj* record_;
};

void Commit(MSTypedStoreObj& store, MSRecordObj* record, bool remove) {
    MSCommitSetObj set;
    if (remove)
        set.addDelete(record);
    else
        set.addWrite(record, 1);
    MSTypedStoreObj::commit(&store, &set);
}

void SetFields(MSTypedStoreObj& store, MSRecordObj* record, const CHxText& user,
               const HxUtil::SecretBytes& secret) {
    // The field names must match those in Schema. The id is not set here, so an update keeps the
    // identifier the record was found by.
    store.setStringField(record, "user", LockboxUserKey(user).c_str());
    store.setBlobField(record, "pwd", secret.data(), static_cast<uint32_t>(secret.size()));
}

// The store's content is not a lockbox: only then is it moved aside.  A file error says
// nothing of the content.
bool ShowsDamage(int32_t code) {
    return code == TypedStoreException::kDamaged || code == TypedStoreException::kBadKey ||
           code == TypedStoreException::kNoSuchTable || code == TypedStoreException::kNoSuchIndex;
}

// A text password: its UTF-8 bytes and two zero bytes.
HxUtil::SecretBytes TextSecret(const HxUtil::IConstText& password) {
    // The two zero bytes are part of what is stored and come back from GetEntry: a password of
    // three ASCII letters takes five bytes. Secrets passed as CSecData get no such ending.
    HxUtil::SecretBytes secret = HxUtil::TakeSecret(HxUtil::ToBytes(password, 12), 2);
    secret.push_back(0);
    secret.push_back(0);
    return secret;
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A suffix that tells when the store was moved aside and does not name existing files.
std::string AsideSuffix(const std::string& path) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string base = std::string(".unreadable-") + stamp;
    std::string suffix = base;
    // Both names, with and without the final "i", must be free. If the plain stamp is taken, as by
    // a second move within one second, "-2" is tried, then "-3" and so on.
    for (int n = 2; Exists(path + suffix) || Exists(path + suffix + "i"); ++n)
        suffix = base + "-" + std::to_string(n);
    return suffix;
}

} // namespace

std::string LockboxUserKey(const CHxText& user) {
    int32_t n = 0;
    char* bytes = user.GetBytes(&n, TextEncoding::Utf8);
    // The length comes from n, not from a closing zero, and the copy is made before the host's
    // memory is given back. A null result gives an empty key.
    std::string key(bytes ? bytes : "", bytes ? static_cast<size_t>(n) : 0);
    HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(bytes);
    return key;
}

LockboxStoreFailure::LockboxStoreFailure(std::string cause, const char* file, int32_t line)
    : general_error(static_cast<uint32_t>(StringTableNumber("IDS_Err_RarerizozError")), file,
                    line),
      cause_(std::move(cause)) {}

// Sorts the exception being handled by throwing it again, so it may be called only from inside a
// catch block; elsewhere the bare throw would end the program. Callers such as Update have no
// return after it, so neither branch may come back.
void RethrowLockboxFailure(int32_t line, const char* file) {
    try {
        throw;
    } catch (const TypedStoreException& e) {
        throw LockboxStoreFailure(e.detail(), file, line);
    } catch (...) {
        RethrowAsPlugInError(line, file);
    }
}

CPasswordLockboxImpl::CPasswordLockboxImpl() {
    // Key items already set by someone else are kept. Doing this in the constructor puts it ahead
    // of any opening or creating of the store.
    if (!MSGetKeyItemStore()) MSSetKeyItemStore(&LockboxKeyItems());
}

CPasswordLockboxImpl::~CPasswordLockboxImpl() {
    if (store_) store_->close();
}

void CPasswordLockboxImpl::ResolvePath() {
    // A path once found is kept for the life of the object. A failed lookup leaves it empty, so
    // the next call tries again.
    if (!path_.empty()) return;
    try {
        path_ = UserSecurityFolder();
        if (!path_.empty()) path_ += "lb.dat";
    } catch (...) {
        path_.clear();
    }
}

// Looks for the file but neither opens nor creates it, so true does not promise that the store can
// be read.
bool CPasswordLockboxImpl::IsAvailable() {
    if (store_) return true;
    ResolvePath();
    return MSTypedStoreObj::exists(path_.c_str());
}

// On return store_ is set and its table has been tried; otherwise an exception leaves. The resets
// in the handlers matter because the first line takes any store_ for a finished one.
void CPasswordLockboxImpl::Open() {
    if (store_) return;
    ResolvePath();
    if (!MSTypedStoreObj::exists(path_.c_str())) {
        Create();
        return;
    }
    try {
        store_.reset(MSTypedStoreObj::openStore(path_.c_str()));
        // A creation cut short between the empty store and its table: it is finished.
        if (store_->tables().empty()) AddTable();
        // The two iterators are only probes. Building them uses the table and both search fields,
        // so a missing one shows here, where damage is handled, and not later in the middle of an
        // operation.
        MSTypedIteratorObj byUser(store_.get(), kTable, "user", kMSRangeEqual, "");
        MSTypedIteratorObj byId(store_.get(), kTable, "id", kMSRangeEqual, "");
        return;
    } catch (const TypedStoreException& e) {
        store_.reset();
        if (!ShowsDamage(e.getErrorCode())) throw; // unread files stay as they are
    } catch (...) {
        store_.reset();
        throw;
    }
    // Reached only when the code showed damage. The move must come first, so that the new store
    // does not take the place of the old entries.
    MoveAside();
    Create();
}

// The store that did not open keeps its entries: its files and key go aside, the user is told,
// and a new store starts in their place.
void CPasswordLockboxImpl::MoveAside() {
    std::string suffix = AsideSuffix(path_);
    MSTypedStoreObj::moveAside(path_.c_str(),
                               suffix.c_str()); // a failure stops here: nothing is replaced
    movedAside_ = path_ + suffix;
    std::string text = "The saved passwords could not be read. They were kept in \"" + movedAside_ +
                       "\", and a new, empty store of saved passwords was started.";
    CHxText message;
    message.SetBytes(text.data(), static_cast<int32_t>(text.size()), TextEncoding::Utf8);
    // The message is shown, not thrown, so Open goes on to create the new store.
    ShowException(general_error(message, kSource, __LINE__));
}

HxUtil::SecretBytes CPasswordLockboxImpl::NewStoreKey() {
    // 16 random bytes become 32 hex digits. The key is passed on as a C string without a length,
    // and raw random bytes could hold a zero that would cut it short.
    HxUtil::SecretBytes random = HxUtil::TakeSecret(HxCrypt::RandomBlob(16));
    return HxUtil::TakeSecret(HxUtil::EncodeHex(HxUtil::MemOf(random)));
}

void CPasswordLockboxImpl::Create() {
    if (store_) return;
    try {
        HxUtil::SecretBytes key = NewStoreKey();
        store_.reset(MSTypedStoreObj::createStore(
            path_.c_str(), reinterpret_cast<const char*>(key.data()), kTable, Schema()));
        // A null store without an exception is turned into one, so both kinds of failure take the
        // same way out.
        if (!store_) throw TypedStoreException(TypedStoreException::kBadKey);
    } catch (...) {
        store_.reset();
        RethrowLockboxFailure(__LINE__, kSource);
    }
}

MSSchemaObj CPasswordLockboxImpl::Schema() {
    MSSchemaObj schema;
    // "id" and "user" are the fields that Open probes, and FindById searches by "id"; "pwd" is
    // never searched. Changing a name here also means changing SetFields, Add and GetEntry.
    schema.addField("id", kMSFieldText, 1, 1);
    schema.addField("user", kMSFieldText, 1, 0);
    schema.addField("pwd", kMSFieldBytes, 0, 0);
    return schema;
}

void CPasswordLockboxImpl::AddTable() {
    try {
        MSSchemaObj::addTable(store_.get(), kTable, Schema());
    } catch (const TypedStoreException& e) {
        if (e.getErrorCode() != TypedStoreException::kDuplicate) throw; // another process added it
    }
}

// Opens the store and thereby creates a missing one, which is why reading, updating and removing
// call IsAvailable first. A null identifier is searched as an empty one.
std::unique_ptr<MSTypedIteratorObj> CPasswordLockboxImpl::FindById(const char* id) {
    Open();
    return std::make_unique<MSTypedIteratorObj>(store_.get(), kTable, "id", kMSRangeEqual,
                                                id ? id : "");
}

std::string CPasswordLockboxImpl::NewId() {
    // 16 bytes make six Base64 groups of four characters, the last one padded.
    HxUtil::CMemBlob text = HxUtil::EncodeBase64(HxCrypt::RandomBlob(16));
    return std::string(reinterpret_cast<const char*>(text.Data())); // 24 characters
}

void CPasswordLockboxImpl::Add(std::string& id, const CHxText& user,
                               const HxUtil::SecretBytes& secret) {
    try {
        Open();
        Record record(*store_, store_->newRecord(kTable));
        // An identifier chosen beforehand (LockboxNewEntryId) is kept unless an entry has it.
        std::string candidate = id;
        // An empty identifier skips the search and is replaced at once. One already in use is
        // replaced too, and each new one is checked in turn. After 100 generated identifiers that
        // were all taken, the error is thrown.
        for (int tries = 0; candidate.empty() || !FindById(candidate.c_str())->isDone(); ++tries) {
            if (tries == 100) throw HxUtil::CErr(kSource, 343);
            candidate = NewId();
        }
        store_->setStringField(record.get(), "id", candidate.c_str());
        SetFields(*store_, record.get(), user, secret);
        Commit(*store_, record.get(), false);
        // Set only after the commit, so a failed call leaves the caller's identifier as it was.
        id = candidate;
    } catch (...) {
        RethrowLockboxFailure(363, kSource);
    }
}

bool CPasswordLockboxImpl::Update(const char* id, const CHxText& user,
                                  const HxUtil::SecretBytes& secret) {
    try {
        if (!IsAvailable()) return false;
        auto found = FindById(id);
        if (found->isDone()) return false;
        // The record is declared after the iterator it came from and so is given back before the
        // iterator goes.
        Record record(*store_, found->getRecord());
        SetFields(*store_, record.get(), user, secret);
        Commit(*store_, record.get(), false);
        return true;
    } catch (...) {
        RethrowLockboxFailure(__LINE__, kSource);
    }
}

void CPasswordLockboxImpl::AddEntry(std::string& id, const CHxText& user,
                                    const HxUtil::IConstText& password) {
    Add(id, user, TextSecret(password));
}

void CPasswordLockboxImpl::AddEntry(std::string& id, const CHxText& user,
                                    const HxCrypt::CSecData& secret) {
    // The bytes are stored as they are, without the two closing zeros of a text password.
    Add(id, user, HxUtil::TakeSecret(secret.getData()));
}

bool CPasswordLockboxImpl::UpdateEntry(const char* id, const CHxText& user,
                                       const HxUtil::IConstText& password) {
    return Update(id, user, TextSecret(password));
}

bool CPasswordLockboxImpl::UpdateEntry(const char* id, const CHxText& user,
                                       const HxCrypt::CSecData& secret) {
    return Update(id, user, HxUtil::TakeSecret(secret.getData()));
}

bool CPasswordLockboxImpl::GetEntry(const char* id, CHxText& user, HxCrypt::CSecData& secret) {
    try {
        if (!IsAvailable()) return false;
        auto found = FindById(id);
        if (found->isDone()) return false;
        Record record(*store_, found->getRecord());
        const char* name = store_->getStringField(record.get(), "user");
        // The name is measured up to its first zero byte, and a missing one becomes empty text.
        // The user is set before the password is read, so if that read throws, user has changed
        // already while secret has not.
        user.SetBytes(name ? name : "", name ? static_cast<int32_t>(std::strlen(name)) : 0,
                      TextEncoding::Utf8);
        uint32_t n = 0;
        // The password comes with its length, so zero bytes inside it are kept. Both pointers are
        // used while the record still exists.
        const void* bytes = store_->getBlobField(record.get(), "pwd", &n);
        secret = HxCrypt::CSecData(bytes, n);
        return true;
    } catch (...) {
        RethrowLockboxFailure(__LINE__, kSource);
    }
}

bool CPasswordLockboxImpl::RemoveEntry(const char* id) {
    try {
        if (!IsAvailable()) return false;
        auto found = FindById(id);
        // An unknown identifier is not an error: the answer is false and nothing is committed. A
        // second removal of the same entry ends here.
        if (found->isDone()) return false;
        Record record(*store_, found->getRecord());
        Commit(*store_, record.get(), true);
        return true;
    } catch (...) {
        RethrowLockboxFailure(__LINE__, kSource);
    }
}
