// The temporary file of a replace: unnamed where the file system allows it, named and locked
// where it does not; what a killed writer leaves and what the next writer clears; the
// permission bits of documents and of other files.
#include "osutil/AtomicFile.h"

#include "FolderTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Folder : osutiltest::TempFolder {
    std::set<std::string> Names() const { return osutiltest::Names(path); }
};
using osutiltest::Read;

mode_t Bits(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Each case runs with unnamed temporary files (the default) and with named ones.
class Temporaries : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { osutil::SetUnnamedTemporaries(GetParam()); }
    void TearDown() override { osutil::SetUnnamedTemporaries(true); }
    bool Unnamed() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Both, Temporaries, testing::Bool(),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

TEST_P(Temporaries, TheTemporaryFileOpensByItsPathAndIsNamedOnlyWhenNamesAreNeeded) {
    Folder dir;
    const std::string path = dir.path + "/doc.pdf";
    ASSERT_EQ(osutil::ReplaceFile(path, "old"), 0);
    osutil::AtomicFile file(path);
    ASSERT_EQ(file.Open(), 0);
    ASSERT_EQ(file.Write("new content"), 0);
    EXPECT_EQ(Read(file.TempPath()), "new content");
    EXPECT_EQ(dir.Names().size(), Unnamed() ? 1u : 2u);
    EXPECT_EQ(file.TempPath().rfind("/proc/self/fd/", 0) == 0, Unnamed());
    EXPECT_EQ(Read(path), "old");
    ASSERT_EQ(file.Commit(), 0);
    EXPECT_EQ(Read(path), "new content");
    EXPECT_EQ(dir.Names(), std::set<std::string>{"doc.pdf"});
    // Over a missing target too, and a second replace at once after.
    const std::string fresh = dir.path + "/fresh";
    ASSERT_EQ(osutil::ReplaceFile(fresh, "1"), 0);
    ASSERT_EQ(osutil::ReplaceFile(fresh, "2"), 0);
    EXPECT_EQ(Read(fresh), "2");
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"doc.pdf", "fresh"}));
}

// Writers killed while they write: with unnamed files nothing is left; named files are left,
// and the next replace of the target removes them, but not the file of a writer still alive.
TEST_P(Temporaries, KilledWritersLeaveNothingOnceTheNextWriterHasRun) {
    Folder dir;
    const std::string path = dir.path + "/doc.pdf";
    ASSERT_EQ(osutil::ReplaceFile(path, "old"), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::vector<pid_t> writers;
    for (int i = 0; i < 3; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            osutil::AtomicFile file(path);
            if (file.Open() != 0 || file.Write(std::string(100000, 'x')) != 0) _exit(1);
            (void)!write(ready[1], "r", 1);
            pause();
            _exit(0);
        }
        writers.push_back(pid);
    }
    for (size_t i = 0; i < writers.size(); ++i) {
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
    }
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(dir.Names().size(), Unnamed() ? 1u : 4u);
    // Two die; one lives on through the next replace.
    for (size_t i = 0; i < 2; ++i) {
        kill(writers[i], SIGKILL);
        waitpid(writers[i], nullptr, 0);
    }
    EXPECT_EQ(dir.Names().size(), Unnamed() ? 1u : 4u);
    // An empty temporary file this young may be a writer's that has not locked it yet.
    const std::string young = dir.path + "/.doc.pdf.new-young1";
    close(open(young.c_str(), O_CREAT | O_WRONLY, 0600));
    ASSERT_EQ(osutil::ReplaceFile(path, "new"), 0);
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(dir.Names().size(), Unnamed() ? 2u : 3u) << "the living writer's and the young file";
    EXPECT_TRUE(dir.Names().count(".doc.pdf.new-young1"));
    kill(writers[2], SIGKILL);
    waitpid(writers[2], nullptr, 0);
    unlink(young.c_str());
    ASSERT_EQ(osutil::ReplaceFile(path, "newer"), 0);
    EXPECT_EQ(dir.Names(), std::set<std::string>{"doc.pdf"});
}

// Failures remove the temporary file at once: a rename over a folder, an abandoned writer.
TEST_P(Temporaries, AFailedReplaceLeavesNoTemporaryFile) {
    Folder dir;
    const std::string sub = dir.path + "/folder";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    const char* step = nullptr;
    EXPECT_EQ(osutil::ReplaceFile(sub, "x", 0600, &step), EISDIR);
    EXPECT_STREQ(step, "rename");
    EXPECT_EQ(dir.Names(), std::set<std::string>{"folder"});
    {
        osutil::AtomicFile abandoned(dir.path + "/data");
        ASSERT_EQ(abandoned.Open(), 0);
        ASSERT_EQ(abandoned.Write("never"), 0);
    }
    EXPECT_EQ(dir.Names(), std::set<std::string>{"folder"});
}

// mode is exact, whatever the umask; a document (keepMode) keeps a replaced file's bits and
// is otherwise made as cp makes a file, under the umask.
TEST_P(Temporaries, PermissionBitsFollowWhatTheCallerAsksFor) {
    struct Case {
        const char* what;
        mode_t umask, mode;
        bool document;
        int existing; // bits of the file replaced, or -1
        mode_t want;
    };
    const Case cases[] = {
        {"secret, umask 022", 022, 0600, false, -1, 0600},
        {"secret, umask 0", 0, 0600, false, -1, 0600},
        {"secret over a 0644 file", 022, 0600, false, 0644, 0600},
        {"other mode", 077, 0644, false, -1, 0644},
        {"document, umask 022", 022, 0600, true, -1, 0644},
        {"document, umask 027", 027, 0600, true, -1, 0640},
        {"document, umask 077", 077, 0600, true, -1, 0600},
        {"document, umask 0", 0, 0600, true, -1, 0666},
        {"document over a 0640 file", 022, 0600, true, 0640, 0640},
        {"document over a 0604 file", 077, 0600, true, 0604, 0604},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder dir;
        const std::string path = dir.path + "/file";
        if (c.existing >= 0) {
            ASSERT_EQ(osutil::ReplaceFile(path, "old", static_cast<mode_t>(c.existing)), 0);
            ASSERT_EQ(Bits(path), static_cast<mode_t>(c.existing));
        }
        const mode_t before = umask(c.umask);
        osutil::AtomicFile file(path, c.mode, c.document);
        const int opened = file.Open();
        umask(before);
        ASSERT_EQ(opened, 0);
        struct stat st {};
        ASSERT_EQ(fstat(file.Fd(), &st), 0);
        EXPECT_EQ(st.st_mode & 0077 & ~c.want, 0u) << "never wider than asked while written";
        ASSERT_EQ(file.Write("new"), 0);
        ASSERT_EQ(file.Commit(), 0);
        EXPECT_EQ(Bits(path), c.want) << std::oct << Bits(path);
    }
}

} // namespace
