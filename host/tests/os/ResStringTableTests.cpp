// The bundle's string table file: the reader's rules, and the table the bundle ships.
#include "os/StringTableFile.h"

#include <gtest/gtest.h>

#include <set>

using namespace tarv::host::os;

namespace {

std::string BundleStrings() {
    return std::string(TARV_SOURCE_ROOT) + "/bundle/Resources/strings.txt";
}

TEST(ResStringTable, LinesAreReadOrLeftOutWithAReason) {
    struct Case {
        const char* line;
        bool kept;
        int16_t number;
        const char* name;
        const char* text;
    } cases[] = {
        {"7\tIDS_Seven\tSeven", true, 7, "IDS_Seven", "Seven"},
        {"8\tIDS_Esc\tA\\tB\\nC\\rD\\\\E", true, 8, "IDS_Esc", "A\tB\nC\rD\\E"},
        {"9\tIDS_Blank\t\\s", true, 9, "IDS_Blank", " "},
        {"10\tIDS_Tabs\ta\tb", true, 10, "IDS_Tabs", "a\tb"}, // only the first two tabs split
        {"11\tIDS_Empty\t", true, 11, "IDS_Empty", ""},
        {"12\tIDS_CRLF\tx\r", true, 12, "IDS_CRLF", "x"},
        {"32767\tIDS_Max\tm", true, 32767, "IDS_Max", "m"},
        {"32768\tIDS_Big\tb", false, 0, "", ""},
        {"-1\tIDS_Neg\tn", false, 0, "", ""},
        {"x1\tIDS_Bad\tb", false, 0, "", ""},
        {"\tIDS_NoNumber\tb", false, 0, "", ""},
        {"13\tNAME\tb", false, 0, "", ""},
        {"14\tIDS_\tb", false, 0, "", ""},
        {"15\tIDS_Sp ace\tb", false, 0, "", ""},
        {"16\tIDS_BadEscape\t\\q", false, 0, "", ""},
        {"17\tIDS_Trailing\t\\", false, 0, "", ""},
        {"18\tIDS_TwoFields", false, 0, "", ""},
        {"7\tIDS_SevenAgain\tdup number", false, 0, "", ""},
        {"19\tIDS_Seven\tdup name", false, 0, "", ""},
    };
    std::string content = "# comment\n\n";
    for (auto& c : cases)
        content += std::string(c.line) + "\n";
    StringTable t = ParseStringTable(content);

    size_t kept = 0;
    for (auto& c : cases)
        kept += c.kept;
    ASSERT_EQ(t.entries.size(), kept);
    EXPECT_EQ(t.problems.size(), std::size(cases) - kept);
    size_t i = 0;
    for (auto& c : cases) {
        if (!c.kept) continue;
        SCOPED_TRACE(c.line);
        EXPECT_EQ(t.entries[i].number, c.number);
        EXPECT_EQ(t.entries[i].name, c.name);
        EXPECT_EQ(t.entries[i].text, c.text);
        ++i;
    }
    // Problems name the line (1-based, comments and blank lines counted).
    EXPECT_EQ(t.problems.front().rfind("line 10: ", 0), 0u) << t.problems.front();
}

TEST(ResStringTable, NoFinalNewlineAndNoFile) {
    StringTable t = ParseStringTable("1\tIDS_A\ta\n2\tIDS_B\tb");
    ASSERT_EQ(t.entries.size(), 2u);
    EXPECT_EQ(t.entries[1].text, "b");
    EXPECT_FALSE(ReadStringTable("/nonexistent/strings.txt"));
}

TEST(ResStringTable, TheBundleTableIsCompleteAndClean) {
    auto t = ReadStringTable(BundleStrings());
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->problems.empty()) << t->problems.front();
    EXPECT_EQ(t->entries.size(), 2577u);
    std::set<int16_t> numbers;
    for (auto& e : t->entries) {
        SCOPED_TRACE(e.name);
        EXPECT_GE(e.number, 0);
        EXPECT_LE(e.number, 2596); // the table is fixed at 2597 entries
        EXPECT_FALSE(e.text.empty());
        numbers.insert(e.number);
    }
    // Spot checks of numbers the code relies on.
    auto name = [&](int16_t n) {
        for (auto& e : t->entries)
            if (e.number == n) return e.name;
        return std::string();
    };
    EXPECT_EQ(name(0), "IDS_LANGUAGE");
    EXPECT_EQ(name(1378), "IDS_PDCryptHandlerName");
    EXPECT_EQ(name(1990), "IDS_ErrContextInit");
    EXPECT_EQ(name(2046), "IDS_ErrSigInvalidData");
    EXPECT_EQ(name(2596), "IDS_PKI_General_AskForRecipients");
    EXPECT_FALSE(numbers.count(47)); // a gap
}

// The index finds each of the bundle's 2,577 entries by its number and by its name (names share
// slots of the name table, so a probe that stops short or runs on shows here), nothing outside
// them, and an entry dropped by neither.
TEST(ResStringTable, TheIndexFindsEveryEntryByNumberAndName) {
    auto content = ReadStringTableFile(BundleStrings());
    ASSERT_TRUE(content);
    StringIndex index = IndexStringTable(*content);
    ASSERT_EQ(index.Size(), 2577u);
    for (size_t i = 0; i < index.Size(); ++i) {
        const StringIndexEntry e = index.Entry(int32_t(i));
        ASSERT_EQ(index.OfNumber(e.number), int32_t(i)) << e.name;
        ASSERT_EQ(index.OfName(e.name), int32_t(i)) << e.name;
    }
    for (int16_t n : {int16_t(-1), int16_t(47), int16_t(2597), int16_t(32767)})
        EXPECT_EQ(index.OfNumber(n), -1) << n;
    for (const char* name : {"", "IDS_", "IDS_LANGUAGEX", "IDS_LANGUAG", "ids_language"})
        EXPECT_EQ(index.OfName(name), -1) << name;
    const int32_t language = index.OfName("IDS_LANGUAGE");
    index.Drop(language);
    EXPECT_EQ(index.OfName("IDS_LANGUAGE"), -1);
    EXPECT_EQ(index.OfNumber(0), -1);
    EXPECT_EQ(index.OfNumber(1990), index.OfName("IDS_ErrContextInit"));
}

} // namespace
