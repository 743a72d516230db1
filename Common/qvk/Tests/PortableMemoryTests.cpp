/*
 * Tests the portable memory layer against a host that can be told to refuse allocations and that
 * counts the calls made to it. Allocation tests tell the throwing forms from those that answer
 * null, and use the counters to see which host entry was reached. The remaining tests cover byte
 * copies and the two host string forms, 8-bit and UTF-16BE.
 */
#include "Jq_MemImpl.h"

#include "HxUtil/Exception.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

namespace {

using tarv::host::Host;

class PortableMemory : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
    uint64_t Mallocs() { return Host::Get().CallCount("TarvSupport", TarvSupport::kMalloc); }
};

// The line is where Jq_MemImpl reports the failure, not a line of this test, so the numbers passed
// in must follow that source. FAIL returns from this helper only, and the test goes on.
void ExpectOutOfMemory(void (*call)(), int32_t line) {
    try {
        call();
        FAIL() << "no throw";
    } catch (const HxUtil::SimpleException& e) {
        EXPECT_EQ(e.Code(), 0x10000002u);
        EXPECT_STREQ(e.File(), "Jq_MemImpl");
        EXPECT_EQ(e.Line(), line);
    }
}

TEST_F(PortableMemory, AllocAndReallocThrowWhenTheHostRefuses) {
    Host::Get().FailNextAllocations(1);
    ExpectOutOfMemory([] { Jq_MemAlloc(8); }, 79);
    Host::Get().FailNextAllocations(1);
    ExpectOutOfMemory([] { Jq_MemRealloc(nullptr, 8); }, 86);

    void* block = Jq_MemAlloc(4);
    Host::Get().FailNextAllocations(1);
    // The result is not stored in block, because a refused reallocation leaves the old block owned
    // by the caller.
    EXPECT_EQ(Jq_MemReallocNoThrow(block, 64), nullptr);
    Host::Get().FailNextAllocations(1);
    EXPECT_EQ(Jq_MemAllocNoThrow(64), nullptr);
    Host::Get().FailNextAllocations(1);
    EXPECT_EQ(Jq_MemCalloc(1, 1), nullptr);
    Host::Get().FailNextAllocations(1);
    EXPECT_THROW(Jq_MemCallocOrThrow(1, 1), std::bad_alloc);
    Jq_MemFree(block); // still valid after the failed reallocation
    EXPECT_EQ(Host::Get().LiveBlocks(), 0u);
}

TEST_F(PortableMemory, ReallocOfNullAllocates) {
    uint64_t before = Mallocs();
    void* p = Jq_MemRealloc(nullptr, 16);
    EXPECT_EQ(Mallocs(), before + 1);
    EXPECT_EQ(Host::Get().CallCount("TarvSupport", TarvSupport::kRealloc), 0u);
    // Now that the block is not null, the request goes to the host's own realloc entry.
    p = Jq_MemRealloc(p, 32);
    EXPECT_EQ(Host::Get().CallCount("TarvSupport", TarvSupport::kRealloc), 1u);
    Jq_MemFree(p);
}

TEST_F(PortableMemory, CallocZeroFillsAndRefusesOverflow) {
    uint64_t before = Mallocs();
    // The product is 2^32, which wraps to 0 in 32 bits and would otherwise yield a block far too
    // small.
    EXPECT_EQ(Jq_MemCalloc(0x10000, 0x10000), nullptr);
    EXPECT_EQ(Mallocs(), before) << "the host is not asked";

    auto* p = static_cast<unsigned char*>(Jq_MemCalloc(3, 4));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(p[i], 0);
    Jq_MemFree(p);
}

TEST_F(PortableMemory, CopyAndMove) {
    char target[] = "abcdef";
    EXPECT_EQ(Jq_MemCopy(target, "XY", 0), target);
    // A negative count must be caught before it becomes a huge unsigned size.
    EXPECT_EQ(Jq_MemCopy(target, "XY", -5), target);
    EXPECT_STREQ(target, "abcdef");
    Jq_MemCopy(target, "XY", 2);
    EXPECT_STREQ(target, "XYcdef");
    // Moves "XYcd" one place up. A plain forward byte copy would overwrite its own source and give
    // "XXXXXf".
    Jq_MemMove(target + 1, target, 4); // overlapping
    EXPECT_STREQ(target, "XXYcdf");
}

TEST_F(PortableMemory, HostStrings) {
    const char wide[] = "\xFE\xFF\x00\x41\x00\x00";
    const char wideB[] = "\xFE\xFF\x00\x42\x00\x00";
    // Two marker bytes and one two-byte unit make 4. The zero high byte of the unit does not end
    // the text, since only a whole zero unit does.
    EXPECT_EQ(Jq_StrLen(wide), 4u);
    EXPECT_EQ(Jq_StrLen("abc"), 3u);
    EXPECT_EQ(Jq_StrLen(nullptr), 0u);

    EXPECT_EQ(Jq_StrCmp(wide, wideB), -1);
    EXPECT_EQ(Jq_StrCmp(wideB, wide), 1);
    EXPECT_EQ(Jq_StrCmp(wide, wide), 0);
    // Units are compared as pairs of unsigned bytes: 0x0100 sorts after 0x00FF.
    EXPECT_EQ(Jq_StrCmp("\xFE\xFF\x01\x00\x00\x00", "\xFE\xFF\x00\xFF\x00\x00"), 1);
    // A UTF-16 string against an 8-bit one: strcmp of the raw bytes.
    EXPECT_EQ(Jq_StrCmp(wide, "abc"), std::strcmp(wide, "abc") > 0 ? 1 : -1);
    EXPECT_EQ(Jq_StrCmp("abc", "abd"), -1);

    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    // The source runs on past its zero unit, so a copy that went too far would overwrite the
    // filler at index 6.
    Jq_StrCpy(buffer, "\xFE\xFF\x00\x41\x00\x00\x00\x42");
    EXPECT_EQ(std::memcmp(buffer, wide, 6), 0);
    EXPECT_EQ(buffer[6], 'x') << "copies up to and including the zero unit only";
    Jq_StrCpy(buffer, "hi");
    EXPECT_STREQ(buffer, "hi");
}

} // namespace
