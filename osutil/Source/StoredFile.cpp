/*
 * Reads a whole regular file of at most cap bytes into a SecretBytes, and puts its failures into
 * words.
 */
#include "osutil/StoredFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace osutil {

int ReadStoredFile(const std::string& path, size_t cap, SecretBytes& out) {
    out.clear();
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer; fstat then turns such a
    // file away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    int err = fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : ENOTSUP;
    if (!err && static_cast<unsigned long long>(st.st_size) > cap) err = EFBIG;
    uint8_t chunk[16384];
    while (!err) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        // Checked again because the file can grow after fstat; exactly cap bytes still pass.
        if (out.size() + static_cast<size_t>(n) > cap) err = EFBIG;
        else out.Append(chunk, static_cast<size_t>(n));
    }
    Cleanse(chunk, sizeof chunk);
    ::close(fd);
    // Bytes read before a failure are dropped, so the caller gets the whole file or nothing.
    if (err) out.clear();
    return err;
}

std::string StoredFileFailure(int err, size_t cap) {
    if (err == ENOTSUP) return "it is not a regular file";
    if (err == EFBIG) return "it is larger than " + std::to_string(cap) + " bytes";
    return std::strerror(err);
}

} // namespace osutil
