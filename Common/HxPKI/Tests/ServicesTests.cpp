// The chain validation service: graphs without a chain builder, the chain order and names,
// and revocation checking through scripted checkers.
#include "GraphTestSupport.h"

#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/Services.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>

using namespace pkitest;
using namespace HxPKI::SPIUtils;

namespace {

std::string IdOf(HxPKI::ICertChain& c) {
    return HxUtil::ToString(GetChainID(c)).c_str();
}

class Services : public LeafTest {};

// With no chain builder selected, the service makes a graph of one chain whose single link is the
// given certificate. Validation does not throw: it sets trouble flag 1 on the chain and puts no
// VerificationTime on the link.
TEST_F(Services, WithoutAChainBuilderOneLinkAndTroubleOne) {
    HxPKI::Context context(HxPKI::Context::WithMode(HxPKI::Context::EmptyConfiguration(),
                                                    HxPKI::Kind::kCertGraphBuilder, 0));
    const HxCrypt::CCert leaf = Leaf();
    // The source holds the leaf itself with trust flags 4, which is where the link's 4 comes from.
    HxPKI::CertSourceFromSingleCert source(leaf.getEncoded(), 4, "S");
    std::unique_ptr<HxPKI::ICertGraph> graph(
        HxPKI::Services::BuildCertGraph(context, leaf, source));
    ASSERT_EQ(HxUtil::Distance(graph->ChainsBegin(), graph->ChainsEnd()), 1u);
    HxPKI::ICertChain& chain = *graph->ChainsBegin();
    ASSERT_EQ(HxUtil::Distance(chain.LinksBegin(), chain.LinksEnd()), 1u);
    EXPECT_EQ(chain.LinksBegin()->GetKind(), "PKC");
    EXPECT_EQ(GetTrustFlags(*chain.LinksBegin()), 4u);
    EXPECT_FALSE(chain.LinksBegin()->GetResults().KnownKey("TrustSources"));
    std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
    HxPKI::Services::ValidateGraph(context, *prefs, *graph, source, HxUtil::CTime());
    EXPECT_EQ(GetTroubleFlags(chain), 1u);
    EXPECT_FALSE(chain.LinksBegin()->GetResults().KnownKey("VerificationTime"));
    EXPECT_EQ(CodeOf([&] { HxPKI::Services::BuildGraph(context, nullptr, nullptr, source); }),
              0x30000005u);
}

// The shapes read as link count, trusted link and name. t5 has 5 links and is trusted at index 2,
// so 3 remain from there on; t4 has 4 and is trusted at index 0. Hence t5 comes before t4 although
// it is the longer chain, and the untrusted pair comes last.
TEST_F(Services, ChainsSortTrustedFirstThenShortestAndShareOneTag) {
    ScriptedBuilder builder("Test_Builder");
    // Added in this order; AddChain puts each new one first.
    builder.shapes = {{2, -1, "u2b"}, {2, -1, "u2a"}, {4, 0, "t4"}, {5, 2, "t5"}};
    builder.Register();
    HxPKI::Context context;
    HxPKI::CertSourceFromSingleCert source(Blob("x"), 0, nullptr);
    std::unique_ptr<HxPKI::ICertGraph> graph(
        HxPKI::Services::BuildCertGraph(context, Leaf(), source));
    std::vector<std::string> order, ids;
    for (auto it = graph->ChainsBegin(); !(it == graph->ChainsEnd()); ++it) {
        order.push_back(Str(it->LinksBegin()->GetCertificate()));
        ids.push_back(IdOf(*it));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"t50", "t40", "u2a0", "u2b0"}));
    // "CertChain_" has 10 characters, so the next 32 are the tag that the chains of one graph
    // share. An underscore and the position, counted from 1, follow. A second build for the same
    // leaf gets another tag.
    const std::string tag = ids[0].substr(10, 32);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], "CertChain_" + tag + "_" + std::to_string(i + 1));
    std::unique_ptr<HxPKI::ICertGraph> again(
        HxPKI::Services::BuildCertGraph(context, Leaf(), source));
    EXPECT_NE(IdOf(*again->ChainsBegin()).substr(10, 32), tag);

    std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
    HxPKI::Services::ValidateGraph(context, *prefs, *graph, source, HxUtil::CTime());
    EXPECT_EQ(builder.validated, (std::vector<uint32_t>{5, 4, 2, 2}));
}

// The levels do not add up: 3 writes the chain line but not the count, 5 the count but not the
// chain line, and 0 neither.
TEST_F(Services, TheLogLevelSelectsTheLinesOfTheLog) {
    ScriptedBuilder builder("Test_Builder");
    builder.shapes = {{2, 0, "c"}};
    builder.Register();
    TempDir logs;
    struct {
        int level;
        bool chainLine, countLine;
    } cases[] = {{0, false, false}, {3, true, false}, {5, false, true}};
    for (const auto& c : cases) {
        HxUtil::CCab cb = Section("Orvane_ChainBuilder");
        // The values go into the cab after Section has returned it, so the test relies on that cab
        // being a live view of the settings.
        cb.PutInt("LogLevel", c.level);
        cb.PutString("LogFilePath", logs.File("log.txt").string().c_str());
        HxPKI::ResetPKILog();
        HxPKI::Context context;
        HxPKI::CertSourceFromSingleCert source(Blob("x"), 0, nullptr);
        std::unique_ptr<HxPKI::ICertGraph> graph(
            HxPKI::Services::BuildCertGraph(context, Leaf(), source));
        std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
        HxPKI::Services::ValidateGraph(context, *prefs, *graph, source, HxUtil::CTime());
        HxPKI::CertGraphImpl empty;
        HxPKI::Services::ValidateGraph(context, *prefs, empty, source, HxUtil::CTime());
        HxPKI::ResetPKILog();
        const Bytes b = ReadFile(logs.File("log.txt"));
        const std::string text(b.begin(), b.end());
        // The text sought contains this round's chain identifier, so a line left by an earlier
        // round cannot match. The count line below has no such mark, but the round that expects it
        // comes last.
        EXPECT_EQ(text.find("Validating chain: " + IdOf(*graph->ChainsBegin()) + " Length = 2") !=
                      std::string::npos,
                  c.chainLine)
            << "level " << c.level << ": " << text;
        EXPECT_EQ(text.find("Validating cert graph with 0 chains") != std::string::npos,
                  c.countLine)
            << "level " << c.level << ": " << text;
        // Every line of the chain builder's log starts with its time.
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(std::regex_search(line, std::regex("^\\d{14}(\\.\\d+)?(Z|[+-]\\d{4})?: ")))
                << line;
    }
}

TEST_F(Services, TimeStampsComeFromTheTimeStampProviderOnly) {
    // Both failures carry the same code, so the line tells them apart: 458 when no provider fits,
    // 454 when one fits by type but is no time-stamp provider. The 0 returned when nothing is
    // thrown matches neither.
    auto lineOf = [](HxPKI::Context& context) {
        std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
        try {
            HxPKI::Services::FetchTimeStamp(context, *prefs, nullptr);
        } catch (const HxUtil::SimpleException& e) {
            EXPECT_EQ(e.Code(), 0x30000140u);
            return e.Line();
        }
        return 0;
    };
    HxPKI::Context none;
    EXPECT_EQ(lineOf(none), 458);
    FakeUnauthProp other("Other_Prop", "1.2.840.113549.1.9.16.2.47");
    FakeUnauthProp plain("Plain_Prop", "1.2.840.113549.1.9.16.2.14");
    other.Register();
    plain.Register();
    // A context selects its providers when it is built, so this one has to come after the two
    // registrations.
    HxPKI::Context context;
    EXPECT_EQ(lineOf(context), 454) << "the first provider of the type is no time-stamp provider";
}

// A checker that writes scripted statuses into the links after the start link and records
// what it was asked.
class ScriptedChecker : public FakeRevChecker {
public:
    ScriptedChecker(std::string id, uint8_t order) : FakeRevChecker(std::move(id)), order_(order) {}
    // The checker with the smaller value is asked first: OCSP with 63 goes before CRL with 127,
    // although CRL is registered first.
    uint8_t GetCapabilities() const override { return order_; }
    // Null means that there is no session object, yet the service still calls EndSession, so opens
    // and closes stay paired in Events().
    HxUtil::ISession* BeginSession(HxUtil::MultiSession&, const HxUtil::CTime&) override {
        Events().push_back(std::string("open:") + GetID());
        return nullptr;
    }
    void EndSession(HxUtil::MultiSession&) override {
        Events().push_back(std::string("close:") + GetID());
    }
    void CheckChain(HxPKI::Context&, HxPKI::IPrefContext& prefs, HxPKI::ICertSource&,
                    HxPKI::LinkIterator first, HxPKI::LinkIterator start, HxPKI::LinkIterator end,
                    HxUtil::CCab&) override {
        // Either preference being false marks the offline pass. If both are absent, the default
        // makes it the online one.
        const bool online = prefs.GetBool("Orvane_OCSPRevChecker", "GoOnline", true) &&
                            prefs.GetBool("Orvane_CRLRevChecker", "GoOnline", true);
        std::string range;
        HxPKI::LinkIterator it = start;
        // The start link itself is skipped, so start must not equal end, or the increment would
        // step past it. With the links aR, aI, aL and start at aR, the range is "aIaL".
        for (++it; !(it == end); ++it)
            range += Str(it->GetCertificate());
        Events().push_back(std::string("check:") + GetID() + (online ? ":online:" : ":offline:") +
                           range);
        // Throws after the call was recorded and before a status is written, so the links keep
        // what they had. cancel counts only together with failure, and the cancel exception
        // travels as the cause, not as the thrown type.
        if (failure) {
            if (cancel) {
                HxUtil::SimpleException e(0x30000700, "Checker", 1);
                e.SetCause(HxPKI::CancelException("Checker", 2));
                throw e;
            }
            throw HxUtil::SimpleException(0x30000700, "Checker", 3);
        }
        const std::map<std::string, int32_t>& s = online ? onlineStatus : offlineStatus;
        it = start;
        for (++it; !(it == end); ++it) {
            // A link without an entry keeps its old status; that is how a test scripts an open
            // answer.
            auto hit = s.find(Str(it->GetCertificate()));
            if (hit != s.end()) SetRevStatus(*it, hit->second);
        }
        (void)first;
    }
    std::map<std::string, int32_t> offlineStatus, onlineStatus; // by link bytes
    bool failure = false, cancel = false;

private:
    uint8_t order_;
};

class Revocation : public Services {
protected:
    void SetUp() override {
        Services::SetUp();
        crl.Register();
        ocsp.Register();
    }
    // root (trusted at trustedAt), inter, leaf.
    HxPKI::CertChainImpl& Chain(HxPKI::CertGraphImpl& graph, const std::string& tag,
                                int trustedAt = 0) {
        // One flag per link, so trustedAt must be 0, 1 or 2. New chains go to the front of the
        // graph, which is why the tests add "b" before "a" to have "a" checked first.
        std::vector<uint32_t> trust(3, 0);
        trust[trustedAt] = 1;
        return AddChainOf(graph, {Blob(tag + "R"), Blob(tag + "I"), Blob(tag + "L")}, trust);
    }
    int32_t Check(HxPKI::ICertGraph& graph) {
        HxPKI::Context context;
        std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
        HxPKI::CertSourceFromSingleCert source(Blob("x"), 0, nullptr);
        HxUtil::CCab evidence;
        return HxPKI::Services::CheckGraphRevocation(context, *prefs, source, graph,
                                                     HxUtil::CTime(), evidence);
    }
    ScriptedChecker crl{"Orvane_CRLRevChecker", 127};
    ScriptedChecker ocsp{"Orvane_OCSPRevChecker", 63};
};

// One offline OCSP call is enough: both links below the root get status 0, so the CRL checker, the
// online pass and chain b are not reached. b keeps 2, the answer for unknown.
TEST_F(Revocation, OcspFirstOfflineFirstAndAGoodChainEndsTheCheck) {
    HxPKI::CertGraphImpl graph;
    HxPKI::CertChainImpl& second = Chain(graph, "b");
    HxPKI::CertChainImpl& first = Chain(graph, "a");
    ocsp.offlineStatus = {{"aI", 0}, {"aL", 0}};
    EXPECT_EQ(Check(graph), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"open:Orvane_OCSPRevChecker",
                                                  "check:Orvane_OCSPRevChecker:offline:aIaL",
                                                  "close:Orvane_OCSPRevChecker"}));
    EXPECT_EQ(GetChainRevStatus(first), 0);
    EXPECT_EQ(GetChainRevStatus(second), 2) << "never checked";
}

// A link left open moves the chain on to the next checker, and after the last one to the online
// pass. Status 1 on a link settles its chain at once, and as neither chain is good the graph
// answers 1.
TEST_F(Revocation, OpenAnswersGoOnlineAndRevokedStopsTheChain) {
    HxPKI::CertGraphImpl graph;
    HxPKI::CertChainImpl& second = Chain(graph, "b");
    HxPKI::CertChainImpl& first = Chain(graph, "a");
    // a: OCSP offline leaves the leaf open, CRL offline too; online, CRL revokes the leaf.
    // b: OCSP offline revokes the intermediate at once.
    ocsp.offlineStatus = {{"aI", 0}, {"bI", 1}};
    crl.onlineStatus = {{"aL", 1}};
    EXPECT_EQ(Check(graph), 1);
    std::vector<std::string> checks;
    for (const std::string& e : Events())
        if (e.rfind("check:", 0) == 0) checks.push_back(e);
    EXPECT_EQ(checks, (std::vector<std::string>{
                          "check:Orvane_OCSPRevChecker:offline:aIaL",
                          "check:Orvane_CRLRevChecker:offline:aIaL",
                          "check:Orvane_OCSPRevChecker:online:aIaL",
                          "check:Orvane_CRLRevChecker:online:aIaL",
                          "check:Orvane_OCSPRevChecker:offline:bIbL",
                      }));
    EXPECT_EQ(GetChainRevStatus(first), 1);
    EXPECT_EQ(GetChainRevStatus(second), 1);
}

// With RevCheckTrust at 0 the check starts at the trusted link: trusted at index 1, aI is the
// start and only aL is checked. Without the preference the start is link 0 in both positions of
// the trust.
TEST_F(Revocation, RevCheckTrustPicksTheStartLink) {
    struct {
        int trustedAt;
        const char* pref; // "" absent
        const char* range;
    } cases[] = {
        {0, "0", "aIaL"},
        {1, "", "aIaL"},
        {0, "", "aIaL"},
        {1, "0", "aL"},
    };
    for (const auto& c : cases) {
        Events().clear();
        HxUtil::CCab section = Section("HxPKI");
        HxUtil::CCab verify;
        if (*c.pref) verify.PutInt("RevCheckTrust", 0);
        // Verify is stored even when it is empty, so it replaces the 0 that an earlier round put
        // there.
        section.PutCab("Verify", verify);
        HxPKI::CertGraphImpl graph;
        Chain(graph, "a", c.trustedAt);
        ocsp.offlineStatus = {{"aI", 0}, {"aL", 0}, {"aR", 0}};
        Check(graph);
        ASSERT_GE(Events().size(), 2u);
        // Index 0 holds the open event and index 1 the first check, which needs the clear at the
        // top of the loop.
        EXPECT_EQ(Events()[1], std::string("check:Orvane_OCSPRevChecker:offline:") + c.range)
            << "trusted at " << c.trustedAt << " pref '" << c.pref << "'";
    }
}

TEST_F(Revocation, ErrorsAreRecordedAndTheUsersCancelEndsTheCheck) {
    HxPKI::CertGraphImpl graph;
    HxPKI::CertChainImpl& second = Chain(graph, "b");
    HxPKI::CertChainImpl& first = Chain(graph, "a");
    ocsp.failure = true;
    crl.offlineStatus = {{"aL", 3}, {"bL", 3}};
    crl.onlineStatus = crl.offlineStatus;
    // The failure is recorded on the chain; the CRL checker is still asked; status 3 wins.
    EXPECT_EQ(Check(graph), 3);
    EXPECT_EQ(GetChainRevStatus(first), 3);
    EXPECT_GE(GetErrors(first.GetResults()).NumKeys(), 1u);
    int opens = 0, closes = 0;
    for (const std::string& e : Events()) {
        opens += e.rfind("open:", 0) == 0;
        closes += e.rfind("close:", 0) == 0;
    }
    EXPECT_EQ(opens, closes);

    // failure is still set, so the checker now throws with the cancel as its cause. The service
    // finds it there, records the error once on the chain and ends with its own exception, code
    // 0x30000401 instead of the checker's 0x30000700.
    ocsp.cancel = true;
    HxPKI::CertGraphImpl g2;
    HxPKI::CertChainImpl& c2 = Chain(g2, "c");
    try {
        Check(g2);
        ADD_FAILURE() << "no exception";
    } catch (const HxUtil::SimpleException& e) {
        EXPECT_EQ(e.Code(), 0x30000401u);
        EXPECT_EQ(e.Line(), 334);
        EXPECT_STREQ(e.File(), "HxPKIServices");
    }
    EXPECT_EQ(GetErrors(c2.GetResults()).NumKeys(), 1u);
    (void)second;
}

// The chain with trouble flags is passed over without opening a session, so the answer is 2 for
// unknown. An empty link range, by contrast, gives 0.
TEST_F(Revocation, NothingToCheckAnswersUnknown) {
    HxPKI::CertGraphImpl graph;
    HxPKI::CertChainImpl& c = Chain(graph, "a");
    SetTroubleFlags(c, 0x8);
    EXPECT_EQ(Check(graph), 2);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(HxPKI::Services::ChainRevStatus(c.LinksEnd(), c.LinksEnd()), 0);
}

} // namespace
