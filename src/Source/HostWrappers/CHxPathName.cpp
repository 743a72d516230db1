#include "CHxPathName.h"

#include "CaughtFailure.h"
#include "CHxFile.h"
#include "HostFrame.h"
#include "HostStrings.h"

#include <TarvPDModelHFT.h>

#include <cstring>
#include <utility>

namespace F = TarvFiles;
namespace SF = TarvStandardFolder;
namespace T = TarvHxText;

const char* const* gPathNameExtensions = nullptr;
int32_t gPathNameExtensionCount = 0;

namespace {

const char* const kSource = "CHxPathName";

template <class P> P Sup(unsigned n) {
    return HostEntry<P>(gTarvSupportHFT, n);
}
template <class P> P Hx(unsigned n) {
    return HostEntry<P>(gHxExtraHFT, n);
}
template <class P> P View(unsigned n) {
    return HostEntry<P>(gTarvViewHFT, n);
}

void ReleaseHostPath(TarvFileSys fs, TarvPath path) {
    if (path) Sup<F::ReleasePathProc>(F::kReleasePath)(fs, path);
}
TarvPath CopyHostPath(TarvFileSys fs, TarvPath path) {
    return path ? Sup<F::CopyPathProc>(F::kCopyPath)(fs, path) : nullptr;
}
TarvPath MakePath(TarvFileSys fs, const char* kind, const void* data, const void* extra) {
    return Sup<F::MakePathProc>(F::kMakePath)(fs, HostAtom(kind), data, extra);
}
void HostFree(void* block) {
    if (block) Sup<TarvSupport::FreeProc>(TarvSupport::kFree)(block);
}
TarvText NewText() {
    return Hx<T::NewProc>(T::kNew)();
}
void DestroyText(TarvText text) {
    if (text) Hx<T::DestroyProc>(T::kDestroy)(text);
}
bool TextEmpty(TarvText text) {
    return Hx<T::IsEmptyProc>(T::kIsEmpty)(text) != 0;
}
int32_t PlatformEncoding() {
    return HostEntry<TarvPDModelText::GetPlatformEncodingProc>(
        gPDModelHFT, TarvPDModelText::kGetPlatformEncoding)();
}
TarvText TextFromPlatform(const char* bytes) {
    return Hx<T::NewFromEncodedProc>(T::kNewFromEncoded)(bytes, PlatformEncoding());
}

// A text filled by a host entry that answers a code; null when it fails.
template <class Fill> TarvText FilledText(Fill fill) {
    TarvText t = NewText();
    if (fill(t) != 0) {
        DestroyText(t);
        return nullptr;
    }
    return t;
}

} // namespace

TarvFileSys DefaultFileSys() {
    return HX_HOST_CALL(kSource, Sup<F::DefaultFileSysProc>(F::kDefaultFileSys)());
}

// Construction and ownership.

CHxPathName::CHxPathName(TarvPath path, TarvFileSys fs) {
    fs_ = fs ? fs : DefaultFileSys();
    if (path) path_ = HX_HOST_CALL(kSource, CopyHostPath(fs_, path));
}

CHxPathName::CHxPathName(const CHxPathName& other) : fs_(other.fs_) {
    if (other.path_) path_ = HX_HOST_CALL(kSource, CopyHostPath(fs_, other.path_));
}

CHxPathName::CHxPathName(const char* pathText, bool deviceIndependent) {
    SetFromString(pathText, deviceIndependent);
}

CHxPathName::CHxPathName(const CHxFile& file) {
    CHxPathName p = file.GetPathName();
    std::swap(fs_, p.fs_);
    std::swap(path_, p.path_);
}

CHxPathName::~CHxPathName() {
    // A path the host cannot release is left to it.
    if (!path_) return;
    TarvFileSys fs = fs_;
    TarvPath path = path_;
    WithHostFrame([&] { ReleaseHostPath(fs, path); }, [](uint32_t) {});
}

CHxPathName& CHxPathName::operator=(const CHxPathName& other) {
    if (this == &other) return *this;
    CHxPathName copy(other);
    std::swap(fs_, copy.fs_);
    std::swap(path_, copy.path_);
    return *this;
}

TarvFileSys CHxPathName::EnsureFileSys() {
    if (!fs_) fs_ = DefaultFileSys();
    return fs_;
}

TarvFileSys CHxPathName::UsedFileSys() const {
    return fs_ ? fs_ : DefaultFileSys();
}

void CHxPathName::Hold(TarvPath made) {
    TarvPath old = path_;
    path_ = made;
    if (old) HX_HOST_CALL(kSource, ReleaseHostPath(fs_, old));
}

void CHxPathName::Release() {
    EnsureFileSys();
    Hold(nullptr);
}

void CHxPathName::Set(TarvPath path, TarvFileSys fs) {
    Release();
    if (fs) fs_ = fs;
    if (path) path_ = HX_HOST_CALL(kSource, CopyHostPath(fs_, path));
}

void CHxPathName::Attach(TarvPath path, TarvFileSys fs) {
    Release();
    if (fs) fs_ = fs;
    path_ = path;
}

TarvPath CHxPathName::Detach() {
    return std::exchange(path_, nullptr);
}

TarvPath CHxPathName::GetCopy() const {
    if (!path_) return nullptr;
    return HX_HOST_CALL(kSource, CopyHostPath(UsedFileSys(), path_));
}

bool CHxPathName::operator==(const CHxPathName& other) const {
    if (!path_ || !other.path_) return !path_ && !other.path_;
    TarvFileSys a = UsedFileSys(), b = other.UsedFileSys();
    if (a == b) return HX_HOST_CALL(kSource, a->comparePaths(0, path_, other.path_)) > 0;
    TarvFileSys alt = HX_HOST_CALL(kSource, Sup<F::AltFileSysProc>(F::kAltFileSys)());
    TarvFileSys def = DefaultFileSys();
    // The same disk seen through the second file system: compare by device-independent path.
    const CHxPathName* onDefault = a == def && b == alt   ? this
                                   : b == def && a == alt ? &other
                                                          : nullptr;
    if (!onDefault) return false;
    const CHxPathName* onAlt = onDefault == this ? &other : this;
    return HX_HOST_CALL(kSource, [&] {
        TarvText di = FilledText([&](TarvText t) {
            return Sup<F::DIPathTextProc>(F::kDIPathText)(def, onDefault->path_, nullptr, t);
        });
        if (!di) return false;
        TarvPath made = MakePath(alt, "DIPathWithHxText", di, nullptr);
        DestroyText(di);
        if (!made) return false;
        bool same = alt->comparePaths(0, onAlt->path_, made) > 0;
        ReleaseHostPath(alt, made);
        return same;
    }());
}

// Setting from path strings and standard places.

void CHxPathName::SetFromString(const char* pathText, bool deviceIndependent) {
    Release();
    if (!pathText || !*pathText) return;
    path_ = HX_HOST_CALL(
        kSource, MakePath(fs_, deviceIndependent ? "DIPath" : "Cstring", pathText, nullptr));
}

void CHxPathName::SetFromText(TarvText text, bool deviceIndependent) {
    Release();
    if (!text) return;
    if (deviceIndependent) {
        path_ = HX_HOST_CALL(kSource, MakePath(fs_, "DIPathWithHxText", text, nullptr));
        return;
    }
    path_ = HX_HOST_CALL(kSource, [&]() -> TarvPath {
        char* bytes = Hx<T::GetEncodedProc>(T::kGetEncoded)(text, PlatformEncoding());
        TarvPath made = bytes && *bytes ? MakePath(fs_, "Cstring", bytes, nullptr) : nullptr;
        HostFree(bytes);
        return made;
    }());
}

int32_t CHxPathName::SetToStandardFolder(int32_t category, int32_t kind, bool create) {
    Release();
    TarvFileSys fs = nullptr;
    TarvPath path = nullptr;
    int32_t code = HX_HOST_CALL(
        kSource, View<SF::FolderProc>(SF::kFolder)(category, kind, create ? 1 : 0, &fs, &path));
    if (fs) fs_ = fs;
    path_ = path;
    return code;
}

int32_t CHxPathName::SetToFileInStandardFolder(int32_t category, int32_t kind, const char* name) {
    Release();
    TarvFileSys fs = nullptr;
    TarvPath path = nullptr;
    int32_t code = HX_HOST_CALL(
        kSource, View<SF::FileInFolderProc>(SF::kFileInFolder)(category, kind, name, &fs, &path));
    if (fs) fs_ = fs;
    path_ = path;
    return code;
}

int32_t CHxPathName::SetToFileInStandardFolder(int32_t kind, TarvText name) {
    Release();
    TarvFileSys fs = nullptr;
    TarvPath path = nullptr;
    int32_t code =
        HX_HOST_CALL(kSource, HostEntry<TarvUserFile::FileInUserFolderProc>(
                                  gTarvViewUserInterfaceHFT,
                                  TarvUserFile::kFileInUserFolder)(kind, name, &fs, &path));
    if (fs) fs_ = fs;
    path_ = path;
    return code;
}

bool CHxPathName::SetToTempPath() {
    return WithHostFrame(
        [&] {
            Release();
            path_ = Sup<F::TempPathProc>(F::kTempPath)(fs_, nullptr);
            return path_ != nullptr;
        },
        [](uint32_t) { return false; });
}

// Queries.

TarvText CHxPathName::GetText(int32_t kind) const {
    if (!path_ || kind < 0 || kind > 6) return nullptr;
    TarvFileSys fs = UsedFileSys();
    TarvPath path = path_;
    TarvText text = HX_HOST_CALL(kSource, [&]() -> TarvText {
        switch (kind) {
        case 0:
            return FilledText(
                [&](TarvText t) { return Sup<F::DisplayTextProc>(F::kDisplayText)(fs, path, t); });
        case 1:
        case 2:
            return FilledText([&](TarvText t) {
                return Sup<F::DIPathTextProc>(F::kDIPathText)(fs, path, nullptr, t);
            });
        case 3: {
            char* s = Sup<F::PlatformPathProc>(F::kPlatformPath)(fs, path);
            if (!s) return nullptr;
            TarvText t = TextFromPlatform(s);
            HostFree(s);
            return t;
        }
        case 4:
            return FilledText(
                [&](TarvText t) { return Sup<F::NameTextProc>(F::kNameText)(fs, path, t); });
        default: {
            TarvText base = NewText();
            char* ext = nullptr;
            int32_t n = View<SF::SplitNameTextProc>(SF::kSplitNameText)(
                fs, path, 0, gPathNameExtensionCount, gPathNameExtensions, base, &ext);
            TarvText result = nullptr;
            if (kind == 5) {
                result = n > 0 ? base : nullptr;
                if (!result) DestroyText(base);
            } else {
                DestroyText(base);
                if (n > 0 && ext) result = TextFromPlatform(ext);
            }
            HostFree(ext);
            return result;
        }
        }
    }());
    if (text && HX_HOST_CALL(kSource, TextEmpty(text))) {
        HX_HOST_CALL(kSource, DestroyText(text));
        return nullptr;
    }
    return text;
}

std::string CHxPathName::PlatformPath() const {
    if (!path_) return {};
    TarvFileSys fs = UsedFileSys();
    return HX_HOST_CALL(kSource, [&] {
        char* s = Sup<F::PlatformPathProc>(F::kPlatformPath)(fs, path_);
        std::string out = s ? std::string(s) : std::string();
        HostFree(s);
        return out;
    }());
}

std::string CHxPathName::GetName() const {
    if (!path_) return {};
    char buffer[1022];
    std::memset(buffer, 0, sizeof buffer);
    int32_t code = HX_HOST_CALL(
        kSource, Sup<F::GetNameProc>(F::kGetName)(UsedFileSys(), path_, buffer, sizeof buffer));
    buffer[sizeof buffer - 1] = '\0';
    return code == 0 ? std::string(buffer) : std::string();
}

bool CHxPathName::SplitName(char** base, char** extension) const {
    return HX_HOST_CALL(kSource, View<SF::SplitNameProc>(SF::kSplitName)(
                                     UsedFileSys(), path_, gPathNameExtensionCount, gPathNameExtensions, base,
                                     extension)) > 0;
}

bool CHxPathName::SplitName(std::string& base, std::string& extension) const {
    base.clear();
    extension.clear();
    char* b = nullptr;
    char* e = nullptr;
    bool ok = false;
    try {
        ok = SplitName(&b, &e);
    } catch (...) {
        HX_HOST_CALL(kSource, (HostFree(b), HostFree(e)));
        throw;
    }
    if (ok) {
        if (b) base = b;
        if (e) extension = e;
    }
    HX_HOST_CALL(kSource, (HostFree(b), HostFree(e)));
    return ok;
}

std::string CHxPathName::GetExtension() const {
    std::string base, extension;
    if (!SplitName(base, extension)) return {};
    return extension;
}

CHxPathName CHxPathName::GetParent() const {
    CHxPathName parent(nullptr, UsedFileSys());
    if (path_)
        parent.path_ = HX_HOST_CALL(kSource, Sup<F::ParentProc>(F::kParent)(parent.fs_, path_));
    return parent;
}

bool CHxPathName::GetItemProperties(TarvItemProps& props) const {
    if (!path_) return false;
    return HX_HOST_CALL(kSource,
                        Sup<F::ItemPropsProc>(F::kItemProps)(UsedFileSys(), path_, &props)) == 0;
}

namespace {
TarvItemProps FreshProps() {
    TarvItemProps p;
    std::memset(&p, 0, sizeof p);
    p.size = sizeof p;
    return p;
}
} // namespace

bool CHxPathName::IsFolder() const {
    TarvItemProps p = FreshProps();
    return GetItemProperties(p) && p.exists != 0 && p.type == 1;
}

bool CHxPathName::IsFile() const {
    TarvItemProps p = FreshProps();
    return GetItemProperties(p) && p.exists != 0 && p.type == 0;
}

bool CHxPathName::IsOnDiskFileSystem() const {
    if (!fs_ || !path_) return false;
    TarvFileSys fs = fs_;
    return WithHostFrame(
        [fs] {
            if (!fs->fileSysName) return true;
            TarvAtom name = fs->fileSysName();
            return name != HostAtom("EWHFileSys") && name != HostAtom("OLE");
        },
        [](uint32_t) { return false; });
}

bool CHxPathName::IsPDFOrFDF(bool checkHeader, int32_t kind) const {
    bool pdf = kind == 0 || kind == 2, fdf = kind == 1 || kind == 2;
    if (!pdf && !fdf) return false;
    std::string base, ext;
    SplitName(base, ext);
    bool match = !ext.empty() && ((pdf && HostStrCaseCmp(ext.c_str(), "pdf") == 0) ||
                                  (fdf && HostStrCaseCmp(ext.c_str(), "fdf") == 0));
    if (!checkHeader || !match) return match;
    if (!IsFile()) return false;
    unsigned char buffer[1024];
    int32_t n = HX_HOST_CALL(kSource, [&]() -> int32_t {
        TarvFile file = nullptr;
        if (Sup<F::OpenProc>(F::kOpen)(UsedFileSys(), path_, kTarvFileRead, &file) != 0 || !file)
            return 0;
        int32_t got = Sup<F::ReadProc>(F::kRead)(file, buffer, sizeof buffer);
        Sup<F::CloseProc>(F::kClose)(file);
        return got;
    }());
    for (int32_t i = 0; i < n - 5; ++i) {
        if (buffer[i] != '%' || buffer[i + 2] != 'D' || buffer[i + 3] != 'F' ||
            buffer[i + 4] != '-')
            continue;
        if ((pdf && buffer[i + 1] == 'P') || (fdf && buffer[i + 1] == 'F')) return true;
    }
    return false;
}

// Changes.

void CHxPathName::AppendName(const char* name) {
    TarvPath made = HX_HOST_CALL(kSource, MakePath(UsedFileSys(), "FolderPathName", path_, name));
    EnsureFileSys();
    Hold(made);
}

void CHxPathName::AppendName(const char* name, const char* extension) {
    if (!name) return;
    std::string item = name;
    if (extension) item.append(".").append(extension);
    AppendName(item.c_str());
}

void CHxPathName::AppendName(TarvText name, const char* extension) {
    if (!name || HX_HOST_CALL(kSource, TextEmpty(name))) return;
    TarvFileSys fs = EnsureFileSys();
    TarvPath made = HX_HOST_CALL(kSource, [&]() -> TarvPath {
        if (!extension) return MakePath(fs, "FolderPathNameWithHxText", path_, name);
        TarvText built = Hx<T::DupProc>(T::kDup)(name);
        if (extension[0] != '.') {
            TarvText dot = Hx<T::NewFromPDFTextProc>(T::kNewFromPDFText)(".");
            Hx<T::AppendProc>(T::kAppend)(built, dot);
            DestroyText(dot);
        }
        TarvText ext = TextFromPlatform(extension);
        Hx<T::AppendProc>(T::kAppend)(built, ext);
        DestroyText(ext);
        TarvPath p = MakePath(fs, "FolderPathNameWithHxText", path_, built);
        DestroyText(built);
        return p;
    }());
    Hold(made);
}

void CHxPathName::ReplaceName(const char* name, const char* extension) {
    if (!name && !extension) return;
    if (!path_) return AppendName(name, extension);
    if (IsFolder()) return AppendName(name ? name : "*", extension);
    CHxPathName parent = GetParent();
    if (!name) {
        TarvText stem = GetText(5);
        try {
            parent.AppendName(stem, extension);
        } catch (...) {
            HX_HOST_CALL(kSource, DestroyText(stem));
            throw;
        }
        HX_HOST_CALL(kSource, DestroyText(stem));
    } else if (extension) {
        parent.AppendName(name, extension);
    } else {
        TarvText ext = GetText(6);
        std::string e;
        if (ext) {
            const char* bytes = HX_HOST_CALL(
                kSource, Hx<T::GetEncodedRefProc>(T::kGetEncodedRef)(ext, PlatformEncoding()));
            if (bytes) e = bytes;
            HX_HOST_CALL(kSource, DestroyText(ext));
        }
        parent.AppendName(name, ext && !e.empty() ? e.c_str() : nullptr);
    }
    Set(parent.path_, parent.fs_);
}

void CHxPathName::ReplaceName(TarvText name, const char* extension) {
    const char* bytes = nullptr;
    if (name && !HX_HOST_CALL(kSource, TextEmpty(name)))
        bytes = HX_HOST_CALL(kSource,
                             Hx<T::GetEncodedRefProc>(T::kGetEncodedRef)(name, PlatformEncoding()));
    ReplaceName(bytes, extension);
}

bool CHxPathName::CreateFolder(int16_t flags) {
    TarvFileSys fs = UsedFileSys();
    TarvPath path = path_;
    return WithHostFrame(
        [&] {
            return Sup<F::CreateFolderProc>(F::kCreateFolder)(fs, path,
                                                              static_cast<uint16_t>(flags)) == 0;
        },
        [](uint32_t) { return false; });
}

void CHxPathName::Remove() {
    if (path_) HX_HOST_CALL(kSource, Sup<F::RemoveProc>(F::kRemove)(UsedFileSys(), path_));
}

void CHxPathName::SetTypeAndCreator(uint32_t type, uint32_t creator) {
    if (path_) Sup<F::SetTypeCreatorProc>(F::kSetTypeCreator)(UsedFileSys(), path_, type, creator);
}

// Folder enumeration.

CHxFolderIterator::CHxFolderIterator() {
    props_ = FreshProps();
}

CHxFolderIterator::~CHxFolderIterator() {
    try {
        Reset();
    } catch (...) {
        // The host keeps what it cannot end.
        LogCaughtFailure(kSource, __LINE__, "ending the folder walk");
    }
}

void CHxFolderIterator::Reset() {
    props_ = FreshProps();
    if (item_) Sup<F::ReleasePathProc>(F::kReleasePath)(fs_, item_);
    if (iter_) Sup<F::FolderEndProc>(F::kFolderEnd)(fs_, iter_);
    fs_ = nullptr;
    folder_ = nullptr;
    item_ = nullptr;
    iter_ = nullptr;
}

int32_t CHxFolderIterator::Enumerate(TarvFileSys fs, TarvPath folder, TarvFolderItemProc callback,
                                     void* data, bool recurse) {
    Reset();
    folder_ = folder;
    if (!folder) return 0;
    fs_ = fs ? fs : Sup<F::DefaultFileSysProc>(F::kDefaultFileSys)();
    iter_ = Sup<F::FolderFirstProc>(F::kFolderFirst)(fs_, folder, &props_, &item_);
    int32_t result = 0;
    bool more = iter_ != nullptr;
    while (more && item_) {
        result = callback(fs_, item_, &props_, data);
        if (result == 0 && props_.type == 1 && recurse) {
            CHxFolderIterator inner;
            result = inner.Enumerate(fs_, item_, callback, data, recurse);
            inner.Reset();
        }
        Sup<F::ReleasePathProc>(F::kReleasePath)(fs_, item_);
        item_ = nullptr;
        if (result != 0) break;
        more = Sup<F::FolderNextProc>(F::kFolderNext)(fs_, iter_, &props_, &item_) != 0;
    }
    return result;
}
