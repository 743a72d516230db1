// The file-backed key store behind "TarvKeyStore": items survive the host, live in one 0600
// file apart from everything else, a damaged file is an error, not an empty store, and a
// writer that fails or is killed leaves the old items or the new ones.
#include "PdfTestSupport.h"

#include "os/KeyStore.h"

#include "ScopedProfile.h"
#include "WriterFaults.h"
#include <TarvKeyStoreHFT.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

using namespace tarv::testing::pdf;
using tarv::host::Host;
namespace ks = tarv::host::keystore;
using osutil::SecretBytes;

namespace {

class KeyStore : public ::testing::Test {
protected:
    void SetUp() override {
        profile.Use(tmp.Path());
        Host::Reset();
    }
    void TearDown() override { profile.Restore(); }
    TempDir tmp;
    ScopedProfile profile;
};

TEST_F(KeyStore, ItemsPersistInAPrivateFile) {
    {
        Frame frame;
        auto add = Entry<TarvKeyStore::AddProc>("TarvKeyStore", TarvKeyStore::kAdd);
        ASSERT_EQ(add("item", "0123456789ABCDEF", 16), 1u);
        EXPECT_EQ(add("item", "other", 5), 0u); // taken
        ASSERT_EQ(add("second", "xy", 2), 1u);
    }
    Host::Reset(); // a new host reads the file again
    Frame frame;
    auto add = Entry<TarvKeyStore::AddProc>("TarvKeyStore", TarvKeyStore::kAdd);
    auto find = Entry<TarvKeyStore::FindProc>("TarvKeyStore", TarvKeyStore::kFind);
    auto remove = Entry<TarvKeyStore::RemoveProc>("TarvKeyStore", TarvKeyStore::kRemove);
    EXPECT_EQ(find("none", nullptr, 0), -1);
    char buf[32] = {};
    EXPECT_EQ(find("item", buf, 4), 16); // too small: the length only
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(find("item", buf, sizeof buf), 16);
    EXPECT_EQ(std::string(buf, 16), "0123456789ABCDEF");
    EXPECT_EQ(remove("item"), 1u);
    EXPECT_EQ(remove("item"), 0u);
    EXPECT_EQ(ks::Names(), (std::vector<std::string>{"second"}));

    struct stat st;
    ASSERT_EQ(stat(ks::StorePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((tmp.Path() / "KeyStore").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ks::StorePath(), (tmp.Path() / "KeyStore" / "items").string());

    EXPECT_EQ(RaisedBy([&] { add("", "x", 1); }), kTarvKeyStoreErrParameter);
    EXPECT_EQ(RaisedBy([&] { add("n", "x", 0); }), kTarvKeyStoreErrParameter);
    EXPECT_EQ(RaisedBy([&] { find(nullptr, nullptr, 0); }), kTarvKeyStoreErrParameter);
}

TEST_F(KeyStore, ADamagedFileIsAnErrorAndIsLeftAlone) {
    Frame frame;
    ASSERT_TRUE(ks::Add("k", SecretBytes("\1\2\3", 3)));
    std::string damaged = ReadFile(ks::StorePath());
    damaged.resize(damaged.size() - 1);
    WriteFile(ks::StorePath(), damaged);
    auto find = Entry<TarvKeyStore::FindProc>("TarvKeyStore", TarvKeyStore::kFind);
    EXPECT_EQ(RaisedBy([&] { find("k", nullptr, 0); }), kTarvKeyStoreErrIO);
    EXPECT_THROW(ks::Add("other", SecretBytes("\1", 1)), std::runtime_error);
    EXPECT_EQ(ReadFile(ks::StorePath()), damaged);
}

// The names in the store's folder other than its lock file.
std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    for (auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(ks::StorePath()).parent_path()))
        if (e.path().filename() != "lock") names.push_back(e.path().filename().string());
    return names;
}

SecretBytes Value(int n, size_t size) {
    SecretBytes v(std::string(size, static_cast<char>('a' + n % 26)));
    std::memcpy(v.data(), &n, sizeof n);
    return v;
}

TEST_F(KeyStore, AFailedWriteIsReportedAndKeepsTheOldFile) {
    ASSERT_TRUE(ks::Add("kept", SecretBytes("value", 5)));
    const std::string old = ReadFile(ks::StorePath());
    {
        writerfaults::FileSizeLimit limit(2048); // as a full disk
        try {
            ks::Add("large", Value(1, 8192));
            FAIL() << "a write past the limit was taken";
        } catch (const std::runtime_error& e) {
            std::string what = e.what();
            EXPECT_NE(what.find(ks::StorePath()), std::string::npos) << what;
            EXPECT_NE(what.find("(write)"), std::string::npos) << what;
            EXPECT_NE(what.find(std::strerror(EFBIG)), std::string::npos) << what;
        }
        Frame frame;
        auto add = Entry<TarvKeyStore::AddProc>("TarvKeyStore", TarvKeyStore::kAdd);
        std::string big(3000, 'x');
        EXPECT_EQ(RaisedBy([&] { add("large", big.data(), 3000); }), kTarvKeyStoreErrIO);
    }
    EXPECT_EQ(ReadFile(ks::StorePath()), old);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"items"}); // no temporary file left
    EXPECT_EQ(ks::Names(), std::vector<std::string>{"kept"});

    // A folder where the file should be: reading it fails, and it stays.
    std::filesystem::remove(ks::StorePath());
    std::filesystem::create_directory(ks::StorePath());
    try {
        ks::Add("other", SecretBytes("x", 1));
        FAIL() << "a folder read as a store";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(ks::StorePath()), std::string::npos) << e.what();
    }
    EXPECT_TRUE(std::filesystem::is_directory(ks::StorePath()));
}

// A writer that adds and removes items in a loop is killed at random moments: the store then
// opens, and holds a whole state it had: the big item and the newest one or two of the small.
TEST_F(KeyStore, AKilledWriterLeavesTheOldOrTheNewItems) {
    constexpr size_t kBig = 256 * 1024, kSmall = 3000;
    ASSERT_TRUE(ks::Add("big", Value(0, kBig)));
    ASSERT_TRUE(ks::Add("item 0", Value(0, kSmall)));
    unsigned seed = writerfaults::RunSeed();
    std::mt19937 rng(seed);
    int later = 0;
    for (int round = 0; round < 20; ++round) {
        int base = 0; // the newest item before this round
        for (auto& name : ks::Names())
            if (name != "big") base = std::max(base, std::stoi(name.substr(5)));
        ASSERT_TRUE(writerfaults::RewriteUntilKilled(
            ks::StorePath(),
            [&](int n) {
                ks::Add("item " + std::to_string(base + n), Value(base + n, kSmall));
                ks::Remove("item " + std::to_string(base + n - 1));
            },
            rng, 30000))
            << "seed " << seed;
        std::vector<std::string> names;
        ASSERT_NO_THROW(names = ks::Names()) << "round " << round << ", seed " << seed;
        ASSERT_TRUE(names.size() == 2 || names.size() == 3) << names.size();
        ASSERT_EQ(ks::Find("big"), Value(0, kBig)) << "round " << round;
        std::vector<int> small;
        for (auto& name : names)
            if (name != "big") small.push_back(std::stoi(name.substr(5)));
        std::sort(small.begin(), small.end());
        ASSERT_GE(small.front(), base);
        if (small.size() == 2) {
            ASSERT_EQ(small[1], small[0] + 1);
        }
        for (int n : small)
            ASSERT_EQ(ks::Find("item " + std::to_string(n)), Value(n, kSmall)) << n;
        later += small.back() > base;
        if (small.size() == 2) ks::Remove("item " + std::to_string(small[0])); // one to go on from
    }
    EXPECT_GT(later, 0); // the writers got changes through
    // The next change clears what the killed writers left beside the file.
    ASSERT_TRUE(ks::Add("last", SecretBytes("x", 1)));
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"items"});
}

} // namespace
