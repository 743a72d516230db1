/*
 * Records what stat says of a path, so that comparing two stamps shows whether the file was
 * changed or replaced; when stat fails, the errno and the identity of the folder are recorded
 * instead.
 */
#include "osutil/FileStamp.h"

#include <cerrno>
#include <sys/stat.h>

namespace osutil {

bool FileStamp::operator==(const FileStamp& o) const {
    return err == o.err && folderErr == o.folderErr && folderDev == o.folderDev &&
           folderIno == o.folderIno &&
           (err != 0 || (dev == o.dev && ino == o.ino && size == o.size &&
                         mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec));
}

FileStamp StampOf(const std::string& path) {
    FileStamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.size = st.st_size;
        s.mtime = st.st_mtim;
        return s;
    }
    s.err = errno;
    const size_t slash = path.rfind('/');
    // "a/b" gives "a/" and a bare "b" gives "."; keeping the slash makes "/b" give "/" and not an
    // empty path.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (::stat(folder.c_str(), &st) != 0) {
        s.folderErr = errno;
    } else {
        s.folderDev = st.st_dev;
        s.folderIno = st.st_ino;
    }
    return s;
}

} // namespace osutil
