#include "osutil/PrivateFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/random.h>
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

// The folder at path, opened and locked by this process while it is still the folder named
// path (another process's sweep may take it in the moment before the lock); -1 otherwise.
int LockFolder(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path)) return fd;
    close(fd);
    return -1;
}

} // namespace

int MakeLockedPrivateFolder(const std::string& parent, const std::string& prefix,
                            std::string& path) {
    // Another process's sweep may take a folder in the moment before it is locked: then a
    // new one is made.
    for (int attempt = 0; attempt < 8; ++attempt) {
        path = MakePrivateFolder(parent, prefix);
        if (path.empty()) return -1;
        if (int fd = LockFolder(path); fd >= 0) return fd;
    }
    path.clear();
    errno = EAGAIN;
    return -1;
}

namespace {

// Removes path, a folder named prefix and six characters, when this user owns it and no living
// process holds it locked; false when it is still there.
bool RemoveIfAbandoned(int at, const std::string& name, const std::string& path, uid_t me) {
    int fd = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    struct stat st;
    bool gone = false;
    // Removed while it is locked here, so that no new owner can take it meanwhile.
    if (fstat(fd, &st) == 0 && st.st_uid == me && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        StillNamed(fd, path)) {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        gone = !ec;
    }
    close(fd);
    return gone;
}

bool NamedByPrefix(const std::string& name, const std::string& prefix) {
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void RemoveAbandonedFolders(const std::string& parent, const std::string& prefix) {
    DIR* dir = opendir(parent.c_str());
    if (!dir) return;
    const uid_t me = geteuid();
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (NamedByPrefix(name, prefix)) RemoveIfAbandoned(dirfd(dir), name, parent + "/" + name, me);
    }
    closedir(dir);
}

bool NoteFolder(const std::string& registry, const std::string& path) {
    return symlink(path.c_str(), (registry + "/" + BaseName(path)).c_str()) == 0;
}

void ForgetFolder(const std::string& registry, const std::string& path) {
    unlink((registry + "/" + BaseName(path)).c_str());
}

int MakeLockedNotedFolder(const std::string& parent, const std::string& prefix,
                          const std::string& registry, std::string& path) {
    static const char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 64; ++attempt) {
        unsigned char random[6];
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
        std::string name = prefix;
        for (unsigned char r : random)
            name += kChars[r % (sizeof kChars - 1)];
        path = parent + "/" + name;
        // The note comes first: a run killed at any later moment leaves a folder the sweep finds
        // (or a note of none, which the sweep drops).
        if (!NoteFolder(registry, path)) {
            if (errno == EEXIST) continue;
            path.clear();
            return -1;
        }
        if (mkdir(path.c_str(), 0700) != 0) {
            const int err = errno;
            ForgetFolder(registry, path);
            if (err == EEXIST) continue;
            path.clear();
            errno = err;
            return -1;
        }
        if (int fd = LockFolder(path); fd >= 0) {
            // A sweep that ran between the note and the folder dropped the note as one of no
            // folder: note it again now that no sweep can take the folder.
            if (NoteFolder(registry, path) || errno == EEXIST) return fd;
            const int err = errno;
            close(fd);
            rmdir(path.c_str());
            path.clear();
            errno = err;
            return -1;
        }
        // Another process's sweep took it before the lock.
        ForgetFolder(registry, path);
    }
    path.clear();
    errno = EAGAIN;
    return -1;
}

void RemoveAbandonedNotedFolders(const std::string& registry, const std::string& prefix) {
    DIR* dir = opendir(registry.c_str());
    if (!dir) return;
    const uid_t me = geteuid();
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!NamedByPrefix(name, prefix)) continue;
        const std::string note = registry + "/" + name;
        char target[4096];
        const ssize_t n = readlink(note.c_str(), target, sizeof target - 1);
        if (n <= 0) continue; // not a note
        const std::string path(target, static_cast<size_t>(n));
        // A note names a folder of its own name; anything else is no note of ours.
        if (path.front() != '/' || BaseName(path) != name) continue;
        if (RemoveIfAbandoned(AT_FDCWD, path, path, me)) unlink(note.c_str());
    }
    closedir(dir);
}

} // namespace osutil
