// The CRL checker over CRLs carried as evidence (offline): the lookup of a certificate in a
// CRL as one table (indirect entries made with python3-asn1crypto), the acceptance of CRLs
// as one table (forge.py), the results written for a link, the session's status cache, the
// result guard and the exceptions of CRL checking.  The CRL issuer is validated through the
// stand-in of HxPKI::Verify (tests/support/RevocationVerifyDouble.cpp).
#include "RevocationTestSupport.h"

#include <HxPKI/ServerNotice.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Sessions.h>

#include <HxCrypt/CRLs/CRLExtensions.h>

#include <memory>

using namespace pkitest;
using namespace revtest;
using HxCrypt::CRLExceptionImpl;

namespace {

// Names in forge.py's form.
const char* kCAName = R"([["organization_name", "Revocation Tests"], ["common_name", "Test Root CA"]])";

std::string Spec(const std::string& fields) {
    return R"({"issuer": ")" + PKI().Path("ca.pem") + R"(", "key": ")" + PKI().Path("ca.key") +
           R"(", "this_update": ")" + Day(-10) + R"(", "next_update": ")" + Day(3650) + "\"" + fields + "}";
}

HxUtil::CMemBlob Forge(const std::string& name, const std::string& fields) {
    const auto b = PKI().Forge("crl", Spec(fields), name);
    return HxUtil::CMemBlob(b.data(), static_cast<uint32_t>(b.size()));
}

std::string SerialOf(const std::string& name) {
    return Hex(Cert(name).getSerialNumber());
}

struct Lines : HxUtil::ILoggerSink {
    explicit Lines(std::vector<std::string>& out) : out(&out) {}
    void Write(const HxUtil::IConstText& line) override { out->push_back(HxUtil::ToString(line).c_str()); }
    void WriteIndent(uint32_t) override {}
    std::vector<std::string>* out;
};

// The codes of the CRL exceptions among a link's errors, in order (-1 for other errors).
std::vector<int32_t> ErrorCodes(HxPKI::IChainLink& link) {
    std::vector<int32_t> codes;
    HxUtil::CCab errors = HxPKI::SPIUtils::GetErrors(link);
    for (int i = 0; errors.KnownKey(i); ++i) {
        auto* e = static_cast<HxUtil::ChainedException*>(errors.GetCustom(i)->Get());
        auto* crl = dynamic_cast<const HxCrypt::CRLException*>(e);
        auto* download = dynamic_cast<const HxCrypt::CRLDownloadException*>(e);
        codes.push_back(crl ? crl->GetCode() : download ? 100 + download->GetCode() : -1);
    }
    return codes;
}

class CrlChecker : public RevocationCheckTest {
protected:
    void SetUp() override {
        RevocationCheckTest::SetUp();
        host_->time = At(Day(1));
        logger_ = std::make_unique<HxUtil::Logger>(1024);
        HxUtil::CHolderPtr<HxUtil::ILoggerSink> sink(new Lines(lines));
        logger_->AddSink(sink);
        HxPKI::SetRevocationLog(logger_.get());
        HxPKI::ForgetServerFailures(); // each test reads its own download errors
    }
    void TearDown() override {
        HxPKI::SetRevocationLog(nullptr);
        RevocationCheckTest::TearDown();
    }

    // Checks the chain [CA, names...] with the CRLs as evidence; answers the chain.
    HxPKI::CertChainImpl& Check(const std::vector<std::string>& certs, const std::vector<HxUtil::CMemBlob>& crls,
                                const std::vector<int32_t>& statuses = {}) {
        std::vector<HxUtil::CMemBlob> ders{Der("ca.der")};
        for (const std::string& c : certs)
            ders.push_back(c.find(".der") == std::string::npos ? Der(c + ".der") : Der(c));
        graph_ = std::make_unique<HxPKI::CertGraphImpl>();
        HxPKI::CertChainImpl& chain = AddChainOf(*graph_, ders, {1});
        size_t i = 0;
        for (auto it = chain.LinksBegin(); !(it == chain.LinksEnd()); ++it, ++i)
            if (i > 0 && i - 1 < statuses.size()) HxPKI::SPIUtils::SetRevStatus(*it, statuses[i - 1]);
        HxUtil::CCab list;
        for (size_t n = 0; n < crls.size(); ++n)
            list.PutBinary(static_cast<int>(n), crls[n]);
        if (!crls.empty()) evidence().PutCab("CRL", list);
        Run(chain);
        return chain;
    }
    void Run(HxPKI::ICertChain& chain) {
        HxPKI::CertSourceFromSingleCert anchor(Der("ca.der"), 1, "Tests");
        std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
        crl_->BeginSession(context(), time());
        crl_->CheckChain(context(), *prefs, anchor, chain.LinksBegin(), chain.LinksBegin(),
                             chain.LinksEnd(), evidence());
        crl_->EndSession(context());
    }
    static HxPKI::IChainLink& Last(HxPKI::ICertChain& chain) { return *chain.LinksReverseBegin(); }
    static int32_t Reason(HxPKI::IChainLink& link) {
        HxUtil::CCab record = HxPKI::SPIUtils::GetResultCab(link.GetResults());
        return record.KnownKey("RevocationReason") ? record.GetInt("RevocationReason") : -2;
    }

    std::vector<std::string> lines;
    std::unique_ptr<HxUtil::Logger> logger_;
};

TEST_F(CrlChecker, StatusWordsAndTheResultGuard) {
    const char* words[] = {"Valid", "Invalid", "Unknown", "Trouble", "", ""};
    const int32_t values[] = {0, 1, 2, 3, 4, -1};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(HxPKI::RevStatusToText(values[i]), words[i]);
    // Snapshot S (rows) against the status the scope left N (columns): 1 restores.
    const int table[4][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 1, 0}};
    for (int s = 0; s < 4; ++s)
        for (int n = 0; n < 4; ++n) {
            HxUtil::CCab results;
            HxPKI::SPIUtils::GetResultCab(results).PutInt("Status", s);
            {
                HxPKI::RevResultGuard guard(results);
                HxPKI::SPIUtils::GetResultCab(results).PutInt("Status", n);
            }
            EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(results), table[s][n] ? s : n) << s << " " << n;
        }
}

TEST_F(CrlChecker, ExceptionsMatchByCodeAndCRL) {
    const HxCrypt::CRL crl(Der("ca.crl.der"));
    const HxCrypt::CRL other(Forge("other.crl", ""));
    const CRLExceptionImpl a(&crl, 1, "f", 1), b(&crl, 1, "g", 2), c(&crl, 2, "f", 1), d(&other, 1, "f", 1);
    EXPECT_TRUE(a.Matches(&b));
    EXPECT_FALSE(a.Matches(&c));
    EXPECT_FALSE(a.Matches(&d));
    EXPECT_EQ(HxUtil::ToString(a.GetIssuer()), "o=Revocation Tests, cn=Test Root CA");
    const HxCrypt::CRL broken(HxUtil::CMemBlob("xx", 2));
    EXPECT_EQ(CRLExceptionImpl(&broken, 1, "f", 1).GetCode(), 6) << "a CRL that cannot be read";
    const HxCrypt::CRLDownloadExceptionImpl u1(HxUtil::CText("http://x/a.crl"), 2, "f", 1),
        u2(HxUtil::CText("http://x/a.crl"), 2, "g", 3), u3(HxUtil::CText("http://x/a.crl"), 0, "f", 1);
    EXPECT_TRUE(u1.Matches(&u2));
    EXPECT_FALSE(u1.Matches(&u3));
    const HxCrypt::CRLDownloadExceptionImpl dn(Cert("ca").getSubject(), 2, "f", 1);
    EXPECT_EQ(HxUtil::ToString(dn.GetLocation()), "o=Revocation Tests, cn=Test Root CA");
    EXPECT_EQ(lines.back(), "CRL download error: 2 from location: o=Revocation Tests, cn=Test Root CA");
}

TEST_F(CrlChecker, LookupEdgesAsOneTable) {
    const std::string good = SerialOf("good");
    const std::string other = R"([["common_name", "Other CA"]])";
    const auto entry = [&](const std::string& serial, const std::string& date, const std::string& more) {
        return R"({"serial_hex": ")" + serial + R"(", "date": ")" + date + "\"" + more + "}";
    };
    const std::string nov = Day(-20), later = Day(1), before = Day(-30), earlier = Day(-21);
    struct Case {
        const char* name;
        std::string entries;
        std::string t1, t2;
        int64_t expected; // the reason, -1 not revoked, -4 CRLException code 4
    } cases[] = {
        {"listed", entry(good, nov, R"(, "reason": "affiliation_changed")"), later, later, 3},
        {"no reasonCode: unspecified", entry(good, nov, ""), later, later, 0},
        {"under another issuer",
         entry("05", nov, R"(, "certificate_issuer": [)" + other + "]") + "," + entry(good, nov, ""),
         later, later, -1},
        {"back under the CA's name",
         entry("05", nov, R"(, "certificate_issuer": [)" + other + "]") + "," +
             entry(good, nov, std::string(R"(, "certificate_issuer": [)") + kCAName + "]"),
         later, later, 0},
        {"a certificateIssuer without directoryName keeps the issuer",
         entry("05", nov, R"(, "certificate_issuer": [)" + other + "]") + "," +
             entry(good, nov, R"(, "certificate_issuer": ["http://ca.example/"])"),
         later, later, -1},
        {"a leading zero octet is another serial", entry("00" + good, nov, ""), later, later, -1},
        {"revoked after T1", entry(good, nov, R"(, "reason": "key_compromise")"), earlier, earlier, -1},
        {"T2 before, T1 after: keyCompromise counts", entry(good, nov, R"(, "reason": "key_compromise")"),
         later, before, 1},
        {"T2 before, T1 after: superseded does not", entry(good, nov, R"(, "reason": "superseded")"),
         later, before, -1},
        {"revoked exactly at T1 and T2", entry(good, nov, ""), nov, nov, 0},
        {"an unknown entry extension", entry(good, nov, R"(, "extensions": [{"oid": "1.2.3.4", "value_hex": "0500"}])"),
         later, later, 0},
        {"the same extension critical",
         entry(good, nov, R"(, "extensions": [{"oid": "1.2.3.4", "critical": true, "value_hex": "0500"}])"),
         later, later, -4},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HxCrypt::CRL crl(Forge("lookup" + std::to_string(n++) + ".crl", R"(, "entries": [)" + c.entries + "]"));
        HxUtil::CTime revoked(1);
        int64_t got = -1;
        try {
            const uint32_t r = HxCrypt::LookupCertInCRL(crl, Cert("good"), At(c.t1), At(c.t2), revoked);
            got = r == HxCrypt::kNotRevoked ? -1 : static_cast<int64_t>(r);
        } catch (const HxCrypt::CRLException& e) {
            got = -e.GetCode();
        }
        EXPECT_EQ(got, c.expected);
        if (got >= 0) {
            EXPECT_EQ(std::string(HxUtil::ToString(revoked.ToText(24)).c_str()).substr(0, 14), nov.substr(0, 14));
        }
    }
}

TEST_F(CrlChecker, ResultsOfOneLink) {
    const HxUtil::CMemBlob crl = Der("ca.crl.der");
    // Not listed: Valid, with the CRL's signer, times and source.
    HxPKI::IChainLink& good = Last(Check({"good"}, {crl}));
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(good), 0);
    EXPECT_EQ(HxPKI::SPIUtils::GetIFaceID(good), "Orvane_CRLRevChecker");
    EXPECT_EQ(RecordText(HxPKI::SPIUtils::GetResultCab(good.GetResults()), "ProtocolID"), "CRL");
    EXPECT_EQ(HxPKI::SPIUtils::GetResultSource(good), 1);
    EXPECT_EQ(Reason(good), static_cast<int32_t>(HxCrypt::kNotRevoked));
    EXPECT_TRUE(HxPKI::SPIUtils::GetValidFrom(good).has_value());
    EXPECT_TRUE(HxPKI::SPIUtils::GetValidTo(good).has_value());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "----CRLRevChecker----"), lines.end());
    // Listed for keyCompromise: Invalid with the reason and the date.
    HxPKI::IChainLink& revoked = Last(Check({"revoked"}, {crl}));
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(revoked), 1);
    EXPECT_EQ(Reason(revoked), 1);
    // The CRL used stays in the evidence, once.
    EXPECT_EQ(evidence().GetCab("CRL").NumKeys(), 1u);
    // No CRL, a known location but no network: Unknown without errors.
    evidence() = HxUtil::CCab();
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(Last(Check({"other"}, {}))), 2);
    // No location at all (the responder has no distribution point) and no CRL: Unknown.
    HxPKI::IChainLink& plain = Last(Check({"responder"}, {}));
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(plain), 2);
    EXPECT_EQ(Reason(plain), static_cast<int32_t>(HxCrypt::kNotRevoked));
}

// Online, a location whose download cannot even start (no transport for its scheme here) is
// left, and the last source says it gives up.
TEST_F(CrlChecker, TheOnlineSourceSaysWhenItGivesUp) {
    Section(HxCrypt::CRLRevChecker::kID).PutBool("GoOnline", true);
    lines.clear();
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(Last(Check({"other"}, {}))), 3);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Online CRL enumerator: giving up."), lines.end());
}

// A registry entry that makes no transport: each online lookup says so (code 0) and the
// search goes on, by URI and by the issuer's name alike.
TEST_F(CrlChecker, ALocationWhoseTransportIsNotMadeIsSaidSo) {
    Section(HxCrypt::CRLRevChecker::kID).PutBool("GoOnline", true);
    auto none = [](const char*, const char*) -> HxPKI::ITransport* { return nullptr; };
    HxPKI::RegisterTransport("http", "CRL", none);
    HxPKI::RegisterTransport("ldap", "CRL", none);
    HxPKI::IChainLink& leaf = Last(Check({"other"}, {}));
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(leaf), 3);
    EXPECT_EQ(ErrorCodes(leaf), (std::vector<int32_t>{100, 100}));
}

TEST_F(CrlChecker, ChainsOfOneLinksDecidedAndTheSessionsCache) {
    lines.clear();
    HxPKI::CertChainImpl& single = Check({}, {});
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Finished CRL revocation checking on a chain of 1"), lines.end());
    EXPECT_FALSE(HxPKI::SPIUtils::GetResultCab(single.LinksBegin()->GetResults()).KnownKey("IFaceID"));
    // Valid and Invalid links are passed over; a Trouble link is checked again.
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(Last(Check({"revoked"}, {Der("ca.crl.der")}, {0}))), 0);
    EXPECT_FALSE(HxPKI::SPIUtils::GetResultCab(Last(*graph_->ChainsBegin()).GetResults()).KnownKey("IFaceID"));
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(Last(Check({"revoked"}, {Der("ca.crl.der")}, {3}))), 1);

    // Within one session a certificate is searched once: the second time only its status.
    crl_->BeginSession(context(), time());
    HxPKI::CertChainImpl& first = Check({"revoked"}, {Der("ca.crl.der")});
    EXPECT_EQ(Reason(Last(first)), 1);
    auto second = std::make_unique<HxPKI::CertGraphImpl>();
    HxPKI::CertChainImpl& again = AddChainOf(*second, {Der("ca.der"), Der("revoked.der")}, {1});
    Run(again);
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(Last(again)), 1);
    EXPECT_EQ(Reason(Last(again)), -2) << "nothing but the status";
    crl_->EndSession(context());
    EXPECT_EQ(context().GetSession("Orvane_CRLRevChecker"), nullptr);
}

TEST_F(CrlChecker, AcceptanceAsOneTable) {
    // A certificate the CA issued under its own name (a key rollover) and the CA's CRL of it
    // without an authority key identifier.
    Shell("cd " + Quote(PKI().File("ca.pem").parent_path().string()) +
          " && openssl req -new -newkey rsa:2048 -nodes -keyout rollover.key -subj '/O=Revocation Tests/CN=Test Root CA'"
          " -out rollover.csr 2>/dev/null && printf 'basicConstraints=critical,CA:true\\nkeyUsage=critical,keyCertSign,cRLSign\\n'"
          " > rollover.ext && openssl x509 -req -in rollover.csr -CA ca.pem -CAkey ca.key -set_serial 0x2001 -days 3000"
          " -extfile rollover.ext -outform DER -out rollover.der 2>/dev/null");
    const std::string good = SerialOf("good");
    const std::string listed = R"(, "entries": [{"serial_hex": ")" + good + R"(", "date": ")" + Day(-20) + R"("}])";
    const std::string uri = "http://127.0.0.1:8080/ca.crl"; // the leaves' distribution point
    struct Case {
        const char* name;
        std::string cert;
        std::string fields; // of the forged CRL
        int32_t status;
        std::vector<int32_t> errors;
    } cases[] = {
        {"listed", "good", listed, 1, {}},
        {"an unknown critical extension", "good",
         listed + R"(, "extensions": [{"oid": "1.2.3.4", "critical": true, "value_hex": "0500"}])", 3, {4}},
        {"an unknown extension that is not critical", "good",
         listed + R"(, "extensions": [{"oid": "1.2.3.4", "value_hex": "0500"}])", 1, {}},
        {"a delta CRL", "good", listed + R"(, "delta": 1)", 3, {5}},
        {"stale: nextUpdate before the time", "good", listed + R"(, "next_update": ")" + Day(-1) + "\"", 3, {0}},
        {"another issuer's name", "good",
         listed + R"(, "idp": {"uris": [")" + uri + R"("]}, "issuer_name": [["organization_name", "Revocation Tests"], ["common_name", "Someone Else"]])",
         3, {1}},
        {"only CA certificates", "good", listed + R"(, "idp": {"only_contains_ca_certs": true})", 3, {2}},
        {"another distribution point", "good", listed + R"(, "idp": {"uris": ["http://elsewhere/x.crl"]})", 3, {2}},
        {"its own distribution point", "good", listed + R"(, "idp": {"uris": [")" + uri + R"("]})", 1, {}},
        {"some reasons only", "good", R"(, "idp": {"only_some_reasons": ["key_compromise"]})", 2, {}},
        {"removeFromCRL is no revocation", "good",
         R"(, "entries": [{"serial_hex": ")" + good + R"(", "date": ")" + Day(-20) + R"(", "reason": "remove_from_crl"}])", 0, {}},
        {"the certificate's own CRL is passed over", "good",
         listed + R"(, "issuer": ")" + PKI().Path("good.pem") + "\"", 2, {}},
        {"a rollover certificate's CRL from its issuer counts", "rollover.der",
         R"(, "aki": false, "entries": [{"serial": 8193, "date": ")" + Day(-20) + R"("}])", 1, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        evidence() = HxUtil::CCab();
        HxPKI::IChainLink& link = Last(Check({c.cert}, {Forge("accept" + std::to_string(n++) + ".crl", c.fields)}));
        EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(link), c.status);
        EXPECT_EQ(ErrorCodes(link), c.errors);
    }
}

// Under the chain model a CA's reference time is the issued certificate's date of generation;
// one that cannot be read ends that link's check as Trouble, and the chain's next link is
// still checked.
TEST_F(CrlChecker, AnUnreadableGenerationDateEndsOnlyItsLinksCheck) {
    Shell("cd " + Quote(PKI().File("ca.pem").parent_path().string()) +
          " && openssl req -new -newkey rsa:2048 -nodes -keyout badgen.key -subj '/CN=Bad Generation Date'"
          " -out badgen.csr 2>/dev/null && printf '1.3.36.8.3.1=DER:04:01:00\\n' > badgen.ext"
          " && openssl x509 -req -in badgen.csr -CA ca.pem -CAkey ca.key -set_serial 0x2002 -days 3000"
          " -extfile badgen.ext -outform DER -out badgen.der 2>/dev/null");
    Section("Orvane_Validation").PutInt("ValidityModel", 1);
    HxPKI::CertChainImpl& chain = Check({"good", "badgen.der"}, {Der("ca.crl.der")});
    auto middle = chain.LinksBegin();
    ++middle;
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(*middle), 3);
    EXPECT_EQ(ErrorCodes(*middle), std::vector<int32_t>{-1});
    EXPECT_EQ(HxPKI::SPIUtils::GetIFaceID(Last(chain)), "Orvane_CRLRevChecker");
    EXPECT_EQ(Reason(Last(chain)), static_cast<int32_t>(HxCrypt::kNotRevoked));
}

} // namespace
