// The revocation checkers online: chains built and checked through the PKI services, the OCSP
// and CRL requests carried by the HTTP and LDAP transports to peers on 127.0.0.1 (the python3
// HTTP peer, which also answers OCSP requests with `openssl ocsp -index`; openssl s_server;
// slapd).  The PKI's certificates name the peers' ports.  What is fetched lands in the
// evidence, and a rerun with the peers stopped decides from it.
#include "ProviderTestSupport.h"

#include "ChainBuilder.h"

#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Providers/CRLRevChecker.h>
#include <HxPKI/Providers/OCSPRevChecker.h>
#include <HxPKI/SPIUtils.h>
#include <HxPKI/Services.h>

#include <HxCrypt/TSP/TimeOffset.h>

#include <HostTestNet.h>
#include <HostTestUser.h>
#include <Jq_PrefsImpl.h>

#include <memory>

using namespace providertest;
namespace net = tarv::host::net;

namespace {

// The loopback ports that the PKI's certificates and the peers have to agree on. They are fixed
// before the certificates are issued, because PKI() passes them to the constructor that writes
// them in.
struct Ports {
    int http, ocsp, ldap;
};

// Draws the ports on the first call and returns the same ones for the rest of the process, so a
// peer started in a later test still listens where the leaves point. A draw that repeats an
// earlier one is made again: if http is 5000 and the draw for ocsp also gives 5000, the loop asks
// for another.
const Ports& ThePorts() {
    static const Ports ports = [] {
        Ports p{tarv::testing::FreePort(), 0, 0};
        do p.ocsp = tarv::testing::FreePort(); while (p.ocsp == p.http);
        do p.ldap = tarv::testing::FreePort(); while (p.ldap == p.http || p.ldap == p.ocsp);
        return p;
    }();
    return ports;
}

// Leaves with http://127.0.0.1:<http>/ca.crl and http://127.0.0.1:<ocsp>/.
RevocationPKI& PKI() {
    // Built once and shared by all tests of the process, so files a test writes into its folder,
    // such as stale.resp, are still there for the tests after it.
    static RevocationPKI pki(ThePorts().http, ThePorts().ocsp, ThePorts().ldap);
    return pki;
}

// Takes the full file name, extension included; Check adds the ".der" itself.
HxUtil::CMemBlob Der(const std::string& name) {
    const Bytes b = PKI().Read(name);
    return HxUtil::CMemBlob(b.data(), static_cast<uint32_t>(b.size()));
}

// The time offset days from now as 14 digits and a "Z", the form the dates in a Forge
// specification take. Day(-20) moves the clock by -20 * 86400 = -1728000 seconds; the product is
// formed in 64 bits, so a large offset does not overflow an int.
std::string Day(int offset) {
    const HxUtil::CMemBlob g = HxCrypt::AddSeconds(HxUtil::CTime(), int64_t(offset) * 86400).ToBytes(24);
    return std::string(reinterpret_cast<const char*>(g.Data()), 14) + "Z";
}

// The preferences of one provider, created under the root when they are absent. Tests write to the
// returned cabinet and expect the checker to see the change, so it has to stand for the stored
// one. Set values before Check, which creates its PrefContext anew on each call.
HxUtil::CCab Section(const char* name) {
    HxUtil::CCab root(Jq_PrefsRootCab());
    if (!root.KnownKey(name)) root.PutCab(name, HxUtil::CCab());
    return root.GetCab(name);
}

// An HTTP peer on the port the leaves name for OCSP, answering with `openssl ocsp`; signer:
// the PKI's certificate signing the responses.
class OcspPeer : public HttpPeer {
public:
    // The base class has already started the process when the body runs, so the files reach a live
    // peer; they are all in place once the constructor returns, before a test can send a request.
    explicit OcspPeer(const std::string& signer = "responder", const std::string& args = "")
        : HttpPeer(ThePorts().ocsp) {
        // The server pair is there for the test that lets "server" sign in place of "responder".
        for (const char* f : {"ca.pem", "ocsp-index.txt", "responder.pem", "responder.key", "server.pem",
                              "server.key"})
            Put(f, PKI().Read(f));
        // The signer and the extra arguments travel as files, since the command line of an
        // HttpPeer holds just the script and the port.
        Put("ocsp-signer", Bytes(signer.begin(), signer.end()));
        Put("ocsp-args", Bytes(args.begin(), args.end()));
    }
};

// The errors of a link, each with its causes: "crl <code>", "download <code>", "efs <status>",
// "cancel" or the code of any other error in hex, causes after " < ".
std::vector<std::string> Errors(HxUtil::CCab& results) {
    std::vector<std::string> out;
    HxUtil::CCab errors = HxPKI::SPIUtils::GetErrors(results);
    // The errors lie under the keys 0, 1, 2 and so on, so the first missing key ends the list; a
    // link without errors gives an empty vector.
    for (int i = 0; errors.KnownKey(i); ++i) {
        std::string text;
        // Walks from the outermost exception to its root cause. A download failure with code 2
        // caused by 0x3000010c becomes "download 2 < 0x3000010c". The cast is unchecked and relies
        // on each entry holding a ChainedException.
        for (const HxUtil::ChainedException* e = static_cast<HxUtil::ChainedException*>(errors.GetCustom(i)->Get());
             e; e = e->Cause()) {
            if (!text.empty()) text += " < ";
            char buf[32];
            // The specific types are tried before SimpleException, because one that derives from
            // it would otherwise come out as a bare hex code.
            if (auto* crl = dynamic_cast<const HxCrypt::CRLException*>(e))
                text += "crl " + std::to_string(crl->GetCode());
            else if (auto* download = dynamic_cast<const HxCrypt::CRLDownloadException*>(e))
                text += "download " + std::to_string(download->GetCode());
            else if (auto* efs = dynamic_cast<const Qvkline::EFSErrorException*>(e))
                text += "efs " + std::to_string(efs->HTTPStatus());
            else if (dynamic_cast<const HxPKI::CancelException*>(e))
                text += "cancel";
            else if (auto* simple = dynamic_cast<const HxUtil::SimpleException*>(e))
                text += (std::snprintf(buf, sizeof buf, "0x%08x", simple->Code()), buf);
            else
                text += typeid(*e).name();
        }
        out.push_back(text);
    }
    return out;
}
std::vector<std::string> Errors(HxPKI::IChainLink& link) {
    return Errors(link.GetResults());
}
// A chain keeps its own error list, apart from those of its links; the cancel test finds different
// texts in the two.
std::vector<std::string> Errors(HxPKI::ICertChain& chain) {
    return Errors(chain.GetResults());
}

// Runs revocation checks on leaves of the shared PKI. A test picks a checker with UseOCSP or
// UseCRL, starts its peers, sets preferences and calls Check, then reads the link, status, failure
// and evidence. The evidence lives through the whole test unless the test empties it, which is how
// a rerun can decide without a peer. Context and graph are replaced by each Check, so links and
// chains obtained earlier die with them.
class OnlineRevocation : public ProviderTest {
protected:
    void SetUp() override {
        // Has to come first: it terminates and initializes the library, and the registrations
        // below are meant for the instance the test runs on.
        ProviderTest::SetUp();
        Qvkline::RegisterHTTPTransports();
        Qvkline::RegisterLDAPTransports();
        Qvkline::SetHTTPCredentialServices({});
        builder_ = std::make_unique<HxCrypt::ChainBuilder>();
        builder_->Register();
        evidence_ = std::make_unique<HxUtil::CCab>();
        // Any value of the variable, even an empty one, turns the log on, since only its presence
        // is tested.
        if (getenv("REVOCATION_TEST_LOG")) {
            log_ = std::make_unique<HxUtil::Logger>(1024);
            HxUtil::CHolderPtr<HxUtil::ILoggerSink> sink(new HxUtil::ConsoleLoggerSink(false));
            log_->AddSink(sink);
            HxPKI::SetRevocationLog(log_.get());
        }
        PKI(); // made before the time of the checks
    }
    // The graph goes before the context it was built with. The checkers and the builder go last,
    // after ProviderTest::TearDown has terminated the library they were registered with.
    void TearDown() override {
        graph_.reset();
        context_.reset();
        evidence_.reset();
        // The library was given a bare pointer to the log, so it is cleared before the log is
        // destroyed. This runs whether or not SetUp made a log.
        HxPKI::SetRevocationLog(nullptr);
        log_.reset();
        ProviderTest::TearDown();
        ocsp_.reset();
        crl_.reset();
        builder_.reset();
    }
    // SetUp registers neither checker, so a test chooses the one whose answers it wants to judge.
    // Call this before Check.
    void UseOCSP() {
        ocsp_ = std::make_unique<HxCrypt::OCSPRevChecker>();
        ocsp_->Register();
    }
    // With this checker alone, the OCSP address in a leaf plays no part in the result, which has
    // to come from a CRL.
    void UseCRL() {
        crl_ = std::make_unique<HxCrypt::CRLRevChecker>();
        crl_->Register();
    }

    // Builds, validates and checks the leaf's graph with the evidence; the leaf's link of the
    // trusted chain.  A failure of the check is kept in failure.
    HxPKI::IChainLink& Check(const std::string& leaf) {
        // The old graph is released before its context is replaced in the next line.
        graph_.reset();
        context_ = std::make_unique<HxPKI::Context>();
        // The test CA is the one anchor, so a chain counts as trusted only if it ends there.
        HxPKI::CertSourceFromSingleCert anchor(Der("ca.der"), 1, "Tests");
        // Judges at a moment 60 seconds ahead, so a certificate issued just now, or an answer
        // produced during the check, does not lie in the future of that time.
        const HxUtil::CTime time = HxCrypt::AddSeconds(HxUtil::CTime(), 60);
        graph_.reset(HxPKI::Services::BuildCertGraph(*context_, HxCrypt::CCert(Der(leaf + ".der")), anchor));
        std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
        HxPKI::Services::ValidateGraph(*context_, *prefs, *graph_, anchor, time);
        auto chain = HxPKI::GetPathValidAndTrustedChains(*graph_);
        EXPECT_FALSE(chain == HxPKI::GetPathValidAndTrustedChainsEnd(*graph_)) << leaf;
        // A throwing check must not end the test, as the errors it left on link and chain are
        // still to be read. status is assigned only when the call returns; after a throw it keeps
        // its former value.
        failure = CatchAll([&] {
            status = HxPKI::Services::CheckGraphRevocation(*context_, *prefs, anchor, *graph_, time, evidence());
        });
        // Points into graph_ without owning anything, so it is good until the next Check or
        // TearDown.
        chain_ = &*chain;
        // The leaf's link is the last of the chain, hence the first one in reverse.
        return *chain->LinksReverseBegin();
    }
    // Only for use after a Check, since the pointer is null until then.
    HxPKI::ICertChain& chain() { return *chain_; }
    static HxUtil::CCab Record(HxPKI::IChainLink& link) {
        return HxPKI::SPIUtils::GetResultCab(link.GetResults());
    }
    // A missing key gives the same empty string as an empty value, so comparing with the expected
    // text fails in either case without reading an absent entry.
    static std::string Text(const HxUtil::CCab& record, const char* key) {
        if (!record.KnownKey(key)) return "";
        const HxUtil::CMemBlob b = record.GetBinary(key);
        return std::string(reinterpret_cast<const char*>(b.Data()), b.Size());
    }
    HxUtil::CCab& evidence() { return *evidence_; }
    // Counts what was kept under "OCSP" or "CRL". The section may not exist when nothing was kept,
    // and that counts as 0.
    size_t EvidenceCount(const char* kind) {
        return evidence().KnownKey(kind) ? evidence().GetCab(kind).NumKeys() : 0;
    }
    // The URLDP preference: a location consulted first.
    static void AlwaysConsult(const std::string& url) {
        // The location sits under a single key, so a second call replaces the first. Tests remove
        // "URLDP" again when a later check must not use it.
        HxUtil::CCab dp;
        dp.PutBool("AlwaysConsult", true);
        dp.PutString("URL", url.c_str());
        Section(HxCrypt::CRLRevChecker::kID).PutCab("URLDP", dp);
    }
    std::string HttpBase() const { return "http://127.0.0.1:" + std::to_string(ThePorts().http); }

    // Starts at a value no test expects, so a check that never returned is not taken for status 0.
    int32_t status = -1;
    Caught failure;

private:
    std::unique_ptr<HxCrypt::ChainBuilder> builder_;
    std::unique_ptr<HxUtil::CCab> evidence_;
    std::unique_ptr<HxUtil::Logger> log_;
    std::unique_ptr<HxCrypt::OCSPRevChecker> ocsp_;
    std::unique_ptr<HxCrypt::CRLRevChecker> crl_;
    std::unique_ptr<HxPKI::Context> context_;
    std::unique_ptr<HxPKI::ICertGraph> graph_;
    HxPKI::ICertChain* chain_ = nullptr;
};

TEST_F(OnlineRevocation, OcspAnswersOfTheResponderDecideAndStayInTheEvidence) {
    UseOCSP();
    // The revocation date of the revoked leaf as the CA's database has it: the third field of
    // its line, "YYMMDDHHMMSSZ,keyCompromise".
    const Bytes index = PKI().Read("ocsp-index.txt");
    const std::string text(index.begin(), index.end());
    // Finds the subject, then searches backwards for the "R" that opens its line. From line + 2
    // the next tab ends the second field, and the 12 digits behind it are the date:
    // "250102030405Z" would give "20250102030405".
    const size_t line = text.rfind("R\t", text.find("CN=Revoked Leaf"));
    const std::string revokedAt = "20" + text.substr(text.find('\t', line + 2) + 1, 12);
    struct Case {
        const char* leaf;
        int32_t status;
        int32_t reason; // -2: none
    } cases[] = {{"good", 0, -2}, {"revoked", 1, 1}, {"other", 3, -2}};
    {
        // The peer lives only in this block, so the rerun below finds nobody on the port.
        OcspPeer responder;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.leaf);
            // The evidence is not emptied between the leaves, so their three answers add up.
            HxPKI::IChainLink& link = Check(c.leaf);
            EXPECT_EQ(failure.what, "");
            EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(link), c.status) << testing::PrintToString(Errors(link));
            EXPECT_EQ(status, c.status) << "the chain's status";
            EXPECT_EQ(HxPKI::SPIUtils::GetResultSource(link), 3);
            EXPECT_EQ(HxPKI::SPIUtils::GetIFaceID(link), HxCrypt::OCSPRevChecker::kID);
            const HxUtil::CCab record = Record(link);
            EXPECT_EQ(record.KnownKey("RevocationReason") ? record.GetInt("RevocationReason") : -2, c.reason);
            // For status 3 neither the signer nor the validity times are compared.
            if (c.status == 3) continue;
            EXPECT_EQ(Text(record, "Signer"), "cn=Test OCSP Responder, o=Revocation Tests");
            // ASSERT and not EXPECT, because both optionals are dereferenced below.
            ASSERT_TRUE(HxPKI::SPIUtils::GetValidFrom(link).has_value());
            ASSERT_TRUE(HxPKI::SPIUtils::GetValidTo(link).has_value());
            EXPECT_LT(*HxPKI::SPIUtils::GetValidFrom(link), *HxPKI::SPIUtils::GetValidTo(link));
            if (c.status == 1) {
                EXPECT_EQ(Text(record, "RevocationTime").substr(0, 14), revokedAt);
            }
        }
        // Read while the responder exists, as the log lies in the scratch folder it owns.
        const std::string log = responder.Requests();
        EXPECT_NE(log.find("POST / [") , std::string::npos) << log;
        EXPECT_NE(log.find("Content-Type: application/ocsp-request"), std::string::npos) << log;
    }
    // Each response judged was kept, and decides again with the responder gone.
    EXPECT_EQ(EvidenceCount("OCSP"), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("rerun ") + c.leaf);
        HxPKI::IChainLink& link = Check(c.leaf);
        EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(link), c.status);
        // Source 1 here against 3 above tells an answer taken from the evidence from one just
        // fetched.
        EXPECT_EQ(HxPKI::SPIUtils::GetResultSource(link), 1);
    }
    // Still three: a rerun decided from the evidence adds no second copy.
    EXPECT_EQ(EvidenceCount("OCSP"), 3u);
}

TEST_F(OnlineRevocation, OcspAnswersThatCannotBeTrusted) {
    UseOCSP();
    // A response without the nonce sent, from a fixed answer at the configured address.
    const std::string dir = PKI().File("ca.pem").parent_path().string();
    // A request made with -no_nonce leads to a response without one. With -ndays 5 the answer
    // stays current for five days, so the missing nonce and not its age is what the check meets.
    tarv::testing::RunShell("cd " + tarv::testing::ShellQuote(dir) +
                            " && openssl ocsp -issuer ca.pem -cert good.pem -no_nonce -reqout stale.req"
                            " && openssl ocsp -index ocsp-index.txt -rsigner responder.pem -rkey responder.key"
                            " -CA ca.pem -reqin stale.req -respout stale.resp -ndays 5 >/dev/null 2>&1");
    // Listens on a port of its own that no leaf names, so only the configured URL leads to it.
    HttpPeer fixed;
    fixed.Put("stale.resp", PKI().Read("stale.resp"));
    Section(HxCrypt::OCSPRevChecker::kID).PutInt("URLToConsult", 1);
    Section(HxCrypt::OCSPRevChecker::kID)
        .PutString("URL", ("http://127.0.0.1:" + std::to_string(fixed.Port()) + "/answer/stale.resp").c_str());
    HxPKI::IChainLink& stripped = Check("good");
    EXPECT_NE(HxPKI::SPIUtils::GetRevStatus(stripped), 0);
    EXPECT_EQ(Errors(stripped), std::vector<std::string>{"0x22000018"});
    EXPECT_EQ(EvidenceCount("OCSP"), 0u);

    // Signed by a certificate the response does not carry and nobody knows.
    Section(HxCrypt::OCSPRevChecker::kID).PutInt("URLToConsult", 0);
    // Listens at the leaf's own address, used again now that URLToConsult is 0. With
    // -resp_no_certs the response leaves out the certificate of its signer, so the checker has
    // nothing to verify the signature with.
    OcspPeer unknown("server", "-resp_no_certs");
    // Replaces the graph, so stripped must not be used from here on.
    HxPKI::IChainLink& nobody = Check("good");
    EXPECT_NE(HxPKI::SPIUtils::GetRevStatus(nobody), 0);
    EXPECT_EQ(Errors(nobody), std::vector<std::string>{"0x22000015"});
    EXPECT_EQ(EvidenceCount("OCSP"), 0u);
}

TEST_F(OnlineRevocation, OcspCancelEndsTheCheck) {
    UseOCSP();
    OcspPeer responder;
    tarv::host::ui::SetStopRequested(true);
    HxPKI::IChainLink& link = Check("good");
    // Reached even though the check throws, because Check catches the failure; otherwise the stop
    // request would stay set for whatever runs next.
    tarv::host::ui::SetStopRequested(false);
    EXPECT_EQ(failure.code, HxPKI::kErrRevocationCancelled) << failure.what;
    EXPECT_EQ(Errors(link), std::vector<std::string>{"cancel"});
    // The link records the cancel itself, the chain an error of its own with the cancel as cause.
    EXPECT_EQ(Errors(chain()), std::vector<std::string>{"0x21000030 < cancel"});
}

TEST_F(OnlineRevocation, CrlsFromTheDistributionPoint) {
    UseCRL();
    HttpPeer http(ThePorts().http);
    http.Put("ca.crl", PKI().Read("ca.crl.der"));
    for (auto [leaf, expected] : {std::pair{"good", 0}, {"revoked", 1}}) {
        SCOPED_TRACE(leaf);
        // Emptied for each leaf, or the CRL fetched for "good" would decide "revoked" and the
        // source would be 1 instead of 3.
        evidence() = HxUtil::CCab();
        HxPKI::IChainLink& link = Check(leaf);
        EXPECT_EQ(failure.what, "");
        EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(link), expected) << testing::PrintToString(Errors(link));
        EXPECT_EQ(HxPKI::SPIUtils::GetResultSource(link), 3);
        EXPECT_EQ(HxPKI::SPIUtils::GetIFaceID(link), HxCrypt::CRLRevChecker::kID);
        EXPECT_EQ(EvidenceCount("CRL"), 1u);
    }
    EXPECT_NE(http.Requests().find("GET /ca.crl"), std::string::npos);
    // The CRL fetched for the revoked leaf decides the good one too, with the server gone.
    http.Stop();
    // Works because a CRL covers the issuer's certificates and not one leaf, unlike an OCSP answer
    // for a single certificate.
    HxPKI::IChainLink& again = Check("good");
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(again), 0);
    EXPECT_EQ(HxPKI::SPIUtils::GetResultSource(again), 1);
    EXPECT_EQ(EvidenceCount("CRL"), 1u);
}

TEST_F(OnlineRevocation, CrlsThatCannotBeUsedOrFetched) {
    UseCRL();
    // A JSON text left open inside the this_update string; each Forge call below adds its dates
    // and closes it.
    const std::string spec = R"({"issuer": ")" + PKI().Path("ca.pem") + R"(", "key": ")" + PKI().Path("ca.key") +
                             R"(", "this_update": ")";
    // Ran out ten days ago, which is the only thing wrong with it.
    const Bytes stale = PKI().Forge("crl", spec + Day(-20) + R"(", "next_update": ")" + Day(-10) + "\"}", "stale.crl");
    // Current by its dates, from yesterday to ten days ahead, so the refusal must come from its
    // being a delta CRL.
    const Bytes delta =
        PKI().Forge("crl", spec + Day(-1) + R"(", "next_update": ")" + Day(10) + R"(", "delta": 1})", "delta.crl");
    HttpPeer http(ThePorts().http);
    TlsPeer wrongHost(PKI(), "wrong");
    // A good CRL, so the host name is all that stands in the way.
    wrongHost.Put("ca.crl", PKI().Read("ca.crl.der"));
    // Makes the CA behind the peer's certificate known, so that the TLS failure is about the name
    // and not about an unknown issuer.
    net::SetCABundle(PKI().Path("ca.pem"));
    const std::string wrongHostURL = "https://127.0.0.1:" + std::to_string(wrongHost.Port()) + "/ca.crl";
    // The good leaf's own distribution point makes its locations known: failures there and at
    // the location the preferences add are Trouble.
    const std::string notFound = "download 2 < 0x3000010c";
    // One situation and the errors it must leave, in the order the locations are asked: with
    // consult set, its failure comes first and that of the leaf's own distribution point second.
    struct Case {
        const char* name;
        const Bytes* served; // as ca.crl; none: 404
        std::string consult; // URLDP, consulted first
        bool offline;
        std::vector<std::string> errors;
    } cases[] = {
        {"stale", &stale, "", false, {"crl 0"}},
        {"delta", &delta, "", false, {"crl 5"}},
        {"not found", nullptr, "", false, {notFound}},
        {"server error", nullptr, HttpBase() + "/status/500", false, {"download 2 < efs 500", notFound}},
        {"offline", nullptr, "", true, {"download 2 < 0x40000103"}},
        {"wrong host name", nullptr, wrongHostURL, false, {"download 2 < 0x4000010c", notFound}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the file of the case before; removing one that is not there is no error.
        std::filesystem::remove(http.Path("ca.crl"));
        if (c.served) http.Put("ca.crl", *c.served);
        if (!c.consult.empty()) AlwaysConsult(c.consult);
        net::SetOnline(!c.offline);
        evidence() = HxUtil::CCab();
        HxPKI::IChainLink& link = Check("good");
        // The host goes online and the added location is dropped before the next case starts, so
        // no case inherits the setup of another.
        net::SetOnline(true);
        Section(HxCrypt::CRLRevChecker::kID).Remove("URLDP");
        EXPECT_EQ(failure.what, "");
        EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(link), HxPKI::kRevTrouble);
        EXPECT_EQ(Errors(link), c.errors);
        // Holds for the stale and the delta CRL too: they were downloaded, but what cannot be used
        // is not kept.
        EXPECT_EQ(EvidenceCount("CRL"), 0u);
    }
    // A location that does not answer, without a location of the certificate's own: Unknown.
    AlwaysConsult(HttpBase() + "/status/500");
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(Check("responder")), HxPKI::kRevUnknown);
    EXPECT_NE(http.Requests().find("GET /status/500"), std::string::npos);
    net::SetCABundle("");
}

TEST_F(OnlineRevocation, CrlsFromTheDirectory) {
    UseCRL();
    SlapdPeer ldap(PKI(), ThePorts().ldap);
    // By the address of the preferences, and by the issuer's name at the configured server.
    AlwaysConsult(ldap.Base() + "/cn=Test%20Root%20CA,o=Revocation%20Tests");
    // The responder's certificate names no distribution point, so the location can only come from
    // the preferences. The %20 in the URL stands for the blanks in the directory name.
    HxPKI::IChainLink& byURL = Check("responder");
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(byURL), 0) << testing::PrintToString(Errors(byURL));
    EXPECT_EQ(HxPKI::SPIUtils::GetResultSource(byURL), 3);
    Section(HxCrypt::CRLRevChecker::kID).Remove("URLDP");

    // Without this the CRL just fetched would decide the next check, and the missing location
    // would go unnoticed.
    evidence() = HxUtil::CCab();
    HxPKI::IChainLink& none = Check("responder");
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(none), 2) << "no location, no LDAP server";

    // Gives only host and port; the entry to read follows from the issuer's name.
    Section(HxCrypt::CRLRevChecker::kID).PutString("LDAP", ("127.0.0.1:" + std::to_string(ldap.Port())).c_str());
    HxPKI::IChainLink& byName = Check("responder");
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(byName), 0) << testing::PrintToString(Errors(byName));
    EXPECT_EQ(HxPKI::SPIUtils::GetResultSource(byName), 3);
    EXPECT_EQ(EvidenceCount("CRL"), 1u);

    ldap.Stop();
    // The LDAP preference is still set, but the CRL in the evidence is enough and the stopped
    // server is not needed.
    HxPKI::IChainLink& again = Check("responder");
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(again), 0);
    EXPECT_EQ(HxPKI::SPIUtils::GetResultSource(again), 1);
}

} // namespace
