#include "CHxCab.h"

#include "CHxPathName.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "Jq_MemImpl.h"

#include "HxUtil/Base.h"

#include <TarvSupportHFT.h>

#include <cstring>

namespace E = TarvCabEntry;

namespace {

const char* const kSource = "CHxCab";

// The source lines reported with asraise_error, one per operation.
enum Line : int32_t {
    kLineNew = 82,
    kLineCopyHost = 91,
    kLineCopy = 101,
    kLineDestroy = 109,
    kLineAssign = 125,
    kLineHasKey = 135,
    kLineGetType = 160,
    kLineGetKeyAt = 170,
    kLineRemoveKey = 183,
    kLineRenameKey = 186,
    kLineNumKeys = 193,
    kLineRelease = 204,
    kLineMakeEmpty = 217,
    kLineEnsureCab = 225,
    kLineIsEqual = 237,
    kLineGetCab = 252,
    kLineDetachCab = 282,
    kLinePutCab = 305,
    kLineGetAtom = 326,
    kLinePutAtom = 338,
    kLineGetDouble = 352,
    kLinePutDouble = 364,
    kLineGetBool = 378,
    kLinePutBool = 390,
    kLineGetString = 405,
    kLinePutString = 423,
    kLineGetInt = 448,
    kLinePutInt = 460,
    kLineGetUns = 474,
    kLinePutUns = 486,
    kLineGetText = 500,
    kLineGetTextRef = 518,
    kLinePutText = 555,
    kLinePutTextAdopt = 582,
    kLinePutBinary = 645,
    kLineGetBinaryRef = 657,
    kLineGetBinary = 765,
    kLineGetPathName = 831,
    kLinePutPathName = 862,
    kLinePutPathNameAdopt = 880,
};

template <class F> F Hx(unsigned n) {
    return HostEntry<F>(gHxExtraHFT, n);
}

template <class Body> auto Call(int32_t line, Body&& body) {
    return HostCall(kSource, line, std::forward<Body>(body));
}

// The decimal key of an array index.
struct IndexKey {
    explicit IndexKey(int32_t index) { FormatLong(text, index); }
    operator const char*() const { return text; }
    char text[kFormatLongBytes];
};

TarvCab NewCab() {
    return Hx<E::NewProc>(E::kNew)();
}
TarvCab CopyCab(TarvCab cab) {
    return Hx<E::CopyProc>(E::kCopy)(cab);
}
void DestroyCab(TarvCab cab) {
    Hx<E::DestroyProc>(E::kDestroy)(cab);
}
bool KnownKey(TarvCab cab, const char* key) {
    return Hx<E::KnownKeyProc>(E::kKnownKey)(cab, key) != 0;
}
void RemoveHostKey(TarvCab cab, const char* key) {
    Hx<E::RemoveProc>(E::kRemove)(cab, key);
}
bool TextIsEmpty(TarvText text) {
    return HostEntry<TarvHxText::IsEmptyProc>(gHxExtraHFT, TarvHxText::kIsEmpty)(text) != 0;
}

} // namespace

// Construction and ownership.

CHxCab::CHxCab() {
    cab_ = Call(kLineNew, [] { return NewCab(); });
}

CHxCab::CHxCab(TarvCab cab) {
    if (cab) cab_ = Call(kLineCopyHost, [cab] { return CopyCab(cab); });
}

CHxCab::CHxCab(const CHxCab& other) {
    TarvCab cab = other.cab_;
    if (cab) cab_ = Call(kLineCopy, [cab] { return CopyCab(cab); });
}

CHxCab::~CHxCab() {
    // A destructor must not throw: a cabinet the host cannot destroy is left to it.
    if (!cab_ || !owned_) return;
    TarvCab cab = cab_;
    WithHostFrame([cab] { DestroyCab(cab); }, [](uint32_t) {});
}

TarvCab CHxCab::Handover() {
    TarvCab cab = cab_;
    if (cab && !owned_) cab = Call(kLineCopy, [cab] { return CopyCab(cab); });
    cab_ = nullptr;
    owned_ = true;
    return cab;
}

void CHxCab::Release() {
    if (!cab_) return;
    TarvCab cab = cab_;
    bool owned = owned_;
    cab_ = nullptr;
    owned_ = true;
    if (owned) Call(kLineRelease, [cab] { DestroyCab(cab); });
}

CHxCab& CHxCab::operator=(TarvCab cab) {
    // The copy comes first, so that assigning the held cabinet (or one inside it) is safe.
    TarvCab copy = cab ? Call(kLineAssign, [cab] { return CopyCab(cab); }) : nullptr;
    try {
        Release();
    } catch (...) {
        CHxCab discard = Adopt(copy);
        throw;
    }
    Own(copy);
    return *this;
}

void CHxCab::EnsureCab() {
    if (!cab_) Own(Call(kLineEnsureCab, [] { return NewCab(); }));
}

void CHxCab::MakeEmpty(bool create) {
    if (cab_) {
        TarvCab cab = cab_;
        Call(kLineMakeEmpty, [cab] { Hx<E::MakeEmptyProc>(E::kMakeEmpty)(cab); });
    } else if (create) {
        Own(Call(kLineMakeEmpty, [] { return NewCab(); }));
    }
}

bool CHxCab::IsEqual(TarvCab other) const {
    if (!cab_ || !other) return cab_ == other;
    TarvCab cab = cab_;
    return Call(kLineIsEqual, [cab, other] { return Hx<E::EqualProc>(E::kEqual)(cab, other); }) !=
           0;
}

// Keys.

bool CHxCab::HasKey(const char* key) const {
    if (!cab_) return false;
    return Call(kLineHasKey, [&] { return KnownKey(cab_, key); });
}
bool CHxCab::HasKey(int32_t index) const {
    return HasKey(IndexKey(index));
}

int32_t CHxCab::NumKeys() const {
    if (!cab_) return 0;
    return Call(kLineNumKeys, [&] { return Hx<E::NumKeysProc>(E::kNumKeys)(cab_); });
}

int32_t CHxCab::GetType(const char* key) const {
    if (!cab_) return -1;
    return Call(kLineGetType, [&] { return Hx<E::GetTypeProc>(E::kGetType)(cab_, key); });
}
int32_t CHxCab::GetType(int32_t index) const {
    return GetType(IndexKey(index));
}

void CHxCab::RemoveKey(const char* key) {
    if (!cab_) return;
    Call(kLineRemoveKey, [&] { RemoveHostKey(cab_, key); });
}

void CHxCab::RenameKey(const char* oldKey, const char* newKey) {
    Call(kLineRenameKey,
         [&] { Hx<E::RenameKeyProc>(E::kRenameKey)(cab_, oldKey, newKey); });
}

const char* CHxCab::GetKeyAt(int32_t index, int16_t* type) const {
    if (!cab_ || index < 0 || index >= NumKeys()) return nullptr;
    struct Search {
        int32_t target;
        int32_t count;
        const char* key;
        int32_t type;
    } search{index, 0, nullptr, 0};
    auto visit = [](TarvCab, const char* key, int32_t t, void* client) -> TarvBool32 {
        auto* s = static_cast<Search*>(client);
        if (s->count != s->target) {
            ++s->count;
            return 1;
        }
        s->key = key;
        s->type = t;
        return 0;
    };
    // The walk runs in a frame of its own, so that a raise arrives as asraise_error.
    Call(kLineGetKeyAt, [&] { Hx<E::EnumProc>(E::kEnum)(cab_, visit, &search); });
    if (type && search.key) *type = static_cast<int16_t>(search.type);
    return search.key;
}

std::vector<std::string> CHxCab::Keys() const {
    std::vector<std::string> keys;
    if (!cab_) return keys;
    auto visit = [](TarvCab, const char* key, int32_t, void* client) -> TarvBool32 {
        static_cast<std::vector<std::string>*>(client)->emplace_back(key ? key : "");
        return 1;
    };
    Call(kLineGetKeyAt, [&] { Hx<E::EnumProc>(E::kEnum)(cab_, visit, &keys); });
    return keys;
}

// Scalars.

bool CHxCab::GetBool(const char* key, bool def) const {
    if (!cab_ || !key) return def;
    return Call(kLineGetBool, [&] {
               return Hx<E::GetBoolProc>(E::kGetBool)(cab_, key,
                                                      static_cast<uint16_t>(def ? 1 : 0));
           }) != 0;
}

void CHxCab::PutBool(const char* key, bool value) {
    if (!key) return;
    EnsureCab();
    Call(kLinePutBool,
         [&] { Hx<E::PutBoolProc>(E::kPutBool)(cab_, key, static_cast<uint16_t>(value ? 1 : 0)); });
}

int32_t CHxCab::GetInt(const char* key, int32_t def) const {
    if (!cab_ || !key) return def;
    return Call(kLineGetInt, [&] { return Hx<E::GetIntProc>(E::kGetInt)(cab_, key, def); });
}

void CHxCab::PutInt(const char* key, int32_t value) {
    if (!key) return;
    EnsureCab();
    Call(kLinePutInt, [&] { Hx<E::PutIntProc>(E::kPutInt)(cab_, key, value); });
}

TarvAtom CHxCab::GetAtom(const char* key, TarvAtom def) const {
    if (!cab_ || !key) return def;
    return Call(kLineGetAtom, [&] { return Hx<E::GetAtomProc>(E::kGetAtom)(cab_, key, def); });
}

void CHxCab::PutAtom(const char* key, TarvAtom value) {
    if (!key) return;
    EnsureCab();
    Call(kLinePutAtom, [&] { Hx<E::PutAtomProc>(E::kPutAtom)(cab_, key, value); });
}

double CHxCab::GetDouble(const char* key, double def) const {
    if (!cab_ || !key) return def;
    return Call(kLineGetDouble,
                [&] { return Hx<E::GetDoubleProc>(E::kGetDouble)(cab_, key, def); });
}

void CHxCab::PutDouble(const char* key, double value) {
    if (!key) return;
    EnsureCab();
    Call(kLinePutDouble, [&] { Hx<E::PutDoubleProc>(E::kPutDouble)(cab_, key, value); });
}

uint32_t CHxCab::GetUns(const char* key, uint32_t def) const {
    if (!cab_ || !key) return def;
    return Call(kLineGetUns, [&] { return Hx<E::GetUnsProc>(E::kGetUns)(cab_, key, def); });
}

void CHxCab::PutUns(const char* key, uint32_t value) {
    if (!key) return;
    EnsureCab();
    Call(kLinePutUns, [&] { Hx<E::PutUnsProc>(E::kPutUns)(cab_, key, value); });
}

// Strings and texts.

const char* CHxCab::GetString(const char* key) const {
    if (!cab_ || !key) return nullptr;
    return Call(kLineGetString, [&] { return Hx<E::GetStringProc>(E::kGetString)(cab_, key); });
}

void CHxCab::PutString(const char* key, const char* value) {
    if (!key) return;
    Call(kLinePutString, [&] {
        if (!cab_) Own(NewCab());
        char* copy = nullptr;
        if (value) {
            uint32_t length = Jq_StrLen(value), terminator = Jq_StrIsUTF16(value) ? 2 : 1;
            copy = static_cast<char*>(Jq_MemAlloc(length + terminator)); // throws without memory
            std::memcpy(copy, value, length);
            std::memset(copy + length, 0, terminator);
        }
        Hx<E::PutStringProc>(E::kPutString)(cab_, key, copy);
    });
}

CHxText CHxCab::GetText(const char* key) const {
    return CHxText::Borrow(GetTextRef(key));
}
CHxText CHxCab::GetText(int32_t index) const {
    return GetText(IndexKey(index));
}

TarvText CHxCab::GetTextRef(const char* key) const {
    if (!cab_ || !key) return nullptr;
    return Call(kLineGetTextRef, [&] { return Hx<E::GetTextProc>(E::kGetText)(cab_, key); });
}
TarvText CHxCab::GetTextRef(int32_t index) const {
    return GetTextRef(IndexKey(index));
}

void CHxCab::PutText(const char* key, TarvText text) {
    if (!key) return;
    Call(kLinePutText, [&] {
        if (!text || TextIsEmpty(text)) {
            if (cab_ && KnownKey(cab_, key)) RemoveHostKey(cab_, key);
            return;
        }
        if (!cab_) Own(NewCab());
        TarvText copy = HostEntry<TarvHxText::DupProc>(gHxExtraHFT, TarvHxText::kDup)(text);
        Hx<E::PutTextProc>(E::kPutText)(cab_, key, copy);
    });
}
void CHxCab::PutText(int32_t index, TarvText text) {
    PutText(IndexKey(index), text);
}

void CHxCab::PutTextAdopt(const char* key, TarvText text) {
    if (!key) return;
    Call(kLinePutTextAdopt, [&] {
        if (!text || TextIsEmpty(text)) {
            if (cab_ && KnownKey(cab_, key)) RemoveHostKey(cab_, key);
            HostEntry<TarvHxText::DestroyProc>(gHxExtraHFT, TarvHxText::kDestroy)(text);
            return;
        }
        if (!cab_) Own(NewCab());
        Hx<E::PutTextProc>(E::kPutText)(cab_, key, text);
    });
}
void CHxCab::PutTextAdopt(int32_t index, TarvText text) {
    PutTextAdopt(IndexKey(index), text);
}

int32_t CHxCab::GetTextList(std::vector<CHxText>& out) const {
    out.clear();
    if (!cab_) return 0;
    // Every element up to the first missing index.
    for (int32_t i = 0; HasKey(i); ++i)
        out.emplace_back(GetTextRef(i));
    return static_cast<int32_t>(out.size());
}

void CHxCab::PutTextList(const std::vector<CHxText>& texts) {
    MakeEmpty(true);
    for (size_t i = 0; i < texts.size(); ++i)
        if (!texts[i].IsEmpty()) PutText(static_cast<int32_t>(i), texts[i].Text());
}

// Byte strings.

const void* CHxCab::GetBinaryRef(const char* key, int32_t* size) const {
    if (size) *size = 0;
    if (!cab_ || !key) return nullptr;
    return Call(kLineGetBinaryRef,
                [&] { return Hx<E::GetBinaryProc>(E::kGetBinary)(cab_, key, size); });
}

HxUtil::CMemBlob CHxCab::GetBinary(const char* key) const {
    if (!cab_ || !key) return HxUtil::CMemBlob(0u, HxUtil::CMemBlob::kStep);
    int32_t size = 0;
    const void* data =
        Call(kLineGetBinary, [&] { return Hx<E::GetBinaryProc>(E::kGetBinary)(cab_, key, &size); });
    return HxUtil::CMemBlob(static_cast<const uint8_t*>(data),
                            data && size > 0 ? uint32_t(size) : 0u, HxUtil::CMemBlob::kStep);
}
HxUtil::CMemBlob CHxCab::GetBinary(int32_t index) const {
    return GetBinary(IndexKey(index));
}

void CHxCab::PutBinary(const char* key, const void* data, int32_t size) {
    if (!key) return;
    Call(kLinePutBinary, [&] {
        if (!cab_) Own(NewCab());
        void* copy = nullptr;
        if (size > 0 && data) {
            copy = Jq_MemAlloc(static_cast<uint32_t>(size)); // throws without memory
            std::memcpy(copy, data, static_cast<size_t>(size));
        }
        Hx<E::PutBinaryProc>(E::kPutBinary)(cab_, key, copy, copy ? size : 0);
    });
}

void CHxCab::PutBinary(const char* key, const HxUtil::IConstMem& value) {
    PutBinary(key, value.Data(), static_cast<int32_t>(value.Size()));
}
void CHxCab::PutBinary(int32_t index, const HxUtil::IConstMem& value) {
    PutBinary(IndexKey(index), value);
}

void CHxCab::PutSingleBinary(const HxUtil::IConstMem& value) {
    MakeEmpty(true);
    PutBinary("0", value);
}

void CHxCab::PutBinaries(HxUtil::CPtrList<HxUtil::CMemBlob>::const_iterator first,
                         HxUtil::CPtrList<HxUtil::CMemBlob>::const_iterator end) {
    MakeEmpty(true);
    int32_t i = 0;
    for (; !(first == end); ++first)
        PutBinary(i++, **first);
}

void CHxCab::GetBinaries(HxUtil::IOutputIterator<HxUtil::CMemBlob>& out) const {
    if (!cab_) return;
    // Every element up to the first missing index.
    for (int32_t i = 0; HasKey(i); ++i)
        out.Put(GetBinary(i));
}

HxUtil::CPtrList<HxUtil::CMemBlob>* CHxCab::GetBinaryList() const {
    auto* list = HxUtil::HostNew<HxUtil::CPtrList<HxUtil::CMemBlob>>(true);
    try {
        HxUtil::CVirtualInserter<HxUtil::CMemBlob, HxUtil::CPtrList<HxUtil::CMemBlob>> sink(*list);
        GetBinaries(sink);
    } catch (...) {
        HxUtil::Destroy(list);
        throw;
    }
    return list;
}

// Sub-cabinets.

CHxCab CHxCab::GetCab(const char* key) const {
    if (!cab_ || !key) return Borrow(nullptr);
    return Borrow(Call(kLineGetCab, [&] { return Hx<E::GetCabProc>(E::kGetCab)(cab_, key); }));
}
CHxCab CHxCab::GetCab(int32_t index) const {
    return GetCab(IndexKey(index));
}

void CHxCab::PutCab(const char* key, TarvCab sub) {
    if (!key) return;
    Call(kLinePutCab, [&] {
        if (!cab_) Own(NewCab());
        Hx<E::PutCabProc>(E::kPutCab)(cab_, key, sub);
    });
}
void CHxCab::PutCab(int32_t index, TarvCab sub) {
    PutCab(IndexKey(index), sub);
}

void CHxCab::DetachCab(const char* key, CHxCab& out) {
    Call(kLineDetachCab, [&] {
        TarvCab sub = Hx<E::DetachCabProc>(E::kDetachCab)(cab_, key);
        TarvCab old = out.cab_;
        bool owned = out.owned_;
        out.cab_ = nullptr;
        if (old && owned) DestroyCab(old);
        out.Own(sub);
    });
}

// Paths.

void CHxCab::GetPathName(const char* key, CHxPathName& out, uint32_t flag) const {
    out.Set(nullptr, nullptr);
    if (!key || !cab_ || !HasKey(key)) return;
    switch (GetType(key)) {
    case kTarvCabCab: {
        void* fs = nullptr;
        void* path = nullptr;
        TarvCab cab = cab_;
        Call(kLineGetPathName, [&] {
            HostEntry<TarvCabTool::GetPathNameProc>(gCoreToolHFT, TarvCabTool::kGetPathName)(
                cab, key, &fs, &path, flag);
        });
        out.Attach(static_cast<TarvPath>(path), static_cast<TarvFileSys>(fs));
        return;
    }
    case kTarvCabString:
        out.SetFromString(GetString(key), true);
        return;
    case kTarvCabText: {
        out.SetFromText(GetTextRef(key), true);
        return;
    }
    default:
        return;
    }
}

namespace {
void StorePath(TarvCab cab, const char* key, TarvFileSys fs, TarvPath path) {
    Hx<E::PutPathNameProc>(E::kPutPathName)(cab, key, const_cast<TarvFileSysRec*>(fs), path);
}
} // namespace

void CHxCab::PutPathName(const char* key, const CHxPathName& path) {
    if (!key) return;
    EnsureCab();
    TarvCab cab = cab_;
    if (path.IsEmpty()) {
        Call(kLinePutPathName, [&] { RemoveHostKey(cab, key); });
        return;
    }
    TarvPath copy = path.GetCopy();
    TarvFileSys fs = path.FileSys();
    try {
        Call(kLinePutPathName, [&] { StorePath(cab, key, fs, copy); });
    } catch (...) {
        CHxPathName giveBack;
        giveBack.Attach(copy, fs); // released here
        throw;
    }
}

void CHxCab::PutPathNameAdopt(const char* key, CHxPathName& path) {
    if (!key) return;
    EnsureCab();
    TarvCab cab = cab_;
    TarvFileSys fs = path.FileSys();
    TarvPath own = path.Detach();
    if (!own) {
        Call(kLinePutPathNameAdopt, [&] { RemoveHostKey(cab, key); });
        return;
    }
    try {
        Call(kLinePutPathNameAdopt, [&] { StorePath(cab, key, fs, own); });
    } catch (...) {
        path.Attach(own, fs); // still the caller's
        throw;
    }
}
