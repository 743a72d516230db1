// CHxCab, the host cabinet wrapper, over the stand-in host.
#include "CHxCab.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "TestHost.h"

#include "HxUtil/PtrList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using HxUtil::CConstMem;
using HxUtil::CMemBlob;
using tarv::host::Host;

// Drives CHxCab over a freshly started host and checks the host's side as well as the wrapper's:
// calls per entry, live blocks and the depth of error frames. The tests go from wrappers that hold
// no cabinet through single values, lists and key positions to errors and ownership. FailEntry
// makes a host entry raise, which the wrapper must turn into a C++ exception with no frame left
// behind; resetting failCode ends the failure.
class CabWrapper : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
    // Text and cabinet entries are both counted in the table "HxExtra", so the entry number alone
    // tells them apart.
    static uint64_t Calls(unsigned entry) { return Host::Get().CallCount("HxExtra", entry); }
    static CHxText Text(const char* s) { return CHxText(s, TextEncoding::PDFText); }
    // Handover takes the text out of the wrapper, so the parameter's destructor does not destroy
    // what the receiver is about to adopt.
    static TarvText GiveAway(CHxText t) {
        TarvText text = t.Handover();
        return text;
    }
    // Built from the size, so zero bytes inside the data are kept.
    static std::string Str(const CMemBlob& m) {
        return std::string(reinterpret_cast<const char*>(m.Data()), m.Size());
    }
};

TEST_F(CabWrapper, EmptyWrappersAnswerDefaultsAndCreateOnFirstWrite) {
    // A wrapper without a cabinet: reads give the default or nothing, and removing a key does not
    // create one.
    CHxCab empty = CHxCab::Adopt(nullptr);
    EXPECT_EQ(empty.GetType("k"), -1);
    EXPECT_EQ(empty.GetAtom("k", kTarvNullAtom), kTarvNullAtom);
    EXPECT_EQ(empty.NumKeys(), 0);
    EXPECT_FALSE(empty.GetBool("k", false));
    EXPECT_EQ(empty.GetInt("k", -3), -3);
    EXPECT_EQ(empty.GetString("k"), nullptr);
    EXPECT_TRUE(empty.GetBinary("k").Size() == 0);
    EXPECT_TRUE(empty.IsEqual(nullptr));
    empty.RemoveKey("k");
    empty.PutText("k", Text("").Text()); // an empty text creates nothing
    EXPECT_TRUE(empty.IsEmpty());
    empty.PutInt(nullptr, 1); // a null key writes nothing
    EXPECT_TRUE(empty.IsEmpty());
    empty.PutInt("n", 4);
    // IsEmpty asks whether there is a cabinet at all, not whether it has keys. The first write of
    // a real value has just created one.
    ASSERT_FALSE(empty.IsEmpty());
    EXPECT_EQ(empty.GetInt("n", 0), 4);
    CHxCab other;
    // A default-constructed wrapper does hold a cabinet, so it differs from null even without
    // keys.
    EXPECT_FALSE(CHxCab::Adopt(nullptr).IsEqual(other.Cab()));
}

TEST_F(CabWrapper, ValuesOfEveryKind) {
    CHxCab cab;
    cab.PutBool("b", true);
    // The highest unsigned value has the sign bit set and would come back as -1 if read as signed.
    cab.PutUns("u", 0xFFFFFFFFu);
    cab.PutAtom("a", HostAtom("name"));
    cab.PutString("s", "abc");
    cab.PutString("w", "\xFE\xFF\x00\x41\x00"); // UTF-16: kept with two zero bytes
    cab.PutString("null", nullptr);
    cab.PutText("t", Text("text").Text());
    cab.PutTextAdopt("ta", GiveAway(Text("mine")));
    const uint8_t bytes[] = {0, 1, 2};
    cab.PutBinary("bin", CConstMem(bytes, 3));
    EXPECT_TRUE(cab.GetBool("b", false));
    EXPECT_EQ(cab.GetUns("u", 0), 0xFFFFFFFFu);
    EXPECT_EQ(cab.GetAtom("a", kTarvNullAtom), HostAtom("name"));
    EXPECT_STREQ(cab.GetString("s"), "abc");
    // Compared as six bytes, since a string comparison would stop at the zero in the third byte.
    EXPECT_EQ(std::memcmp(cab.GetString("w"), "\xFE\xFF\x00\x41\x00\x00", 6), 0);
    // A null string still makes a key of string type; it is the value that reads as null.
    EXPECT_EQ(cab.GetType("null"), kTarvCabString);
    EXPECT_EQ(cab.GetString("null"), nullptr);
    CHxText t = cab.GetText("t");
    EXPECT_EQ(t.Text(), cab.GetTextRef("t")); // borrowed
    EXPECT_EQ(Str(cab.GetBinary("bin")), std::string("\0\1\2", 3));
    int32_t size = 0;
    EXPECT_NE(cab.GetBinaryRef("bin", &size), nullptr);
    EXPECT_EQ(size, 3);
    // A key of another type gives the caller's default, not a converted value: "b" holds a bool.
    EXPECT_EQ(cab.GetDouble("b", 1.5), 1.5);

    cab.PutText("t", nullptr); // removes
    EXPECT_FALSE(cab.HasKey("t"));
    // Counted before the text is made. The temporary wrapper has given its text away, so the
    // single destroy call must come from PutTextAdopt.
    size_t before = Calls(TarvHxText::kDestroy);
    cab.PutTextAdopt("e", GiveAway(Text("")));
    EXPECT_EQ(Calls(TarvHxText::kDestroy), before + 1); // an empty adopted text is destroyed
}

TEST_F(CabWrapper, ArraysAreReadUpToTheFirstMissingIndex) {
    CHxCab cab;
    // The middle text is null, so index 1 gets no key, yet the third text keeps its position 2.
    cab.PutTextList({Text("one"), CHxText(), Text("three")});
    EXPECT_TRUE(cab.HasKey(0));
    EXPECT_FALSE(cab.HasKey(1));
    EXPECT_TRUE(cab.HasKey(2));
    std::vector<CHxText> out;
    // Reading stops at the gap, so one text comes back although key 2 exists.
    EXPECT_EQ(cab.GetTextList(out), 1);

    // Long lists come back whole.
    CHxCab texts, binaries;
    for (int32_t i = 0; i < 250; ++i) {
        texts.PutText(i, CHxText(i).Text());
        std::string b = std::to_string(i);
        binaries.PutBinary(i, CConstMem(b.data(), static_cast<uint32_t>(b.size())));
    }
    ASSERT_EQ(texts.GetTextList(out), 250);
    // The list still held one text from the first read. Had the new ones been appended, position
    // 249 would hold 248.
    EXPECT_EQ(out[249].ToInt(), 249);
    // The list belongs to the caller. The deleter frees it with HxUtil::Destroy even if the
    // assertion below leaves the test early.
    std::unique_ptr<HxUtil::CPtrList<CMemBlob>, void (*)(HxUtil::CPtrList<CMemBlob>*)> list(
        binaries.GetBinaryList(), [](HxUtil::CPtrList<CMemBlob>* l) { HxUtil::Destroy(l); });
    ASSERT_EQ(list->size(), 250u);
    EXPECT_EQ(Str(*list->back()), "249");
}

TEST_F(CabWrapper, AThousandBinariesRoundTrip) {
    HxUtil::CPtrList<CMemBlob> in;
    for (int i = 0; i < 1000; ++i) {
        // Lengths run from 0 to 36 before the number is added, and the fill byte wraps round: for
        // 256 it is 34 zero bytes, which must not end the value early.
        std::string b(static_cast<size_t>(i % 37), static_cast<char>(i));
        b += std::to_string(i);
        in.push_back(HxUtil::HostNew<CMemBlob>(b.data(), static_cast<uint32_t>(b.size())));
    }
    CHxCab cab;
    // A key that PutBinaries has to remove; if it stayed, the count below would be 1001.
    cab.PutInt("stale", 1);
    cab.PutBinaries(in.begin(), in.end());
    EXPECT_EQ(cab.NumKeys(), 1000);
    HxUtil::CPtrList<CMemBlob>* out = cab.GetBinaryList();
    // Equal sizes are required here, because the loop advances through the input list without
    // checking for its end.
    ASSERT_EQ(out->size(), 1000u);
    auto a = in.begin();
    for (CMemBlob* b : *out)
        EXPECT_TRUE(HxUtil::EqualMem(*b, **a++));
    HxUtil::Destroy(out);

    HxUtil::CPtrList<CMemBlob> none;
    CHxCab fresh = CHxCab::Adopt(nullptr);
    // Even an empty range creates the cabinet, so "no entries" and "no cabinet" remain different
    // states.
    fresh.PutBinaries(none.begin(), none.end());
    EXPECT_FALSE(fresh.IsEmpty());
    EXPECT_EQ(fresh.NumKeys(), 0);
    // Replaces all thousand entries with the single key "0".
    cab.PutSingleBinary(CConstMem("x", 1));
    EXPECT_EQ(cab.NumKeys(), 1);
    EXPECT_EQ(std::string(cab.GetKeyAt(0)), "0");
}

TEST_F(CabWrapper, KeysByPosition) {
    CHxCab cab;
    cab.PutInt("first", 1);
    cab.PutBool("second", true);
    int16_t type = -1;
    EXPECT_STREQ(cab.GetKeyAt(1, &type), "second");
    EXPECT_EQ(type, kTarvCabBool);
    EXPECT_STREQ(cab.GetKeyAt(0), "first");
    // Positions outside 0 to 1 must be refused without walking through the cabinet, so the count
    // of walks may not change.
    uint64_t walks = Calls(TarvCabEntry::kEnum);
    EXPECT_EQ(cab.GetKeyAt(-1), nullptr);
    EXPECT_EQ(cab.GetKeyAt(2), nullptr);
    EXPECT_EQ(Calls(TarvCabEntry::kEnum), walks);

    // A raise during the walk arrives as asraise_error.
    Host::Get().FailEntry("HxExtra", TarvCabEntry::kEnum, 0x40000321);
    try {
        cab.GetKeyAt(0);
        FAIL() << "no throw";
    } catch (const asraise_error& e) {
        EXPECT_EQ(e.Code(), 0x40000321u);
        EXPECT_STREQ(e.File(), "CHxCab");
    }
    EXPECT_EQ(Host::Get().FrameDepth(), 0u);
}

TEST_F(CabWrapper, HostErrorsBecomeAsraiseErrorWithTheOperationsLine) {
    CHxCab cab;
    const struct {
        unsigned entry;
        // The number that the exception carries for the operation; each row has its own, so it
        // identifies the failing call.
        int32_t line;
        std::function<void()> call;
    } cases[] = {
        {TarvCabEntry::kPutInt, 460, [&] { cab.PutInt("k", 1); }},
        {TarvCabEntry::kGetBool, 378, [&] { cab.GetBool("k", false); }},
        {TarvCabEntry::kPutString, 423, [&] { cab.PutString("k", "v"); }},
        {TarvCabEntry::kCopy, 91, [&] { CHxCab copy(cab.Cab()); }},
        {TarvCabEntry::kMakeEmpty, 217, [&] { cab.MakeEmpty(false); }},
    };
    for (auto& c : cases) {
        Host::Get().FailEntry("HxExtra", c.entry, 0x40000999);
        try {
            c.call();
            ADD_FAILURE() << c.line << ": no throw";
        } catch (const asraise_error& e) {
            EXPECT_EQ(e.Code(), 0x40000999u);
            EXPECT_STREQ(e.File(), "CHxCab");
            EXPECT_EQ(e.Line(), c.line);
        }
        EXPECT_EQ(Host::Get().FrameDepth(), 0u);
        // Ends the failure before the next row, and before PutString is used again below with a
        // different error in mind.
        Host::Get().Find("HxExtra")->State(c.entry).failCode.reset();
    }
    size_t blocks = Host::Get().LiveBlocks();
    // The plus turns each lambda into a plain function pointer. Two lambdas have different types,
    // and the loop's list needs one common type.
    for (auto put : {+[](CHxCab& c) { c.PutString("s", "v"); },
                     +[](CHxCab& c) { c.PutBinary("b", CConstMem("v", 1)); }}) {
        Host::Get().FailNextAllocations(1);
        try {
            put(cab);
            ADD_FAILURE() << "no throw";
        } catch (const HxUtil::SimpleException& e) {
            // Running out of memory arrives as a SimpleException, unlike the errors that the host
            // raises.
            EXPECT_EQ(e.Code(), 0x10000002u);
        }
    }
    // A put that failed halfway must release what it had already allocated.
    EXPECT_EQ(Host::Get().LiveBlocks(), blocks);
}

TEST_F(CabWrapper, SubCabinetsAndAssignment) {
    CHxCab cab, sub;
    sub.PutInt("n", 1);
    cab.PutCab("sub", sub.Handover());
    CHxCab borrowed = cab.GetCab("sub");
    EXPECT_EQ(borrowed.GetInt("n", 0), 1);

    // The source is the very cabinet being replaced, so it may not be destroyed before its
    // contents are secured.
    cab = cab.Cab(); // the held cabinet itself
    EXPECT_EQ(cab.GetCab("sub").GetInt("n", 0), 1);
    CHxCab keep = cab.GetCab("sub");
    // The source lies inside the cabinet being replaced and would vanish with it if the old one
    // were released first.
    cab = keep.Cab(); // a cabinet inside the held one
    EXPECT_EQ(cab.GetInt("n", 0), 1);
    EXPECT_FALSE(cab.HasKey("sub"));
    cab = CHxCab(cab); // a copy of itself, through the wrapper
    EXPECT_EQ(cab.NumKeys(), 1);

    CHxCab parent, child, out;
    child.PutBool("c", true);
    parent.PutCab("child", child.Handover());
    out.PutInt("old", 1);
    // Moves the child out of its parent and replaces whatever the target held, here "old".
    parent.DetachCab("child", out);
    EXPECT_FALSE(parent.HasKey("child"));
    EXPECT_TRUE(out.GetBool("c", false));
    EXPECT_FALSE(out.HasKey("old"));

    // Destroying a wrapper whose cabinet the host refuses to destroy does not throw.
    Host::Get().FailEntry("HxExtra", TarvCabEntry::kDestroy, 0x40000001);
    // Destructors are noexcept by default, so an exception leaving one would end the whole program
    // and not just fail this test.
    EXPECT_NO_THROW({ CHxCab doomed; });
    // The remaining wrappers are destroyed at the end of the test and need the entry to work
    // again.
    Host::Get().Find("HxExtra")->State(TarvCabEntry::kDestroy).failCode.reset();
}

} // namespace
