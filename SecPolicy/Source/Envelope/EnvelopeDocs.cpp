// The envelope's documents: templates found in the envelope-template folders, copies of a
// template opened as new documents, titles and protection of documents on disk, and form
// fields filled through the scripting object.
#include "SecPolicy/SecureEnvelope.h"

#include "CaughtFailure.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "CHxCab.h"

#include "KsValues.h"

#include <TarvDocWindowHFT.h>
#include <TarvKsHFT.h>
#include <TarvTextHFT.h>
#include <TarvViewDocHFT.h>

#include <HxUtil/Base.h>

#include <cstring>
#include <memory>

namespace eEnvelope {
namespace {

constexpr const char* kModule = "eEnvelopeWizard";
constexpr int32_t kCopyBlock = 512;
constexpr int32_t kTitleBuffer = 259;
constexpr uint32_t kNeedsPassword = 39; // the low 16 bits of the open error of a locked file

template <class F, class... A> auto Call(const HostTable& t, unsigned n, A... a) {
    return HostCall(kModule, static_cast<int32_t>(n), [&] { return HostEntry<F>(t, n)(a...); });
}

// An open host file, closed with the holder.
struct OpenFile {
    TarvFile file = nullptr;
    ~OpenFile() { Close(); }
    void Close() {
        if (!file) return;
        TarvFile f = std::exchange(file, nullptr);
        try {
            Call<TarvFiles::CloseProc>(gTarvSupportHFT, TarvFiles::kClose, f);
        } catch (...) {
            LogCaughtFailure(kModule, __LINE__, "closing a file");
        }
    }
};

void Open(const CHxPathName& path, int32_t mode, OpenFile& out) {
    const int32_t rc = Call<TarvFiles::OpenProc>(gTarvSupportHFT, TarvFiles::kOpen, path.FileSys(),
                                                 path.Path(), mode, &out.file);
    if (rc != 0 || !out.file) {
        out.file = nullptr;
        ThrowHostRaise(static_cast<uint32_t>(rc ? rc : kTarvFileErrGeneral), kModule, __LINE__);
    }
}

// Copies source into target (truncated first) in blocks; every byte read must be written and
// the copy must end as long as the source.
void CopyBytes(TarvFile source, TarvFile target) {
    Call<TarvFiles::SetLengthProc>(gTarvSupportHFT, TarvFiles::kSetLength, target, int32_t{0});
    const int32_t length = Call<TarvFiles::GetLengthProc>(gTarvSupportHFT, TarvFiles::kGetLength, source);
    char block[kCopyBlock];
    int32_t copied = 0;
    for (;;) {
        const int32_t n = Call<TarvFiles::ReadProc>(gTarvSupportHFT, TarvFiles::kRead, source,
                                                     static_cast<void*>(block), kCopyBlock);
        if (n <= 0) break;
        const int32_t w = Call<TarvFiles::WriteProc>(gTarvSupportHFT, TarvFiles::kWrite, target,
                                                      static_cast<const void*>(block), n);
        if (w != n) ThrowHostRaise(kTarvFileErrGeneral, kModule, __LINE__);
        copied += n;
    }
    if (copied != length ||
        Call<TarvFiles::GetLengthProc>(gTarvSupportHFT, TarvFiles::kGetLength, target) != length)
        ThrowHostRaise(kTarvFileErrGeneral, kModule, __LINE__);
}

std::string FileType(TarvFileSys fs, TarvPath path) {
    char* base = nullptr;
    char* extension = nullptr;
    const char* known[] = {"pdf"};
    std::string type;
    try {
        Call<int32_t (*)(TarvFileSys, TarvPath, int32_t, const char**, char**, char**)>(
            gTarvViewHFT, TarvStandardFolder::kSplitName, fs, path, int32_t{1}, known, &base,
            &extension);
        if (extension) type = extension;
    } catch (const HxUtil::CErr&) {
        // What could not be read keeps its default.
    }
    if (base) HxUtil::HostFree(base);
    if (extension) HxUtil::HostFree(extension);
    return type;
}

// The scripting layer's own event for the plug-in's calls, current while the holder lives.
class InternalEvent {
public:
    explicit InternalEvent(TarvKsContext ctx) : ctx_(ctx) {
        HX_HOST_CALL(kModule, [&] {
            HostEntry<TarvKs::ContextCallProc>(gKsHFT, TarvKs::kBeginCallback)(ctx_);
            began_ = true;
            event_ = HostEntry<TarvKs::NewEventProc>(gKsHFT, TarvKs::kNewEvent)(ctx_, 0);
            CHxCab cab = CHxCab::Borrow(static_cast<TarvCab>(
                HostEntry<TarvKs::GetPrivateProc>(gKsHFT, TarvKs::kGetPrivate)(event_, "Event")));
            cab.PutAtom("asType", HostAtom("Internal"));
            cab.PutAtom("asName", HostAtom("Exec"));
            HostEntry<TarvKs::PushEventProc>(gKsHFT, TarvKs::kPushEvent)(event_);
            pushed_ = true;
            return 0;
        }());
    }
    ~InternalEvent() {
        try {
            HX_HOST_CALL(kModule, [&] {
                if (pushed_) HostEntry<TarvKs::PopEventProc>(gKsHFT, TarvKs::kPopEvent)();
                else if (event_) HostEntry<TarvKs::ObjectProc>(gKsHFT, TarvKs::kReleaseObject)(event_);
                if (began_) HostEntry<TarvKs::ContextCallProc>(gKsHFT, TarvKs::kEndCallback)(ctx_);
                return 0;
            }());
        } catch (...) {
            LogCaughtFailure(kModule, __LINE__, "ending the script callback");
        }
    }
    InternalEvent(const InternalEvent&) = delete;
    InternalEvent& operator=(const InternalEvent&) = delete;

private:
    TarvKsContext ctx_;
    TarvKsObject event_ = nullptr;
    bool began_ = false, pushed_ = false;
};

} // namespace

extern "C" int32_t CollectTemplateProc(TarvFileSys fs, TarvPath path, const TarvItemProps* props,
                                       void* data) {
    if (!props || props->type != 0 || !data) return 0;
    if (FileType(fs, path) == "pdf")
        static_cast<std::vector<CHxPathName>*>(data)->emplace_back(path, fs);
    return 0;
}

void CollectPDFFiles(TarvFileSys fs, TarvPath folder, std::vector<CHxPathName>& out,
                     CollectFileProc collect) {
    try {
        CHxFolderIterator walk;
        walk.Enumerate(fs, folder, collect, &out, true);
    } catch (...) {
        // A host error ends the walk; what was found stays.
        LogCaughtFailure(kModule, __LINE__, "walking the folder");
    }
}

void CollectEnvelopeTemplates(int32_t category, std::vector<CHxPathName>& out) {
    if (category > 1) return;
    TarvFileSys fs = nullptr;
    TarvPath folder = nullptr;
    int32_t rc = 1;
    try {
        rc = Call<TarvStandardFolder::FolderProc>(gTarvViewHFT, TarvStandardFolder::kFolder, category,
                                                  int32_t{TarvStandardFolder::kEnvelopeTemplates},
                                                  int16_t{0}, &fs, &folder);
    } catch (...) {
        rc = 1;
    }
    if (rc != 0 || !folder) return;
    CHxPathName held;
    held.Attach(folder, fs);
    CollectPDFFiles(fs, folder, out);
}

extern "C" TarvBool32 DefaultAuthProc(TarvPDDoc doc) {
    return HostEntry<TarvDocWindows::StandardAuthProc>(gTarvViewHFT, TarvDocWindows::kStandardAuth)(doc);
}

void GiveFreshIdentifiers(TarvPDDoc doc) {
    uint8_t first[16], second[16];
    Call<TarvFileIDs::NewIdentifierProc>(gTarvSupportHFT, TarvFileIDs::kNewIdentifier, first);
    Call<TarvFileIDs::NewIdentifierProc>(gTarvSupportHFT, TarvFileIDs::kNewIdentifier, second);
    TarvQelDoc q = Call<TarvPDModel::GetQelDocProc>(gPDModelHFT, TarvPDModel::kGetQelDoc, doc);
    Call<TarvFileIDs::SetFileIDsProc>(gCoreToolHFT, TarvFileIDs::kSetFileIDs, q,
                                      static_cast<const void*>(first), int32_t{16},
                                      static_cast<const void*>(second), int32_t{16});
}

void CopyFile(const CHxPathName& from, const CHxPathName& to) {
    OpenFile target, source;
    Open(to, kTarvFileRead | kTarvFileWrite | kTarvFileCreate, target);
    Open(from, kTarvFileRead, source);
    CopyBytes(source.file, target.file);
    source.Close();
    if (const int32_t rc = Call<TarvFiles::CloseProc>(gTarvSupportHFT, TarvFiles::kClose,
                                                      std::exchange(target.file, nullptr)))
        ThrowHostRaise(static_cast<uint32_t>(rc), kModule, __LINE__);
}

void RemoveFile(const CHxPathName& path) {
    if (path.IsEmpty()) return;
    try {
        Call<TarvFiles::RemoveProc>(gTarvSupportHFT, TarvFiles::kRemove, path.FileSys(), path.Path());
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "removing a file");
    }
}

TarvPDDoc OpenTemplateCopy(const CHxPathName& source, uint32_t flags, CHxPathName* copyOut) {
    CHxPathName copy(source);
    TarvPath temp = nullptr;
    try {
        // In the host's temporary folder, not beside the template.
        temp = Call<TarvFiles::TempPathProc>(gTarvSupportHFT, TarvFiles::kTempPath, source.FileSys(),
                                             static_cast<TarvPath>(nullptr));
    } catch (...) {
        temp = nullptr;
    }
    if (!temp) return nullptr;
    copy.Attach(temp, source.FileSys());
    TarvPDDoc doc = nullptr;
    try {
        OpenFile target, from;
        Open(copy, kTarvFileRead | kTarvFileWrite | kTarvFileCreate, target);
        Open(source, kTarvFileRead, from);
        CopyBytes(from.file, target.file);
        from.Close();
        TarvPDOpenRecord record{};
        record.size = sizeof record;
        record.file = target.file;
        record.auth = reinterpret_cast<TarvCallback>(&DefaultAuthProc);
        try {
            doc = Call<TarvPDDocInfo::OpenWithRecordProc>(gPDModelHFT, TarvPDDocInfo::kOpenWithRecord,
                                                          static_cast<const TarvPDOpenRecord*>(&record));
        } catch (const asraise_error&) {
            doc = nullptr; // not a document: the feature ends quietly
        }
        if (doc) {
            Call<TarvPDModel::SetFlagsProc>(gPDModelHFT, TarvPDModel::kSetFlags, doc, flags);
            GiveFreshIdentifiers(doc);
        }
    } catch (...) {
        if (doc) {
            try {
                Call<TarvPDModel::CloseProc>(gPDModelHFT, TarvPDModel::kClose, doc);
            } catch (...) {
                LogCaughtFailure(kModule, __LINE__, "closing the document");
            }
        }
        RemoveFile(copy);
        throw;
    }
    if (!doc) {
        RemoveFile(copy);
        return nullptr;
    }
    if (copyOut) *copyOut = copy;
    return doc;
}

CHxText TitleOfOpenDocument(TarvPDDoc doc) {
    char buffer[kTitleBuffer] = {};
    const int32_t n = Call<TarvPDDocInfo::GetInfoProc>(gPDModelHFT, TarvPDDocInfo::kGetInfo, doc, "Title",
                                                       static_cast<void*>(buffer), kTitleBuffer - 1);
    if (n <= 0) return CHxText();
    CHxText title = CHxText::Adopt(Call<TarvHxText::NewFromPDFTextLenProc>(
        gHxExtraHFT, TarvHxText::kNewFromPDFTextLen, static_cast<const void*>(buffer), n));
    title.NormalizeLineEnds();
    return title;
}

CHxText GetDocumentTitle(const CHxPathName& path, bool* isProtected) {
    TarvPDDoc doc = nullptr;
    try {
        doc = Call<TarvPDModel::OpenDocProc>(gPDModelHFT, TarvPDModel::kOpenDoc, path.Path(),
                                             path.FileSys(), static_cast<TarvCallback>(nullptr),
                                             int16_t{0});
    } catch (const asraise_error& e) {
        if (isProtected && (e.Code() & 0xFFFF) == kNeedsPassword) *isProtected = true;
        return CHxText();
    } catch (...) {
        return CHxText();
    }
    CHxText title;
    try {
        title = TitleOfOpenDocument(doc);
        if (isProtected)
            *isProtected = (Call<TarvPDDocInfo::GetPermissionsProc>(gPDModelHFT, TarvPDDocInfo::kGetPermissions,
                                                                    doc) & 0xFFFF) != 0xFFFF;
    } catch (const HxUtil::CErr&) {
        // What could not be read keeps its default.
    }
    try {
        Call<TarvPDModel::CloseProc>(gPDModelHFT, TarvPDModel::kClose, doc);
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "closing the document");
    }
    return title;
}

bool SetFormFieldValue(TarvPDDoc doc, const char* field, const std::string& utf8) {
    try {
        CKs::Val docValue = CKs::Val::OfDocument(doc);
        CKs::Context ctx = docValue.Ctx();
        InternalEvent event(ctx.Handle());
        CKs::Val found = CKs::Property(docValue, "getField").Call(CKs::Val(ctx, field));
        if (!found.ObjectHandle()) return false;
        CKs::Property(found, "value") = CKs::Val(ctx, utf8.c_str());
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace eEnvelope
