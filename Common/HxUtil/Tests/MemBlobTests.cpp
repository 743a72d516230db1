#include "HxUtil/DataSource.h"
#include "HxUtil/Exception.h"
#include "HxUtil/MemBlob.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace HxUtil;
using tarv::host::Host;

std::string Str(const IConstMem& m) {
    return m.Size() ? std::string(reinterpret_cast<const char*>(m.Data()), m.Size()) : "";
}

class MemBlobTest : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
    void TearDown() override { EXPECT_EQ(Host::Get().LiveBlocks(), 0u) << "host memory leaked"; }
};

struct GrowthCase {
    uint32_t capacity, step, length, expected;
};

class Growth : public MemBlobTest, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(Growth, SetLengthGrowsInWholeSteps) {
    const GrowthCase& c = GetParam();
    CMemBlob b(c.capacity, c.step);
    b.SetLength(c.length);
    EXPECT_EQ(b.Size(), c.length);
    EXPECT_EQ(b.Capacity(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Steps, Growth,
                         ::testing::Values(GrowthCase{0, 64, 1, 64}, GrowthCase{0, 64, 63, 64},
                                           GrowthCase{0, 64, 64, 128}, GrowthCase{64, 64, 128, 192},
                                           GrowthCase{64, 64, 65, 128}, GrowthCase{64, 64, 64, 64},
                                           GrowthCase{0, 0, 1, 64}, GrowthCase{10, 4, 11, 14},
                                           GrowthCase{10, 4, 14, 18}, GrowthCase{100, 64, 3, 100}));

struct RangeCase {
    uint32_t position, count;
    const char* expected;
};

class SubRange : public MemBlobTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(SubRange, SharesTheSourceValue) {
    const RangeCase& c = GetParam();
    CMemBlob source("abcdef", 6);
    CMemBlob range(source, c.position, c.count);
    EXPECT_EQ(Str(range), c.expected);
    if (*c.expected) {
        EXPECT_EQ(range.Value(), source.Value()) << "no copy";
        EXPECT_EQ(range.Data(), source.Data() + c.position);
        EXPECT_EQ(source.ShareCount(), 2);
    } else {
        EXPECT_NE(range.Value(), source.Value());
        EXPECT_EQ(source.ShareCount(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Ranges, SubRange,
                         ::testing::Values(RangeCase{2, 3, "cde"},
                                           RangeCase{0, CMemBlob::kAll, "abcdef"},
                                           RangeCase{4, CMemBlob::kAll, "ef"}, RangeCase{5, 9, "f"},
                                           RangeCase{6, 1, ""}, RangeCase{7, 2, ""},
                                           RangeCase{1, 0, ""}));

TEST_F(MemBlobTest, DefaultIsEmpty) {
    CMemBlob b;
    EXPECT_EQ(b.Size(), 0u);
    EXPECT_EQ(b.Data(), nullptr);
    b.SetLength(1);
    EXPECT_EQ(b.Capacity(), 64u);
    b.SetLength(64);
    EXPECT_EQ(b.Capacity(), 64u) << "64 bytes fit the first step";
    CMemBlob c;
    c.SetLength(64);
    EXPECT_EQ(c.Capacity(), 128u);
}

TEST_F(MemBlobTest, AppendToACopyUnsharesExactly) {
    CMemBlob a("hello", 5);
    CMemBlob b(a);
    EXPECT_EQ(a.ShareCount(), 2);
    b.Append("!", 1);
    EXPECT_EQ(Str(a), "hello");
    EXPECT_EQ(Str(b), "hello!");
    EXPECT_EQ(b.Capacity(), 6u);
    EXPECT_EQ(a.ShareCount(), 1);
    EXPECT_EQ(b.ShareCount(), 1);
}

TEST_F(MemBlobTest, AppendToASubRangeCopiesItFirst) {
    CMemBlob source("abcdef", 6);
    CMemBlob range(source, 2, 3);
    range.Append('X');
    EXPECT_EQ(Str(range), "cdeX");
    EXPECT_EQ(Str(source), "abcdef");
    EXPECT_NE(range.Value(), source.Value());
}

TEST_F(MemBlobTest, ShrinkingSharedKeepsOthersAndGrowingCopies) {
    CMemBlob a("abcdef", 6);
    CMemBlob b(a);
    b.SetLength(2);
    EXPECT_EQ(b.Value(), a.Value()) << "shrinking never copies";
    EXPECT_EQ(Str(a), "abcdef");
    EXPECT_EQ(Str(b), "ab");
    b.SetLength(4);
    EXPECT_NE(b.Value(), a.Value());
    EXPECT_EQ(b.Capacity(), 4u);
    EXPECT_EQ(Str(b).substr(0, 2), "ab");
    EXPECT_EQ(Str(a), "abcdef");
}

TEST_F(MemBlobTest, GrowingAnUnsharedRangeMovesItsBytesToTheStart) {
    CMemBlob range;
    {
        CMemBlob source("abcdef", 6);
        range = CMemBlob(source, 3, 3);
    }
    ASSERT_EQ(range.ShareCount(), 1);
    range.Append("gh", 2); // 3 + 5 > 6: the view moves to the front before growing
    EXPECT_EQ(Str(range), "defgh");
    EXPECT_EQ(range.Data(), range.Value()->bytes);
}

TEST_F(MemBlobTest, ResizeFillAndFill) {
    CMemBlob b("abc", 3);
    b.ResizeFill(5, 'z');
    EXPECT_EQ(Str(b), "abczz");
    b.ResizeFill(2, 'q');
    EXPECT_EQ(Str(b), "ab");
    b.ResizeFill(3, 'y');
    EXPECT_EQ(Str(b), "aby");

    CMemBlob shared(b);
    b.Fill('0');
    EXPECT_EQ(Str(b), "000");
    EXPECT_EQ(Str(shared), "aby");
}

TEST_F(MemBlobTest, IndexedWriteUnshares) {
    CMemBlob a("abc", 3);
    CMemBlob b(a);
    b[1] = 'X';
    EXPECT_EQ(Str(a), "abc");
    EXPECT_EQ(Str(b), "aXc");
    EXPECT_EQ(static_cast<uint8_t>(b[1]), 'X');
    const IConstMem& ro = a;
    EXPECT_EQ(ro[2], 'c');
}

TEST_F(MemBlobTest, AssignmentAndSwap) {
    CMemBlob a("abc", 3);
    a = a;
    EXPECT_EQ(Str(a), "abc");
    CMemBlob b;
    b = a;
    EXPECT_EQ(b.Value(), a.Value());
    CConstMem view("xyz", 3);
    b = view;
    EXPECT_EQ(Str(b), "xyz");
    a.Swap(b);
    EXPECT_EQ(Str(a), "xyz");
    EXPECT_EQ(Str(b), "abc");

    CMemBlob joined(CConstMem("ab", 2), CMemBlob("cd", 2));
    EXPECT_EQ(Str(joined), "abcd");
    EXPECT_EQ(joined.Capacity(), 4u);
    CMemBlob fromInterface(static_cast<const IConstMem&>(joined));
    EXPECT_EQ(fromInterface.Value(), joined.Value()) << "a CMemBlob behind the interface is shared";
}

TEST_F(MemBlobTest, AssignReusesUnsharedStorage) {
    CMemBlob b(32, 64);
    b.Append("0123456789", 10);
    const void* storage = b.Value();
    b.Assign("abcdef", 6, 2, 3, 64);
    EXPECT_EQ(Str(b), "cde");
    EXPECT_EQ(b.Value(), storage);
    b.Assign(b.Data() + 1, 2); // from its own bytes
    EXPECT_EQ(Str(b), "de");
    b.Assign("abc", 3, 9, 1, 64);
    EXPECT_EQ(b.Size(), 0u);

    CMemBlob other(b);
    b.Assign("xy", 2);
    EXPECT_NE(b.Value(), other.Value()) << "a shared value is never written";
}

TEST_F(MemBlobTest, AppendFromItsOwnBytes) {
    CMemBlob b(4, 4);
    b.Append("abcd", 4);
    b.Append(b.Data(), b.Size()); // the storage is reallocated on the way
    EXPECT_EQ(Str(b), "abcdabcd");
    b.Append(b);
    EXPECT_EQ(Str(b), "abcdabcdabcdabcd");
}

TEST_F(MemBlobTest, AllocationFailureKeepsAValidBuffer) {
    CMemBlob b("abc", 3);
    Host::Get().FailNextAllocations(1);
    try {
        b.SetLength(1000);
        FAIL();
    } catch (const SimpleException& e) {
        EXPECT_EQ(e.Code(), 0x10000002u);
    }
    EXPECT_EQ(Str(b), "abc");
    CMemBlob c(b);
    Host::Get().FailNextAllocations(1);
    EXPECT_THROW(c.Append('x'), SimpleException);
    EXPECT_EQ(Str(c), "abc");
    EXPECT_EQ(c.Value(), b.Value());
}

TEST_F(MemBlobTest, Comparisons) {
    struct {
        const char* a;
        const char* b;
        bool less, equal;
    } cases[] = {
        {"zz", "aaa", true, false},  {"aaa", "zz", false, false},
        {"abc", "abd", true, false}, {"ab\x80", "ab\x7F", false, false},
        {"abc", "abc", false, true}, {"", "", false, true},
        {"", "a", true, false},
    };
    for (auto& c : cases) {
        CMemBlob a(c.a, static_cast<uint32_t>(strlen(c.a)));
        CConstMem b(c.b, static_cast<uint32_t>(strlen(c.b)));
        EXPECT_EQ(CompareMem(a, b), c.less) << c.a << " < " << c.b;
        EXPECT_EQ(EqualMem(a, b), c.equal) << c.a << " == " << c.b;
        EXPECT_EQ(LessMemBytes(a, b.Data(), b.Size()), c.less);
        EXPECT_EQ(EqualMemBytes(a, b.Data(), b.Size()), c.equal);
    }
    char buf[4] = "xyz";
    CConstMem("ab", 2).CopyTo(buf + 1);
    EXPECT_STREQ(buf, "xab");
}

TEST_F(MemBlobTest, DataSourceChunks) {
    CMemBlob bytes("0123456789", 10);
    CDataSource src(bytes);
    bytes.Clear(); // the source keeps its own share
    std::vector<std::string> chunks;
    while (src.HasMore())
        chunks.push_back(Str(src.Next(4)));
    EXPECT_EQ(chunks, (std::vector<std::string>{"0123", "4567", "89"}));
    EXPECT_EQ(src.Next(4).Size(), 0u);
    src.Rewind();
    EXPECT_EQ(src.Next(0).Size(), 0u);
    EXPECT_EQ(Str(src.Next(100)), "0123456789");

    CConstMem view("abc", 3);
    CDataSource over(view);
    EXPECT_EQ(over.Next(2).Data(), view.Data()) << "views, not copies";
}

} // namespace
