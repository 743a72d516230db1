// A lock between processes on a store, for a read, change and replace of a file under it: held
// on the lock file at the path given (made 0600 when missing) from construction to destruction,
// shared (readers) or exclusive (a change).  Within one process the lock is counted: a second
// lock of the same file while the first lives holds it at once (an exclusive one over a shared
// one makes it exclusive until the last goes), so nested uses of a store do not wait on
// themselves.  A lock that cannot be taken holds nothing; Held says so, Error gives the errno
// and Message a text naming the file and the cause, for the refusal of the change.
#pragma once
#include <string>

namespace osutil {

class FileLock {
public:
    enum Mode { kShared, kExclusive };
    explicit FileLock(const std::string& lockPath, Mode mode = kExclusive);
    ~FileLock(); // the last lock of the file in this process lets it go
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return held_; }
    int Error() const { return error_; }
    const std::string& Path() const { return path_; }
    // "the lock FILE could not be taken: CAUSE" ("" while held).
    std::string Message() const;

private:
    std::string path_;
    bool held_ = false;
    int error_ = 0;
};

// The message of a lock on path refused with err (ENOTSUP: the lock path holds no regular
// file).
std::string LockFailure(const std::string& path, int err);

} // namespace osutil
