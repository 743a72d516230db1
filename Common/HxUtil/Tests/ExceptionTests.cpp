#include "HxUtil/Exception.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace HxUtil;

namespace {

constexpr uint32_t kA = 0x10000008, kB = 0x21000003, kC = 0x30000001;
constexpr uint32_t kPlain = 0; // stands for a CErr link in the tables below
const char* const kFile = "CSigDict";

// Matches nothing, so a chain of any codes can be built under it; its clone (inherited) is
// a plain SimpleException.
struct UncollapsedErr : SimpleException {
    using SimpleException::SimpleException;
    bool Matches(const ChainedException*) const override { return false; }
};

ChainedException* MakeLink(uint32_t code) {
    if (code == kPlain) return new CErr(kFile, 7);
    return new SimpleException(code, kFile, 7);
}

// Builds a chain from its outermost link down, exactly as given; kPlain gives a CErr.
ChainedException* MakeChain(const std::vector<uint32_t>& codes) {
    ChainedException* head = nullptr;
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
        ChainedException* link = *it == kPlain ? static_cast<ChainedException*>(new CErr(kFile, 7))
                                               : new UncollapsedErr(*it, kFile, 7);
        if (head) link->SetCause(*head);
        delete head;
        head = link;
    }
    return head;
}

// The codes of a chain, kPlain for a link that is not a SimpleException.
std::vector<uint32_t> Codes(const ChainedException& e) {
    std::vector<uint32_t> out;
    for (const ChainedException& link : e) {
        auto* s = dynamic_cast<const SimpleException*>(&link);
        out.push_back(s ? s->Code() : kPlain);
    }
    return out;
}

// Counts the visits of one exact type.
template <class T> struct CountingVisitor : BaseVisitor, Visitor<const T> {
    int seen = 0, unhandled = 0;
    void Visit(const T&) override { ++seen; }
    void Unhandled() override { ++unhandled; }
};

// A derived class that keeps CErr::Clone.
struct DerivedErr : CErr {
    DerivedErr() : CErr(kFile, 99) {}
    void Accept(BaseVisitor& v) override { AcceptAs(*this, v); }
    void Accept(BaseVisitor& v) const override { AcceptAs(*this, v); }
};

// A link whose copy fails.
struct UncopyableErr : CErr {
    UncopyableErr() : CErr(kFile, 1) {}
    ChainedException* Clone() const override { throw std::bad_alloc(); }
};

struct CollapseCase {
    const char* name;
    uint32_t outer;
    std::vector<uint32_t> caught;
    std::vector<uint32_t> expected;
};

class Collapse : public ::testing::TestWithParam<CollapseCase> {};

TEST_P(Collapse, SetCauseRemovesLinksOfTheSameError) {
    const CollapseCase& c = GetParam();
    ChainedException* caught = MakeChain(c.caught);
    ChainedException* outer = MakeLink(c.outer);
    outer->SetCause(*caught);
    EXPECT_EQ(Codes(*outer), c.expected);
    EXPECT_EQ(Codes(*caught), c.caught) << "the caught chain is copied, not changed";
    delete outer;
    delete caught;
}

INSTANTIATE_TEST_SUITE_P(
    Chains, Collapse,
    ::testing::Values(CollapseCase{"SameCode", kA, {kA}, {kA}},
                      CollapseCase{"SameCodeKeepsItsCause", kA, {kA, kB}, {kA, kB}},
                      CollapseCase{"ABA", kA, {kA, kB, kA}, {kA, kB}},
                      CollapseCase{"AAA", kA, {kA, kA, kA}, {kA}},
                      CollapseCase{"Different", kA, {kB, kC}, {kA, kB, kC}},
                      CollapseCase{"BelowPlain", kA, {kPlain, kA, kC}, {kA, kPlain, kC}},
                      CollapseCase{"PlainUnderPlain", kPlain, {kPlain}, {kPlain, kPlain}},
                      CollapseCase{"SimpleUnderPlain", kPlain, {kA}, {kPlain, kA}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Exception, SameCodeCauseIsReplacedByItsOwnCause) {
    SimpleException caught(kA, kFile, 1);
    caught.SetCause(SimpleException(kB, kFile, 2));
    SimpleException outer(kA, kFile, 3);
    outer.SetCause(caught);
    ASSERT_NE(outer.Cause(), nullptr);
    EXPECT_EQ(static_cast<const CErr*>(outer.Cause())->Line(), 2);
    EXPECT_EQ(outer.Cause()->Cause(), nullptr);
}

TEST(Exception, SetCauseFromItsOwnChainIsSafe) {
    ChainedException* e = MakeChain({kA, kB, kC});
    e->SetCause(*e->Cause()->Cause()); // the link is released by the call itself
    EXPECT_EQ(Codes(*e), (std::vector<uint32_t>{kA, kC}));
    delete e;
}

TEST(Exception, CErrMatchesNothing) {
    CErr a(kFile, 1), b(kFile, 1);
    EXPECT_FALSE(a.Matches(&b));
    EXPECT_FALSE(a.Matches(&a));
    SimpleException s(kA, kFile, 1);
    EXPECT_FALSE(s.Matches(&a));
    EXPECT_FALSE(s.Matches(nullptr));
    EXPECT_TRUE(s.Matches(&s));
}

TEST(Exception, InheritedCloneLosesTheDerivedType) {
    SimpleException outer(kA, kFile, 1);
    DerivedErr derived;
    outer.SetCause(derived);

    CountingVisitor<DerivedErr> findDerived;
    CountingVisitor<CErr> findPlain;
    for (const ChainedException& link : outer) {
        link.Accept(findDerived);
        link.Accept(findPlain);
    }
    EXPECT_EQ(findDerived.seen, 0);
    EXPECT_EQ(findPlain.seen, 1);
    EXPECT_EQ(static_cast<const CErr*>(outer.Cause())->Line(), 99);

    try {
        throw derived;
    } catch (const CErr& e) {
        CountingVisitor<DerivedErr> v;
        e.Accept(v);
        EXPECT_EQ(v.seen, 1) << "the thrown object keeps its type";
    }
}

TEST(Exception, VisitingMatchesExactTypesOnly) {
    SimpleException s(kA, kFile, 1);
    CountingVisitor<CErr> asBase;
    s.Accept(asBase);
    EXPECT_EQ(asBase.seen, 0);
    EXPECT_EQ(asBase.unhandled, 1);

    struct MutableVisitor : BaseVisitor, Visitor<SimpleException> {
        int seen = 0;
        void Visit(SimpleException&) override { ++seen; }
    } mut;
    s.Accept(mut);
    static_cast<const SimpleException&>(s).Accept(mut); // asks for Visitor<const ...>
    EXPECT_EQ(mut.seen, 1);
}

TEST(Exception, CauseIteratorEnd) {
    ChainedException* e = MakeChain({kA, kB});
    auto it = e->begin();
    EXPECT_EQ(&*it, e);
    ++it;
    EXPECT_EQ(&*it, e->Cause());
    ++it;
    EXPECT_EQ(it, e->end());
    EXPECT_EQ(&*it, &ChainingFailure::Instance());
    ++it;
    EXPECT_EQ(it, e->end()) << "advancing the end stays at the end";
    EXPECT_EQ(std::distance(e->begin(), e->end()), 2);
    EXPECT_EQ(&e->Innermost(), e->Cause());
    delete e;

    SimpleException lone(kA, kFile, 1);
    EXPECT_EQ(&lone.Innermost(), &lone);
}

TEST(Exception, FailedCopyBecomesTheSharedFailure) {
    SimpleException outer(kA, kFile, 1);
    outer.SetCause(UncopyableErr());
    ASSERT_EQ(outer.Cause(), &ChainingFailure::Instance());
    EXPECT_TRUE(outer.Cause()->Matches(&ChainingFailure::Instance()));

    // Copies share the failure object rather than cloning it; none of them frees it.
    auto* copy = static_cast<SimpleException*>(outer.Clone());
    EXPECT_EQ(copy->Cause(), &ChainingFailure::Instance());
    delete copy;
    SimpleException again(kB, kFile, 2);
    again.SetCause(outer);
    again.SetCause(outer);
    EXPECT_EQ(again.Cause()->Cause(), &ChainingFailure::Instance());
    ChainingFailure::Instance().SetCause(outer);
    EXPECT_EQ(ChainingFailure::Instance().Cause(), nullptr);
}

TEST(Exception, CheckThrowsOuterWithInnerCause) {
    EXPECT_NO_THROW(Check(true, kA, kB, kFile, 10));
    try {
        Check(false, 0x10000008, 0x21000003, kFile, 10);
        FAIL() << "no throw";
    } catch (const SimpleException& e) {
        EXPECT_EQ(Codes(e), (std::vector<uint32_t>{0x21000003, 0x10000008}));
        EXPECT_EQ(e.File(), kFile);
        EXPECT_EQ(e.Line(), 10);
        EXPECT_EQ(static_cast<const CErr*>(e.Cause())->Line(), 10);
    }
}

TEST(Exception, ThrowChainedAndCopiesShareTheFilePointer) {
    static const char file[] = "CFDFObserver";
    SimpleException original(kB, file, 5);
    original.SetCause(SimpleException(kC, file, 6));
    try {
        try {
            throw original;
        } catch (const ChainedException& caught) {
            ThrowChained(kA, file, 8, caught);
        }
    } catch (const SimpleException& e) {
        EXPECT_EQ(Codes(e), (std::vector<uint32_t>{kA, kB, kC}));
        EXPECT_EQ(e.File(), file);
        EXPECT_EQ(static_cast<const CErr*>(e.Cause())->File(), file);
        EXPECT_NE(e.Cause(), &original) << "the chain is a deep copy";
        EXPECT_NE(e.Cause()->Cause(), original.Cause());
    }
}

} // namespace
