// The path entries of "TarvSupport": making, copying, releasing, naming and asking about paths.
#include "FileSystem.h"

#include "core/Host.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <osutil/FileError.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarv::host::fs {
namespace {

Host& H() {
    return Host::Get();
}

TarvFileSys FsOr(TarvFileSys fs) {
    if (!fs) return DiskFileSys();
    if (!IsFileSys(fs)) BadHandle();
    return fs;
}

const std::string& P(TarvPath path) {
    if (!path) BadHandle();
    return PathRec(path).path;
}

std::string TextUTF8(const void* text) {
    if (!text) BadHandle();
    return text::ToUTF8(text::Units(static_cast<TarvText>(const_cast<void*>(text))));
}

void SetText(TarvText text, const std::string& utf8) {
    if (!text) BadHandle();
    text::SetUnits(text, text::FromUTF8(utf8));
}

TarvFileSys DefaultFileSys() {
    return DiskFileSys();
}
TarvFileSys SecondFileSys() {
    return AltFileSys();
}

TarvPath CopyPath(TarvFileSys fs, TarvPath path) {
    const TarvPathRec& rec = PathRec(path);
    return NewPath(fs ? FsOr(fs) : rec.fs, rec.path);
}

void Release(TarvFileSys, TarvPath path) {
    if (path)
        if (const ForeignFileSys* f = ForeignOf(PathRec(path).fs)) f->releasePath(path);
    ReleasePath(path);
}

TarvPath InFolder(TarvFileSys fs, const void* folder, const std::string& name) {
    const std::string& base = P(static_cast<TarvPath>(const_cast<void*>(folder)));
    if (!IsItemName(name)) return nullptr;
    return NewPath(fs, JoinName(base, name));
}

TarvPath MakePath(TarvFileSys fs, TarvAtom kind, const void* data, const void* extra) {
    if (const ForeignFileSys* f = fs ? ForeignOf(fs) : nullptr) return f->makePath(kind, data, extra);
    fs = FsOr(fs);
    const char* name = H().AtomName(kind);
    if (!name || !data) return nullptr;
    std::string k = name;
    if (k == "Cstring") {
        auto* s = static_cast<const char*>(data);
        return *s ? NewPath(fs, Normalise(s)) : nullptr;
    }
    if (k == "DIPath" || k == "DIPathWithHxText") {
        std::string s =
            k == "DIPath" ? std::string(static_cast<const char*>(data)) : TextUTF8(data);
        if (s.empty() || s[0] != '/' || s.find('\0') != std::string::npos) return nullptr;
        return NewPath(fs, Normalise(s));
    }
    if (k == "FolderPathName") {
        if (!extra) return nullptr;
        return InFolder(fs, data, static_cast<const char*>(extra));
    }
    if (k == "FolderPathNameWithHxText") {
        if (!extra) return nullptr;
        return InFolder(fs, data, TextUTF8(extra));
    }
    return nullptr;
}

int32_t Props(TarvFileSys, TarvPath path, TarvItemProps* props) {
    return ItemProps(P(path), props);
}

TarvPath Parent(TarvFileSys fs, TarvPath path) {
    const TarvPathRec& rec = PathRec(path);
    std::string parent = ParentOf(rec.path);
    return parent.empty() ? nullptr : NewPath(fs ? FsOr(fs) : rec.fs, parent);
}

int32_t GetName(TarvFileSys, TarvPath path, void* buffer, int32_t size) {
    std::string name = NameOf(P(path));
    if (!buffer || size <= 0) BadHandle();
    if (name.size() + 1 > static_cast<size_t>(size)) return kTarvFileErrBadName;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return kTarvFileOK;
}

TarvPath TempPath(TarvFileSys fs, TarvPath sibling) {
    fs = FsOr(fs);
    std::string folder;
    if (sibling) {
        folder = ParentOf(P(sibling));
    } else {
        const char* tmp = std::getenv("TMPDIR");
        folder = Normalise(tmp && *tmp ? tmp : "/tmp");
    }
    std::string pattern = JoinName(folder, "tarvix-XXXXXX");
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0) return nullptr;
    close(fd);
    return NewPath(fs, buf.data());
}

char* PlatformPath(TarvFileSys, TarvPath path) {
    return text::HostCopy(P(path));
}

int32_t CreateFolder(TarvFileSys, TarvPath path, uint32_t flags) {
    return MakeFolder(P(path), flags & kTarvFolderWithParents);
}

int32_t Remove(TarvFileSys, TarvPath path) {
    const std::string& p = P(path);
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) return osutil::FileErrorOf(errno);
    int rc = S_ISDIR(st.st_mode) ? rmdir(p.c_str()) : unlink(p.c_str());
    return rc == 0 ? kTarvFileOK : osutil::FileErrorOf(errno);
}

int32_t SetTypeCreator(TarvFileSys, TarvPath path, uint32_t type, uint32_t creator) {
    const std::string& p = P(path);
    struct stat st;
    if (stat(p.c_str(), &st) != 0) return osutil::FileErrorOf(errno);
    SetTypeAndCreator(p, type, creator);
    return kTarvFileOK;
}

// Folder iteration: a snapshot of the folder's names, in byte order.
bool Fill(FolderIter& it, TarvItemProps* props, TarvPath* item) {
    if (item) *item = nullptr;
    if (it.next >= it.names.size()) return false;
    std::string path = JoinName(it.folder, it.names[it.next++]);
    if (props) ItemProps(path, props);
    if (item) *item = NewPath(it.fs, path);
    return true;
}

TarvFolderIter FolderFirst(TarvFileSys fs, TarvPath folder, TarvItemProps* props, TarvPath* item) {
    if (item) *item = nullptr;
    auto it = std::make_unique<FolderIter>();
    it->fs = FsOr(fs);
    it->folder = P(folder);
    DIR* dir = opendir(it->folder.c_str());
    if (!dir) return nullptr;
    while (dirent* e = readdir(dir)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") it->names.push_back(n);
    }
    closedir(dir);
    std::sort(it->names.begin(), it->names.end());
    if (it->names.empty()) return nullptr;
    FolderIter& ref = *it;
    TarvFolderIter handle = AddIteration(std::move(it));
    Fill(ref, props, item);
    return handle;
}

TarvBool32 FolderNext(TarvFileSys, TarvFolderIter iter, TarvItemProps* props, TarvPath* item) {
    return Fill(IterationRec(iter), props, item) ? 1 : 0;
}

void FolderEnd(TarvFileSys, TarvFolderIter iter) {
    if (iter) EndIteration(iter);
}

TarvPathForm PathForm(TarvFileSys, TarvAtom form, TarvPath path) {
    const std::string& p = P(path);
    const char* name = H().AtomName(form);
    if (!name) return nullptr;
    std::string f = name;
    if (f == "Cstring" || f == "DIPath") return AddPathForm(p);
    if (f == "POSIXPath") {
        struct stat st;
        bool folder = stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        return AddPathForm(folder && p != "/" ? p + "/" : p);
    }
    return nullptr;
}

void PathFormRelease(TarvPathForm form) {
    ReleasePathForm(form);
}
const char* PathFormTextOf(TarvPathForm form) {
    return PathFormText(form).c_str();
}

int32_t NameText(TarvFileSys, TarvPath path, TarvText text) {
    SetText(text, NameOf(P(path)));
    return kTarvFileOK;
}

int32_t DisplayText(TarvFileSys, TarvPath path, TarvText text) {
    SetText(text, P(path));
    return kTarvFileOK;
}

// The device-independent path, relative to a folder when one is given and holds the path.
int32_t DIPathText(TarvFileSys, TarvPath path, TarvPath relativeTo, TarvText text) {
    std::string p = P(path);
    if (relativeTo) {
        std::string base = P(relativeTo);
        std::string prefix = base == "/" ? "/" : base + "/";
        if (p.starts_with(prefix)) p = p.substr(prefix.size());
    }
    SetText(text, p);
    return kTarvFileOK;
}

void Install(Host& h) {
    using namespace TarvFiles;
    ResetFileSystem();
    const char* t = "TarvSupport";
    h.Define<&DefaultFileSys>(t, kDefaultFileSys);
    h.Define<&CopyPath>(t, kCopyPath);
    h.Define<&Release>(t, kReleasePath);
    h.Define<&Remove>(t, kRemove);
    h.Define<&MakePath>(t, kMakePath);
    h.Define<&Props>(t, kItemProps);
    h.Define<&FolderFirst>(t, kFolderFirst);
    h.Define<&FolderNext>(t, kFolderNext);
    h.Define<&FolderEnd>(t, kFolderEnd);
    h.Define<&Parent>(t, kParent);
    h.Define<&GetName>(t, kGetName);
    h.Define<&TempPath>(t, kTempPath);
    h.Define<&PlatformPath>(t, kPlatformPath);
    h.Define<&CreateFolder>(t, kCreateFolder);
    h.Define<&SetTypeCreator>(t, kSetTypeCreator);
    h.Define<&PathForm>(t, kPathForm);
    h.Define<&PathFormRelease>(t, kPathFormRelease);
    h.Define<&PathFormTextOf>(t, kPathFormText);
    h.Define<&NameText>(t, kNameText);
    h.Define<&DisplayText>(t, kDisplayText);
    h.Define<&DIPathText>(t, kDIPathText);
    h.Define<&SecondFileSys>(t, kAltFileSys);
}

const HostModule module("TarvSupport paths", &Install);

} // namespace
} // namespace tarv::host::fs
