// The roaming accounts of a wallet: their DER as python3-asn1crypto writes it, the read rules,
// and the list operations by principal.
#include "ArcotTestSupport.h"
#include "Asn1TestSupport.h"

#include <ArcotCrypto/TqrvAccounts.h>

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>

#include <HxUtil/Encoding.h>

#include <string>
#include <vector>

using arcottest::CodeOf;
using arcottest::Support;
using asn1test::Bytes;
using asn1test::Hex;

namespace {

using ArcotCrypto::TqrvAccountList;
using Record = TqrvAccountList::Record;

class TqrvAccounts : public asn1test::HostTest {
protected:
    static HxUtil::CMemBlob CertA() { return asn1test::FileBytes(asn1test::TestData("rsa_sha256.der")); }
    static HxUtil::CMemBlob CertB() { return asn1test::FileBytes(asn1test::TestData("rsa_sha512_utf8.der")); }
    // The hex DER python3-asn1crypto writes for the JSON records.
    static std::string Reference(const std::string& kind, const std::string& json) {
        const auto lines = asn1test::Run("echo '" + json + "' | /usr/bin/python3 " + Support("account_list.py") + " " + kind);
        return lines.empty() ? std::string() : Hex(Bytes(lines[0]));
    }
    static std::string Lower(const HxUtil::IConstMem& der) {
        std::string h;
        for (char c : Hex(der))
            if (c != ' ') h += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return h;
    }
    static Record Rec(const char* url, const char* name) {
        Record r;
        r.serverURL = url;
        r.friendlyName = name;
        return r;
    }
};

// Collects what a sink is given.
template <class T> struct Sink : HxUtil::CBase, HxUtil::IOutputIterator<T> {
    std::vector<T>* out;
    explicit Sink(std::vector<T>& v) : out(&v) {}
    HxUtil::IOutputIterator<T>* Clone() const override { return new Sink(*this); }
    void Put(const T& e) override { out->push_back(e); }
};

std::string Str(const HxUtil::IConstText& t) {
    return std::string(HxUtil::ToString(t).c_str());
}

TEST_F(TqrvAccounts, ListsAreWrittenAsAnIndependentEncoderWritesThem) {
    TqrvAccountList list;
    list.AddFromRecord("P1", Rec("https://s.example.com/", "Work"));
    list.AddFromRecord("P2", Rec("https://t.example.com", "Home"));
    list.AddFromRecord("P3", Rec("https://u.example.com", "Bare")); // no certificate: left out
    EXPECT_TRUE(list.AddCertificate("P1", HxCrypt::CCert(CertA())));
    EXPECT_TRUE(list.AddCertificate("P1", HxCrypt::CCert(CertB())));
    EXPECT_TRUE(list.AddCertificate("P2", HxCrypt::CCert(CertB())));
    Record withAssertion = Rec("https://s.example.com/", "Work");
    withAssertion.nameID = {"alice", "urn:format", "q"};
    HxUtil::CTime expiry;
    ASSERT_TRUE(ArcotCrypto::TimeFromGeneralized(HxUtil::CText("20270101120000Z"), expiry));
    withAssertion.SetAssertion(HxUtil::CText("https://idp.example.com"), expiry);
    EXPECT_TRUE(list.UpdateFromRecord("P1", withAssertion));
    EXPECT_TRUE(list.SetSAMLBlobs("P1", Bytes("01 02 03"), Bytes("0A 0B")));

    const std::string a = Lower(CertA()), b = Lower(CertB());
    EXPECT_EQ(Hex(list.EncodeAccounts()),
              Reference("accounts", R"([{"principal":"P1","url":"https://s.example.com/","name":"Work","certs":[")" + a +
                                        R"(",")" + b + R"("]},{"principal":"P2","url":"https://t.example.com","name":"Home","certs":[")" +
                                        b + R"("]}])"));
    const std::string expiration = Str(list.SamlRecords()[0]->assertionExpiration);
    EXPECT_EQ(expiration.substr(0, 14), "20270101120000");
    const std::string empty = R"("source":"","expiration":"","value":"","format":"","qualifier":"","encrypted":"","iv":"")";
    EXPECT_EQ(Hex(list.EncodeSAMLRecords()),
              Reference("saml", R"([{"principal":"P1","source":"https://idp.example.com","expiration":")" + expiration +
                                    R"(","value":"alice","format":"urn:format","qualifier":"q","encrypted":"010203","iv":"0a0b"},)" +
                                    R"({"principal":"P2",)" + empty + R"(},{"principal":"P3",)" + empty + "}]"));
    EXPECT_EQ(Hex(TqrvAccountList().EncodeAccounts()), "30 00");

    // Read back: the same records, and the same bytes written again.
    TqrvAccountList again;
    again.DecodeAccounts(list.EncodeAccounts());
    again.DecodeSAMLRecords(list.EncodeSAMLRecords());
    EXPECT_EQ(Hex(again.EncodeAccounts()), Hex(list.EncodeAccounts()));
    EXPECT_EQ(Hex(again.EncodeSAMLRecords()), Hex(list.EncodeSAMLRecords()));
    Record r;
    ASSERT_TRUE(again.GetAccountRecord("P1", HxUtil::CText("Ann  (Org)"), r));
    EXPECT_EQ(Str(r.serverURL), "https://s.example.com/");
    EXPECT_EQ(Str(r.friendlyName), "Work");
    ASSERT_TRUE(r.sasl);
    EXPECT_EQ(Str(r.sasl->mechanism), "Tqrv-ArcotID");
    EXPECT_EQ(Str(r.sasl->userName), "Ann  (Org)");
    EXPECT_EQ(Str(r.nameID.value), "alice");
    ASSERT_TRUE(r.assertion);
    EXPECT_EQ(Str(r.assertion->source), "https://idp.example.com");
    EXPECT_EQ(Str(ArcotCrypto::GeneralizedText(r.assertion->expiration)).substr(0, 14), "20270101120000");
    ASSERT_TRUE(again.GetAccountRecord("P2", HxUtil::CText("u"), r));
    EXPECT_FALSE(r.assertion); // no source: no assertion part
    EXPECT_FALSE(again.GetAccountRecord("P3", HxUtil::CText("u"), r));
}

TEST_F(TqrvAccounts, ReadRules) {
    auto account = [&](const std::string& principal, const std::string& url, bool withCert) {
        return R"({"principal":")" + principal + R"(","url":")" + url + R"(","name":"F","certs":[)" +
               (withCert ? "\"" + Lower(CertA()) + "\"" : std::string()) + "]}";
    };
    struct Case {
        const char* what;
        std::string json;
        uint32_t code;
    };
    const Case cases[] = {
        {"two good records", "[" + account("A", "u", true) + "," + account("B", "v", true) + "]", 0},
        {"second without URL", "[" + account("A", "u", true) + "," + account("B", "", true) + "]", 0x1500000E},
        {"second without certificates", "[" + account("A", "u", true) + "," + account("B", "v", false) + "]", 0x1500000D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TqrvAccountList list;
        EXPECT_EQ(CodeOf([&] { list.DecodeAccounts(Bytes(Reference("accounts", c.json))); }), c.code);
    }
    // A truncated second SAML record ends the list silently; the first stays.
    const std::string saml = R"({"principal":"A","source":"s","expiration":"e","value":"v","format":"f","qualifier":"q","encrypted":"01","iv":"02"})";
    // The list of one record without its header is that record; the second is cut short.
    BER::CDecoder one(Bytes(Reference("saml", "[" + saml + "]")));
    one.beginConstructed(BER::kUniversal, BER::kTagSequence);
    const HxUtil::CMemBlob record = one.readEncoded();
    HxUtil::CMemBlob contents(record);
    contents.Append(HxUtil::CMemBlob(record, 0, record.Size() - 3));
    const HxUtil::CMemBlob cut =
        BER::encodeToBlob(BER::newUniversalEncoder(BER::kUniversal, BER::kConstructed, BER::kTagSequence, contents));
    TqrvAccountList list;
    EXPECT_EQ(CodeOf([&] { list.DecodeSAMLRecords(cut); }), 0u);
    ASSERT_EQ(list.SamlRecords().size(), 1u);
    EXPECT_EQ(Str(list.SamlRecords()[0]->nameValue), "v");
}

TEST_F(TqrvAccounts, OperationsByPrincipal) {
    TqrvAccountList list;
    list.AddFromRecord("A", Rec("https://s.example.com/x/", "Work"));
    list.AddFromRecord("B", Rec("/", "Root"));
    const HxCrypt::CCert a(CertA()), b(CertB());

    // Server URLs: one trailing "/" aside; "/" alone unchanged.
    struct Url {
        const char* url;
        const char* principal;
    };
    for (const Url& u : {Url{"https://s.example.com/x/", "A"}, Url{"https://s.example.com/x", "A"},
                         Url{"https://s.example.com/x//", nullptr}, Url{"/", "B"}, Url{"", nullptr}}) {
        SCOPED_TRACE(u.url);
        ArcotCrypto::TqrvAccount* found = list.FindByServerURL(HxUtil::CText(u.url));
        if (!u.principal) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(std::string(found->principal.c_str()), u.principal);
    }

    // Certificates: a duplicate is refused; removal takes the first equal one.
    EXPECT_TRUE(list.AddCertificate("A", a));
    EXPECT_FALSE(list.AddCertificate("A", HxCrypt::CCert(CertA())));
    EXPECT_TRUE(list.AddCertificate("A", b));
    EXPECT_FALSE(list.AddCertificate("Z", a));
    std::vector<HxCrypt::CCert> certs;
    Sink<HxCrypt::CCert> sink(certs);
    list.GetCertificates("A", sink);
    ASSERT_EQ(certs.size(), 2u);
    EXPECT_EQ(Hex(certs[1].getEncoded()), Hex(CertB()));
    EXPECT_TRUE(list.RemoveCertificate("A", a));
    EXPECT_FALSE(list.RemoveCertificate("A", a));

    // An update of A changes A's texts only and keeps A's blobs.
    EXPECT_TRUE(list.SetSAMLBlobs("A", Bytes("01"), Bytes("02")));
    Record update = Rec("ignored", "Renamed");
    update.nameID.value = "new";
    EXPECT_TRUE(list.UpdateFromRecord("A", update));
    EXPECT_FALSE(list.UpdateFromRecord("Z", update));
    EXPECT_EQ(Str(list.Accounts()[0]->friendlyName), "Renamed");
    EXPECT_EQ(Str(list.Accounts()[0]->serverURL), "https://s.example.com/x/");
    EXPECT_EQ(Str(list.SamlRecords()[0]->nameValue), "new");
    EXPECT_EQ(Str(list.SamlRecords()[1]->nameValue), "");
    HxUtil::CMemBlob e, iv;
    ASSERT_TRUE(list.GetSAMLBlobs("A", e, iv));
    EXPECT_EQ(Hex(e), "01");
    EXPECT_EQ(Hex(iv), "02");

    // Blobs are read only when both are there; empty blobs clear.
    EXPECT_TRUE(list.SetSAMLBlobs("B", Bytes("01"), HxUtil::CMemBlob()));
    EXPECT_FALSE(list.GetSAMLBlobs("B", e, iv));
    EXPECT_FALSE(list.SetSAMLBlobs("Z", Bytes("01"), Bytes("02")));
    EXPECT_TRUE(list.SetSAMLBlobs("A", HxUtil::CMemBlob(), HxUtil::CMemBlob()));
    EXPECT_FALSE(list.GetSAMLBlobs("A", e, iv));

    // Principals in order; removal takes the account and its SAML record.
    std::vector<HxUtil::STLBasicString> principals;
    Sink<HxUtil::STLBasicString> names(principals);
    list.EnumeratePrincipals(names);
    EXPECT_EQ(principals, (std::vector<HxUtil::STLBasicString>{"A", "B"}));
    EXPECT_TRUE(list.RemoveAccount("A"));
    EXPECT_FALSE(list.RemoveAccount("A"));
    EXPECT_EQ(list.GetAccountCount(), 1u);
    EXPECT_EQ(list.SamlRecords().size(), 1u);
}

} // namespace
