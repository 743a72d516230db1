// The profile a test program's cases run on: it is named, it starts empty, and what one case
// leaves there the next does not find (two cases of one body, in either order, and repeated).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class FreshProfile : public ::testing::TestWithParam<int> {};

TEST_P(FreshProfile, StartsEmptyAndKeepsNothingOfTheCaseBefore) {
    const char* home = std::getenv("TARVIX_HOME");
    ASSERT_NE(home, nullptr);
    ASSERT_NE(*home, '\0');
    ASSERT_TRUE(fs::is_directory(home));
    EXPECT_TRUE(fs::is_empty(home)) << home;
    fs::create_directories(fs::path(home) / "User" / "Security");
    std::ofstream(fs::path(home) / "User" / "Security" / "left-by-a-case") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Cases, FreshProfile, ::testing::Values(1, 2));

} // namespace
