// Cards read by their rules and written back; attributes of the certificate; the challenge
// token, whose signature openssl recovers with the card's certificate.
#include "ArcotTestSupport.h"
#include "ArcotWalletBuilder.h"
#include "Asn1TestSupport.h"

#include <ArcotCrypto/ArcotCard.h>
#include <ArcotCrypto/ArcotCryptoException.h>
#include <ArcotCrypto/ArcotWallet.h>

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/Encoding.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using asn1test::Bytes;
using asn1test::Hex;
using arcottest::CodeOf;
using arcottest::LineOf;
using arcottest::Pin;
using arcottest::Support;
using arcottest::Attributes;
using arcottest::Card;
using arcottest::Retag;
using arcottest::Wallet;

namespace {



class ArcotCardTest : public asn1test::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        char tmpl[] = "/tmp/arcotcard-XXXXXX";
        dir = mkdtemp(tmpl);
        const auto nd = asn1test::Run("/usr/bin/python3 " + Support("rsa_key.py") + " 1024 " + dir +
                                      "/pub.pem " + dir + "/key.pem");
        ASSERT_EQ(nd.size(), 2u);
        n = nd[0];
        d = nd[1];
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    // A certificate of the card's key with the subject's common name and organization.
    HxUtil::CMemBlob Cert(const std::string& cn, const std::string& o) {
        asn1test::Run("openssl req -new -x509 -key " + dir + "/key.pem -subj '/CN=" + cn + "/O=" + o +
                      "' -days 30 -outform DER -out " + dir + "/cert.der");
        return asn1test::FileBytes(dir + "/cert.der");
    }
    // The [0] protected key: the plain key under a check-summed PIN (0x0B07: "6" passes), no mask.
    HxUtil::CMemBlob Key(uint32_t tag = 0) const { return arcottest::ProtectedKey(n, d, tag); }
    void Put(const HxUtil::IConstMem& bytes, const std::string& name = "written") const {
        std::ofstream(dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
    }
    std::string dir, n, d;
};

TEST_F(ArcotCardTest, ReadRulesAndWritingBack) {
    const HxUtil::CMemBlob cert = Retag(Cert("Ann", "Org1"), 0xA2);
    const HxUtil::CMemBlob unnamed = Attributes({{"", "x"}, {"userid", "ann"}});
    struct Case {
        const char* name;
        HxUtil::CMemBlob der;
        uint32_t code;
        int32_t line; // where the card's own refusals say they stand
        bool sameWhenWritten;
    };
    const Case cases[] = {
        {"version 0", Card({Key(), cert}, 0), 0x15000002, 40, false},
        {"version 1", Card({Key(), cert}, 1), 0, 0, true},
        {"version 7, both keys, certificate, attributes", Card({Key(), Key(1), cert, unnamed}, 7), 0, 0, true},
        {"no [0]", Card({cert}), 0x15000007, 52, false},
        {"no certificate, empty-name attribute", Card({Key(), unnamed}), 0, 0, true},
        {"no certificate, empty-name attribute empty", Card({Key(), Attributes({{"", ""}})}), 0x15000008, 80, false},
        {"no certificate, CertToken only", Card({Key(), Attributes({{"CertToken", "t"}})}), 0x15000008, 80, false},
        {"[3] before [2] leaves [2] unread", Card({Key(), Attributes({{"a", "b"}}), cert}), 0x15000008, 80, false},
        {"[3] before [2] with the empty name", Card({Key(), unnamed, cert}), 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ArcotCrypto::ArcotCardImpl> card;
        EXPECT_EQ(CodeOf([&] { card = std::make_unique<ArcotCrypto::ArcotCardImpl>(c.der); }), c.code);
        if (c.line) {
            EXPECT_EQ(LineOf([&] { ArcotCrypto::ArcotCardImpl{c.der}; }), c.line);
        }
        if (!card) continue;
        BER::CSequenceEncoder out;
        BER::newSequenceEncoder(out);
        const HxUtil::CMemBlob written = BER::encodeToBlob(card->Encode(out));
        if (c.sameWhenWritten) {
            EXPECT_EQ(Hex(written), Hex(c.der));
        }
        Put(written);
        asn1test::Run("openssl asn1parse -inform DER -in " + dir + "/written > /dev/null");
    }
}

TEST_F(ArcotCardTest, CertificateAttributes) {
    struct Case {
        const char* cn;
        const char* o;
        bool cnFound, oFound;
    };
    const Case cases[] = {{"Ann Lee", "Org1", true, true}, {"ann_lee", "Org1", false, true}, {"a@b", "x_y", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cn);
        ArcotCrypto::ArcotCardImpl card(Card({Key(), Retag(Cert(c.cn, c.o), 0xA2)}));
        HxUtil::CMemBlob value;
        EXPECT_EQ(card.getCertAttribute(HxUtil::CText("CommonName"), value), c.cnFound);
        if (c.cnFound) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(value.Data()), value.Size()), c.cn);
        }
        EXPECT_EQ(card.getCertAttribute(HxUtil::CText("Organization"), value), c.oFound);
        ASSERT_TRUE(card.getCertAttribute(HxUtil::CText("ValidFrom"), value));
        EXPECT_EQ(value.Size(), 15u); // YYYYMMDDHHMMSSZ
        EXPECT_EQ(value.Data()[14], 'Z');
        EXPECT_FALSE(card.getCertAttribute(HxUtil::CText("Country"), value));
    }
    ArcotCrypto::ArcotCardImpl bare(Card({Key(), Attributes({{"", "x"}})}));
    HxUtil::CMemBlob value;
    EXPECT_FALSE(bare.getCertAttribute(HxUtil::CText("ValidFrom"), value));
}

TEST_F(ArcotCardTest, TheChallengeToken) {
    const HxUtil::CMemBlob certDer = Cert("Ann", "Org1");
    asn1test::Run("openssl x509 -inform DER -in " + dir + "/cert.der -out " + dir + "/cert.pem");
    struct Case {
        const char* name;
        HxUtil::CMemBlob der;
        const char* certToken; // null: the certificate element [0]
    };
    const Case cases[] = {
        {"certificate", Card({Key(), Retag(certDer, 0xA2)}), nullptr},
        {"CertToken", Card({Key(), Retag(certDer, 0xA2), Attributes({{"CertToken", "TOKEN"}})}), "TOKEN"},
        {"empty CertToken", Card({Key(), Retag(certDer, 0xA2), Attributes({{"CertToken", ""}})}), nullptr},
    };
    // Challenge bytes whose Base64 has "+" (sent with "_").
    const HxUtil::CMemBlob challenge = Bytes("FB EF BE FB EF BE 00 01 02");
    HxUtil::CMemBlob sent = HxUtil::EncodeBase64(challenge);
    while (sent.Size() && sent.Data()[sent.Size() - 1] == 0)
        sent.SetLength(sent.Size() - 1);
    std::string text(reinterpret_cast<const char*>(sent.Data()), sent.Size());
    ASSERT_NE(text.find('+'), std::string::npos);
    for (char& ch : text)
        if (ch == '+') ch = '_';
    const HxUtil::CMemBlob wire(text.data(), static_cast<uint32_t>(text.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArcotCrypto::ArcotCardImpl card(c.der);
        EXPECT_EQ(CodeOf([&] { card.signChallenge(wire, Pin("5")); }), 0x15000009u);
        EXPECT_EQ(CodeOf([&] { card.signChallenge(HxUtil::CMemBlob(), Pin("6")); }), 0x15000006u);
        EXPECT_EQ(LineOf([&] { card.signChallenge(HxUtil::CMemBlob(), Pin("6")); }), 289);
        const HxUtil::CMemBlob token = card.signChallenge(wire, Pin("6"));
        ASSERT_GT(token.Size(), 1u);
        EXPECT_EQ(token.Data()[token.Size() - 1], 0); // the buffer's zero byte
        std::string b64(reinterpret_cast<const char*>(token.Data()), token.Size() - 1);
        EXPECT_EQ(b64.find('+'), std::string::npos);
        for (char& ch : b64)
            if (ch == '_') ch = '+';
        BER::CDecoder dec(HxUtil::DecodeBase64(HxUtil::CMemBlob(b64.data(), static_cast<uint32_t>(b64.size()))));
        dec.beginConstructed(0, 16);
        EXPECT_EQ(dec.readInteger(), 1u);
        if (c.certToken) {
            EXPECT_EQ(Hex(dec.readOctetString()), Hex(HxUtil::CMemBlob(c.certToken, 5)));
        } else {
            EXPECT_EQ(dec.currentRecord().tagClass, BER::kContext);
            EXPECT_EQ(dec.currentRecord().number, 0u);
            BER::CDecoder inner(dec.readEncoded());
            inner.beginConstructed(BER::kContext, 0);
            EXPECT_EQ(Hex(inner.readEncoded()), Hex(certDer));
        }
        dec.beginConstructed(0, 16);
        EXPECT_EQ(Hex(dec.readOctetString()), Hex(challenge));
        dec.readEncoded();
        Put(dec.readBitString().bytes(), "sig");
        Put(challenge, "challenge");
        asn1test::Run("openssl pkeyutl -verifyrecover -certin -inkey " + dir + "/cert.pem"
                      " -pkeyopt rsa_padding_mode:none -in " + dir + "/sig -out " + dir + "/em");
        const auto verdict = asn1test::Run("/usr/bin/python3 " + Support("check_em.py") + " " + dir +
                                           "/em " + dir + "/challenge " + n);
        ASSERT_EQ(verdict.size(), 1u);
        EXPECT_EQ(verdict[0].substr(0, 3), "ok ") << verdict[0];
    }
}

std::string Utf8(const HxUtil::IConstText& t) {
    return std::string(HxUtil::ToString(t).c_str());
}

TEST_F(ArcotCardTest, WalletReadRules) {
    const HxUtil::CMemBlob withCert = Card({Key(), Retag(Cert("Ann", "Org1"), 0xA2),
                                            Attributes({{"url_main", "https://ids.example.org:8443/x"}})});
    const HxUtil::CMemBlob byUser = Card({Key(), Attributes({{"", "x"}, {"userid", "bob"}})});
    const HxUtil::CMemBlob devlockEmpty = Card({Key(), Attributes({{"", "x"}, {"devlock_typeused", ""}})});
    const HxUtil::CMemBlob devlockSet = Card({Key(), Attributes({{"", "x"}, {"devlock_typeused", "1"}})});
    const HxUtil::CMemBlob walletAttrs = Bytes("30 08 30 06 0C 01 61 04 01 01");
    struct Case {
        const char* name;
        HxUtil::CMemBlob der;
        uint32_t code;
        const char* display;
        const char* written; // "same", or hex
    };
    const Case cases[] = {
        {"certificate names", Wallet({withCert}), 0, "Ann  (Org1)", "same"},
        {"user id", Wallet({byUser}), 0, "bob", "same"},
        {"version 1", Wallet({byUser}, {}, 1), 0x15000001, "", ""},
        {"version 100", Wallet({byUser}, {}, 100), 0x15000001, "", ""},
        {"no card", Wallet({}, {walletAttrs}), 0x15000002, "", ""},
        {"devlock empty", Wallet({devlockEmpty}), 0, "", "same"},
        {"devlock set", Wallet({devlockSet}), 0x15000001, "", ""},
        {"devlock set on the second card", Wallet({byUser, devlockSet}), 0, "bob", "same"},
        {"wallet attributes", Wallet({byUser}, {walletAttrs}), 0, "bob", "same"},
        {"empty attributes left out", Wallet({byUser}, {Bytes("30 00")}), 0, "bob",
         nullptr},
        {"[5] after the cards, attributes after it unread", Wallet({byUser}, {Bytes("A5 00"), walletAttrs}),
         0, "bob", nullptr},
        {"PrintableString name", Wallet({byUser}, {}, 0, 19), 0, "bob", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArcotCrypto::ArcotWallet wallet;
        EXPECT_EQ(CodeOf([&] { wallet.Parse(c.der); }), c.code);
        HxUtil::CText display, url;
        EXPECT_EQ(CodeOf([&] { EXPECT_EQ(ArcotCrypto::ArcotWallet::Load(c.der, display, url), c.code == 0); }), 0u);
        if (c.code) continue;
        EXPECT_EQ(Utf8(wallet.GetDisplayName()), c.display);
        const HxUtil::CMemBlob written = wallet.Write();
        if (c.written) {
            EXPECT_EQ(Hex(written), Hex(c.der));
        } else {
            EXPECT_EQ(Hex(written), Hex(Wallet({byUser}))); // attributes left out, UTF8String name
        }
        Put(written);
        asn1test::Run("openssl asn1parse -inform DER -in " + dir + "/written > /dev/null");
    }
    ArcotCrypto::ArcotWallet wallet;
    wallet.Parse(Wallet({withCert}));
    EXPECT_EQ(Utf8(wallet.GetMainURL()), "https://ids.example.org:8443/x");
    EXPECT_EQ(wallet.Impl().NewFileName(""), "Ann___Org1_ids_example_org.aid");
    EXPECT_EQ(wallet.Impl().NewFileName("-2"), "Ann___Org1__2.aid");
    ArcotCrypto::ArcotWallet empty;
    EXPECT_EQ(empty.Impl().NewFileName(""), ".aid");
    // Bytes that are no DER raise rather than answer false.
    HxUtil::CText display, url;
    EXPECT_EQ(CodeOf([&] { ArcotCrypto::ArcotWallet::Load(Bytes("04 00"), display, url); }), 0x21000003u);
}

TEST_F(ArcotCardTest, TheFirstCardsOrgChangesTheDisplayName) {
    ArcotCrypto::ArcotWallet wallet;
    wallet.Parse(Wallet({Card({Key(), Attributes({{"", "x"}, {"userid", "bob"}})})}));
    EXPECT_TRUE(wallet.Impl().SetCardAttribute(HxUtil::CText("Org"), HxUtil::CMemBlob("Acme", 4)));
    EXPECT_EQ(Utf8(wallet.GetDisplayName()), "bob  (Acme)");
    EXPECT_FALSE(wallet.Impl().SetCardAttribute(HxUtil::CText("Org"), HxUtil::CMemBlob("Acme", 4)));
    ArcotCrypto::ArcotWallet none;
    EXPECT_FALSE(none.Impl().SetCardAttribute(HxUtil::CText("Org"), HxUtil::CMemBlob("Acme", 4)));
}

// Every prefix and every one-byte change of a wallet gives a code, never a crash.
TEST_F(ArcotCardTest, DamagedWalletsGiveACode) {
    const HxUtil::CMemBlob good = Wallet({Card({Key(), Retag(Cert("Ann", "Org1"), 0xA2)})});
    arcottest::EveryDamage(good, 0x5A, [](const HxUtil::CMemBlob& bytes) {
        ArcotCrypto::ArcotWallet w;
        w.Parse(bytes);
        w.Write();
    });
}

} // namespace
