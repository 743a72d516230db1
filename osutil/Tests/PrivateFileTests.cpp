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

// A child process that holds a locked folder under parent named "held-" and six characters,
// with a file in it, noted in notes when notes is not empty; -1 when it could not.  The caller
// kills it.
pid_t ChildHoldingAFolder(const std::string& parent, const std::string& notes) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        std::string path;
        int fd = notes.empty() ? osutil::MakeLockedPrivateFolder(parent, "held-", path)
                               : osutil::MakeLockedNotedFolder(parent, "held-", notes, path);
        const bool held = fd >= 0 &&
                          osutil::CreateExclusive(path + "/secret.xml") == 0;
        char ok = held ? 1 : 0;
        (void)!write(pipefd[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    const bool ready = child > 0 && read(pipefd[0], &ok, 1) == 1 && ok == 1;
    close(pipefd[0]);
    close(pipefd[1]);
    if (ready) return child;
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return -1;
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
    const pid_t child = ChildHoldingAFolder(parent, "");
    ASSERT_GT(child, 0);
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
    std::filesystem::remove_all(parent);
}

} // namespace

// The sweep over notes finds a killed process's folder without reading its parent: the folder
// goes with its note, a held one stays noted, a note whose folder is gone goes, and a note that
// names a folder of another name (or a file that is no note) is left alone.
TEST(PrivateFile, NotedFoldersOfKilledProcessesGo) {
    const std::string temp = std::filesystem::temp_directory_path().string();
    const std::string parent = osutil::MakePrivateFolder(temp, "noted-test-");
    const std::string notes = osutil::MakePrivateFolder(temp, "notes-test-");
    ASSERT_FALSE(parent.empty());
    ASSERT_FALSE(notes.empty());
    const pid_t child = ChildHoldingAFolder(parent, notes);
    ASSERT_GT(child, 0);
    std::string mine;
    int fd = osutil::MakeLockedPrivateFolder(parent, "held-", mine);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(osutil::NoteFolder(notes, mine));
    ASSERT_EQ(mkdir((parent + "/held-000000").c_str(), 0700), 0);
    ASSERT_EQ(symlink((parent + "/held-000000").c_str(), (notes + "/held-111111").c_str()), 0);
    ASSERT_EQ(symlink((parent + "/held-gone00").c_str(), (notes + "/held-gone00").c_str()), 0);
    ASSERT_EQ(mkdir((notes + "/held-plains").c_str(), 0700), 0);
    const auto count = [](const std::string& folder) {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(folder))
            n += e.path().filename().string().rfind("held-", 0) == 0;
        return n;
    };
    EXPECT_EQ(count(parent), 3);
    EXPECT_EQ(count(notes), 5);
    osutil::RemoveAbandonedNotedFolders(notes, "held-");
    EXPECT_EQ(count(parent), 3); // both noted ones are held
    EXPECT_EQ(count(notes), 4);  // the note of a gone folder went
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    osutil::RemoveAbandonedNotedFolders(notes, "held-");
    EXPECT_EQ(count(parent), 2);
    EXPECT_EQ(count(notes), 3);
    EXPECT_TRUE(std::filesystem::is_directory(mine));
    EXPECT_TRUE(std::filesystem::is_directory(parent + "/held-000000"));
    close(fd);
    osutil::ForgetFolder(notes, mine);
    EXPECT_EQ(count(notes), 2);
    std::filesystem::remove_all(parent);
    std::filesystem::remove_all(notes);
}

// A noted folder is private, named by its note, and held: the sweep leaves it until its
// descriptor is closed. Without a place for the note, no folder is made.
TEST(PrivateFile, ANotedFolderIsNotedHeldAndPrivate) {
    const std::string temp = std::filesystem::temp_directory_path().string();
    const std::string parent = osutil::MakePrivateFolder(temp, "noted-test-");
    const std::string notes = osutil::MakePrivateFolder(temp, "notes-test-");
    ASSERT_FALSE(parent.empty());
    ASSERT_FALSE(notes.empty());
    const mode_t old = umask(0);
    std::string path;
    const int fd = osutil::MakeLockedNotedFolder(parent, "held-", notes, path);
    umask(old);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ModeOf(path), 0700u);
    const std::string name = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(name.size(), std::string("held-").size() + 6);
    EXPECT_EQ(std::filesystem::read_symlink(notes + "/" + name).string(), path);
    osutil::RemoveAbandonedNotedFolders(notes, "held-");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    close(fd);
    osutil::RemoveAbandonedNotedFolders(notes, "held-");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_empty(notes));
    std::string none;
    EXPECT_LT(osutil::MakeLockedNotedFolder(parent, "held-", notes + "/missing", none), 0);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(std::filesystem::is_empty(parent));
    std::filesystem::remove_all(parent);
    std::filesystem::remove_all(notes);
}
