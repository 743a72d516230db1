// The book: opening over its user data file, the indexes by ID and by certificate digest, the
// built-in certificates, adding, finding and removing entries, trust over a chain, the upgrade
// of old books and the copy of one book into another.
#include "RizOre/AddressBook/CQvkAddressBook.h"
#include "AddressBookState.h"
#include "CaughtFailure.h"
#include "GlobalFiles.h"

#include "RizOre/SigDict/SigErrors.h"

#include "CQelDoc.h"
#include "Errors.h"
#include "ErrorsFile.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertName.h>

#include <osutil/FileLock.h>
#include <osutil/StopPoint.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <set>
#include <string>

namespace {

const char* const kSource = "CQvkAddressBook";
constexpr uint32_t kErrFile = 2000, kErrInternal = 2001, kErrUserFileData = 2069;
constexpr int32_t kInteger = 1, kName = 4, kDict = 6, kArray = 7;

// A broken rule inside the book ends here. It does not return, so callers go on as if the
// condition they tested holds.
[[noreturn]] void Internal(int32_t line) {
    throw general_error(kErrInternal, kSource, line);
}

std::string Digest(const HxUtil::IConstMem& der) {
    return rizore_global::Sha1Hex(der);
}

// The path's bytes as the file system names it ("" when it has none).
std::string PlainPath(const CHxPathName& path) {
    try {
        return path.PlatformPath();
    } catch (const HxUtil::CErr&) {
        return std::string(); // a path the host cannot name is no file
    }
}

[[noreturn]] void Refuse(const std::string& why, int32_t line) {
    throw general_error(CHxText(why.c_str(), TextEncoding::Viewer8Bit), kSource, line);
}

// What a reader of the file at path saw of it: which file it was, or why it is none.
struct Seen {
    // Zero means that stat succeeded; only then do the fields of st say anything about a file.
    int err = 0; // of stat
    struct stat st {};
    bool Same(const Seen& o) const {
        // Two failed looks are the same when their errno agrees, for example both ENOENT. Two
        // successful ones must agree in device, inode, size and modification time to the
        // nanosecond. A file renamed over the old one is caught by its inode even when its size is
        // unchanged.
        return err == o.err && (err != 0 || (st.st_dev == o.st.st_dev && st.st_ino == o.st.st_ino &&
                                             st.st_size == o.st.st_size &&
                                             st.st_mtim.tv_sec == o.st.st_mtim.tv_sec &&
                                             st.st_mtim.tv_nsec == o.st.st_mtim.tv_nsec));
    }
};

Seen Look(const std::string& path) {
    Seen s;
    // errno is taken straight after stat, before any other call can overwrite it.
    if (::stat(path.c_str(), &s.st) != 0) s.err = errno;
    return s;
}

// A file at path that could not be loaded: damage only when it is a regular file this process
// may read; anything else refuses the book with the file and the cause.
void RefuseUnlessReadable(const std::string& path, const Seen& seen) {
    // The checks run from the general to the particular: stat's own error, the kind of file, then
    // a trial open for reading. Refuse throws, so a return from here means that the file can be
    // read and the failure lay in its contents. Book::Open relies on this before it puts a new
    // book in the file's place.
    const std::string head = "The trusted identities could not be read: " + path + ": ";
    if (seen.err) Refuse(head + std::strerror(seen.err), __LINE__);
    if (!S_ISREG(seen.st.st_mode)) Refuse(head + "it is not a regular file", __LINE__);
    // O_NONBLOCK keeps this open from waiting should a pipe have taken the path since the stat.
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) Refuse(head + std::strerror(errno), __LINE__);
    ::close(fd);
}

bool SameBytes(const HxUtil::IConstMem& a, const HxUtil::IConstMem& b) {
    // The sizes are compared first, so memcmp stays within both blocks, and it is not called for
    // two empty blocks, whose data pointers may be null.
    return a.Size() == b.Size() &&
           (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), a.Size()) == 0);
}

// The built-in certificates: {table row, trust, editable, viewable}.
struct BuiltIn {
    int32_t row;
    int32_t trust;
    bool editable, viewable;
};
// A new book stores these trust values whole; AddBuiltIns masks them with 0x60 when it adds to an
// existing book, so 0x62 becomes 0x60 and 0 stays 0.
const BuiltIn kBuiltIns[] = {{0, 0x62, true, true}, {1, 0, false, false}};

} // namespace

using Book = CQvkAddressBook;

// The lock is a hidden neighbour of the book: "/home/u/book" gives "/home/u/.book.lock". It has a
// name of its own because a save replaces the book by a rename, and a lock on the replaced file
// would no longer guard the new one. A path without a slash, or with nothing after its last one,
// gives an empty text.
std::string Book::LockPath(const CHxPathName& path) {
    std::string p = PlainPath(path);
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos || slash + 1 == p.size()) return std::string();
    return p.insert(slash + 1, ".") + ".lock";
}

// Ends with a loaded book in every case that does not throw: the file as read, or a new one when
// there was none or it was damaged. Load must come before AddBuiltIns, which looks certificates up
// through the digest index. Neither step saves, so additions stay pending in file_.
std::unique_ptr<Book> Book::Open(const CHxPathName& path, bool writable) {
    std::unique_ptr<Book> book(new Book());
    book->file_ = std::make_unique<CABUserFile>(path, writable);
    book->writable_ = writable;
    const std::string plain = PlainPath(path);
    // Another run replaces the file whole, by a rename: a file replaced while this one read it
    // is read again, once; only a file that stays as it was and cannot be decoded is damage.
    for (int attempt = 0;; ++attempt) {
        // This look comes before the open, so a replacement at any moment of the read shows as a
        // difference from the look taken afterwards.
        const Seen before = Look(plain);
        try {
            book->file_->Open();
            break;
        } catch (const HxUtil::CErr&) {
            // Looked at again below: a file replaced meanwhile is opened once more.
        }
        const Seen after = Look(plain);
        // Only a missing file leads straight to a new book. Other stat errors, such as a directory
        // that may not be searched, go on to RefuseUnlessReadable and throw, so an existing book
        // is not taken for an absent one.
        if (after.err == ENOENT) {
            book->file_->Create(); // not there (any more): a new book
            book->isNew_ = true;
            break;
        }
        RefuseUnlessReadable(plain, after);
        if (attempt == 0 && !after.Same(before)) continue;
        // The file is kept aside before the new book replaces it.
        book->file_->Create();
        book->isNew_ = true;
        book->file_->KeepUnreadable();
        break;
    }
    if (!book->file_->IsOpen()) throw general_error(kErrFile, kSource, __LINE__);
    book->Load();
    book->AddBuiltIns();
    return book;
}

Book::~Book() {
    file_.reset(); // writes what is pending
    state_.reset();
}

bool Book::IsModified() {
    return file_->IsModified();
}

// The result tells whether a save took place: false for a book opened read-only and for one
// without changes. A failed save throws instead.
bool Book::SaveIfModified() {
    if (!writable_ || !file_->IsModified()) return false;
    Save();
    return true;
}

void Book::Save() {
    // Runs that share the profile save the book one at a time; a book this run made new joins
    // one that another run wrote meanwhile instead of replacing it.
    const osutil::FileLock lock(LockPath(file_->Path()));
    // Without the lock nothing is written, since another run could be between its read and its
    // rename.
    if (!lock.Held()) Refuse("The trusted identities were not saved: " + lock.Message(), __LINE__);
    if (isNew_ && JoinBookMadeMeanwhile()) return;
    file_->Save();
    osutil::StepDone(osutil::kAddressBookWrite, 1);
    isNew_ = false;
    // CUserFile::Save closes the document and opens the written file again, so the root and
    // entries held in state_ belong to a closed document until Load fetches them anew. Entry views
    // handed out before a save are stale in the same way.
    Load();
}

// Under the book's lock: the file another run made since this book was found missing, read
// anew, with this book's entries added and written back; this book then stands for it.  False
// when there is no such file (or it cannot be read: this book replaces it, kept aside).
bool Book::JoinBookMadeMeanwhile() {
    // This may refer into file_, so it must not be used once file_ is replaced further down.
    const CHxPathName& path = file_->Path();
    bool there = false;
    try {
        there = path.IsFile();
    } catch (const HxUtil::CErr&) {
        // A path that cannot be asked holds no book to join.
    }
    // A book that already stands in for an unreadable file does not join it; Save then goes on to
    // replace that file.
    if (!there || file_->KeepsUnreadable()) return false;
    std::unique_ptr<Book> joined(new Book());
    joined->file_ = std::make_unique<CABUserFile>(path, file_->MainBook());
    joined->writable_ = true;
    try {
        joined->file_->Open();
    } catch (...) {
        file_->KeepUnreadable();
        return false;
    }
    // The same order as in Open: the digests must be there before the built-ins are looked up, and
    // both before CopyAll. A certificate the other run's file already holds keeps its entry and
    // trust there, because AddCertificate refuses a duplicate. A contact or group whose name is
    // taken arrives under another name.
    joined->Load();
    joined->AddBuiltIns();
    CopyAll(*joined, *this);
    // The file is saved directly and not through Book::Save, because the caller already holds the
    // book's lock and Book::Save would ask for it again.
    joined->file_->Save();
    // The indexes and dictionaries of the old document go before the document itself. Close(false)
    // then drops it unwritten; a saving close would put this run's book over the joined one just
    // written.
    state_.reset();
    file_->Close(false);
    file_ = std::move(joined->file_);
    isNew_ = false;
    Load();
    return true;
}

// The new state is built aside and replaces state_ only after the shape of the book has been
// checked, so a refused shape leaves the former state in place. The indexes are then filled from
// the "Entries" array, which is the one lasting record; both can be rebuilt from it.
void Book::Load() {
    auto s = std::make_unique<State>();
    CQelObj fileRoot = file_->UserDict();
    CQelObj root = fileRoot.DictGet(QelAtom("AddressBook"));
    // Only a missing or non-dictionary "AddressBook" is made anew. One that is a dictionary but
    // has a wrong "Type" or no "Entries" array is an error below, so its contents are not
    // overwritten.
    if (root.GetType() != kDict) {
        const CQelDoc& doc = file_->Doc();
        CQelObj made = doc.NewDict(4, false);
        made.DictPut(QelAtom("Type"), doc.NewName(QelAtom("AddressBook"), false));
        made.DictPut(QelAtom("NextID"), doc.NewInteger(kFirstID, false));
        made.DictPut(QelAtom("Entries"), doc.NewArray(8, false));
        fileRoot.DictPut(QelAtom("AddressBook"), made);
        // The dictionary is fetched again so that root is the one the document keeps; later
        // changes through root then reach the file.
        root = fileRoot.DictGet(QelAtom("AddressBook"));
        file_->MarkDirty();
    }
    CQelObj type = root.DictGet(QelAtom("Type"));
    CQelObj entries = root.DictGet(QelAtom("Entries"));
    if (type.GetType() != kName || type.GetName() != QelAtom("AddressBook") ||
        entries.GetType() != kArray)
        throw file_error(file_->Path(), kErrUserFileData, nullptr, 0);
    s->root = root;
    s->entries = entries;
    state_ = std::move(s);
    RebuildIDIndex();
    for (int32_t i = 0, n = state_->entries.ArrayLength(); i < n; ++i) {
        ABE e(*file_, state_->entries.ArrayGet(i));
        if (e.GetType() != kCertificate) continue;
        // emplace leaves an existing key alone, so of two entries with the same digest the one
        // earlier in "Entries" owns it.
        state_->digests.emplace(Digest(Certificate(e).CertBytes()), e.GetID());
    }
}

// Positions are valid only for the array as it stands, so this must run after a removal. With IDs
// 5, 6, 7 at positions 0, 1, 2, removing 5 moves 6 to 0 and 7 to 1. If two entries carry one ID,
// the first in the array is the one found.
void Book::RebuildIDIndex() {
    state_->ids.clear();
    for (int32_t i = 0, n = state_->entries.ArrayLength(); i < n; ++i) {
        CQelObj dict = state_->entries.ArrayGet(i);
        if (dict.GetType() != kDict) Internal(__LINE__);
        state_->ids.emplace(ABE(*file_, dict).GetID(), i);
    }
}

void Book::AddBuiltIns() {
    for (const BuiltIn& b : kBuiltIns) {
        HxUtil::CMemBlob der = BuiltInRoot(b.row);
        // A table row without bytes is passed over, so no empty certificate is stored.
        if (der.Size() == 0) continue;
        if (isNew_) {
            int32_t id = AddCertificate(der, b.trust, 1);
            if (!id) continue;
            std::unique_ptr<ABE> e = GetEntry(id);
            e->SetEditable(b.editable);
            e->SetViewable(b.viewable);
        } else if (!FindCertificate(der)) {
            int32_t id = AddCertificate(der, b.trust & 0x60, 0);
            if (!id) continue;
            std::unique_ptr<ABE> e = GetEntry(id);
            e->SetEditable(b.editable);
            e->SetViewable(false);
        }
    }
}

// Hands out the stored number and stores the next: with 7 in the book it returns 7 and leaves 8.
// The counter moves before the entry is made and does not go back, so the ID of a removed entry is
// not given out again. 0 means that the counter is no integer; the adding methods pass that on as
// their own failure.
int32_t Book::NextID() {
    CQelObj next = state_->root.DictGet(QelAtom("NextID"));
    if (next.GetType() != kInteger) return 0;
    int32_t id = next.GetInt();
    state_->root.DictPut(QelAtom("NextID"), file_->Doc().NewInteger(id + 1, false));
    file_->MarkDirty();
    return id;
}

// The entry exists only as a dictionary until Append puts it into "Entries"; its other keys can be
// filled in before that.
CQelObj Book::NewEntry(int32_t id, int32_t type) {
    const CQelDoc& doc = file_->Doc();
    CQelObj e = doc.NewDict(8, true);
    if (e.GetType() != kDict) Internal(__LINE__);
    e.DictPut(QelAtom("ID"), doc.NewInteger(id, false));
    e.DictPut(QelAtom("ABEType"), doc.NewInteger(type, false));
    return e;
}

void Book::Append(const CQelObj& entry, int32_t id) {
    // The position is the length before the insert, so the ID index stays right without a rebuild.
    // The digest index is left to AddCertificate, the one adding method that needs it.
    int32_t at = state_->entries.ArrayLength();
    state_->entries.ArrayInsert(at, entry);
    state_->ids.emplace(id, at);
    file_->MarkDirty();
}

// An unknown ID gives null, which callers must expect. An ID whose position holds no dictionary
// means that index and array have drifted apart, and throws.
std::unique_ptr<Book::ABE> Book::GetEntry(int32_t id) const {
    auto it = state_->ids.find(id);
    if (it == state_->ids.end()) return nullptr;
    CQelObj dict = state_->entries.ArrayGet(it->second);
    if (dict.GetType() != kDict) Internal(__LINE__);
    return std::make_unique<ABE>(*file_, dict);
}

void Book::ListEntryIDs(int32_t type, IDList& out) const {
    // The IDs come out in ascending order, as the map sorts them, whatever the order in the array.
    // They are appended; out is not cleared first.
    for (const auto& [id, at] : state_->ids) {
        if (type == kAny || ABE(*file_, state_->entries.ArrayGet(at)).GetType() == type)
            out.push_back(id);
    }
}

std::unique_ptr<Book::Certificate> Book::FindCertificate(const HxUtil::IConstMem& der) const {
    auto it = state_->digests.find(Digest(der));
    if (it == state_->digests.end()) return nullptr;
    std::unique_ptr<ABE> e = GetEntry(it->second);
    // The digest only finds the candidate; its type and its bytes are checked before it counts as
    // a match.
    if (!e || e->GetType() != kCertificate) return nullptr;
    auto c = std::make_unique<Certificate>(*e);
    // Equal digests of other bytes are no match.
    if (!SameBytes(c->CertBytes(), der)) return nullptr;
    return c;
}

// Walks the entries by rising ID, so among equal names the lowest ID wins. Contacts and groups are
// told apart by type, so one name may serve a contact and a group at once. A name without text
// matches nothing.
template <class View>
std::unique_ptr<View> Book::FindByName(int32_t type, const CHxText& name) const {
    if (!name.Text()) return nullptr;
    for (const auto& [id, at] : state_->ids) {
        ABE e(*file_, state_->entries.ArrayGet(at));
        if (e.GetType() != type) continue;
        View v(e);
        if (v.GetName().Compare(name) == 0) return std::make_unique<View>(e);
    }
    return nullptr;
}

std::unique_ptr<Book::Contact> Book::FindContactByName(const CHxText& name) const {
    return FindByName<Contact>(kContact, name);
}

std::unique_ptr<Book::Group> Book::FindGroupByName(const CHxText& name) const {
    return FindByName<Group>(kGroup, name);
}

// Each match takes two keys, the certificate under its number and its trust under "T" and that
// number: two matches give "0", "T0", "1" and "T1". The number moves on only at a match, so there
// are no gaps. The order is that of the digests and not of the IDs.
void Book::CertificatesBySubject(const HxUtil::IConstMem& subjectDer, CHxCab& out) const {
    HxCrypt::CCertName subject(subjectDer);
    int32_t k = 0;
    for (const auto& [digest, id] : state_->digests) {
        std::unique_ptr<ABE> e = GetEntry(id);
        if (!e || e->GetType() != kCertificate) continue;
        Certificate c(*e);
        HxUtil::CMemBlob der = c.GetCert();
        bool match = false;
        try {
            match = HxCrypt::CCert(der).getSubject() == subject;
        } catch (...) {
            match = false; // bytes that are no certificate name nobody
        }
        if (!match) continue;
        std::string key = std::to_string(k++);
        out.PutBinary(key.c_str(), der);
        out.PutInt(("T" + key).c_str(), c.GetTrust());
    }
}

// Returns the name itself when it is free or empty. Otherwise the copy text is wrapped round the
// last candidate until one is free, so a second clash wraps the wrapped name again. A type other
// than kContact is checked against the groups.
CHxText Book::UniqueName(int32_t type, const CHxText& name) const {
    if (!name.Text() || name.IsEmpty()) return name;
    CHxText candidate(name);
    bool taken = type == kContact ? FindContactByName(candidate) != nullptr
                                  : FindGroupByName(candidate) != nullptr;
    // A "Copy of" text without its name token names nothing new: then numbers are added.
    bool numbered = false;
    for (int32_t copy = 2; taken; ++copy) {
        CHxText next(static_cast<uint16_t>(SigIds("IDS_CopyOf")));
        next.ReplaceToken("%sNAME%", candidate);
        // Once the text brings no change, numbering stays on, or the loop would try one candidate
        // for ever. If the text yields the bare name, "Ann" is followed by "Ann 2" and "Ann 3",
        // each built on the original name.
        numbered = numbered || next.CompareExact(candidate) == 0;
        if (numbered) {
            next = name;
            next.Append(" ");
            next.AppendInt(copy, 10);
        }
        candidate = next;
        taken = type == kContact ? FindContactByName(candidate) != nullptr
                                 : FindGroupByName(candidate) != nullptr;
    }
    return candidate;
}

CHxText Book::UniqueContactName(const CHxText& name) const {
    return UniqueName(kContact, name);
}

CHxText Book::UniqueGroupName(const CHxText& name) const {
    return UniqueName(kGroup, name);
}

// Returns 0 and leaves the existing entry untouched when the same bytes are already held; a caller
// that wants to change that entry must find it. Both flags start as true, so callers with other
// wishes set them afterwards.
int32_t Book::AddCertificate(const HxUtil::IConstMem& der, int32_t trust, int32_t usage) {
    if (FindCertificate(der)) return 0;
    int32_t id = NextID();
    if (!id) return 0;
    const CQelDoc& doc = file_->Doc();
    CQelObj e = NewEntry(id, kCertificate);
    e.DictPut(QelAtom("Cert"), doc.NewString(der, false, true));
    e.DictPut(QelAtom("Trust"), doc.NewInteger(trust, false));
    e.DictPut(QelAtom("Editable"), doc.NewBoolean(true, false));
    e.DictPut(QelAtom("Viewable"), doc.NewBoolean(true, false));
    e.DictPut(QelAtom("Usage"), doc.NewInteger(usage, false));
    Append(e, id);
    // A digest held by a damaged twin of other bytes keeps its first owner.
    state_->digests.emplace(Digest(der), id);
    return id;
}

// Unlike AddGroup, this refuses a name that is taken. Every listed certificate must exist and
// belong to no contact yet; the first that breaks this undoes the contact and throws.
int32_t Book::AddContact(const CHxText& name, const IDList& certificates) {
    if (!name.Text() || FindContactByName(name)) return 0;
    int32_t id = NextID();
    if (!id) return 0;
    CQelObj e = NewEntry(id, kContact);
    e.DictPut(QelAtom("Name"), file_->Doc().NewString(name.Text(), false, false));
    Append(e, id);
    Contact contact(ABE(*file_, e));
    // The tie is kept on both sides: the contact lists its certificates, and each certificate
    // names its contact. Both must be written for the two to agree.
    if (!certificates.empty()) contact.SetCerts(certificates);
    IDList linked;
    try {
        for (int32_t cert : certificates) {
            std::unique_ptr<ABE> c = GetEntry(cert);
            if (!c || c->GetType() != kCertificate) Internal(__LINE__);
            Certificate view(*c);
            if (view.GetContact() != 0) Internal(__LINE__);
            view.SetContact(id);
            linked.push_back(cert);
        }
    } catch (...) {
        // No half-made contact stays: the links made so far and the contact go again.
        for (int32_t cert : linked) {
            try {
                // Each link is undone in its own try, so one failure does not keep the others, or
                // the contact, from being removed.
                Certificate(*GetEntry(cert)).RemoveContact();
            } catch (...) {
                LogCaughtFailure(kSource, __LINE__, "removing a half-made contact's link");
            }
        }
        RemoveEntry(id);
        throw;
    }
    file_->MarkDirty();
    return id;
}

// A taken name is not refused here; a caller that wants a unique one goes through UniqueGroupName
// first, as CopyGroup does.
int32_t Book::AddGroup(const CHxText& name, const IDList& contacts) {
    if (!name.Text()) return 0;
    int32_t id = NextID();
    if (!id) return 0;
    CQelObj e = NewEntry(id, kGroup);
    e.DictPut(QelAtom("Name"), file_->Doc().NewString(name.Text(), false, false));
    Append(e, id);
    if (!contacts.empty()) Group(ABE(*file_, e)).SetMembers(contacts);
    return id;
}

void Book::RemoveEntry(int32_t id) {
    auto it = state_->ids.find(id);
    if (it == state_->ids.end()) return;
    int32_t at = it->second;
    ABE e(*file_, state_->entries.ArrayGet(at));
    if (e.GetType() == kCertificate) {
        // The bytes must be read while the entry is still in the array. The digest is erased only
        // when it leads to this ID, since another entry with the same digest may own it.
        auto d = state_->digests.find(Digest(Certificate(e).CertBytes()));
        if (d != state_->digests.end() && d->second == id) state_->digests.erase(d);
    }
    state_->entries.ArrayRemove(at);
    // Every entry after the removed one has moved down by one, so the stored positions are wrong
    // until this runs.
    RebuildIDIndex();
    file_->MarkDirty();
}

int32_t Book::ValidatedTrust(const Certificate& certificate, const CHxCab&) const {
    return certificate.GetTrust();
}

// Tries the chain's certificates under "0", "1" and so on, up to the first missing key. The first
// one that the book holds with bit 0x20 decides: with "0" unknown, "1" held at 0 and "2" held at
// 0x62, the answer is 0x62. Without such a certificate it is 0.
int32_t Book::InheritedTrust(const CHxCab& chain) const {
    for (int32_t i = 0;; ++i) {
        std::string key = std::to_string(i);
        if (!chain.HasKey(key.c_str())) return 0;
        std::unique_ptr<Certificate> c = FindCertificate(chain.GetBinary(key.c_str()));
        if (c && (c->GetTrust() & 0x20)) return ValidatedTrust(*c, chain);
    }
}

void Book::UpgradeFromV1() {
    if (file_->DataVersion() != CUserFile::kPrevVersion) return;
    IDList ids;
    ListEntryIDs(kCertificate, ids);
    for (int32_t id : ids) {
        Certificate c(*GetEntry(id));
        int32_t trust = c.GetTrust();
        // Adds 0x40 to what is there: 0x22 becomes 0x62, while 0x02 lacks bit 0x20 and stays, as
        // does an entry that is not editable.
        if ((trust & 0x20) && c.IsEditable()) c.SetTrust(trust | 0x40);
    }
    // Saved even when no trust changed, because the write stamps the current version into the file
    // and so keeps the upgrade from running again.
    Save();
}

// Copying between books.

int32_t Book::CopyCertificate(Book& source, int32_t id, int32_t owner) {
    std::unique_ptr<ABE> e = source.GetEntry(id);
    if (!e || e->GetType() != kCertificate) return 0;
    Certificate from(*e);
    // 0 also comes back when the destination already holds these bytes; its entry then keeps its
    // own trust, flags, policies and contact.
    int32_t nid = AddCertificate(from.GetCert(), from.GetTrust(), 1);
    if (!nid) return 0;
    Certificate to(*GetEntry(nid));
    to.SetEditable(from.IsEditable());
    to.SetViewable(from.IsViewable());
    std::vector<CHxText> oids, added;
    from.GetPolicyOIDs(oids);
    for (const CHxText& oid : oids) {
        bool seen = false;
        for (const CHxText& a : added)
            seen = seen || a.CompareExact(oid) == 0;
        // A policy listed twice in the source is added once.
        if (seen) continue;
        to.AddPolicyOID(oid);
        added.push_back(oid);
    }
    to.SetPolicyUFName(from.GetPolicyUFName());
    if (owner) to.SetContact(owner);
    return nid;
}

int32_t Book::CopyContact(Book& source, int32_t id) {
    std::unique_ptr<ABE> e = source.GetEntry(id);
    if (!e || e->GetType() != kContact) return 0;
    Contact from(*e);
    // The contact is made without certificates because they need its new ID as their owner; the
    // list is set once their own new IDs are known.
    int32_t nid = AddContact(UniqueContactName(from.GetName()), {});
    if (!nid) return 0;
    Contact to(*GetEntry(nid));
    to.SetEditable(from.IsEditable());
    to.SetViewable(from.IsViewable());
    if (CHxText m = from.GetEMail(); m.Text()) to.SetEMail(m);
    if (CHxText info = from.GetContactInfo(); info.Text()) to.SetContactInfo(info);
    IDList certs, copied;
    from.GetCerts(certs);
    for (int32_t cert : certs) {
        if (int32_t n = CopyCertificate(source, cert, nid)) copied.push_back(n);
    }
    to.SetCerts(copied);
    if (int32_t enc = from.GetEncrypt()) {
        std::unique_ptr<ABE> ce = source.GetEntry(enc);
        if (ce && ce->GetType() == kCertificate) {
            // An ID of the source means nothing in this book, so the encryption certificate is
            // found again by its bytes. This also works when the destination held it before the
            // copy and CopyCertificate returned 0 for it.
            if (auto found = FindCertificate(Certificate(*ce).GetCert()))
                to.SetEncrypt(found->GetID());
        }
    }
    return nid;
}

int32_t Book::CopyGroup(Book& source, int32_t id) {
    std::unique_ptr<ABE> e = source.GetEntry(id);
    if (!e || e->GetType() != kGroup) return 0;
    Group from(*e);
    int32_t nid = AddGroup(UniqueGroupName(from.GetName()), {});
    if (!nid) return 0;
    Group to(*GetEntry(nid));
    to.SetEditable(from.IsEditable());
    to.SetViewable(from.IsViewable());
    IDList members, copied;
    from.GetMembers(members);
    for (int32_t m : members) {
        if (int32_t n = CopyContact(source, m)) copied.push_back(n);
    }
    // The members are the new IDs returned by CopyContact; a contact that could not be copied is
    // left out.
    to.SetMembers(copied);
    return nid;
}

void Book::CopyEntries(Book& destination, Book& source) {
    // CopyAll does not save, so that JoinBookMadeMeanwhile can use it while it holds the lock that
    // Save takes.
    CopyAll(destination, source);
    destination.Save();
}

// Works from the largest unit down: groups bring their contacts, contacts their certificates, and
// what is left is copied alone. With group 10 holding contact 5, which holds certificate 3,
// copying the group brings all three, and 5 and 3 are struck from the sets so the later loops pass
// them by.
void Book::CopyAll(Book& destination, Book& source) {
    IDList all;
    source.ListEntryIDs(kAny, all);
    std::set<int32_t> certs, contacts, groups;
    for (int32_t id : all) {
        int32_t type = source.GetEntry(id)->GetType();
        if (type == kCertificate) certs.insert(id);
        if (type == kContact) contacts.insert(id);
        if (type == kGroup) groups.insert(id);
    }
    auto takeCerts = [&](int32_t contact) {
        std::unique_ptr<ABE> e = source.GetEntry(contact);
        if (!e || e->GetType() != kContact) return;
        IDList ids;
        Contact(*e).GetCerts(ids);
        for (int32_t c : ids)
            certs.erase(c);
    };
    for (int32_t g : groups) {
        destination.CopyGroup(source, g);
        IDList members;
        Group(*source.GetEntry(g)).GetMembers(members);
        for (int32_t m : members) {
            takeCerts(m);
            contacts.erase(m);
        }
    }
    for (int32_t c : contacts) {
        destination.CopyContact(source, c);
        takeCerts(c);
    }
    for (int32_t c : certs)
        destination.CopyCertificate(source, c, 0);
}
