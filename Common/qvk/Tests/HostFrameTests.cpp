/*
 * Checks the ways a framed host call can end: with a result, with a host raise turned into
 * asraise_error, or with a plug-in exception passing through. The test host counts calls and fails
 * chosen entries on request, so push and pop counts and the frame depth show whether each frame
 * was closed. The matching test makes no host call and works on error objects directly.
 */
#include "HostFrame.h"

#include "HxUtil/CastingVisitor.h"
#include "TestHost.h"

#include <gtest/gtest.h>

namespace {

using tarv::host::Host;

constexpr uint32_t kCode = 0x40000777;

class HostFrame : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
};

TEST_F(HostFrame, RaiseBecomesAsraiseErrorAfterThePop) {
    Host::Get().FailEntry("Core", TarvCore::kAtomFromString, kCode);
    int line = 0;
    try {
        // The macro reports the line it is written on, so this assignment must stay directly above
        // the call.
        line = __LINE__ + 1;
        HX_HOST_CALL("CHxCab", HostAtom("Name"));
        FAIL() << "no throw";
    } catch (const asraise_error& e) {
        EXPECT_EQ(e.Code(), kCode);
        EXPECT_STREQ(e.File(), "CHxCab");
        EXPECT_EQ(e.Line(), line);
        EXPECT_EQ(Host::Get().FrameDepth(), 0u) << "the frame is popped before the throw";
    }
    EXPECT_EQ(Host::Get().CallCount("Core", TarvCore::kPopExceptionFrame), 1u);
}

TEST_F(HostFrame, ResultsPassThroughAndTheFrameIsPopped) {
    TarvAtom a = HX_HOST_CALL("CHxText", HostAtom("Name"));
    EXPECT_EQ(HostAtom("Name"), a);
    EXPECT_EQ(Host::Get().FrameDepth(), 0u);
    HX_HOST_CALL("CHxText", HostAtom("Other")); // a void use works too
    // The bare HostAtom call above opens no frame, so just the two wrapped calls count.
    EXPECT_EQ(Host::Get().CallCount("Core", TarvCore::kPushExceptionFrame), 2u);
    EXPECT_EQ(Host::Get().CallCount("Core", TarvCore::kPopExceptionFrame), 2u);
}

TEST_F(HostFrame, PlugInExceptionsPassOutUnchanged) {
    static const char file[] = "Jq_MemImpl";
    try {
        HostCall("CHxCab", 12, [&] {
            EXPECT_EQ(Host::Get().FrameDepth(), 1u);
            throw HxUtil::SimpleException(0x10000002, file, 79);
        });
        FAIL() << "no throw";
    } catch (const HxUtil::SimpleException& e) {
        EXPECT_EQ(e.Code(), 0x10000002u);
        // Compares pointers, not characters: the exception must carry the very string it was
        // given.
        EXPECT_EQ(e.File(), file);
        EXPECT_EQ(e.Line(), 79);
        EXPECT_EQ(Host::Get().FrameDepth(), 0u);
    }
}

TEST_F(HostFrame, NestedFramesReportTheFailingLine) {
    Host::Get().FailEntry("Core", TarvCore::kAtomFromString, kCode);
    try {
        HostCall("CHxCab", 100, [] {
            HX_HOST_CALL("CHxText", HostEntry<TarvCore::AtomGetStringProc>(
                                        gCoreHFT, TarvCore::kAtomGetString)(0));
            HostCall("CHxText", 200, [] { return HostAtom("x"); });
        });
        FAIL() << "no throw";
    } catch (const asraise_error& e) {
        EXPECT_EQ(e.Line(), 200);
        EXPECT_STREQ(e.File(), "CHxText");
        EXPECT_EQ(Host::Get().FrameDepth(), 0u);
    }
}

TEST_F(HostFrame, MatchingIsByCode) {
    asraise_error a(kCode, "CHxCab", 1), b(kCode, "CQelObj", 99), c(kCode + 1, "CHxCab", 1);
    HxUtil::SimpleException s(kCode, "CHxCab", 1);
    EXPECT_TRUE(a.Matches(&b));
    EXPECT_FALSE(a.Matches(&c));
    // An equal code is not enough: the types must agree too, in both directions.
    EXPECT_FALSE(a.Matches(&s));
    EXPECT_FALSE(s.Matches(&a));

    // Chained under an asraise_error of the same code, the caught one collapses away.
    asraise_error outer(kCode, "CHxCab", 5);
    outer.SetCause(b);
    EXPECT_EQ(outer.Cause(), nullptr);
    outer.SetCause(c);
    ASSERT_NE(outer.Cause(), nullptr);
    HxUtil::CastingVisitor<const asraise_error*> asRaise;
    const asraise_error* inner = asRaise.Cast(outer.Innermost());
    ASSERT_NE(inner, nullptr) << "the clone keeps the type";
    // SetCause stored a clone of c because the codes differ, so its own code survives in the
    // chain.
    EXPECT_EQ(inner->Code(), kCode + 1);
    EXPECT_EQ(asRaise.Cast(s), nullptr);
}

} // namespace
