/*
 * Folds errno values into the kTarvFile result codes with one switch; several causes share a code,
 * so the exact errno cannot be told from the result.
 */
#include "osutil/FileError.h"

#include <TarvFileHFT.h>

#include <cerrno>

namespace osutil {

int32_t FileErrorOf(int err) {
    switch (err) {
    case 0:
        return kTarvFileOK;
    case ENOENT:
    case ENOTDIR:
        return kTarvFileErrNotFound;
    case EACCES:
    case EPERM:
        return kTarvFileErrAccess;
    case EEXIST:
        return kTarvFileErrExists;
    case ENOSPC:
    case EDQUOT:
        return kTarvFileErrDiskFull;
    case EMFILE:
    case ENFILE:
        return kTarvFileErrTooMany;
    case EISDIR:
        return kTarvFileErrIsFolder;
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
        return kTarvFileErrBadName;
    case ENOTEMPTY:
        return kTarvFileErrNotEmpty;
    case EROFS:
    case ETXTBSY:
        return kTarvFileErrReadOnly;
    case EFBIG:
    case EOVERFLOW:
        return kTarvFileErrTooLarge;
    case EBADF:
        return kTarvFileErrBadFile;
    // Errnos without a case of their own, such as EIO and ENOMEM, end here, as would a negated
    // errno.
    default:
        return kTarvFileErrGeneral;
    }
}

} // namespace osutil
