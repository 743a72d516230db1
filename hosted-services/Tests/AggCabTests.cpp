// Aggregate values in host cabinets: escaped keys, the array form, nested cabinets and the
// entry kinds, read back through the host's own cabinet entries.
#include "AggTestSupport.h"

#include <algorithm>
#include <cstdio>

#include <string>
#include <vector>

using namespace CAgg;
namespace C = TarvCabEntry;

namespace {

class AggCabs : public aggtest::AggTest {
protected:
    void TearDown() override {
        for (TarvCab c : cabs_) Cab<C::DestroyProc>(C::kDestroy, c);
        AggTest::TearDown();
    }
    TarvCab Keep(TarvCab c) {
        cabs_.push_back(c);
        return c;
    }
    std::vector<std::string> Keys(TarvCab c) {
        std::vector<std::string> out;
        auto each = [](TarvCab, const char* key, int32_t, void* data) -> TarvBool32 {
            static_cast<std::vector<std::string>*>(data)->emplace_back(key);
            return 1;
        };
        Cab<C::EnumProc>(C::kEnum, c, +each, static_cast<void*>(&out));
        return out;
    }
    int32_t TypeOf(TarvCab c, const char* key) { return Cab<C::GetTypeProc>(C::kGetType, c, key); }
    static std::string Unescaped(const char* cabKey) {
        miEStrHolder k, m;
        k.value = miEStrNew(cabKey, kEStrPDFDoc);
        m.value = UnescapeCabKey(k.value);
        std::string out;
        const int32_t n = miEStrGetEncoding(m.value) == kEStrUTF16 ? (miEStrGetLength(m.value) - 2) / 2
                                                                    : miEStrGetLength(m.value);
        for (int32_t i = 0; i < n; ++i) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04x", miEStrCharAt(m.value, i));
            out += hex;
        }
        return out;
    }

    std::vector<TarvCab> cabs_;
};

TEST_F(AggCabs, EscapedKeysRoundTrip) {
    CValue map;
    map.MapEntry("") = Num(1);
    map.MapEntry("a b") = Str("x");
    map.MapEntry("x_y") = Num(2);
    map.MapEntry("url") = Num(3);
    TarvCab c = Keep(CValue::ToCab(map));
    std::vector<std::string> keys = Keys(c);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"_sSs_", "a_0020b", "url", "x_005fy"}));
    EXPECT_EQ(TypeOf(c, "_sSs_"), kTarvCabInt);
    EXPECT_EQ(TypeOf(c, "a_0020b"), kTarvCabText);

    CValue back;
    CValue::FromCab(back, c);
    ASSERT_EQ(back.GetType(), kStringMap);
    EXPECT_EQ(back.AsStringMap().size(), 4u);
    EXPECT_EQ(back.MapEntry("").AsInt(), 1);
    CValue& text = back.MapEntry("a b");
    EXPECT_EQ(text.GetType(), kString);
    EXPECT_EQ(Text(text), "x");
    EXPECT_EQ(back.MapEntry("x_y").AsInt(), 2);

    // Malformed escapes decode their stray digits.
    EXPECT_EQ(Unescaped("_41"), "4100");
    EXPECT_EQ(Unescaped("_zz01"), "aa01"); // a stray unit reads as its low four bits
    EXPECT_EQ(Unescaped("plain"), "0070006c00610069006e");
}

TEST_F(AggCabs, ArrayRunsAndMaps) {
    struct Row {
        std::vector<const char*> keys;
        ValueType read;
    } rows[] = {{{"0", "1", "2"}, kArray}, {{"0", "2"}, kStringMap}, {{"1", "0"}, kStringMap},
                {{}, kArray}};
    for (const Row& r : rows) {
        TarvCab c = Keep(Cab<C::NewProc>(C::kNew));
        for (const char* k : r.keys) Cab<C::PutIntProc>(C::kPutInt, c, k, int32_t{5});
        CValue v;
        CValue::FromCab(v, c);
        EXPECT_EQ(v.GetType(), r.read) << r.keys.size();
        if (r.read == kArray) {
            EXPECT_EQ(v.AsArray().size(), r.keys.size());
        }
    }
    CValue missing;
    CValue::FromCab(missing, nullptr);
    EXPECT_EQ(missing.GetType(), kArray);

    // An array is written under "%d" keys; an empty map as an empty cabinet.
    CValue a;
    a.AsArray() = {Str("p"), Num(9), Str("q")};
    TarvCab ac = Keep(CValue::ToCab(a));
    EXPECT_EQ(Keys(ac), (std::vector<std::string>{"0", "1", "2"}));
    CValue emptyMap;
    emptyMap.AsStringMap();
    TarvCab ec = Keep(CValue::ToCab(emptyMap));
    EXPECT_EQ(Cab<C::NumKeysProc>(C::kNumKeys, ec), 0);
}

TEST_F(AggCabs, NestedMapsAndEntryKinds) {
    CValue map;
    map.MapEntry("inner").MapEntry("deep") = Str("value");
    map.MapEntry("inner").MapEntry("n") = Num(4);
    CValue d;
    d.AsDouble() = 1.25;
    map.MapEntry("d") = d;
    CValue b;
    b.AsBool() = 1;
    map.MapEntry("b") = b;
    map.MapEntry("blank"); // empty: written as an "HxStm" pointer without stream
    TarvCab c = Keep(CValue::ToCab(map));
    EXPECT_EQ(TypeOf(c, "inner"), kTarvCabCab);
    EXPECT_EQ(TypeOf(c, "d"), kTarvCabDouble);
    EXPECT_EQ(TypeOf(c, "b"), kTarvCabBool);
    EXPECT_EQ(TypeOf(c, "blank"), kTarvCabPointer);
    EXPECT_NE(Cab<C::GetPointerProc>(C::kGetPointer, c, "blank", "HxStm"), nullptr);

    CValue back;
    CValue::FromCab(back, c);
    CValue& inner = back.MapEntry("inner");
    ASSERT_EQ(inner.GetType(), kStringMap);
    EXPECT_EQ(Text(inner.MapEntry("deep")), "value");
    EXPECT_EQ(inner.MapEntry("n").AsInt(), 4);
    EXPECT_DOUBLE_EQ(back.MapEntry("d").AsDouble(), 1.25);
    EXPECT_EQ(back.MapEntry("b").AsBool(), 1);
    CValue& blank = back.MapEntry("blank");
    ASSERT_EQ(blank.GetType(), kStream);
    EXPECT_EQ(blank.Stream()->stream, nullptr);

    // Atom-keyed reading makes atom maps all the way down.
    CValue atoms;
    CValue::FromCabAtomKeyed(atoms, c);
    ASSERT_EQ(atoms.GetType(), kAtomMap);
    EXPECT_EQ(atoms.AsAtomMap()[HostAtom("inner")].GetType(), kAtomMap);
    // Map entries of an atom map are found by their key's atom, not added as strings.
    EXPECT_EQ(atoms.MapEntry("inner").MapEntry("n").AsInt(), 4);
    EXPECT_EQ(atoms.GetType(), kAtomMap);
}

} // namespace
