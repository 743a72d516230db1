#include "core/Host.h"

#include <TarvCoreHFT.h>
#include <TarvSupportHFT.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

using namespace tarv::host;

namespace {

TarvHFT Core(Host& h) {
    return h.Find("Core")->Hft();
}
TarvHFT Support(Host& h) {
    return h.Find("TarvSupport")->Hft();
}

struct Thrown {
    uint32_t code;
};
void ThrowingRaise(uint32_t code) {
    throw Thrown{code};
}
void QuietRaise(uint32_t) {}

// The code f raised through a frame pushed for it (0 when it returned).
template <class F> uint32_t RaisedBy(Host& h, F f) {
    uint32_t code = 0;
    h.PushFrame(nullptr, &ThrowingRaise);
    try {
        f();
    } catch (const Thrown& t) {
        code = t.code;
    }
    h.PopFrame();
    return code;
}

TEST(HostTables, VersionIsAMinimumAndReportIsConfigurable) {
    HostConfig cfg = HostConfig::Default();
    cfg.Grant("Macintosh", 0x20002).Grant("TarvView", 0x90000, kTarvUnknownVersion);
    cfg.tables["Qel"].refused = {0x50001};
    Host& h = Host::Reset(cfg);
    auto get = TarvEntry<TarvCore::GetHFTProc>(Core(h), TarvCore::kGetHFT);
    auto version =
        TarvEntry<TarvSupport::HFTGetVersionProc>(Support(h), TarvSupport::kHFTGetVersion);
    TarvAtom mac = h.Atom("Macintosh");
    EXPECT_EQ(get(mac, 0x20003), nullptr);
    ASSERT_NE(get(mac, 0x20002), nullptr);
    EXPECT_NE(get(mac, 0x20001), nullptr);
    EXPECT_EQ(version(get(mac, 0x20001)), 0x20002u);
    EXPECT_EQ(version(get(h.Atom("TarvView"), 0x90000)), kTarvUnknownVersion);
    EXPECT_EQ(get(h.Atom("Qel"), 0x50001), nullptr);
    EXPECT_NE(get(h.Atom("Qel"), 0x50000), nullptr);
    EXPECT_EQ(get(h.Atom("NoSuchTable"), 1), nullptr);
    EXPECT_EQ(version(nullptr), kTarvUnknownVersion);
    ASSERT_EQ(h.Acquisitions().size(), 8u);
    EXPECT_EQ(h.Acquisitions()[0].table, "Macintosh");
    EXPECT_FALSE(h.Acquisitions()[0].granted);
}

// Every Reset replaces the host that Get answers, also when the new one takes the old one's
// place in memory; entries called after it see the new configuration.
TEST(HostTables, GetAnswersTheHostTheLastResetBuilt) {
    for (bool record : {true, false, true}) {
        Host& h = Host::Reset(HostConfig::Default().RecordingCalls(record));
        EXPECT_EQ(&Host::Get(), &h);
        EXPECT_EQ(Host::Get().RecordsCalls(), record);
        auto get = TarvEntry<TarvCore::GetHFTProc>(Core(h), TarvCore::kGetHFT);
        ASSERT_NE(get(h.Atom("Qel"), 0x50000), nullptr);
        if (record) {
            EXPECT_EQ(h.Calls().size(), 1u);
        }
    }
}

// A plug-in that asks for a table at every use: the list stops growing with repeats past its
// limit, and still names an acquisition unlike the earlier ones.
TEST(HostTables, RepeatedAcquisitionsStayBounded) {
    Host& h = Host::Reset();
    auto get = TarvEntry<TarvCore::GetHFTProc>(Core(h), TarvCore::kGetHFT);
    TarvAtom qel = h.Atom("Qel");
    for (size_t i = 0; i < 3 * Host::kAcquisitionLimit; ++i)
        ASSERT_NE(get(qel, 0x50000), nullptr);
    EXPECT_EQ(h.Acquisitions().size(), Host::kAcquisitionLimit);
    EXPECT_EQ(get(h.Atom("NoSuchTable"), 1), nullptr);
    EXPECT_NE(get(qel, 0x40000), nullptr);
    ASSERT_EQ(h.Acquisitions().size(), Host::kAcquisitionLimit + 2);
    EXPECT_EQ(h.Acquisitions().back().table, "Qel");
    EXPECT_EQ(h.Acquisitions().back().version, 0x40000u);
    EXPECT_FALSE(h.Acquisitions()[Host::kAcquisitionLimit].granted);
    get(qel, 0x50000);
    EXPECT_EQ(h.Acquisitions().size(), Host::kAcquisitionLimit + 2);
}

// Every area of the host claims entries of its own: one entry set twice would silently give
// the earlier area's callers the later one's function.
TEST(HostTables, NoEntryIsDefinedByTwoAreas) {
    Host& h = Host::Reset();
    std::vector<std::string> twice = h.RedefinedEntries();
    EXPECT_TRUE(twice.empty()) << ::testing::PrintToString(twice);
    // The same function again, a fallback replaced and a deliberate replacement are no claim.
    h.Define<&ThrowingRaise>("Core", 1000);
    h.Define<&ThrowingRaise>("Core", 1000);
    h.DefineFallback<&QuietRaise>("Core", 1001);
    h.Define<&ThrowingRaise>("Core", 1001);
    h.DefineFallback<&QuietRaise>("Core", 1001); // taken: left alone
    h.Redefine<&QuietRaise>("Core", 1000);
    EXPECT_TRUE(h.RedefinedEntries().empty());
    EXPECT_EQ(RaisedBy(h, [&] { TarvEntry<void (*)(uint32_t)>(Core(h), 1001)(7); }), 7u);
    h.Define<&ThrowingRaise>("Core", 1000);
    EXPECT_EQ(h.RedefinedEntries(), std::vector<std::string>{"Core:1000"});
}

TEST(HostTables, AtomsAndConfiguration) {
    Host& h = Host::Reset();
    auto atom = TarvEntry<TarvCore::AtomFromStringProc>(Core(h), TarvCore::kAtomFromString);
    auto name = TarvEntry<TarvCore::AtomGetStringProc>(Core(h), TarvCore::kAtomGetString);
    auto config = TarvEntry<TarvCore::GetConfigurationProc>(Core(h), TarvCore::kGetConfiguration);
    TarvAtom a = atom("qvkline");
    EXPECT_EQ(atom("qvkline"), a);
    EXPECT_NE(atom("other"), a);
    EXPECT_STREQ(name(a), "qvkline");
    EXPECT_EQ(name(kTarvNullAtom), nullptr);
    EXPECT_STREQ(static_cast<const char*>(config(atom("Product"))), "Tarvix");
    EXPECT_EQ(config(atom("NoSuchKey")), nullptr);
}

TEST(HostFrames, RaiseCallsTheFrameProcedureWithThePendingCode) {
    Host& h = Host::Reset();
    auto push = TarvEntry<TarvCore::PushExceptionFrameProc>(Core(h), TarvCore::kPushExceptionFrame);
    auto pop = TarvEntry<TarvCore::PopExceptionFrameProc>(Core(h), TarvCore::kPopExceptionFrame);
    auto raise = TarvEntry<TarvCore::RaiseProc>(Core(h), TarvCore::kRaise);
    auto pending =
        TarvEntry<TarvCore::GetExceptionErrorCodeProc>(Core(h), TarvCore::kGetExceptionErrorCode);
    push(nullptr, &ThrowingRaise);
    try {
        raise(0x20010010);
        FAIL() << "raise returned";
    } catch (const Thrown& t) {
        EXPECT_EQ(t.code, 0x20010010u);
    }
    EXPECT_EQ(h.FrameDepth(), 1u); // the frame's owner pops it
    EXPECT_EQ(pending(), 0x20010010u);
    pop();
    // A frame without a procedure unwinds as the host's own exception.
    push(nullptr, nullptr);
    EXPECT_THROW(raise(7), HostRaise);
    pop();
    EXPECT_EQ(h.FrameDepth(), 0u);
}

TEST(HostFramesDeathTest, RaiseWithoutAFrameAborts) {
    EXPECT_DEATH(
        {
            Host& h = Host::Reset();
            TarvEntry<TarvCore::RaiseProc>(Core(h), TarvCore::kRaise)(5);
        },
        "raise of error 0x00000005 with no exception frame");
}

TEST(HostEntries, CallLogKeepsTheNewestRecords) {
    Host& h = Host::Reset(HostConfig::Default().RecordingCalls());
    auto atom = TarvEntry<TarvCore::AtomFromStringProc>(Core(h), TarvCore::kAtomFromString);
    for (size_t i = 0; i < Host::kCallLogLimit + 2; ++i)
        atom("a");
    atom("last");
    EXPECT_EQ(h.Calls().size(), Host::kCallLogLimit);
    EXPECT_EQ(h.Calls().back().args, "(\"last\")");
    EXPECT_EQ(h.CallCount("Core", TarvCore::kAtomFromString), Host::kCallLogLimit + 3);
}

TEST(HostEntries, CallLogAndFailSwitch) {
    Host& h = Host::Reset(HostConfig::Default().RecordingCalls());
    auto atom = TarvEntry<TarvCore::AtomFromStringProc>(Core(h), TarvCore::kAtomFromString);
    atom("a");
    atom("b");
    EXPECT_EQ(h.CallCount("Core", TarvCore::kAtomFromString), 2u);
    EXPECT_EQ(h.CallsTo("Core", TarvCore::kAtomFromString),
              (std::vector<std::string>{"(\"a\")", "(\"b\")"}));
    h.FailEntry("Core", TarvCore::kAtomFromString, 0x1234);
    EXPECT_EQ(RaisedBy(h, [&] { atom("c"); }), 0x1234u);
}

// The program's host keeps no call log: calls are still counted and the fail switch still
// answers; recording turned on later logs from then on.
TEST(HostEntries, WithoutRecordingCallsAreCountedNotLogged) {
    Host& h = Host::Reset();
    EXPECT_FALSE(h.RecordsCalls());
    auto atom = TarvEntry<TarvCore::AtomFromStringProc>(Core(h), TarvCore::kAtomFromString);
    atom("a");
    h.FailEntry("Core", TarvCore::kAtomFromString, 0x77);
    EXPECT_EQ(RaisedBy(h, [&] { atom("b"); }), 0x77u);
    EXPECT_EQ(h.CallCount("Core", TarvCore::kAtomFromString), 2u);

    h.Find("Core")->State(TarvCore::kAtomFromString).failCode.reset();
    h.RecordCalls(true);
    EXPECT_TRUE(h.Calls().empty());
    atom("c");
    EXPECT_EQ(h.CallsTo("Core", TarvCore::kAtomFromString),
              (std::vector<std::string>{"(\"c\")"}));
    h.RecordCalls(false);
    atom("d");
    h.RecordCalls(true);
    EXPECT_EQ(h.Calls().size(), 1u);
    EXPECT_EQ(h.CallCount("Core", TarvCore::kAtomFromString), 4u);
}

TEST(HostEntriesDeathTest, ReadingALogThatIsNotKeptAborts) {
    EXPECT_DEATH(Host::Reset().Calls(), "does not record calls");
    EXPECT_DEATH(Host::Reset().CallsTo("Core", TarvCore::kAtomFromString), "does not record calls");
}

TEST(HostMemory, FaultSwitchAndAccounting) {
    Host& h = Host::Reset();
    auto alloc = TarvEntry<TarvSupport::MallocProc>(Support(h), TarvSupport::kMalloc);
    auto realloc = TarvEntry<TarvSupport::ReallocProc>(Support(h), TarvSupport::kRealloc);
    auto free = TarvEntry<TarvSupport::FreeProc>(Support(h), TarvSupport::kFree);
    void* a = alloc(16);
    ASSERT_NE(a, nullptr);
    h.FailNextAllocations(2);
    EXPECT_EQ(alloc(8), nullptr);
    EXPECT_EQ(realloc(a, 64), nullptr);
    void* b = realloc(a, 64);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(h.LiveBlocks(), 1u);
    free(b);
    EXPECT_EQ(h.LiveBlocks(), 0u);
}

// Blocks freed first, last and in between, and moved by a resize, leave the others alive with
// their bytes; the count follows, and the host's end frees what is left.
TEST(HostMemory, BlocksFreedInAnyOrderKeepTheOthers) {
    Host& h = Host::Reset();
    std::vector<char*> blocks;
    for (int i = 0; i < 8; ++i) {
        blocks.push_back(static_cast<char*>(h.Alloc(i == 0 ? 0 : 32)));
        ASSERT_NE(blocks.back(), nullptr);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(blocks.back()) % alignof(std::max_align_t), 0u);
        std::memset(blocks.back(), 'a' + i, i == 0 ? 1 : 32);
    }
    blocks[3] = static_cast<char*>(h.Realloc(blocks[3], 1 << 20));
    ASSERT_NE(blocks[3], nullptr);
    for (int i : {7, 0, 4}) {
        h.Free(blocks[static_cast<size_t>(i)]);
        blocks[static_cast<size_t>(i)] = nullptr;
    }
    EXPECT_EQ(h.LiveBlocks(), 5u);
    for (size_t i = 1; i < blocks.size(); ++i)
        if (blocks[i]) {
            EXPECT_EQ(std::string(blocks[i], 32), std::string(32, char('a' + i))) << i;
        }
    h.Free(blocks[1]);
    EXPECT_EQ(h.LiveBlocks(), 4u);
    Host::Reset(); // frees the four left; leak checkers see none of them
}

TarvHFT ProviderForTest(TarvHFTServer server, uint32_t version) {
    static const TarvProc entries[2] = {reinterpret_cast<TarvProc>(&ThrowingRaise), nullptr};
    if (version > 3) return nullptr;
    TarvHFTData data{sizeof data, 2, 0xFFFFFFFFu, entries};
    return TarvEntry<TarvSupport::HFTNewExProc>(Host::Get().Find("TarvSupport")->Hft(),
                                                TarvSupport::kHFTNewEx)(server, &data);
}

TEST(HostTables, ServersPublishTablesTheirProvidersBuild) {
    Host& h = Host::Reset();
    auto makeCb = TarvEntry<TarvCore::AllocateCallbackProc>(Core(h), TarvCore::kAllocateCallback);
    auto server = TarvEntry<TarvSupport::HFTServerNewProc>(Support(h), TarvSupport::kHFTServerNew);
    auto get = TarvEntry<TarvCore::GetHFTProc>(Core(h), TarvCore::kGetHFT);
    TarvCallback cb = makeCb(1, reinterpret_cast<TarvProc>(&ProviderForTest));
    ASSERT_NE(server("Mine", cb, nullptr, nullptr), nullptr);
    TarvHFT t = get(h.Atom("Mine"), 3);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[1], reinterpret_cast<TarvProc>(&ThrowingRaise));
    EXPECT_EQ(get(h.Atom("Mine"), 4), nullptr);
    EXPECT_EQ(h.LiveCallbacks(), 1u);
    TarvEntry<TarvCore::DestroyCallbackProc>(Core(h), TarvCore::kDestroyCallback)(cb);
    EXPECT_EQ(h.LiveCallbacks(), 0u);
}

} // namespace
