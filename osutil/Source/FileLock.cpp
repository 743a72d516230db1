/*
 * Takes advisory flock locks on lock files, with one descriptor per path shared by the FileLock
 * objects of the process. A table behind one mutex keeps each path's descriptor, holder count and
 * strength. The constructor joins an existing entry or opens and locks a new one, and the
 * destructor of the last holder closes the descriptor. Objects for the same path in one process
 * therefore do not exclude each other, only other processes.
 */
#include "osutil/FileLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace osutil {
namespace {

struct Holder {
    int fd = -1;
    int count = 0;
    bool exclusive = false;
};

std::mutex& Guard() {
    static std::mutex m;
    return m;
}

std::map<std::string, Holder>& Holders() {
    static std::map<std::string, Holder> held;
    return held;
}

int Take(int fd, bool exclusive) {
    // A signal handler can end the wait with EINTR, so the wait is taken up again.
    while (flock(fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// The lock file, opened without following a link and without blocking on a pipe; a regular
// file only.  The descriptor, or minus the errno.
int OpenLockFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return -errno;
    struct stat st {};
    const int err = fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : ENOTSUP;
    if (err == 0) return fd;
    ::close(fd);
    return -err;
}

} // namespace

std::string LockFailure(const std::string& path, int err) {
    const std::string cause = err == ENOTSUP ? "it is not a regular file" : std::strerror(err);
    return "the lock " + path + " could not be taken: " + cause;
}

FileLock::FileLock(const std::string& lockPath, Mode mode) : path_(lockPath) {
    if (lockPath.empty()) {
        error_ = ENOENT;
        return;
    }
    const bool exclusive = mode == kExclusive;
    // Held from the lookup to the insert, so that two threads cannot both open the same path:
    // flock treats two separately opened descriptors as rivals even within one process.
    std::lock_guard<std::mutex> guard(Guard());
    auto it = Holders().find(lockPath);
    if (it != Holders().end()) {
        Holder& h = it->second;
        // A shared entry is raised on its own descriptor and then stays exclusive until its last
        // holder goes, even if the one that asked for it goes first.
        if (exclusive && !h.exclusive) {
            if ((error_ = Take(h.fd, true)) != 0) return;
            h.exclusive = true;
        }
        ++h.count;
        held_ = true;
        return;
    }
    const int fd = OpenLockFile(lockPath);
    if (fd < 0) {
        error_ = -fd;
        return;
    }
    if ((error_ = Take(fd, exclusive)) != 0) {
        ::close(fd);
        return;
    }
    Holders()[lockPath] = Holder{fd, 1, exclusive};
    held_ = true;
}

FileLock::~FileLock() {
    if (!held_) return;
    std::lock_guard<std::mutex> guard(Guard());
    auto it = Holders().find(path_);
    // With two holders the first destructor takes the count from 2 to 1 and returns; the second
    // reaches 0 and closes the descriptor, which lets the lock go.
    if (it == Holders().end() || --it->second.count > 0) return;
    ::close(it->second.fd);
    Holders().erase(it);
}

std::string FileLock::Message() const {
    return held_ ? std::string() : LockFailure(path_, error_);
}

} // namespace osutil
