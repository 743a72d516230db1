/*
 * Maps a whole regular file into memory for reading and hands it out as a shared object whose
 * destructor unmaps it.
 */
#include "MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarv::host::os {

std::shared_ptr<const MappedFile> MappedFile::Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* data = nullptr;
    // An empty file succeeds without a mapping, since mmap refuses length 0. The descriptor can be
    // closed afterwards because a mapping outlives it.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    (st.st_size == 0 || (data = ::mmap(nullptr, size_t(st.st_size), PROT_READ,
                                                       MAP_PRIVATE, fd, 0)) != MAP_FAILED);
    ::close(fd);
    if (!ok) return nullptr;
    return std::shared_ptr<const MappedFile>(
        new MappedFile(static_cast<const char*>(data), size_t(st.st_size)));
}

MappedFile::~MappedFile() {
    if (size_) ::munmap(const_cast<char*>(data_), size_);
}

} // namespace tarv::host::os
