// Structures written with the cabinet builder and read back with the cabinet parser.
#include "Errors.h"
#include "HostTestRecords.h"
#include "ResTestSupport.h"
#include "StructBuilderCab.h"
#include "StructCopy.h"

#include <TarvCabHFT.h>

#include <functional>

using tarv::host::cab::LiveCabs;

namespace {

class Struct : public restest::ResHost {
protected:
    std::string Utf8(const CHxText& t) {
        return t.Text() ? restest::ResHost::Utf8(t.Text()) : "<none>";
    }
    HxCabStructure::Builder builder;
};

// Deletion is all a foreign child is good for.
struct Foreign : StructureBuilder::Map {
    static inline int deleted = 0;
    ~Foreign() override { ++deleted; }
    void PutBool(const std::string&, bool) override {}
    void PutInt(const std::string&, int32_t) override {}
    void PutUInt(const std::string&, uint32_t) override {}
    void PutText(const std::string&, const CHxText&) override {}
    void PutBinary(const std::string&, const HxUtil::IConstMem&) override {}
    void PutCert(const std::string&, const HxCrypt::CCert&) override {}
    void PutConstructed(const std::string&, StructureBuilder::Constructed* child) override { delete child; }
};

TEST_F(Struct, NestedMapsAndSequencesRoundTrip) {
    const uint8_t bytes[] = {0, 1, 2, 0xFF};
    StructureBuilder::Map* root = builder.NewMap();
    root->PutBool("flag", true);
    root->PutInt("count", int32_t{-7});
    root->PutUInt("size", uint32_t{0xFFFFFFF0u});
    root->PutText("name", CHxText("Zo\xC3\xAB", 4, TextEncoding::Utf8)); // UTF-8
    root->PutBinary("blob", HxUtil::CMemBlob(bytes, 4));
    StructureBuilder::Sequence* list = builder.NewSequence();
    list->AppendInt(int32_t{1});
    list->AppendText(CHxText("two", TextEncoding::PDFText));
    StructureBuilder::Map* inner = builder.NewMap();
    inner->PutText("deep", CHxText("value", TextEncoding::PDFText));
    StructureBuilder::Sequence* innerList = builder.NewSequence();
    innerList->AppendBool(false);
    inner->PutConstructed("list", innerList);
    list->AppendConstructed(inner);
    root->PutConstructed("items", list);
    CHxCab cab = CHxCab::Adopt(HxCabStructure::TakeCabinet(root)); // ours

    const std::pair<const char*, int32_t> types[] = {
        {"flag", kTarvCabBool}, {"count", kTarvCabInt},   {"size", kTarvCabUns},
        {"name", kTarvCabText}, {"blob", kTarvCabBinary}, {"items", kTarvCabCab}};
    for (auto& [key, type] : types)
        EXPECT_EQ(cab.GetType(key), type) << key;

    HxCabStructure::Parser parser(&cab);
    StructureParser::CMap m;
    parser.ParseMap(m);
    bool flag = false;
    int32_t count = 0;
    uint32_t size = 0;
    CHxText name(static_cast<TarvText>(nullptr));
    HxUtil::CMemBlob blob;
    EXPECT_TRUE(m.GetBool("flag", flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(m.GetInt("count", count), -7);
    EXPECT_EQ(m.GetUInt("size", size), 0xFFFFFFF0u);
    m.GetText("name", name);
    EXPECT_EQ(Utf8(name), "Zo\xC3\xAB");
    m.GetBinary("blob", blob);
    ASSERT_EQ(blob.Size(), 4u);
    EXPECT_EQ(blob[3], 0xFF);

    StructureParser::CSequence items;
    m.GetSequence("items", items);
    int32_t one = 0;
    CHxText two(static_cast<TarvText>(nullptr));
    StructureParser::CMap innerRead;
    EXPECT_TRUE(items.HasMore());
    items.GetInt(one);
    items.GetText(two);
    items.GetMap(innerRead);
    EXPECT_FALSE(items.HasMore());
    EXPECT_EQ(one, 1);
    EXPECT_EQ(Utf8(two), "two");
    CHxText deep(static_cast<TarvText>(nullptr));
    innerRead.GetText("deep", deep);
    EXPECT_EQ(Utf8(deep), "value");
    StructureParser::CSequence innerListRead;
    innerRead.GetSequence("list", innerListRead);
    bool b = true;
    ASSERT_TRUE(innerListRead.HasMore());
    EXPECT_FALSE(innerListRead.GetBool(b));
    EXPECT_FALSE(innerListRead.HasMore());
}

TEST_F(Struct, EmptyTextsLeaveGapsAndRemoveKeys) {
    StructureBuilder::Sequence* seq = builder.NewSequence();
    seq->AppendText(CHxText("a", TextEncoding::PDFText));
    seq->AppendText(CHxText(static_cast<TarvText>(nullptr))); // advances without storing
    seq->AppendText(CHxText("c", TextEncoding::PDFText));
    CHxCab cab = CHxCab::Adopt(HxCabStructure::TakeCabinet(seq));
    EXPECT_TRUE(cab.HasKey("0"));
    EXPECT_FALSE(cab.HasKey("1"));
    EXPECT_TRUE(cab.HasKey("2"));
    HxCabStructure::Parser parser(&cab);
    StructureParser::CSequence s;
    parser.ParseSequence(s);
    CHxText t(static_cast<TarvText>(nullptr));
    s.GetText(t);
    EXPECT_FALSE(s.HasMore()); // reading stops at the gap

    StructureBuilder::Map* map = builder.NewMap();
    map->PutText("k", CHxText("v", TextEncoding::PDFText));
    map->PutText("k", CHxText());
    CHxCab m = CHxCab::Adopt(HxCabStructure::TakeCabinet(map));
    EXPECT_FALSE(m.HasKey("k"));
}

// Field copies: an absent key copies nothing; an array stops at the first missing index and an
// empty one is still stored.
TEST_F(Struct, FieldCopiesTakeWhatIsPresentAndArraysStopAtAGap) {
    CHxCab source;
    source.EnsureCab();
    source.PutText("name", CHxText("Ann", TextEncoding::PDFText).Text());
    CHxCab gapped, empty;
    gapped.EnsureCab();
    empty.EnsureCab();
    for (const char* key : {"0", "1", "3"})
        gapped.PutText(key, CHxText(key, TextEncoding::PDFText).Text());
    source.PutCab("list", gapped.Handover());
    source.PutCab("none", empty.Handover());
    HxCabStructure::Parser parser(&source);
    StructureParser::CMap in(parser);

    StructureBuilder::Map* out = builder.NewMap();
    CopyStructureText("name", in, *out);
    CopyStructureText("absent", in, *out);
    HxCrypt::CCert cert;
    CopyStructureCert(cert, "absentCert", in, *out);
    CopyStructureTextArray("list", in, builder, *out);
    CopyStructureTextArray("none", in, builder, *out);
    CopyStructureCertArray("absentList", in, builder, *out);
    CHxCab copy = CHxCab::Adopt(HxCabStructure::TakeCabinet(out));
    EXPECT_EQ(copy.NumKeys(), 3);
    EXPECT_EQ(Utf8(CHxText(copy.GetTextRef("name"))), "Ann");
    EXPECT_FALSE(copy.HasKey("absent") || copy.HasKey("absentCert") || copy.HasKey("absentList"));
    CHxCab list = copy.GetCab("list");
    EXPECT_EQ(list.NumKeys(), 2);
    EXPECT_EQ(Utf8(CHxText(list.GetTextRef("1"))), "1");
    ASSERT_TRUE(copy.HasKey("none"));
    EXPECT_EQ(copy.GetCab("none").NumKeys(), 0);
}

TEST_F(Struct, KeysEnumerateInOrderAndReadsPastTheEndGiveDefaults) {
    StructureBuilder::Map* map = builder.NewMap();
    map->PutInt("b", int32_t{1});
    map->PutInt("a", int32_t{2});
    map->PutInt("c", int32_t{3});
    CHxCab cab = CHxCab::Adopt(HxCabStructure::TakeCabinet(map));
    HxCabStructure::Constructed reader(::new (HxUtil::HostCalloc(1, sizeof(CHxCab)))
                                           CHxCab(CHxCab::Adopt(cab.Cab())));
    std::vector<std::string> keys;
    std::string key;
    while (reader.NextKey(key))
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(reader.Position(), 3u);
    int32_t n = 99;
    EXPECT_EQ(reader.GetInt(n),
              0); // "3" is missing: the default
    EXPECT_EQ(reader.Position(), 4u);
    StructureParser::CMap missing;
    reader.GetMap("nothing", missing);
    EXPECT_FALSE(missing.Has("x"));
    std::string none;
    EXPECT_FALSE(missing.NextKey(none));
}

TEST_F(Struct, ChildrenOfOtherKindsAreDeletedAndUnusedCabinetsDestroyed) {
    size_t before = LiveCabs();
    StructureBuilder::Map* map = builder.NewMap();
    Foreign::deleted = 0;
    map->PutConstructed("alien", new Foreign);
    EXPECT_EQ(Foreign::deleted, 1);
    map->PutConstructed("none", static_cast<StructureBuilder::Constructed*>(nullptr));
    StructureBuilder::Sequence* seq = builder.NewSequence();
    seq->AppendConstructed(new Foreign);
    EXPECT_EQ(Foreign::deleted, 2);
    EXPECT_EQ(LiveCabs(), before + 2);
    delete seq;
    CHxCab cab = CHxCab::Adopt(HxCabStructure::TakeCabinet(map));
    EXPECT_EQ(cab.NumKeys(), 0);
    EXPECT_EQ(LiveCabs(), before + 1);
    EXPECT_EQ(HxCabStructure::TakeCabinet(new Foreign), nullptr);
    EXPECT_EQ(Foreign::deleted, 3);
}

TEST_F(Struct, EmptyHandlesFailAsParsingErrors) {
    using namespace StructureParser;
    CMap map;
    CSequence sequence;
    int32_t i = 0;
    std::string key;
    const std::function<void()> calls[] = {
        [&] { map.Has("a"); }, [&] { map.GetInt("a", i); },    [&] { map.NextKey(key); },
        [&] { sequence.GetInt(i); }, [&] { sequence.HasMore(); },
    };
    for (auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no failure";
        } catch (const general_error& e) {
            const general_error parsing(583, "x", 1);
            EXPECT_TRUE(e.Matches(&parsing));
        }
    }
}

} // namespace
