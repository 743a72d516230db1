// The wallets of tests/support/arcot/make_wallets.py (committed in testdata/ with the table the
// script wrote): read with what the script put in, written back, their cards' PINs, and their
// challenge signatures as openssl recovers them with the card's certificate.
#include "ArcotTestSupport.h"
#include "Asn1TestSupport.h"

#include <ArcotCrypto/ArcotCard.h>
#include <ArcotCrypto/ArcotCryptoException.h>
#include <ArcotCrypto/ArcotWallet.h>

#include <HxCrypt/BER/Decoder.h>
#include <HxUtil/Encoding.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using arcottest::CodeOf;
using arcottest::Pin;
using arcottest::Support;
using asn1test::Hex;

namespace {

struct Row {
    std::string file, display, url, name, pin, wrongPin, attributes;
    uint32_t code = 0;
    unsigned cards = 0;
    int bits = 0;
    bool same = false;
};

std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, sep))
        out.push_back(field);
    if (!line.empty() && line.back() == sep) out.emplace_back();
    return out;
}

std::vector<Row> Rows() {
    std::vector<Row> rows;
    std::ifstream in(std::string(ARCOT_TESTDATA) + "/wallets.tsv");
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f = Split(line, '\t');
        if (f.size() < 11) continue;
        Row r;
        r.file = f[0];
        r.code = static_cast<uint32_t>(std::stoul(f[1], nullptr, 16));
        r.display = f[2];
        r.url = f[3];
        r.name = f[4];
        r.cards = static_cast<unsigned>(std::stoul(f[5]));
        r.pin = f[6];
        r.wrongPin = f[7];
        r.bits = std::stoi(f[8]);
        r.same = f[9] == "1";
        r.attributes = f[10];
        rows.push_back(r);
    }
    return rows;
}

std::string Data(const std::string& name) {
    return std::string(ARCOT_TESTDATA) + "/" + name;
}

std::string Utf8(const HxUtil::IConstText& t) {
    return std::string(HxUtil::ToString(t).c_str());
}

// The card's attributes as the table writes them: name=hex joined by ",".
std::string AttributeText(const ArcotCrypto::ArcotCardImpl& card) {
    std::string out;
    for (const auto& e : card.Attributes()) {
        if (!out.empty()) out += ",";
        std::string hex = Hex(e.value);
        std::string lower;
        for (char ch : hex)
            if (ch != ' ') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        out += Utf8(e.name) + "=" + lower;
    }
    return out;
}

class WalletFixtures : public asn1test::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        char tmpl[] = "/tmp/arcotfix-XXXXXX";
        dir = mkdtemp(tmpl);
        rows = Rows();
        ASSERT_GE(rows.size(), 7u);
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    void Put(const HxUtil::IConstMem& bytes, const std::string& name) const {
        std::ofstream(dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
    }
    std::string dir;
    std::vector<Row> rows;
};

TEST_F(WalletFixtures, ReadAsWrittenAndWrittenBack) {
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const HxUtil::CMemBlob der = asn1test::FileBytes(Data(r.file));
        ArcotCrypto::ArcotWallet wallet;
        EXPECT_EQ(CodeOf([&] { wallet.Parse(der); }), r.code);
        if (r.code) continue;
        EXPECT_EQ(Utf8(wallet.GetDisplayName()), r.display);
        EXPECT_EQ(Utf8(wallet.GetMainURL()), r.url);
        EXPECT_EQ(Utf8(wallet.GetName()), r.name);
        ASSERT_EQ(wallet.GetCardCount(), r.cards);
        EXPECT_EQ(AttributeText(*wallet.Impl().Cards().front()), r.attributes);
        const HxUtil::CMemBlob written = wallet.Write();
        Put(written, "written");
        asn1test::Run("openssl asn1parse -inform DER -in " + dir + "/written > /dev/null");
        if (r.same) {
            EXPECT_EQ(Hex(written), Hex(der));
        } else {
            // A PrintableString name comes back as UTF8String; nothing else changes.
            ASSERT_EQ(written.Size(), der.Size());
            HxUtil::CMemBlob retagged(der.Data(), der.Size());
            const std::string hex = Hex(der);
            const size_t at = hex.find("13 0A 64 61 6E 2D 77 61 6C 6C 65 74"); // "dan-wallet"
            ASSERT_NE(at, std::string::npos);
            retagged.MakeUnique()[at / 3] = 0x0C;
            EXPECT_EQ(Hex(written), Hex(retagged));
        }
        HxUtil::CText display, url;
        EXPECT_TRUE(ArcotCrypto::ArcotWallet::Load(der, display, url));
    }
}

// The PIN each card's key safe accepts, the one it refuses, and the signature openssl
// recovers with the card's certificate.
TEST_F(WalletFixtures, PinsAndChallengeSignatures) {
    const HxUtil::CMemBlob challenge("fixture challenge \xFB\xEF", 20);
    HxUtil::CMemBlob b64 = HxUtil::EncodeBase64(challenge);
    std::string text(reinterpret_cast<const char*>(b64.Data()), b64.Size());
    while (!text.empty() && text.back() == '\0') text.pop_back();
    ASSERT_NE(text.find('+'), std::string::npos);
    for (char& ch : text)
        if (ch == '+') ch = '_';
    const HxUtil::CMemBlob wire(text.data(), static_cast<uint32_t>(text.size()));
    Put(challenge, "challenge");
    std::set<int> signedSizes;
    for (const Row& r : rows) {
        if (r.code || r.bits == 0) continue;
        SCOPED_TRACE(r.file);
        ArcotCrypto::ArcotWallet wallet;
        wallet.Parse(asn1test::FileBytes(Data(r.file)));
        const ArcotCrypto::ArcotCardImpl& card = *wallet.Impl().Cards().front();
        if (r.wrongPin != "-") {
            EXPECT_EQ(CodeOf([&] { card.signChallenge(wire, Pin(r.wrongPin)); }), 0x15000009u);
        } else {
            EXPECT_EQ(CodeOf([&] { card.signChallenge(wire, Pin("not the PIN")); }), 0u);
        }
        const HxUtil::CMemBlob first = card.signChallenge(wire, Pin(r.pin));
        const HxUtil::CMemBlob second = card.signChallenge(wire, Pin(r.pin));
        EXPECT_NE(Hex(first), Hex(second)); // a fresh salt each time
        if (card.CertBytes().Size() == 0) continue;
        std::string token(reinterpret_cast<const char*>(first.Data()), first.Size() - 1);
        EXPECT_EQ(token.find('+'), std::string::npos);
        for (char& ch : token)
            if (ch == '_') ch = '+';
        BER::CDecoder dec(HxUtil::DecodeBase64(HxUtil::CMemBlob(token.data(), static_cast<uint32_t>(token.size()))));
        dec.beginConstructed(0, 16);
        EXPECT_EQ(dec.readInteger(), 1u);
        HxUtil::CMemBlob certToken;
        if (card.getAttribute(HxUtil::CText("CertToken"), certToken) && certToken.Size()) {
            EXPECT_EQ(Hex(dec.readOctetString()), Hex(certToken));
        } else {
            EXPECT_EQ(dec.currentRecord().tagClass, BER::kContext);
            dec.readEncoded();
        }
        dec.beginConstructed(0, 16);
        EXPECT_EQ(Hex(dec.readOctetString()), Hex(challenge));
        dec.readEncoded();
        Put(dec.readBitString().bytes(), "sig");
        const std::string pem = Data(r.file.substr(0, r.file.find('-')) + ".pem");
        std::vector<std::string> modulus = asn1test::Run("openssl x509 -in " + pem + " -noout -modulus");
        ASSERT_EQ(modulus.size(), 1u);
        std::string n = modulus[0].substr(modulus[0].find('=') + 1);
        if (n.size() % 2) n = "0" + n; // openssl drops the leading zero nibble
        if (r.bits == 1025) {
            EXPECT_EQ(n.substr(0, 2), "01");
        }
        EXPECT_EQ(n.size() * 4, static_cast<size_t>((r.bits + 7) / 8 * 8));
        asn1test::Run("openssl pkeyutl -verifyrecover -certin -inkey " + pem +
                      " -pkeyopt rsa_padding_mode:none -in " + dir + "/sig -out " + dir + "/em");
        const auto verdict = asn1test::Run("/usr/bin/python3 " + Support("check_em.py") + " " + dir + "/em " + dir +
                                           "/challenge " + n);
        ASSERT_EQ(verdict.size(), 1u);
        EXPECT_EQ(verdict[0].substr(0, 3), "ok ") << verdict[0];
        signedSizes.insert(r.bits);
    }
    EXPECT_EQ(signedSizes, (std::set<int>{1024, 1025, 2048}));
}

// Every prefix of a fixture and every one-byte change of it gives a code, never a crash.
TEST_F(WalletFixtures, DamagedFixturesGiveACode) {
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        arcottest::EveryDamage(asn1test::FileBytes(Data(r.file)), 0xA5, [](const HxUtil::CMemBlob& bytes) {
            ArcotCrypto::ArcotWallet w;
            w.Parse(bytes);
            w.Write();
        });
    }
}

} // namespace
