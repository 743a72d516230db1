// Writing whole byte runs to files, and copying the bytes of one file into another in the
// cheapest way the file systems offer: shared blocks, then a copy inside the kernel, then a
// buffer.
#pragma once
#include <cstddef>
#include <functional>
#include <string_view>
#include <sys/types.h>

namespace osutil {

// Writes all of bytes to fd, retrying on EINTR and short writes; 0 or the errno.
int WriteAll(int fd, std::string_view bytes);

// Writes all of bytes to fd at offset, leaving fd's position alone; 0 or the errno.
int WriteAllAt(int fd, std::string_view bytes, off_t offset);

// Copies up to count bytes of from, starting at offset, to the position of to inside the
// kernel (copy_file_range).  Answers the bytes copied: fewer than count where the kernel
// stops (no such copy between these files, a failure, or the end of from), and the caller
// writes the rest its own way, where a real failure shows again.
size_t CopyInKernel(int from, off_t offset, size_t count, int to);

// Copies from, from offset to its end, to the position of to: inside the kernel where it can,
// else through a buffer.  0 or the errno of the read or write that failed.
int CopyToEnd(int from, off_t offset, int to);

// How WriteCopy put its first bytes in.
enum class CopyWay {
    kShared,     // a reflink of the whole of from (FICLONE): no byte read or written
    kInKernel,   // copy_file_range
    kBuffered,   // read from from, written from a buffer
    kFromMemory, // written from bytes themselves
};

// Writes bytes to the position of to, where from (when not -1) is a file that holds the same
// bytes at offset.  When to is empty, offset 0 and from exactly as long as bytes, to is first
// made to share from's blocks; else the bytes are copied inside the kernel, else read from
// from through a buffer; only what from cannot give (from -1, or a file now shorter) is
// written from bytes, so that bytes that are a mapping of from are not touched.  to is left
// positioned after the bytes.  copied, when given, hears how many of the bytes are in after
// each step of a few MiB (for a caller that sends them on to the disk meanwhile).  0 or the
// errno of the step that failed.
int WriteCopy(int to, std::string_view bytes, int from, off_t offset, CopyWay* way = nullptr,
              const std::function<void(size_t)>& copied = {});

} // namespace osutil
