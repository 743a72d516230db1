// The process random generator.
#include "CryptoTestSupport.h"

#include <HxCrypt/Random.h>

using namespace cryptotest;

namespace {

class Random : public CryptoTest {};

TEST_F(Random, DrawsFreshBytes) {
    // The generator must report itself ready before the first draw.
    EXPECT_TRUE(HxCrypt::ensureRandomGenerator());
    Bytes a(64, 0), b(64, 0);
    HxCrypt::generateRandom(a.data(), uint32_t(a.size()));
    HxCrypt::generateRandom(b.data(), uint32_t(b.size()));
    // Two 64-byte draws match, or one is all zeros, with odds of about 1 in 2^512, so a failure
    // means the buffer was not filled with fresh bytes.
    EXPECT_NE(a, Bytes(64, 0));
    EXPECT_NE(a, b);
}

TEST_F(Random, ZeroLengthWritesNothing) {
    uint8_t guard = 0xAB;
    HxCrypt::generateRandom(&guard, 0);
    EXPECT_EQ(guard, 0xAB);
}

TEST_F(Random, ReseedsWithExtraMaterial) {
    const Bytes extra = Pattern(48);
    HxCrypt::reseedRandomGenerator(Blob(extra));
    // The empty blob covers a reseed without extra material.
    HxCrypt::reseedRandomGenerator(HxUtil::CMemBlob());
    Bytes a(16, 0);
    HxCrypt::generateRandom(a.data(), uint32_t(a.size()));
    EXPECT_NE(a, Bytes(16, 0));
}

} // namespace
