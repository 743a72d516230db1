// The "PDModel" table (documents and pages) and the document save entry of "CoreTool".
#include "QelHandles.h"

#include "pdf/security/CryptDocs.h"
#include "pdf/model/Pages.h"
#include "pdf/security/Permissions.h"
#include "pdf/model/SaveFile.h"
#include "fs/FileSystem.h"
#include "view/View.h"

#include <osutil/FileError.h>

#include <sys/stat.h>

namespace tarv::host::pdf {
namespace {

// Numbered notifications of a document's saves and close, with the document as argument.
constexpr uint32_t kWillSave = 56;  // before a save writes anything
constexpr uint32_t kDidSave = 33;   // after the saved file is in place
constexpr uint32_t kWillClose = 77; // before the last use of a document ends
constexpr uint32_t kDocWillClose = 59; // the same, for those that keep the document's objects

int64_t ChangeTime(const struct stat& st) {
    return st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
}

// Notes the file's length and change time, to know later whether it still holds the source.
void NoteFile(TarvPDDocRec& rec) {
    struct stat st;
    rec.fileSize = -1;
    if (rec.file && fstat(fs::FileRec(rec.file).fd, &st) == 0) {
        rec.fileSize = st.st_size;
        rec.fileChanged = ChangeTime(st);
    }
}

int SourceFd(TarvPDDocRec& rec) {
    struct stat st;
    if (!rec.file || rec.fileSize < 0) return -1;
    int fd = fs::FileRec(rec.file).fd;
    if (fstat(fd, &st) != 0 || st.st_size != rec.fileSize || ChangeTime(st) != rec.fileChanged)
        return -1;
    return fd;
}

tarv::pdf::Document& Doc(TarvPDDoc d) {
    return *DocRec(PDRec(d).qel).doc;
}

double Fixed(int32_t v) {
    return v / 65536.0;
}

TarvPDDoc OpenDoc(TarvPath path, TarvFileSys fs, TarvCallback, int16_t) {
    if (!path) RaiseCode(kTarvPDErrBadDoc);
    const TarvPathRec& p = fs::PathRec(path);
    TarvFile file = nullptr;
    if (int32_t rc = fs::OpenFile(fs ? fs : p.fs, p.path, kTarvFileRead, &file))
        RaiseCode(static_cast<uint32_t>(rc));
    std::unique_ptr<tarv::pdf::Document> doc;
    try {
        doc = Guard([&] {
            return tarv::pdf::Document::Open(
                tarv::pdf::SourceBytes::Map(fs::FileRec(file).fd, p.path), {});
        });
    } catch (...) {
        fs::CloseFile(file);
        throw;
    }
    auto rec = std::make_unique<TarvPDDocRec>();
    rec->file = file;
    NoteFile(*rec);
    if (doc->WasRepaired()) rec->flags |= kTarvPDDocWasRepaired | kTarvPDDocFullSave;
    rec->qel = AddDoc(std::move(doc));
    TarvPDDoc pd = AddPDDoc(std::move(rec));
    try {
        OpenSecurity(pd);
    } catch (...) {
        ReleaseSecurity(pd);
        fs::CloseFile(file);
        ClosePDDoc(pd);
        throw;
    }
    return pd;
}

TarvPDDoc NewDoc() {
    auto rec = std::make_unique<TarvPDDocRec>();
    rec->flags = kTarvPDDocNew | kTarvPDDocFullSave;
    rec->qel = AddDoc(Guard([] { return tarv::pdf::Document::Create(true); }));
    return AddPDDoc(std::move(rec));
}

void DropUse(TarvPDDoc d) {
    TarvPDDocRec& rec = PDRec(d);
    if (rec.uses > 1) {
        --rec.uses;
        return;
    }
    view::SendNumbered(kWillClose, d);
    view::SendNumbered(kDocWillClose, d);
    TarvPDDocRec& last = PDRec(d);
    if (--last.uses > 0) return; // a handler took a use of its own
    ReleaseSecurity(d);
    if (last.file) fs::CloseFile(last.file);
    ClosePDDoc(d);
}

void Close(TarvPDDoc d) {
    DropUse(d);
}
void AddRef(TarvPDDoc d) {
    ++PDRec(d).uses;
}
void DropRef(TarvPDDoc d) {
    DropUse(d);
}

uint32_t GetFlags(TarvPDDoc d) {
    TarvPDDocRec& rec = PDRec(d);
    uint32_t flags = rec.flags & ~kTarvPDDocNeedsSave;
    if (Doc(d).IsDirty()) flags |= kTarvPDDocNeedsSave;
    return flags;
}

void SetFlags(TarvPDDoc d, uint32_t flags) {
    TarvPDDocRec& rec = PDRec(d);
    rec.flags = flags & ~kTarvPDDocNeedsSave;
    Doc(d).SetDirty(flags & kTarvPDDocNeedsSave);
}

TarvQelDoc GetQelDoc(TarvPDDoc d) {
    return PDRec(d).qel;
}
TarvFile GetFile(TarvPDDoc d) {
    return PDRec(d).file;
}

int32_t GetNumPages(TarvPDDoc d) {
    return Guard([&] { return static_cast<int32_t>(tarv::pdf::ListPages(Doc(d)).size()); });
}

TarvPDPage AcquirePage(TarvPDDoc d, int32_t n) {
    auto pages = Guard([&] { return tarv::pdf::ListPages(Doc(d)); });
    if (n < 0 || static_cast<size_t>(n) >= pages.size()) RaiseCode(kTarvPDErrNoPage);
    return AddPage(d, pages[static_cast<size_t>(n)].num);
}

TarvPDPage CreatePage(TarvPDDoc d, int32_t after, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) {
    uint32_t num = Guard([&] {
        try {
            return tarv::pdf::InsertPage(Doc(d), after, Fixed(left), Fixed(bottom), Fixed(right),
                                         Fixed(top));
        } catch (const tarv::pdf::Error& e) {
            if (e.code == tarv::pdf::kErrRange) RaiseCode(kTarvPDErrNoPage);
            throw;
        }
    });
    return AddPage(d, num);
}

void DeletePages(TarvPDDoc d, int32_t first, int32_t last, TarvCallback, void*) {
    Guard([&] {
        try {
            tarv::pdf::DeletePages(Doc(d), first, last);
        } catch (const tarv::pdf::Error& e) {
            if (e.code == tarv::pdf::kErrRange) RaiseCode(kTarvPDErrNoPage);
            throw;
        }
    });
}

// The document information dictionary, made when missing.
tarv::pdf::Node& Info(tarv::pdf::Document& doc) {
    Object& trailer = doc.Trailer();
    if (const Object* i = trailer.node->Find("Info"); i && i->kind == Kind::Ref) {
        Object info = doc.Get(i->num);
        if (info.kind == Kind::Dict) return *info.node;
    }
    uint32_t num = doc.Add(Object::Dict());
    trailer.node->Put("Info", Object::Ref(num, 0));
    doc.Touch(tarv::pdf::kTrailerOwner);
    return *doc.Get(num).node;
}

void SetInfo(TarvPDDoc d, const char* key, const void* bytes, int32_t length) {
    if (!key || !*key || length < 0 || (length > 0 && !bytes)) RaiseCode(kTarvQelErrParameter);
    tarv::pdf::Document& doc = Doc(d);
    Guard([&] {
        tarv::pdf::Node& info = Info(doc);
        if (bytes)
            info.Put(key, Object::String(std::string(static_cast<const char*>(bytes),
                                                     static_cast<size_t>(length))));
        else
            info.Remove(key);
        doc.Touch(info);
        if (info.owners.empty()) doc.SetDirty(true);
    });
    // The node came from an indirect object: make sure its owner counts as changed.
    if (const Object* i = doc.Trailer().node->Find("Info"); i && i->kind == Kind::Ref)
        doc.Touch(i->num);
}

void ReleasePageEntry(TarvPDPage page) {
    ReleasePage(page);
}
void AddRefPage(TarvPDPage page) {
    ++PageRec(page).uses;
}

TarvQelObj PageObj(TarvPDPage page) {
    TarvPDPageRec& p = PageRec(page);
    return EncodeIndirect(DocRec(PDRec(p.doc).qel), p.num);
}

void SetBox(TarvPDPage page, const TarvFixedRect* box, const char* key) {
    if (!box) RaiseCode(kTarvQelErrParameter);
    TarvPDPageRec& p = PageRec(page);
    tarv::pdf::Document& doc = Doc(p.doc);
    Guard([&] {
        Object dict = doc.Get(p.num);
        if (dict.kind != Kind::Dict) tarv::pdf::Fail(kTarvQelErrType, "page is not a dictionary");
        Object a = Object::Array();
        for (int32_t v : {box->left, box->bottom, box->right, box->top})
            a.Items().push_back(Object::Real(Fixed(v)));
        dict.node->Put(key, a);
        doc.Touch(p.num);
    });
}

void SetMediaBox(TarvPDPage page, const TarvFixedRect* box) {
    SetBox(page, box, "MediaBox");
}
void SetCropBox(TarvPDPage page, const TarvFixedRect* box) {
    SetBox(page, box, "CropBox");
}

TarvPDDoc FromQelDoc(TarvQelDoc d) {
    TarvPDDoc pd = DocRec(d).pd;
    if (!pd) RaiseCode(kTarvPDErrBadDoc);
    return pd;
}

// Granted unless the document refuses it (Permissions.h); under a crypt handler the handler
// answers what the document grants.
int32_t PermRequest(TarvPDDoc d, int32_t object, int32_t operation, void*) {
    PDRec(d);
    if (int32_t refused = PermissionRefusal(d, object, operation)) return refused;
    return PermissionStatus(d, object, operation);
}

// Writes through a temporary file in the destination's folder and renames it over the path.
void Save(TarvPDDoc d, uint32_t flags, TarvPath path, TarvFileSys, TarvCallback, void*) {
    TarvPDDocRec& rec = PDRec(d);
    TarvQelDocRec& qel = DocRec(rec.qel);
    if (!path) RaiseCode(kTarvQelErrParameter);
    std::string dest = fs::PathRec(path).path;
    tarv::pdf::SaveOptions opt;
    opt.full = (flags & kTarvPDSaveFull) || !qel.doc->Source() || (rec.flags & kTarvPDDocFullSave);
    opt.collect = flags & kTarvPDSaveCollect;
    if (PrepareSecuritySave(d)) opt.full = true; // new security writes a whole file
    tarv::pdf::SavedFile saved;
    saved.keep = !(flags & kTarvPDSaveCopy);
    view::SendNumbered(kWillSave, d);
    int err =
        Guard([&] { return tarv::pdf::SaveToPath(*qel.doc, opt, dest, saved, SourceFd(rec)); });
    if (err) RaiseCode(static_cast<uint32_t>(osutil::FileErrorOf(err)));
    if (flags & kTarvPDSaveCopy) return;
    TarvFile file = nullptr;
    if (rec.file) fs::CloseFile(rec.file);
    rec.file = fs::OpenFile(fs::PathRec(path).fs, dest, kTarvFileRead, &file) == 0 ? file : nullptr;
    NoteFile(rec);
    // The document reads the saved file from now on: the file written when the path no longer
    // opens, or an update from memory.
    RebaseSaved(*qel.doc, rec.file ? fs::FileRec(rec.file).fd : saved.fd, dest, saved.added,
                saved.result, opt.full);
    SecuritySaved(d);
    rec.flags &= ~(kTarvPDDocNew | kTarvPDDocFullSave | kTarvPDDocWasRepaired);
    view::SendNumbered(kDidSave, d);
}

// The stand-in viewer hands out no action clipboard data; a release is only recorded.
void ActionClipboardDataDestroy(void*) {}

void Install(Host& h) {
    using namespace TarvPDModel;
    const char* t = "PDModel";
    h.Define<&OpenDoc>(t, kOpenDoc);
    h.Define<&NewDoc>(t, kNewDoc);
    h.Define<&Close>(t, kClose);
    h.Define<&AddRef>(t, kAddRef);
    h.Define<&DropRef>(t, kDropRef);
    h.Define<&GetFlags>(t, kGetFlags);
    h.Define<&SetFlags>(t, kSetFlags);
    h.Define<&GetQelDoc>(t, kGetQelDoc);
    h.Define<&GetFile>(t, kGetFile);
    h.Define<&GetNumPages>(t, kGetNumPages);
    h.Define<&AcquirePage>(t, kAcquirePage);
    h.Define<&CreatePage>(t, kCreatePage);
    h.Define<&DeletePages>(t, kDeletePages);
    h.Define<&SetInfo>(t, kSetInfo);
    h.Define<&ReleasePageEntry>(t, kReleasePage);
    h.Define<&PageObj>(t, kPageObj);
    h.Define<&SetMediaBox>(t, kSetMediaBox);
    h.Define<&SetCropBox>(t, kSetCropBox);
    h.Define<&FromQelDoc>(t, kFromQelDoc);
    h.Define<&PermRequest>(t, kPermRequest);
    h.Define<&AddRefPage>(t, kAddRefPage);
    h.Define<&ActionClipboardDataDestroy>(t, kActionClipboardDataDestroy);
    h.Define<&Save>("CoreTool", TarvPDSave::kSave);
}

const HostModule module("PDModel", &Install);

} // namespace
} // namespace tarv::host::pdf
