// The portable cabinet layer (Jq_CabImpl) through HxUtil::CCab, over the stand-in host.
#include "CabTestSupport.h"
#include "HostAccess.h"
#include "HostTestRecords.h"
#include "HxUtil/Cab.h"
#include "HxUtil/MemBlob.h"
#include "HxUtil/Text.h"
#include "Jq_CabImpl.h"
#include "TestHost.h"

#include "HostFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace HxUtil;
using tarv::host::Host;

// Boots the host and empties the shared log lines before each test, so that tests which index
// InstanceLines see only their own messages.
class CabPortable : public ::testing::Test {
protected:
    void SetUp() override {
        tarv::testing::BootHost();
        cabtest::InstanceLines().clear();
    }
    TarvHFT Hx() { return Host::Get().Find("HxExtra")->Hft(); }
    // Runs fn and returns the code of the host raise or SimpleException it throws, or 0 if it
    // finishes. Other exceptions pass through and fail the test.
    template <class Fn> uint32_t CodeOf(Fn fn) {
        try {
            fn();
        } catch (const asraise_error& e) {
            return e.Code();
        } catch (const SimpleException& e) {
            return e.Code();
        }
        return 0;
    }
    // Lists keys and types in iteration order. Keys are copied into strings, so the result does
    // not depend on the cabinet afterwards.
    static std::vector<std::pair<std::string, CCab::Type>> Keys(const CCab& cab) {
        std::vector<std::pair<std::string, CCab::Type>> out;
        for (CCab::Iterator it = cab.Begin(), end = cab.End(); !(it == end); ++it)
            out.emplace_back(it->first.c_str(), it->second);
        return out;
    }
    // Host values the layer does not write itself, put straight into the host cabinet.
    void PutHostDouble(const CCab& cab, const char* key, double v) {
        TarvEntry<TarvCabEntry::PutDoubleProc>(Hx(), TarvCabEntry::kPutDouble)(cab.HostCab(), key,
                                                                               v);
    }
    // Stores an atom through the host's own entry, for the test that reads it back as a string.
    void PutHostAtom(const CCab& cab, const char* key, const char* name) {
        TarvEntry<TarvCabEntry::PutAtomProc>(Hx(), TarvCabEntry::kPutAtom)(cab.HostCab(), key,
                                                                           HostAtom(name));
    }
};

// Compares the dump byte for byte. Entries come in the order they were put, a sub-cabinet is
// indented by two spaces, and keys and values are printed without escaping.
TEST_F(CabPortable, DumpsAsTheDocumentedText) {
    CCab empty;
    EXPECT_EQ(empty.DumpToString(), "<Cab></Cab>\n");

    CCab cab, sub;
    cab.PutInt("alpha", 5);
    sub.PutBool("gamma", true);
    cab.PutCab("beta", sub);
    EXPECT_EQ(cab.DumpToString(), "<Cab><Entry Key=\"alpha\" Number Val = 5</Entry>\n"
                                  "<Entry Key=\"beta\">\n"
                                  "  <Cab><Entry Key=\"gamma\" Bool Val = true</Entry>\n"
                                  "  </Cab>\n"
                                  "</Entry>\n"
                                  "</Cab>\n");

    CCab values;
    const uint8_t bytes[] = {0x01, 0xAB, 0xFF};
    values.PutBinary("raw", CConstMem(bytes, 3));
    values.PutString("a\"b&c", "x<y");
    values.PutText("t", CText("caf\xC3\xA9"));
    values.PutInt("neg", -12);
    values.PutBool("off", false);
    // The entry holds a null object, which is why the dump shows 0x0.
    values.PutCustom("custom", new CCab::CustomCabEntry<CText>(nullptr));
    EXPECT_EQ(values.DumpToString(), "<Cab><Entry Key=\"raw\" Raw Val, Length = 3\n"
                                     "01ABFF\n"
                                     "</Entry>\n"
                                     "<Entry Key=\"a\"b&c\" String Val = \"x<y\"</Entry>\n"
                                     "<Entry Key=\"t\" Text Val = caf\xC3\xA9</Entry>\n"
                                     "<Entry Key=\"neg\" Number Val = -12</Entry>\n"
                                     "<Entry Key=\"off\" Bool Val = false</Entry>\n"
                                     "<Entry Key=\"custom\" Val: CustomData: 0x0</Entry>\n"
                                     "</Cab>\n");
    // The dump takes a prefix for its lines, here in front of the same cabinet as above.
    EXPECT_EQ(ToString(cab.Dump(CText("> "))).c_str(),
              std::string("> <Cab><Entry Key=\"alpha\" Number Val = 5</Entry>\n"
                          "> <Entry Key=\"beta\">\n"
                          ">   <Cab><Entry Key=\"gamma\" Bool Val = true</Entry>\n"
                          ">   </Cab>\n"
                          "</Entry>\n" // the end tag follows the sub-cabinet's closing line
                          "> </Cab>\n"));
}

// These getters insist on the stored type. A missing key and a wrong type give the same code, so a
// caller cannot tell them apart by it.
TEST_F(CabPortable, TypedReadsRefuseMissingKeysAndOtherTypes) {
    CCab cab;
    cab.PutString("s", "text");
    cab.PutInt("i", 7);
    const struct {
        const char* what;
        // Wrapped in a function so that the read happens inside CodeOf, which catches what it
        // throws.
        std::function<void()> read;
    } refused[] = {
        {"int of a string", [&] { cab.GetInt("s"); }},
        {"int of a missing key", [&] { cab.GetInt("none"); }},
        {"string of an int", [&] { cab.GetString("i"); }},
        {"bool of an int", [&] { cab.GetBool("i"); }},
        {"binary of a string", [&] { cab.GetBinary("s"); }},
        {"text of a string", [&] { cab.GetText("s"); }},
        {"cab of an int", [&] { cab.GetCab("i"); }},
    };
    for (auto& r : refused)
        EXPECT_EQ(CodeOf(r.read), kJq_CabErrType) << r.what;
    EXPECT_EQ(cab.GetInt("i"), 7);
    // A missing custom entry gives null here, not an error.
    EXPECT_EQ(cab.GetCustom("none"), nullptr);
}

// The layer shows a host atom as a string, and copying the cabinet turns it into a real one.
TEST_F(CabPortable, AtomsReadAsTheirNamesAndCopyAsStrings) {
    CCab cab;
    PutHostAtom(cab, "format", "orvq.pkcs7.detached");
    EXPECT_EQ(cab.GetType("format"), CCab::kString);
    EXPECT_STREQ(cab.GetString("format"), "orvq.pkcs7.detached");
    CCab copy(cab);
    // The host is asked directly, because the layer's GetType already says kString for the atom
    // and could not show the change.
    auto type = TarvEntry<TarvCabEntry::GetTypeProc>(Hx(), TarvCabEntry::kGetType);
    EXPECT_EQ(type(copy.HostCab(), "format"), kTarvCabString);
    EXPECT_STREQ(copy.GetString("format"), "orvq.pkcs7.detached");
}

// Iteration reads a snapshot of keys and types. Overwriting "a" leaves it in place, so "a" is
// still listed as an int; only the new key "b" forces a fresh one, which then shows the string.
TEST_F(CabPortable, TheSnapshotIsDroppedOnlyWhenTheKeysChange) {
    CCab cab;
    cab.PutInt("a", 1);
    using K = std::vector<std::pair<std::string, CCab::Type>>;
    EXPECT_EQ(Keys(cab), (K{{"a", CCab::kInt}}));
    cab.PutString("a", "now a string"); // same key: the snapshot and its type stay
    EXPECT_EQ(Keys(cab), (K{{"a", CCab::kInt}}));
    cab.PutBool("b", true); // a new key
    EXPECT_EQ(Keys(cab), (K{{"a", CCab::kString}, {"b", CCab::kBool}}));
    // Removing a key changes the set of keys as well, so the snapshot is rebuilt.
    cab.Remove("a");
    EXPECT_EQ(Keys(cab), (K{{"b", CCab::kBool}}));
}

// The double stands between two ints to show that iteration skips it and goes on. A copy leaves it
// out too and therefore has two keys, not three.
TEST_F(CabPortable, UnsupportedHostValuesAreLeftOutAndLogged) {
    CCab cab;
    cab.PutInt("before", 1);
    PutHostDouble(cab, "double", 0.5);
    cab.PutInt("after", 2);
    using K = std::vector<std::pair<std::string, CCab::Type>>;
    EXPECT_EQ(Keys(cab), (K{{"before", CCab::kInt}, {"after", CCab::kInt}}));
    ASSERT_FALSE(cabtest::InstanceLines().empty());
    EXPECT_NE(cabtest::InstanceLines()[0].find("Unsupported HxCab type encountered."),
              std::string::npos);
    EXPECT_NE(cab.DumpToString().find("Entry Key=\"after\""), std::string::npos);
    CCab copy(cab); // the entries after the double are copied too
    EXPECT_EQ(copy.NumKeys(), 2u);
    EXPECT_EQ(copy.GetInt("after"), 2);
}

// Counts living instances, so that a test can see when a cabinet clones or deletes a custom value.
// Both constructors raise the count and the destructor lowers it.
struct Counted : CBase {
    static inline int alive = 0;
    int value;
    explicit Counted(int v) : value(v) { ++alive; }
    Counted(const Counted& o) : CBase(), value(o.value) { ++alive; }
    ~Counted() { --alive; }
};

// The cabinet owns the entry and the object in it. The count shows each step: 1 after the
// replacement, 2 after the copy, 1 after the removal and 0 once both cabinets are gone.
TEST_F(CabPortable, CustomEntriesBelongToTheCabinet) {
    Counted::alive = 0;
    {
        CCab cab;
        cab.PutCustom("c", new CCab::CustomCabEntry<Counted>(new Counted(1)));
        cab.PutCustom("c", new CCab::CustomCabEntry<Counted>(new Counted(2))); // replaces
        EXPECT_EQ(Counted::alive, 1);
        EXPECT_EQ(cab.GetType("c"), CCab::kCustom);
        auto* held = static_cast<Counted*>(cab.GetCustom("c")->Get());
        EXPECT_EQ(held->value, 2);
        CCab copy(cab); // clones the entry
        EXPECT_EQ(Counted::alive, 2);
        EXPECT_NE(copy.GetCustom("c")->Get(), held);
        // Deletes the object that held points to, so held must not be used from here on.
        cab.Remove("c");
        EXPECT_EQ(Counted::alive, 1);
        cab.PutCustom("d", new CCab::CustomCabEntry<Counted>(new Counted(3)));
    }
    EXPECT_EQ(Counted::alive, 0);

    // Release hands the object to the caller and leaves the entry empty, so a second call gives
    // null. The clone has a text of its own and keeps it.
    CCab::CustomCabEntry<CText> entry(new CText("one"));
    ICustomCabEntry* clone = entry.Clone();
    auto* mine = static_cast<CText*>(entry.Release());
    EXPECT_EQ(entry.Release(), nullptr);
    EXPECT_TRUE(EqualCString(*static_cast<CText*>(clone->Get()), "one"));
    // The test owns both by now: the text came out of Release and the entry out of Clone.
    Destroy(mine);
    delete clone;
}

// A change to the copy's sub-cabinet must not show in the original, which tells a deep copy from a
// shared handle. IsEqual looks into sub-cabinets too, as the one extra key makes the two unequal.
TEST_F(CabPortable, CopiesAreDeepAndAssignmentIsSafeOnItself) {
    CCab cab, sub;
    sub.PutText("name", CText("x"));
    cab.PutCab("sub", sub);
    cab.PutBinary("empty", CConstMem());
    CCab copy(cab);
    EXPECT_TRUE(copy.IsEqual(cab));
    copy.GetCab("sub").PutInt("n", 1); // through the borrowed sub-cabinet
    EXPECT_EQ(copy.GetCab("sub").GetInt("n"), 1);
    EXPECT_FALSE(cab.GetCab("sub").KnownKey("n"));
    EXPECT_FALSE(copy.IsEqual(cab));
    EXPECT_EQ(copy.GetBinary("empty").Size(), 0u);
    // Assigning a cabinet to itself must not lose its two entries.
    copy = copy;
    EXPECT_EQ(copy.NumKeys(), 2u);
    copy = cab;
    EXPECT_TRUE(copy.IsEqual(cab));
    // Copying and destroying a cabinet has to leave the number of living host texts as it was,
    // which shows that nested texts are freed too.
    size_t texts = tarv::host::text::LiveTexts();
    { CCab third(cab); }
    EXPECT_EQ(tarv::host::text::LiveTexts(), texts);
}

// Lets the first host allocation of each write fail. The write has to raise, add no key and leave
// no block behind.
TEST_F(CabPortable, WritesWithoutHostMemoryFailAsAllocationsDo) {
    CCab cab;
    // Taken once the cabinet exists, so that its own blocks are part of the number to return to.
    size_t blocks = Host::Get().LiveBlocks();
    Host::Get().FailNextAllocations(1);
    EXPECT_EQ(CodeOf([&] { cab.PutString("s", "value"); }), 0x10000002u);
    Host::Get().FailNextAllocations(1);
    const uint8_t b[] = {1, 2};
    EXPECT_EQ(CodeOf([&] { cab.PutBinary("b", CConstMem(b, 2)); }), 0x10000002u);
    EXPECT_EQ(cab.NumKeys(), 0u);
    EXPECT_EQ(Host::Get().LiveBlocks(), blocks);
}

// A raise during destruction ends as a logged warning, since a destructor should not throw. A
// raise during creation is logged as well but also reaches the caller with the host's code.
TEST_F(CabPortable, AHostCabinetThatCannotBeDestroyedIsOnlyWarnedAbout) {
    auto* cab = new CCab;
    Host::Get().FailEntry("HxExtra", TarvCabEntry::kDestroy, 0x40000123);
    EXPECT_NO_THROW(delete cab);
    ASSERT_EQ(cabtest::InstanceLines().size(), 1u);
    EXPECT_NE(cabtest::InstanceLines()[0].find("RAISE while destroying HxCab"), std::string::npos);
    Host::Get().FailEntry("HxExtra", TarvCabEntry::kNew, 0x40000124);
    EXPECT_EQ(CodeOf([] { CCab fails; }), 0x40000124u);
    // The line at index 0 came from the failed destruction, so the creation message is the second.
    EXPECT_NE(cabtest::InstanceLines()[1].find("RAISE while creating HxCab"), std::string::npos);
}

// Numbers of the various integer types become decimal text, with a sign if negative, and a null
// key equals the empty one.
TEST_F(CabPortable, NumericKeys) {
    const struct {
        CCabKey key;
        const char* text;
    } cases[] = {{CCabKey(nullptr), ""}, {CCabKey(0), "0"},       {CCabKey(-42), "-42"},
                 {CCabKey(7L), "7"},     {CCabKey(199UL), "199"}, {CCabKey("k"), "k"}};
    for (auto& c : cases)
        EXPECT_STREQ(c.key.c_str(), c.text);
    EXPECT_TRUE(CCabKey(nullptr) == CCabKey(""));
    // Hexadecimal digits come out in lower case, with neither a 0x prefix nor leading zeros.
    EXPECT_STREQ(ToString(Jq_CabFormatHex(0xABC)).c_str(), "abc");
}

} // namespace
