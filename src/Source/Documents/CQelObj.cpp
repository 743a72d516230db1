#include "CQelObj.h"

#include "HostFrame.h"

namespace Q = TarvQel;
namespace F = TarvFiles;

namespace {

const char* const kSource = "CQelObj";

enum Line : int32_t {
    kLineGetDoc = 80,
    kLineType = 89,
    kLineEqual = 98,
    kLineDestroy = 106,
    kLineIndirect = 115,
    kLineDictPut = 127,
    kLineDictGet = 135,
    kLineDictKnown = 144,
    kLineDictRemove = 152,
    kLineArrayGet = 164,
    kLineArrayLength = 173,
    kLineArrayPut = 181,
    kLineArrayInsert = 188,
    kLineArrayRemove = 195,
    kLineGetInt = 214,
    kLineGetFixed = 227,
    kLineGetBool = 240,
    kLineGetName = 253,
    kLineStreamLength = 266,
    kLineStreamDict = 277,
    kLineGet = 293,
    kLineOpenStream = 302,
    kLineStringRef = 318,
    kLineStdString = 331,
    kLineText = 360,
    kLineBytes = 401,
    kLineStm = 420,
    kLineStmClose = 428,
    kLineStmRead = 438,
    kLineTouch = 70,
};

template <class P> P Qel(unsigned n) {
    return HostEntry<P>(gQelHFT, n);
}
template <class P> P Sup(unsigned n) {
    return HostEntry<P>(gTarvSupportHFT, n);
}
template <class Body> auto Call(int32_t line, Body&& body) {
    return HostCall(kSource, line, std::forward<Body>(body));
}

int32_t TypeOf(TarvQelObj o) {
    return Qel<Q::GetTypeProc>(Q::kGetType)(o);
}
void HostFree(void* block) {
    if (block) Sup<TarvSupport::FreeProc>(TarvSupport::kFree)(block);
}

// A zero-terminated copy of a string's bytes in host memory (null for other types); freed
// when the holder goes.
struct StringCopy {
    char* bytes = nullptr;
    int32_t length = 0;
    ~StringCopy() {
        char* b = bytes;
        if (b) WithHostFrame([b] { HostFree(b); }, [](uint32_t) {});
    }
};
void CopyString(int32_t line, TarvQelObj o, StringCopy& out) {
    Call(line, [&] {
        if (TypeOf(o) != 5) return;
        out.bytes = Qel<Q::CopyStringProc>(Q::kCopyString)(o, &out.length);
    });
}

} // namespace

TarvAtom QelAtom(const char* name) {
    return HX_HOST_CALL(kSource, HostAtom(name));
}

// CHxStm.

CHxStm::CHxStm(const void* bytes, int32_t length) {
    stream_ =
        Call(kLineStm, [&] { return Sup<F::OpenMemStreamProc>(F::kOpenMemStream)(bytes, length); });
}

int32_t CHxStm::Read(void* buffer, int32_t itemSize, int32_t count) {
    if (!stream_) return 0;
    return Call(kLineStmRead, [&] {
        return Sup<F::StreamReadProc>(F::kStreamRead)(stream_, buffer, itemSize, count);
    });
}

void CHxStm::Close() {
    if (stream_) {
        TarvStream s = stream_;
        Call(kLineStmClose, [s] { Sup<F::StreamCloseProc>(F::kStreamClose)(s); });
    }
    stream_ = nullptr;
}

// CQelObj.

CQelObj::CQelObj() : value_(Qel<Q::NewNullProc>(Q::kNewNull)()) {}

int32_t CQelObj::GetType() const {
    return Call(kLineType, [&] { return TypeOf(value_); });
}

bool CQelObj::IsEqual(const CQelObj& other) const {
    return Call(kLineEqual,
                [&] { return Qel<Q::IsEqualProc>(Q::kIsEqual)(value_, other.value_) != 0; });
}

bool CQelObj::IsIndirect() const {
    return Call(kLineIndirect, [&] { return Qel<Q::IsIndirectProc>(Q::kIsIndirect)(value_) != 0; });
}

TarvQelDoc CQelObj::GetDoc() const {
    return Call(kLineGetDoc, [&] { return Qel<Q::GetDocProc>(Q::kGetDoc)(value_); });
}

void CQelObj::Destroy() {
    value_ = Call(kLineDestroy, [&] {
        Qel<Q::DestroyProc>(Q::kDestroy)(value_);
        return Qel<Q::NewNullProc>(Q::kNewNull)();
    });
}

int32_t CQelObj::GetInt() const {
    return Call(kLineGetInt, [&] { return Qel<Q::GetIntProc>(Q::kGetInt)(value_); });
}

int32_t CQelObj::GetFixed() const {
    return Call(kLineGetFixed, [&] { return Qel<Q::GetFixedProc>(Q::kGetFixed)(value_); });
}

bool CQelObj::GetBool() const {
    return Call(kLineGetBool, [&] { return Qel<Q::GetBoolProc>(Q::kGetBool)(value_) != 0; });
}

TarvAtom CQelObj::GetName() const {
    return Call(kLineGetName, [&] { return Qel<Q::GetNameProc>(Q::kGetName)(value_); });
}

CQelObj CQelObj::DictGet(TarvAtom key) const {
    return CQelObj(
        Call(kLineDictGet, [&] { return Qel<Q::DictGetProc>(Q::kDictGet)(value_, key); }));
}

void CQelObj::DictPut(TarvAtom key, const CQelObj& value) {
    Call(kLineDictPut, [&] { Qel<Q::DictPutProc>(Q::kDictPut)(value_, key, value.value_); });
}

bool CQelObj::DictKnown(TarvAtom key) const {
    return Call(kLineDictKnown,
                [&] { return Qel<Q::DictKnownProc>(Q::kDictKnown)(value_, key) != 0; });
}

void CQelObj::DictRemove(TarvAtom key) {
    Call(kLineDictRemove, [&] { Qel<Q::DictRemoveProc>(Q::kDictRemove)(value_, key); });
}

int32_t CQelObj::ArrayLength() const {
    return Call(kLineArrayLength, [&] { return Qel<Q::ArrayLengthProc>(Q::kArrayLength)(value_); });
}

CQelObj CQelObj::ArrayGet(int32_t index) const {
    return CQelObj(
        Call(kLineArrayGet, [&] { return Qel<Q::ArrayGetProc>(Q::kArrayGet)(value_, index); }));
}

void CQelObj::ArrayPut(int32_t index, const CQelObj& value) {
    Call(kLineArrayPut, [&] { Qel<Q::ArrayPutProc>(Q::kArrayPut)(value_, index, value.value_); });
}

void CQelObj::ArrayInsert(int32_t index, const CQelObj& value) {
    Call(kLineArrayInsert,
         [&] { Qel<Q::ArrayInsertProc>(Q::kArrayInsert)(value_, index, value.value_); });
}

void CQelObj::ArrayRemove(int32_t index) {
    Call(kLineArrayRemove, [&] { Qel<Q::ArrayRemoveProc>(Q::kArrayRemove)(value_, index); });
}

int32_t CQelObj::StreamLength() const {
    return Call(kLineStreamLength,
                [&] { return Qel<Q::StreamLengthProc>(Q::kStreamLength)(value_); });
}

CQelObj CQelObj::StreamDict() const {
    return CQelObj(Call(kLineStreamDict, [&] {
        TarvQelObj d = Qel<Q::StreamDictProc>(Q::kStreamDict)(value_);
        if (TypeOf(d) != 6) HostEntry<TarvCore::RaiseProc>(gCoreHFT, TarvCore::kRaise)(1);
        return d;
    }));
}

CHxStm CQelObj::OpenStream(int32_t flags) const {
    return CHxStm(Call(kLineOpenStream,
                       [&] { return Qel<Q::OpenStreamProc>(Q::kOpenStream)(value_, flags); }));
}

const char* CQelObj::GetStringRef(int32_t* length) const {
    return Call(kLineStringRef, [&]() -> const char* {
        if (TypeOf(value_) != 5) {
            if (length) *length = 0;
            return nullptr;
        }
        return Qel<Q::GetStringRefProc>(Q::kGetStringRef)(value_, length);
    });
}

std::string CQelObj::GetStdString() const {
    StringCopy copy;
    CopyString(kLineStdString, value_, copy);
    return copy.bytes ? std::string(copy.bytes) : std::string();
}

TarvText CQelObj::GetText() const {
    StringCopy copy;
    CopyString(kLineText, value_, copy);
    if (!copy.bytes || copy.length == 0) return nullptr;
    return Call(kLineText, [&] {
        return HostEntry<TarvHxText::NewFromPDFTextLenProc>(
            gHxExtraHFT, TarvHxText::kNewFromPDFTextLen)(copy.bytes, copy.length);
    });
}

HxUtil::CMemBlob CQelObj::GetBytes() const {
    int32_t length = 0;
    const char* bytes = Call(kLineBytes, [&]() -> const char* {
        if (TypeOf(value_) != 5) return nullptr;
        return Qel<Q::GetStringRefProc>(Q::kGetStringRef)(value_, &length);
    });
    if (!bytes || length <= 0) return HxUtil::CMemBlob(0u, 64u);
    return HxUtil::CMemBlob(bytes, static_cast<uint32_t>(length), 64);
}

void CQelObj::CoreToolEntry2() {
    if (!gCoreToolHFT.hft) return;
    Call(kLineTouch,
         [&] { HostEntry<TarvQelTool::TouchProc>(gCoreToolHFT, TarvQelTool::kTouch)(&value_); });
}
