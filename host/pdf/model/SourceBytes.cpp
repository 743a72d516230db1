// Source bytes in memory and over a read-only mapping of a file.
//
// A file is mapped rather than read with positioned reads through a cache: the lexer and parser
// work on one contiguous view of the file, and a mapping gives them that without copying what
// they read. A file cut shorter under the mapping would raise SIGBUS on the pages it lost; the
// guard (SourceBytesGuard.h) turns those into pages of zeros and a mark that the document checks
// where it hands out what it read. A file rewritten in place is seen by its length and
// modification time. Its change time is no sign: a file replaced by a rename, or whose last
// link is removed, gets a new one, yet the mapping and the open file keep the bytes read.
#include "SourceBytes.h"

#include "Object.h"
#include "SourceBytesGuard.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarv::pdf {

struct SourceBytes::MappedFile {
    int fd = -1;
    void* base = nullptr;
    size_t length = 0;
    int slot = -1;
    std::string name;
    mutable struct stat at {}; // the file as it was mapped (or last grown by its document)

    ~MappedFile() {
        guard::Release(slot);
        if (base) munmap(base, length);
        if (fd >= 0) close(fd);
    }
};

namespace {

bool SameState(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

[[noreturn]] void CannotRead(const std::string& name, int err) {
    Fail(kErrRead, (name.empty() ? std::string("the file") : name) + " cannot be read (" +
                       std::to_string(err) + ")");
}

// What a file that cannot be mapped holds: as many bytes as it says it has, from its start.
std::string ReadAll(int fd, size_t size, const std::string& name) {
    std::string bytes(size, '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) CannotRead(name, errno);
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

constexpr size_t kWindow = size_t(8) << 20;

} // namespace

SourcePtr SourceBytes::Of(std::shared_ptr<const std::string> bytes) {
    std::shared_ptr<SourceBytes> s(new SourceBytes);
    s->str_ = std::move(bytes);
    return s;
}

SourcePtr SourceBytes::Of(std::string bytes) {
    return Of(std::make_shared<const std::string>(std::move(bytes)));
}

SourcePtr SourceBytes::Prefix(const SourcePtr& whole, size_t n) {
    std::shared_ptr<SourceBytes> s(new SourceBytes(*whole));
    s->limit_ = std::min(n, whole->size());
    return s;
}

SourcePtr SourceBytes::Map(int fd, std::string name) {
    auto file = std::make_shared<MappedFile>();
    file->name = std::move(name);
    if (fstat(fd, &file->at) != 0) CannotRead(file->name, errno);
    const size_t size = static_cast<size_t>(std::max<off_t>(file->at.st_size, 0));
    if (!S_ISREG(file->at.st_mode) || size == 0) return Of(ReadAll(fd, size, file->name));
    file->fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (file->fd < 0) CannotRead(file->name, errno);
    void* base = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file->fd, 0);
    if (base == MAP_FAILED) return Of(ReadAll(fd, size, file->name));
    file->base = base;
    file->length = size;
    file->slot = guard::Claim(base, size);
    if (file->slot < 0) return Of(ReadAll(fd, size, file->name)); // too many files mapped
    std::shared_ptr<SourceBytes> s(new SourceBytes);
    s->base_ = static_cast<const char*>(base);
    s->length_ = size;
    s->file_ = std::move(file);
    return s;
}

SourcePtr SourceBytes::MapFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) CannotRead(path, errno);
    try {
        SourcePtr s = Map(fd, path);
        close(fd);
        return s;
    } catch (...) {
        close(fd);
        throw;
    }
}

int SourceBytes::Fd() const {
    return file_ ? file_->fd : -1;
}

const std::string& SourceBytes::Name() const {
    static const std::string kNone;
    return file_ ? file_->name : kNone;
}

bool SourceBytes::Damaged() const {
    return file_ && guard::Faulted(file_->slot);
}

bool SourceBytes::Changed() const {
    if (!file_) return false;
    if (Damaged()) return true;
    struct stat now;
    return fstat(file_->fd, &now) != 0 || !SameState(now, file_->at);
}

void SourceBytes::Check() const {
    if (Changed()) FailChanged();
}

bool SourceBytes::SameFile(const SourceBytes& other) const {
    return file_ && other.file_ && file_->at.st_dev == other.file_->at.st_dev &&
           file_->at.st_ino == other.file_->at.st_ino;
}

void SourceBytes::Appended() const {
    struct stat now;
    if (file_ && !Damaged() && fstat(file_->fd, &now) == 0 &&
        static_cast<size_t>(now.st_size) >= file_->length)
        file_->at = now;
}

void SourceBytes::FailChanged() const {
    Fail(kErrChanged, (file_ ? file_->name : std::string("the file")) +
                          " changed while it was read");
}

void SourceBytes::LetGo(std::string_view part) const {
    const std::string_view all = View();
    if (!file_ || part.size() < (size_t(1) << 20) || part.data() < all.data() ||
        part.data() + part.size() > all.data() + all.size())
        return;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(part.data()) + page - 1) & ~(page - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(part.data() + part.size()) & ~(page - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

void SourceBytes::Windows(size_t from, size_t to, size_t overlap,
                          const std::function<void(size_t, std::string_view, size_t)>& f) const {
    const std::string_view all = View();
    to = std::min(to, all.size());
    const bool paged = file_ && all.size() > kWindow; // a small file is simply read
    const size_t window = paged ? kWindow : all.size();
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    auto pageOf = [&](size_t at) {
        return reinterpret_cast<uintptr_t>(all.data() + at) & ~(page - 1);
    };
    for (size_t at = from; at < to;) {
        const size_t own = std::min(window, to - at);
        const std::string_view w = all.substr(at, own + overlap);
#ifdef MADV_POPULATE_READ
        if (paged &&
            madvise(reinterpret_cast<void*>(pageOf(at)),
                    reinterpret_cast<uintptr_t>(w.data() + w.size()) - pageOf(at),
                    MADV_POPULATE_READ) != 0 &&
            errno == EFAULT)
            guard::MarkFaulted(file_->slot); // a page is gone: reading it reads zeros
#endif
        f(at, w, own);
        // Whole pages only: the last one may hold bytes of the window after.
        if (paged && pageOf(at + own) > pageOf(at))
            madvise(reinterpret_cast<void*>(pageOf(at)), pageOf(at + own) - pageOf(at),
                    MADV_DONTNEED);
        at += own;
    }
}

} // namespace tarv::pdf
