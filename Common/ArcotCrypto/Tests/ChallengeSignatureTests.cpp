// Challenge signatures judged by openssl and an independent check of the encoded block:
// cards of 1024, 1025 and 2048 bits, fresh salts, and the key bytes refused before signing.
#include "ArcotTestSupport.h"
#include "Asn1TestSupport.h"

#include <ArcotCrypto/ArcotCryptoException.h>
#include <ArcotCrypto/KeySafe.h>

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Algorithms/OID.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using asn1test::Bytes;
using asn1test::Hex;
using arcottest::CodeOf;
using arcottest::Pin;
using arcottest::Support;

namespace {

class ChallengeSignatureTest : public asn1test::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        char tmpl[] = "/tmp/arcotsig-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string dir;
};


void Put(const std::string& path, const HxUtil::IConstMem& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
}


// The unmasked key bytes: version, algorithm, OCTET STRING { SEQUENCE { n, d } }.
HxUtil::CMemBlob KeyBytes(const std::string& n, const std::string& d, int64_t version = 0,
                          const char* oid = "2.16.840.1.113862.9.2.0") {
    return BER::encodeToBlob(BER::newFlatSequence(
        {BER::newIntegerEncoder(version),
         BER::newFlatSequence({BER::newOIDEncoder(HxCrypt::COID::fromDotted(oid)), BER::newNullEncoder()}),
         BER::newOctetStringEncoder(BER::encodeToBlob(BER::newFlatSequence(
             {BER::newUnsignedIntegerEncoder(Bytes(n)), BER::newUnsignedIntegerEncoder(Bytes(d))})))}));
}

// A protected key whose masked range (offset 3, 10 bits; algorithm 9.1.1, seeded by the PIN)
// unmasks to plain under pin.
ArcotCrypto::ArcotProtectedKey Protect(const HxUtil::CMemBlob& plain, const std::string& pin) {
    const HxUtil::CMemBlob safe = BER::encodeToBlob(BER::newFlatSequence(
        {BER::newOIDEncoder(HxCrypt::COID::fromDotted("2.16.840.1.113862.9.1.1")),
         BER::newFlatSequence({BER::newOctetStringEncoder(HxUtil::CMemBlob()), BER::newIntegerEncoder(1),
                               BER::newBitStringEncoder(BER::CBitString()), BER::newIntegerEncoder(10),
                               BER::newIntegerEncoder(3)})}));
    ArcotCrypto::ArcotProtectedKey key;
    key.keySafe.Parse(safe);
    ArcotCrypto::UnmaskedKey masked;
    key.keySafe.Unmask(plain, Pin(pin), masked); // the mask is its own inverse
    key.maskedKey = HxUtil::CMemBlob(masked.data(), static_cast<uint32_t>(masked.size()));
    return key;
}

// The three elements Sign appends: challenge, algorithm, signature.
struct Signed {
    HxUtil::CMemBlob challenge, algorithm, signature;
};

Signed SignWith(const ArcotCrypto::ArcotProtectedKey& key, const HxUtil::CMemBlob& challenge,
                const std::string& pin) {
    BER::CSequenceEncoder out;
    BER::newSequenceEncoder(out);
    key.Sign(challenge, Pin(pin), out);
    BER::CEncoderRef flat;
    BER::flattenEncoder(flat, out);
    BER::CDecoder d(BER::encodeToBlob(flat));
    d.beginConstructed(0, 16);
    Signed s;
    s.challenge = d.readOctetString();
    s.algorithm = d.readEncoded();
    const BER::CBitString bits = d.readBitString();
    EXPECT_EQ(bits.unusedBits(), 0);
    s.signature = bits.bytes();
    d.endConstructed(0, 16);
    return s;
}

TEST_F(ChallengeSignatureTest, OpensslRecoversAnEncodingThatChecks) {
    const HxUtil::CMemBlob challenge = Bytes("00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 01");
    Put(dir + "/challenge", challenge);
    for (int bits : {1024, 1025, 2048}) {
        SCOPED_TRACE(bits);
        const std::string pem = dir + "/card" + std::to_string(bits) + ".pem";
        const auto nd = asn1test::Run("/usr/bin/python3 " + Support("rsa_key.py") + " " +
                                      std::to_string(bits) + " " + pem);
        ASSERT_EQ(nd.size(), 2u);
        if (bits == 1025) {
            EXPECT_EQ(nd[0].substr(0, 2), "01");
        }
        const ArcotCrypto::ArcotProtectedKey key = Protect(KeyBytes(nd[0], nd[1]), "2468");
        std::string salts;
        for (int round = 0; round < 2; ++round) {
            const Signed s = SignWith(key, challenge, "2468");
            EXPECT_EQ(Hex(s.challenge), Hex(challenge));
            EXPECT_EQ(Hex(s.algorithm), "30 0E 06 0A 60 86 48 01 86 F9 46 09 02 01 05 00");
            EXPECT_EQ(s.signature.Size(), static_cast<uint32_t>(nd[0].size() / 2));
            Put(dir + "/sig", s.signature);
            asn1test::Run("openssl pkeyutl -verifyrecover -pubin -inkey " + pem +
                          " -pkeyopt rsa_padding_mode:none -in " + dir + "/sig -out " + dir + "/em");
            const auto verdict = asn1test::Run("/usr/bin/python3 " + Support("check_em.py") + " " +
                                               dir + "/em " + dir + "/challenge " + nd[0]);
            ASSERT_EQ(verdict.size(), 1u);
            EXPECT_EQ(verdict[0].substr(0, 3), "ok ") << verdict[0];
            EXPECT_NE(verdict[0], salts); // a fresh salt each time
            salts = verdict[0];
        }
    }
}


TEST_F(ChallengeSignatureTest, RefusesKeyBytesBeforeSigning) {
    const std::string odd64 = std::string(126, 'C') + "01", even = std::string(126, 'C') + "02";
    struct Case {
        const char* name;
        HxUtil::CMemBlob plain;
        uint32_t code;
    };
    const Case cases[] = {
        {"version 1", KeyBytes(odd64, "03", 1), 0x1500000A},
        {"rsaEncryption", KeyBytes(odd64, "03", 0, "1.2.840.113549.1.1.1"), 0x1500000B},
        {"even modulus", KeyBytes(even, "03"), 0x1500000A},
        {"63-octet modulus", KeyBytes(std::string(124, 'C') + "01", "03"), 0x1500000A},
        {"not DER", Bytes("04 00 00 00 00 00"), 0x21000003},
        {"truncated", Bytes("30 7F 02 01 00"), 0x21000003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ArcotCrypto::ArcotProtectedKey key = Protect(c.plain, "1");
        BER::CSequenceEncoder out;
        BER::newSequenceEncoder(out);
        EXPECT_EQ(CodeOf([&] { key.Sign(Bytes("01"), Pin("1"), out); }), c.code);
    }
}

} // namespace
