// Safe file names and cuts that keep UTF-8 characters whole, as tables.
#include "SafeFileName.h"

#include <gtest/gtest.h>

namespace {

// Runs the file-name cleaner and the UTF-8 cutter over tables of inputs and expected results,
// printing the input of a row that fails.
TEST(SafeFileName, BlanksGoAndSeparatorsAndControlsBecomeUnderscores) {
    // A dot is replaced like a separator while a blank is dropped, so "Ann. Lee" gives "Ann_Lee".
    // The bytes of a UTF-8 character stay as they are.
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"Ann Lee", "AnnLee"},
        {"Ann. Lee", "Ann_Lee"},
        {"a/b\\c:d", "a_b_c_d"},
        {"..", "__"},
        {"tab\there", "tab_here"},
        {"nl\nx\x7f", "nl_x_"},
        {"J\xC3\xBCrgen", "J\xC3\xBCrgen"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeSafeFileName(c.in), c.want) << c.in;
}

TEST(SafeFileName, CutsNeverSplitACharacter) {
    const std::string two = "\xC3\xA9\xC3\xA9\xC3\xA9"; // three two-byte characters
    // The limit counts bytes, and a cut falls back to the last whole character: three two-byte
    // characters cut at 5 keep 4 bytes, and cut at 1 they keep none.
    struct Case {
        std::string in;
        size_t limit;
        std::string want;
    } cases[] = {
        {"abcdef", 4, "abcd"},
        {"abc", 4, "abc"},
        {two, 6, two},
        {two, 5, two.substr(0, 4)},
        {two, 1, ""},
        {"a\xE2\x82\xAC", 3, "a"},
        {"a\xE2\x82\xAC", 4, "a\xE2\x82\xAC"},
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutUtf8(c.in, c.limit), c.want) << c.in << " " << c.limit;
}

} // namespace
