// The string table's index beside the table: used only when it is the sound index of that very
// table, else the table is indexed as it stands, with the same answers and problems.
#include "os/StringTableFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <unistd.h>

using namespace tarv::host::os;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What a reader of the index learns of a table: every entry in order, the answers of both
// lookups over numbers and names around the table's, and the problems.
std::string Answers(const StringIndex& index, const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < index.Size(); ++i) {
        const StringIndexEntry e = index.Entry(int32_t(i));
        out += std::to_string(e.number) + " " + std::string(e.name) + " [" +
               std::string(e.escaped) + "]\n";
    }
    for (int n = -1; n < 12; ++n)
        out += "#" + std::to_string(n) + "=" + std::to_string(index.OfNumber(int16_t(n))) + " ";
    for (const std::string& name : names)
        out += name + "=" + std::to_string(index.OfName(name)) + " ";
    for (const std::string& p : index.problems)
        out += "\n" + p;
    return out;
}

const std::vector<std::string> kNames = {"", "IDS_A", "IDS_C", "IDS_E", "IDS_G", "IDS_New",
                                         "IDS_"};

// The index form taken apart, to be changed and sealed again (a valid digest over any bytes).
struct Form {
    uint32_t version, entries, numbers, slots;
    uint64_t tableSize, tableDigest;
    struct Record {
        uint32_t nameAt, textEnd;
        uint16_t nameSize;
        int16_t number;
    };
    std::vector<Record> records;
    std::vector<uint16_t> byNumber, byName;

    template <typename T> static T At(const std::string& s, size_t& at) {
        T v;
        std::memcpy(&v, s.data() + at, sizeof v);
        at += sizeof v;
        return v;
    }
    template <typename T> static void Put(std::string& s, T v) {
        s.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    static Form Of(const std::string& s) {
        Form f{};
        size_t at = 8;
        f.version = At<uint32_t>(s, at);
        f.entries = At<uint32_t>(s, at);
        f.numbers = At<uint32_t>(s, at);
        f.slots = At<uint32_t>(s, at);
        f.tableSize = At<uint64_t>(s, at);
        f.tableDigest = At<uint64_t>(s, at);
        for (uint32_t i = 0; i < f.entries; ++i) {
            Record r{};
            r.nameAt = At<uint32_t>(s, at);
            r.textEnd = At<uint32_t>(s, at);
            r.nameSize = At<uint16_t>(s, at);
            r.number = At<int16_t>(s, at);
            f.records.push_back(r);
        }
        for (uint32_t i = 0; i < f.numbers; ++i)
            f.byNumber.push_back(At<uint16_t>(s, at));
        for (uint32_t i = 0; i < f.slots; ++i)
            f.byName.push_back(At<uint16_t>(s, at));
        return f;
    }
    std::string Sealed() const {
        std::string s = "TVSTRIDX";
        for (uint32_t v : {version, entries, numbers, slots})
            Put(s, v);
        Put(s, tableSize);
        Put(s, tableDigest);
        for (const Record& r : records) {
            Put(s, r.nameAt);
            Put(s, r.textEnd);
            Put(s, r.nameSize);
            Put(s, r.number);
        }
        for (uint16_t e : byNumber)
            Put(s, e);
        for (uint16_t e : byName)
            Put(s, e);
        Put(s, StringDigest(s));
        return s;
    }
};

class StringIndexFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("strindex-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path Table() const { return dir_ / "strings.txt"; }
    fs::path Index() const { return dir_ / "strings.idx"; }
    fs::path dir_;
};

const std::string kTable = "# the fixture\n1\tIDS_A\tfirst\n3\tIDS_C\ta\\tb\r\n\n5\tIDS_E\t\n"
                           "9\tIDS_G\tlast, without a line feed";

const std::string kLong = std::string(70000, '\n') + kTable + "\n32767\tIDS_Last\tz";

// Every kind of index beside the table: only the sound index of this very table is used, and
// whichever way the table is read, its answers are those of the table as it stands.
TEST_F(StringIndexFile, OnlyTheSoundIndexOfThisTableIsUsed) {
    const std::string good = StringIndexForm(kTable);
    auto sealed = [&](const std::function<void(Form&)>& change) {
        Form f = Form::Of(good);
        change(f);
        return f.Sealed();
    };
    auto flipped = [&](size_t at) {
        std::string s = good;
        s[at] ^= 0x20;
        return s;
    };
    struct Case {
        const char* what;
        std::string table;
        std::optional<std::string> index; // none: no index file
        bool used;
    } cases[] = {
        {"good", kTable, good, true},
        {"resealed unchanged", kTable, sealed([](Form&) {}), true},
        {"more lines than there can be entries", kLong, StringIndexForm(kLong), true},
        {"missing", kTable, std::nullopt, false},
        {"empty", kTable, "", false},
        {"stale: a text edited, same size", "# the fixture\n1\tIDS_A\tfIrst" + kTable.substr(27),
         good, false},
        {"stale: a line added", kTable + "\n11\tIDS_New\tnew\n", good, false},
        {"stale: a bad line added", kTable + "\nx\tIDS_New\tnew\n12\tIDS_A\tagain\n", good, false},
        {"stale: the table cut", kTable.substr(0, 40), good, false},
        {"cut to its magic", kTable, good.substr(0, 8), false},
        {"cut to its header", kTable, good.substr(0, 40), false},
        {"cut in its records", kTable, good.substr(0, 50), false},
        {"cut by one byte", kTable, good.substr(0, good.size() - 1), false},
        {"a byte more", kTable, good + "x", false},
        {"damaged magic", kTable, flipped(0), false},
        {"damaged record", kTable, flipped(44), false},
        {"damaged digest", kTable, flipped(good.size() - 3), false},
        {"another version", kTable, sealed([](Form& f) { f.version = 2; }), false},
        {"another table's digest", kTable, sealed([](Form& f) { f.tableDigest ^= 1; }), false},
        {"another table's size", kTable, sealed([](Form& f) { f.tableSize += 1; }), false},
        // Hostile: sealed again, so that only the checks of each offset stand in the way.
        {"a name past the table", kTable,
         sealed([](Form& f) { f.records[0].nameAt = uint32_t(kTable.size()); }), false},
        {"a text past the table", kTable,
         sealed([](Form& f) { f.records[3].textEnd = uint32_t(kTable.size() + 1); }), false},
        {"a text ending before its name", kTable,
         sealed([](Form& f) { f.records[1].textEnd = f.records[1].nameAt + 2; }), false},
        {"a name of no bytes", kTable, sealed([](Form& f) { f.records[2].nameSize = 0; }), false},
        {"a huge name", kTable, sealed([](Form& f) { f.records[2].nameSize = 0xffff; }), false},
        {"offsets wrapping around", kTable,
         sealed([](Form& f) {
             f.records[0].nameAt = 0xfffffffe;
             f.records[0].textEnd = 3;
         }),
         false},
        {"a number past the number table", kTable,
         sealed([](Form& f) { f.records[3].number = int16_t(f.numbers); }), false},
        {"a negative number", kTable, sealed([](Form& f) { f.records[0].number = -1; }), false},
        {"a number's entry past the entries", kTable,
         sealed([](Form& f) { f.byNumber[1] = uint16_t(f.entries); }), false},
        {"a number's entry of another number", kTable,
         sealed([](Form& f) { std::swap(f.byNumber[1], f.byNumber[3]); }), false},
        {"a name's entry past the entries", kTable,
         sealed([](Form& f) {
             for (uint16_t& e : f.byName)
                 if (e != 0xffff) e = uint16_t(f.entries + 7);
         }),
         false},
        {"more entries than it holds", kTable, sealed([](Form& f) { f.entries += 1; }), false},
        {"more numbers than it holds", kTable, sealed([](Form& f) { f.numbers = 40000; }), false},
        {"name slots not a power of two", kTable,
         sealed([](Form& f) {
             f.slots -= 1;
             f.byName.pop_back();
         }),
         false},
        {"no free name slot", kTable,
         sealed([](Form& f) {
             f.slots = 4;
             f.byName = {0, 1, 2, 3};
         }),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(Table(), c.table);
        fs::remove(Index());
        if (c.index) WriteAll(Index(), *c.index);
        std::optional<StringIndex> read = OpenStringTable(Table(), Index());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->fromIndexFile, c.used);
        EXPECT_EQ(Answers(*read, kNames), Answers(IndexStringTable(c.table), kNames));
    }
}

// The problems of a table read without its index are the table's, line by line.
TEST_F(StringIndexFile, AStaleIndexLeavesTheTablesProblemsToTheTable) {
    WriteAll(Index(), StringIndexForm(kTable));
    WriteAll(Table(), kTable + "\nx\tIDS_New\tnew\n12\tIDS_A\tagain\n");
    std::optional<StringIndex> read = OpenStringTable(Table(), Index());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->problems,
              (std::vector<std::string>{"line 7: bad number", "line 8: name used twice"}));
    EXPECT_EQ(read->OfNumber(12), -1);
}

TEST_F(StringIndexFile, TablesThatAreNotFilesAndIndexesThatAreNot) {
    EXPECT_FALSE(OpenStringTable(Table(), Index())); // no table
    fs::create_directory(Table());
    EXPECT_FALSE(OpenStringTable(Table(), Index()));
    fs::remove(Table());
    WriteAll(Table(), "");
    WriteAll(Index(), StringIndexForm(""));
    std::optional<StringIndex> empty = OpenStringTable(Table(), Index());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->fromIndexFile);
    EXPECT_EQ(empty->Size(), 0u);
    EXPECT_EQ(empty->OfName("IDS_A"), -1);
    fs::remove(Index());
    fs::create_directory(Index());
    WriteAll(Table(), kTable);
    std::optional<StringIndex> beside = OpenStringTable(Table(), Index());
    ASSERT_TRUE(beside);
    EXPECT_FALSE(beside->fromIndexFile);
    EXPECT_EQ(Answers(*beside, kNames), Answers(IndexStringTable(kTable), kNames));
}

// Entries dropped from an index read from its file leave both lookups, as in one built here.
TEST_F(StringIndexFile, DroppedEntriesLeaveBothLookups) {
    WriteAll(Table(), kTable);
    WriteAll(Index(), StringIndexForm(kTable));
    std::optional<StringIndex> read = OpenStringTable(Table(), Index());
    ASSERT_TRUE(read && read->fromIndexFile);
    StringIndex built = IndexStringTable(kTable);
    for (StringIndex* index : {&*read, &built}) {
        index->Drop(index->OfName("IDS_C"));
        EXPECT_EQ(index->OfNumber(3), -1);
        EXPECT_EQ(index->OfName("IDS_C"), -1);
        EXPECT_EQ(index->OfName("IDS_E"), 2);
    }
    EXPECT_EQ(Answers(*read, kNames), Answers(built, kNames));
}

// The build's writer and the host lay out every table alike: line ends, blank and comment
// lines, texts with tabs and escapes, more lines than there can be entries.
TEST_F(StringIndexFile, TheBuildsWriterAgreesWithTheHost) {
    for (const std::string& table :
         {kTable, kLong, std::string("1\tIDS_A\tx"), std::string("7\tIDS_T\ta\tb\\s\r\n\r\n")}) {
        SCOPED_TRACE(table.substr(0, 40));
        WriteAll(Table(), table);
        fs::remove(Index());
        const std::string command = "/usr/bin/python3 " + std::string(TARV_SOURCE_ROOT) +
                                    "/cmake/string_table.py --index " + Table().string() + " " +
                                    Index().string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(ReadAll(Index()), StringIndexForm(table));
    }
}

// The bundle as the build lays it out: its index is the one the host would build, byte for
// byte, and it is what start-up reads.
TEST(StringIndexOfTheBundle, TheBuildWritesTheHostsOwnIndex) {
    const fs::path resources = fs::path(TARV_BUNDLE_DIR) / "Resources";
    const std::string table = ReadAll(resources / "strings.txt");
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(ReadAll(resources / "strings.idx"), StringIndexForm(table));
    std::optional<StringIndex> read =
        OpenStringTable(resources / "strings.txt", resources / "strings.idx");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->fromIndexFile);
    StringIndex built = IndexStringTable(table);
    ASSERT_EQ(read->Size(), built.Size());
    for (int32_t i = 0; i < int32_t(built.Size()); ++i) {
        const StringIndexEntry a = read->Entry(i), b = built.Entry(i);
        ASSERT_EQ(a.number, b.number);
        ASSERT_EQ(a.name, b.name);
        ASSERT_EQ(a.escaped, b.escaped);
        ASSERT_EQ(read->OfNumber(a.number), i);
        ASSERT_EQ(read->OfName(a.name), i);
    }
    for (int n = -1; n < 2700; ++n)
        ASSERT_EQ(read->OfNumber(int16_t(n)), built.OfNumber(int16_t(n))) << n;
}

} // namespace
