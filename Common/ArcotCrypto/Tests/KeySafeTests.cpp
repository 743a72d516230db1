// The key safe: its DER read and written back, the PIN check forms, the mask ranges and the
// refusals of ranges and iteration counts that stored data must not carry.
#include "ArcotTestSupport.h"
#include "Asn1TestSupport.h"

#include <ArcotCrypto/ArcotCryptoException.h>
#include <ArcotCrypto/KeySafe.h>

#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Algorithms/OID.h>

#include <cstdio>
#include <string>

using arcottest::CodeOf;
using arcottest::LineOf;
using arcottest::Pin;
using arcottest::Support;
using asn1test::Bytes;
using asn1test::Hex;

namespace {

class KeySafeTest : public asn1test::HostTest {};


// A key safe's DER: the algorithm arc 1 or 2, then the parameters as given.
HxUtil::CMemBlob Safe(int arc, const BER::CEncoderRef& check, int64_t iterations = 1,
                      int64_t length = 20, int64_t offset = 12) {
    return BER::encodeToBlob(BER::newFlatSequence(
        {BER::newOIDEncoder(HxCrypt::COID::fromDotted("2.16.840.1.113862.9.1." + std::to_string(arc))),
         BER::newFlatSequence({BER::newOctetStringEncoder(Bytes("01 02 03")),
                               BER::newIntegerEncoder(iterations), check,
                               BER::newIntegerEncoder(length), BER::newIntegerEncoder(offset)})}));
}

BER::CEncoderRef BitString(const std::string& hex, uint8_t unused = 0) {
    return BER::newBitStringEncoder(BER::CBitString(Bytes(hex), unused));
}

// SHA-1 of the PIN, iterated, by openssl.
std::string OpensslSha1(const std::string& pin, int rounds) {
    std::string cmd = "printf '%s' '" + pin + "'";
    for (int i = 0; i < rounds; ++i)
        cmd += " | openssl dgst -sha1 -binary";
    cmd += " | od -An -tx1 | tr -d ' \\n'";
    auto lines = asn1test::Run(cmd);
    return lines.empty() ? "" : lines[0];
}


TEST_F(KeySafeTest, PinChecks) {
    struct Case {
        const char* name;
        HxUtil::CMemBlob der;
        std::vector<std::string> accepted, refused;
    };
    const std::string h3 = OpensslSha1("1234", 3), h1 = OpensslSha1("1234", 1);
    const Case cases[] = {
        {"checksum 7", Safe(1, BER::newIntegerEncoder(0x0B07)), {"6", "40"}, {"", "5", "00", "1235"}},
        {"checksum 0 is 0x0B00", Safe(1, BER::newIntegerEncoder(0x0B00)), {""}, {"6"}},
        {"SHA-1 three times", Safe(1, BitString(h3), 3), {"1234"}, {"1235", ""}},
        {"SHA-1 once", Safe(1, BitString(h1), 1), {"1234"}, {"4321"}},
        {"zero iterations with a check value refuse every PIN", Safe(1, BitString(h1), 0), {}, {"1234"}},
        {"unused bits refuse every PIN", Safe(1, BitString(h1, 1), 1), {}, {"1234", ""}},
        {"empty BIT STRING accepts any", Safe(1, BitString("")), {"", "x", "1234"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArcotCrypto::ArcotKeySafe safe;
        safe.Parse(c.der);
        for (const std::string& pin : c.accepted)
            EXPECT_EQ(CodeOf([&] { safe.CheckPin(Pin(pin)); }), 0u) << pin;
        for (const std::string& pin : c.refused) {
            EXPECT_EQ(CodeOf([&] { safe.CheckPin(Pin(pin)); }), 0x15000009u) << pin;
            EXPECT_EQ(LineOf([&] { safe.CheckPin(Pin(pin)); }), 154) << pin;
        }
        // Written back byte for byte, the INTEGER form staying the INTEGER form.
        BER::CSequenceEncoder outer;
        BER::newSequenceEncoder(outer);
        EXPECT_EQ(Hex(BER::encodeToBlob(safe.Encode(outer))), Hex(c.der));
    }
}

TEST_F(KeySafeTest, RefusesWhatStoredDataMustNotCarry) {
    struct Case {
        const char* name;
        HxUtil::CMemBlob der;
        uint32_t code;
        int32_t line; // where the key safe's own refusals say they stand
    };
    const Case cases[] = {
        {"algorithm 9.1.3", Safe(3, BER::newIntegerEncoder(0x0B00)), 0x15000003, 58},
        {"INTEGER check 0x0C00", Safe(1, BER::newIntegerEncoder(0x0C00)), 0x15000004, 76},
        {"INTEGER check 0x0AFF", Safe(1, BER::newIntegerEncoder(0x0AFF)), 0x15000004, 76},
        {"negative length", Safe(1, BitString(""), 1, -1, 0), 0x15000005, 99},
        {"negative offset", Safe(1, BitString(""), 1, 0, -8), 0x15000005, 99},
        {"2^31 - 1 iterations", Safe(1, BitString("00"), 0x7FFFFFFF), 0x15000005, 0},
        {"iterations past the cap", Safe(1, BitString("00"), 1000001), 0x15000005, 0},
        {"not a SEQUENCE", Bytes("31 00"), 0x21000003, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArcotCrypto::ArcotKeySafe safe;
        EXPECT_EQ(CodeOf([&] { safe.Parse(c.der); }), c.code);
        if (c.line) {
            ArcotCrypto::ArcotKeySafe again;
            EXPECT_EQ(LineOf([&] { again.Parse(c.der); }), c.line);
        }
    }
    ArcotCrypto::ArcotKeySafe capped;
    EXPECT_EQ(CodeOf([&] { capped.Parse(Safe(1, BitString("00"), 1000000)); }), 0u);
}

// A protected key [n] of a safe and masked bytes.
HxUtil::CMemBlob Protected(const HxUtil::CMemBlob& safe, const HxUtil::CMemBlob& masked, uint32_t n = 0) {
    return BER::encodeToBlob(BER::newImplicitTagger(
        BER::newFlatSequence({BER::newEncodedEncoder(safe), BER::newOctetStringEncoder(masked)}), n));
}

TEST_F(KeySafeTest, MasksChangeExactlyTheirRange) {
    struct Case {
        const char* name;
        int64_t offset, length;
        std::string changeable; // hex of the bits that may change, per byte
    };
    const Case cases[] = {
        {"12/20", 12, 20, "00 0F FF FF 00 00"},
        {"3/10", 3, 10, "1F F8 00 00 00 00"},
        {"byte-aligned 8/16", 8, 16, "00 FF FF 00 00 00"},
        {"zero length", 16, 0, "00 00 00 00 00 00"},
    };
    const HxUtil::CMemBlob zeros = Bytes("00 00 00 00 00 00");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int arc : {1, 2}) {
            ArcotCrypto::ArcotProtectedKey key;
            key.Parse(Protected(Safe(arc, BitString(""), 1, c.length, c.offset), zeros, 1), 1);
            ArcotCrypto::UnmaskedKey a, b;
            key.keySafe.Unmask(key.maskedKey, Pin("1234"), a);
            key.keySafe.Unmask(key.maskedKey, Pin("9999"), b);
            const HxUtil::CMemBlob allowed = Bytes(c.changeable);
            uint8_t seen = 0;
            for (uint32_t i = 0; i < zeros.Size(); ++i) {
                EXPECT_EQ(a[i] & ~allowed.Data()[i], 0) << "byte " << i;
                seen |= a[i];
            }
            EXPECT_EQ(seen != 0, c.length != 0);
            // Algorithm 1 seeds the mask with the check value, not the PIN.
            EXPECT_EQ(a == b, arc == 2 || c.length == 0);
        }
    }
}

TEST_F(KeySafeTest, ProtectedKeyRangesLieWithinTheKey) {
    struct Case {
        const char* name;
        int64_t offset, length;
        uint32_t code;
    };
    const Case cases[] = {
        {"whole key", 0, 48, 0},
        {"past the end", 40, 9, 0x15000005},
        {"offset plus length overflows", 0x7FFFFFFF, 0x7FFFFFFF, 0x15000005},
        {"zero length at the end", 48, 0, 0},
        {"zero length outside", 49, 0, 0x15000005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArcotCrypto::ArcotProtectedKey key;
        const HxUtil::CMemBlob der =
            Protected(Safe(1, BitString(""), 1, c.length, c.offset), Bytes("01 02 03 04 05 06"));
        EXPECT_EQ(CodeOf([&] { key.Parse(der, 0); }), c.code);
        if (c.code) continue;
        // Written with the SEQUENCE tag in place of [0].
        HxUtil::CMemBlob expected = der;
        expected.MakeUnique()[0] = 0x30;
        EXPECT_EQ(Hex(key.Encode()), Hex(expected));
        EXPECT_TRUE(key.IsPresent());
    }
}

TEST_F(KeySafeTest, MaskGenIsMgf1WithSha1) {
    // RFC 3447 B.2.1 by hand with openssl: SHA-1(seed || 00000000) || SHA-1(seed || 00000001).
    const std::string expected =
        asn1test::Run("(printf 'seed\\0\\0\\0\\0' | openssl dgst -sha1 -binary; "
                      "printf 'seed\\0\\0\\0\\1' | openssl dgst -sha1 -binary) | head -c 25 | "
                      "od -An -tx1 | tr -d ' \\n'")[0];
    const HxUtil::CMemBlob mask = ArcotCrypto::ArcotKeySafe::MaskGen(25, HxUtil::CMemBlob("seed", 4));
    EXPECT_EQ(Hex(mask), Hex(Bytes(expected)));
    EXPECT_EQ(ArcotCrypto::ArcotKeySafe::MaskGen(0, HxUtil::CMemBlob("seed", 4)).Size(), 0u);
}

} // namespace
