// The file entries of "TarvSupport": open, close, position, length, read and write, and the
// mode bits callers keep on an open file.
#include "FileSystem.h"

#include "core/Host.h"

#include <osutil/FileError.h>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace tarv::host::fs {
namespace {

[[noreturn]] void Fail(int32_t code) {
    Host::Get().Raise(static_cast<uint32_t>(code));
}

// A failed change of the file: a replacing file keeps its path as it was.
[[noreturn]] void FailWrite(TarvFileRec& f, int err) {
    WriteFailed(f, osutil::FileErrorOf(err));
    Fail(osutil::FileErrorOf(err));
}

int32_t Open(TarvFileSys fs, TarvPath path, int32_t mode, TarvFile* file) {
    if (!file) BadHandle();
    *file = nullptr;
    if (!path) BadHandle();
    const TarvPathRec& rec = PathRec(path);
    if (const ForeignFileSys* f = ForeignOf(fs ? fs : rec.fs)) return f->open(path, mode, file);
    return OpenFile(fs ? fs : rec.fs, rec.path, mode, file);
}

int32_t Close(TarvFile file) {
    if (const ForeignFileSys* f = ForeignOwnerOf(file)) return f->close(file);
    return CloseFile(file);
}

off_t Length(const TarvFileRec& f) {
    struct stat st;
    if (fstat(f.fd, &st) != 0) Fail(osutil::FileErrorOf(errno));
    return st.st_size;
}

void Seek(TarvFile file, int32_t position) {
    TarvFileRec& f = FileRec(file);
    if (position < 0 || position > Length(f)) Fail(kTarvFileErrPosition);
    if (lseek(f.fd, position, SEEK_SET) < 0) FailWrite(f, errno);
}

void SetLength(TarvFile file, int32_t length) {
    TarvFileRec& f = FileRec(file);
    if (length < 0) BadHandle();
    if (!(f.mode & kTarvFileWrite)) Fail(kTarvFileErrBadFile);
    if (ftruncate(f.fd, length) != 0) FailWrite(f, errno);
}

int32_t GetLength(TarvFile file) {
    off_t n = Length(FileRec(file));
    if (n > INT32_MAX) Fail(kTarvFileErrTooLarge);
    return static_cast<int32_t>(n);
}

int32_t Read(TarvFile file, void* buffer, int32_t count) {
    if (const ForeignFileSys* foreign = ForeignOwnerOf(file)) return foreign->read(file, buffer, count);
    TarvFileRec& f = FileRec(file);
    if (count < 0 || (count > 0 && !buffer)) BadHandle();
    if (!(f.mode & kTarvFileRead)) Fail(kTarvFileErrBadFile);
    int32_t done = 0;
    while (done < count) {
        ssize_t n =
            read(f.fd, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(osutil::FileErrorOf(errno));
        if (n == 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t Write(TarvFile file, const void* buffer, int32_t count) {
    if (const ForeignFileSys* foreign = ForeignOwnerOf(file))
        return foreign->write(file, buffer, count);
    TarvFileRec& f = FileRec(file);
    if (count < 0 || (count > 0 && !buffer)) BadHandle();
    if (!(f.mode & kTarvFileWrite)) Fail(kTarvFileErrBadFile);
    if (Host::Get().ShortensWrites() && count > 0) count /= 2;
    int32_t done = 0;
    while (done < count) {
        ssize_t n =
            write(f.fd, static_cast<const char*>(buffer) + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A short count tells the caller; a replacing file is spoilt either way.
            int err = n < 0 ? errno : ENOSPC;
            if (done == 0) FailWrite(f, err);
            WriteFailed(f, osutil::FileErrorOf(err));
            break;
        }
        done += static_cast<int32_t>(n);
    }
    return done;
}

TarvPath FilePath(TarvFile file) {
    TarvFileRec& f = FileRec(file);
    return NewPath(f.fs, f.path);
}

TarvFileSys FileFileSys(TarvFile file) {
    return FileRec(file).fs;
}

uint16_t SetMode(TarvFile file, uint16_t bits, uint16_t mask) {
    TarvFileRec& f = FileRec(file);
    const uint16_t before = f.modeBits;
    f.modeBits = static_cast<uint16_t>((before & ~mask) | (bits & mask));
    return before;
}

void Install(Host& h) {
    using namespace TarvFiles;
    const char* t = "TarvSupport";
    h.Define<&Open>(t, kOpen);
    h.Define<&Close>(t, kClose);
    h.Define<&Seek>(t, kSeek);
    h.Define<&SetLength>(t, kSetLength);
    h.Define<&GetLength>(t, kGetLength);
    h.Define<&Read>(t, kRead);
    h.Define<&Write>(t, kWrite);
    h.Define<&FilePath>(t, kFilePath);
    h.Define<&FileFileSys>(t, kFileFileSys);
    h.Define<&SetMode>(t, kSetMode);
}

const HostModule module("TarvSupport files", &Install);

} // namespace
} // namespace tarv::host::fs
