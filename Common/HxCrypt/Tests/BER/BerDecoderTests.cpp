// The BER reader: tags, lengths, constructed and indefinite elements, strings, integers and
// the limits that keep hostile input from running away.
#include "Asn1TestSupport.h"

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/Algorithms/OID.h>

#include <functional>
#include <string>

using asn1test::Bytes;
using asn1test::FailureOf;
using asn1test::Hex;

namespace {

using Steps = std::function<void(BER::CDecoder&)>;

// One row of the accepting table. Steps returns nothing, so a row reports by writing text to got,
// which is compared with expect after the run. A row that never writes compares as empty text.
struct ReadCase {
    const char* name;
    std::string input;
    Steps steps;
    std::string expect; // hex of what steps leave in `got`, or empty
};

// The lambdas in the tables capture nothing, so they need a variable at namespace scope to hand a
// result back. It is cleared before each row, or a row that writes nothing could pass on the text
// of the one before.
std::string got; // written by the steps of a case

class BerDecoderTest : public asn1test::HostTest {};

TEST_F(BerDecoderTest, ReadsWhatTheCallerAsksFor) {
    const ReadCase cases[] = {
        {"indefinite SEQUENCE", "30 80 02 01 05 00 00",
         [](BER::CDecoder& d) {
             d.beginConstructed(0, 16);
             got = std::to_string(d.readInteger());
             // An indefinite element has no length, so only the octets 00 00 mark its end. hasMore
             // is false once the reader stands on them, and false again after endConstructed
             // because the outer level has nothing left.
             EXPECT_FALSE(d.hasMore());
             d.endConstructed(0, 16);
             EXPECT_FALSE(d.hasMore());
         },
         "5"},
        {"whole indefinite element", "30 80 02 01 05 00 00",
         [](BER::CDecoder& d) { got = Hex(d.readEncoded()); }, "30 80 02 01 05 00 00"},
        {"trailing octets are left", "30 03 02 01 05 FF FF",
         [](BER::CDecoder& d) {
             // The SEQUENCE takes five of the seven octets, so two are left. FF FF could not be
             // read as a tag, since it announces a long number that does not end, so closing the
             // outer element must not parse what follows.
             d.beginConstructed(0, 16);
             d.readInteger();
             d.endConstructed(0, 16);
             got = std::to_string(d.bytesLeft());
         },
         "2"},
        {"long form for a short length", "02 81 01 05",
         [](BER::CDecoder& d) { got = std::to_string(d.readInteger()); }, "5"},
        {"high tag number form", "9F 1F 00",
         [](BER::CDecoder& d) {
             // 9F is 1001 1111: the two top bits give class 80, or 128 in decimal, the next bit is
             // clear and gives form 0, and five set low bits mean that the number follows. The
             // next octet, 1F, gives 31.
             const auto& r = d.currentRecord();
             got = std::to_string(r.tagClass) + "/" + std::to_string(r.form) + "/" +
                   std::to_string(r.number);
         },
         "128/0/31"},
        {"constructed OCTET STRING", "24 80 04 02 41 42 04 01 43 00 00",
         [](BER::CDecoder& d) { got = Hex(d.readOctetString()); }, "41 42 43"},
        {"nested constructed segments", "24 09 24 80 04 01 41 00 00 04 00",
         [](BER::CDecoder& d) { got = Hex(d.readOctetString()); }, "41"},
        {"no sign extension", "02 01 FF",
         [](BER::CDecoder& d) { got = std::to_string(d.readInteger()); }, "255"},
        {"leading zeros do not overflow", "02 05 00 00 00 00 05",
         [](BER::CDecoder& d) {
             bool overflow = false;
             got = std::to_string(d.readInteger(&overflow));
             if (overflow) got += " overflow";
         },
         "5"},
        {"overflow is only a flag", "02 05 01 00 00 00 02",
         [](BER::CDecoder& d) {
             // 01 00 00 00 02 is 2^32 + 2. The low 32 bits come back as 2 and no failure is
             // raised, so the flag is the caller's sign that the value was cut.
             bool overflow = false;
             got = std::to_string(d.readInteger(&overflow));
             if (overflow) got += " overflow";
         },
         "2 overflow"},
        {"unsigned drops the sign octet", "02 02 00 80",
         [](BER::CDecoder& d) { got = Hex(d.readUnsignedIntegerBytes()); }, "80"},
        {"unsigned INTEGER without contents", "30 04 02 00 05 00",
         [](BER::CDecoder& d) {
             // An INTEGER of length 0 reads as no bytes, the same result as for the value zero.
             // The brackets tell that result from a step that never wrote, and reading the NULL
             // next shows that the decoder moved on correctly.
             d.beginConstructed(0, 16);
             got = "[" + Hex(d.readUnsignedIntegerBytes()) + "]";
             d.readNull();
             d.endConstructed(0, 16);
         },
         "[]"},
        {"unsigned zero", "02 01 00",
         [](BER::CDecoder& d) { got = "[" + Hex(d.readUnsignedIntegerBytes()) + "]"; }, "[]"},
        {"unsigned keeps a positive first octet", "02 02 7F FF",
         [](BER::CDecoder& d) { got = Hex(d.readUnsignedIntegerBytes()); }, "7F FF"},
        {"ENUMERATED", "0A 01 03",
         [](BER::CDecoder& d) { got = std::to_string(d.readEnumerated()); }, "3"},
        {"any non-zero BOOLEAN is true", "01 01 01",
         [](BER::CDecoder& d) { got = d.readBoolean() ? "true" : "false"; }, "true"},
        {"relabelled element keeps the asked tag", "A0 03 02 01 05",
         [](BER::CDecoder& d) {
             // The current element has to be class 80 number 0, and from here on it counts as
             // universal 17. The constructed bit comes from the input, so the new tag octet is 20
             // + 11 hex = 31, and readEncoded puts it in place of A0.
             d.implicitTag(0x80, 0, 0, 17);
             got = Hex(d.readEncoded());
         },
         "31 03 02 01 05"},
        {"contents of an indefinite element keep the end octets", "30 80 05 00 00 00",
         [](BER::CDecoder& d) { got = Hex(d.readContents()); }, "05 00 00 00"},
        {"bit string segments joined", "23 80 03 02 00 0A 03 02 04 F0 00 00",
         [](BER::CDecoder& d) {
             // Each segment starts with its own count of unused bits, which is not part of the
             // value. 00 0A gives 8 bits and 04 F0 gives 4, together 12 bits with 4 unused. Only
             // the last segment may leave bits unused.
             const BER::CBitString b = d.readBitString();
             got = Hex(b.bytes()) + " /" + std::to_string(b.unusedBits());
         },
         "0A F0 /4"},
        {"unused bits are cleared", "03 02 04 FF",
         [](BER::CDecoder& d) { got = Hex(d.readBitString().bytes()); }, "F0"},
        {"an unused count without bytes is none", "03 01 07",
         [](BER::CDecoder& d) {
             const BER::CBitString b = d.readBitString();
             got = std::to_string(b.bitLength()) + "/" + std::to_string(b.unusedBits());
         },
         "0/0"},
        {"OBJECT IDENTIFIER", "06 03 55 04 03",
         [](BER::CDecoder& d) { got = Hex(d.readOID().getEncoded()); }, "55 04 03"},
        {"empty constructed", "30 00",
         [](BER::CDecoder& d) {
             d.beginConstructed(0, 16);
             got = d.hasMore() ? "more" : "end";
             d.endConstructed(0, 16);
         },
         "end"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        got.clear();
        const HxUtil::CMemBlob in = Bytes(c.input);
        EXPECT_EQ(FailureOf([&] {
                      // The decoder is built inside the guarded call because its constructor
                      // already reads the first tag and length and can fail there. Code 0 stands
                      // for a run without a failure.
                      BER::CDecoder d(in);
                      c.steps(d);
                  }).code,
                  0u);
        EXPECT_EQ(got, c.expect);
    }
}

// One row of the refusing table. All rows but one share the code 0x21000003, so file and line are
// compared too, to show which check refused the input. When a check reports another line, its rows
// here have to follow.
struct FailCase {
    const char* name;
    std::string input;
    Steps steps;
    uint32_t code;
    const char* file;
    int line;
};

TEST_F(BerDecoderTest, RefusesWhatDoesNotMatch) {
    auto none = [](BER::CDecoder&) {};
    auto seq = [](BER::CDecoder& d) {
        d.beginConstructed(0, 16);
        while (d.hasMore())
            d.readEncoded();
        d.endConstructed(0, 16);
    };
    // In 30 04 30 80 05 00 00 00 the outer length covers 30 80 05 00 alone. The inner element may
    // not look past its parent for the end octets, so reading stops after the NULL with the same
    // failure as for empty input. Watching only the end of the whole input would let this through.
    const FailCase cases[] = {
        {"empty input", "", none, 0x21000003, "BER_Common", 83},
        {"five length octets", "04 85 00 00 00 00 01", none, 0x21000003, "BER_Common", 161},
        {"length octets past the input", "04 82 01", none, 0x21000003, "BER_Common", 161},
        {"four-octet length of all ones is not indefinite", "24 84 FF FF FF FF 00 00", none,
         0x21000003, "BER_Common", 161},
        {"six continuation octets", "1F 81 80 80 80 80 01 00", none, 0x21000003, "BER_Common", 96},
        {"tag running past the input", "1F 81", none, 0x21000003, "BER_Common", 96},
        {"element past the input", "04 05 01 02", none, 0x21000003, "BER_Decoder", 345},
        {"length near 2^32", "30 84 FF FF FF F0 02 01 05", none, 0x21000003, "BER_Decoder", 345},
        {"child past its definite parent", "30 03 02 02 05 06", seq, 0x21000003, "BER_Decoder",
         345},
        {"indefinite child past its definite parent", "30 04 30 80 05 00 00 00", seq, 0x21000003,
         "BER_Common", 83},
        {"end octets inside a definite element", "30 04 00 00 05 00", seq, 0x21000003,
         "BER_Decoder", 329},
        {"end octets at the top", "00 00", none, 0x21000003, "BER_Decoder", 329},
        {"primitive with the indefinite length", "04 80 00 00", none, 0x21000003, "BER_Decoder",
         356},
        {"indefinite element without an end", "30 80 02 01 05", seq, 0x21000003, "BER_Common", 83},
        {"elements left at the end", "30 06 02 01 05 02 01 06",
         [](BER::CDecoder& d) {
             d.beginConstructed(0, 16);
             d.readInteger();
             // One INTEGER is still unread. The close refuses instead of skipping it, so a caller
             // has to read even the elements it wants to ignore.
             d.endConstructed(0, 16);
         },
         0x21000003, "BER_Decoder", 417},
        {"closing another element", "30 00",
         [](BER::CDecoder& d) {
             d.beginConstructed(0, 16);
             d.endConstructed(0, 17);
         },
         0x21000003, "BER_Decoder", 422},
        {"wrong tag to open", "31 00", [](BER::CDecoder& d) { d.beginConstructed(0, 16); },
         0x21000003, "BER_Decoder", 410},
        {"primitive to open", "04 00", [](BER::CDecoder& d) { d.beginConstructed(0, 4); },
         0x21000003, "BER_Decoder", 410},
        {"implicit tag of another number", "80 00",
         [](BER::CDecoder& d) { d.implicitTag(0x80, 1, 0, 4); }, 0x21000003, "BER_Decoder", 435},
        {"INTEGER tag", "0A 01 05", [](BER::CDecoder& d) { d.readInteger(); }, 0x21000003,
         "BER_Decoder", 278},
        {"negative unsigned INTEGER", "02 01 80",
         [](BER::CDecoder& d) { d.readUnsignedIntegerBytes(); }, 0x21000003, "BER_Decoder", 297},
        {"BOOLEAN length", "01 02 00 00", [](BER::CDecoder& d) { d.readBoolean(); }, 0x21000003,
         "BER_Decoder", 101},
        {"NULL length", "05 01 00", [](BER::CDecoder& d) { d.readNull(); }, 0x21000003,
         "BER_Decoder", 90},
        {"OID tag", "04 01 00", [](BER::CDecoder& d) { d.readOID(); }, 0x21000003, "BER_Decoder",
         203},
        {"segment of another type", "24 03 02 01 05", [](BER::CDecoder& d) { d.readOctetString(); },
         0x21000003, "BER_Decoder", 158},
        {"bit segment after unused bits", "23 08 03 02 04 F0 03 02 00 0F",
         [](BER::CDecoder& d) { d.readBitString(); }, 0x10000001, "BER_Common", 206},
        {"read past the end", "05 00",
         [](BER::CDecoder& d) {
             // The NULL is the whole input, so after it the decoder stands on its end marker.
             // readEncoded refuses that marker by the same check that refuses 00 00 at the top.
             d.readNull();
             d.readEncoded();
         },
         0x21000003, "BER_Decoder", 329},
        {"contents of the end marker", "05 00",
         [](BER::CDecoder& d) {
             d.readNull();
             d.readContents();
         },
         0x21000003, "BER_Decoder", 400},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HxUtil::CMemBlob in = Bytes(c.input);
        const asn1test::Failure f = FailureOf([&] {
            BER::CDecoder d(in);
            c.steps(d);
        });
        EXPECT_EQ(f.code, c.code);
        EXPECT_EQ(f.file, c.file);
        EXPECT_EQ(f.line, c.line);
    }
}

// A few bytes of nested indefinite or constructed elements must not exhaust the stack.
TEST_F(BerDecoderTest, NestingIsLimited) {
    // Builds depth headers, the inner element and two zero octets per header, so open has to end
    // in the indefinite length 80. Depth 2 with 24 80 and 04 01 41 gives 24 80 24 80 04 01 41 00
    // 00 00 00.
    auto nested = [](const std::string& open, int depth, const std::string& inner) {
        const HxUtil::CMemBlob o = Bytes(open), in = Bytes(inner);
        std::string raw;
        for (int i = 0; i < depth; ++i)
            raw.append(reinterpret_cast<const char*>(o.Data()), o.Size());
        raw.append(reinterpret_cast<const char*>(in.Data()), in.Size());
        raw.append(2 * size_t(depth), '\0');
        return HxUtil::CMemBlob(raw.data(), uint32_t(raw.size()));
    };
    const std::function<void(BER::CDecoder&)> reads[] = {
        [](BER::CDecoder& d) { d.readEncoded(); },
        [](BER::CDecoder& d) { d.readOctetString(); },
        [](BER::CDecoder& d) { d.readContents(); },
    };
    for (const auto& read : reads) {
        // Exactly kMaxNesting levels still have to read, so a limit that is one too strict shows
        // up here.
        const HxUtil::CMemBlob ok = nested("24 80", int(BER::kMaxNesting), "04 01 41");
        EXPECT_EQ(FailureOf([&] {
                      BER::CDecoder d(ok);
                      read(d);
                  }).code,
                  0u);
        // 100000 levels make about 400 KB of input. The line is not compared below, so the three
        // reads may refuse at different checks as long as the decoder is the one that refuses.
        const HxUtil::CMemBlob deep = nested("24 80", 100000, "04 01 41");
        const asn1test::Failure f = FailureOf([&] {
            BER::CDecoder d(deep);
            read(d);
        });
        EXPECT_EQ(f.code, 0x21000003u);
        EXPECT_EQ(f.file, "BER_Decoder");
    }
    // Here the caller opens the levels one by one, so no single read walks down through them. The
    // limit has to hold across separate calls too, and be reached by the 65th at the latest.
    const HxUtil::CMemBlob seqs = nested("30 80", 65, "05 00");
    EXPECT_EQ(FailureOf([&] {
                  BER::CDecoder d(seqs);
                  for (int i = 0; i < 65; ++i)
                      d.beginConstructed(0, 16);
              }).code,
              0x21000003u);
}

// Values handed out share the input instead of copying it.
TEST_F(BerDecoderTest, ValuesShareTheInput) {
    const HxUtil::CMemBlob in = Bytes("30 06 04 01 41 02 01 05");
    BER::CDecoder d(in);
    d.beginConstructed(0, 16);
    const HxUtil::CMemBlob octets = d.readOctetString();
    // An equal Value means that both blobs stand on one buffer. The contents start at offset 4,
    // after two header octets of the SEQUENCE and two of the OCTET STRING.
    EXPECT_EQ(octets.Value(), in.Value());
    EXPECT_EQ(octets.Data(), in.Data() + 4);
}

// Bit strings: values written as "hex /unused".
BER::CBitString Bits(const std::string& hex, uint8_t unused) {
    return BER::CBitString(Bytes(hex), unused);
}

std::string Show(const BER::CBitString& b) {
    return Hex(b.bytes()) + " /" + std::to_string(b.unusedBits());
}

struct BitsCase {
    std::string hex;
    uint8_t unused;
    std::string expect;
};

TEST_F(BerDecoderTest, BitStringConstructionAndNormalize) {
    // Construction only clears the unused bits; normalize trims trailing zero bits.
    const struct {
        BitsCase in;
        // The state between construction and normalize. For 40 01 with 7 unused, the constructor
        // clears the low seven bits of 01 and leaves 40 00 /7. normalize then drops the zero byte
        // and counts the six zeros after the last set bit of 40, giving 40 /6.
        std::string built;
    } cases[] = {
        {{"00 00", 0, "00 /7"}, "00 00 /0"},
        {{"05 80", 0, "05 80 /7"}, "05 80 /0"},
        {{"A0 00", 0, "A0 /5"}, "A0 00 /0"},
        {{"", 0, " /0"}, " /0"},
        {{"", 5, " /0"}, " /0"},       // no bytes, no unused bits
        {{"00", 0, "00 /7"}, "00 /0"}, // the only byte stays
        {{"01", 0, "01 /0"}, "01 /0"}, // nothing to trim
        {{"FF", 3, "F8 /3"}, "F8 /3"}, // unused bits cleared
        {{"0F", 4, "00 /7"}, "00 /4"}, // cleared to nothing
        {{"80 00 00", 0, "80 /7"}, "80 00 00 /0"},
        {{"12 34 FF", 8, "12 34 FF /0"}, "12 34 FF /0"}, // 8 unused bits are none
        {{"40 01", 7, "40 /6"}, "40 00 /7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.hex + " /" + std::to_string(c.in.unused));
        BER::CBitString b = Bits(c.in.hex, c.in.unused);
        EXPECT_EQ(Show(b), c.built);
        b.normalize();
        EXPECT_EQ(Show(b), c.in.expect);
        EXPECT_EQ(b.bitLength(), b.bytes().Size() * 8 - b.unusedBits());
    }
}

TEST_F(BerDecoderTest, BitStringSetBit) {
    const struct {
        BitsCase start;
        // Bits count from the top of the first byte, so bit 9 is mask 40 in the second. Setting a
        // bit past the end makes it the last one, here 00 40 /6. Clearing trims the zeros left at
        // the end: 90 /4 without bit 3 becomes 80 /7.
        uint32_t bit;
        bool value;
    } cases[] = {
        {{"", 0, "00 40 /6"}, 9, true},
        {{"", 0, "80 /7"}, 0, true},
        {{"", 0, "01 /0"}, 7, true},
        {{"", 0, "00 80 /7"}, 8, true},
        {{"80", 7, "90 /4"}, 3, true},        // past the end: bit 3 becomes the last bit
        {{"A0", 5, "E0 /5"}, 1, true},        // inside: the length stays
        {{"FF 80", 7, "FF 88 /3"}, 12, true}, // grows inside the last byte
        {{"80", 7, "80 00 00 01 /0"}, 31, true},
        {{"90", 4, "80 /7"}, 3, false}, // cleared, then trimmed
        {{"80", 7, "00 /7"}, 0, false}, // clearing the only bit keeps one byte
        {{"00 40", 6, "00 /7"}, 9, false},
        {{"E0", 5, "A0 /5"}, 1, false},
        {{"80", 7, "80 /7"}, 5, false}, // past the end: nothing happens
        {{"", 0, " /0"}, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.hex + " bit " + std::to_string(c.bit) + (c.value ? " on" : " off"));
        const BER::CBitString original = Bits(c.start.hex, c.start.unused);
        BER::CBitString b = original;
        b.setBit(c.bit, c.value);
        EXPECT_EQ(Show(b), c.start.expect);
        EXPECT_EQ(BER::bitIsSet(b, c.bit), c.value);
        // The copy it was made from keeps its bytes.
        EXPECT_EQ(Hex(original.bytes()), Hex(Bytes(c.start.hex)));
    }
    // Bits at or past the bit length read as clear, however far.
    const BER::CBitString f8 = Bits("FF", 3);
    // FF with 3 unused is F8 with five bits, so bit 4 is the last one. Bit 5 is in the same byte
    // but past the length, and bits 8 and 0xFFFFFFFF lie beyond the byte, where only the length
    // check prevents a stray read.
    EXPECT_TRUE(BER::bitIsSet(f8, 4));
    EXPECT_FALSE(BER::bitIsSet(f8, 5));
    EXPECT_FALSE(BER::bitIsSet(f8, 8));
    EXPECT_FALSE(BER::bitIsSet(f8, 0xFFFFFFFFu));
    EXPECT_FALSE(BER::bitIsSet(BER::CBitString(), 0));
}

TEST_F(BerDecoderTest, BitStringAndOr) {
    const struct {
        // The result is written to a, so expect describes a after the call. AND ends at the
        // shorter value, OR at the longer, and zeros at the end are trimmed: C0 01 AND FF FE is C0
        // 00, then C0 /6. An AND without a common bit keeps one zero bit, 00 /7, while one with
        // the empty value gives the empty value.
        BitsCase a;
        std::string b;
        uint8_t bUnused;
        bool orWith;
    } cases[] = {
        {{"F0", 4, "F0 /4"}, "FF 80", 7, false}, // the shorter keeps its length
        {{"FF 80", 7, "F0 /4"}, "F0", 4, false}, // the longer is cut to the other
        {{"FF FF", 0, "0F /0"}, "0F", 0, false},
        {{"F0", 4, "00 /7"}, "0F", 0, false}, // nothing left: one zero byte
        {{"A0", 5, "00 /7"}, "40", 6, false},
        {{"80", 7, " /0"}, "", 0, false}, // with the empty value
        {{"", 0, " /0"}, "FF", 0, false},
        {{"C0 01", 0, "C0 /6"}, "FF FE", 0, false}, // trailing zero bits trimmed
        {{"80", 7, "80 40 /6"}, "00 40", 6, true},  // the shorter grows to the other
        {{"00 40", 6, "80 40 /6"}, "80", 7, true},
        {{"", 0, "A0 /5"}, "A0", 5, true},
        {{"A0", 5, "A0 /5"}, "", 0, true},
        {{"80 00", 0, "C0 /6"}, "40", 6, true},
        {{"F0", 4, "FF /0"}, "0F", 0, true},
        {{"00 00", 0, "00 /7"}, "00", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.hex + (c.orWith ? " OR " : " AND ") + c.b);
        BER::CBitString a = Bits(c.a.hex, c.a.unused);
        const BER::CBitString b = Bits(c.b, c.bUnused);
        if (c.orWith)
            BER::orBitString(a, b);
        else
            BER::andBitString(a, b);
        EXPECT_EQ(Show(a), c.a.expect);
        EXPECT_EQ(Hex(b.bytes()), Hex(Bytes(c.b))); // the other value is left alone
    }
}

TEST(BerLengthCodec, WritesTheFewestOctets) {
    tarv::testing::BootHost();
    // From 128 on, the first octet says how many length octets follow, as in 82 01 00 for 256.
    // 0xFFFFFFFF stands for the indefinite length and is written as 80, which leaves 0xFFFFFFFE as
    // the largest definite one. A length of FF FF FF FF in the input would collide with it.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "00"},           {127, "7F"},
        {128, "81 80"},      {255, "81 FF"},
        {256, "82 01 00"},   {0x10000, "83 01 00 00"},
        {0xFFFFFFFFu, "80"}, {0xFFFFFFFEu, "84 FF FF FF FE"},
    };
    for (const auto& [len, hex] : cases) {
        HxUtil::CMemBlob out;
        BER::CLength l(len);
        l.write(out);
        EXPECT_EQ(Hex(out), hex);
        EXPECT_EQ(l.encodedSize(), out.Size());
    }
}

} // namespace
