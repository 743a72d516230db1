// Secrets taken out of a CMemBlob: the bytes the blob's value holds are zeroed where they live,
// also when the value is shared and beyond the blob's length.
#include "TestHost.h"

#include <HxUtil/SecretBlob.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Stored(const HxUtil::CMemBlob::CMemBlobValue* value, uint32_t n) {
    return std::string(reinterpret_cast<const char*>(value->bytes), n);
}

class SecretBlob : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
    void TearDown() override {
        EXPECT_EQ(tarv::host::Host::Get().LiveBlocks(), 0u) << "host memory leaked";
    }
};

TEST_F(SecretBlob, WipingASharedBlobZeroesTheValueEveryCopyHolds) {
    HxUtil::CMemBlob original("password", 8);
    HxUtil::CMemBlob copy(original);
    ASSERT_EQ(copy.Value(), original.Value());

    // Fill unshares first: the copy's private bytes are zeroed, the shared ones are not.
    HxUtil::CMemBlob filled(original);
    filled.Fill(0);
    EXPECT_EQ(Stored(original.Value(), 8), "password");

    HxUtil::WipeBlob(copy);
    EXPECT_EQ(copy.Size(), 0u);
    EXPECT_EQ(Stored(original.Value(), 8), std::string(8, '\0'));
}

TEST_F(SecretBlob, DroppingASecretZeroesOnlyStorageNobodyElseHolds) {
    // Only this blob holds the bytes: wiped (WipeBlob) and let go.
    HxUtil::CMemBlob alone("key-bytes", 9);
    HxUtil::DropSecret(alone);
    EXPECT_EQ(alone.Size(), 0u);
    // A blob sharing the bytes (a key keeping them) still reads them; this one lets go.
    HxUtil::CMemBlob kept("key-bytes", 9);
    HxUtil::CMemBlob working(kept);
    HxUtil::DropSecret(working);
    EXPECT_EQ(working.Size(), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.Data()), kept.Size()), "key-bytes");
    HxUtil::CMemBlob empty;
    HxUtil::DropSecret(empty);
    EXPECT_EQ(empty.Size(), 0u);
}

TEST_F(SecretBlob, TakingASecretWipesTheWholeStorage) {
    HxUtil::CMemBlob blob("secret-and-more", 15);
    blob.SetLength(6); // the bytes past the length stay in the storage
    const HxUtil::CMemBlob keep(blob, 0, HxUtil::CMemBlob::kAll);
    const HxUtil::CMemBlob::CMemBlobValue* value = keep.Value();
    ASSERT_EQ(value, blob.Value());

    HxUtil::SecretBytes secret = HxUtil::TakeSecret(blob, 2);
    EXPECT_EQ(secret.View(), "secret");
    EXPECT_EQ(blob.Size(), 0u);
    EXPECT_EQ(Stored(value, 15), std::string(15, '\0'));

    EXPECT_EQ(HxUtil::TakeSecret(HxUtil::CMemBlob()).size(), 0u);
}

} // namespace
