// Strings and times through the reader and the writer, and the validity-time rule.
#include "Asn1TestSupport.h"

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxUtil/Text.h>
#include <HxUtil/Time.h>

using asn1test::Bytes;
using asn1test::FailureOf;
using asn1test::Hex;

namespace {

class BerTextTest : public asn1test::HostTest {};

// Brings the string types to UTF-8, type 12, so one expected form serves them all: 00 FC from a
// BMPString and C3 BC from a UTF8String compare equal.
std::string Utf8Of(const HxUtil::CText& text) {
    return Hex(HxUtil::ToBytes(text, 12));
}

TEST_F(BerTextTest, ReadsStringTypes) {
    // The tag 33 is the constructed bit 20 plus number 19. The segments inside it carry the OCTET
    // STRING tag 04, not the tag of the string around them.
    const std::pair<const char*, const char*> cases[] = {
        {"13 03 41 42 43", "41 42 43"},             // PrintableString
        {"0C 03 4A C3 BC", "4A C3 BC"},             // UTF8String
        {"1E 04 00 4A 00 FC", "4A C3 BC"},          // BMPString
        {"16 01 40", "40"},                         // IA5String
        {"1A 01 7E", "7E"},                         // VisibleString
        {"33 80 04 01 41 04 01 42 00 00", "41 42"}, // constructed, indefinite
        {"0C 00", ""},                              // empty
    };
    for (const auto& [der, utf8] : cases) {
        SCOPED_TRACE(der);
        const HxUtil::CMemBlob in = Bytes(der);
        BER::CDecoder d(in);
        EXPECT_EQ(Utf8Of(d.readString()), utf8);
    }
    // 93 is class 80 with number 19. The number alone would match PrintableString, so the reader
    // has to compare the class as well.
    const std::pair<const char*, uint32_t> refused[] = {
        {"1C 04 00 00 00 41", 0x22000001u}, // UniversalString: the text value refuses it
        {"02 01 05", 0x21000003u},
        {"93 01 41", 0x21000003u}, // a context tag of the same number
    };
    for (const auto& [der, code] : refused) {
        SCOPED_TRACE(der);
        const HxUtil::CMemBlob in = Bytes(der);
        EXPECT_EQ(FailureOf([&] {
                      BER::CDecoder d(in);
                      d.readString();
                  }).code,
                  code);
    }
}

TEST_F(BerTextTest, WritesStringTypes) {
    // The second character takes two octets in UTF-8, so six characters give the length 07. A
    // BMPString spends two octets on each of them, which gives 0C.
    const HxUtil::CText text("J\xC3\xBCrgen");
    EXPECT_EQ(Hex(BER::encodeToBlob(BER::newTextEncoder(text, 12))), "0C 07 4A C3 BC 72 67 65 6E");
    EXPECT_EQ(Hex(BER::encodeToBlob(BER::newTextEncoder(text, 30))),
              "1E 0C 00 4A 00 FC 00 72 00 67 00 65 00 6E");
    EXPECT_EQ(Hex(BER::encodeToBlob(BER::newTextEncoder(HxUtil::CText("Acme Inc"), 19))),
              "13 08 41 63 6D 65 20 49 6E 63");
    // Type 22 is refused like the other two, although CanRepresent accepts this text for it. The
    // encoder reports its own code on the outside and keeps the code of the failure beneath it in
    // causeCode.
    for (uint32_t type : {19u, 22u, 26u}) {
        SCOPED_TRACE(type);
        const asn1test::Failure f = FailureOf([&] { BER::newTextEncoder(text, type); });
        EXPECT_EQ(f.code, 0x21000002u);
        EXPECT_EQ(f.line, 276);
        EXPECT_EQ(f.causeCode, 0x22000002u);
    }
    EXPECT_EQ(FailureOf([] { BER::newTextEncoder(HxUtil::CText("a*b"), 19); }).code, 0x21000002u);
    EXPECT_EQ(FailureOf([] { BER::newTextEncoder(HxUtil::CText("abc"), 20); }).code, 0x21000002u);
}

// The string types a text may be written as, e.g. "12 19 22 26 30".
template <class Test> std::string AcceptedTypes(const HxUtil::CText& text, Test&& test) {
    std::string out;
    // No case expects 4, 20 or 28, so a type that became accepted by mistake would show up in the
    // text. The numbers ascend, and the expected texts rely on that order.
    for (uint32_t type : {4u, 12u, 19u, 20u, 22u, 26u, 28u, 30u})
        if (test(text, type)) out += (out.empty() ? "" : " ") + std::to_string(type);
    return out;
}

std::string Representable(const HxUtil::CText& text) {
    return AcceptedTypes(
        text, [](const HxUtil::CText& t, uint32_t type) { return HxUtil::CanRepresent(t, type); });
}

std::string Encodable(const HxUtil::CText& text) {
    return AcceptedTypes(
        text, [](const HxUtil::CText& t, uint32_t type) { return BER::canEncodeAs(t, type); });
}

// UTF-8 of one code point below 0x800.
std::string Utf8(uint32_t cp) {
    if (cp < 0x80) return std::string(1, static_cast<char>(cp));
    // FC gives C0 | 3 = C3 and 80 | 3C = BC. Two octets carry eleven bits, which is why code
    // points from 0x800 on do not fit.
    return {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
}

TEST_F(BerTextTest, RepresentableTexts) {
    struct Case {
        const char* utf8;
        const char* representable; // HxUtil::CanRepresent
        const char* encodable;     // BER::canEncodeAs: IA5String is 7-bit
    };
    const Case cases[] = {
        {"AZaz09 '()+,-./:=?", "12 19 22 26 30", "12 19 22 26 30"},
        {"", "12 19 22 26 30", "12 19 22 26 30"},
        {"a_b", "12 22 26 30", "12 22 26 30"},
        {"a@b", "12 22 26 30", "12 22 26 30"},
        {"a*b", "12 22 26 30", "12 22 26 30"},
        {"a~", "12 22 26 30", "12 22 26 30"},
        {"a\x7F", "12 22 30", "12 22 30"},       // above 126
        {"a\tb", "12 22 30", "12 22 30"},        // below 32
        {"J\xC3\xBCrgen", "12 22 30", "12 30"},  // 8-bit form FC
        {"\xC3\xBF", "12 22 30", "12 30"},       // 8-bit form FF
        {"Euro \xE2\x82\xAC", "12 30", "12 30"}, // no 8-bit form
        {"\xE2\x82\xAC AZ", "12 30", "12 30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        const HxUtil::CText text(c.utf8);
        EXPECT_EQ(Representable(text), c.representable);
        EXPECT_EQ(Encodable(text), c.encodable);
    }

    // Every single 8-bit character against the character sets themselves.
    const std::string printable =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 '()+,-./:=?";
    // Starts at 1 because the text is built from a C string, which a zero character would end at
    // once.
    for (uint32_t cp = 1; cp <= 0xFF; ++cp) {
        SCOPED_TRACE(cp);
        std::string expect = "12";
        if (cp < 0x80 && printable.find(static_cast<char>(cp)) != std::string::npos)
            expect += " 19";
        const std::string eightBit = expect + " 22";
        // The two predicates part only over type 22, from 0x80 on: FC is representable as 12 22 30
        // but encodable as 12 30, while the letter A gives 12 19 22 26 30 for both.
        const std::string sevenBit = cp < 0x80 ? eightBit : expect;
        const std::string visible = cp >= 32 && cp <= 126 ? " 26" : "";
        const HxUtil::CText text(Utf8(cp).c_str());
        EXPECT_EQ(Representable(text), eightBit + visible + " 30");
        EXPECT_EQ(Encodable(text), sevenBit + visible + " 30");
    }
}

// Times read back to the same text; validity times switch to GeneralizedTime at 2050.
TEST_F(BerTextTest, TimesAndTheValidityRule) {
    struct Case {
        const char* der;
        const char* rewritten; // newTimeEncoder with the same type
        const char* validity;  // newValidityTimeEncoder
    };
    // UTCTime has two year digits, 49 for 2049 and 50 for 1950, so 2050 is the first year it
    // cannot express. The 1950 row shows the difference between the two encoders: given type 18
    // hex the time stays GeneralizedTime, while the validity rule turns it into UTCTime.
    const Case cases[] = {
        {"17 0D 34 39 31 32 33 31 32 33 35 39 35 39 5A",
         "17 0D 34 39 31 32 33 31 32 33 35 39 35 39 5A",
         "17 0D 34 39 31 32 33 31 32 33 35 39 35 39 5A"}, // 2049-12-31T23:59:59Z
        {"18 0F 32 30 35 30 30 31 30 31 30 30 30 30 30 30 5A",
         "18 0F 32 30 35 30 30 31 30 31 30 30 30 30 30 30 5A",
         "18 0F 32 30 35 30 30 31 30 31 30 30 30 30 30 30 5A"}, // 2050-01-01T00:00:00Z
        {"18 0F 31 39 35 30 30 31 30 31 30 30 30 30 30 30 5A",
         "18 0F 31 39 35 30 30 31 30 31 30 30 30 30 30 30 5A",
         "17 0D 35 30 30 31 30 31 30 30 30 30 30 30 5A"}, // 1950 as UTCTime
        {"18 0F 31 39 30 34 30 31 30 31 30 30 30 30 30 30 5A",
         "18 0F 31 39 30 34 30 31 30 31 30 30 30 30 30 30 5A", nullptr}, // the reference date
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.der);
        const HxUtil::CMemBlob in = Bytes(c.der);
        BER::CDecoder d(in);
        // Taken before readTime, which moves the decoder on, and passed back below so that the
        // time is written in the type it came in.
        const uint32_t type = d.currentRecord().number;
        const HxUtil::CTime t = d.readTime();
        EXPECT_EQ(Hex(BER::encodeToBlob(BER::newTimeEncoder(t, type))), c.rewritten);
        // A null entry leaves the validity form of that time unchecked.
        if (c.validity) {
            EXPECT_EQ(Hex(BER::encodeToBlob(BER::newValidityTimeEncoder(t))), c.validity);
        }
    }
    const HxUtil::CMemBlob notTime = Bytes("04 01 30");
    BER::CDecoder d(notTime);
    // The decoder is built outside the guarded call. 04 01 30 is a well-formed element, so the
    // refusal has to come from readTime and the tag it finds.
    const asn1test::Failure f = FailureOf([&] { d.readTime(); });
    EXPECT_EQ(f.code, 0x21000003u);
    EXPECT_EQ(f.line, 221);
}

} // namespace
