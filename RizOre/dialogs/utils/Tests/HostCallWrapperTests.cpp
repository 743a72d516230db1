// The date wrappers over the host's dates: now in UTC and in local time (the process's time
// zone), the records they copy, the destroy; and the memory holders freeing their blocks.
#include "DialogTestSupport.h"

#include <RizOreDialogs/HostCallWrappers.h>

#include "HostTestCore.h"
#include <HostAccess.h>

#include <ctime>

using namespace dlgtest;
using tarv::host::Host;

namespace {

using HostCalls = DialogTest;

TarvDate NewDate() {
    return HostEntry<TarvHxDate::NewProc>(gHxExtraHFT, TarvHxDate::kNew)();
}

TEST_F(HostCalls, DatesAreSetToNowAndCopiedIntoRecords) {
    TarvDate date = NewDate();
    TarvDateRec before{};
    HostHxExtra_119(date, &before);
    EXPECT_EQ(before.year, 1904); // a new date stands at the reference date
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    HxExtraCall107(date);
    TarvDateRec rec{};
    HostHxExtra_119(date, &rec);
    EXPECT_EQ(rec.year, utc.tm_year + 1900);
    EXPECT_EQ(rec.gmtOffset, 0);
    HxExtraCall108(date);
    HxExtraCall109(date, 0);
    TarvDateRec local{}, shown{};
    HostHxExtra_119(date, &local);
    HostHxExtra_120(date, &shown);
    EXPECT_EQ(local.year, shown.year);
    EXPECT_EQ(local.hour, shown.hour);
    const uint64_t destroyed = Host::Get().CallCount("HxExtra", TarvHxDate::kDestroy);
    HxExtraCall102(date);
    EXPECT_EQ(Host::Get().CallCount("HxExtra", TarvHxDate::kDestroy), destroyed + 1);
}

TEST_F(HostCalls, HoldersFreeTheirBlocksOnce) {
    const size_t live = Host::Get().LiveBlocks();
    {
        HostMemHolder held(HxUtil::HostCalloc(1, 16));
        HostBufferHolder buffer(static_cast<char*>(HxUtil::HostCalloc(1, 8)));
        EXPECT_EQ(Host::Get().LiveBlocks(), live + 2);
        held.release();
        held.release(); // nothing left to free
        EXPECT_EQ(Host::Get().LiveBlocks(), live + 1);
        void* kept = HxUtil::HostCalloc(1, 4);
        held.reset(kept);
        EXPECT_EQ(held.get(), kept);
    }
    EXPECT_EQ(Host::Get().LiveBlocks(), live);
}

} // namespace
