// The page layer's content and resource entries ("PDModel" 152, 158, 160) and the fixed-point
// multiplication and matrix concatenation of "TarvSupport" (12, 16).
#include "PdfTestSupport.h"

#include "pdf/entries/QelHandles.h"

#include <TarvFileHFT.h>
#include <TarvFixedHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvQelHFT.h>

#include <string>

using namespace tarv::testing::pdf;
namespace Q = TarvQel;
namespace P = TarvPDModel;
namespace S = TarvSupportFixed;

namespace {

// Values are 16.16 fixed point, so 0x10000 is 1.0 and n * kOne is the integer n. The factor has to
// stay within about ±32767 for the int32_t product to fit; 30000 * kOne is 1,966,080,000, just
// under kMax.
constexpr int32_t kOne = 0x10000;
constexpr int32_t kMax = 0x7FFFFFFF;
// 0x80000000 doesn't fit in int32_t, so it is written unsigned and cast. As fixed point it is
// -32768.0.
constexpr int32_t kMin = static_cast<int32_t>(0x80000000u);

// Gives each test a fresh document with one page, plus the object-level document beneath it, so
// tests can edit the page dictionary directly and then see what the page layer reports.
class PageLayer : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        pd = Entry<P::NewDocProc>("PDModel", P::kNewDoc)();
        qel = Entry<P::GetQelDocProc>("PDModel", P::kGetQelDoc)(pd);
        page = Entry<P::CreatePageProc>("PDModel", P::kCreatePage)(pd, -1, 0, kOne, kOne, 0);
    }
    // The page is released while its document is still open, the reverse of the order in SetUp.
    void TearDown() override {
        Entry<P::ReleasePageProc>("PDModel", P::kReleasePage)(page);
        Entry<P::CloseProc>("PDModel", P::kClose)(pd);
    }
    // Wraps the bytes in a memory stream, builds a stream object in the given document from it,
    // then closes the memory stream. The tests compare only identity and type and never read the
    // data back.
    TarvQelObj Stream(TarvQelDoc doc, const std::string& bytes) {
        TarvStream mem =
            Entry<TarvFiles::OpenMemStreamProc>("TarvSupport", TarvFiles::kOpenMemStream)(
                bytes.data(), static_cast<int32_t>(bytes.size()));
        TarvQelObj null = Entry<Q::NewNullProc>("Qel", Q::kNewNull)();
        TarvQelObj s =
            Entry<Q::NewStreamProc>("Qel", Q::kNewStream)(doc, 1, mem, 0, 1, null, null, -1);
        Entry<TarvFiles::StreamCloseProc>("TarvSupport", TarvFiles::kStreamClose)(mem);
        return s;
    }
    // An index outside the page's contents, negative ones included, yields an object of type 0
    // (null) and raises nothing, so the tests use type 0 to detect the end of the list.
    TarvQelObj Content(int32_t i) {
        return Entry<P::PageContentProc>("PDModel", P::kPageContent)(page, i);
    }
    void Add(TarvQelObj s) { Entry<P::AddContentProc>("PDModel", P::kAddContent)(page, s); }
    static bool Equal(TarvQelObj a, TarvQelObj b) {
        return Entry<Q::IsEqualProc>("Qel", Q::kIsEqual)(a, b) != 0;
    }
    static int32_t Type(TarvQelObj o) { return Entry<Q::GetTypeProc>("Qel", Q::kGetType)(o); }
    TarvQelObj PageDict() { return Entry<P::PageObjProc>("PDModel", P::kPageObj)(page); }

    TarvPDDoc pd = nullptr;
    TarvQelDoc qel = nullptr;
    TarvPDPage page = nullptr;
};

// A first stream becomes /Contents itself, a second turns it into an array; a /Contents array
// held indirectly grows where it is.
TEST_F(PageLayer, ContentStreamsAppendedInOrder) {
    EXPECT_EQ(Type(Content(0)), 0); // a new page's /Contents is an empty array
    // Removing the key makes the next Add take the path for a page without /Contents, not the one
    // that extends an array.
    Entry<Q::DictRemoveProc>("Qel", Q::kDictRemove)(PageDict(), Atom("Contents"));
    EXPECT_EQ(Type(Content(0)), 0);
    TarvQelObj a = Stream(qel, "a"), b = Stream(qel, "b"), c = Stream(qel, "c");
    Add(a);
    // Read from the dictionary because Content(0) would return the same stream from a one-element
    // array. Type 8 shows the entry is the stream itself.
    EXPECT_EQ(Type(Entry<Q::DictGetProc>("Qel", Q::kDictGet)(PageDict(), Atom("Contents"))), 8);
    EXPECT_TRUE(Equal(Content(0), a));
    EXPECT_EQ(Type(Content(1)), 0);
    Add(b);
    EXPECT_TRUE(Equal(Content(0), a));
    EXPECT_TRUE(Equal(Content(1), b));
    // This array replaces the one holding a and b and starts with a alone, so c lands at index 1.
    // Keeping the handle lets the length of 2 prove that this very array grew and was not swapped
    // for a copy.
    TarvQelObj list = Entry<Q::NewArrayProc>("Qel", Q::kNewArray)(qel, 1, 1);
    Entry<Q::ArrayInsertProc>("Qel", Q::kArrayInsert)(list, 0, a);
    Entry<Q::DictPutProc>("Qel", Q::kDictPut)(PageDict(), Atom("Contents"), list);
    Add(c);
    EXPECT_EQ(Entry<Q::ArrayLengthProc>("Qel", Q::kArrayLength)(list), 2);
    EXPECT_TRUE(Equal(Content(1), c));
    EXPECT_EQ(Type(Content(2)), 0);
    EXPECT_EQ(Type(Content(-1)), 0);
}

// A stream from another document and a non-stream from the right document fail with different
// errors, and neither failed call leaves anything in the contents.
TEST_F(PageLayer, OnlyIndirectStreamsOfThePagesDocument) {
    TarvQelDoc other = Entry<Q::NewDocProc>("Qel", Q::kNewDoc)(0);
    TarvQelObj foreign = Stream(other, "x");
    TarvQelObj dict = Entry<Q::NewDictProc>("Qel", Q::kNewDict)(qel, 1, 1);
    EXPECT_EQ(RaisedBy([&] { Add(foreign); }), kTarvQelErrParameter);
    EXPECT_EQ(RaisedBy([&] { Add(dict); }), kTarvQelErrType);
    EXPECT_EQ(Type(Content(0)), 0);
    Entry<Q::CloseDocProc>("Qel", Q::kCloseDoc)(other);
}

// The page's own /Resources wins; without one, the lookup climbs the /Parent links, and it returns
// null if no ancestor has the entry either.
TEST_F(PageLayer, ResourcesOwnOrInherited) {
    auto resources = [&] {
        return Entry<P::PageResourcesProc>("PDModel", P::kPageResources)(page);
    };
    TarvQelObj own = resources();
    EXPECT_EQ(Type(own), 6);
    Entry<Q::DictRemoveProc>("Qel", Q::kDictRemove)(PageDict(), Atom("Resources"));
    EXPECT_EQ(Type(resources()), 0);
    TarvQelObj tree = Entry<Q::DictGetProc>("Qel", Q::kDictGet)(
        Entry<Q::GetRootProc>("Qel", Q::kGetRoot)(qel), Atom("Pages"));
    TarvQelObj shared = Entry<Q::NewDictProc>("Qel", Q::kNewDict)(qel, 1, 1);
    Entry<Q::DictPutProc>("Qel", Q::kDictPut)(tree, Atom("Resources"), shared);
    EXPECT_TRUE(Equal(resources(), shared));
    // A page whose /Parent loops back to itself ends the walk.
    Entry<Q::DictPutProc>("Qel", Q::kDictPut)(PageDict(), Atom("Parent"), PageDict());
    // The shared dictionary is still on the tree's root node, but the looped /Parent no longer
    // leads there, so the result is null.
    EXPECT_EQ(Type(resources()), 0);
}

// Halves round away from zero: 1 * 0x8000 is 0.5 of the smallest unit and gives 1, its negative
// gives -1, while 1 * 0x7FFF falls just short and gives 0. Products beyond the range stick at kMax
// or kMin.
TEST(FixedMath, MultiplyRoundsAndClamps) {
    tarv::host::Host::Reset();
    auto mul = Entry<S::FixedMulProc>("TarvSupport", S::kFixedMul);
    struct Case {
        int32_t x, y, want;
    } cases[] = {
        {2 * kOne, 3 * kOne, 6 * kOne},
        {kOne / 2, kOne / 2, kOne / 4},
        {-kOne, 5 * kOne, -5 * kOne},
        {1, kOne / 2, 1},
        {-1, kOne / 2, -1},
        {1, kOne / 2 - 1, 0},
        {30000 * kOne, 30000 * kOne, kMax},
        {-30000 * kOne, 30000 * kOne, kMin},
        {0, kMax, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mul(c.x, c.y), c.want) << c.x << " * " << c.y;
}

// A point maps to x' = a*x + c*y + h and y' = b*x + d*y + v. The first matrix's shift therefore
// passes through the second: (10, 20) scaled by 2 and 3 becomes (20, 60), and the quarter turn
// makes it (-20, 10).
TEST(FixedMath, ConcatenationAppliesTheFirstMatrixFirst) {
    tarv::host::Host::Reset();
    auto concat = Entry<S::MatrixConcatProc>("TarvSupport", S::kMatrixConcat);
    const TarvFixedMatrix scale{2 * kOne, 0, 0, 3 * kOne, 0, 0};
    const TarvFixedMatrix shift{kOne, 0, 0, kOne, 10 * kOne, 20 * kOne};
    const TarvFixedMatrix turn{0, kOne, -kOne, 0, 0, 0}; // a quarter turn
    struct Case {
        const char* what;
        TarvFixedMatrix first, second, want;
    } cases[] = {
        {"scale, then shift", scale, shift, {2 * kOne, 0, 0, 3 * kOne, 10 * kOne, 20 * kOne}},
        {"shift, then scale", shift, scale, {2 * kOne, 0, 0, 3 * kOne, 20 * kOne, 60 * kOne}},
        {"shift, then turn", shift, turn, {0, kOne, -kOne, 0, -20 * kOne, 10 * kOne}},
        {"far shifts clamp",
         {kOne, 0, 0, kOne, kMax, kMin},
         {kOne, 0, 0, kOne, kOne, -kOne},
         {kOne, 0, 0, kOne, kMax, kMin}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TarvFixedMatrix r{};
        concat(&r, &c.first, &c.second);
        EXPECT_EQ(
            std::vector<int32_t>({r.a, r.b, r.c, r.d, r.h, r.v}),
            std::vector<int32_t>({c.want.a, c.want.b, c.want.c, c.want.d, c.want.h, c.want.v}));
    }
    // The result may be an input.
    TarvFixedMatrix m = shift;
    // Here m is both the first operand and the destination, and must give the same shift as the
    // separate-result case above, 20 and 60.
    concat(&m, &m, &scale);
    EXPECT_EQ(m.h, 20 * kOne);
    EXPECT_EQ(m.v, 60 * kOne);
    Frame frame;
    EXPECT_EQ(RaisedBy([&] { concat(nullptr, &m, &m); }), kTarvFixedErrParameter);
}

} // namespace
