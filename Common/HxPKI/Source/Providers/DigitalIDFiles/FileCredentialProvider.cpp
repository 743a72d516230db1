// The PKCS#12 file credential provider: its sessions, the iterators over their credentials
// and files, and the operations the PKI services call.
#include <HxPKI/Providers/FileCredentialProvider.h>

#include "FileCredentialInternal.h"
#include "SigFactoryDecl.h"

#include <HxPKI/Context.h>
#include <HxPKI/Errors.h>

#include <HxUtil/Exception.h>
#include <HxUtil/SecretBlob.h>

#include <algorithm>
#include <cstring>

namespace HxPKI::SPIUtils {
void ReportBadCert(HxUtil::MultiSession&) {}
} // namespace HxPKI::SPIUtils

namespace HxCrypt {

namespace {

using fcp::Fail;

using CredIt = FCPFile::Credentials::iterator;
using FileIt = HxUtil::CPtrList<FCPFile>::iterator;

// Where an iterator stands: the file and the credential, null at an end.
struct Spot {
    FCPFile* file;
    FCPCredential* credential;
};

// Both iterator classes are declared ahead because their Equals methods go through SpotOf, which
// in turn needs the members of both.
class FCPOneFileCredsIter;
class FCPAllCredsIter;
bool SpotOf(const HxUtil::IIterator<HxPKI::ICredential>* it, Spot& spot);

// Wraps a raw position in one file's credential list. It owns nothing, so it is good only while
// the file and the list element live. Get and Next make no bounds check: the caller must compare
// with the end first.
class FCPOneFileCredsIter : public HxUtil::CBase, public HxUtil::IIterator<HxPKI::ICredential> {
public:
    FCPOneFileCredsIter(FCPFile* file, CredIt at) : file(file), at(at) {}
    IIterator* Clone() const override { return new FCPOneFileCredsIter(*this); }
    HxPKI::ICredential& Get() const override { return *static_cast<FCPCredential*>(*at); }
    // Compares by file and credential address instead of by iterator type, so a position in one
    // file can equal an all-files position on the same credential. The ends differ, however: this
    // class keeps its file at the end, while the all-files end has a null file, so those two do
    // not match.
    bool Equals(const IIterator* other) const override {
        Spot a{}, b{};
        return SpotOf(this, a) && SpotOf(other, b) && a.file == b.file &&
               a.credential == b.credential;
    }
    void Next() override { ++at; }

    FCPFile* file;
    CredIt at;
};

// Flattens two levels, files and their credentials, into one walk. The rule it keeps is that at
// holds a value exactly while filePos is on a file with a current credential; at the end at is
// empty and filePos is the session's RawEnd.
class FCPAllCredsIter : public HxUtil::CBase, public HxUtil::IIterator<HxPKI::ICredential> {
public:
    // At the first credential of the first file from filePos on that has any.
    FCPAllCredsIter(FCPSession* session, FileIt filePos) : session(session), filePos(filePos) {
        // Leading files without credentials are skipped at once. With files of 0, 2 and 1
        // credentials the walk starts in the second file, passes to the third on the second Next,
        // and reaches the end on the third.
        Settle();
    }
    IIterator* Clone() const override { return new FCPAllCredsIter(*this); }
    HxPKI::ICredential& Get() const override { return *static_cast<FCPCredential*>(**at); }
    bool Equals(const IIterator* other) const override {
        if (auto* same = dynamic_cast<const FCPAllCredsIter*>(other)) {
            // The file positions must match before the credential positions are compared, because
            // iterators of two different lists may not be compared with each other.
            if (same->session != session || same->filePos != filePos) return false;
            // Two ends both have an empty at, and the middle test accepts them before either
            // optional is dereferenced.
            return at.has_value() == same->at.has_value() && (!at || *at == *same->at);
        }
        Spot a{}, b{};
        return SpotOf(this, a) && SpotOf(other, b) && a.file == b.file &&
               a.credential == b.credential;
    }
    void Next() override {
        // Next at the end is a no-op, unlike in the one-file iterator, where it would run past the
        // list.
        if (!at) return;
        FCPFile* file = static_cast<FCPFile*>(*filePos);
        // The increment acts on the list iterator inside the optional. While the file has more
        // credentials the walk stays in it; otherwise it moves one file on and lets Settle find
        // the next one that is not empty.
        if (++*at != file->CredentialList().RawEnd()) return;
        ++filePos;
        Settle();
    }

    FCPSession* session;
    FileIt filePos;
    std::optional<CredIt> at;

private:
    // Restores the class's rule after filePos has moved. It leaves filePos alone when that file
    // already has a credential.
    void Settle() {
        // Emptied first, so that running out of files leaves the iterator at its end.
        at.reset();
        for (; filePos != session->RawEnd(); ++filePos) {
            FCPFile* file = static_cast<FCPFile*>(*filePos);
            if (!file->CredentialList().empty()) {
                at = file->CredentialList().RawBegin();
                return;
            }
        }
    }
};

// Reduces either iterator class to a common form for mixed comparisons. A null pointer or an
// iterator of another class gives false and leaves spot untouched, which makes Equals answer
// false.
bool SpotOf(const HxUtil::IIterator<HxPKI::ICredential>* it, Spot& spot) {
    if (auto* one = dynamic_cast<const FCPOneFileCredsIter*>(it)) {
        spot.file = one->file;
        // The end must be tested before the dereference, since a list end has no element to read.
        spot.credential = one->at == one->file->CredentialList().RawEnd()
                              ? nullptr
                              : static_cast<FCPCredential*>(*one->at);
        return true;
    }
    if (auto* all = dynamic_cast<const FCPAllCredsIter*>(it)) {
        spot.file = all->at ? static_cast<FCPFile*>(*all->filePos) : nullptr;
        spot.credential = all->at ? static_cast<FCPCredential*>(**all->at) : nullptr;
        return true;
    }
    return false;
}

using FilesIter =
    HxUtil::CSTLIterator<ICredentialFile, HxUtil::CPtrList<FCPFile>::List::const_iterator,
                         HxUtil::CPtrListDereferencer>;

} // namespace

HxUtil::IIterator<HxPKI::ICredential>* MakeOneFileIterator(FCPFile* file, CredIt at) {
    return new FCPOneFileCredsIter(file, at);
}

HxPKI::CredPosition FCPFile::credentialsBegin() {
    return HxPKI::CredPosition(new FCPOneFileCredsIter(this, credentials_.RawBegin()));
}

// In a file without credentials begin and end name the same file with a null credential, so they
// compare equal and a loop does not start.
HxPKI::CredPosition FCPFile::credentialsEnd() {
    return HxPKI::CredPosition(new FCPOneFileCredsIter(this, credentials_.RawEnd()));
}

// --- the session ---

FCPSession::FCPSession(HxUtil::MultiSession* context, FileCredentialProvider* provider,
                       IFileCredProviderImports* imports, Clock clock)
    : HxUtil::CPtrList<FCPFile>(true), context_(context), provider_(provider), imports_(imports),
      clock_(std::move(clock)) {
    // Collects what enumerateFiles hands out. Put takes ownership of the accessor, and a clone
    // writes to the same vector because it copies the pointer to it.
    struct Accessors : HxUtil::CBase, HxUtil::IOutputIterator<IBinaryFileAccessor*> {
        std::vector<std::unique_ptr<IBinaryFileAccessor>>* out;
        explicit Accessors(std::vector<std::unique_ptr<IBinaryFileAccessor>>* o) : out(o) {}
        IOutputIterator* Clone() const override { return new Accessors(out); }
        void Put(IBinaryFileAccessor* const& a) override { out->emplace_back(a); }
    };
    std::vector<std::unique_ptr<IBinaryFileAccessor>> accessors;
    Accessors sink(&accessors);
    // The accessors are gathered before any is opened, so removeFile below is not called from
    // inside the enumeration. A failure here is outside the try and stops the session from being
    // built.
    imports_->enumerateFiles(sink);
    for (auto& accessor : accessors) {
        // A file that cannot be opened is passed over; the others still open.
        try {
            // A file that has gone from disk is also dropped from the imports' record. Its
            // accessor is still owned by the vector and is freed with it.
            if (!accessor->Exists()) {
                imports_->removeFile(*accessor);
                continue;
            }
            FCPFile* file = new FCPFile(this, accessor.release());
            push_back(file); // a list that cannot take it deletes it
            NotifyFileAdded(*file);
        } catch (const HxUtil::ChainedException&) {
        } catch (const std::exception&) {
        }
    }
}

// The files hold a pointer to this session, so they are cleared here in the body, while its
// members still exist. A decryption that was not finished is dropped before them.
FCPSession::~FCPSession() {
    decryption.reset();
    clear();
}

void FCPSession::AddFileObserver(ICredentialFileObserver* observer) {
    // An observer added twice is kept once, so it hears of an event once and one removal is
    // enough.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void FCPSession::RemoveFileObserver(ICredentialFileObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void FCPSession::NotifyFileAdded(ICredentialFile& file) {
    // The loop runs over a copy, so an observer may add or remove observers from its callback
    // without upsetting the iteration. One removed midway is still called for this event and must
    // still exist then.
    const std::vector<ICredentialFileObserver*> now = observers_;
    for (ICredentialFileObserver* o : now)
        o->FileAdded(file);
}

// Callers send this before they erase the file from the list, so the reference is valid during the
// callbacks. The copy of the observers serves the same purpose as in NotifyFileAdded.
void FCPSession::NotifyFileRemoved(ICredentialFile& file) {
    const std::vector<ICredentialFileObserver*> now = observers_;
    for (ICredentialFileObserver* o : now)
        o->FileRemoved(file);
}

// The new file goes to the front, so walks over files and credentials meet it first. Observers are
// told once it is in the list and can be found there.
void FCPSession::AddFileFront(std::unique_ptr<FCPFile> file) {
    FCPFile* raw = file.release();
    push_front(raw);
    NotifyFileAdded(*raw);
}

// Files are matched by their accessors' own IsSameFile test, not by the address of the accessor.
// The result is RawEnd when none matches.
FCPSession::iterator FCPSession::FindFile(const IBinaryFileAccessor& accessor) {
    return RawFindIf([&](const FCPFile& f) { return f.getAccessor()->IsSameFile(accessor); });
}

// --- the provider ---

FileCredentialProvider::FileCredentialProvider(IFileCredProviderImports* imports)
    : imports_(imports), clock_(SystemClock()) {}

HxUtil::CText FileCredentialProvider::GetName() const {
    return HxUtil::CText("PKCS#12 Credential Provider");
}

HxUtil::CText FileCredentialProvider::GetDescription() const {
    return HxUtil::CText(
        "A credential provider that implements access to credentials in PKCS#12 files.");
}

void FileCredentialProvider::Register() {
    HxPKI::SPIRegistry::RegisterCredProvider(this);
}

FCPSession* FileCredentialProvider::FindSession(HxUtil::MultiSession& store) {
    return store.Find<FCPSession>(kID);
}

// The throwing counterpart of FindSession, for operations that make no sense without an open
// session. Fail does not return, so the dereference below is reached with a valid pointer.
FCPSession& FileCredentialProvider::Session(HxUtil::MultiSession& store) {
    FCPSession* session = FindSession(store);
    if (!session) Fail(HxPKI::kErrInternal, __LINE__);
    return *session;
}

void FileCredentialProvider::OpenSession(HxUtil::MultiSession& store) {
    // The session reads its files while it is being built. If that throws, nothing has been put
    // into the store yet.
    auto session = std::make_unique<FCPSession>(&store, this, imports_, clock_);
    store.AddSession(kID, session.release());
}

void FileCredentialProvider::CloseSession(HxUtil::MultiSession& store) {
    store.RemoveSession(kID);
}

bool FileCredentialProvider::HasSession(HxUtil::MultiSession& store) {
    return FindSession(store) != nullptr;
}

HxPKI::CredPosition FileCredentialProvider::CredentialsBegin(HxUtil::MultiSession& store) {
    FCPSession& session = Session(store);
    return HxPKI::CredPosition(new FCPAllCredsIter(&session, session.RawBegin()));
}

// Starting at RawEnd leaves Settle nothing to visit, which gives the end position. Without a
// session this throws instead of giving an empty range.
HxPKI::CredPosition FileCredentialProvider::CredentialsEnd(HxUtil::MultiSession& store) {
    FCPSession& session = Session(store);
    return HxPKI::CredPosition(new FCPAllCredsIter(&session, session.RawEnd()));
}

// Lets the files refresh themselves and drops those no longer on disk. The flag has no effect
// here.
void FileCredentialProvider::Refresh(HxUtil::MultiSession& store, bool) {
    FCPSession& session = Session(store);
    for (auto it = session.RawBegin(); it != session.RawEnd();) {
        FCPFile* file = static_cast<FCPFile*>(*it);
        file->Refresh();
        if (file->getAccessor()->Exists()) {
            ++it;
            continue;
        }
        // Observers are told before the erase, while the file object can still be used. The erase
        // then supplies the next position, so the loop advances in just one of its two branches.
        session.NotifyFileRemoved(*file);
        it = session.erase(it);
    }
}

// Turns a public position back into file and list iterator. An all-files end has no file and
// fails, but a one-file end comes back as the list's end; callers that need a credential must pass
// the result through CredentialAt.
std::pair<FCPFile*, FCPFile::Credentials::iterator>
FileCredentialProvider::Locate(const HxPKI::CredPosition& cred) {
    if (auto* one = dynamic_cast<const FCPOneFileCredsIter*>(cred.Get()))
        return {one->file, one->at};
    if (auto* all = dynamic_cast<const FCPAllCredsIter*>(cred.Get()); all && all->at)
        return {static_cast<FCPFile*>(*all->filePos), *all->at};
    Fail(HxPKI::kErrInternal, __LINE__);
}

namespace {
FCPCredential& CredentialAt(const std::pair<FCPFile*, FCPFile::Credentials::iterator>& where) {
    if (where.second == where.first->CredentialList().RawEnd()) Fail(HxPKI::kErrInternal, __LINE__);
    return *static_cast<FCPCredential*>(*where.second);
}
} // namespace

// The answer rests on the login state alone. Whether the file is read-only is tested later, in
// DeleteCredential.
uint32_t FileCredentialProvider::CanDeleteCredential(HxUtil::MultiSession&,
                                                     const HxPKI::CredPosition& cred) {
    const uint32_t state = cred->GetLoginState();
    return state == HxPKI::kLoggedIn || state == HxPKI::kLoggedInAuthorized ? 4u : 1u;
}

void FileCredentialProvider::DeleteCredential(HxUtil::MultiSession& store,
                                              const HxPKI::CredPosition& cred) {
    FCPSession& session = Session(store);
    const auto where = Locate(cred);
    FCPFile* file = where.first;
    FCPCredential& credential = CredentialAt(where);
    // Observers may veto: a true answer leaves everything as it was. This refusal, a credential
    // without a key and a read-only file all end in a quiet return, so the caller gets no error.
    if (!credential.HasKey() || HxPKI::AskCredentialObservers(file->Handle(&credential))) return;
    if (file->getAccessor()->IsReadOnly()) return;
    const CertIterator keyPair = credential.KeyPosition();
    // The key pair leaves the file before anything else changes. If this throws, the credential is
    // still listed and no observer has been told of a removal.
    file->RemoveKeyPair(keyPair);
    HxPKI::NotifyCredentialRemoved(file->Handle(&credential));
    // The position is looked up again from the credential's address instead of reusing
    // where.second, since the calls above may have touched the list. The notification comes first
    // because the erase ends the credential's place in it.
    file->CredentialList().erase(file->PositionOf(&credential));
    // P12CredentialFile::removeCredential deletes the file with its last key pair. With two key
    // pairs, the first deletion returns here and the second goes on to drop the file from the
    // imports and the session.
    if (file->getAccessor()->Exists()) return;
    imports_->removeFile(*file->getAccessor());
    session.NotifyFileRemoved(*file);
    session.erase(session.RawFindIf([&](const FCPFile& f) { return &f == file; }));
}

HxPKI::ISigCreator* FileCredentialProvider::CreateSigCreator(HxUtil::MultiSession&,
                                                             const HxPKI::CredPosition& cred,
                                                             int32_t sigKind,
                                                             const CAlgorithmID& digestAlgorithm) {
    const auto where = Locate(cred);
    FCPCredential& credential = CredentialAt(where);
    // The key is read when the creator first signs: a locked file fails there.
    return HxPKI::SigFactory::Create(sigKind, credential.Certificate(),
                                     new FCPLazyPrivateKey(where.first, credential.Certificate()),
                                     digestAlgorithm);
}

// Starts a decryption that DecryptUpdate feeds and DecryptFinal ends. The file must be unlocked
// now, because the private key is fetched here and kept in the session.
void FileCredentialProvider::DecryptInit(HxUtil::MultiSession& store,
                                         const HxPKI::CredPosition& cred) {
    FCPSession& session = Session(store);
    const auto where = Locate(cred);
    FCPCredential& credential = CredentialAt(where);
    if (!where.first->isLoggedIn() || !credential.HasKey()) Fail(kErrLocked, __LINE__);
    // The new context is complete before it replaces the session's. A failure to get the key
    // leaves an earlier decryption in place; success discards it.
    auto pending = std::make_unique<FCPSession::FCPDecryptContext>(FCPSession::FCPDecryptContext{
        where.first->GetKeyPairKey(credential.KeyPosition()), HxUtil::CMemBlob(64, 64)});
    session.decryption = std::move(pending);
}

// Only gathers ciphertext and returns an empty blob. Pieces of 100 and 156 bytes are decrypted
// together as 256 bytes in DecryptFinal.
HxUtil::CMemBlob FileCredentialProvider::DecryptUpdate(HxUtil::MultiSession& store,
                                                       const HxUtil::IConstMem& ciphertext) {
    FCPSession& session = Session(store);
    if (!session.decryption) Fail(HxPKI::kErrInternal, __LINE__);
    session.decryption->ciphertext.Append(ciphertext);
    return HxUtil::CMemBlob();
}

HxUtil::CMemBlob FileCredentialProvider::DecryptFinal(HxUtil::MultiSession& store) {
    FCPSession& session = Session(store);
    if (!session.decryption) Fail(HxPKI::kErrInternal, __LINE__);
    // The context is moved out of the session before decrypting, so it is gone even if decrypt
    // throws, and a new DecryptInit is needed afterwards.
    std::unique_ptr<FCPSession::FCPDecryptContext> pending = std::move(session.decryption);
    return pending->key.decrypt(pending->ciphertext);
}

FileCredentialProvider& FileCredentialProvider::FindProvider(HxPKI::Context& context) {
    const auto end = context.CredProvidersEnd();
    for (auto it = context.CredProvidersBegin(); !(it == end); ++it) {
        // The ids are compared as text. A provider with the same id but another class is passed
        // over, and the search goes on.
        if (std::strcmp(it->GetID(), kID) != 0) continue;
        if (auto* provider = dynamic_cast<FileCredentialProvider*>(&*it)) return *provider;
    }
    Fail(HxPKI::kErrInternal, __LINE__);
}

void FileCredentialProvider::AddFileObserver(HxUtil::MultiSession& store,
                                             ICredentialFileObserver* observer) {
    Session(store).AddFileObserver(observer);
}

void FileCredentialProvider::RemoveFileObserver(HxUtil::MultiSession& store,
                                                ICredentialFileObserver* observer) {
    // Without a session there is nothing to remove, so an observer may sign off after the session
    // was closed. Adding one, by contrast, needs an open session.
    if (FCPSession* session = FindSession(store)) session->RemoveFileObserver(observer);
}

FileIterator FileCredentialProvider::FilesBegin(HxUtil::MultiSession& store) {
    return FileIterator(new FilesIter(Session(store).RawBegin()));
}

FileIterator FileCredentialProvider::FilesEnd(HxUtil::MultiSession& store) {
    return FileIterator(new FilesIter(Session(store).RawEnd()));
}

// A file whose timer has run out counts as needing its password even while it is still unlocked.
// Just the file part of the position is used, so the end of a one-file walk is accepted too.
uint32_t FileCredentialProvider::GetSessionLoginState(HxUtil::MultiSession&,
                                                      const HxPKI::CredPosition& cred) {
    const FCPFile& file = *Locate(cred).first;
    return file.isLoggedIn() && !file.TimerRunOut() ? HxPKI::kLoggedIn : HxPKI::kNeedsPassword;
}

ICredentialFile& FileCredentialProvider::GetCredentialFile(HxUtil::MultiSession&,
                                                           const HxPKI::CredPosition& cred) {
    return *Locate(cred).first;
}

bool FileCredentialProvider::RemoveFile(HxUtil::MultiSession& store, const FileIterator& position) {
    FCPSession& session = Session(store);
    // This test must come first, because an end position cannot be dereferenced below.
    if (position == FilesEnd(store)) return false;
    auto* file = dynamic_cast<FCPFile*>(&*position);
    // The file is searched for by address in this session, so a position from another session's
    // list gives false and changes nothing.
    auto it = session.RawFindIf([&](const FCPFile& f) { return &f == file; });
    if (!file || it == session.RawEnd()) return false;
    // The credentials' observers are asked in a pass of their own before any removal is announced,
    // so a single veto leaves the file whole and nobody misinformed.
    for (FCPCredential* c : file->CredentialList())
        if (HxPKI::AskCredentialObservers(file->Handle(c))) return false;
    for (FCPCredential* c : file->CredentialList())
        HxPKI::NotifyCredentialRemoved(file->Handle(c));
    // The file and its accessor are used by both calls here, so the erase has to stay last.
    session.NotifyFileRemoved(*file);
    imports_->removeFile(*file->getAccessor());
    session.erase(it);
    return true;
}

} // namespace HxCrypt
