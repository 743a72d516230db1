// The document entries of the "Qel" table and the object-layer entries of "CoreTool".
#include "QelHandles.h"

#include "Writer.h"
#include "fs/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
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
    if (fd < 0) RaiseCode(static_cast<uint32_t>(fs::ErrorOf(errno)));
    std::shared_ptr<std::string> bytes;
    try {
        bytes = ReadWholeFile(fd);
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
    tarv::pdf::OpenOptions options;
    if (params->header) options.header = params->header;
    options.repair = params->flags & kTarvQelOpenRepair;
    auto doc = Guard([&] { return tarv::pdf::Document::Open(bytes, options); });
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

// Writes everything to fd from its start and cuts the file there.
class FdSink : public tarv::pdf::Sink {
public:
    explicit FdSink(int fd) : fd_(fd) {}
    void Write(std::string_view bytes) override {
        if (bytes.size() < 65536) {
            buf_.append(bytes);
            if (buf_.size() >= 65536) Flush();
        } else {
            Flush();
            Raw(bytes);
        }
        written_ += bytes.size();
    }
    void Flush() {
        Raw(buf_);
        buf_.clear();
    }

private:
    void Raw(std::string_view b) {
        while (!b.empty()) {
            ssize_t n = write(fd_, b.data(), b.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) RaiseCode(static_cast<uint32_t>(fs::ErrorOf(n < 0 ? errno : ENOSPC)));
            b.remove_prefix(static_cast<size_t>(n));
        }
    }
    int fd_;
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
    if (lseek(f.fd, 0, SEEK_SET) < 0) RaiseCode(static_cast<uint32_t>(fs::ErrorOf(errno)));
    tarv::pdf::StringSink out;
    tarv::pdf::SaveResult r = Guard([&] { return tarv::pdf::Save(*doc.doc, out, opt); });
    FdSink sink(f.fd);
    sink.Write(out.out);
    sink.Flush();
    if (ftruncate(f.fd, static_cast<off_t>(out.out.size())) != 0)
        RaiseCode(static_cast<uint32_t>(fs::ErrorOf(errno)));
    if (!(flags & kTarvQelSaveCopy)) {
        size_t prefix = opt.full ? 0 : doc.doc->Source()->size();
        doc.doc->Rebase(std::string_view(out.out).substr(prefix), r.written, r.xrefOffset,
                        r.xrefStream, r.end, opt.full);
    }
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
