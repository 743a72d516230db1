#include "osutil/PrivateFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace osutil {

std::string MakePrivateFolder(const std::string& parent, const std::string& prefix) {
    std::string tmpl = parent + "/" + prefix + "XXXXXX";
    if (!mkdtemp(tmpl.data())) return ""; // mkdtemp makes it with mode 0700
    return tmpl;
}

int CreateExclusive(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    // The mode asked for, whatever the process's umask left of it.
    int err = fchmod(fd, 0600) == 0 ? 0 : errno;
    close(fd);
    return err;
}

namespace {

// The folder that fd is, still named path (not removed or replaced since it was opened).
bool StillNamed(int fd, const std::string& path) {
    struct stat held, named;
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
           held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

} // namespace

int MakeLockedPrivateFolder(const std::string& parent, const std::string& prefix,
                            std::string& path) {
    // Another process's sweep may take a folder in the moment before it is locked: then a
    // new one is made.
    for (int attempt = 0; attempt < 8; ++attempt) {
        path = MakePrivateFolder(parent, prefix);
        if (path.empty()) return -1;
        int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path)) return fd;
        close(fd);
    }
    path.clear();
    errno = EAGAIN;
    return -1;
}

void RemoveAbandonedFolders(const std::string& parent, const std::string& prefix) {
    DIR* dir = opendir(parent.c_str());
    if (!dir) return;
    const uid_t me = geteuid();
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        const std::string path = parent + "/" + name;
        // Removed while it is locked here, so that no new owner can take it meanwhile.
        if (fstat(fd, &st) == 0 && st.st_uid == me && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            StillNamed(fd, path)) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
        close(fd);
    }
    closedir(dir);
}

} // namespace osutil
