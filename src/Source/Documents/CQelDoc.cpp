#include "CQelDoc.h"

#include "CHxFile.h"
#include "Errors.h"
#include "ErrorsFile.h"
#include "HostDateCalls.h"
#include "HostFrame.h"
#include "HostStrings.h"

#include <cstring>

namespace Q = TarvQel;

namespace {

const char* const kSource = "CQelDoc";

enum Line : int32_t {
    kLineFromObj = 49,
    kLineCreate = 77,
    kLineClose = 94,
    kLineOpen = 124,
    kLineSaveTemp = 174,
    kLineSave = 239,
    kLineDirty = 288,
    kLineRoot = 315,
    kLineDict = 342,
    kLineName = 355,
    kLineInteger = 368,
    kLineFixed = 381,
    kLineString = 401,
    kLineText = 418,
    kLineDate = 441,
    kLineMem = 489,
    kLineArray = 502,
    kLineBoolean = 515,
    kLineStream = 530,
    kLineRevision = 608,
};

enum MessageId : uint32_t {
    kErrParameter = 2008,
    kErrFileSave = 2036,
    kErrQelDocCreate = 2038,
    kErrFileDoesNotExist = 2039,
    kErrTempFileOpen = 2040,
};

constexpr uint32_t kSaveFlags = 0x2B;
constexpr uint32_t kCreator = 0x54565258; // 'TVRX'

template <class P> P Qel(unsigned n) {
    return HostEntry<P>(gQelHFT, n);
}
template <class Body> auto Call(int32_t line, Body&& body) {
    return HostCall(kSource, line, std::forward<Body>(body));
}
void HostFree(void* block) {
    if (block) HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(block);
}

// Writes doc into the open file with the header line.
void WriteInto(TarvQelDoc doc, CHxFile& file, const char* header, int32_t line) {
    TarvQelSaveParams params;
    std::memset(&params, 0, sizeof params);
    params.size = sizeof params;
    params.header = header;
    TarvFile f = file.File();
    Call(line, [&] {
        HostEntry<TarvQelTool::SaveToFileProc>(gCoreToolHFT, TarvQelTool::kSaveToFile)(
            doc, f, kSaveFlags, &params);
    });
}

bool OpenOrFalse(CHxFile& file, const CHxPathName& path, int32_t mode) {
    try {
        return file.Open(path, mode) && file.IsOpen();
    } catch (const HxUtil::CErr&) {
        return false;
    }
}

struct RevisionSearch {
    int32_t target;
    bool found = false;
    int16_t before = 0;
    int16_t count = 0;
    int32_t largest = 0;
    int32_t previous = 0x7FFFFFFF;
};

TarvBool32 OnRevision(int32_t end, void* data) {
    auto& r = *static_cast<RevisionSearch*>(data);
    if (end > r.largest) r.largest = end;
    if (end > r.previous) {
        --r.count;
        if (!r.found) --r.before;
    }
    if (r.target - 1 <= end && end <= r.target + 1) r.found = true;
    ++r.count;
    if (!r.found) ++r.before;
    r.previous = end;
    return 1;
}

} // namespace

CQelDoc::CQelDoc(const CQelObj& object) {
    TarvQelObj v = object.Value();
    doc_ = Call(kLineFromObj, [v] { return Qel<Q::GetDocProc>(Q::kGetDoc)(v); });
}

void CQelDoc::Create(uint32_t flags) {
    if (doc_) throw general_error(kErrParameter, kSource, kLineCreate);
    doc_ = Call(kLineCreate, [flags] { return Qel<Q::NewDocProc>(Q::kNewDoc)(flags); });
    if (!doc_) throw general_error(kErrQelDocCreate, kSource, kLineCreate);
}

void CQelDoc::Open(const CHxPathName& path, const char* headerPrefix, uint32_t flags) {
    if (doc_) throw general_error(kErrParameter, kSource, kLineOpen);
    if (!path.IsFile()) throw file_error(path, kErrFileDoesNotExist, nullptr, 0);
    TarvQelOpenParams params;
    std::memset(&params, 0, sizeof params);
    params.size = sizeof params;
    params.flags = flags;
    params.fileSys = path.FileSys();
    params.path = path.Path();
    params.header = headerPrefix;
    doc_ = Call(kLineOpen, [&] { return Qel<Q::OpenDocProc>(Q::kOpenDoc)(&params); });
    if (!doc_) throw general_error(kErrQelDocCreate, kSource, kLineOpen);
}

void CQelDoc::SaveAs(const CHxPathName& path, const char* headerLine, int16_t fileMode,
                     uint32_t fileType) {
    if (!doc_ || !path.IsOnDiskFileSystem()) throw file_error(path, kErrFileSave, nullptr, 0);
    TarvQelDoc doc = doc_;
    bool viaTemp = Call(kLineSave, [doc] {
        return HostEntry<TarvQelTool::NeedsTempSaveProc>(gCoreToolHFT,
                                                         TarvQelTool::kNeedsTempSave)(doc) != 0;
    });
    CHxFile dest;
    CHxFileCloseGuard destGuard{dest};
    if (!viaTemp) {
        if (!OpenOrFalse(dest, path, fileMode)) throw file_error(path, kErrFileSave, nullptr, 0);
        WriteInto(doc, dest, headerLine, kLineSave);
        dest.Close();
        Close();
    } else {
        // The document still reads its own file: write a copy first, then copy it over.
        CHxPathName temp;
        if (!temp.SetToTempPath()) throw file_error(temp, kErrTempFileOpen, nullptr, 0);
        CHxFile tempFile;
        CHxFileCloseGuard tempGuard{tempFile};
        // The copy reads the temporary file back, so it is opened for reading too.
        if (!OpenOrFalse(tempFile, temp, fileMode | kTarvFileRead)) {
            temp.Remove();
            throw file_error(temp, kErrTempFileOpen, nullptr, 0);
        }
        try {
            WriteInto(doc, tempFile, headerLine, kLineSaveTemp);
        } catch (...) {
            tempFile.Close();
            temp.Remove();
            throw;
        }
        Close();
        if (!OpenOrFalse(dest, path, fileMode)) {
            tempFile.Close();
            temp.Remove();
            throw file_error(path, kErrFileSave, nullptr, 0);
        }
        bool copied = tempFile.CopyContentsTo(dest);
        tempFile.Close();
        temp.Remove();
        dest.Close();
        if (!copied) throw file_error(path, kErrFileSave, nullptr, 0);
    }
    CHxPathName(path).SetTypeAndCreator(fileType, kCreator);
}

void CQelDoc::WriteTo(CHxFile& file, const char* headerLine) const {
    if (!doc_) throw general_error(kErrParameter, kSource, kLineSave);
    WriteInto(doc_, file, headerLine, kLineSave);
}

void CQelDoc::Close() {
    if (!doc_) return;
    TarvQelDoc doc = doc_;
    Call(kLineClose, [doc] { Qel<Q::CloseDocProc>(Q::kCloseDoc)(doc); });
    doc_ = nullptr;
}

void CQelDoc::SetDirty(bool dirty) {
    Call(kLineDirty, [&] { Qel<Q::SetDirtyProc>(Q::kSetDirty)(doc_, dirty ? 1 : 0); });
}

CQelObj CQelDoc::GetRoot() const {
    return CQelObj(Call(kLineRoot, [&] { return Qel<Q::GetRootProc>(Q::kGetRoot)(doc_); }));
}

TarvPDDoc CQelDoc::GetPDDoc() const {
    TarvQelDoc doc = doc_;
    return WithHostFrame(
        [doc] {
            return HostEntry<TarvPDModel::FromQelDocProc>(gPDModelHFT,
                                                          TarvPDModel::kFromQelDoc)(doc);
        },
        [](uint32_t) -> TarvPDDoc { return nullptr; });
}

int32_t CQelDoc::FindRevision(int32_t target, int32_t* count, int32_t* lastOffset) const {
    if (!doc_) return -1;
    RevisionSearch r{target};
    TarvQelDoc doc = doc_;
    Call(kLineRevision, [&] {
        TarvCallback cb = HostCallback(reinterpret_cast<TarvProc>(&OnRevision));
        try {
            Qel<Q::EnumRevisionsProc>(Q::kEnumRevisions)(doc, cb, &r);
        } catch (...) {
            HostDestroyCallback(cb);
            throw;
        }
        HostDestroyCallback(cb);
    });
    if (count) *count = r.count;
    if (lastOffset) *lastOffset = r.largest;
    if (target <= 0) return r.count;
    return r.found ? static_cast<int16_t>(r.count - r.before) : -1;
}

// New objects.

CQelObj CQelDoc::NewNull() const {
    return CQelObj();
}

CQelObj CQelDoc::NewBoolean(bool value, bool indirect) const {
    return CQelObj(Call(kLineBoolean, [&] {
        return Qel<Q::NewBooleanProc>(Q::kNewBoolean)(doc_, indirect ? 1 : 0, value ? 1 : 0);
    }));
}

CQelObj CQelDoc::NewInteger(int32_t value, bool indirect) const {
    return CQelObj(Call(kLineInteger, [&] {
        return Qel<Q::NewIntegerProc>(Q::kNewInteger)(doc_, indirect ? 1 : 0, value);
    }));
}

CQelObj CQelDoc::NewFixed(int32_t value, bool indirect) const {
    return CQelObj(Call(kLineFixed, [&] {
        return Qel<Q::NewFixedProc>(Q::kNewFixed)(doc_, indirect ? 1 : 0, value);
    }));
}

CQelObj CQelDoc::NewName(TarvAtom name, bool indirect) const {
    return CQelObj(Call(
        kLineName, [&] { return Qel<Q::NewNameProc>(Q::kNewName)(doc_, indirect ? 1 : 0, name); }));
}

namespace {
// A new string object, marked for hexadecimal output when asked; inside the caller's frame.
TarvQelObj MakeString(TarvQelDoc doc, const void* bytes, int32_t length, bool indirect, bool hex) {
    TarvQelObj s = Qel<Q::NewStringProc>(Q::kNewString)(doc, indirect ? 1 : 0, bytes, length);
    if (hex) Qel<Q::SetHexProc>(Q::kSetHex)(s, 1);
    return s;
}
} // namespace

CQelObj CQelDoc::NewString(const void* bytes, int32_t length, bool indirect, bool hex) const {
    return CQelObj(
        Call(kLineString, [&] { return MakeString(doc_, bytes, length, indirect, hex); }));
}

CQelObj CQelDoc::NewString(const char* hostString, bool indirect, bool hex) const {
    return NewString(hostString, static_cast<int32_t>(TextByteLength(hostString)), indirect, hex);
}

CQelObj CQelDoc::NewString(TarvText text, bool indirect, bool hex) const {
    return CQelObj(Call(kLineText, [&] {
        int32_t length = 0;
        char* bytes = text ? HostEntry<TarvHxText::GetPDFTextProc>(
                                 gHxExtraHFT, TarvHxText::kGetPDFText)(text, &length)
                           : nullptr;
        if (!bytes) length = 0;
        TarvQelObj s;
        try {
            s = MakeString(doc_, bytes, length, indirect, hex);
        } catch (...) {
            HostFree(bytes);
            throw;
        }
        HostFree(bytes);
        return s;
    }));
}

CQelObj CQelDoc::NewString(const HxUtil::IConstMem& bytes, bool indirect, bool hex) const {
    return CQelObj(Call(kLineMem, [&] {
        return MakeString(doc_, bytes.Data(), static_cast<int32_t>(bytes.Size()), indirect, hex);
    }));
}

CQelObj CQelDoc::NewDateString(TarvDate date, bool indirect) const {
    namespace D = TarvHxDate;
    return CQelObj(Call(kLineDate, [&] {
        TarvQelObj result = NewNull().Value(); // what the caller gets without a date text
        TarvDate made = nullptr;
        if (!date) {
            made = HostEntry<D::NewProc>(gHxExtraHFT, D::kNew)();
            if (!made) return result;
        }
        char* text = nullptr;
        try {
            if (made) HxExtraCall108(made); // a failure here still destroys the new date
            text =
                HostEntry<D::FormatProc>(gHxExtraHFT, D::kFormat)(date ? date : made, D::kFormPDF);
            if (text)
                result = MakeString(doc_, text, static_cast<int32_t>(TextByteLength(text)),
                                    indirect, false);
        } catch (...) {
            HostFree(text);
            if (made) HxExtraCall102(made);
            throw;
        }
        HostFree(text);
        if (made) HxExtraCall102(made);
        return result;
    }));
}

CQelObj CQelDoc::NewArray(int32_t capacity, bool indirect) const {
    return CQelObj(Call(kLineArray, [&] {
        return Qel<Q::NewArrayProc>(Q::kNewArray)(doc_, indirect ? 1 : 0, capacity);
    }));
}

CQelObj CQelDoc::NewDict(int32_t capacity, bool indirect) const {
    return CQelObj(Call(kLineDict, [&] {
        return Qel<Q::NewDictProc>(Q::kNewDict)(doc_, indirect ? 1 : 0, capacity);
    }));
}

CQelObj CQelDoc::NewStream(CHxStm& data, const CQelObj& attributes, const CQelObj& parameters,
                           int32_t start, int32_t length, int16_t flag) const {
    return CQelObj(Call(kLineStream, [&] {
        return Qel<Q::NewStreamProc>(Q::kNewStream)(doc_, 1, data.Stream(), start, flag,
                                                    attributes.Value(), parameters.Value(), length);
    }));
}
