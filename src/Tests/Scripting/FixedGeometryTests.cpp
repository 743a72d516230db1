// Fixed-point rectangles and matrices, and the host pointer list.
#include "FixedGeometry.h"
#include "TestHost.h"

#include "HxUtil/Exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr TarvFixed F(double v) { return static_cast<TarvFixed>(v * kFixedOne); }

bool Same(const TarvFixedRect& a, const TarvFixedRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(FixedGeometry, RectanglesSetInsetAndIntersect) {
    TarvFixedRect r{};
    FixedRectSet(&r, F(1), F(2), F(10), F(20)); // left, bottom, right, top
    EXPECT_TRUE(Same(r, TarvFixedRect{F(1), F(20), F(10), F(2)}));
    FixedRectInset(&r, F(1), F(2));
    EXPECT_TRUE(Same(r, TarvFixedRect{F(2), F(18), F(9), F(4)}));
    FixedRectInset(&r, F(-3), 0); // a negative inset widens
    EXPECT_TRUE(Same(r, TarvFixedRect{F(-1), F(18), F(12), F(4)}));
    FixedRectSet(nullptr, 1, 2, 3, 4);
    FixedRectInset(nullptr, 1, 1);

    struct Case {
        TarvFixedRect a, b, want;
        bool overlaps;
    } cases[] = {
        {{0, F(10), F(10), 0}, {F(5), F(15), F(15), F(5)}, {F(5), F(10), F(10), F(5)}, true},
        // touching at an edge: a zero-width overlap still counts
        {{0, F(10), F(10), 0}, {F(10), F(10), F(20), 0}, {F(10), F(10), F(10), 0}, true},
        {{0, F(10), F(10), 0}, {F(11), F(10), F(20), 0}, {F(11), F(10), F(10), 0}, false},
        {{0, F(10), F(10), 0}, {0, F(30), F(10), F(20)}, {0, F(10), F(10), F(20)}, false},
    };
    for (const Case& c : cases) {
        TarvFixedRect out{};
        EXPECT_EQ(FixedRectIntersect(&out, c.a, c.b), c.overlaps);
        EXPECT_TRUE(Same(out, c.want));
    }
    EXPECT_FALSE(FixedRectIntersect(nullptr, cases[0].a, cases[0].b));
}

class FixedGeometryOnHost : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
};

TEST_F(FixedGeometryOnHost, MatricesScaleAndTranslate) {
    TarvFixedMatrix m{};
    FixedMatrixSet(&m, kFixedOne, 0, 0, kFixedOne, 0, 0);
    FixedMatrixScale(&m, F(2), F(3));
    EXPECT_EQ(m.a, 0x20000);
    EXPECT_EQ(m.d, 0x30000);
    EXPECT_EQ(m.b | m.c | m.h | m.v, 0);
    FixedMatrixTranslate(&m, F(5), F(-1));
    EXPECT_EQ(m.a, 0x20000);
    EXPECT_EQ(m.d, 0x30000);
    EXPECT_EQ(m.h, F(5));
    EXPECT_EQ(m.v, F(-1));
    // every coefficient follows its axis: a, c, h by sx; b, d, v by sy
    FixedMatrixSet(&m, F(1), F(2), F(3), F(4), F(5), F(6));
    FixedMatrixScale(&m, F(0.5), F(-2));
    EXPECT_EQ(m.a, F(0.5));
    EXPECT_EQ(m.c, F(1.5));
    EXPECT_EQ(m.h, F(2.5));
    EXPECT_EQ(m.b, F(-4));
    EXPECT_EQ(m.d, F(-8));
    EXPECT_EQ(m.v, F(-12));
    EXPECT_EQ(FixedMul(F(30000), F(30000)), INT32_MAX); // saturates
    // the host's multiplication rounds to the nearest, halves away from zero
    FixedMatrixSet(&m, 1, -1, 3, 0x10001, 0, 0);
    FixedMatrixScale(&m, F(0.5), F(0.5));
    EXPECT_EQ(m.a, 1);
    EXPECT_EQ(m.b, -1);
    EXPECT_EQ(m.c, 2);
    EXPECT_EQ(m.d, 0x8001);
    FixedMatrixTranslate(&m, INT32_MAX, INT32_MIN); // saturates, as the host's entries do
    EXPECT_EQ(m.h, INT32_MAX);
    EXPECT_EQ(m.v, INT32_MIN);
    FixedMatrixScale(nullptr, 1, 1);
    FixedMatrixTranslate(nullptr, 1, 1);
}

class PtrList : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
    void TearDown() override { HostPtrListDestroy(list_); }
    HostPtrList* list_ = nullptr;
};

TEST_F(PtrList, GrowsInStepsOfEight) {
    list_ = HostPtrListNew(nullptr);
    EXPECT_EQ(list_->capacity, 0);
    EXPECT_EQ(list_->elements, nullptr);
    int values[20];
    struct Step {
        int after;
        int16_t capacity;
    } steps[] = {{1, 8}, {7, 8}, {8, 16}, {15, 16}, {16, 24}, {20, 24}};
    int inserted = 0;
    for (const Step& s : steps) {
        for (; inserted < s.after; ++inserted)
            EXPECT_EQ(HostPtrListInsert(list_, &values[inserted]), inserted);
        EXPECT_EQ(list_->capacity, s.capacity) << s.after;
    }
    ASSERT_EQ(HostPtrListCount(list_), 20);
    for (int16_t i = 0; i < 20; ++i) EXPECT_EQ(HostPtrListAt(list_, i), &values[i]);
}

TEST_F(PtrList, PositionProcedurePlacesElements) {
    // keeps the list sorted by the pointed-at int
    list_ = HostPtrListNew([](HostPtrList* l, void* e, void* further) -> int16_t {
        ++*static_cast<int*>(further);
        int16_t i = 0;
        while (i < l->count && *static_cast<int*>(l->elements[i]) < *static_cast<int*>(e)) ++i;
        return i;
    });
    int v[] = {5, 1, 9, 3, 7};
    int asked = 0;
    std::vector<int16_t> where;
    for (int& x : v) where.push_back(HostPtrListInsert(list_, &x, &asked));
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(where, (std::vector<int16_t>{0, 0, 2, 1, 3}));
    std::vector<int> order;
    for (int16_t i = 0; i < HostPtrListCount(list_); ++i)
        order.push_back(*static_cast<int*>(HostPtrListAt(list_, i)));
    EXPECT_EQ(order, (std::vector<int>{1, 3, 5, 7, 9}));
}

TEST_F(PtrList, GrowthPastTheSixteenBitCountFailsAndKeepsTheList) {
    list_ = HostPtrListNew(nullptr);
    static int x;
    for (int i = 0; i < 32767; ++i) HostPtrListInsert(list_, &x);
    ASSERT_EQ(list_->count, 32767);
    EXPECT_EQ(list_->capacity, 32767);
    void** before = list_->elements;
    try {
        HostPtrListInsert(list_, nullptr);
        ADD_FAILURE() << "no throw";
    } catch (const HxUtil::SimpleException& e) {
        EXPECT_EQ(e.Code(), kPtrListNoMemory);
    }
    EXPECT_EQ(list_->count, 32767);
    EXPECT_EQ(list_->elements, before);
    EXPECT_EQ(HostPtrListAt(list_, 32766), &x);
}

TEST_F(PtrList, NullListsAreHarmless) {
    EXPECT_EQ(HostPtrListCount(nullptr), 0);
    EXPECT_EQ(HostPtrListInsert(nullptr, nullptr), 0);
    HostPtrListDestroy(nullptr);
    HostPtrListDestroyWithElements(nullptr);
}

// Element records come zero-filled from host memory and go with their list (the leak checker
// of a sanitized build sees one left behind).
TEST_F(PtrList, ElementRecordsGoWithTheirList) {
    HostPtrList* records = HostPtrListNew(nullptr);
    for (int i = 0; i < 9; ++i) {
        auto* r = static_cast<int64_t*>(HostPtrListNewElement(2 * sizeof(int64_t)));
        EXPECT_EQ(r[0] | r[1], 0);
        r[0] = i;
        HostPtrListInsert(records, r);
    }
    EXPECT_EQ(*static_cast<int64_t*>(HostPtrListAt(records, 8)), 8);
    HostPtrListDestroyWithElements(records);
}

} // namespace
