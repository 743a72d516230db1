#include "osutil/AtomicFile.h"
#include "osutil/SecretBytes.h"

#include "FolderTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using osutiltest::Read;
using osutiltest::TempFolder;

int Entries(const std::string& folder) {
    return static_cast<int>(osutiltest::Names(folder).size());
}

TEST(AtomicFile, ReplacesWithModeAndLeavesNoTemporaryFile) {
    TempFolder dir;
    std::string path = dir.path + "/data";
    ASSERT_EQ(osutil::ReplaceFile(path, "first"), 0);
    ASSERT_EQ(osutil::ReplaceFile(path, "second", 0644), 0);
    EXPECT_EQ(Read(path), "second");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(Entries(dir.path), 1);

    chmod(path.c_str(), 0640);
    osutil::AtomicFile keep(path, 0600, true);
    ASSERT_EQ(keep.Open(), 0);
    ASSERT_EQ(keep.Write("third"), 0);
    ASSERT_EQ(keep.Commit(), 0);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A link where the file is written is replaced by a new file made as any new one: the mode the
// umask leaves, not the mode of what the link pointed at (a folder, or a file of 0755).
TEST(AtomicFile, AFileWrittenOverALinkIsANewFile) {
    TempFolder dir;
    const mode_t mask = umask(022);
    mkdir((dir.path + "/folder").c_str(), 0755);
    ASSERT_EQ(osutil::ReplaceFile(dir.path + "/tool", "#!/bin/sh\n", 0755), 0);
    for (const char* target : {"folder", "tool"}) {
        SCOPED_TRACE(target);
        const std::string path = dir.path + "/out-" + target;
        ASSERT_EQ(symlink(target, path.c_str()), 0);
        osutil::AtomicFile out(path, 0600, true);
        ASSERT_EQ(out.Open(), 0);
        ASSERT_EQ(out.Write("new"), 0);
        ASSERT_EQ(out.Commit(), 0);
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0644u);
    }
    struct stat tool;
    ASSERT_EQ(stat((dir.path + "/tool").c_str(), &tool), 0);
    EXPECT_EQ(tool.st_mode & 0777, 0755u) << "the link's old target is left as it was";
    umask(mask);
}

TEST(AtomicFile, FailuresNameTheStepAndKeepTheOldFile) {
    TempFolder dir;
    const char* step = nullptr;
    EXPECT_EQ(osutil::ReplaceFile(dir.path + "/missing/data", "x", 0600, &step), ENOENT);
    EXPECT_STREQ(step, "create");

    std::string sub = dir.path + "/folder";
    mkdir(sub.c_str(), 0700);
    EXPECT_NE(osutil::ReplaceFile(sub, "x", 0600, &step), 0);
    EXPECT_STREQ(step, "rename");
    EXPECT_EQ(Entries(dir.path), 1);

    std::string path = dir.path + "/data";
    ASSERT_EQ(osutil::ReplaceFile(path, "old"), 0);
    {
        osutil::AtomicFile abandoned(path);
        ASSERT_EQ(abandoned.Open(), 0);
        ASSERT_EQ(abandoned.Write("new"), 0);
    }
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(Entries(dir.path), 2);
}

// A writer killed at any moment leaves the old or the new content, never a mix.
TEST(AtomicFile, KilledWriterLeavesOldOrNew) {
    TempFolder dir;
    std::string path = dir.path + "/data";
    std::string a(1 << 20, 'a'), b(1 << 20, 'b');
    ASSERT_EQ(osutil::ReplaceFile(path, a), 0);
    std::mt19937 rng(7);
    for (int run = 0; run < 40; ++run) {
        pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0;; ++i)
                osutil::ReplaceFile(path, i % 2 ? a : b);
        }
        usleep(std::uniform_int_distribution<int>(100, 20000)(rng));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::string now = Read(path);
        ASSERT_TRUE(now == a || now == b) << "run " << run << ": " << now.size() << " bytes";
    }
}

// An early flush of bytes already written changes nothing of what the replace leaves: the
// bytes written after it, even over the flushed ones, are in the new file; an abandoned file
// with a flush under way leaves the old one; a flush with nothing open, or of less than a page,
// does nothing.
TEST(AtomicFile, AnEarlyFlushLeavesWhatIsWrittenAfterIt) {
    TempFolder dir;
    const std::string path = dir.path + "/data";
    const std::string big(8 << 20, 'x');
    ASSERT_EQ(osutil::ReplaceFile(path, "old"), 0);
    {
        osutil::AtomicFile abandoned(path);
        abandoned.StartFlush(1 << 20);
        ASSERT_EQ(abandoned.Open(), 0);
        ASSERT_EQ(abandoned.Write(big), 0);
        abandoned.StartFlush(static_cast<off_t>(big.size()));
    }
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(Entries(dir.path), 1);

    osutil::AtomicFile file(path, 0600, true);
    ASSERT_EQ(file.Open(), 0);
    ASSERT_EQ(file.Write(big), 0);
    file.StartFlush(100);
    file.StartFlush(static_cast<off_t>(big.size()));
    ASSERT_EQ(file.Write("tail"), 0);
    ASSERT_EQ(osutil::WriteAllAt(file.Fd(), "head", 4096), 0); // over flushed bytes
    file.StartFlush(static_cast<off_t>(big.size()));
    ASSERT_EQ(file.Commit(), 0);
    std::string want = big + "tail";
    want.replace(4096, 4, "head");
    EXPECT_TRUE(Read(path) == want);
    EXPECT_EQ(Entries(dir.path), 1);
}

TEST(SecretBytes, CopiesOwnTheirBytesAndWipeZeroesTheBuffer) {
    osutil::SecretBytes s(std::string_view("secret"));
    osutil::SecretBytes copy = s;
    copy[0] = 'S';
    EXPECT_EQ(s.View(), "secret");
    EXPECT_EQ(copy.View(), "Secret");
    s.Append("-more");
    EXPECT_EQ(s.View(), "secret-more");
    const uint8_t* p = s.data();
    size_t n = s.size();
    s.Wipe();
    EXPECT_TRUE(s.empty());
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(p[i], 0) << i; // the buffer stays allocated
}

} // namespace

namespace {

TEST(SecretBytes, GrowsShrinksAndAppendsFromItself) {
    osutil::SecretBytes s;
    for (int i = 0; i < 1000; ++i)
        s.push_back(static_cast<uint8_t>(i));
    ASSERT_EQ(s.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(s[i], static_cast<uint8_t>(i));
    s.resize(10);
    s.resize(20);
    for (size_t i = 10; i < 20; ++i)
        EXPECT_EQ(s[i], 0) << i;
    osutil::SecretBytes t(std::string_view("abc"));
    for (int i = 0; i < 6; ++i)
        t.Append(t.data(), t.size());
    EXPECT_EQ(t.size(), 3u << 6);
    EXPECT_EQ(t.View().substr(t.size() - 3), "abc");
    osutil::SecretBytes moved = std::move(t);
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(moved.size(), 3u << 6);
    t = moved;
    EXPECT_TRUE(t == moved);
}

} // namespace
