// The OCSP checker over responses carried as evidence: responses of `openssl ocsp -index`
// (good, revoked with a reason, unknown) decide their certificates; forged responses for the
// judgement's rules (status, archive cutoff, certHash); a responder's no-check value, read as
// NULL; the time window as one table; who may
// answer for an issuer; policies matched by whole arcs; and the session's times kept as a
// stack.  Responders are validated through the stand-in of HxPKI::Verify
// (tests/support/RevocationVerifyDouble.cpp), their own revocation by the CRL checker.
#include "OCSPCheckSupport.h"
#include "RevocationTestSupport.h"

#include <HxPKI/CertSources.h>
#include <HxPKI/Providers/OCSPRevChecker.h>

#include <HxCrypt/Keys/AlgorithmIDParams.h>

#include <filesystem>
#include <memory>

using namespace pkitest;
using namespace revtest;
using HxCrypt::OCSPRevChecker;

namespace {

// Takes the first 14 characters, year down to second, and puts its own Z after them, so whatever
// ToBytes writes behind the seconds is dropped. The result has the form of "20200101000000Z",
// which serves both the forged responses' date fields and comparisons as text.
std::string Text(const HxUtil::CTime& t) {
    const HxUtil::CMemBlob g = t.ToBytes(24);
    return std::string(reinterpret_cast<const char*>(g.Data()), 14) + "Z";
}

// The OCSP transport of http addresses as a responder on the spot: keeps the request in the
// PKI's folder as signed.req and answers with `openssl ocsp -index`.
struct OpensslResponder : HxUtil::CBase, HxPKI::ITransport {
    // A factory of the shape RegisterTransport takes; its two strings are unused, since the answer
    // depends on the PKI's folder alone.
    static HxPKI::ITransport* Make(const char*, const char*) { return new OpensslResponder(); }
    // The transport holds no state, so a new object does for a copy.
    ITransport* Clone() const override { return new OpensslResponder(); }
    HxUtil::STLBasicString GetScheme() const override { return "http"; }
    HxUtil::STLBasicString GetKind() const override { return "OCSP"; }
    // Answers before it returns: the request is written, openssl reads it from disk, and the
    // response file goes into the output. The address is ignored. A signed.req in the folder is
    // thus the trace that something was sent, which the test of signed requests looks for.
    void Send(HxPKI::Context&, const HxPKI::URL&, const HxUtil::IConstMem& request, Output& output,
              uint32_t) override {
        PKI().Write("signed.req", Bytes(request.Data(), request.Data() + request.Size()));
        // The status comes from the index file and the answer is signed with the delegated
        // responder's key, so the checker has to accept that delegate as well as the status.
        tarv::testing::RunShell("cd " + Quote(PKI().File("ca.pem").parent_path().string()) +
                                " && openssl ocsp -index ocsp-index.txt -rsigner responder.pem -rkey responder.key"
                                " -CA ca.pem -reqin signed.req -respout signed.resp -ndays 5 2>&1");
        output.Put(Der("signed.resp"));
    }
};

// Holds the checker for the tests that call it directly and for Check, which runs it over a whole
// chain. Settings written through Section are read by way of preferences made afterwards, so a
// test writes them before it calls Check or creates its own.
class OcspChecker : public RevocationCheckTest {
protected:
    // The base sets up first, then the checker is made and registered. GoOnline is off, so the
    // carried evidence has to decide; the test of signed requests turns it on again.
    void SetUp() override {
        RevocationCheckTest::SetUp();
        ocsp_ = std::make_unique<OCSPRevChecker>();
        ocsp_->Register();
        Section(OCSPRevChecker::kID).PutBool("GoOnline", false);
        log_ = std::make_unique<HxUtil::Logger>(1024);
        HxUtil::CHolderPtr<HxUtil::ILoggerSink> sink(new HxUtil::ConsoleLoggerSink(false));
        // Set OCSP_TEST_LOG in the environment to get the revocation log on the console; without
        // it no sink is added here.
        if (getenv("OCSP_TEST_LOG")) log_->AddSink(sink);
        HxPKI::SetRevocationLog(log_.get());
    }
    void TearDown() override {
        // The log was handed over as a bare pointer to an object this fixture owns, so it is
        // withdrawn before anything is destroyed.
        HxPKI::SetRevocationLog(nullptr);
        RevocationCheckTest::TearDown();
        ocsp_.reset();
        credentials_.reset(); // after the context, which closes its session with the provider
    }

    // Checks the chain [CA, leaf] with the responses (and the CA's CRL, for the responder) as
    // evidence; answers the leaf's link.
    HxPKI::IChainLink& Check(const std::string& leaf, const std::vector<HxUtil::CMemBlob>& responses) {
        // Replaces the graph of the previous call, and the returned link lives in the graph: read
        // everything needed from one link before calling Check again.
        graph_ = std::make_unique<HxPKI::CertGraphImpl>();
        // The CA goes in first and the leaf last, which is why the first link from the reverse end
        // is the leaf's.
        HxPKI::CertChainImpl& chain = AddChainOf(*graph_, {Der("ca.der"), Der(leaf + ".der")}, {1});
        HxUtil::CCab list, crls;
        // The responses get the keys 0, 1, 2 in the order given. With no responses the list is
        // empty, and an answer can then come only from going online.
        for (size_t n = 0; n < responses.size(); ++n)
            list.PutBinary(static_cast<int>(n), responses[n]);
        crls.PutBinary(0, Der("ca.crl.der"));
        // Starts from empty evidence, so a response of an earlier table row cannot decide the
        // present one.
        evidence() = HxUtil::CCab();
        evidence().PutCab("OCSP", list);
        evidence().PutCab("CRL", crls);
        HxPKI::CertSourceFromSingleCert anchor(Der("ca.der"), 1, "Tests");
        std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
        // The session carries the time the responses are judged at. Begin and end are paired, as
        // an unended session would leave its time in the context for the next check.
        ocsp_->BeginSession(context(), time());
        ocsp_->CheckChain(context(), *prefs, anchor, chain.LinksBegin(), chain.LinksBegin(), chain.LinksEnd(),
                          evidence());
        ocsp_->EndSession(context());
        return *chain.LinksReverseBegin();
    }
    // Reads the keys 0, 1, 2 up to the first one missing. An error that is not a SimpleException
    // has no code to give: it counts as 0, so the number of errors stays right, and it fails the
    // test with its type and, where known, its file and line.
    static std::vector<uint32_t> ErrorCodes(HxPKI::IChainLink& link) {
        std::vector<uint32_t> codes;
        HxUtil::CCab errors = HxPKI::SPIUtils::GetErrors(link);
        for (int i = 0; errors.KnownKey(i); ++i) {
            auto* e = static_cast<HxUtil::ChainedException*>(errors.GetCustom(i)->Get());
            auto* simple = dynamic_cast<const HxUtil::SimpleException*>(e);
            codes.push_back(simple ? simple->Code() : 0);
            if (!simple) {
                auto* err = dynamic_cast<const HxUtil::CErr*>(e);
                ADD_FAILURE() << "error from " << (err && err->File() ? err->File() : "?") << ":"
                              << (err ? err->Line() : 0) << " " << typeid(*e).name();
            }
        }
        return codes;
    }
    // Writes one response for the leaf, signed by the delegated responder and current from
    // yesterday for a week. The text of single lands inside the one response entry, after
    // next_update, and extra lands after the responses list, at the top level; each must therefore
    // start with a comma unless it is empty. A date repeated in single relies on the later value
    // replacing the earlier. Returns the name, so that a call fits inside Der().
    std::string Forge(const std::string& name, const std::string& leaf, const std::string& single,
                      const std::string& extra) {
        PKI().Forge("ocsp",
                    R"({"signer": ")" + PKI().Path("responder.pem") + R"(", "key": ")" + PKI().Path("responder.key") +
                        R"(", "produced_at": ")" + Day(-1) + R"(", "certs": [")" + PKI().Path("responder.pem") +
                        R"("], "responses": [{"cert": ")" + PKI().Path(leaf + ".pem") + R"(", "issuer": ")" +
                        PKI().Path("ca.pem") + R"(", "this_update": ")" + Day(-1) + R"(", "next_update": ")" +
                        Day(6) + "\"" + single + "}]" + extra + "}",
                    name);
        return name;
    }

    // Owned here while the library holds a bare pointer to it between SetUp and TearDown.
    std::unique_ptr<HxUtil::Logger> log_;
    std::unique_ptr<OCSPRevChecker> ocsp_;
    // Null except in the tests that need a credential to sign with.
    std::unique_ptr<FakeCredProvider> credentials_;
};

TEST_F(OcspChecker, OpensslResponsesCarriedWithTheSignatureDecide) {
    // The leaf called other is the one the index does not know: an "unknown" answer must read 3
    // and never pass for the 0 of a good one.
    struct Case {
        const char* leaf;
        int32_t status;
        int32_t reason; // -2: none written
    } cases[] = {{"good", 0, -2}, {"revoked", 1, 1}, {"other", 3, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaf);
        HxPKI::IChainLink& link = Check(c.leaf, {OpensslResponse(c.leaf)});
        EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(link), c.status) << ErrorCodes(link).size();
        // 1 is the source of a result that came from carried evidence; the same check answered
        // online reads 3 in the test of signed requests.
        EXPECT_EQ(HxPKI::SPIUtils::GetResultSource(link), 1);
        EXPECT_EQ(HxPKI::SPIUtils::GetIFaceID(link), "Orvane_OCSPRevChecker");
        HxUtil::CCab record = HxPKI::SPIUtils::GetResultCab(link.GetResults());
        EXPECT_EQ(RecordText(record, "ProtocolID"), "OCSP");
        // -2 stands for a missing key, so a reason that should not be there fails the same
        // comparison as a wrong one.
        EXPECT_EQ(record.KnownKey("RevocationReason") ? record.GetInt("RevocationReason") : -2, c.reason);
        const HxUtil::CMemBlob signer = record.GetBinary("Signer"); // UTF-8
        // The blob has a size and no promised terminator, so the string is built from both.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(signer.Data()), signer.Size()),
                  "cn=Test OCSP Responder, o=Revocation Tests");
        EXPECT_TRUE(HxPKI::SPIUtils::GetValidTo(link).has_value());
        EXPECT_NE(link.RevocationSessionsBegin(), link.RevocationSessionsEnd()) << "the responder's validation";
    }
}

TEST_F(OcspChecker, JudgementRulesAsOneTable) {
    // With the certHash required, the rows on the archive cutoff and on expiry carry the right one
    // too; otherwise its absence could be what decided them.
    Section("Orvane_OCSPRevChecker").PutBool("RequireOCSPCertHash", true);
    // Left open in the middle of the JSON: a row appends the hex value and then closes the string,
    // the object and the list. The cutoff row closes them and goes on with a further field.
    const std::string hash = "\"extensions\": [{\"oid\": \"1.3.36.8.3.13\", \"value_hex\": \"";
    // certHash of the good leaf, SHA-1 (from openssl).
    const std::string digest =
        tarv::testing::RunShell("openssl dgst -sha1 -r " + tarv::testing::ShellQuote(PKI().Path("good.der"))).substr(0, 40);
    const std::string goodHash = "3021300906052b0e03021a05000414" + digest;
    // The same prefix and the same 40 hex digits of digest as the good value, so that row fails on
    // the digest and not on the form.
    const std::string otherHash = "3021300906052b0e03021a0500041400112233445566778899aabbccddeeff00112233";
    // The cutoff row expects 2 with an empty error list: such a response leaves the certificate
    // undecided without being reported as an error. The other refusals read 3 and name their code.
    struct Case {
        const char* name;
        std::string file;
        int32_t status;
        std::vector<uint32_t> errors;
    } cases[] = {
        {"with its certHash", Forge("j-hash.der", "good", "", ", " + hash + goodHash + "\"}]"), 0, {}},
        {"without certHash", Forge("j-nohash.der", "good", "", ""), 3, {0x22000051}},
        {"another certHash", Forge("j-otherhash.der", "good", "", ", " + hash + otherHash + "\"}]"), 3, {0x22000052}},
        {"an archive cutoff after the certificate's end",
         Forge("j-cutoff.der", "good", "", ", " + hash + goodHash + R"("}], "archive_cutoff": "20491231000000Z")"), 2, {}},
        {"expired",
         Forge("j-old.der", "good", R"(, "this_update": "20200101000000Z", "next_update": "20200102000000Z")",
               ", " + hash + goodHash + "\"}]"),
         3, {0x22000032}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HxPKI::IChainLink& link = Check("good", {Der(c.file)});
        EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(link), c.status);
        // Compares the whole list, so a second error beside the expected one fails as well.
        EXPECT_EQ(ErrorCodes(link), c.errors);
    }
}

// A delegated responder marked no-check answers for the good leaf without its own revocation
// being asked; one whose no-check value is not NULL is refused for that reading.
TEST_F(OcspChecker, ANoCheckValueThatIsNotNullRefusesTheResponder) {
    using tarv::testing::RunShell;
    using tarv::testing::ShellQuote;
    const std::string dir = ShellQuote(PKI().File("ca.pem").parent_path().string());
    // 05:00 is the DER encoding of NULL; 05:01:00 keeps the tag but has one byte of content. The
    // two responders differ in nothing else but their names.
    struct Case {
        const char* name;
        const char* value;
        int32_t status;
        size_t errors;
    } cases[] = {{"nocheck-null", "DER:05:00", 0, 0}, {"nocheck-bad", "DER:05:01:00", 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string n = c.name;
        // One chain of steps, each run only if the one before succeeded: the extension file, a key
        // and request, the CA's certificate for them, an OCSP request for the good leaf, and the
        // answer signed by the new responder. The no-check extension is written by its number so
        // that its value can be given as raw DER. The doubled backslashes reach printf, which
        // turns them into line ends.
        RunShell("cd " + dir + " && printf '[ x ]\\nbasicConstraints = CA:false\\nkeyUsage = critical, "
                 "digitalSignature\\nextendedKeyUsage = OCSPSigning\\n1.3.6.1.5.5.7.48.1.5 = " +
                 c.value + "\\nauthorityKeyIdentifier = keyid\\n' > " + n + ".ext" +
                 " && openssl req -new -newkey rsa:2048 -nodes -keyout " + n + ".key -subj '/CN=" + n +
                 "' -out " + n + ".csr 2>/dev/null && openssl ca -batch -config ca.cnf -extfile " + n +
                 ".ext -extensions x -in " + n + ".csr -out " + n + ".pem -notext 2>/dev/null" +
                 " && openssl ocsp -issuer ca.pem -cert good.pem -no_nonce -reqout " + n + ".req" +
                 " && openssl ocsp -index ocsp-index.txt -rsigner " + n + ".pem -rkey " + n +
                 ".key -CA ca.pem -reqin " + n + ".req -respout " + n + ".resp -ndays 5 >/dev/null 2>&1");
        HxPKI::IChainLink& link = Check("good", {Der(n + ".resp")});
        EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(link), c.status);
        EXPECT_EQ(ErrorCodes(link).size(), c.errors);
    }
}

TEST_F(OcspChecker, TimeWindowAsOneTable) {
    const HxCrypt::CCert leaf = Cert("good");
    const HxUtil::CTime notAfter = leaf.getNotAfter(), notBefore = leaf.getNotBefore();
    // The two settings below in seconds: a MaxClockSkew of 5 minutes is S = 300, and a
    // ResponseFreshness of 14400 minutes is F = 864000, ten days.
    const int64_t S = 300, F = 10 * 86400;
    Section("Orvane_OCSPRevChecker").PutInt("MaxClockSkew", 5);
    Section("Orvane_OCSPRevChecker").PutInt("ResponseFreshness", 14400);
    // Forges a response with the given dates in place of those Forge writes. For a null nextUpdate
    // the field is written empty, so that the default of six days ahead does not stand and
    // freshness is what limits the response.
    const auto single = [&](const std::string& name, const HxUtil::CTime& thisUpdate,
                            const HxUtil::CTime* nextUpdate) {
        std::string fields = R"(, "this_update": ")" + Text(thisUpdate) + "\"";
        fields += nextUpdate ? R"(, "next_update": ")" + Text(*nextUpdate) + "\"" : std::string(R"(, "next_update": "")");
        return HxCrypt::OCSPResponse(Der(Forge(name, "good", fields, "")));
    };
    const HxUtil::CTime day = At(Day(0));
    const HxUtil::CTime next = HxCrypt::AddSeconds(day, 86400);
    // 600 seconds before the certificate begins, so that early + 2S falls exactly on notBefore.
    const HxUtil::CTime early = HxCrypt::AddSeconds(notBefore, -2 * S);
    // Most rows sit on a limit or one second off it. T is the session time plus S: a session at
    // nextUpdate + 300 puts T at nextUpdate + 600, still accepted, and one second more is refused.
    // The other limits exclude their end: a certificate beginning exactly at nextUpdate + 2S is
    // refused, and a response is stale at thisUpdate + 864000 but not at 863999.
    struct Case {
        const char* name;
        HxCrypt::OCSPResponse response;
        HxUtil::CTime session;
        bool ignoreDates;
        bool expected;
    } cases[] = {
        {"thisUpdate at notAfter + S", single("w1.der", HxCrypt::AddSeconds(notAfter, S), nullptr),
         HxCrypt::AddSeconds(notAfter, -10), false, true},
        {"thisUpdate a second later", single("w2.der", HxCrypt::AddSeconds(notAfter, S + 1), nullptr),
         HxCrypt::AddSeconds(notAfter, -10), false, false},
        {"T at nextUpdate + 2S", single("w3.der", day, &next), HxCrypt::AddSeconds(next, S), false, true},
        {"T a second after it", single("w4.der", day, &next), HxCrypt::AddSeconds(next, S + 1), false, false},
        {"notBefore at nextUpdate + 2S", single("w5.der", HxCrypt::AddSeconds(early, -86400), &early),
         HxCrypt::AddSeconds(early, -100), false, false},
        {"session time at thisUpdate + F: stale", single("w6.der", day, nullptr), HxCrypt::AddSeconds(day, F), false, false},
        {"a second before it", single("w7.der", day, nullptr), HxCrypt::AddSeconds(day, F - 1), false, true},
        {"session time before thisUpdate", single("w8.der", day, nullptr), HxCrypt::AddSeconds(day, -100), false, true},
        {"dates ignored", single("w9.der", day, nullptr), HxCrypt::AddSeconds(day, 10 * F), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written for every row, false included, and before the preferences are created.
        Section("Orvane_OCSPRevChecker").PutBool("IgnoreValidityDates", c.ignoreDates);
        std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
        // A session of the row's own, outside the context, so the time check runs without a chain
        // or BeginSession.
        const HxCrypt::OCSPSession session(c.session);
        EXPECT_EQ(ocsp_->CheckResponseTime(*c.response.getBasicResponse()->responsesBegin(), session, leaf, *prefs),
                  c.expected);
    }
}

TEST_F(OcspChecker, WhoMayAnswerForAnIssuer) {
    // The identifier names the issuer by hashes of its name and key, so the CA certificate itself
    // is not handed to the call below.
    const HxCrypt::OCSPCertID id =
        HxCrypt::OCSPCertID::create(Cert("good"), Cert("ca"), HxCrypt::CAlgorithmID(HxCrypt::SHA1Params()));
    // The first record is left at its defaults, the second is marked as the configured address.
    // The expected answers are the same for both: being configured does not let an unrelated
    // certificate answer.
    const HxCrypt::OCSPResponderRecord nothing, configured{1, ""};
    struct Case {
        const char* name;
        const char* responder;
        const HxCrypt::OCSPResponderRecord* record;
        bool expected;
    } cases[] = {
        {"the CA itself", "ca", &nothing, true},
        {"a delegate of the CA", "responder", &nothing, true},
        {"another certificate", "server", &nothing, false},
        {"the configured address: the CA", "ca", &configured, true},
        {"the configured address: a delegate", "responder", &configured, true},
        {"the configured address: anybody else", "server", &configured, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ocsp_->IsAuthorizedResponder(context(), Cert(c.responder), id, *c.record), c.expected);
    }
}

TEST_F(OcspChecker, PoliciesMatchByWholeArcs) {
    Mint mint;
    const HxCrypt::CCert deeper(mint.Make("deep", "/CN=Deep", "", "certificatePolicies=1.2.3.4"));
    const HxCrypt::CCert other(mint.Make("other", "/CN=Other", "", "certificatePolicies=1.2.33"));
    const HxCrypt::COID wanted = HxCrypt::COID::fromDotted("1.2.3");
    EXPECT_TRUE(HxCrypt::CertificateHasPolicy(deeper, wanted));
    EXPECT_FALSE(HxCrypt::CertificateHasPolicy(other, wanted));
    EXPECT_TRUE(HxCrypt::CertificateHasPolicy(other, HxCrypt::COID::fromDotted("1.2.33")));
}

TEST_F(OcspChecker, NestedSessionsKeepTheirOwnTimes) {
    // The inner time is the earlier one, so a session that merely kept the latest time would fail.
    const HxUtil::CTime outer = At("20260101000000Z"), inner = At("20200101000000Z");
    ocsp_->BeginSession(context(), outer);
    ocsp_->BeginSession(context(), inner);
    // Taken while the inner session is open and used again after it ends: both levels share one
    // session object, and ending the inner one restores the outer time in it.
    auto* session = context().Find<HxCrypt::OCSPSession>(OCSPRevChecker::kID);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(Text(session->SessionTime()), "20200101000000Z");
    ocsp_->EndSession(context());
    EXPECT_EQ(Text(session->SessionTime()), "20260101000000Z") << "the outer chain keeps its time";
    ocsp_->EndSession(context());
    // The last EndSession removes the object from the context, so the pointer found above must not
    // be used from here on.
    EXPECT_EQ(context().GetSession(OCSPRevChecker::kID), nullptr);
}

TEST_F(OcspChecker, SignedRequestsCarryTheCredentialsNameAndChain) {
    Section(OCSPRevChecker::kID).PutBool("GoOnline", true);
    Section(OCSPRevChecker::kID).PutBool("SignRequest", true);
    // Must be registered before the first Check, which has no evidence and so looks for a
    // transport for the responder's address.
    HxPKI::RegisterTransport("http", "OCSP", &OpensslResponder::Make);
    // No credential to sign with: nothing is sent.
    std::filesystem::remove(PKI().File("signed.req"));
    HxPKI::IChainLink& unsigned_ = Check("good", {});
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(unsigned_), HxPKI::kRevTrouble);
    // This one code and no other: the check stops at the missing credential and does not fall back
    // to an unsigned request.
    EXPECT_EQ(ErrorCodes(unsigned_), std::vector<uint32_t>{0x22000058});
    EXPECT_FALSE(std::filesystem::exists(PKI().File("signed.req")));

    // The good leaf's key as a credential: the request names it, carries its certificate and
    // is signed with its key, SHA-1 with RSA (checked with python3-cryptography).
    credentials_ = std::make_unique<FakeCredProvider>("Orvane_FileCredentialProvider");
    // Key and certificate belong to the same leaf; the signature is later verified with the key of
    // the certificate the request carries.
    const Bytes key = PKI().KeyDER("good");
    credentials_->SetKey(HxUtil::CMemBlob(key.data(), static_cast<uint32_t>(key.size())));
    pkitest::FakeCredential& credential = credentials_->AddCredential(Der("good.der"));
    credentials_->Register();
    host_ = std::make_unique<HostObjects>(); // a context that sees the provider
    // Logged out, and nobody to log it in: the check ends there.
    HxPKI::IChainLink& loggedOut = Check("good", {});
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(loggedOut), HxPKI::kRevTrouble);
    EXPECT_FALSE(std::filesystem::exists(PKI().File("signed.req")));
    // The one change between the refused check and the next, so it is the login that lets the
    // request be signed and sent.
    credential.state = HxPKI::kLoggedIn;
    HxPKI::IChainLink& link = Check("good", {});
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(link), HxPKI::kRevValid) << ErrorCodes(link).size();
    EXPECT_EQ(HxPKI::SPIUtils::GetResultSource(link), 3);
    const std::string text =
        tarv::testing::RunShell("openssl ocsp -reqin " + Quote(PKI().Path("signed.req")) + " -req_text");
    EXPECT_NE(text.find("Requestor Name: DirName:CN = Good Leaf, O = Revocation Tests"), std::string::npos) << text;
    EXPECT_NE(text.find("OCSP Nonce"), std::string::npos) << text;
    EXPECT_NE(text.find("Subject: CN=Good Leaf, O=Revocation Tests"), std::string::npos) << text;
    // Verifies the signature over the encoded tbsRequest with the first certificate carried, which
    // must therefore be the signer's. Errors of python are folded into the output, so any failure
    // shows up in the comparison below. SHA-256 would verify too, but prints another name and
    // fails there.
    const std::string verified = tarv::testing::RunShell(
        std::string(kPython) + " -c " +
        Quote("import sys\n"
              "from asn1crypto import ocsp\n"
              "from cryptography import x509\n"
              "from cryptography.hazmat.primitives import hashes\n"
              "from cryptography.hazmat.primitives.asymmetric import padding\n"
              "r = ocsp.OCSPRequest.load(open(sys.argv[1], 'rb').read())\n"
              "s = r['optional_signature']\n"
              "c = x509.load_der_x509_certificate(s['certs'][0].dump())\n"
              "a = s['signature_algorithm']['algorithm'].native\n"
              "h = {'sha1_rsa': hashes.SHA1(), 'sha256_rsa': hashes.SHA256()}[a]\n"
              "c.public_key().verify(s['signature'].native, r['tbs_request'].dump(), padding.PKCS1v15(), h)\n"
              "print(a)\n") +
        " " + Quote(PKI().Path("signed.req")) + " 2>&1");
    EXPECT_EQ(verified, "sha1_rsa\n");
}

// A credential that needs a login still signs requests without a prompt when what holds it
// (its file, token, account) is logged in: chosen before an earlier one that is not, and an
// authorization its session holds ends after asking.  A session logged out, needing a login,
// or failing to say leaves the credential not ready, so the first credential is taken.
TEST_F(OcspChecker, ACredentialIsReadyWhenItsSessionIsLoggedIn) {
    credentials_ = std::make_unique<FakeCredProvider>("Orvane_FileCredentialProvider");
    // Added first, so it is the one taken when no credential is ready.
    FakeCredential& locked = credentials_->AddCredential(Der("revoked.der"));
    FakeCredential& held = credentials_->AddCredential(Der("good.der"));
    credentials_->Register();
    host_ = std::make_unique<HostObjects>();
    std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
    // The last row pairs a logged-in state with a session that fails when asked: the failure has
    // to win over the state. In the second row the authorization was held for the operation, and
    // asking about it must release it once.
    struct Case {
        const char* name;
        uint32_t session;
        bool fails;
        FakeCredential* chosen;
        int releases;
    } const cases[] = {{"session logged in", HxPKI::kLoggedIn, false, &held, 0},
                       {"session logged in for the operation", HxPKI::kLoggedInAuthorized, false, &held, 1},
                       {"session logged out", HxPKI::kLoggedOut, false, &locked, 0},
                       {"session needs a password", HxPKI::kNeedsPassword, false, &locked, 0},
                       {"the session cannot say", HxPKI::kLoggedIn, true, &locked, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both credentials are reused by every row, so states and counters are set afresh each
        // time. Neither is ready by its own state, which leaves the session of held as the only
        // thing that can make it so.
        locked.state = HxPKI::kLoggedOut;
        held.state = HxPKI::kNeedsPassword;
        held.sessionState = c.session;
        held.sessionFails = c.fails;
        held.releases = locked.releases = 0;
        const std::optional<HxPKI::Credential> chosen =
            HxCrypt::ocsp::ChooseSigningCredential(context(), *prefs);
        // Expected in every row, since a credential that is not ready is still returned for want
        // of a better one.
        ASSERT_TRUE(chosen.has_value());
        // Compares addresses: the choice refers to the provider's own object.
        EXPECT_EQ(&chosen->Object(), c.chosen);
        EXPECT_EQ(held.releases, c.releases);
        EXPECT_EQ(locked.releases, 0);
    }
}

} // namespace
