// Named attributes read and written back, and the store's exception.
#include "Asn1TestSupport.h"

#include <ArcotCrypto/ArcotCryptoException.h>
#include <ArcotCrypto/NamedAttributes.h>

#include <memory>
#include <string>

using asn1test::Bytes;
using asn1test::Hex;

namespace {

class NamedAttributesTest : public asn1test::HostTest {};

std::string Listing(const ArcotCrypto::NamedAttributes& a) {
    std::string out;
    for (const auto& e : a)
        out += std::string(HxUtil::ToString(e.name).c_str()) + "=" + Hex(e.value) + ";";
    return out;
}

TEST_F(NamedAttributesTest, ReadsTheListAndWritesItBack) {
    struct Case {
        const char* name;
        const char* der;
        uint32_t tag;
        const char* listing;
        const char* encoded; // empty: the input itself
    };
    const Case cases[] = {
        {"empty list", "30 00", 0x10, "", ""},
        {"one entry", "30 08 30 06 0C 01 61 04 01 01", 0x10, "a=01;", ""},
        {"empty value", "30 07 30 05 0C 01 61 04 00", 0x10, "a=;", ""},
        {"a, b, a: first position, last value",
         "30 18 30 06 0C 01 61 04 01 01 30 06 0C 01 62 04 01 02 30 06 0C 01 61 04 01 03", 0x10,
         "a=03;b=02;", "30 10 30 06 0C 01 61 04 01 03 30 06 0C 01 62 04 01 02"},
        {"PrintableString name written as UTF8String", "30 08 30 06 13 01 61 04 01 01", 0x10,
         "a=01;", "30 08 30 06 0C 01 61 04 01 01"},
        {"IA5String name", "30 08 30 06 16 01 61 04 01 01", 0x10, "a=01;",
         "30 08 30 06 0C 01 61 04 01 01"},
        {"constructed OCTET STRING joined", "30 0E 30 0C 0C 01 61 24 07 04 01 01 04 02 02 03",
         0x10, "a=01 02 03;", "30 0A 30 08 0C 01 61 04 03 01 02 03"},
        {"card form [3]", "A3 08 30 06 0C 01 61 04 01 01", 0xA3, "a=01;",
         "30 08 30 06 0C 01 61 04 01 01"},
        {"trailing bytes not examined", "30 00 FF FF", 0x10, "", "30 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArcotCrypto::NamedAttributes a;
        a.Parse(Bytes(c.der), c.tag);
        EXPECT_EQ(Listing(a), c.listing);
        EXPECT_EQ(a.HasAttributes(), std::string(c.listing) != "");
        EXPECT_EQ(Hex(a.Encode()), Hex(Bytes(*c.encoded ? c.encoded : c.der)));
    }
}

TEST_F(NamedAttributesTest, RefusesMalformedLists) {
    struct Case {
        const char* name;
        const char* der;
        uint32_t tag;
        const char* kept; // entries set before the error
    };
    const Case cases[] = {
        {"SEQUENCE where [3] is wanted", "30 00", 0xA3, ""},
        {"[3] where a SEQUENCE is wanted", "A3 00", 0x10, ""},
        {"value missing", "30 03 30 01 0C", 0x10, ""},
        {"INTEGER as name", "30 08 30 06 02 01 61 04 01 01", 0x10, ""},
        {"extra element after the value",
         "30 13 30 06 0C 01 61 04 01 01 30 09 0C 01 62 04 01 02 05 00 00", 0x10, "a=01;b=02;"},
        {"truncated", "30 08 30 06 0C 01 61 04 01", 0x10, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArcotCrypto::NamedAttributes a;
        const auto failure = asn1test::FailureOf([&] { a.Parse(Bytes(c.der), c.tag); });
        EXPECT_EQ(failure.code, 0x21000003u);
        EXPECT_EQ(Listing(a), c.kept);
    }
}

TEST_F(NamedAttributesTest, FindsAndSetsByWholeName) {
    ArcotCrypto::NamedAttributes a;
    EXPECT_EQ(Hex(a.Encode()), "30 00");
    EXPECT_FALSE(a.HasAttributes());
    a.Set(HxUtil::CText("userid"), Bytes("75"));
    a.Set(HxUtil::CText("Org"), HxUtil::CMemBlob());
    a.Set(HxUtil::CText("userid"), Bytes("76"));
    EXPECT_EQ(Listing(a), "userid=76;Org=;");
    EXPECT_NE(a.Find(HxUtil::CText("Org")), a.end()); // empty value, still present
    EXPECT_EQ(a.Find(HxUtil::CText("user")), a.end());
}

TEST_F(NamedAttributesTest, ExceptionsMatchByTypeAndCodeAndKeepBothThroughAClone) {
    const ArcotCrypto::ArcotCryptoException a(0x15000001, "f", 1), b(0x15000001, "g", 2),
        c(0x15000009, "f", 1);
    const HxUtil::SimpleException simple(0x15000001, "f", 1);
    EXPECT_TRUE(a.Matches(&b));
    EXPECT_FALSE(a.Matches(&c));
    EXPECT_FALSE(a.Matches(&simple));
    EXPECT_FALSE(simple.Matches(&a));
    std::unique_ptr<HxUtil::ChainedException> clone(c.Clone());
    auto* typed = dynamic_cast<ArcotCrypto::ArcotCryptoException*>(clone.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetCode(), 0x15000009u);
    EXPECT_EQ(typed->Line(), 1);
}

} // namespace
