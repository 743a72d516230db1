// The DER encoder tree: lengths, tags, SET order with equal elements once, minimal integers,
// taggers and the handling of finished octets.
#include "Asn1TestSupport.h"

#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Algorithms/OID.h>

#include <functional>
#include <string>

using asn1test::Bytes;
using asn1test::FailureOf;
using asn1test::Hex;

namespace {

// Wraps octets that are already encoded. Only the outer header is brought to its short definite
// form: 24 80 around 24 80 04 01 41 00 00 becomes 24 07, while the inner element keeps its
// indefinite length and end octets.
BER::CEncoderRef Encoded(const char* hex) {
    return BER::newEncodedEncoder(Bytes(hex));
}

BER::CEncoderRef Sequence(std::initializer_list<BER::CEncoderRef> children) {
    return BER::newFlatSequence(children);
}

BER::CEncoderRef Set(std::initializer_list<BER::CEncoderRef> children) {
    BER::CSetEncoder set;
    BER::newSetEncoder(set);
    for (const auto& c : children)
        BER::addToSet(set, c);
    BER::CEncoderRef out;
    // The holder is local and goes away on return. The flattened reference has finished octets of
    // its own, so the caller can go on using it.
    BER::flattenEncoder(out, set);
    return out;
}

BER::CEncoderRef OctetsOfLength(uint32_t n) {
    return BER::newOctetStringEncoder(HxUtil::CMemBlob(std::string(n, 'x').data(), n));
}

struct WriteCase {
    const char* name;
    // A function instead of a finished encoder, so each tree is built inside the loop, where a
    // failure can be tied to the name of its row.
    std::function<BER::CEncoderRef()> build;
    std::string expect;
};

class DerEncoderTest : public asn1test::HostTest {};

TEST_F(DerEncoderTest, WritesDer) {
    // Integers take as few octets as their sign allows: 128 needs 00 80 because 80 alone reads as
    // -128, and -129 needs FF 7F because 7F alone reads as 127. newIntegerBytesEncoder is the
    // exception and keeps 00 05. Tag numbers above 30 move out of the first octet: 200 is 81 48,
    // or 1 * 128 + 72.
    const WriteCase cases[] = {
        {"empty SEQUENCE", [] { return Sequence({}); }, "30 00"},
        {"SEQUENCE of the empty encoding", [] { return Sequence({BER::newEncoderRef()}); },
         "30 00"},
        {"SET sorted, equal elements once",
         [] {
             // The repeated 02 01 05 is written once, so the contents are six octets and not nine.
             return Set({Encoded("02 01 05"), Encoded("02 01 03"), Encoded("02 01 05")});
         },
         "31 06 02 01 03 02 01 05"},
        {"SET: a prefix sorts first",
         [] {
             // Encodings are compared octet by octet. Both start with 04, then 00 is below 01, so
             // 04 00 goes first although it was added last.
             return Set({Encoded("04 01 00"), Encoded("04 00")});
         },
         "31 05 04 00 04 01 00"},
        {"SET of nothing", [] { return Set({BER::newEncoderRef()}); }, "31 00"},
        {"INTEGER 0", [] { return BER::newIntegerEncoder(0); }, "02 01 00"},
        {"INTEGER 127", [] { return BER::newIntegerEncoder(127); }, "02 01 7F"},
        {"INTEGER 128", [] { return BER::newIntegerEncoder(128); }, "02 02 00 80"},
        {"INTEGER 200", [] { return BER::newIntegerEncoder(200); }, "02 02 00 C8"},
        {"INTEGER 256", [] { return BER::newIntegerEncoder(256); }, "02 02 01 00"},
        {"INTEGER 65535", [] { return BER::newIntegerEncoder(65535); }, "02 03 00 FF FF"},
        {"INTEGER -1", [] { return BER::newIntegerEncoder(-1); }, "02 01 FF"},
        {"INTEGER -129", [] { return BER::newIntegerEncoder(-129); }, "02 02 FF 7F"},
        {"unsigned 80", [] { return BER::newUnsignedIntegerEncoder(Bytes("80")); }, "02 02 00 80"},
        {"unsigned 00 00 01", [] { return BER::newUnsignedIntegerEncoder(Bytes("00 00 01")); },
         "02 01 01"},
        {"unsigned of nothing", [] { return BER::newUnsignedIntegerEncoder(Bytes("")); },
         "02 01 00"},
        {"signed 00 00 05", [] { return BER::newSignedIntegerEncoder(Bytes("00 00 05")); },
         "02 01 05"},
        {"signed 00 80", [] { return BER::newSignedIntegerEncoder(Bytes("00 80")); },
         "02 02 00 80"},
        {"signed FF FF 80", [] { return BER::newSignedIntegerEncoder(Bytes("FF FF 80")); },
         "02 01 80"},
        {"signed FF 7F", [] { return BER::newSignedIntegerEncoder(Bytes("FF 7F")); },
         "02 02 FF 7F"},
        {"signed 00 00", [] { return BER::newSignedIntegerEncoder(Bytes("00 00")); }, "02 01 00"},
        {"integer bytes as given", [] { return BER::newIntegerBytesEncoder(Bytes("00 05")); },
         "02 02 00 05"},
        {"ENUMERATED 1", [] { return BER::newEnumeratedEncoder(1); }, "0A 01 01"},
        {"BOOLEAN TRUE", [] { return BER::newBooleanEncoder(true); }, "01 01 FF"},
        {"BOOLEAN FALSE", [] { return BER::newBooleanEncoder(false); }, "01 01 00"},
        {"NULL", [] { return BER::newNullEncoder(); }, "05 00"},
        {"OID from a row", [] { return BER::newOIDEncoder(HxCrypt::COID(97)); }, "06 03 55 04 03"},
        {"explicit around nothing",
         [] { return BER::newExplicitTagger(BER::newEncoderRef(), 3, 0x80); }, "A3 00"},
        {"[0] EXPLICIT INTEGER 2",
         [] { return BER::newExplicitTagger(BER::newIntegerEncoder(2), 0); }, "A0 03 02 01 02"},
        {"[1] IMPLICIT OCTET STRING",
         [] { return BER::newImplicitTagger(BER::newOctetStringEncoder(Bytes("AB")), 1); },
         "81 01 AB"},
        {"[0] IMPLICIT SET OF", [] { return BER::newImplicitTagger(Set({Encoded("05 00")}), 0); },
         "A0 02 05 00"},
        {"implicit around nothing", [] { return BER::newImplicitTagger(BER::newEncoderRef(), 2); },
         "A2 00"},
        {"high tag number", [] { return BER::newUniversalEncoder(0x80, 0x20, 40, Bytes("")); },
         "BF 28 00"},
        {"tag number 31", [] { return BER::newUniversalEncoder(0x80, 0, 31, Bytes("")); },
         "9F 1F 00"},
        {"tag number 200", [] { return BER::newUniversalEncoder(0x40, 0, 200, Bytes("")); },
         "5F 81 48 00"},
        {"[1] IMPLICIT over finished octets",
         [] { return BER::newImplicitTagger(Encoded("04 01 AB"), 1); }, "81 01 AB"},
        {"[0] EXPLICIT over finished octets",
         [] { return BER::newExplicitTagger(Encoded("04 01 AB"), 0); }, "A0 03 04 01 AB"},
        {"finished octets in a SEQUENCE",
         [] {
             // A SEQUENCE keeps the order it was given. In a SET these two would change places,
             // since 04 sorts before 05.
             return Sequence({Encoded("05 00"), Encoded("04 01 AB")});
         },
         "30 05 05 00 04 01 AB"},
        {"long form rewritten short", [] { return Encoded("30 81 03 02 01 05"); },
         "30 03 02 01 05"},
        {"octets after the element dropped", [] { return Encoded("04 01 41 FF FF"); }, "04 01 41"},
        {"no octets", [] { return Encoded(""); }, ""},
        {"indefinite input loses its end octets", [] { return Encoded("30 80 05 00 00 00"); },
         "30 02 05 00"},
        {"nested indefinite input", [] { return Encoded("24 80 24 80 04 01 41 00 00 00 00"); },
         "24 07 24 80 04 01 41 00 00"},
        {"empty BIT STRING", [] { return BER::newBitStringEncoder(BER::CBitString()); },
         "03 01 00"},
        {"BIT STRING 7 unused",
         [] { return BER::newBitStringEncoder(BER::CBitString(Bytes("05 80"), 7)); },
         "03 03 07 05 80"},
        {"lazy OCTET STRING",
         [] { return BER::newLazyOctetStringEncoder(BER::newIntegerEncoder(5)); },
         "04 03 02 01 05"},
        {"nested",
         [] {
             // Lengths add up from the inside: the INTEGER has three octets, the inner SEQUENCE
             // five with its header, and the NULL two more, which makes 07.
             return Sequence({BER::newNullEncoder(), Sequence({BER::newIntegerEncoder(1)})});
         },
         "30 07 05 00 30 03 02 01 01"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        BER::CEncoderRef ref;
        // ASSERT ends the whole test at the first tree that cannot be built, because the lines
        // below would then work on a reference without an encoding.
        ASSERT_EQ(FailureOf([&] { ref = c.build(); }).code, 0u);
        const HxUtil::CMemBlob out = BER::encodeToBlob(ref);
        EXPECT_EQ(Hex(out), c.expect);
        // The length octets stand before the contents, so a length has to be known before anything
        // is written. If this sum differed from the octets written, the headers around them would
        // be wrong.
        EXPECT_EQ(BER::encodedLength(ref), out.Size());
    }
}

TEST_F(DerEncoderTest, LongContentsUseLongLengths) {
    const std::pair<uint32_t, std::string> cases[] = {
        {127, "04 7F"}, {128, "04 81 80"}, {256, "04 82 01 00"}};
    for (const auto& [n, header] : cases) {
        const HxUtil::CMemBlob out = BER::encodeToBlob(OctetsOfLength(n));
        // Two digits and a space per octet turn the text length into an octet count: 04 81 80 has
        // 8 characters, and (8 + 1) / 3 is 3.
        EXPECT_EQ(Hex(HxUtil::CMemBlob(out, 0, uint32_t(header.size() + 1) / 3)), header);
        EXPECT_EQ(out.Size(), n + (header.size() + 1) / 3);
    }
}

TEST_F(DerEncoderTest, EmptyEncodingWritesNothing) {
    // The empty encoding has no tag and no length, so it adds nothing at all. An empty SEQUENCE
    // also has content length 0 but is still written as 30 00.
    const BER::CEncoderRef empty = BER::newEncoderRef();
    EXPECT_EQ(BER::encodedLength(empty), 0u);
    EXPECT_EQ(BER::contentLength(empty), 0u);
    EXPECT_EQ(BER::encodeToBlob(empty).Size(), 0u);
    EXPECT_EQ(BER::contentLength(Sequence({})), 0u);
    EXPECT_EQ(BER::contentLength(Sequence({BER::newNullEncoder()})), 2u);
}

// A flattened holder may be released: the reference holds finished octets of its own.
TEST_F(DerEncoderTest, FlattenedHoldersCanBeReleased) {
    BER::CSequenceEncoder seq, other;
    BER::newSequenceEncoder(seq);
    BER::addToConstructed(seq, BER::newIntegerEncoder(7));
    BER::CEncoderRef ref;
    BER::flattenEncoder(ref, seq);
    // The swap moves the tree into other and leaves seq empty, so the release below drops the
    // holder's tree while ref stays in use.
    BER::swapEncoders(seq, other);
    EXPECT_EQ(seq.impl(), nullptr);
    BER::releaseEncoder(other);
    EXPECT_EQ(other.impl(), nullptr);
    EXPECT_EQ(Hex(BER::encodeToBlob(ref)), "30 03 02 01 07");
    // A shared child written into two trees.
    const BER::CEncoderRef child = BER::newIntegerEncoder(9);
    // Writing must not use up or change a child, as the same one is written here twice.
    EXPECT_EQ(Hex(BER::encodeToBlob(Sequence({child, child}))), "30 06 02 01 09 02 01 09");
}

// Finished octets that are already DER come back as the very bytes given, shared rather than
// copied; any other form is written anew, and writing to the result leaves the input alone.
TEST_F(DerEncoderTest, FinishedDerIsHandedOutSharedOtherFormsAnew) {
    const std::pair<const char*, bool> cases[] = {
        {"30 03 02 01 05", true},     {"04 00", true},           {"5F 81 48 00", true},
        {"30 81 03 02 01 05", false}, {"04 01 41 FF FF", false}, {"30 80 05 00 00 00", false},
    };
    for (const auto& [hex, shared] : cases) {
        SCOPED_TRACE(hex);
        const HxUtil::CMemBlob in = Bytes(hex);
        HxUtil::CMemBlob out = BER::encodeToBlob(BER::newEncodedEncoder(in));
        // This has to be compared before MakeUnique, which gives out a buffer of its own. Without
        // that call, flipping the last octet would change the input too in the shared rows.
        EXPECT_EQ(out.Value() == in.Value(), shared);
        out.MakeUnique()[out.Size() - 1] ^= 0xFF;
        EXPECT_EQ(Hex(in), hex);
    }
    // The verbatim encoder hands out even the indefinite form untouched, where newEncodedEncoder
    // would write 30 02 05 00.
    const HxUtil::CMemBlob verbatim = Bytes("30 80 05 00 00 00");
    EXPECT_EQ(BER::encodeToBlob(BER::newVerbatimEncoder(verbatim)).Value(), verbatim.Value());
}

TEST_F(DerEncoderTest, MalformedFinishedOctetsAreRefused) {
    // The header promises five octets and two follow. The refusal comes when the encoder is made,
    // before anything is written.
    EXPECT_EQ(FailureOf([] { BER::newEncodedEncoder(Bytes("30 05 02 01")); }).code, 0x21000003u);
}

} // namespace
