#include "CabTestHost.h"
#include "cab/CabPaths.h"
#include "cab/Cabinets.h"
#include "core/Host.h"
#include "fs/FileSystem.h"
#include "text/HostTexts.h"

#include <TarvCabHFT.h>
#include <TarvCoreHFT.h>
#include <TarvSupportHFT.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace tarv::host;
using namespace TarvCabEntry;

namespace {

class CabEntries : public cabtest::CabHostTest {
protected:
    void SetUp() override {
        CabHostTest::SetUp();
        blocks = host->LiveBlocks();
    }
    std::vector<std::pair<std::string, int32_t>> Walk(TarvCab c) {
        std::vector<std::pair<std::string, int32_t>> out;
        E<EnumProc>(kEnum)(
            c,
            [](TarvCab, const char* key, int32_t type, void* client) -> TarvBool32 {
                static_cast<decltype(out)*>(client)->emplace_back(key, type);
                return 1;
            },
            &out);
        return out;
    }
    size_t blocks = 0;
};

int gDestroyed = 0;
void CountDestroy(void*) {
    ++gDestroyed;
}

TEST_F(CabEntries, EveryValueTypeRoundTripsInInsertionOrder) {
    TarvCab c = New();
    TarvText t = text::NewText(u"h\u00e9");
    E<PutIntProc>(kPutInt)(c, "int", -7);
    E<PutBoolProc>(kPutBool)(c, "bool", 1);
    E<PutAtomProc>(kPutAtom)(c, "atom", host->Atom("orvq.pkcs7.sha1"));
    E<PutDoubleProc>(kPutDouble)(c, "double", 0.25);
    E<PutStringProc>(kPutString)(c, "string", Block(std::string_view("abc", 4)));
    E<PutTextProc>(kPutText)(c, "text", t);
    E<PutBinaryProc>(kPutBinary)(c, "binary", Block("\x01\xAB\xFF"), 3);
    E<PutPointerProc>(kPutPointer)(c, "pointer", "T*", &gDestroyed, nullptr);
    E<PutCabProc>(kPutCab)(c, "cab", New());
    E<PutUnsProc>(kPutUns)(c, "uns", 0xFFFFFFF0u);
    E<PutIntProc>(kPutInt)(c, "int", 9); // a replaced value keeps its place

    using P = std::pair<std::string, int32_t>;
    EXPECT_EQ(Walk(c), (std::vector<P>{{"int", kTarvCabInt},
                                       {"bool", kTarvCabBool},
                                       {"atom", kTarvCabAtom},
                                       {"double", kTarvCabDouble},
                                       {"string", kTarvCabString},
                                       {"text", kTarvCabText},
                                       {"binary", kTarvCabBinary},
                                       {"pointer", kTarvCabPointer},
                                       {"cab", kTarvCabCab},
                                       {"uns", kTarvCabUns}}));
    EXPECT_EQ(E<NumKeysProc>(kNumKeys)(c), 10);
    EXPECT_EQ(E<GetIntProc>(kGetInt)(c, "int", 0), 9);
    EXPECT_EQ(E<GetBoolProc>(kGetBool)(c, "bool", 0), 1);
    EXPECT_STREQ(host->AtomName(E<GetAtomProc>(kGetAtom)(c, "atom", kTarvNullAtom)),
                 "orvq.pkcs7.sha1");
    EXPECT_EQ(E<GetDoubleProc>(kGetDouble)(c, "double", 0), 0.25);
    EXPECT_STREQ(E<GetStringProc>(kGetString)(c, "string"), "abc");
    EXPECT_EQ(E<GetTextProc>(kGetText)(c, "text"), t);
    int32_t n = 0;
    auto* bytes = static_cast<const char*>(E<GetBinaryProc>(kGetBinary)(c, "binary", &n));
    EXPECT_EQ(std::string(bytes, n), "\x01\xAB\xFF");
    EXPECT_EQ(E<GetPointerProc>(kGetPointer)(c, "pointer", "T*"), &gDestroyed);
    EXPECT_EQ(E<GetPointerProc>(kGetPointer)(c, "pointer", "U*"), nullptr);
    EXPECT_NE(E<GetCabProc>(kGetCab)(c, "cab"), nullptr);
    EXPECT_EQ(E<GetUnsProc>(kGetUns)(c, "uns", 0), 0xFFFFFFF0u);

    // Missing keys and values of another type answer the defaults.
    EXPECT_EQ(E<GetIntProc>(kGetInt)(c, "string", 42), 42);
    EXPECT_EQ(E<GetIntProc>(kGetInt)(c, "none", 42), 42);
    EXPECT_EQ(E<GetTypeProc>(kGetType)(c, "none"), kTarvCabNull);
    EXPECT_EQ(E<GetStringProc>(kGetString)(c, "atom"), nullptr);
    EXPECT_EQ(E<GetBinaryProc>(kGetBinary)(c, "none", &n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(E<KnownKeyProc>(kKnownKey)(c, nullptr));

    Destroy(c);
    EXPECT_EQ(host->LiveBlocks(), blocks);
    EXPECT_EQ(cab::LiveCabs(), 0u);
    EXPECT_FALSE(text::IsText(t));
}

TEST_F(CabEntries, HeldValuesAreReleasedOnReplaceRemoveEmptyAndDestroy) {
    gDestroyed = 0;
    TarvCab c = New();
    auto putPointer = E<PutPointerProc>(kPutPointer);
    putPointer(c, "p", "T*", nullptr, &CountDestroy);
    putPointer(c, "p", "T*", nullptr, &CountDestroy); // replace
    EXPECT_EQ(gDestroyed, 1);
    E<RemoveProc>(kRemove)(c, "p");
    EXPECT_EQ(gDestroyed, 2);
    putPointer(c, "p", "T*", nullptr, &CountDestroy);
    E<MakeEmptyProc>(kMakeEmpty)(c);
    EXPECT_EQ(gDestroyed, 3);
    putPointer(c, "p", "T*", nullptr, &CountDestroy);
    TarvCab copy = E<CopyProc>(kCopy)(c); // copies leave typed pointers out
    EXPECT_EQ(E<NumKeysProc>(kNumKeys)(copy), 0);
    Destroy(copy);
    EXPECT_EQ(gDestroyed, 3);
    TarvCab sub = New();
    putPointer(sub, "q", "T*", nullptr, &CountDestroy);
    E<PutCabProc>(kPutCab)(c, "sub", sub);
    E<PutStringProc>(kPutString)(c, "s", Block(std::string_view("x", 2)));
    E<PutStringProc>(kPutString)(c, "s", Block(std::string_view("y", 2)));
    E<PutBinaryProc>(kPutBinary)(c, "b", Block("zz"), 2);
    EXPECT_EQ(host->LiveBlocks(), blocks + 2);
    Destroy(c); // the pointer of the cabinet and that of its sub-cabinet
    EXPECT_EQ(gDestroyed, 5);
    EXPECT_EQ(host->LiveBlocks(), blocks);
}

TEST_F(CabEntries, CopiesAreDeepAndCompareEqual) {
    TarvCab c = New(), sub = New();
    E<PutIntProc>(kPutInt)(sub, "n", 1);
    E<PutCabProc>(kPutCab)(c, "sub", sub);
    E<PutStringProc>(kPutString)(c, "wide", Block(std::string_view("\xFE\xFF\x00\x41\x00\x00", 6)));
    E<PutTextProc>(kPutText)(c, "t", text::NewText(u"x"));
    E<PutBinaryProc>(kPutBinary)(c, "empty", nullptr, 0);
    TarvCab copy = E<CopyProc>(kCopy)(c);
    auto equal = E<EqualProc>(kEqual);
    EXPECT_EQ(equal(c, copy), 1);
    const char* wide = E<GetStringProc>(kGetString)(copy, "wide");
    EXPECT_EQ(std::memcmp(wide, "\xFE\xFF\x00\x41\x00\x00", 6), 0);
    EXPECT_NE(E<GetTextProc>(kGetText)(copy, "t"), E<GetTextProc>(kGetText)(c, "t"));
    E<PutIntProc>(kPutInt)(E<GetCabProc>(kGetCab)(copy, "sub"), "n", 2);
    EXPECT_EQ(E<GetIntProc>(kGetInt)(sub, "n", 0), 1);
    EXPECT_EQ(equal(c, copy), 0);
    EXPECT_EQ(equal(nullptr, nullptr), 1);
    EXPECT_EQ(equal(c, nullptr), 0);
    EXPECT_EQ(E<CopyProc>(kCopy)(nullptr), nullptr);
    Destroy(copy);
    Destroy(c);
    EXPECT_EQ(host->LiveBlocks(), blocks);
}

TEST_F(CabEntries, CopyWithoutMemoryRaisesAndKeepsNothing) {
    TarvCab c = New(), sub = New();
    E<PutIntProc>(kPutInt)(sub, "n", 1);
    E<PutCabProc>(kPutCab)(c, "sub", sub);
    E<PutStringProc>(kPutString)(c, "s", Block(std::string_view("v", 2)));
    size_t cabs = cab::LiveCabs(), live = host->LiveBlocks();
    host->FailNextAllocations(1);
    EXPECT_EQ(CodeOf([&] { E<CopyProc>(kCopy)(c); }), kTarvCabErrNoMemory);
    EXPECT_EQ(cab::LiveCabs(), cabs); // the copied sub-cabinet went again
    EXPECT_EQ(host->LiveBlocks(), live);
    Destroy(c);
}

TEST_F(CabEntries, SubCabinetsBelongToTheirParent) {
    TarvCab c = New(), sub = New(), inner = New();
    E<PutCabProc>(kPutCab)(c, "sub", sub);
    E<PutCabProc>(kPutCab)(sub, "inner", inner);
    EXPECT_EQ(E<GetCabProc>(kGetCab)(c, "sub"), sub);
    E<PutCabProc>(kPutCab)(c, "sub", sub); // the same cabinet again: nothing changes
    EXPECT_EQ(E<NumKeysProc>(kNumKeys)(c), 1);
    auto put = E<PutCabProc>(kPutCab);
    const struct {
        const char* what;
        TarvCab into, sub;
    } refused[] = {{"itself", c, c}, {"its ancestor", inner, c}, {"held elsewhere", c, inner}};
    for (auto& r : refused)
        EXPECT_EQ(CodeOf([&] { put(r.into, "k", r.sub); }), kTarvCabErrParameter) << r.what;
    EXPECT_EQ(CodeOf([&] { Destroy(sub); }), kTarvCabErrParameter); // borrowed
    TarvCab detached = E<DetachCabProc>(kDetachCab)(c, "sub");
    EXPECT_EQ(detached, sub);
    EXPECT_FALSE(E<KnownKeyProc>(kKnownKey)(c, "sub"));
    EXPECT_EQ(E<DetachCabProc>(kDetachCab)(c, "sub"), nullptr);
    Destroy(c);
    EXPECT_TRUE(cab::IsLive(sub));
    Destroy(sub);
    EXPECT_EQ(cab::LiveCabs(), 0u);
    EXPECT_EQ(CodeOf([&] { E<NumKeysProc>(kNumKeys)(sub); }), kTarvCabErrParameter);
}

TEST_F(CabEntries, WalkStopsWhenAskedAndSurvivesRemovals) {
    TarvCab c = New();
    for (const char* k : {"a", "b", "c", "d"})
        E<PutIntProc>(kPutInt)(c, k, 1);
    struct State {
        TarvHFT x;
        std::vector<std::string> seen;
    } s{x, {}};
    E<EnumProc>(kEnum)(
        c,
        [](TarvCab cab, const char* key, int32_t, void* client) -> TarvBool32 {
            auto* st = static_cast<State*>(client);
            st->seen.push_back(key);
            if (st->seen.size() == 1) TarvEntry<RemoveProc>(st->x, kRemove)(cab, "b");
            return st->seen.size() < 2;
        },
        &s);
    EXPECT_EQ(s.seen, (std::vector<std::string>{"a", "c"}));
    Destroy(c);
}

// A cabinet of many keys finds them through an index: it follows every put, removal,
// detachment and emptying, checked against the keys that should be there.
TEST_F(CabEntries, ManyKeysAreFoundAsTheyComeAndGo) {
    cab::Cab* c = cab::NewCab();
    auto put = [&](int k) {
        cab::Value v;
        v.type = kTarvCabInt;
        v.i = k;
        cab::Put(*c, std::to_string(k).c_str(), std::move(v));
    };
    auto found = [&](int k) {
        cab::Entry* e = cab::Find(*c, std::to_string(k));
        return e && e->value.i == k;
    };
    for (int k = 0; k < 1000; ++k) put(k);
    for (int k = 0; k < 1000; k += 3) cab::Remove(*c, std::to_string(k));
    cab::Cab* sub = cab::NewCab();
    cab::Value held;
    held.type = kTarvCabCab;
    held.cab = sub;
    cab::Put(*c, "sub", std::move(held));
    cab::DestroyCab(cab::HandOutCab(*c, "sub"));
    for (int k = 0; k < 1000; k += 6) put(k); // back again, at the end
    for (int k = 0; k < 1000; ++k)
        EXPECT_EQ(found(k), k % 3 != 0 || k % 6 == 0) << k;
    EXPECT_EQ(cab::Find(*c, "sub"), nullptr);
    std::vector<std::string> order, expected;
    for (const auto& e : c->entries)
        order.push_back(e.key);
    for (int k = 0; k < 1000; ++k)
        if (k % 3 != 0) expected.push_back(std::to_string(k));
    for (int k = 0; k < 1000; k += 6)
        expected.push_back(std::to_string(k));
    EXPECT_EQ(order, expected) << "in the order the keys were first written";
    EXPECT_EQ(c->entries.size(), 1000u - 334u + 167u);
    cab::MakeEmpty(*c);
    EXPECT_EQ(cab::Find(*c, "1"), nullptr);
    for (int k = 0; k < 40; ++k) put(k); // past the index again
    EXPECT_TRUE(found(39));
    EXPECT_EQ(cab::Find(*c, "40"), nullptr);
    cab::DestroyCab(c);
}

// Renamed keys of a cabinet past the index's threshold are found under their new names only,
// as a list renumbered after removals needs.
TEST_F(CabEntries, ManyRenamedKeysAreFoundUnderTheirNewNames) {
    TarvCab c = New();
    for (int k = 0; k < 100; ++k)
        E<PutIntProc>(kPutInt)(c, std::to_string(k).c_str(), k);
    for (int k = 0; k < 100; ++k)
        E<RenameKeyProc>(kRenameKey)(c, std::to_string(k).c_str(), ("renamed-" + std::to_string(k)).c_str());
    for (int k = 0; k < 100; ++k) {
        EXPECT_FALSE(E<KnownKeyProc>(kKnownKey)(c, std::to_string(k).c_str())) << k;
        EXPECT_EQ(E<GetIntProc>(kGetInt)(c, ("renamed-" + std::to_string(k)).c_str(), -1), k);
    }
    E<RenameKeyProc>(kRenameKey)(c, "renamed-7", "7");
    EXPECT_EQ(E<GetIntProc>(kGetInt)(c, "7", -1), 7);
    EXPECT_FALSE(E<KnownKeyProc>(kKnownKey)(c, "renamed-7"));
    Destroy(c);
}

TEST_F(CabEntries, BadArgumentsRaise) {
    TarvCab c = New();
    char* block = Block(std::string_view("v", 2));
    EXPECT_EQ(CodeOf([&] { E<PutStringProc>(kPutString)(c, nullptr, block); }),
              kTarvCabErrParameter);
    EXPECT_EQ(host->LiveBlocks(), blocks); // the block handed over is not lost
    EXPECT_EQ(CodeOf([&] { E<PutTextProc>(kPutText)(c, "t", nullptr); }), kTarvCabErrParameter);
    EXPECT_EQ(CodeOf([&] { E<PutBinaryProc>(kPutBinary)(c, "b", nullptr, -1); }),
              kTarvCabErrParameter);
    EXPECT_EQ(CodeOf([&] { E<NumKeysProc>(kNumKeys)(nullptr); }), kTarvCabErrParameter);
    const cab::PathService* paths = cab::GetPathService();
    cab::SetPathService(nullptr);
    EXPECT_EQ(CodeOf([&] { E<PutPathNameProc>(kPutPathName)(c, "p", nullptr, c); }),
              kTarvCabErrNoPaths);
    cab::SetPathService(paths);
    Destroy(nullptr);
    Destroy(c);
}

// A handle a caller kept from before a new host stays unknown: it never names a cabinet made
// since, which the caller's late destroy would otherwise take away from its new owner.
TEST_F(CabEntries, HandlesOfAnEarlierHostNeverNameNewCabinets) {
    std::vector<TarvCab> old;
    for (int n = 0; n < 64; ++n) {
        TarvCab c = New();
        E<PutCabProc>(kPutCab)(c, "sub", New());
        old.push_back(c);
    }
    cab::ResetCabs();
    std::vector<TarvCab> made;
    for (int n = 0; n < 256; ++n) made.push_back(New());
    for (TarvCab c : old) {
        EXPECT_FALSE(cab::IsLive(c));
        EXPECT_EQ(std::count(made.begin(), made.end(), c), 0);
        EXPECT_EQ(CodeOf([&] { Destroy(c); }), kTarvCabErrParameter);
    }
    for (TarvCab c : made) Destroy(c);
}

// A path service over strings: a path is a heap std::string.
std::string FsName(void* fs) {
    return fs ? "other" : "default";
}
void* FsByName(const std::string& name) {
    return name == "other" ? &gDestroyed : nullptr;
}
std::string Di(void*, void* path) {
    return *static_cast<std::string*>(path);
}
void* FromDi(void*, const std::string& di) {
    return new std::string(di);
}
void ReleasePath(void*, void* path) {
    delete static_cast<std::string*>(path);
}
const cab::PathService kPaths{&FsName, &FsByName, &Di, &FromDi, &ReleasePath};

TEST_F(CabEntries, PathsAreKeptInTheirDeviceIndependentForm) {
    const cab::PathService* files = cab::GetPathService();
    cab::SetPathService(&kPaths);
    TarvCab c = New();
    E<PutPathNameProc>(kPutPathName)(c, "p", &gDestroyed, new std::string("/tmp/a b.pdf"));
    E<PutStringProc>(kPutString)(c, "s", Block(std::string_view("/x/y", 5)));
    E<PutTextProc>(kPutText)(c, "t", text::NewText(u"/\u00e9"));
    E<PutIntProc>(kPutInt)(c, "i", 1);
    EXPECT_EQ(E<GetTypeProc>(kGetType)(c, "p"), kTarvCabCab);
    auto get = TarvEntry<TarvCabTool::GetPathNameProc>(host->Find("CoreTool")->Hft(),
                                                       TarvCabTool::kGetPathName);
    const struct {
        const char* key;
        void* fs;
        const char* path;
    } cases[] = {{"p", &gDestroyed, "/tmp/a b.pdf"},
                 {"s", nullptr, "/x/y"},
                 {"t", nullptr, "/\xC3\xA9"},
                 {"i", nullptr, nullptr},
                 {"none", nullptr, nullptr}};
    for (auto& k : cases) {
        void* fs = &blocks;
        void* path = &blocks;
        get(c, k.key, &fs, &path, 1);
        EXPECT_EQ(fs, k.fs) << k.key;
        if (!k.path) {
            EXPECT_EQ(path, nullptr) << k.key;
            continue;
        }
        ASSERT_NE(path, nullptr) << k.key;
        EXPECT_EQ(*static_cast<std::string*>(path), k.path);
        ReleasePath(fs, path);
    }
    Destroy(c);
    cab::SetPathService(files);
}

TEST_F(CabEntries, PathsOfTheFileArea) {
    TarvCab c = New();
    TarvPath path = fs::NewPath(fs::AltFileSys(), "/tmp/doc.pdf");
    E<PutPathNameProc>(kPutPathName)(c, "p", const_cast<TarvFileSysRec*>(fs::AltFileSys()), path);
    TarvCab stored = E<GetCabProc>(kGetCab)(c, "p");
    EXPECT_STREQ(E<GetStringProc>(kGetString)(stored, cab::kPathDIPathKey), "/tmp/doc.pdf");
    void* fileSys = nullptr;
    void* back = nullptr;
    TarvEntry<TarvCabTool::GetPathNameProc>(host->Find("CoreTool")->Hft(),
                                            TarvCabTool::kGetPathName)(c, "p", &fileSys, &back, 1);
    EXPECT_EQ(fileSys, fs::AltFileSys());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(fs::PathRec(static_cast<TarvPath>(back)).path, "/tmp/doc.pdf");
    fs::ReleasePath(static_cast<TarvPath>(back));
    Destroy(c);
}

} // namespace
