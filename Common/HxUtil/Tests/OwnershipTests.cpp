#include "HxUtil/Allocator.h"
#include "HxUtil/Exception.h"
#include "HxUtil/HolderPtr.h"
#include "HxUtil/ObjectTraits.h"
#include "HxUtil/PImpl.h"
#include "TestHost.h"

#include <gtest/gtest.h>

namespace {

using namespace HxUtil;
using tarv::host::Host;

// Counts its live objects; lives in host storage (HostNew) like every implementation.
struct Impl {
    static inline int live = 0;
    int value = 0;
    explicit Impl(int v) : value(v) { ++live; }
    Impl(const Impl& o) : value(o.value) { ++live; }
    ~Impl() { --live; }
};

class Ownership : public ::testing::Test {
protected:
    void SetUp() override {
        tarv::testing::BootHost();
        Impl::live = 0;
    }
    void TearDown() override {
        EXPECT_EQ(Impl::live, 0);
        EXPECT_EQ(Host::Get().LiveBlocks(), 0u) << "host memory leaked";
    }
};

TEST_F(Ownership, CopyOnWriteSharing) {
    COWPImpl<Impl> a(HostNew<Impl>(7));
    COWPImpl<Impl> b(a), c(a);
    EXPECT_EQ(a.RefCount(), 3);
    EXPECT_EQ(b.get(), a.get());

    Impl* mine = b.writable();
    EXPECT_NE(mine, a.get());
    EXPECT_EQ(mine->value, 7);
    EXPECT_EQ(b.RefCount(), 1);
    EXPECT_FALSE(b.IsShareable());
    EXPECT_EQ(a.RefCount(), 2);
    EXPECT_EQ(c.get(), a.get());
    EXPECT_EQ(Impl::live, 2);

    // The private, unshareable handle is cloned when copied.
    COWPImpl<Impl> d(b);
    EXPECT_NE(d.get(), b.get());
    EXPECT_EQ(b.RefCount(), 1);
    EXPECT_EQ(Impl::live, 3);

    // A sole holder writes in place and stays shareable.
    COWPImpl<Impl> e(HostNew<Impl>(1));
    const Impl* before = e.get();
    EXPECT_EQ(e.writable(), before);
    EXPECT_TRUE(e.IsShareable());
}

TEST_F(Ownership, LastHandleDestroysOnce) {
    {
        COWPImpl<Impl> a(HostNew<Impl>(1));
        {
            COWPImpl<Impl> b(a);
            b = a;
            a = a;
        }
        EXPECT_EQ(Impl::live, 1);
    }
    EXPECT_EQ(Impl::live, 0);
}

TEST_F(Ownership, FailedCloneLeavesTheHandleUnchanged) {
    COWPImpl<Impl> a(HostNew<Impl>(3));
    COWPImpl<Impl> b(a);
    Host::Get().FailNextAllocations(1);
    EXPECT_THROW(b.writable(), std::bad_alloc);
    EXPECT_EQ(b.get(), a.get());
    EXPECT_EQ(a.RefCount(), 2);
}

TEST_F(Ownership, CBaseAllocationFailureRaisesOutOfMemory) {
    struct Obj : CBase {
        int x = 0;
    };
    Host::Get().FailNextAllocations(1);
    try {
        delete new Obj;
        FAIL();
    } catch (const SimpleException& e) {
        EXPECT_EQ(e.Code(), 0x10000002u);
    }
    Obj* o = new Obj;
    EXPECT_EQ(Host::Get().LiveBlocks(), 1u) << "CBase objects live in host memory";
    delete o;
}

struct Poly : VirtualDestructor {
    static inline int gone = 0;
    ~Poly() override { ++gone; }
};

TEST_F(Ownership, Holders) {
    {
        CHolderPtr<Impl> h(HostNew<Impl>(1));
        h.reset(HostNew<Impl>(2));
        EXPECT_EQ(Impl::live, 1);
        EXPECT_EQ(h->value, 2);
        h.reset();
        h.reset();
        EXPECT_EQ(Impl::live, 0);
        EXPECT_EQ(h.get(), nullptr);
        PImpl<Impl> p(HostNew<Impl>(3));
        PImpl<Impl> q(std::move(p));
        EXPECT_EQ(p.get(), nullptr);
        EXPECT_EQ(Impl::live, 1);
    }
    EXPECT_EQ(Impl::live, 0);

    {
        VirtualHolderPtr<Poly>* holder = new VirtualHolderPtr<Poly>(new Poly);
        VirtualDestructor* asInterface = holder;
        delete asInterface;
        EXPECT_EQ(Poly::gone, 1);

        CAutoPtr<Poly*, &deleteDestroyProc<Poly>> a(new Poly), empty(nullptr);
        EXPECT_TRUE(a.owned());
        EXPECT_FALSE(empty.owned());
    }
    EXPECT_EQ(Poly::gone, 2);
}

TEST_F(Ownership, AllocatorUsesHostMemory) {
    STLVector<int> v(100, 1);
    EXPECT_EQ(Host::Get().LiveBlocks(), 1u);
    STLBasicString s(200, 'x');
    EXPECT_EQ(Host::Get().LiveBlocks(), 2u);
    Host::Get().FailNextAllocations(1);
    EXPECT_THROW(v.resize(100000), std::bad_alloc);
}

// An owner with a lazily computed member.
struct Owner {
    mutable CMemberCache<Owner, int> cache;
    mutable int computed = 0;
    bool hasValue = true;
    Owner() { cache.Bind(this, &Owner::Make); }
    int* Make() const {
        ++computed;
        return hasValue ? HostNew<int>(42) : nullptr;
    }
};

TEST_F(Ownership, MemberCache) {
    Owner withValue;
    int* first = withValue.cache.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, 42);
    EXPECT_EQ(withValue.cache.Get(), first);
    EXPECT_EQ(withValue.computed, 1);

    Owner without;
    without.hasValue = false;
    EXPECT_EQ(without.cache.Get(), nullptr);
    EXPECT_EQ(without.cache.Get(), nullptr);
    EXPECT_EQ(without.computed, 2) << "no value: computed again on every read";

    CMemberCache<Owner, int> unbound;
    try {
        unbound.Get();
        FAIL();
    } catch (const SimpleException& e) {
        EXPECT_EQ(e.Code(), 0x1000000Bu);
        EXPECT_EQ(e.Line(), 396);
    }
}

TEST_F(Ownership, CachedPointerValueIsReleased) {
    struct PtrOwner {
        mutable CMemberCache<PtrOwner, Impl*> cache;
        PtrOwner() { cache.Bind(this, &PtrOwner::Make); }
        Impl** Make() const { return HostNew<Impl*>(HostNew<Impl>(5)); }
    };
    {
        PtrOwner o;
        EXPECT_EQ((*o.cache.Get())->value, 5);
        EXPECT_EQ(Impl::live, 1);
    }
    EXPECT_EQ(Impl::live, 0);
}

} // namespace
