// The digit-set list of the signature-appearance dialog.
#include "CDigitSetList.h"
#include "TestHost.h"
#include "HostTestRecords.h"

#include <gtest/gtest.h>

#include <string>

using tarv::host::Host;

namespace {

// GetBytes hands over a host buffer, which is freed here once its n bytes are copied. A null
// buffer becomes an empty string.
std::string UTF8(const CHxText& t) {
    int32_t n = 0;
    char* p = t.GetBytes(&n, TextEncoding::Utf8);
    std::string s(p ? p : "", p ? static_cast<size_t>(n) : 0);
    if (p) Host::Get().Free(p);
    return s;
}

class DigitSets : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
    // Runs after the test body, when its local lists are gone, so a text still alive here was
    // leaked.
    void TearDown() override { EXPECT_EQ(tarv::host::text::LiveTexts(), 0u); }
};

TEST_F(DigitSets, OnlyTheAsciiDigitsAreKnown) {
    // Whatever zero is asked for, the ASCII set is the one the list gets.
    for (uint16_t zero : {uint16_t{0}, uint16_t{0x30}, uint16_t{0x660}}) {
        SCOPED_TRACE(zero);
        CDigitSetList list;
        list.Fill(zero);
        ASSERT_EQ(list.Sets().size(), 1u);
        EXPECT_EQ(UTF8(list.Sets()[0]), "0123456789");
        // Ten digits of two bytes each: no byte order mark and no terminator is counted.
        EXPECT_EQ(list.Sets()[0].ByteLength(TextEncoding::Utf16), 20);
    }
    EXPECT_EQ(KnownZeroDigits(), std::vector<uint16_t>{0x30});
}

TEST_F(DigitSets, PositionsAndZeros) {
    CDigitSetList empty;
    // A list never filled still answers with the ASCII zero and index 0.
    EXPECT_EQ(empty.ZeroAt(0), 0x30);
    EXPECT_EQ(empty.IndexOfZero(0x30), 0);

    CDigitSetList list;
    list.Fill(0);
    // Only position 0 exists after one fill; the others fall back to 0x30.
    for (int32_t position : {0, -1, 1, INT32_MIN, INT32_MAX})
        EXPECT_EQ(list.ZeroAt(position), 0x30) << position;
    // An unknown zero gives index 0, the same as a found one.
    for (uint16_t c : {uint16_t{0x30}, uint16_t{0x31}, uint16_t{0x660}, uint16_t{0}})
        EXPECT_EQ(list.IndexOfZero(c), 0) << c;

    // A second fill appends again: the dialog fills once.
    list.Fill(0);
    ASSERT_EQ(list.Sets().size(), 2u);
    EXPECT_EQ(list.ZeroAt(1), 0x30);
    EXPECT_EQ(list.IndexOfZero(0x30), 0);
}

} // namespace
