// An exclusive lock between processes, for a read, change and replace of a file under it: held
// on the lock file at the path given (made 0600 when missing) from construction to destruction.
// A lock file that cannot be made (a folder that cannot be written) holds nothing; Held says so.
#pragma once
#include <string>

namespace osutil {

class FileLock {
public:
    explicit FileLock(const std::string& lockPath);
    ~FileLock(); // closing the lock file lets the lock go
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace osutil
