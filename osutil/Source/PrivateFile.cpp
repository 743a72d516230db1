#include "osutil/PrivateFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace osutil {

std::string MakePrivateFolder(const std::string& parent, const std::string& prefix) {
    std::string tmpl = parent + "/" + prefix + "XXXXXX";
    if (!mkdtemp(tmpl.data())) return ""; // mkdtemp makes it with mode 0700
    return tmpl;
}

int CreateExclusive(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    // The mode asked for, whatever the process's umask left of it.
    int err = fchmod(fd, 0600) == 0 ? 0 : errno;
    close(fd);
    return err;
}

} // namespace osutil
