// The BER reader: tags, lengths, constructed and indefinite elements, strings, integers and
// the limits that keep hostile input from running away.
#include "Asn1TestSupport.h"

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/OID.h>

#include <functional>
#include <string>

using asn1test::Bytes;
using asn1test::FailureOf;
using asn1test::Hex;

namespace {

using Steps = std::function<void(BER::CDecoder&)>;

// One accepted input. The steps run on a decoder placed at the first element and leave a text in
// got, which is compared with expect.
struct ReadCase {
    const char* name;
    std::string input;
    Steps steps;
    std::string expect; // hex of what steps leave in `got`, or empty
};

// Kept at namespace scope so that the lambdas of the table can write it without a capture.
std::string got; // written by the steps of a case

class BerDecoderTest : public asn1test::HostTest {};

TEST_F(BerDecoderTest, ReadsWhatTheCallerAsksFor) {
    const ReadCase cases[] = {
        {"indefinite SEQUENCE", "30 80 02 01 05 00 00",
         [](BER::CDecoder& d) {
             // The arguments are the tag class bits and the tag number: 0 and 16 are the universal
             // SEQUENCE, 0 and 17 a SET, 0x80 and 0 a context tag [0].
             d.beginConstructed(0, 16);
             got = std::to_string(d.readInteger());
             // The end octets 00 00 count as the end of the element, not as a further child. Once
             // the element is closed they have been consumed, and the top level is at its end too.
             EXPECT_FALSE(d.hasMore());
             d.endConstructed(0, 16);
             EXPECT_FALSE(d.hasMore());
         },
         "5"},
        {"whole indefinite element", "30 80 02 01 05 00 00",
         [](BER::CDecoder& d) { got = Hex(d.readEncoded()); }, "30 80 02 01 05 00 00"},
        {"trailing octets are left", "30 03 02 01 05 FF FF",
         [](BER::CDecoder& d) {
             d.beginConstructed(0, 16);
             d.readInteger();
             d.endConstructed(0, 16);
             // The SEQUENCE takes five of the seven octets, so the two FF octets remain. They are
             // not looked at as a tag, which would fail here.
             got = std::to_string(d.bytesLeft());
         },
         "2"},
        {"long form for a short length", "02 81 01 05",
         [](BER::CDecoder& d) { got = std::to_string(d.readInteger()); }, "5"},
        {"high tag number form", "9F 1F 00",
         [](BER::CDecoder& d) {
             // 9F is 1001 1111 in binary: class bits 10, primitive, and five ones that announce a
             // number in the following octets. The class keeps its place in the octet, so it reads
             // 128 and not 2; 1F then gives number 31.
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
             // Five content octets exceed 32 bits by count but not by value: the four leading
             // zeros must not raise the flag.
             bool overflow = false;
             got = std::to_string(d.readInteger(&overflow));
             if (overflow) got += " overflow";
         },
         "5"},
        {"overflow is only a flag", "02 05 01 00 00 00 02",
         [](BER::CDecoder& d) {
             // The contents are 2^32 + 2. The low 32 bits, 2, are returned and the flag reports
             // the lost part, without an exception.
             bool overflow = false;
             got = std::to_string(d.readInteger(&overflow));
             if (overflow) got += " overflow";
         },
         "2 overflow"},
        {"unsigned drops the sign octet", "02 02 00 80",
         [](BER::CDecoder& d) { got = Hex(d.readUnsignedIntegerBytes()); }, "80"},
        {"ENUMERATED", "0A 01 03",
         [](BER::CDecoder& d) { got = std::to_string(d.readEnumerated()); }, "3"},
        {"any non-zero BOOLEAN is true", "01 01 01",
         [](BER::CDecoder& d) { got = d.readBoolean() ? "true" : "false"; }, "true"},
        {"relabelled element keeps the asked tag", "A0 03 02 01 05",
         [](BER::CDecoder& d) {
             // The [0] element is read as universal number 17. The constructed bit comes from the
             // input, so A0 turns into 20 + 11 = 31 in hexadecimal, while length and contents stay
             // as they were.
             d.implicitTag(0x80, 0, 0, 17);
             got = Hex(d.readEncoded());
         },
         "31 03 02 01 05"},
        {"contents of an indefinite element keep the end octets", "30 80 05 00 00 00",
         [](BER::CDecoder& d) { got = Hex(d.readContents()); }, "05 00 00 00"},
        {"bit string segments joined", "23 80 03 02 00 0A 03 02 04 F0 00 00",
         [](BER::CDecoder& d) {
             // The first content octet of each segment is its count of unused bits and is not
             // data. The segments give 0A and F0, and the count 4 of the last one holds for the
             // joined value, which therefore has 12 bits.
             const BER::CBitString b = d.readBitString();
             got = Hex(b.bytes()) + " /" + std::to_string(b.unusedBits());
         },
         "0A F0 /4"},
        {"unused bits are cleared", "03 02 04 FF",
         [](BER::CDecoder& d) { got = Hex(d.readBitString().bytes()); }, "F0"},
        {"an unused count without bytes is none", "03 01 07",
         [](BER::CDecoder& d) {
             // The contents are the count octet 07 alone. With no data octet there are no bits to
             // leave unused, so the count is read as 0 and bitLength does not go below zero.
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
        // Cleared for each case, so that steps which fail before writing cannot pass on the text
        // of the case before.
        got.clear();
        const HxUtil::CMemBlob in = Bytes(c.input);
        // The decoder is made inside the lambda because its constructor already reads the first
        // tag and length and can throw. Code 0 means that nothing was thrown.
        EXPECT_EQ(FailureOf([&] {
                      BER::CDecoder d(in);
                      c.steps(d);
                  }).code,
                  0u);
        EXPECT_EQ(got, c.expect);
    }
}

// One refused input. Many cases share a code, so the file label and line carried by the exception
// are compared too: they show which check refused the input, and a check that moves needs its line
// changed here.
struct FailCase {
    const char* name;
    std::string input;
    Steps steps;
    uint32_t code;
    const char* file;
    int line;
};

TEST_F(BerDecoderTest, RefusesWhatDoesNotMatch) {
    // For input that must be refused by the constructor itself, before the caller asks for
    // anything.
    auto none = [](BER::CDecoder&) {};
    // Opens a SEQUENCE, passes over its children and closes it, so that faults in a child or in
    // the end of the element come to light.
    auto seq = [](BER::CDecoder& d) {
        d.beginConstructed(0, 16);
        while (d.hasMore())
            d.readEncoded();
        d.endConstructed(0, 16);
    };
    // A child is held to its parent, not to the input: in 30 03 02 02 05 06 the INTEGER needs four
    // octets and the SEQUENCE has three, although the fourth is present. Likewise 30 04 30 80 05
    // 00 00 00 fails because the end octets lie outside the outer element. The six tag octets
    // after 1F would carry 6 x 7 = 42 bits. A bit string segment with unused bits must be the
    // last, and that case has its own code.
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
             // One INTEGER of the two is read, so closing would silently skip the other;
             // endConstructed refuses instead.
             d.beginConstructed(0, 16);
             d.readInteger();
             d.endConstructed(0, 16);
         },
         0x21000003, "BER_Decoder", 417},
        {"closing another element", "30 00",
         [](BER::CDecoder& d) {
             // The tag given on closing must be the one of the open element: a SEQUENCE cannot be
             // closed as a SET.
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
             // Reading the last element is no failure even though nothing follows it. The decoder
             // then stands on an end marker, and the next read is what fails.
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
    // Builds depth copies of the opening octets, then the inner element, then two zero octets for
    // each level. For depth 2 that is 24 80 24 80 04 01 41 00 00 00 00, a complete value, so a
    // refusal can only be due to the depth.
    auto nested = [](const std::string& open, int depth, const std::string& inner) {
        const HxUtil::CMemBlob o = Bytes(open), in = Bytes(inner);
        std::string raw;
        for (int i = 0; i < depth; ++i)
            raw.append(reinterpret_cast<const char*>(o.Data()), o.Size());
        raw.append(reinterpret_cast<const char*>(in.Data()), in.Size());
        raw.append(2 * size_t(depth), '\0');
        return HxUtil::CMemBlob(raw.data(), uint32_t(raw.size()));
    };
    // Three ways into the nested value: finding the end of an element, joining string segments and
    // taking the contents. The limit has to hold on each of them.
    const std::function<void(BER::CDecoder&)> reads[] = {
        [](BER::CDecoder& d) { d.readEncoded(); },
        [](BER::CDecoder& d) { d.readOctetString(); },
        [](BER::CDecoder& d) { d.readContents(); },
    };
    for (const auto& read : reads) {
        // Exactly the permitted depth must still be read, which pins the limit from below.
        const HxUtil::CMemBlob ok = nested("24 80", int(BER::kMaxNesting), "04 01 41");
        EXPECT_EQ(FailureOf([&] {
                      BER::CDecoder d(ok);
                      read(d);
                  }).code,
                  0u);
        // 100000 levels are about 400 kB of input, so recursion without a limit would run out of
        // stack here instead of throwing.
        const HxUtil::CMemBlob deep = nested("24 80", 100000, "04 01 41");
        const asn1test::Failure f = FailureOf([&] {
            BER::CDecoder d(deep);
            read(d);
        });
        EXPECT_EQ(f.code, 0x21000003u);
        EXPECT_EQ(f.file, "BER_Decoder");
    }
    // Here the caller opens the levels one by one instead of leaving them to a single read, and 65
    // of them are still refused.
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
    EXPECT_EQ(octets.Value(), in.Value());
    // The value starts after two header octets of the SEQUENCE and two of the OCTET STRING. The
    // same address shows that no copy was made.
    EXPECT_EQ(octets.Data(), in.Data() + 4);
}

TEST(BerLengthCodec, WritesTheFewestOctets) {
    // A plain TEST has no HostTest fixture, so the host is started by hand.
    tarv::testing::BootHost();
    // 127 is the last length that fits a single octet; from 128 on, a first octet 80 + n announces
    // n length octets. The value 0xFFFFFFFF stands for the indefinite length and is written as 80,
    // so 0xFFFFFFFE is the largest definite one. This is why the decoder cases above refuse a
    // four-octet length of all ones.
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
        // The blob starts empty, so its size is what write added. encodedSize must agree, or a
        // length computed ahead of writing would be wrong.
        EXPECT_EQ(l.encodedSize(), out.Size());
    }
}

} // namespace
