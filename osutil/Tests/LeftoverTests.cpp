// Temporary files of replaces cut short: removed beside their own target only.
#include "osutil/AtomicFile.h"

#include "FolderTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using osutiltest::Names;

TEST(Leftovers, OnlyTheTargetsCutShortTemporaryFilesAreRemoved) {
    char tmpl[] = "/tmp/osutil-leftovers-XXXXXX";
    const std::string dir = mkdtemp(tmpl), path = dir + "/data";
    ASSERT_EQ(osutil::ReplaceFile(path, "committed"), 0);
    // A writer that dies between writing its temporary file and renaming it, where the file
    // system gives temporary files names.
    osutil::SetUnnamedTemporaries(false);
    pid_t child = fork();
    if (child == 0) {
        auto* file = new osutil::AtomicFile(path);
        _exit(file->Open() == 0 && file->Write("cut short") == 0 ? 0 : 1);
    }
    osutil::SetUnnamedTemporaries(true);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(Names(dir).size(), 2u);
    const char* others[] = {".data.new-12345", ".datai.new-123456", "data.new-123456",
                            ".data.new-1234567", ".other.new-123456"};
    for (const char* name : others)
        close(open((dir + "/" + name).c_str(), O_CREAT | O_WRONLY, 0600));

    EXPECT_EQ(osutil::RemoveLeftovers(path), 0);
    std::set<std::string> want(std::begin(others), std::end(others));
    want.insert("data");
    EXPECT_EQ(Names(dir), want);
    EXPECT_EQ(osutil::RemoveLeftovers(path), 0); // nothing left to remove
    EXPECT_EQ(osutil::RemoveLeftovers(dir + "/missing/data"), ENOENT);
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
