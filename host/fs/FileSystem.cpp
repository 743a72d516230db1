#include "FileSystem.h"

#include "core/Host.h"

#include <osutil/FileError.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

struct TarvFolderIterRec {};
struct TarvPathFormRec {
    std::string text;
};

namespace tarv::host::fs {
namespace {

int32_t CompareDisk(uint32_t, TarvPath a, TarvPath b);
TarvAtom DiskName() {
    return Host::Get().Atom("TarvDiskFileSys");
}
TarvAtom AltName() {
    return Host::Get().Atom("TarvAltFileSys");
}
TarvAtom EmbeddedName() {
    return Host::Get().Atom("EWHFileSys");
}

TarvFileSysRec MakeRec(TarvFileSysNameProc name) {
    TarvFileSysRec r{};
    r.size = sizeof(TarvFileSysRec);
    r.comparePaths = &CompareDisk;
    r.fileSysName = name;
    return r;
}

const TarvFileSysRec kDisk = MakeRec(&DiskName);
const TarvFileSysRec kAlt = MakeRec(&AltName);
const TarvFileSysRec kEmbedded = MakeRec(&EmbeddedName);

struct State {
    std::unordered_map<TarvPath, std::unique_ptr<TarvPathRec>> paths;
    std::unordered_map<TarvFile, std::unique_ptr<TarvFileRec>> files;
    std::unordered_map<TarvStream, std::unique_ptr<TarvStreamRec>> streams;
    std::unordered_map<TarvFolderIter, std::unique_ptr<FolderIter>> iters;
    std::unordered_map<TarvPathForm, std::unique_ptr<TarvPathFormRec>> forms;
    std::map<std::string, std::pair<uint32_t, uint32_t>> typeCreator;
};

State& S() {
    static State s;
    return s;
}

// Same item: equal paths, or both exist and are the same file.
int32_t CompareDisk(uint32_t, TarvPath a, TarvPath b) {
    const std::string& pa = PathRec(a).path;
    const std::string& pb = PathRec(b).path;
    if (pa == pb) return 1;
    struct stat sa, sb;
    if (stat(pa.c_str(), &sa) == 0 && stat(pb.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino ? 1 : 0;
    return 0;
}

} // namespace

TarvFileSys DiskFileSys() {
    return &kDisk;
}
TarvFileSys AltFileSys() {
    return &kAlt;
}
TarvFileSys EmbeddedFileSys() {
    return &kEmbedded;
}
namespace {
std::vector<std::pair<TarvFileSys, const ForeignFileSys*>>& Foreigners() {
    static std::vector<std::pair<TarvFileSys, const ForeignFileSys*>> list;
    return list;
}
} // namespace

void AddForeignFileSys(TarvFileSys fs, const ForeignFileSys* procs) {
    for (auto& f : Foreigners())
        if (f.first == fs) {
            f.second = procs;
            return;
        }
    Foreigners().emplace_back(fs, procs);
}

const ForeignFileSys* ForeignOf(TarvFileSys fs) {
    for (auto& f : Foreigners())
        if (f.first == fs) return f.second;
    return nullptr;
}

const ForeignFileSys* ForeignOwnerOf(TarvFile file) {
    for (auto& f : Foreigners())
        if (f.second->ownsFile(file)) return f.second;
    return nullptr;
}

bool IsFileSys(TarvFileSys fs) {
    return fs == &kDisk || fs == &kAlt || fs == &kEmbedded || ForeignOf(fs) != nullptr;
}

void BadHandle() {
    Host::Get().Raise(kTarvErrFileParameter);
}

int ReportFailure(const char* what, const std::string& path, const char* step, int err) {
    std::fprintf(stderr, "tarvix host: cannot %s %s: %s: %s\n", what, path.c_str(), step,
                 std::strerror(err));
    return err;
}

std::string Normalise(const std::string& path) {
    std::string in = path;
    if (in.empty() || in[0] != '/') {
        char buf[4096];
        std::string cwd = getcwd(buf, sizeof buf) ? buf : "/";
        in = cwd + "/" + in;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < in.size()) {
        size_t j = in.find('/', i);
        if (j == std::string::npos) j = in.size();
        std::string part = in.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        i = j + 1;
    }
    std::string out;
    for (auto& p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

bool IsItemName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string JoinName(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (path == "/" || slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

TarvPath NewPath(TarvFileSys fs, std::string absolute) {
    auto rec =
        std::make_unique<TarvPathRec>(TarvPathRec{fs ? fs : DiskFileSys(), std::move(absolute)});
    TarvPath handle = rec.get();
    S().paths.emplace(handle, std::move(rec));
    return handle;
}

const TarvPathRec& PathRec(TarvPath path) {
    auto it = S().paths.find(path);
    if (it == S().paths.end()) BadHandle();
    return *it->second;
}

void ReleasePath(TarvPath path) {
    if (!path) return;
    if (!S().paths.erase(path)) BadHandle();
}

TarvFileRec& FileRec(TarvFile file) {
    auto it = S().files.find(file);
    if (it == S().files.end()) BadHandle();
    return *it->second;
}

bool IsOpenFile(TarvFile file, uint64_t id) {
    auto it = S().files.find(file);
    return it != S().files.end() && it->second->id == id;
}

namespace {

bool Replaces(int32_t mode) {
    return (mode & kTarvFileWrite) && (mode & kTarvFileCreate) && !(mode & kTarvFileRead);
}

// Opens path as the host's files are opened: only regular files (a folder, a pipe or a device
// is refused; a pipe would block).  Answers the descriptor, or minus a file error code.
int OpenRegular(const std::string& path, int flags) {
    int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) return -osutil::FileErrorOf(errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        bool folder = S_ISDIR(st.st_mode);
        close(fd);
        return -(folder ? kTarvFileErrIsFolder : kTarvFileErrBadName);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A temporary file beside path (beside the file a link names) that starts with path's
// content and is positioned at its start.  The old file must be one the caller may write.
// A private file (a store) is made 0600 at path itself: a link there is replaced, not
// followed, and lends it no content.
int32_t OpenReplacing(const std::string& path, bool isPrivate,
                      std::unique_ptr<osutil::AtomicFile>& out) {
    std::string target = path;
    int old = OpenRegular(path, O_RDWR | (isPrivate ? O_NOFOLLOW : 0));
    struct stat st;
    if (old == -kTarvFileErrBadName && isPrivate && lstat(path.c_str(), &st) == 0 &&
        S_ISLNK(st.st_mode))
        old = -kTarvFileErrNotFound;
    if (old < 0 && old != -kTarvFileErrNotFound) return -old;
    if (old >= 0 && !isPrivate) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            target = real;
            free(real);
        }
    }
    auto file = std::make_unique<osutil::AtomicFile>(target, 0600, !isPrivate);
    int err = file->Open();
    if (!err && old >= 0) err = osutil::CopyToEnd(old, 0, file->Fd());
    if (!err && lseek(file->Fd(), 0, SEEK_SET) < 0) err = errno;
    if (old >= 0) close(old);
    if (err) return osutil::FileErrorOf(err);
    out = std::move(file);
    return kTarvFileOK;
}

} // namespace

int32_t OpenFile(TarvFileSys fs, const std::string& path, int32_t mode, TarvFile* out) {
    *out = nullptr;
    bool read = mode & kTarvFileRead, write = mode & kTarvFileWrite;
    if (!read && !write) return kTarvFileErrBadFile;
    if ((mode & kTarvFileCreate) && !write) return kTarvFileErrBadFile;
    auto rec = std::make_unique<TarvFileRec>();
    rec->uncaughtAtOpen = std::uncaught_exceptions();
    if (Replaces(mode)) {
        if (int32_t rc = OpenReplacing(path, mode & kTarvFilePrivate, rec->replacing)) return rc;
        rec->fd = rec->replacing->Fd();
    } else {
        int flags = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
        if (mode & kTarvFileCreate) flags |= O_CREAT;
        rec->fd = OpenRegular(path, flags);
        if (rec->fd < 0) return -rec->fd;
    }
    static uint64_t lastId = 0;
    rec->id = ++lastId;
    rec->mode = mode;
    rec->fs = fs ? fs : DiskFileSys();
    rec->path = path;
    TarvFile handle = rec.get();
    S().files.emplace(handle, std::move(rec));
    *out = handle;
    return kTarvFileOK;
}

void WriteFailed(TarvFileRec& file, int32_t code) {
    if (file.replacing && !file.failed) file.failed = code ? code : kTarvFileErrWrite;
}

int32_t CloseFile(TarvFile file) {
    auto it = S().files.find(file);
    if (it == S().files.end()) BadHandle();
    std::unique_ptr<TarvFileRec> rec = std::move(it->second);
    S().files.erase(it);
    if (!rec->replacing) return close(rec->fd) == 0 ? kTarvFileOK : osutil::FileErrorOf(errno);
    if (rec->failed || std::uncaught_exceptions() > rec->uncaughtAtOpen) {
        rec->replacing->Abandon();
        return rec->failed ? rec->failed : kTarvFileErrWrite;
    }
    if (int err = rec->replacing->Commit()) {
        ReportFailure("replace", rec->path, rec->replacing->FailedStep(), err);
        Host::Get().Raise(static_cast<uint32_t>(osutil::FileErrorOf(err)));
    }
    return kTarvFileOK;
}

TarvStream AddStream(std::unique_ptr<TarvStreamRec> stream) {
    TarvStream handle = stream.get();
    S().streams.emplace(handle, std::move(stream));
    return handle;
}

TarvStreamRec& StreamRec(TarvStream stream) {
    auto it = S().streams.find(stream);
    if (it == S().streams.end()) BadHandle();
    return *it->second;
}

void CloseStream(TarvStream stream) {
    auto it = S().streams.find(stream);
    if (it == S().streams.end()) BadHandle();
    auto rec = std::move(it->second);
    S().streams.erase(it);
}

std::string ProfileRoot() {
    if (const char* home = std::getenv("TARVIX_HOME"); home && *home) return Normalise(home);
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return Normalise(std::string(xdg) + "/tarvix");
    const char* home = std::getenv("HOME");
    return Normalise(std::string(home && *home ? home : "/") + "/.config/tarvix");
}

int32_t MakeFolder(const std::string& path, bool parents) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? kTarvFileOK : kTarvFileErrExists;
    if (parents) {
        std::string parent = ParentOf(path);
        if (!parent.empty() && parent != path) {
            if (int32_t rc = MakeFolder(parent, true)) return rc;
        }
    }
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return osutil::FileErrorOf(errno);
    return kTarvFileOK;
}

std::optional<std::pair<uint32_t, uint32_t>> TypeAndCreator(const std::string& path) {
    auto it = S().typeCreator.find(path);
    if (it == S().typeCreator.end()) return std::nullopt;
    return it->second;
}

void SetTypeAndCreator(const std::string& path, uint32_t type, uint32_t creator) {
    S().typeCreator[path] = {type, creator};
}

size_t LivePaths() {
    return S().paths.size();
}
size_t LiveFiles() {
    return S().files.size();
}
size_t LiveStreams() {
    return S().streams.size();
}
size_t LiveIterations() {
    return S().iters.size();
}

void ResetFileSystem() {
    State& s = S();
    s.streams.clear();
    for (auto& [handle, rec] : s.files)
        if (!rec->replacing) close(rec->fd); // a replacing file is abandoned as it goes
    s.files.clear();
    s.paths.clear();
    s.iters.clear();
    s.forms.clear();
    s.typeCreator.clear();
}

TarvFolderIter AddIteration(std::unique_ptr<FolderIter> iter) {
    auto handle = reinterpret_cast<TarvFolderIter>(iter.get());
    S().iters.emplace(handle, std::move(iter));
    return handle;
}

FolderIter& IterationRec(TarvFolderIter iter) {
    auto it = S().iters.find(iter);
    if (it == S().iters.end()) BadHandle();
    return *it->second;
}

void EndIteration(TarvFolderIter iter) {
    if (!S().iters.erase(iter)) BadHandle();
}

TarvPathForm AddPathForm(std::string text) {
    auto rec = std::make_unique<TarvPathFormRec>(TarvPathFormRec{std::move(text)});
    TarvPathForm handle = rec.get();
    S().forms.emplace(handle, std::move(rec));
    return handle;
}

const std::string& PathFormText(TarvPathForm form) {
    auto it = S().forms.find(form);
    if (it == S().forms.end()) BadHandle();
    return it->second->text;
}

void ReleasePathForm(TarvPathForm form) {
    if (form && !S().forms.erase(form)) BadHandle();
}

int32_t ItemProps(const std::string& path, TarvItemProps* props) {
    if (!props || props->size < offsetof(TarvItemProps, flags)) BadHandle();
    TarvItemProps p{};
    p.size = props->size;
    struct stat st;
    int32_t rc = kTarvFileOK;
    if (stat(path.c_str(), &st) == 0) {
        p.exists = 1;
        p.type = S_ISREG(st.st_mode) ? 0 : S_ISDIR(st.st_mode) ? 1 : 2;
        if (access(path.c_str(), W_OK) != 0) p.flags |= kTarvItemReadOnly;
        if (NameOf(path).starts_with(".")) p.flags |= kTarvItemHidden;
        p.length = S_ISREG(st.st_mode) ? st.st_size : 0;
        p.modified = st.st_mtime;
        p.created = st.st_ctime;
    } else {
        rc = osutil::FileErrorOf(errno);
    }
    std::memcpy(props, &p, std::min<size_t>(props->size, sizeof p));
    return rc;
}

} // namespace tarv::host::fs
