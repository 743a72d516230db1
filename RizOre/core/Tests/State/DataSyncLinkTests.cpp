// The change channel and named lock of shared data as several holders use them: a broadcast
// reaches the other holder of the key, the flag word's low 16 bits register, a lock the host
// refuses is asked for again and one made is kept, and a holder form of the preference cabinet
// store.
#include "SigTestSupport.h"

#include "RizOre/State/CDataSync.h"

#include "CPrefsCab.h"
#include "HostAccess.h"
#include "HostTestCore.h"
#include "HostTestViewer.h"

#include <TarvSigHostHFT.h>

namespace {

using namespace sigtest;

// A holder that writes down what it hears.
class Holder : public CDataSync {
public:
    void OnChanged(const CHxText& text, bool flag) override {
        heard.push_back(Utf8(text) + (flag ? " true" : " false"));
    }
    CHxText MakeName() override { return CHxText("AddressBook", TextEncoding::Viewer8Bit); }
    std::vector<std::string> heard;
};

class DataSyncLink : public SigTest {};

TEST_F(DataSyncLink, ABroadcastReachesTheOtherHolderWithItsTextAndFlag) {
    Holder a, b;
    a.Register(0);
    b.Register(0);
    a.Announce(CHxText("changed", TextEncoding::Viewer8Bit), true);
    EXPECT_EQ(b.heard, (std::vector<std::string>{"changed true"}));
    b.Announce(CHxText("again", TextEncoding::Viewer8Bit), false);
    ASSERT_FALSE(a.heard.empty());
    EXPECT_EQ(a.heard.back(), "again false");

    // The address book's own sync drops its holder's copy on any announcement.
    int dropped = 0;
    std::unique_ptr<CABDataSync> book = CABDataSync::Create([&] { ++dropped; });
    a.Announce(CHxText("", TextEncoding::Viewer8Bit), true);
    EXPECT_EQ(dropped, 1);
}

TEST_F(DataSyncLink, TheFlagWordRegistersWithItsLowSixteenBits) {
    auto& host = tarv::host::Host::Get();
    size_t before = host.CallsTo("TarvViewUserInterface", TarvSigHost::kAddObserver).size();
    Holder h;
    h.Register(0x10001);
    auto calls = host.CallsTo("TarvViewUserInterface", TarvSigHost::kAddObserver);
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_NE(calls.back().find("\"AddressBook\", 0x1,"), std::string::npos) << calls.back();
}

TEST_F(DataSyncLink, ARefusedLockIsAskedForAgainAndAFreshHolderLocksNothing) {
    auto& host = tarv::host::Host::Get();
    uint64_t opens = host.CallCount("CoreTool", TarvSigHost::kOpenCounter);
    uint64_t releases = host.CallCount("CoreTool", TarvSigHost::kReleaseCounter);
    {
        Holder idle;
        idle.Register(0);
    }
    EXPECT_EQ(host.CallCount("CoreTool", TarvSigHost::kOpenCounter), opens);
    EXPECT_EQ(host.CallCount("CoreTool", TarvSigHost::kReleaseCounter), releases)
        << "a holder that never locked destroys no lock";

    Holder h;
    h.Register(0);
    tarv::host::sig::RefuseCounters(1);
    EXPECT_FALSE(h.Acquire());
    EXPECT_EQ(tarv::host::sig::CounterUses("CDataSync_AddressBook"), 0);
    EXPECT_TRUE(h.Acquire()) << "asked for again";
    EXPECT_EQ(tarv::host::sig::CounterUses("CDataSync_AddressBook"), 1);
    EXPECT_EQ(host.CallCount("CoreTool", TarvSigHost::kOpenCounter), opens + 2);
    auto made = host.CallsTo("CoreTool", TarvSigHost::kOpenCounter);
    ASSERT_FALSE(made.empty());
    EXPECT_NE(made.back().find("\"CDataSync_AddressBook\""), std::string::npos) << made.back();
    // A held lock is not made again: a further use is taken of it.
    EXPECT_TRUE(h.Acquire());
    EXPECT_EQ(host.CallCount("CoreTool", TarvSigHost::kOpenCounter), opens + 2);
    EXPECT_EQ(tarv::host::sig::CounterUses("CDataSync_AddressBook"), 2);
    EXPECT_EQ(h.Release(), 1);
    EXPECT_EQ(h.Release(), 0);
}

TEST_F(DataSyncLink, APreferenceCabinetGivenFromAHolderLeavesItEmpty) {
    CPrefsCab prefs("Security");
    CHxCab holder;
    holder.PutInt("n", 3);
    prefs.PutCab("RizOre:Held", holder);
    EXPECT_TRUE(holder.IsEmpty());
    CHxCab stored = CHxCab::Adopt(prefs.GetCab("RizOre:Held"));
    EXPECT_EQ(stored.GetInt("n", 0), 3);
}

} // namespace
