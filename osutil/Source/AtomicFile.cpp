#include "osutil/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace osutil {

namespace {

constexpr const char kTempTail[] = "XXXXXX";
constexpr size_t kTailLength = sizeof kTempTail - 1;
// A named temporary file that is empty and this young may be a writer's that has not locked
// it yet.
constexpr time_t kUnlockedGrace = 60;

std::atomic<bool> gUnnamed{true};

// The start of the name of a temporary file beside the target: "." name ".new-".
std::string TempPrefix(const std::string& target) {
    size_t slash = target.rfind('/');
    return "." + (slash == std::string::npos ? target : target.substr(slash + 1)) + ".new-";
}

bool IsTempName(std::string_view name, const std::string& prefix) {
    return name.size() == prefix.size() + kTailLength && name.substr(0, prefix.size()) == prefix;
}

// A fresh name of the temporary-file pattern of target.
std::string TempName(const std::string& target) {
    static const char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[kTailLength];
    size_t got = 0;
    while (got < sizeof random) {
        ssize_t n = getrandom(random + got, sizeof random - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    std::string name = FolderOf(target) + "/" + TempPrefix(target);
    static std::atomic<unsigned> counter{0};
    const unsigned salt = counter++ * 2654435761u ^ static_cast<unsigned>(getpid());
    for (size_t i = 0; i < kTailLength; ++i)
        name += kLetters[(random[i] ^ (salt >> (i * 5))) % (sizeof kLetters - 1)];
    return name;
}

// Makes a name for an inode under a fresh temporary name; 0 or the errno.
int LinkFresh(const std::string& from, const std::string& target, std::string& linked) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TempName(target);
        if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            linked = std::move(name);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// An unnamed file in folder (O_TMPFILE), reachable by its /proc/self/fd path so that it can
// be linked in later; -1 where the file system or the process cannot do that.
int OpenUnnamed(const std::string& folder, mode_t bits, std::string& path) {
    if (!gUnnamed) return -1;
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, bits);
    if (fd < 0) return -1;
    path = "/proc/self/fd/" + std::to_string(fd);
    if (access(path.c_str(), F_OK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int OpenNamed(const std::string& target, mode_t bits, std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TempName(target);
        int fd = open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, bits);
        if (fd >= 0) {
            path = std::move(name);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// Removes the temporary files of target whose writers are gone: a writer keeps its file
// locked for as long as it lives.  Best effort; a failure leaves the file.
void RemoveGoneWriters(const std::string& target) {
    const std::string folder = FolderOf(target), prefix = TempPrefix(target);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        if (!IsTempName(entry->d_name, prefix)) continue;
        int fd = openat(dirfd(dir), entry->d_name,
                        O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) continue;
        struct stat st, named;
        const bool gone = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                          !(st.st_size == 0 && now - st.st_ctime < kUnlockedGrace) &&
                          flock(fd, LOCK_EX | LOCK_NB) == 0;
        // Still the file that was judged, and removed while it is locked.
        if (gone && fstatat(dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_ino == st.st_ino && named.st_dev == st.st_dev)
            unlinkat(dirfd(dir), entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

} // namespace

void SetUnnamedTemporaries(bool allowed) {
    gUnnamed = allowed;
}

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
    RemoveGoneWriters(target_);
    // A new document is made as any program makes a file (0666 less the umask, or what the
    // folder's default ACL says); a replaced one keeps its bits; anything else gets mode
    // exactly, and never more than 0600 before it does.  A link at the target is replaced,
    // not its target: the new file is a new one, whatever the link pointed at.
    struct stat old;
    const bool replaced =
        keepMode_ && lstat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const bool asCreated = keepMode_ && !replaced;
    const mode_t made = asCreated ? 0666 : 0600;
    std::string path;
    int fd = OpenUnnamed(FolderOf(target_), made, path);
    unnamed_ = fd >= 0;
    if (fd < 0) fd = OpenNamed(target_, made, path);
    if (fd < 0) return Fail("create", errno);
    fd_ = fd;
    temp_ = std::move(path);
    int err = flock(fd_, LOCK_EX) == 0 ? 0 : errno;
    if (!err && !asCreated && fchmod(fd_, replaced ? old.st_mode & 07777 : mode_) != 0)
        err = errno;
    if (err) {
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

// The thread that hands the file's settled bytes to the disk, as far as it is asked to:
// handing a large run of pages over waits for the disk's queue, which its caller does not.
struct AtomicFile::Flusher {
    explicit Flusher(int fd) : thread([this, fd] { Run(fd); }) {}
    ~Flusher() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_one();
        thread.join();
    }
    void Ask(off_t upTo) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            asked = std::max(asked, upTo);
        }
        wake.notify_one();
    }

private:
    void Run(int fd) {
        off_t done = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || asked > done; });
            if (stop) return;
            const off_t from = done, upTo = asked;
            lock.unlock();
            // Advice only: a failure shows again in Commit's flush.
            sync_file_range(fd, from, upTo - from, SYNC_FILE_RANGE_WRITE);
            lock.lock();
            done = upTo;
        }
    }
    std::mutex mutex;
    std::condition_variable wake;
    off_t asked = 0;
    bool stop = false;
    std::thread thread; // last: it starts once the rest is made
};

void AtomicFile::StartFlush(off_t upTo) {
    const off_t page = sysconf(_SC_PAGESIZE);
    const off_t whole = page > 0 ? upTo / page * page : 0;
    if (fd_ < 0 || whole <= 0) return;
    if (!flusher_) flusher_ = std::make_unique<Flusher>(fd_);
    flusher_->Ask(whole);
}

void AtomicFile::EndFlush() {
    flusher_.reset();
}

int AtomicFile::Commit() {
    EndFlush();
    if (fd_ < 0) return Fail("write", EBADF);
    int err = fsync(fd_) == 0 ? 0 : Fail("flush", errno);
    // The file keeps its lock until it has its final name, so that no other writer takes a
    // named temporary file of a live writer for a leftover.
    std::string named = unnamed_ ? std::string() : temp_;
    if (!err && unnamed_ && (err = LinkFresh(temp_, target_, named)) != 0) Fail("link", err);
    if (!err && rename(named.c_str(), target_.c_str()) != 0) err = Fail("rename", errno);
    if (err && !named.empty()) unlink(named.c_str());
    const int fd = fd_;
    fd_ = -1;
    temp_.clear();
    if (close(fd) != 0 && !err) err = Fail("close", errno);
    if (err) return err;
    err = SyncFolder(FolderOf(target_));
    return err ? Fail("sync folder", err) : 0;
}

void AtomicFile::Abandon() {
    EndFlush();
    if (fd_ >= 0) {
        if (!unnamed_ && !temp_.empty()) unlink(temp_.c_str()); // while it is still locked
        close(fd_);
    }
    fd_ = -1;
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
        if (!IsTempName(entry->d_name, prefix)) continue;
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
