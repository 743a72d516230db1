// Private folders and exclusive files: the modes asked for, and an existing file or link
// refused.
#include "osutil/PrivateFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

mode_t ModeOf(const std::string& p) {
    struct stat st {};
    lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(PrivateFile, AFolderOfItsOwnAndAFileNobodyElseMade) {
    std::string parent = std::filesystem::temp_directory_path().string();
    std::string folder = osutil::MakePrivateFolder(parent, "private-file-test-");
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(ModeOf(folder), 0700u);
    mode_t old = umask(0);
    std::string file = folder + "/a.fdf";
    EXPECT_EQ(osutil::CreateExclusive(file), 0);
    umask(old);
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(osutil::CreateExclusive(file), EEXIST);
    std::string link = folder + "/link.fdf";
    ASSERT_EQ(symlink("/nonexistent-target", link.c_str()), 0);
    EXPECT_EQ(osutil::CreateExclusive(link), EEXIST); // never followed
    EXPECT_TRUE(osutil::MakePrivateFolder(folder + "/missing", "x").empty());
    std::filesystem::remove_all(folder);
}

// A folder whose process was killed goes with the next sweep, with what it holds; one that a
// living process holds stays, and so do other names and a link.
TEST(PrivateFile, AbandonedFoldersGoAndHeldOnesStay) {
    const std::string parent = osutil::MakePrivateFolder(
        std::filesystem::temp_directory_path().string(), "abandoned-test-");
    ASSERT_FALSE(parent.empty());
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string path;
        int fd = osutil::MakeLockedPrivateFolder(parent, "held-", path);
        if (fd >= 0) osutil::CreateExclusive(path + "/secret.xml");
        char ok = fd >= 0 ? 1 : 0;
        (void)!write(pipefd[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(pipefd[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    std::string mine;
    int fd = osutil::MakeLockedPrivateFolder(parent, "held-", mine);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ModeOf(mine), 0700u);
    ASSERT_EQ(mkdir((parent + "/other-123456").c_str(), 0700), 0);
    ASSERT_EQ(symlink(mine.c_str(), (parent + "/held-linked").c_str()), 0);
    auto count = [&] {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(parent))
            n += e.path().filename().string().rfind("held-", 0) == 0;
        return n;
    };
    EXPECT_EQ(count(), 3);
    osutil::RemoveAbandonedFolders(parent, "held-");
    EXPECT_EQ(count(), 3); // both are held
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    osutil::RemoveAbandonedFolders(parent, "held-");
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(std::filesystem::is_directory(mine));
    EXPECT_TRUE(std::filesystem::is_directory(parent + "/other-123456"));
    close(fd);
    osutil::RemoveAbandonedFolders(parent, "held-");
    EXPECT_FALSE(std::filesystem::exists(mine));
    EXPECT_TRUE(std::filesystem::is_symlink(parent + "/held-linked"));
    close(pipefd[0]);
    close(pipefd[1]);
    std::filesystem::remove_all(parent);
}

} // namespace
