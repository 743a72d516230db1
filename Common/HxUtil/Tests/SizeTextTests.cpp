#include "HxUtil/SizeText.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

struct SizeCase {
    uint64_t bytes;
    const char* mib;
    const char* kibOrMib;
};

// Each unit boundary from both sides, and the top of the range (which a naive
// "add unit - 1, then shift" rounding overflows).
const SizeCase kCases[] = {
    {0, "0 MiB", "0 KiB"},
    {1, "1 MiB", "1 KiB"},
    {1023, "1 MiB", "1 KiB"},
    {1024, "1 MiB", "1 KiB"},
    {1025, "1 MiB", "2 KiB"},
    {kMiB - 1, "1 MiB", "1024 KiB"},
    {kMiB, "1 MiB", "1 MiB"},
    {kMiB + 1, "2 MiB", "2 MiB"},
    {64 * kMiB, "64 MiB", "64 MiB"},
    {UINT32_MAX, "4096 MiB", "4096 MiB"},
    {UINT64_MAX, "17592186044416 MiB", "17592186044416 MiB"},
};

TEST(SizeText, RoundsUpToWholeUnits) {
    for (const SizeCase& c : kCases) {
        EXPECT_EQ(HxUtil::MiBText(c.bytes), c.mib) << c.bytes;
        EXPECT_EQ(HxUtil::KiBOrMiBText(c.bytes), c.kibOrMib) << c.bytes;
    }
}

} // namespace
