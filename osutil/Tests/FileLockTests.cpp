// The lock between processes: another holder waits while it is held and gets it once it is let
// go; the lock file is private; a lock file that cannot be made holds nothing.
#include "osutil/FileLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether another open file description gets the lock at once.
bool OthersGetIt(const std::string& lockPath) {
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool got = flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return got;
}

TEST(FileLock, HeldUntilItGoesAndItsFileIsPrivate) {
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("file-lock-test-" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(folder);
    const std::string lock = folder + "/.book.lock";
    {
        osutil::FileLock held(lock);
        ASSERT_TRUE(held.Held());
        EXPECT_FALSE(OthersGetIt(lock));
        struct stat st {};
        ASSERT_EQ(stat(lock.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_TRUE(OthersGetIt(lock));
    EXPECT_FALSE(osutil::FileLock(folder + "/no/such/folder.lock").Held());
    EXPECT_FALSE(osutil::FileLock("").Held());
    std::filesystem::remove_all(folder);
}

} // namespace
