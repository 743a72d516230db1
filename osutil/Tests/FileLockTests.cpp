// The lock between processes: another holder waits while it is held and gets it once it is let
// go; shared locks admit each other and no exclusive one; nested locks of one process hold at
// once; the lock file is private; a lock that cannot be taken holds nothing and says why.
#include "osutil/FileLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether another open file description gets the lock at once.
bool OthersGetIt(const std::string& lockPath, int how = LOCK_EX) {
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool got = flock(fd, how | LOCK_NB) == 0;
    ::close(fd);
    return got;
}

std::string MakeFolder(const char* name) {
    const std::string folder = (std::filesystem::temp_directory_path() /
                                (name + std::to_string(getpid())))
                                   .string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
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
    EXPECT_FALSE(osutil::FileLock("").Held());
    std::filesystem::remove_all(folder);
}

TEST(FileLock, SharedAdmitsSharedAndNestedLocksHoldAtOnce) {
    const std::string folder = MakeFolder("file-lock-shared-");
    const std::string lock = folder + "/.store.lock";
    {
        osutil::FileLock reader(lock, osutil::FileLock::kShared);
        ASSERT_TRUE(reader.Held());
        EXPECT_TRUE(OthersGetIt(lock, LOCK_SH));
        EXPECT_FALSE(OthersGetIt(lock, LOCK_EX));
        {
            // A change inside a read of the same process: the lock becomes exclusive.
            osutil::FileLock writer(lock);
            ASSERT_TRUE(writer.Held());
            EXPECT_FALSE(OthersGetIt(lock, LOCK_SH));
            osutil::FileLock again(lock);
            EXPECT_TRUE(again.Held());
        }
        EXPECT_FALSE(OthersGetIt(lock, LOCK_SH)); // held until the last lock goes
    }
    EXPECT_TRUE(OthersGetIt(lock));
    std::filesystem::remove_all(folder);
}

// A lock path that holds no lock file: the lock is refused, naming the file and the cause.
TEST(FileLock, RefusalsNameTheFileAndTheCause) {
    const std::string folder = MakeFolder("file-lock-refused-");
    ASSERT_EQ(mkdir((folder + "/folder.lock").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((folder + "/fifo.lock").c_str(), 0600), 0);
    ASSERT_EQ(symlink("elsewhere", (folder + "/link.lock").c_str()), 0);
    const struct {
        std::string path;
        int err;
        const char* cause;
    } rows[] = {
        {folder + "/no/such/folder.lock", ENOENT, "No such file or directory"},
        {folder + "/folder.lock", EISDIR, "Is a directory"},
        {folder + "/fifo.lock", ENOTSUP, "it is not a regular file"},
        {folder + "/link.lock", ELOOP, "Too many levels of symbolic links"},
    };
    for (const auto& row : rows) {
        osutil::FileLock lock(row.path, osutil::FileLock::kShared);
        EXPECT_FALSE(lock.Held()) << row.path;
        EXPECT_EQ(lock.Error(), row.err) << row.path;
        EXPECT_EQ(lock.Message(),
                  "the lock " + row.path + " could not be taken: " + row.cause);
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/elsewhere"));
    std::filesystem::remove_all(folder);
}

} // namespace
