// Which file a path named when a copy of it was read: a copy kept in memory serves again only
// while the path names the same file, of the same size and time, in the same folder.
#pragma once
#include <string>
#include <sys/types.h>
#include <time.h>

namespace osutil {

struct FileStamp {
    int err = 0; // of the file's stat: ENOENT and the like
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    // The folder: a copy of a file that is not there holds only while its folder stays.
    int folderErr = 0;
    dev_t folderDev = 0;
    ino_t folderIno = 0;

    bool operator==(const FileStamp& o) const;
};

FileStamp StampOf(const std::string& path);

} // namespace osutil
