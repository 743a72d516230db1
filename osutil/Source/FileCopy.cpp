#include "osutil/FileCopy.h"

#include <algorithm>
#include <cerrno>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace osutil {

namespace {

constexpr size_t kBuffer = 1 << 20;
// A copy inside the kernel goes in steps of this many bytes, each one told to the caller.
constexpr size_t kStep = 32 << 20;

// Makes the empty file `to` share all blocks of from, when from holds exactly count bytes and
// the file system can; to is then positioned at its end.
bool ShareAll(int from, size_t count, int to) {
    struct stat src, dst;
    if (count == 0 || fstat(from, &src) != 0 || !S_ISREG(src.st_mode) ||
        static_cast<size_t>(src.st_size) != count || fstat(to, &dst) != 0 ||
        !S_ISREG(dst.st_mode) || dst.st_size != 0 || lseek(to, 0, SEEK_CUR) != 0)
        return false;
    if (ioctl(to, FICLONE, from) != 0) return false;
    if (lseek(to, static_cast<off_t>(count), SEEK_SET) == static_cast<off_t>(count)) return true;
    // to's position cannot follow the shared blocks: they are let go (to is still at 0, and
    // the copy that follows writes the same bytes over them should this fail too).
    [[maybe_unused]] int ignored = ftruncate(to, 0);
    return false;
}

} // namespace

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

int WriteAllAt(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        ssize_t n = pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += n;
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

int WriteCopy(int to, std::string_view bytes, int from, off_t offset, CopyWay* way,
              const std::function<void(size_t)>& copied) {
    CopyWay first = CopyWay::kFromMemory;
    size_t done = 0;
    auto advance = [&](size_t n, CopyWay by) {
        if (done == 0) first = by;
        done += n;
        if (copied) copied(done);
    };
    if (from >= 0 && offset == 0 && ShareAll(from, bytes.size(), to))
        advance(bytes.size(), CopyWay::kShared);
    while (from >= 0 && done < bytes.size()) {
        const size_t step = std::min(kStep, bytes.size() - done);
        const size_t n = CopyInKernel(from, offset + static_cast<off_t>(done), step, to);
        if (n) advance(n, CopyWay::kInKernel);
        if (n < step) break; // the kernel stops here: the rest another way
    }
    if (from >= 0 && done < bytes.size()) {
        std::vector<char> buf(std::min(kBuffer, bytes.size() - done));
        while (done < bytes.size()) {
            ssize_t n = pread(from, buf.data(), std::min(buf.size(), bytes.size() - done),
                              offset + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break; // from is shorter now, or unreadable: bytes give the rest
            if (int err = WriteAll(to, std::string_view(buf.data(), static_cast<size_t>(n))))
                return err;
            advance(static_cast<size_t>(n), CopyWay::kBuffered);
        }
    }
    if (way) *way = first;
    return WriteAll(to, bytes.substr(done));
}

} // namespace osutil
