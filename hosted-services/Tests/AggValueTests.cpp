// Aggregate values: conversions on request between native values, containers, streams and
// host objects, on a real stand-in host.
#include "AggTestSupport.h"

#include <HxUtil/Base.h>

#include <cstring>
#include <vector>

using namespace CAgg;

namespace {

class AggValues : public aggtest::AggTest {};

TEST_F(AggValues, NativeValuesAsTextsAndBooleans) {
    CValue i = Num(42);
    i.ConvertTo(kString);
    EXPECT_EQ(Text(i), "42");
    CValue d;
    d.AsDouble() = 0.5;
    d.ConvertTo(kString);
    EXPECT_EQ(Text(d), "0.500000");
    for (bool b : {true, false}) {
        CValue v;
        v.AsBool() = b;
        v.ConvertTo(kString);
        EXPECT_EQ(Text(v), b ? "true" : "false");
    }
    struct Row {
        const char* text;
        int16_t flag;
    } rows[] = {{"true", 1}, {"1", 1}, {"TRUE", 0}, {"yes", 0}, {"", 0}, {"10", 0}};
    for (const Row& r : rows) {
        CValue v = Str(r.text);
        EXPECT_EQ(v.AsBool(), r.flag) << r.text;
    }
    // atoi and atof read the leading number.
    CValue n = Str("  -17abc");
    EXPECT_EQ(n.AsInt(), -17);
    CValue f = Str("2.5x");
    EXPECT_DOUBLE_EQ(f.AsDouble(), 2.5);
    CValue none;
    none.AsString();
    EXPECT_EQ(Text(none), "");
    CValue map; // a missing entry is inserted empty and reads as an empty string
    map.MapEntry("missing").AsString();
    EXPECT_EQ(Text(map.MapEntry("missing")), "");
}

// A value made from a string holds a copy of its own, with no document; no string gives the
// empty string.
TEST_F(AggValues, AValueFromAStringHoldsItsOwnCopy) {
    miEStr* source = miEStrNew("meeting", kEStrPDFDoc);
    CValue v;
    v.document = reinterpret_cast<TarvQelDoc>(&v);
    v.InitFromString(source);
    miEStrAssign(source, "changed", kEStrPDFDoc);
    EXPECT_EQ(Text(v), "meeting");
    miEStrFree(source);
    EXPECT_EQ(Text(v), "meeting");
    EXPECT_EQ(v.document, nullptr);
    CValue none;
    none.InitFromString(nullptr);
    ASSERT_EQ(none.GetType(), kString);
    EXPECT_EQ(Text(none), "");
}

TEST_F(AggValues, AnAcceptableTagIsLeftAlone) {
    CValue v = Str("7");
    const miEStr* before = v.AsString();
    v.ConvertToOneOf({kInt, kString});
    EXPECT_EQ(v.GetType(), kString);
    EXPECT_EQ(v.AsString(), before);
    // No real conversion: the empty form of a requested tag.
    CValue r = Str("x");
    r.ConvertTo(kFixedRect);
    ASSERT_EQ(r.GetType(), kFixedRect);
    const FixedRect& fr = r.AsFixedRect();
    EXPECT_EQ(fr.left | fr.top | fr.right | fr.bottom, 0);
    // kInt to an object without a document is the null object.
    CValue o = Num(3);
    o.ConvertTo(kObject);
    ASSERT_EQ(o.GetType(), kObject);
    EXPECT_EQ(Kind(o.AsObject()), 0);
}

TEST_F(AggValues, ColoursBothWays) {
    CValue c;
    c.AsColor() = {kRGB, {0x10000, 0x8000, 0, 0}};
    Array& a = c.AsArray();
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(Text(a[0]), "RGB");
    EXPECT_DOUBLE_EQ(a[1].AsDouble(), 1.0);
    EXPECT_DOUBLE_EQ(a[2].AsDouble(), 0.5);
    EXPECT_DOUBLE_EQ(a[3].AsDouble(), 0.0);
    ColorRec back = c.AsColor();
    EXPECT_EQ(back.space, kRGB);
    EXPECT_EQ(back.c[0], 0x10000);
    EXPECT_EQ(back.c[1], 0x8000);

    struct Row {
        std::vector<CValue> elements;
        int8_t space;
        int32_t c0, c3;
    };
    std::vector<Row> rows;
    rows.push_back({{Str("G"), CValue()}, kGray, 0x4000, 0});
    rows[0].elements[1].AsDouble() = 0.25;
    rows.push_back({{Str("T")}, kTransparent, 0, 0});
    rows.push_back({{Num(2), Num(0), Num(0), Num(0), Num(1)}, kCMYK, 0, 0x10000});
    rows.push_back({{Num(5)}, kTransparent, 0, 0});
    rows.push_back({{Str("Lab"), Num(1)}, kGray, 0x10000, 0});
    for (auto& r : rows) {
        CValue v;
        v.AsArray() = r.elements;
        ColorRec got = v.AsColor();
        EXPECT_EQ(got.space, r.space);
        EXPECT_EQ(got.c[0], r.c0);
        EXPECT_EQ(got.c[3], r.c3);
    }
}

TEST_F(AggValues, GeometryForms) {
    CValue r;
    r.AsFixedRect() = {0, 100 << 16, 200 << 16, 50 << 16};
    CValue copy(r);
    Array& a = r.AsArray();
    ASSERT_EQ(a.size(), 4u);
    const double want[] = {0, 50, 200, 100};
    for (size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(a[i].AsDouble(), want[i]) << i;
    FixedPoint centre = copy.AsFixedPoint();
    EXPECT_EQ(centre.h, 100 << 16);
    EXPECT_EQ(centre.v, 75 << 16);

    // The bounding box of a quad whatever the order of its points.
    CValue q;
    q.AsFixedQuad() = {{30, 5}, {10, 40}, {20, -7}, {-3, 9}};
    FixedRect box = q.AsFixedRect();
    EXPECT_EQ(box.left, -3);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.top, 40);
    EXPECT_EQ(box.bottom, -7);

    // A real rectangle needs exactly four elements.
    CValue three;
    three.AsArray() = {Num(1), Num(2), Num(3)};
    RealRect rr = three.AsRealRect();
    EXPECT_EQ(rr.bottom + rr.left + rr.right + rr.top, 0.0);
    CValue four;
    four.AsArray() = {Num(1), Num(2), Num(3), Num(4)};
    RealRect r4 = four.AsRealRect();
    EXPECT_EQ(r4.left, 1);
    EXPECT_EQ(r4.bottom, 2);
    EXPECT_EQ(r4.right, 3);
    EXPECT_EQ(r4.top, 4);

    // A matrix starts from the identity.
    CValue m;
    m.AsArray() = {Num(2)};
    FixedMatrix fm = m.AsFixedMatrix();
    EXPECT_EQ(fm.a, 2 << 16);
    EXPECT_EQ(fm.d, 0x10000);
}

TEST_F(AggValues, StringMapOrderAndArrays) {
    CValue map;
    map.MapEntry("a") = Str("A");
    map.MapEntry("10") = Str("ten");
    map.MapEntry("2") = Str("two");
    std::vector<std::string> keys;
    for (auto& [k, v] : map.AsStringMap()) keys.emplace_back(miEStrGetBuffer(k.Get()));
    EXPECT_EQ(keys, (std::vector<std::string>{"2", "10", "a"}));

    CValue copy(map);
    copy.Clear();
    EXPECT_EQ(map.AsStringMap().size(), 3u);

    Array& a = map.AsArray();
    ASSERT_EQ(a.size(), 11u);
    EXPECT_EQ(Text(a[0]), "A"); // atoi("a") is 0
    EXPECT_EQ(Text(a[2]), "two");
    EXPECT_EQ(Text(a[10]), "ten");
    EXPECT_EQ(a[5].GetType(), kEmpty);

    // Keys outside 0 to 65535 are left out.
    CValue odd;
    odd.MapEntry("4000000000") = Num(1);
    odd.MapEntry("-1") = Num(2);
    odd.MapEntry("1") = Num(3);
    Array& b = odd.AsArray();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1].AsInt(), 3);

    // An array as a map has "%d" keys.
    CValue arr;
    arr.AsArray() = {Str("x"), Str("y")};
    EXPECT_EQ(Text(arr.MapEntry("1")), "y");
}

TEST_F(AggValues, LongUtf16StreamReadWhole) {
    std::string bytes = "\xFE\xFF";
    for (int i = 0; i < 3000; ++i) bytes += std::string("\0", 1) + static_cast<char>('a' + i % 26);
    ASSERT_GT(bytes.size(), 4094u);
    TarvStream s = HX_HOST_CALL("test", HostEntry<TarvFiles::OpenMemStreamProc>(
                                            gTarvSupportHFT, TarvFiles::kOpenMemStream)(
                                            bytes.data(), static_cast<int32_t>(bytes.size())));
    CValue v;
    v.SetStream(s, true);
    CValue shared(v); // closed once, by the last holder
    v.ConvertTo(kString);
    ASSERT_EQ(v.GetType(), kString);
    const miEStr* str = v.AsString();
    EXPECT_EQ(miEStrGetEncoding(str), kEStrUTF16);
    EXPECT_EQ(std::string(miEStrGetBuffer(str), static_cast<size_t>(miEStrGetLength(str))), bytes);
    shared.Clear();

    TarvStream empty = HX_HOST_CALL("test", HostEntry<TarvFiles::OpenMemStreamProc>(
                                                gTarvSupportHFT, TarvFiles::kOpenMemStream)("", 0));
    CValue e;
    e.SetStream(empty, true);
    e.AsString();
    EXPECT_EQ(Text(e), "");
    EXPECT_EQ(miEStrGetEncoding(e.AsString()), kEStrPDFDoc);
}

TEST_F(AggValues, ObjectsInTheValuesDocument) {
    TarvQelDoc doc = NewQelDoc();
    CValue map;
    map.document = doc;
    map.MapEntry("n") = Num(7);
    map.MapEntry("s") = Str("hi");
    map.MapEntry("list").AsArray() = {Num(1), Num(2)};
    CValue b;
    b.AsBool() = 1;
    map.MapEntry("b") = b;
    TarvQelObj dict = map.AsObject();
    ASSERT_EQ(Kind(dict), 6);
    EXPECT_EQ(IntOf(Get(dict, "n")), 7);
    EXPECT_EQ(Kind(Get(dict, "s")), 5);
    EXPECT_EQ(Kind(Get(dict, "b")), 3);
    TarvQelObj list = Get(dict, "list");
    ASSERT_EQ(Kind(list), 7);
    EXPECT_EQ(Length(list), 2);
    EXPECT_EQ(IntOf(At(list, 1)), 2);

    // Back: a dictionary object becomes a shallow map of objects.
    CValue back;
    back.SetObject(dict);
    CValue& n = back.MapEntry("n");
    EXPECT_EQ(n.GetType(), kObject);
    EXPECT_EQ(n.AsInt(), 7);
    CValue rect;
    rect.document = doc;
    rect.AsFixedRect() = {1 << 16, 4 << 16, 3 << 16, 2 << 16};
    TarvQelObj ra = rect.AsObject();
    ASSERT_EQ(Length(ra), 4);
    EXPECT_EQ(FixedOf(At(ra, 1)), 2 << 16); // left, bottom, right, top
    CloseQelDoc(doc);
}

} // namespace
