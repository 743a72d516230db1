// The document entries of the "Qel" table and the object-layer entries of "CoreTool".
#include "QelHandles.h"

#include "pdf/model/Writer.h"
#include "fs/FileSystem.h"

#include <osutil/AtomicFile.h>
#include <osutil/FileError.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarv::host::pdf {
namespace {

TarvQelObj GetRoot(TarvQelDoc d) {
    TarvQelDocRec& doc = DocRec(d);
    const Object* r = doc.doc->Trailer().node->Find("Root");
    return Encode(&doc, r ? *r : Object::Null());
}

TarvQelObj GetTrailer(TarvQelDoc d) {
    TarvQelDocRec& doc = DocRec(d);
    return Encode(&doc, doc.doc->Trailer());
}

TarvQelDoc OpenDoc(const TarvQelOpenParams* params) {
    if (!params || params->size < sizeof(TarvQelOpenParams) || !params->path)
        RaiseCode(kTarvQelErrParameter);
    const TarvPathRec& path = fs::PathRec(params->path);
    int fd = open(path.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) RaiseCode(static_cast<uint32_t>(osutil::FileErrorOf(errno)));
    tarv::pdf::OpenOptions options;
    if (params->header) options.header = params->header;
    options.repair = params->flags & kTarvQelOpenRepair;
    std::unique_ptr<tarv::pdf::Document> doc;
    try {
        doc = Guard([&] {
            return tarv::pdf::Document::Open(tarv::pdf::SourceBytes::Map(fd, path.path), options);
        });
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
    return AddDoc(std::move(doc));
}

void CloseQelDoc(TarvQelDoc d) {
    TarvQelDocRec& doc = DocRec(d);
    if (doc.pd) RaiseCode(kTarvQelErrParameter); // closed with its PD document
    CloseDoc(d);
}

TarvQelDoc NewDoc(uint32_t) {
    return AddDoc(Guard([] { return tarv::pdf::Document::Create(true); }));
}
TarvBool32 IsDirty(TarvQelDoc d) {
    return DocRec(d).doc->IsDirty() ? 1 : 0;
}
void SetDirty(TarvQelDoc d, int16_t dirty) {
    DocRec(d).doc->SetDirty(dirty != 0);
}

void EnumRevisions(TarvQelDoc d, TarvCallback proc, void* data) {
    TarvQelDocRec& doc = DocRec(d);
    auto fn = TarvCallbackProc<TarvQelRevisionProc>(proc);
    if (!fn) RaiseCode(kTarvQelErrParameter);
    std::vector<int64_t> ends = doc.doc->RevisionEnds();
    for (int64_t e : ends)
        if (!fn(static_cast<int32_t>(std::min<int64_t>(e, INT32_MAX)), data)) return;
}

// Writes a save to fd as it is made: the source's bytes copied inside the kernel from the
// source's file where it has one, the rest through a buffer; keeps what follows the source
// when asked to. A full save into the file the document reads is held whole until Flush: its
// objects are read from where it writes.
class FdSink : public tarv::pdf::Sink {
public:
    FdSink(int fd, const tarv::pdf::SourcePtr& source, size_t skip, bool keep)
        : fd_(fd), source_(source ? source->Fd() : -1), skip_(skip), keep_(keep) {
        struct stat a, b;
        same = source_ >= 0 && fstat(source_, &a) == 0 && fstat(fd, &b) == 0 &&
               a.st_dev == b.st_dev && a.st_ino == b.st_ino;
        hold_ = same && !skip;
    }
    void Write(std::string_view bytes) override {
        written_ += bytes.size();
        const size_t drop = std::min(skip_, bytes.size());
        if (drop) {
            Flush();
            size_t n = source_ >= 0 ? osutil::CopyInKernel(source_, static_cast<off_t>(copied_),
                                                           drop, fd_)
                                    : 0;
            copied_ += drop;
            skip_ -= drop;
            Raw(bytes.substr(n, drop - n));
            bytes.remove_prefix(drop);
        }
        if (keep_) kept.append(bytes);
        if (bytes.size() >= kBuffered && !hold_) { // a large piece goes out as it is, uncopied
            Flush();
            Raw(bytes);
            return;
        }
        buf_.append(bytes);
        if (buf_.size() >= kBuffered && !hold_) Flush();
    }
    void Flush() {
        Raw(buf_);
        buf_.clear();
    }
    std::string kept;
    bool same; // fd is the file the source reads

private:
    static constexpr size_t kBuffered = 65536;
    void Raw(std::string_view b) {
        if (int err = osutil::WriteAll(fd_, b))
            RaiseCode(static_cast<uint32_t>(osutil::FileErrorOf(err)));
    }
    int fd_, source_;
    size_t skip_, copied_ = 0;
    bool keep_, hold_;
    std::string buf_;
};

void SaveToFile(TarvQelDoc d, TarvFile file, uint32_t flags, const TarvQelSaveParams* params) {
    TarvQelDocRec& doc = DocRec(d);
    TarvFileRec& f = fs::FileRec(file);
    if (!(f.mode & kTarvFileWrite)) RaiseCode(kTarvFileErrBadFile);
    if (params && params->size < offsetof(TarvQelSaveParams, xrefStream))
        RaiseCode(kTarvQelErrParameter);
    tarv::pdf::SaveOptions opt;
    opt.full = (flags & kTarvQelSaveFull) || !doc.doc->Source();
    opt.collect = flags & kTarvQelSaveCollect;
    if ((flags & kTarvQelSaveHeader) && params && params->header) {
        opt.header = params->header;
        if (!tarv::pdf::IsHeaderLine(opt.header)) RaiseCode(kTarvQelErrParameter);
    }
    if (params && params->size >= offsetof(TarvQelSaveParams, reserved))
        opt.xrefStream = params->xrefStream;
    if (lseek(f.fd, 0, SEEK_SET) < 0) RaiseCode(static_cast<uint32_t>(osutil::FileErrorOf(errno)));
    const bool rebase = !(flags & kTarvQelSaveCopy);
    const tarv::pdf::SourcePtr source = doc.doc->Source();
    // A file open for reading is read again after the save; a full save into one open only for
    // writing is read again through a reading descriptor of it, not held in memory (unless no
    // such descriptor can be had); an update into it is kept to read from memory.
    struct ReadBack {
        int fd = -1;
        ~ReadBack() {
            if (fd >= 0) close(fd);
        }
    } back;
    if (rebase && opt.full && !(f.mode & kTarvFileRead))
        back.fd = open(("/proc/self/fd/" + std::to_string(f.fd)).c_str(), O_RDONLY | O_CLOEXEC);
    FdSink sink(f.fd, source, opt.full ? 0 : source->size(),
                rebase && !(f.mode & kTarvFileRead) && back.fd < 0);
    tarv::pdf::SaveResult r = Guard([&] { return tarv::pdf::Save(*doc.doc, sink, opt); });
    // What is read from the file before it is overwritten, or after it grew by an update.
    if (sink.same && opt.full) Guard([&] { doc.doc->OwnStreams(); });
    sink.Flush();
    if (ftruncate(f.fd, static_cast<off_t>(sink.Written())) != 0)
        RaiseCode(static_cast<uint32_t>(osutil::FileErrorOf(errno)));
    if (sink.same && !opt.full) source->Appended();
    if (rebase)
        RebaseSaved(*doc.doc, (f.mode & kTarvFileRead) ? f.fd : back.fd, f.path, sink.kept, r,
                    opt.full);
}

TarvBool32 NeedsTempSave(TarvQelDoc d) {
    return DocRec(d).doc->Source() ? 1 : 0;
}

// "1.7" as (1, 7); (0, 0) for a text that is not a version.
std::pair<int, int> VersionOf(std::string_view v) {
    size_t dot = v.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot + 1 >= v.size()) return {0, 0};
    int major = 0, minor = 0;
    for (char c : v.substr(0, dot)) {
        if (c < '0' || c > '9') return {0, 0};
        major = major * 10 + (c - '0');
    }
    for (char c : v.substr(dot + 1)) {
        if (c < '0' || c > '9') return {0, 0};
        minor = minor * 10 + (c - '0');
    }
    return {major, minor};
}

// The version the document declares: the header's, or the catalogue's /Version when higher.
// The extension level is the document's own business: nothing is written for it.
void DeclareVersion(TarvQelDoc d, TarvQelObj base, int32_t) {
    TarvQelDocRec& doc = DocRec(d);
    Value v = Decode(base);
    if (v.obj.kind != Kind::Name) RaiseCode(kTarvQelErrType);
    std::pair<int, int> wanted = VersionOf(v.obj.name);
    if (wanted.first == 0) RaiseCode(kTarvQelErrParameter);
    Guard([&] {
        const Object* r = doc.doc->Trailer().node->Find("Root");
        if (!r || r->kind != Kind::Ref) tarv::pdf::Fail(tarv::pdf::kErrNoRoot, "no catalog");
        Object root = doc.doc->Resolve(*r);
        if (root.kind != Kind::Dict) tarv::pdf::Fail(tarv::pdf::kErrNoRoot, "no catalog");
        const std::string& header = doc.doc->HeaderLine();
        std::string_view hv = header.size() > 5 ? std::string_view(header).substr(5) : "";
        hv = hv.substr(0, std::min(hv.size(), hv.find_first_of(" \t\r\n%")));
        std::pair<int, int> have = VersionOf(hv);
        if (const Object* cv = root.node->Find("Version"); cv && cv->kind == Kind::Name)
            have = std::max(have, VersionOf(cv->name));
        if (have >= wanted) return;
        root.node->Put("Version", Object::Name(v.obj.name));
        doc.doc->Touch(r->num);
        doc.doc->SetDirty(true);
    });
}

void TouchObject(const TarvQelObj* o) {
    if (!o) RaiseCode(kTarvQelErrParameter);
    Touch(Decode(*o));
}

void Install(Host& h) {
    ResetDocs();
    using namespace TarvQel;
    const char* t = "Qel";
    h.Define<&GetRoot>(t, kGetRoot);
    h.Define<&GetTrailer>(t, kGetTrailer);
    h.Define<&OpenDoc>(t, kOpenDoc);
    h.Define<&CloseQelDoc>(t, kCloseDoc);
    h.Define<&NewDoc>(t, kNewDoc);
    h.Define<&IsDirty>(t, kIsDirty);
    h.Define<&SetDirty>(t, kSetDirty);
    h.Define<&EnumRevisions>(t, kEnumRevisions);
    h.Define<&SaveToFile>("CoreTool", TarvQelTool::kSaveToFile);
    h.Define<&NeedsTempSave>("CoreTool", TarvQelTool::kNeedsTempSave);
    h.Define<&TouchObject>("CoreTool", TarvQelTool::kTouch);
    h.Define<&DeclareVersion>("CoreTool", TarvQelTool::kDeclareVersion);
}

const HostModule module("Qel documents", &Install);

} // namespace
} // namespace tarv::host::pdf
