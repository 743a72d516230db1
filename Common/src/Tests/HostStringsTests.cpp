/*
 * Tests the host string and memory functions, bounded formatting and the removal of spaces against
 * a booted host. The fixture boots the host before each test and afterwards expects no live
 * blocks, so a test must free what it is given. Wide builds the UTF-16 inputs, and
 * FailNextAllocations forces the error paths.
 */
#include "HostMemory.h"
#include "HostStrings.h"
#include "HxUtil/Exception.h"
#include "SafeFormat.h"
#include "TestHost.h"
#include "UnicodeSpaces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using tarv::host::Host;

// A UTF-16 host string (with marker and zero unit) from ASCII or given units.
std::string Wide(std::u16string units) {
    // The marker comes first, then each unit with its high byte first: u"AB" gives FE FF 00 41 00
    // 42 00 00.
    std::string s = "\xFE\xFF";
    for (char16_t u : units) {
        s += static_cast<char>(u >> 8);
        s += static_cast<char>(u & 0xFF);
    }
    // The count form is needed: appending the literal "\0\0" would stop at its first zero and add
    // nothing.
    return s + std::string(2, '\0');
}

class HostStrings : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
    void TearDown() override { EXPECT_EQ(Host::Get().LiveBlocks(), 0u); }
};

TEST_F(HostStrings, LengthsCopiesAndEmptiness) {
    std::string w = Wide(u"AB");
    // Six bytes are the marker and two units; the zero unit is not counted. The call that starts
    // past the marker gets 4.
    EXPECT_EQ(TextByteLength(w.c_str()), 6u);
    EXPECT_EQ(TextByteLength("abc"), 3u);
    EXPECT_EQ(TextByteLength(nullptr), 0u);
    EXPECT_EQ(UTF16ByteLength(w.c_str() + 2), 4u);

    char* dup = DupHostString(w.c_str());
    ASSERT_NE(dup, nullptr);
    // w.size() is 8 here, so the comparison covers the marker and the zero unit as well.
    EXPECT_EQ(std::memcmp(dup, w.data(), w.size()), 0);
    HostFree(dup);
    EXPECT_EQ(DupHostString(nullptr), nullptr);
    Host::Get().FailNextAllocations(1);
    // A failed allocation must come back as null here, not as an exception as in the HostMemory
    // test.
    EXPECT_EQ(DupHostString("abc"), nullptr);

    EXPECT_TRUE(IsHostStringEmpty(nullptr));
    EXPECT_TRUE(IsHostStringEmpty("\xFE\xFF\0\0"));
    EXPECT_TRUE(IsHostStringEmpty(""));
    EXPECT_FALSE(IsHostStringEmpty(w.c_str()));
    EXPECT_FALSE(IsHostStringEmpty("a"));
}

TEST_F(HostStrings, Comparisons) {
    std::string a = Wide(u"A"), b = Wide(u"B");
    EXPECT_EQ(CompareHostStrings(a.c_str(), b.c_str()), -1);
    EXPECT_EQ(CompareHostStrings(b.c_str(), a.c_str()), 1);
    // A marked string against a plain one follows strcmp, reduced to -1 or 1. strcmp compares
    // unsigned bytes, so 0xFE sorts after 'a'.
    EXPECT_EQ(CompareHostStrings(a.c_str(), "abc"), std::strcmp(a.c_str(), "abc") < 0 ? -1 : 1);

    // Case is ignored for ASCII letters, but U+00C0 and U+00E0 stay different. U+0141 has the low
    // byte 0x41, so a comparison of low bytes alone would take it for an "A".
    struct {
        std::string x, y;
        int caseCmp;
    } cases[] = {
        {Wide(u"ABC"), Wide(u"abc"), 0}, {Wide(u"\u0141"), Wide(u"a"), 1},
        {Wide(u"ab"), Wide(u"abc"), -1}, {Wide(u"\u00C0"), Wide(u"\u00E0"), -1},
        {"Hello", "hELLO", 0},           {"abc", "abd", -1},
    };
    for (auto& c : cases)
        EXPECT_EQ(HostStrCaseCmp(c.x.c_str(), c.y.c_str()), c.caseCmp);

    std::string ab = Wide(u"AB"), ac = Wide(u"AC");
    EXPECT_EQ(HostStrNCmp(ab.c_str(), ac.c_str(), 5), 0) << "marker, A and the high byte of B";
    // The sixth byte is the low byte of the second unit, 0x42 against 0x43.
    EXPECT_EQ(HostStrNCmp(ab.c_str(), ac.c_str(), 6), -1);
    EXPECT_EQ(HostStrNCmp(ab.c_str(), ab.c_str(), 100), 0) << "stops at the common zero unit";
    EXPECT_EQ(HostStrNCmp("abc", "abd", 2), 0);
    EXPECT_EQ(HostStrNCmp("abc", "abd", 3), -1);
}

TEST_F(HostStrings, Search) {
    std::string w = Wide(u"xAyA");
    // Offset 4 is the first "A": two bytes of marker, two of "x", then 00 41.
    EXPECT_EQ(HostStrChr(w.c_str(), 0x41), w.c_str() + 4);
    EXPECT_EQ(HostStrChr(w.c_str(), 0x42), nullptr);
    const char* s = "hello";
    EXPECT_EQ(HostStrChr(s, 'l'), s + 2);
    EXPECT_EQ(HostStrChr(s, 'z'), nullptr);
}

TEST_F(HostStrings, BoundedFormatting) {
    char small[4];
    // The result is the length of the whole text, though only three characters and the zero fit.
    EXPECT_EQ(SafeSnprintf(small, sizeof small, "%s", "0123456789"), 10);
    EXPECT_STREQ(small, "012");
    EXPECT_EQ(SafeSnprintf(nullptr, 0, "%d", 12345), 5);

    char buffer[8];
    // With every byte set beforehand, a missing terminator could not pass by luck.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(FormatString(buffer, "%s-%d", "abcdefgh", 42), 11);
    EXPECT_STREQ(buffer, "abcdefg") << "never past the array";
    FormatString(buffer, "%04X", 0xAB);
    EXPECT_STREQ(buffer, "00AB");

    char t[] = "abcdef";
    // A zero or negative count must leave the target alone and still return it.
    EXPECT_EQ(SafeMemmove(t, "zz", 0), t);
    EXPECT_EQ(SafeMemmove(t, "zz", -1), t);
    // The ranges overlap: a plain forward byte copy would read bytes it had already replaced and
    // give "ababaf".
    SafeMemmove(t + 2, t, 3);
    EXPECT_STREQ(t, "ababcf");
}

TEST_F(HostStrings, UnicodeSpaces) {
    // Mostly neighbours just outside the accepted ranges, and zero, which ends a string.
    for (uint32_t u : {0x000Bu, 0x000Cu, 0x2000u, 0x2004u, 0x2006u, 0x0041u, 0u, 0x200Cu})
        EXPECT_FALSE(IsUnicodeSpace(u)) << std::hex << u;
    for (uint32_t u : {0x0001u, 0x000Au, 0x000Du, 0x0020u, 0x00A0u, 0x2001u, 0x2003u, 0x2007u,
                       0x200Bu, 0x3000u, 0xE009u, 0xFEFFu, 0xFF01u, 0xFF9Fu})
        EXPECT_TRUE(IsUnicodeSpace(u)) << std::hex << u;
    for (char c : std::string("\t\n\v\f\r "))
        EXPECT_TRUE(IsASCIISpace(static_cast<uint8_t>(c)));
    EXPECT_FALSE(IsASCIISpace('a'));
    EXPECT_FALSE(IsASCIISpace(0xA0));

    // Spaces inside the text survive trimming but not removal. In the last case U+FEFF follows the
    // marker that Wide adds, so it counts as an ordinary space and goes.
    struct {
        std::u16string in;
        std::u16string trimmed, removed;
        bool trimKept, removeKept;
    } cases[] = {
        {u" A\u3000", u"A", u"A", true, true}, {u" \u00A0\u3000", u"", u"", false, false},
        {u"", u"", u"", false, false},         {u"a b\u2001c ", u"a b\u2001c", u"abc", true, true},
        {u"\uFEFFx", u"x", u"x", true, true},
    };
    for (auto& c : cases) {
        std::string t = Wide(c.in), r = Wide(c.in);
        EXPECT_EQ(TrimUnicodeSpaces(t.data()), c.trimKept);
        // The size includes the marker and the zero unit, so this also checks that the first
        // survived and the second was moved.
        EXPECT_EQ(std::memcmp(t.data(), Wide(c.trimmed).data(), Wide(c.trimmed).size()), 0);
        EXPECT_EQ(RemoveUnicodeSpaces(r.data()), c.removeKept);
        EXPECT_EQ(std::memcmp(r.data(), Wide(c.removed).data(), Wide(c.removed).size()), 0);
    }
}

TEST_F(HostStrings, HostMemory) {
    auto* p = static_cast<unsigned char*>(HostRealloc(nullptr, 8));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p[i], 0);
    p = static_cast<unsigned char*>(HostRealloc(p, 16));
    HostFree(p);
    HostFree(nullptr);

    // The expected line is the number the exception carries. HostRealloc of a null pointer reports
    // the same one as MemCallocOrThrow; growing an existing block, tested below, reports another.
    struct {
        void (*call)();
        int line;
    } failures[] = {
        {[] { HostFree(MemAllocOrThrow(4)); }, 1078},
        {[] { HostFree(MemCallocOrThrow(2, 2)); }, 1117},
        {[] { HostFree(HostRealloc(nullptr, 4)); }, 1117},
    };
    for (auto& f : failures) {
        Host::Get().FailNextAllocations(1);
        try {
            f.call();
            ADD_FAILURE() << "no throw";
        } catch (const HxUtil::SimpleException& e) {
            EXPECT_EQ(e.Code(), 0x10000002u);
            EXPECT_STREQ(e.File(), "miUtils");
            EXPECT_EQ(e.Line(), f.line);
        }
    }
    void* block = MemAllocOrThrow(4);
    Host::Get().FailNextAllocations(1);
    try {
        HostRealloc(block, 64);
        ADD_FAILURE() << "no throw";
    } catch (const HxUtil::SimpleException& e) {
        EXPECT_EQ(e.Line(), 1101);
    }
    // A failed HostRealloc leaves the old block with the caller, so it must still be freed here or
    // the fixture's check fails.
    HostFree(block);
    EXPECT_THROW(ThrowBadAlloc(), std::bad_alloc);
}

} // namespace
