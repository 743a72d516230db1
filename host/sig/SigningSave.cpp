// The save for signing and the document's file as a stream of bytes ("TelvorHFT" entries 2 to
// 6): length, position and reading on any file, rewrites only on a file being saved for
// signing, and only of the placeholder bytes it recorded.
#include "SigningSave.h"

#include "core/Host.h"
#include "fs/FileSystem.h"
#include "pdf/entries/QelHandles.h"
#include "pdf/model/Writer.h"
#include "view/View.h"

#include <TarvTelvorHFT.h>
#include <osutil/AtomicFile.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarv::host::sig {

using tarv::pdf::Kind;
using tarv::pdf::NodePtr;
using tarv::pdf::Object;

constexpr uint32_t kWillSaveNotification = 56;
constexpr uint32_t kSavedNotification = 33; // the signed file is in place

struct SigningSave::State {
    TarvPDDoc pd = nullptr;
    std::string target;
    std::unique_ptr<osutil::AtomicFile> out;
    TarvFile file = nullptr;    // the temporary file, read by the signature layer
    TarvFile ownFile = nullptr; // the document's own file while the save is open
    // Their records' ids: a document closed (or saved) while the save is open closes the file
    // it reads, and its handle may then name a file opened later.
    uint64_t fileId = 0, ownFileId = 0;
    size_t prefix = 0; // the original bytes
    // The document's own file, which holds the original bytes, and how it was when the save
    // began: the signed bytes of the prefix are read from it, and it must not change before
    // the commit.  -1 when the prefix came from memory.
    int sourceFd = -1;
    struct stat sourceWas {};
    std::string added; // the update, placeholders as rewritten
    tarv::pdf::SaveResult result;
    NodePtr contentsNode;
    int32_t byteRangeOffset = 0, byteRangeLength = 0;
    int32_t contentsOffset = 0, contentsLength = 0;
    bool valueIn = false;
    bool failed = false; // a rewrite could not be written: the file cannot be trusted
    bool open = false;
};

namespace {

// The saves open now.  Each file's stream position lives in its own record, so that it goes
// with the file however the file is closed.
struct Registry {
    std::vector<SigningSave::State*> open;
};

Registry& R() {
    static Registry r;
    return r;
}

SigningSave::State* SaveOf(TarvFile file) {
    for (auto* s : R().open)
        if (s->file == file && fs::IsOpenFile(file, s->fileId)) return s;
    return nullptr;
}

[[noreturn]] void Fail(uint32_t code, int err, const std::string& what) {
    throw SigningSaveError(code, err, what);
}

// Runs body inside a host frame; a host raise (an unknown document, a bad object) becomes a
// SigningSaveError with the raise's code.
template <class F> auto Framed(F&& body) -> decltype(body()) {
    int tag = 0;
    Host::Get().PushFrame(&tag, nullptr);
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            Host::Get().PopFrame();
        } else {
            auto r = body();
            Host::Get().PopFrame();
            return r;
        }
    } catch (const HostRaise& raise) {
        Host::Get().PopFrame();
        Fail(raise.code, 0, "the save for signing was refused by the host");
    } catch (const tarv::pdf::Error& e) {
        Host::Get().PopFrame();
        Fail(e.code, 0, e.what());
    } catch (...) {
        Host::Get().PopFrame();
        throw;
    }
}

// Keeps what is written after the first `skip` bytes, and counts everything.
class UpdateSink : public tarv::pdf::Sink {
public:
    explicit UpdateSink(size_t skip) : skip_(skip) {}
    void Write(std::string_view b) override {
        written_ += b.size();
        size_t drop = std::min(skip_, b.size());
        skip_ -= drop;
        kept.append(b.substr(drop));
    }
    std::string kept;

private:
    size_t skip_;
};

int64_t ChangeTime(const struct stat& st) {
    return st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
}

// The document's file descriptor while the file still holds exactly the document's source,
// with its state in st.
int SourceFd(const TarvPDDocRec& rec, size_t size, struct stat& st) {
    if (!rec.file || rec.fileSize < 0 || static_cast<size_t>(rec.fileSize) != size) return -1;
    int fd = fs::FileRec(rec.file).fd;
    if (fstat(fd, &st) != 0 || st.st_size != rec.fileSize || ChangeTime(st) != rec.fileChanged)
        return -1;
    return fd;
}

// Whether the source file is still as the save found it (its content written to since shows
// in its change times).
bool SourceUnchanged(const SigningSave::State& s) {
    struct stat now;
    const struct stat& was = s.sourceWas;
    return fstat(s.sourceFd, &now) == 0 && now.st_size == was.st_size &&
           ChangeTime(now) == ChangeTime(was) && now.st_ctim.tv_sec == was.st_ctim.tv_sec &&
           now.st_ctim.tv_nsec == was.st_ctim.tv_nsec;
}

// The signature dictionary as the writer writes it, with where its two placeholders stand.
struct Placed {
    std::string text;
    size_t byteRangeAt = 0, byteRangeLength = 0, contentsAt = 0, contentsLength = 0;
};

Placed Place(tarv::pdf::Document& doc, uint32_t num, const Object& dict, const NodePtr& byteRange,
             const NodePtr& contents) {
    uint16_t gen = doc.Generation(num);
    Placed p;
    p.text = std::to_string(num) + " " + std::to_string(gen) + " obj\n<<";
    for (auto& [key, value] : dict.node->entries) {
        tarv::pdf::Serialize(doc, Object::Name(key), num, gen, p.text);
        p.text.push_back(' ');
        size_t at = p.text.size();
        // As the writer does: the signature value stays clear in an encrypted document.
        tarv::pdf::Serialize(doc, value, tarv::pdf::KeepsClearString(*dict.node, key) ? 0 : num,
                             gen, p.text);
        if (value.node == byteRange) {
            p.byteRangeAt = at;
            p.byteRangeLength = p.text.size() - at;
        } else if (value.node == contents) {
            p.contentsAt = at;
            p.contentsLength = p.text.size() - at;
        }
    }
    p.text += ">>";
    return p;
}

// The indirect signature dictionary whose direct entries the record's placeholders are.
uint32_t PlaceholderOwner(TarvQelDocRec& qel, const PlaceholderRecord& record, NodePtr& byteRange,
                          NodePtr& contents) {
    tarv::pdf::Document& doc = *qel.doc;
    pdf::Value br = pdf::Decode(record.byteRange), ct = pdf::Decode(record.contents);
    if (br.doc != &qel || ct.doc != &qel || br.indirect || ct.indirect ||
        br.obj.kind != Kind::Array || ct.obj.kind != Kind::String)
        Fail(kTarvSigErrParameter, 0, "the placeholders are not a direct array and string");
    byteRange = br.obj.node;
    contents = ct.obj.node;
    std::vector<uint32_t> owners;
    for (uint32_t o : contents->owners)
        if (std::find(owners.begin(), owners.end(), o) == owners.end()) owners.push_back(o);
    if (owners.size() != 1 || owners[0] == tarv::pdf::kTrailerOwner)
        Fail(kTarvSigErrParameter, 0, "/Contents is not held by one signature dictionary");
    uint32_t num = owners[0];
    const Object& dict = doc.Get(num);
    const Object* c = dict.kind == Kind::Dict ? dict.node->Find("Contents") : nullptr;
    const Object* b = dict.kind == Kind::Dict ? dict.node->Find("ByteRange") : nullptr;
    if (!c || c->node != contents || !b || b->node != byteRange)
        Fail(kTarvSigErrParameter, 0,
             "/ByteRange and /Contents are not direct entries of the signature dictionary");
    return num;
}

// The document's record, or null once the document is closed.
TarvPDDocRec* LiveRec(TarvPDDoc pd) {
    int tag = 0;
    Host::Get().PushFrame(&tag, nullptr);
    TarvPDDocRec* rec = nullptr;
    try {
        rec = &pdf::PDRec(pd);
    } catch (const HostRaise&) {
    }
    Host::Get().PopFrame();
    return rec;
}

void Unregister(SigningSave::State* s) {
    auto& open = R().open;
    open.erase(std::remove(open.begin(), open.end(), s), open.end());
}

// Closes file unless it was closed already (by its document).
void CloseFileQuietly(TarvFile& file, uint64_t id) {
    if (file && fs::IsOpenFile(file, id)) fs::CloseFile(file);
    file = nullptr;
}

// Whether the document still reads the save's temporary file.
bool Lent(const SigningSave::State& s, const TarvPDDocRec* rec) {
    return rec && s.file && rec->file == s.file && fs::IsOpenFile(s.file, s.fileId);
}

// Where the placeholders landed (the dictionary written again beside the saved bytes proves
// the positions), and the saved file written to a temporary file beside the target.
void Land(SigningSave::State& s, tarv::pdf::Document& doc, uint32_t num, const NodePtr& byteRange,
          const NodePtr& contents, PlaceholderRecord& record) {
    auto written = std::find_if(s.result.written.begin(), s.result.written.end(),
                                [&](auto& w) { return w.first == num; });
    if (written == s.result.written.end() || written->second < s.prefix)
        Fail(kTarvSigErrSave, 0, "the signature dictionary was not written");
    Placed placed = Framed([&] { return Place(doc, num, doc.Get(num), byteRange, contents); });
    size_t at = written->second - s.prefix;
    // In an encrypted document the other strings are written under a fresh IV each time, and
    // a literal string's escapes make its length vary: there the clear placeholders are found
    // in the object as written, each after its key.
    bool proven = placed.byteRangeLength && placed.contentsLength;
    if (proven && doc.Crypt().HasWriter()) {
        const size_t head = placed.text.find("<<") + 2;
        proven = s.added.compare(at, head, placed.text, 0, head) == 0;
        const auto find = [&](size_t& from, size_t n, const char* key) {
            const std::string want = std::string("/") + key + " " + placed.text.substr(from, n);
            const size_t hit = s.added.find(want, at);
            if (hit == std::string::npos || s.added.find(want, hit + 1) != std::string::npos)
                return false;
            from = hit + want.size() - n - at;
            return true;
        };
        proven = proven && find(placed.byteRangeAt, placed.byteRangeLength, "ByteRange") &&
                 find(placed.contentsAt, placed.contentsLength, "Contents");
    } else if (proven) {
        proven = s.added.compare(at, placed.text.size(), placed.text) == 0;
    }
    if (!proven)
        Fail(kTarvSigErrSave, 0, "the signature dictionary was not written as one plain object");
    s.byteRangeOffset = static_cast<int32_t>(written->second + placed.byteRangeAt);
    s.byteRangeLength = static_cast<int32_t>(placed.byteRangeLength);
    s.contentsOffset = static_cast<int32_t>(written->second + placed.contentsAt);
    s.contentsLength = static_cast<int32_t>(placed.contentsLength);
    s.contentsNode = contents;

    s.out = std::make_unique<osutil::AtomicFile>(s.target, 0600, true);
    if (int err = s.out->Open()) Fail(kTarvSigErrSave, err, "the temporary file cannot be made");
    // The original bytes shared with or copied from the document's file, inside the kernel
    // where it can, and sent on to the disk as they are copied and while the signed bytes are
    // hashed: the commit's flush then waits only for what is left.
    osutil::AtomicFile& out = *s.out;
    int err = 0;
    if (s.prefix) {
        err = osutil::WriteCopy(out.Fd(), doc.Source()->View(), s.sourceFd, 0, nullptr,
                                [&out](size_t n) { out.StartFlush(static_cast<off_t>(n)); });
        out.StartFlush(static_cast<off_t>(s.prefix));
    }
    if (!err) err = s.out->Write(s.added);
    if (err) Fail(kTarvSigErrSave, err, "the temporary file cannot be written");
    if (int32_t rc = fs::OpenFile(fs::DiskFileSys(), s.out->TempPath(), kTarvFileRead, &s.file))
        Fail(kTarvSigErrSave, 0, "the temporary file cannot be read (" + std::to_string(rc) + ")");
    s.fileId = fs::FileRec(s.file).id;

    record.byteRangeOffset = s.byteRangeOffset;
    record.byteRangeLength = s.byteRangeLength;
    record.contentsOffset = s.contentsOffset;
    record.contentsLength = s.contentsLength;
}

} // namespace

std::unique_ptr<SigningSave> SigningSave::Begin(TarvPDDoc pd, const std::string& target,
                                                PlaceholderRecord& record) {
    std::unique_ptr<SigningSave> save(new SigningSave);
    save->s_ = std::make_unique<State>();
    State& s = *save->s_;
    s.pd = pd;
    s.target = target;
    uint32_t num = 0;
    NodePtr byteRange, contents;
    Framed([&] {
        TarvPDDocRec& rec = pdf::PDRec(pd);
        TarvQelDocRec& qel = pdf::DocRec(rec.qel);
        tarv::pdf::Document& doc = *qel.doc;
        if (!doc.Source() || (rec.flags & kTarvPDDocFullSave))
            Fail(kTarvSigErrSave, 0, "the document has no original bytes to add an update to");
        num = PlaceholderOwner(qel, record, byteRange, contents);
        // A document read where its file lies has no bytes of its own to fall back on once
        // that file changed.
        doc.Source()->Check();
        doc.Touch(num);
        s.prefix = doc.Source()->size();
        s.sourceFd = SourceFd(rec, s.prefix, s.sourceWas);
    });

    view::SendNumbered(kWillSaveNotification, pd);

    tarv::pdf::Document* doc = nullptr;
    Framed([&] {
        doc = pdf::DocRec(pdf::PDRec(pd).qel).doc.get();
        UpdateSink sink(s.prefix);
        s.result = tarv::pdf::Save(*doc, sink, tarv::pdf::SaveOptions{});
        s.added = std::move(sink.kept);
        if (sink.Written() > static_cast<size_t>(INT32_MAX))
            Fail(kTarvSigErrTooLarge, 0, "a signed file is limited to 2 GiB");
    });

    Land(s, *doc, num, byteRange, contents, record);
    TarvPDDocRec& rec = pdf::PDRec(pd);
    s.ownFile = rec.file;
    s.ownFileId = rec.file ? fs::FileRec(rec.file).id : 0;
    rec.file = s.file;
    s.open = true;
    R().open.push_back(&s);
    return save;
}

std::unique_ptr<SigningSave> SigningSave::BeginFull(TarvQelDoc qelDoc, const std::string& target,
                                                    const std::string& header,
                                                    PlaceholderRecord& record) {
    std::unique_ptr<SigningSave> save(new SigningSave);
    save->s_ = std::make_unique<State>();
    State& s = *save->s_;
    s.target = target;
    uint32_t num = 0;
    NodePtr byteRange, contents;
    tarv::pdf::Document* doc = nullptr;
    Framed([&] {
        TarvQelDocRec& qel = pdf::DocRec(qelDoc);
        doc = qel.doc.get();
        if (qel.pd) Fail(kTarvSigErrParameter, 0, "the document is a PD document's");
        if (doc->Crypt().HasHandler())
            Fail(kTarvSigErrSave, 0, "an encrypted document cannot be saved for signing");
        num = PlaceholderOwner(qel, record, byteRange, contents);
        tarv::pdf::StringSink sink;
        tarv::pdf::SaveOptions options;
        options.full = true;
        options.header = header;
        s.result = tarv::pdf::Save(*doc, sink, options);
        s.added = std::move(sink.out);
        if (s.added.size() > static_cast<size_t>(INT32_MAX))
            Fail(kTarvSigErrTooLarge, 0, "a signed file is limited to 2 GiB");
    });
    Land(s, *doc, num, byteRange, contents, record);
    s.open = true;
    R().open.push_back(&s);
    return save;
}

SigningSave::~SigningSave() {
    Abandon();
}

bool SigningSave::ValueIsIn() const {
    return s_->valueIn;
}
const std::string& SigningSave::TempPath() const {
    return s_->out->TempPath();
}
TarvFile SigningSave::File() const {
    return s_->file;
}

void SigningSave::Abandon() {
    State& s = *s_;
    if (!s.open) return;
    s.open = false;
    Unregister(&s);
    TarvPDDocRec* rec = LiveRec(s.pd);
    if (Lent(s, rec))
        rec->file = s.ownFile;
    else
        CloseFileQuietly(s.ownFile, s.ownFileId); // the document is gone or reads another file
    CloseFileQuietly(s.file, s.fileId);
    s.out->Abandon();
}

void SigningSave::Commit() {
    State& s = *s_;
    if (!s.open) Fail(kTarvSigErrSave, 0, "the save for signing is not open");
    if (!s.valueIn || s.failed) {
        Abandon();
        Fail(kTarvSigErrSave, 0, "the signature value is not in the saved file");
    }
    if (s.sourceFd >= 0 && !SourceUnchanged(s)) {
        Abandon();
        Fail(kTarvSigErrSave, 0, "the document's file changed while it was signed");
    }
    Unregister(&s);
    s.open = false;
    TarvPDDocRec* rec = LiveRec(s.pd);
    const bool lent = Lent(s, rec);
    CloseFileQuietly(s.file, s.fileId);
    if (int err = s.out->Commit()) {
        if (lent)
            rec->file = s.ownFile;
        else
            CloseFileQuietly(s.ownFile, s.ownFileId);
        Fail(kTarvSigErrSave, err,
             std::string("the signed file cannot be put in place (") + s.out->FailedStep() + ")");
    }
    CloseFileQuietly(s.ownFile, s.ownFileId);
    if (!rec) return;
    // A file the document opened for itself meanwhile gives way to the signed file too.
    if (!lent && rec->file) fs::CloseFile(rec->file);
    TarvFile file = nullptr;
    rec->file =
        fs::OpenFile(fs::DiskFileSys(), s.target, kTarvFileRead, &file) == 0 ? file : nullptr;
    // The document reads the signed file where it lies; without it, its bytes in memory.
    pdf::RebaseSaved(*pdf::DocRec(rec->qel).doc, rec->file ? fs::FileRec(rec->file).fd : -1,
                     s.target, s.added, s.result, false);
    rec->flags &= ~(kTarvPDDocNew | kTarvPDDocFullSave | kTarvPDDocWasRepaired);
    struct stat st;
    rec->fileSize = -1;
    if (rec->file && fstat(fs::FileRec(rec->file).fd, &st) == 0) {
        rec->fileSize = st.st_size;
        rec->fileChanged = ChangeTime(st);
    }
    view::SendNumbered(kSavedNotification, s.pd);
}

void SignToPath(TarvPDDoc doc, const std::string& target, PlaceholderRecord& record,
                const std::function<void()>& fill) {
    auto save = SigningSave::Begin(doc, target, record);
    try {
        fill();
    } catch (...) {
        save->Abandon();
        throw;
    }
    save->Commit();
}

size_t OpenSigningSaves() {
    return R().open.size();
}

namespace {

int64_t FileLength(TarvFile file) {
    struct stat st;
    if (fstat(fs::FileRec(file).fd, &st) != 0) Host::Get().Raise(kTarvSigErrFile);
    if (st.st_size > INT32_MAX) Host::Get().Raise(kTarvSigErrTooLarge);
    return st.st_size;
}

int32_t StreamLength(TarvFile file) {
    return static_cast<int32_t>(FileLength(file));
}

void StreamSetPos(TarvFile file, int32_t position) {
    TarvFileRec& rec = fs::FileRec(file); // raises for a file closed or never opened
    if (position < 0) Host::Get().Raise(kTarvSigErrPosition);
    // The file is asked only for a position past the length seen.
    if (position > rec.streamLength) rec.streamLength = FileLength(file);
    if (position > rec.streamLength) Host::Get().Raise(kTarvSigErrPosition);
    rec.streamPosition = position;
}

int32_t StreamRead(TarvFile file, void* buffer, int32_t count) {
    TarvFileRec& rec = fs::FileRec(file);
    const int own = rec.fd;
    if (count < 0 || (count > 0 && !buffer)) Host::Get().Raise(kTarvSigErrParameter);
    // A file saved for signing gives its original bytes from the document's file, whose pages
    // are the ones read already (a copy that shares blocks has none of its own in memory).
    const SigningSave::State* save = SaveOf(file);
    const int64_t prefix = save && save->sourceFd >= 0 ? static_cast<int64_t>(save->prefix) : 0;
    int64_t& at = rec.streamPosition;
    int32_t done = 0;
    while (done < count) {
        const bool original = at < prefix;
        const size_t want = original
                                ? static_cast<size_t>(std::min<int64_t>(count - done, prefix - at))
                                : static_cast<size_t>(count - done);
        ssize_t n = pread(original ? save->sourceFd : own, static_cast<char*>(buffer) + done, want,
                          static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Host::Get().Raise(kTarvSigErrFile);
        if (n == 0) break;
        done += static_cast<int32_t>(n);
        at += n;
    }
    return done;
}

// The save a rewrite of the record's part at offset and length applies to, or null.
SigningSave::State* RewriteTarget(TarvFile file, const PlaceholderRecord* record) {
    if (!file || !record) return nullptr;
    SigningSave::State* s = SaveOf(file);
    if (!s || s->failed || s->valueIn) return nullptr;
    if (record->byteRangeOffset != s->byteRangeOffset ||
        record->byteRangeLength != s->byteRangeLength ||
        record->contentsOffset != s->contentsOffset || record->contentsLength != s->contentsLength)
        return nullptr;
    return s;
}

bool Rewrite(SigningSave::State& s, int32_t offset, const std::string& bytes) {
    if (int err = osutil::WriteAllAt(s.out->Fd(), bytes, offset)) {
        (void)err;
        s.failed = true;
        return false;
    }
    s.added.replace(static_cast<size_t>(offset) - s.prefix, bytes.size(), bytes);
    return true;
}

TarvBool32 RewriteByteRange(TarvFile file, const PlaceholderRecord* record, TarvQelObj array) {
    SigningSave::State* s = RewriteTarget(file, record);
    if (!s) return 0;
    pdf::Value v = pdf::Decode(array);
    if (v.obj.kind != Kind::Array) return 0;
    std::string text;
    if (v.obj.Items().size() != 4) return 0;
    for (auto& item : v.obj.Items())
        if (item.kind != Kind::Int || item.i < 0 || item.i > INT32_MAX) return 0;
    tarv::pdf::Serialize(*v.doc->doc, v.obj, 0, 0, text);
    size_t want = static_cast<size_t>(s->byteRangeLength);
    if (text.size() > want) return 0;
    text.insert(text.size() - 1, want - text.size(), ' ');
    return Rewrite(*s, s->byteRangeOffset, text) ? 1 : 0;
}

TarvBool32 RewriteContents(TarvFile file, const PlaceholderRecord* record, TarvQelObj string) {
    SigningSave::State* s = RewriteTarget(file, record);
    if (!s) return 0;
    pdf::Value v = pdf::Decode(string);
    if (v.obj.kind != Kind::String) return 0;
    const std::string& value = v.obj.Str();
    if (2 + 2 * value.size() != static_cast<size_t>(s->contentsLength)) return 0;
    std::string text;
    tarv::pdf::Serialize(*v.doc->doc, Object::String(value, true), 0, 0, text);
    if (!Rewrite(*s, s->contentsOffset, text)) return 0;
    s->contentsNode->bytes = value; // the dictionary in memory holds what the file holds
    s->valueIn = true;
    return 1;
}

void Install(Host& h) {
    for (auto* s : R().open)
        s->open = false; // a new host: the old host's saves are forgotten, not committed
    R() = Registry{};
    using namespace TarvTelvor;
    h.Define<&StreamLength>("TelvorHFT", kStreamLength);
    h.Define<&StreamSetPos>("TelvorHFT", kStreamSetPos);
    h.Define<&StreamRead>("TelvorHFT", kStreamRead);
    h.Define<&RewriteByteRange>("TelvorHFT", kRewriteByteRange);
    h.Define<&RewriteContents>("TelvorHFT", kRewriteContents);
}

const HostModule module("TelvorHFT file stream", &Install);

} // namespace
} // namespace tarv::host::sig
