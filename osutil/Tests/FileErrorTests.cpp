// The host's file error code for each system error number the host and the plug-in meet,
// each pinned to its code of the file table; any other number is the general error.
#include "osutil/FileError.h"

#include <TarvFileHFT.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

TEST(FileError, EachSystemErrorHasItsHostCode) {
    const struct {
        int err;
        int32_t code;
    } cases[] = {
        {0, kTarvFileOK},
        {ENOENT, kTarvFileErrNotFound},
        {ENOTDIR, kTarvFileErrNotFound},
        {EACCES, kTarvFileErrAccess},
        {EPERM, kTarvFileErrAccess},
        {EEXIST, kTarvFileErrExists},
        {ENOSPC, kTarvFileErrDiskFull},
        {EDQUOT, kTarvFileErrDiskFull},
        {EMFILE, kTarvFileErrTooMany},
        {ENFILE, kTarvFileErrTooMany},
        {EISDIR, kTarvFileErrIsFolder},
        {ENAMETOOLONG, kTarvFileErrBadName},
        {EINVAL, kTarvFileErrBadName},
        {ELOOP, kTarvFileErrBadName},
        {ENOTEMPTY, kTarvFileErrNotEmpty},
        {EROFS, kTarvFileErrReadOnly},
        {ETXTBSY, kTarvFileErrReadOnly},
        {EFBIG, kTarvFileErrTooLarge},
        {EOVERFLOW, kTarvFileErrTooLarge},
        {EBADF, kTarvFileErrBadFile},
        {EIO, kTarvFileErrGeneral},
        {EXDEV, kTarvFileErrGeneral},
        {-1, kTarvFileErrGeneral},
    };
    for (const auto& c : cases)
        EXPECT_EQ(osutil::FileErrorOf(c.err), c.code) << c.err << " " << std::strerror(c.err);
}

} // namespace
