// Which failures a script hears of as the host's own: exactly a host raise, found as the
// innermost error of a chain, and no other kind of error.
#include "KsErrors.h"

#include "HostFrame.h"

#include <gtest/gtest.h>

namespace {

TEST(KsErrorKinds, OnlyAHostRaiseCountsAsTheHostsFailure) {
    asraise_error raise(0x40040004, "CQelDoc", 124);
    HxUtil::CErr plain("CKsExceptions", 1);
    EXPECT_EQ(CastToHostError(raise), &raise);
    EXPECT_EQ(CastToHostError(plain), nullptr);

    // Chained: the innermost error decides.
    HxUtil::CErr outer("CQelDoc", 78);
    outer.SetCause(raise);
    const asraise_error* inner = CastToHostError(outer.Innermost());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Code(), 0x40040004u);
    EXPECT_EQ(CastToHostError(outer), nullptr);
}

} // namespace
