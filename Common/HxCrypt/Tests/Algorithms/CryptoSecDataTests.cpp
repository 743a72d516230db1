// Masked secret buffers.
#include "CryptoTestSupport.h"

#include <HxCrypt/Algorithms/SecData.h>

#include <cstring>

using namespace cryptotest;
using HxCrypt::CSecData;

namespace {

class SecData : public CryptoTest {};

TEST_F(SecData, RoundTripsAndStoresMaskedBytes) {
    const Bytes secret = Pattern(300, 7);
    CSecData s(secret.data(), uint32_t(secret.size()));
    EXPECT_EQ(s.size(), secret.size());
    EXPECT_EQ(ToBytes(s.getData()), secret);
    // The stored bytes are the secret XOR a stream that is not all zero.
    Bytes stored = ToBytes(s.storedBytes());
    ASSERT_EQ(stored.size(), secret.size());
    EXPECT_NE(stored, secret);
    // Equal secrets are stored alike within a process: the mask word is drawn once.
    CSecData again(Blob(secret));
    EXPECT_EQ(ToBytes(again.storedBytes()), stored);
}

// The stream of a candidate mask word: byte i is the low byte of M >> s_i.
Bytes MaskStream(uint32_t m, size_t n) {
    Bytes out(n);
    uint32_t shift = m % 21;
    for (auto& b : out) {
        b = uint8_t(m >> shift);
        shift = (shift + 8) % 21;
    }
    return out;
}

TEST_F(SecData, MaskStreamFollowsTheShiftRule) {
    // Masking zeros exposes the stream.  Every byte shows bits s_i..s_i+7 of M; rebuild M from
    // them for each possible s_0, try the bits never shown, and require one word to fit.
    Bytes zeros(64, 0);
    CSecData s(zeros.data(), uint32_t(zeros.size()));
    const Bytes stream = ToBytes(s.storedBytes());
    bool found = false;
    for (uint32_t s0 = 0; s0 < 21 && !found; ++s0) {
        uint32_t bits = 0, known = 0, shift = s0;
        for (uint8_t b : stream) {
            for (uint32_t k = 0; k < 8; ++k) {
                bits |= uint32_t((b >> k) & 1) << (shift + k);
                known |= 1u << (shift + k);
            }
            shift = (shift + 8) % 21;
        }
        std::vector<uint32_t> unknown;
        for (uint32_t pos = 0; pos < 32; ++pos)
            if (!((known >> pos) & 1)) unknown.push_back(pos);
        ASSERT_LE(unknown.size(), 12u);
        for (uint32_t combo = 0; combo < (1u << unknown.size()) && !found; ++combo) {
            uint32_t m = bits;
            for (size_t i = 0; i < unknown.size(); ++i)
                if ((combo >> i) & 1) m |= 1u << unknown[i];
            found = m != 0 && m % 21 == s0 && MaskStream(m, stream.size()) == stream;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(SecData, CopiesShareOneBlockAndAssignLeavesOthersAlone) {
    const std::string a = "first secret", b = "second";
    CSecData one(Blob(a));
    {
        CSecData two(one);
        EXPECT_EQ(one.shareCount(), 2u);
        EXPECT_EQ(two.storedBytes().Data(), one.storedBytes().Data());
        CSecData three;
        three = two;
        EXPECT_EQ(one.shareCount(), 3u);
        three = three;
        EXPECT_EQ(one.shareCount(), 3u);
        two.assign(b.data(), uint32_t(b.size()));
        EXPECT_EQ(ToBytes(two.getData()), Bytes(b.begin(), b.end()));
        EXPECT_EQ(ToBytes(three.getData()), Bytes(a.begin(), a.end()));
        EXPECT_EQ(one.shareCount(), 2u);
    }
    EXPECT_EQ(one.shareCount(), 1u);
    EXPECT_EQ(ToBytes(one.getData()), Bytes(a.begin(), a.end()));
}

TEST_F(SecData, EmptySecretsHoldNothing) {
    CSecData empty;
    CSecData zeroLength("abc", 0);
    CSecData nullBytes(nullptr, 5);
    for (const CSecData* s : {&empty, &zeroLength, &nullBytes}) {
        EXPECT_EQ(s->size(), 0u);
        EXPECT_EQ(s->getData().Size(), 0u);
        EXPECT_EQ(s->storedBytes().Data(), nullptr);
    }
}

TEST_F(SecData, BlocksLiveInHostMemoryAndAreReleased) {
    auto& host = tarv::host::Host::Get();
    size_t before = host.LiveBlocks();
    {
        CSecData s("key bytes", 9);
        CSecData copy(s);
        EXPECT_EQ(host.LiveBlocks(), before + 2); // the block record and its bytes
    }
    EXPECT_EQ(host.LiveBlocks(), before);
    // A refused allocation leaves nothing behind.
    CSecData warmUp("x", 1); // the mask word is drawn before the refusal
    size_t live = host.LiveBlocks();
    host.FailNextAllocations(1);
    Failure f = Catch([] { CSecData s("secret", 6); });
    EXPECT_EQ(f.code, 0x10000002u);
    EXPECT_EQ(host.LiveBlocks(), live);
}

} // namespace
