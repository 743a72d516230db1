#include "osutil/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace osutil {

namespace {

constexpr const char kTempTail[] = "XXXXXX";

// The start of the name of a temporary file beside the target: "." name ".new-".
std::string TempPrefix(const std::string& target) {
    size_t slash = target.rfind('/');
    return "." + (slash == std::string::npos ? target : target.substr(slash + 1)) + ".new-";
}

} // namespace

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int SyncFolder(const std::string& folder) {
    int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return errno;
    int err = fsync(dfd) == 0 ? 0 : errno;
    if (close(dfd) != 0 && !err) err = errno;
    return err;
}

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

size_t CopyInKernel(int from, off_t offset, size_t count, int to) {
    size_t done = 0;
    while (done < count) {
        loff_t in = static_cast<loff_t>(offset) + static_cast<loff_t>(done);
        ssize_t n = copy_file_range(from, &in, to, nullptr, count - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

int CopyToEnd(int from, off_t offset, int to) {
    struct stat st;
    if (fstat(from, &st) != 0) return errno;
    if (st.st_size > offset)
        offset += static_cast<off_t>(
            CopyInKernel(from, offset, static_cast<size_t>(st.st_size - offset), to));
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = pread(from, buf.data(), buf.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (int err = WriteAll(to, std::string_view(buf.data(), static_cast<size_t>(n))))
            return err;
        offset += n;
    }
}

AtomicFile::AtomicFile(std::string target, mode_t mode, bool keepMode)
    : target_(std::move(target)), mode_(mode), keepMode_(keepMode) {}

AtomicFile::~AtomicFile() {
    Abandon();
}

int AtomicFile::Fail(const char* step, int err) {
    step_ = step;
    return err;
}

int AtomicFile::Open() {
    Abandon();
    std::string tmpl = FolderOf(target_) + "/" + TempPrefix(target_) + kTempTail;
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return Fail("create", errno);
    fd_ = fd;
    temp_ = name.data();
    mode_t bits = mode_;
    struct stat old;
    if (keepMode_ && stat(target_.c_str(), &old) == 0) bits = old.st_mode & 07777;
    if (fchmod(fd_, bits) != 0) {
        int err = errno;
        Abandon();
        return Fail("create", err);
    }
    return 0;
}

int AtomicFile::Write(std::string_view bytes) {
    if (fd_ < 0) return Fail("write", EBADF);
    int err = WriteAll(fd_, bytes);
    return err ? Fail("write", err) : 0;
}

int AtomicFile::Commit() {
    if (fd_ < 0) return Fail("write", EBADF);
    int err = 0;
    if (fsync(fd_) != 0) err = Fail("flush", errno);
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 && !err) err = Fail("close", errno);
    if (!err && rename(temp_.c_str(), target_.c_str()) != 0) err = Fail("rename", errno);
    if (err) {
        unlink(temp_.c_str());
        temp_.clear();
        return err;
    }
    temp_.clear();
    err = SyncFolder(FolderOf(target_));
    return err ? Fail("sync folder", err) : 0;
}

void AtomicFile::Abandon() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

int RemoveLeftovers(const std::string& path) {
    const std::string folder = FolderOf(path), prefix = TempPrefix(path);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return errno;
    int err = 0;
    bool removed = false;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) {
            if (errno) err = errno;
            break;
        }
        std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + sizeof kTempTail - 1 ||
            name.substr(0, prefix.size()) != prefix)
            continue;
        if (unlinkat(dirfd(dir), entry->d_name, 0) == 0)
            removed = true;
        else if (errno != ENOENT)
            err = errno;
    }
    if (closedir(dir) != 0 && !err) err = errno;
    if (!err && removed) err = SyncFolder(folder);
    return err;
}

int ReplaceFile(const std::string& path, std::string_view bytes, mode_t mode,
                const char** failedStep) {
    AtomicFile file(path, mode);
    int err = file.Open();
    if (!err) err = file.Write(bytes);
    if (!err) err = file.Commit();
    if (failedStep) *failedStep = err ? file.FailedStep() : nullptr;
    return err;
}

} // namespace osutil
