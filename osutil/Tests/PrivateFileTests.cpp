// Private folders and exclusive files: the modes asked for, and an existing file or link
// refused.
#include "osutil/PrivateFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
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

} // namespace
