// A document's information entries, permission word, page mode and file identifiers, and the
// document opened from a record: "PDModel" 76, 77, 104, 118 and 340, "CoreTool" 246 and
// "TarvSupport" 84.
#include "QelHandles.h"

#include "fs/FileSystem.h"

#include <TarvDocWindowHFT.h>

#include <sys/random.h>

#include <cstring>

namespace tarv::host::pdf {
namespace {

tarv::pdf::Document& Doc(TarvPDDoc d) {
    return *DocRec(PDRec(d).qel).doc;
}

// The page modes by number; index 0 and 6 name none.
constexpr const char* kModes[] = {nullptr,        "UseNone", "UseThumbs", "UseOutlines",
                                  "FullScreen",   "UseOC",   nullptr,     "UseAttachments"};

int32_t GetPageMode(TarvPDDoc d) {
    tarv::pdf::Document& doc = Doc(d);
    return Guard([&] {
        Object root = doc.Root();
        const Object* mode = root.kind == Kind::Dict ? root.node->Find("PageMode") : nullptr;
        if (mode && mode->kind == Kind::Name)
            for (int32_t i = 1; i < 8; ++i)
                if (kModes[i] && mode->name == kModes[i]) return i;
        return TarvPageMode::kUseNone;
    });
}

void SetPageMode(TarvPDDoc d, int32_t mode) {
    if (mode < 1 || mode > 7 || !kModes[mode]) RaiseCode(kTarvQelErrParameter);
    tarv::pdf::Document& doc = Doc(d);
    Guard([&] {
        const Object* ref = doc.Trailer().node ? doc.Trailer().node->Find("Root") : nullptr;
        if (!ref || ref->kind != Kind::Ref) RaiseCode(kTarvPDErrBadDoc);
        Object root = tarv::pdf::DeepCopy(doc.Root());
        root.node->Put("PageMode", Object::Name(kModes[mode]));
        doc.Replace(ref->num, root);
        doc.SetDirty(true);
    });
}

int32_t GetInfo(TarvPDDoc d, const char* key, void* buffer, int32_t size) {
    if (!key || size < 0 || (size > 0 && !buffer)) RaiseCode(kTarvQelErrParameter);
    tarv::pdf::Document& doc = Doc(d);
    return Guard([&] {
        const Object* i = doc.Trailer().node ? doc.Trailer().node->Find("Info") : nullptr;
        if (!i) return 0;
        Object info = doc.Resolve(*i);
        if (info.kind != Kind::Dict) return 0;
        const Object* v = info.node->Find(key);
        if (!v) return 0;
        Object value = doc.Resolve(*v);
        if (value.kind != Kind::String) return 0;
        const std::string& bytes = value.Str();
        const size_t n = std::min(bytes.size(), static_cast<size_t>(size));
        if (n) std::memcpy(buffer, bytes.data(), n);
        return static_cast<int32_t>(n);
    });
}

uint32_t GetPermissions(TarvPDDoc d) {
    const TarvPDDocRec& rec = PDRec(d);
    if (rec.current.handler != "Standard") return 0xFFFFFFFFu;
    tarv::pdf::Document& doc = Doc(d);
    return Guard([&] {
        const Object* e = doc.Trailer().node ? doc.Trailer().node->Find("Encrypt") : nullptr;
        Object dict = e ? doc.Resolve(*e) : Object::Null();
        const Object* p = dict.kind == Kind::Dict ? dict.node->Find("P") : nullptr;
        return p && p->kind == Kind::Int ? static_cast<uint32_t>(p->i) : 0xFFFFFFFFu;
    });
}

TarvPDDoc OpenWithRecord(const TarvPDOpenRecord* record) {
    if (!record || record->size < offsetof(TarvPDOpenRecord, auth) + sizeof(TarvCallback) ||
        !record->file)
        RaiseCode(kTarvPDErrBadDoc);
    const TarvFileRec& file = fs::FileRec(record->file);
    TarvPath path = fs::NewPath(file.fs, file.path);
    struct Release {
        TarvPath path;
        ~Release() { fs::ReleasePath(path); }
    } release{path};
    auto open = TarvEntry<TarvPDModel::OpenDocProc>(Host::Get().Find("PDModel")->Hft(),
                                                     TarvPDModel::kOpenDoc);
    return open(path, file.fs, record->auth, 0);
}

void SetFileIDs(TarvQelDoc q, const void* first, int32_t firstLength, const void* second,
                int32_t secondLength) {
    if (!first || !second || firstLength <= 0 || secondLength <= 0)
        RaiseCode(kTarvQelErrParameter);
    tarv::pdf::Document& doc = *DocRec(q).doc;
    Guard([&] {
        Object ids = Object::Array();
        ids.Items().push_back(Object::String(
            std::string(static_cast<const char*>(first), static_cast<size_t>(firstLength)), true));
        ids.Items().push_back(Object::String(
            std::string(static_cast<const char*>(second), static_cast<size_t>(secondLength)), true));
        doc.Trailer().node->Put("ID", ids);
        doc.Touch(tarv::pdf::kTrailerOwner);
        doc.SetDirty(true);
    });
}

void NewIdentifier(uint8_t* out) {
    if (!out) RaiseCode(kTarvQelErrParameter);
    size_t got = 0;
    while (got < 16) {
        ssize_t n = getrandom(out + got, 16 - got, 0);
        if (n <= 0) RaiseCode(kTarvQelErrParameter);
        got += static_cast<size_t>(n);
    }
}

void Install(Host& h) {
    using namespace TarvPDDocInfo;
    h.Define<&GetPageMode>("PDModel", kGetPageMode);
    h.Define<&SetPageMode>("PDModel", kSetPageMode);
    h.Define<&GetInfo>("PDModel", kGetInfo);
    h.Define<&GetPermissions>("PDModel", kGetPermissions);
    h.Define<&OpenWithRecord>("PDModel", kOpenWithRecord);
    h.Define<&SetFileIDs>("CoreTool", TarvFileIDs::kSetFileIDs);
    h.Define<&NewIdentifier>("TarvSupport", TarvFileIDs::kNewIdentifier);
}

const HostModule module("Document information", &Install);

} // namespace
} // namespace tarv::host::pdf
