#include "HxUtil/CastingVisitor.h"
#include "HxUtil/Exception.h"
#include "HxUtil/Functional.h"
#include "HxUtil/Iterator.h"
#include "HxUtil/OutputIterator.h"
#include "HxUtil/PtrList.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <list>
#include <vector>

namespace {

using namespace HxUtil;
using tarv::host::Host;

using IntList = std::list<int>;
using ListIter = CSTLIterator<const int, IntList::const_iterator>;
using VecIter = CSTLIterator<const int, std::vector<int>::const_iterator>;

CIterator<const int> At(const IntList& l, int steps) {
    auto it = l.begin();
    std::advance(it, steps);
    return CIterator<const int>(new ListIter(it));
}

struct Counted {
    static inline int live = 0;
    int v;
    explicit Counted(int x) : v(x) { ++live; }
    Counted(const Counted& o) : v(o.v) { ++live; }
    ~Counted() { --live; }
};

class Iterators : public ::testing::Test {
protected:
    void SetUp() override {
        tarv::testing::BootHost();
        Counted::live = 0;
    }
    void TearDown() override {
        EXPECT_EQ(Counted::live, 0);
        EXPECT_EQ(Host::Get().LiveBlocks(), 0u);
    }
};

TEST_F(Iterators, EqualityAndCopies) {
    IntList l = {1, 2, 3};
    std::vector<int> v = {1, 2, 3};
    CIterator<const int> a = At(l, 1), b = At(l, 1), c = At(l, 2);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_FALSE(a.Get()->Equals(nullptr));
    VecIter foreign(v.cbegin() + 1);
    EXPECT_FALSE(a.Get()->Equals(&foreign)) << "another concrete class never equals";

    CIterator<const int> null, copy(null);
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_TRUE(copy == null);
    EXPECT_FALSE(copy == a);

    CIterator<const int> old = a++;
    EXPECT_EQ(*old, 2);
    EXPECT_EQ(*a, 3);
    CIterator<const int> d(a);
    ++d;
    EXPECT_EQ(*a, 3) << "copies advance independently";
    a = d;
    EXPECT_TRUE(a == d);
    EXPECT_NE(a.Get(), d.Get());
}

TEST_F(Iterators, Distance) {
    IntList l = {5, 6, 7, 8};
    CIterator<const int> begin = At(l, 0), end = At(l, 4);
    EXPECT_EQ(Distance(begin, end), 4u);
    EXPECT_EQ(Distance(begin, begin), 0u);
    EXPECT_EQ(Distance(begin, CIterator<const int>(begin)), 0u);
    EXPECT_EQ(*begin, 5) << "Distance does not move its arguments";
}

TEST_F(Iterators, FilteredIteration) {
    struct Odd : virtual_unary_function<const int&, bool> {
        bool operator()(const int& x) const override { return x % 2 != 0; }
    } odd;
    auto pred = [&odd](const int& x) { return odd(x); };
    using Filter = CIterator_if<const int, decltype(pred)>;
    IntList l = {2, 3, 4, 5, 6, 8};
    CIterator<const int> end = At(l, 6);
    CIterator<const int> it(new Filter(At(l, 0), end, pred));
    CIterator<const int> fend(new Filter(end, end, pred));
    std::vector<int> seen;
    for (; !(it == fend); ++it)
        seen.push_back(*it);
    EXPECT_EQ(seen, (std::vector<int>{3, 5}));
}

TEST_F(Iterators, InserterKeepsTheOrderPut) {
    IntList l;
    CVirtualInserter<int, IntList> sink(l);
    for (int i : {3, 1, 2})
        sink.Put(i);
    EXPECT_EQ(l, (IntList{3, 1, 2}));

    std::vector<int> v = {9};
    CVirtualInserter<int, std::vector<int>> front(v, v.begin());
    IOutputIterator<int>* clone = front.Clone();
    front.Put(1);
    front.Put(2);
    EXPECT_EQ(v, (std::vector<int>{1, 2, 9}));
    delete clone;
}

TEST_F(Iterators, PointerListOwnership) {
    {
        CPtrList<Counted> owning;
        for (int i = 0; i < 3; ++i)
            owning.push_back(HostNew<Counted>(i));
        EXPECT_EQ(Counted::live, 3);
        owning.erase(owning.RawBegin());
        EXPECT_EQ(Counted::live, 2);

        CPtrList<Counted> copy(owning);
        EXPECT_EQ(Counted::live, 4);
        EXPECT_NE(copy.front(), owning.front());

        std::vector<int> values;
        for (Counted* c : owning)
            values.push_back(c->v);
        EXPECT_EQ(values, (std::vector<int>{1, 2}));

        CIterator<Counted> it = owning.IterBegin(), end = owning.IterEnd();
        EXPECT_EQ(Distance(it, end), 2u);
        EXPECT_EQ(it->v, 1);

        auto found = owning.RawFindIf([](const Counted& e) { return e.v == 2; });
        ASSERT_NE(found, owning.RawEnd());
        EXPECT_EQ(static_cast<Counted*>(*found)->v, 2);
        EXPECT_EQ(owning.RawFindIf([](const Counted& e) { return e.v == 9; }), owning.RawEnd());

        // Exchanging moves the elements and ownership, and copies nothing.
        Counted outside(5);
        CPtrList<Counted> borrowing(false);
        borrowing.push_back(&outside);
        const int before = Counted::live;
        owning.swap(borrowing);
        EXPECT_EQ(Counted::live, before);
        EXPECT_FALSE(owning.Owns());
        EXPECT_TRUE(borrowing.Owns());
        EXPECT_EQ(owning.front(), &outside);
        EXPECT_EQ(borrowing.size(), 2u);
    }
    EXPECT_EQ(Counted::live, 0);

    Counted a(1), b(2), c(3);
    {
        CPtrList<Counted> borrowed(false);
        borrowed.push_back(&a);
        borrowed.push_back(&b);
        borrowed.push_back(&c);
        borrowed.erase(borrowed.RawBegin());
    }
    EXPECT_EQ(Counted::live, 3) << "a list that does not own deletes nothing";
}

TEST_F(Iterators, InserterIntoPointerListMakesHeapCopies) {
    CPtrList<Counted> list;
    {
        CVirtualInserter<Counted, CPtrList<Counted>> sink(list);
        Counted local(7);
        sink.Put(local);
        sink.Put(Counted(8));
    }
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.front()->v, 7);
    EXPECT_EQ(list.back()->v, 8);
    list.clear();
    EXPECT_EQ(Counted::live, 0);
}

TEST_F(Iterators, CastingVisitorMatchesExactType) {
    SimpleException simple(1, "X", 1);
    CErr plain("X", 2);
    CastingVisitor<const SimpleException*> asSimple;
    EXPECT_EQ(asSimple.Cast(simple), &simple);
    EXPECT_EQ(asSimple.Cast(plain), nullptr);
    CastingVisitor<const CErr*> asPlain;
    EXPECT_EQ(asPlain.Cast(simple), nullptr) << "a derived type is not the type";
    EXPECT_EQ(asPlain.Cast(plain), &plain);
}

} // namespace
