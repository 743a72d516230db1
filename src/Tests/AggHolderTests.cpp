// The aggregate value holders: destroying a clipboard-data holder releases the host data.
#include "CAgg.h"
#include "TestHost.h"

#include <HostAccess.h>
#include <TarvPDModelHFT.h>

#include <gtest/gtest.h>

#include <memory>

using tarv::host::Host;

namespace {

class AggHolders : public ::testing::Test {
protected:
    void SetUp() override {
        auto cfg = tarv::host::HostConfig::Default();
        cfg.recordCalls = true;
        tarv::testing::BootHost(std::move(cfg));
    }
    static uint64_t Releases() {
        return Host::Get().CallCount("PDModel", TarvPDModel::kActionClipboardDataDestroy);
    }
};

TEST_F(AggHolders, FreshHoldersAreEmpty) {
    CAgg::CVoidStarRefCnt base;
    CAgg::CPDActionClipboardData clip;
    EXPECT_EQ(base.refCount, 0);
    EXPECT_EQ(base.data, nullptr);
    EXPECT_EQ(clip.refCount, 0);
    EXPECT_EQ(clip.data, nullptr);
}

TEST_F(AggHolders, EachDestroyedClipboardHolderReleasesItsDataOnce) {
    int a = 0, b = 0;
    {
        // Deleting through the base pointer runs the derived destructor.
        std::unique_ptr<CAgg::CVoidStarRefCnt> one = std::make_unique<CAgg::CPDActionClipboardData>();
        one->data = &a;
        one->refCount = 1;
        CAgg::CPDActionClipboardData two;
        two.data = &b;
        CAgg::CVoidStarRefCnt plain; // holds no host data: releases nothing
        plain.data = &a;
        EXPECT_EQ(Releases(), 0u);
    }
    EXPECT_EQ(Releases(), 2u);
    auto calls = Host::Get().CallsTo("PDModel", TarvPDModel::kActionClipboardDataDestroy);
    EXPECT_EQ(calls.size(), 2u);
}

} // namespace
