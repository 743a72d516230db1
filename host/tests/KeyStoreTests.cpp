// The file-backed key store behind "TarvKeyStore": items survive the host, live in one 0600
// file apart from everything else, and a damaged file is an error, not an empty store.
#include "PdfTestSupport.h"

#include "os/KeyStore.h"

#include <TarvKeyStoreHFT.h>
#include "ScopedProfile.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>

using namespace tarv::testing::pdf;
using tarv::host::Host;
namespace ks = tarv::host::keystore;

namespace {

// Drives the key store through its host entries and through direct ks calls, on a profile in a
// temporary folder, then looks at the file itself. SetUp must point the profile at the folder
// before it resets the host. The first test resets the host again midway, so what it finds
// afterwards has to come from disk; the second shortens the file and expects both routes to fail.
class KeyStore : public ::testing::Test {
protected:
    void SetUp() override {
        profile.Use(tmp.Path());
        Host::Reset();
    }
    void TearDown() override { profile.Restore(); }
    TempDir tmp;
    // Declared after tmp and so destroyed before it; its destructor repeats TearDown's Restore,
    // which just sets the same value again.
    ScopedProfile profile;
};

TEST_F(KeyStore, ItemsPersistInAPrivateFile) {
    {
        // The block ends this frame before the reset below, so its pop reaches the host that was
        // given the push.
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
    // buf began zeroed and the item starts with the character '0', not a zero byte, so a partial
    // copy would show here.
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
    ASSERT_TRUE(ks::Add("k", {1, 2, 3}));
    std::string damaged = ReadFile(ks::StorePath());
    damaged.resize(damaged.size() - 1);
    WriteFile(ks::StorePath(), damaged);
    auto find = Entry<TarvKeyStore::FindProc>("TarvKeyStore", TarvKeyStore::kFind);
    EXPECT_EQ(RaisedBy([&] { find("k", nullptr, 0); }), kTarvKeyStoreErrIO);
    // The direct call throws a C++ exception where the entry above raises a code.
    EXPECT_THROW(ks::Add("other", {1}), std::runtime_error);
    EXPECT_EQ(ReadFile(ks::StorePath()), damaged);
}

} // namespace
