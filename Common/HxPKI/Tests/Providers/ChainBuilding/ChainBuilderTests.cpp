// The chain builder beyond the PKITS suite: the bounds of the issuer search over a pool of
// cross-signed CAs, chains of one link, issuer downloads through a scripted certificate cache,
// and the provider preferences.
#include "GraphTestSupport.h"

#include "AIACertSource.h"
#include "ChainBuilder.h"

#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Providers/ProviderPrefs.h>
#include <HxPKI/Services.h>

#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/Algorithms/OIDRows.h>

#include <fstream>

using namespace pkitest;
using namespace HxPKI::SPIUtils;

namespace {

// Build runs the search directly, with no provider registry and no validation pass, so the tests
// that use it see the graph as the search left it.
class Builder : public PkiTest {
protected:
    std::unique_ptr<HxPKI::ICertGraph> Build(HxCrypt::ChainBuilder& builder,
                                             const HxUtil::CMemBlob& target,
                                             HxPKI::ICertSource& source) {
        HxPKI::Context context;
        auto graph = std::make_unique<HxPKI::CertGraphImpl>();
        builder.BuildGraph(context, HxCrypt::CCert(target), source, *graph);
        return graph;
    }
};

TEST_F(Builder, AnExplodingIssuerSearchEndsAtTheBounds) {
    TempDir logs;
    HxUtil::CCab cb = Section("Orvane_ChainBuilder");
    // The log preferences must be in place before the builder runs, because the message about the
    // stopped search is looked for in this file.
    cb.PutInt("LogLevel", 2);
    cb.PutString("LogFilePath", logs.File("pki.log").string().c_str());
    // Ten layers of two CAs each; every CA of a layer is certified by both CAs of the layer
    // above, so the leaf has 2^9 paths to the roots.
    Mint mint;
    // Layer 0 gives two self-signed roots and each of the nine layers below gives four
    // certificates, 38 in all. The leaf fixes its issuer, L9a, and a path then picks one of two
    // certificates at each of the layers 9 to 1, which makes 2^9 = 512 paths, twice the limit of
    // 256 chains.
    std::vector<HxCrypt::CCert> pool;
    const int kLayers = 10;
    for (int layer = 0; layer < kLayers; ++layer)
        for (const char* side : {"a", "b"}) {
            const std::string name = "L" + std::to_string(layer) + side;
            const std::string subject = "/CN=Layer " + std::to_string(layer) + side;
            if (layer == 0) {
                pool.emplace_back(mint.Make(name, subject, "", kCAExt));
                continue;
            }
            const std::string up = "L" + std::to_string(layer - 1);
            pool.emplace_back(mint.Make(name, subject, up + "a", kCAExt));
            // The second certificate reuses the key of the first through the last argument. With a
            // key of its own it would not verify what the layer below was signed with, and the
            // paths would not double.
            pool.emplace_back(mint.Make(name + "x", subject, up + "b", kCAExt, name));
        }
    const HxUtil::CMemBlob leaf =
        mint.Make("leaf", "/CN=Leaf", "L" + std::to_string(kLayers - 1) + "a", kEEExt);
    HxCrypt::CertSourceFromSequence source(pool, 0);
    HxCrypt::ChainBuilder builder;
    std::unique_ptr<HxPKI::ICertGraph> graph = Build(builder, leaf, source);
    // Reaching the limit is no failure: BuildGraph returns normally and the graph keeps 256 chains
    // of the 512 possible.
    EXPECT_EQ(HxUtil::Distance(graph->ChainsBegin(), graph->ChainsEnd()),
              HxCrypt::ChainBuilder::kMaxChains);
    // The leaf and one certificate from each of the ten layers make 11 links, so a longer chain
    // would mean that a layer had been used twice.
    for (auto it = graph->ChainsBegin(); !(it == graph->ChainsEnd()); ++it)
        EXPECT_LE(HxUtil::Distance(it->LinksBegin(), it->LinksEnd()), 11u);
    HxPKI::ResetPKILog();
    std::ifstream in(logs.File("pki.log"));
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("Issuer search stopped at 256 chains"), std::string::npos) << text;

    // A line of 24 CAs: the chain stops growing at 20 certificates.
    Mint line;
    std::vector<HxCrypt::CCert> ladder;
    std::string above;
    // C0 has an empty issuer name and signs itself; each later rung is signed by the one before.
    // There is a single way up, so the depth limit is tested apart from the chain limit.
    for (int i = 0; i < 24; ++i) {
        const std::string name = "C" + std::to_string(i);
        ladder.emplace_back(line.Make(name, "/CN=Rung " + std::to_string(i), above, kCAExt));
        above = name;
    }
    const HxUtil::CMemBlob bottom = line.Make("end", "/CN=End", above, kEEExt);
    HxCrypt::CertSourceFromSequence rungs(ladder, 0);
    std::unique_ptr<HxPKI::ICertGraph> deep = Build(builder, bottom, rungs);
    ASSERT_EQ(HxUtil::Distance(deep->ChainsBegin(), deep->ChainsEnd()), 1u);
    HxPKI::ICertChain& chain = *deep->ChainsBegin();
    // The full path would have 25 links, the leaf and C23 down to C0. With a limit of 20 the chain
    // holds the leaf and the 19 CAs C23 to C5, and it stays in the graph although it does not
    // reach the self-signed C0.
    EXPECT_EQ(HxUtil::Distance(chain.LinksBegin(), chain.LinksEnd()),
              HxCrypt::ChainBuilder::kMaxDepth);
}

TEST_F(Builder, TwoIssuersForkAndMergedTrustIsKept) {
    Mint mint;
    const HxUtil::CMemBlob ca = mint.Make("ca", "/CN=Fork CA", "", kCAExt);
    const HxUtil::CMemBlob other = mint.Make("root2", "/CN=Other Root", "", kCAExt);
    // The cross certificate has the subject and key of ca but is signed by root2. The leaf's
    // signature verifies under both, so the search has to fork into one chain of ca and leaf and
    // another of root2, cross and leaf.
    const HxUtil::CMemBlob cross = mint.Make("cross", "/CN=Fork CA", "root2", kCAExt, "ca");
    const HxUtil::CMemBlob leaf = mint.Make("leaf", "/CN=Fork Leaf", "ca", kEEExt);
    // The same certificate comes from two sources with the trust values 1 and 2. The search must
    // merge them into one candidate with 1 | 2 = 3; keeping them apart would give a third chain.
    HxPKI::CertSourceFromSingleCert a(ca, 1, "A"), b(ca, 2, "B");
    HxCrypt::CertSourceFromSequence rest({HxCrypt::CCert(cross), HxCrypt::CCert(other)}, 0);
    HxPKI::CertSourceComposition ab(b, rest);
    HxPKI::CertSourceComposition all(a, ab);
    HxCrypt::ChainBuilder builder;
    std::unique_ptr<HxPKI::ICertGraph> graph = Build(builder, leaf, all);
    ASSERT_EQ(HxUtil::Distance(graph->ChainsBegin(), graph->ChainsEnd()), 2u);
    // The shorter (or byte-wise smaller) issuer extends the first chain.
    const bool caFirst = HxUtil::CompareMem(ca, cross);
    // The chains are told apart by their topmost certificate, so the loop does not depend on which
    // comes first. Links run from the anchor to the target: LinksBegin is the top and
    // LinksReverseBegin the leaf.
    for (auto it = graph->ChainsBegin(); !(it == graph->ChainsEnd()); ++it) {
        const std::string top = Str(it->LinksBegin()->GetCertificate());
        if (top == Str(ca)) {
            EXPECT_EQ(HxUtil::Distance(it->LinksBegin(), it->LinksEnd()), 2u);
            EXPECT_EQ(GetTrustFlags(*it->LinksBegin()), 3u);
            HxUtil::CCab sources = GetTrustSources(*it->LinksBegin());
            EXPECT_STREQ(sources.GetString("0"), "A");
            EXPECT_STREQ(sources.GetString("1"), "B");
        } else {
            EXPECT_EQ(top, Str(other)) << "the cross certificate continues to its root";
            EXPECT_EQ(HxUtil::Distance(it->LinksBegin(), it->LinksEnd()), 3u);
            // Copied links carry no results.
            EXPECT_EQ(it->LinksReverseBegin()->GetResults().NumKeys(), 0u);
        }
    }
    (void)caFirst;
}

// Loop prevention: a certificate of a chain, or one of the same key and subject (a renewed
// root), is no candidate for that chain; attribute-certificate links are never compared.
TEST_F(Builder, ARenewedRootNeverJoinsAChainOfItsTwin) {
    Mint mint;
    const HxUtil::CMemBlob root = mint.Make("root", "/CN=Twin Root", "", kCAExt);
    // renewed shares key and subject with root but differs in its bytes, while rekeyed shares the
    // subject alone. Comparing whole certificates would miss the first, and comparing subjects
    // alone would wrongly drop the second.
    const HxUtil::CMemBlob renewed = mint.Make("renewed", "/CN=Twin Root", "", kCAExt, "root");
    const HxUtil::CMemBlob rekeyed = mint.Make("rekeyed", "/CN=Twin Root", "", kCAExt);
    const HxUtil::CMemBlob leaf = mint.Make("leaf", "/CN=Twin Leaf", "root", kEEExt);

    HxPKI::CertGraphImpl pool;
    HxPKI::CertChainImpl& chain = AddChainOf(pool, {root, leaf});
    struct Case {
        const char* what;
        HxUtil::CMemBlob candidate;
        bool inChain;
    } cases[] = {
        {"the same certificate", root, true},
        {"the same key and subject", renewed, true},
        {"the same subject under another key", rekeyed, false},
        {"another certificate", mint.Make("other", "/CN=Other", "", kCAExt), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HxCrypt::isAlreadyInChain(chain, HxCrypt::CCert(c.candidate)), c.inChain)
            << c.what;
    HxPKI::CertChainImpl& attr = AddChainOf(pool, {});
    // The link holds the very bytes of root, so it is the kind AC and not the content that keeps
    // it out of the comparison.
    attr.AppendLink("AC", root);
    EXPECT_FALSE(HxCrypt::isAlreadyInChain(attr, HxCrypt::CCert(root)));

    HxCrypt::CandidateSet set;
    for (const HxUtil::CMemBlob* der : {&root, &renewed, &rekeyed})
        set.Put(*der, HxPKI::CertInfo());
    // The set is changed in place. It loses root and renewed, the two that isAlreadyInChain
    // reports above, and keeps rekeyed.
    HxCrypt::removeCandidatesInChain(set, chain);
    ASSERT_EQ(set.Size(), 1u);
    EXPECT_EQ(Str(set.begin()->first), Str(rekeyed));

    // Both twins issue the leaf: each starts a chain of its own, and neither chain takes the
    // other twin above it.
    HxCrypt::CertSourceFromSequence source({HxCrypt::CCert(root), HxCrypt::CCert(renewed)}, 0);
    HxCrypt::ChainBuilder builder;
    std::unique_ptr<HxPKI::ICertGraph> graph = Build(builder, leaf, source);
    ASSERT_EQ(HxUtil::Distance(graph->ChainsBegin(), graph->ChainsEnd()), 2u);
    // The twins have the same key, so each would also verify the other's signature. Without the
    // check a chain could grow to renewed, root and leaf, three links instead of two.
    for (auto it = graph->ChainsBegin(); !(it == graph->ChainsEnd()); ++it)
        EXPECT_EQ(HxUtil::Distance(it->LinksBegin(), it->LinksEnd()), 2u);
}

TEST_F(Builder, ChainsOfOneLinkAreGuardedLikeLongerOnes) {
    Mint mint;
    HxUtil::CMemBlob self = mint.Make("self", "/CN=Self", "", kCAExt, "", "1");
    // self is used again for the good chain and as the source, so the copy is made unique before
    // one of its bits is flipped.
    HxUtil::CMemBlob bad(self);
    bad.MakeUnique()[bad.Size() - 1] ^= 0x01; // the signature's last octet
    HxPKI::CertGraphImpl graph;
    HxPKI::CertChainImpl& broken = AddChainOf(graph, {Blob("not a certificate")});
    HxPKI::CertChainImpl& flipped = AddChainOf(graph, {bad});
    HxPKI::CertChainImpl& good = AddChainOf(graph, {self}, {1});
    HxCrypt::ChainBuilder builder;
    // ValidateGraph is not handed a builder, so the provider must be registered before the call.
    builder.Register();
    HxPKI::Context context;
    std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
    HxPKI::CertSourceFromSingleCert source(self, 1, nullptr);
    HxPKI::Services::ValidateGraph(context, *prefs, graph, source, At("21000101000000Z"));
    // Bytes that do not parse end in the single flag 0x1 and not in an exception, and the other
    // chains of the graph are still judged.
    EXPECT_EQ(GetTroubleFlags(broken), 0x1u);
    // The damaged certificate shows 0x4 on top of the 0x8 that the good one also gets at this
    // date, so a failed signature does not cut the time check short.
    EXPECT_EQ(GetTroubleFlags(flipped), 0x4u | 0x8u);
    EXPECT_EQ(GetTroubleFlags(*flipped.LinksBegin()), 0x4u | 0x8u);
    EXPECT_EQ(GetTroubleFlags(good), 0x8u) << "expired at that time, and still judged";
}

// A certificate cache that records what it is asked and delivers fixed certificates.
class ScriptedCache : public HxCrypt::ICertCache {
public:
    // Every certificate in deliver is handed out whatever name was asked, so a test learns which
    // lookups were made from the record and not from the result.
    void FetchFromDirectory(HxPKI::IPrefContext&, HxUtil::MultiSession&,
                            const HxCrypt::CCertName& name, HxCrypt::CertOutput& out) override {
        calls.push_back("dir:" + std::string(HxUtil::ToString(name.toString()).c_str()));
        for (const HxCrypt::CCert& c : deliver)
            out.Put(c);
    }
    void FetchFromURI(HxPKI::IPrefContext&, HxUtil::MultiSession&, const HxUtil::IConstText& uri,
                      HxCrypt::CertOutput& out) override {
        calls.push_back("uri:" + std::string(HxUtil::ToString(uri).c_str()));
        for (const HxCrypt::CCert& c : deliver)
            out.Put(c);
    }
    // Both kinds of lookup append to this one list, so it also keeps the order between them.
    // Nothing here resets it; a test that uses one cache for several cases has to clear it.
    std::vector<std::string> calls;
    std::vector<HxCrypt::CCert> deliver;
};

TEST_F(Builder, IssuerDownloadsFollowOnlyWhatThePreferencesAllow) {
    Mint mint;
    const HxUtil::CMemBlob ca = mint.Make("ca", "/CN=AIA CA", "", kCAExt);
    // The leaf names an OCSP responder and an issuer location. The expected calls contain the
    // second alone, since a responder's address offers no issuer certificate.
    const HxUtil::CMemBlob leaf =
        mint.Make("leaf", "/CN=AIA Leaf", "ca",
                  std::string(kEEExt) + "authorityInfoAccess=OCSP;URI:http://127.0.0.1/ocsp,"
                                        "caIssuers;URI:http://127.0.0.1/ca.crt\n");
    const HxCrypt::CCert subject(leaf);
    ScriptedCache cache;
    cache.deliver.emplace_back(ca);
    HxPKI::Context context;
    HxPKI::CertQuery query;
    query.subject = leaf;
    struct Case {
        bool uris;
        const char* ldap;
        std::vector<std::string> calls;
    } cases[] = {
        {false, "", {}},
        {true, "", {"uri:http://127.0.0.1/ca.crt"}},
        {false,
         "ldap://127.0.0.1",
         {"dir:" + std::string(HxUtil::ToString(subject.getIssuer().toString()).c_str())}},
    };
    for (const Case& c : cases) {
        HxUtil::CCab cb = Section("Orvane_ChainBuilder");
        // Both values are written in each pass, so no row depends on the one before, and the
        // preference context is created after that.
        cb.PutBool("FollowURIsFromAIA", c.uris);
        cb.PutString("LDAP", c.ldap);
        cache.calls.clear();
        std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
        HxCrypt::AIACertSource aia(&cache, subject, *prefs, context);
        HxCrypt::CandidateSet set;
        HxCrypt::findIssuerCandidates(context, query, set, aia);
        // The second search must cost nothing: a row that expects one call still sees one, and the
        // set still holds one certificate.
        HxCrypt::findIssuerCandidates(context, query, set, aia);
        EXPECT_EQ(cache.calls, c.calls) << "uris " << c.uris << " ldap '" << c.ldap << "'";
        EXPECT_EQ(set.Size(), c.calls.empty() ? 0u : 1u);
    }

    // Through the builder, a downloaded issuer arrives untrusted and without sources.
    HxUtil::CCab cb = Section("Orvane_ChainBuilder");
    cb.PutBool("FollowURIsFromAIA", true);
    cb.PutString("LDAP", "");
    HxCrypt::ChainBuilder builder(&cache);
    // The given source holds an unrelated certificate, so an issuer in the chain can have come
    // from the cache alone.
    HxPKI::CertSourceFromSingleCert nothing(mint.Make("unrelated", "/CN=Unrelated", "", kCAExt), 0,
                                            nullptr);
    std::unique_ptr<HxPKI::ICertGraph> graph = Build(builder, leaf, nothing);
    ASSERT_EQ(HxUtil::Distance(graph->ChainsBegin(), graph->ChainsEnd()), 1u);
    HxPKI::ICertChain& chain = *graph->ChainsBegin();
    ASSERT_EQ(HxUtil::Distance(chain.LinksBegin(), chain.LinksEnd()), 2u);
    EXPECT_EQ(GetTrustFlags(*chain.LinksBegin()), 0u);
    EXPECT_EQ(GetTrustSources(*chain.LinksBegin()).NumKeys(), 0u);
    // A directory name is a place to look under the first switch; turning on the second alone does
    // not make it followable.
    EXPECT_TRUE(
        HxCrypt::isFollowableLocation(HxCrypt::CGeneralName(subject.getSubject()), true, false));
    EXPECT_FALSE(
        HxCrypt::isFollowableLocation(HxCrypt::CGeneralName(subject.getSubject()), false, true));
}

TEST_F(Builder, OneOperationDownloadsFromSixteenLocationsAtMost) {
    Mint mint;
    mint.Make("ca", "/CN=Many CA", "", kCAExt);
    std::string aia = "authorityInfoAccess=";
    for (int i = 0; i < 20; ++i)
        aia += std::string(i ? "," : "") + "caIssuers;URI:http://127.0.0.1/" + std::to_string(i);
    const HxUtil::CMemBlob leaf = mint.Make("leaf", "/CN=Many", "ca", std::string(kEEExt) + aia);
    Section("Orvane_ChainBuilder").PutBool("FollowURIsFromAIA", true);
    // Nothing is delivered, so the count comes from the leaf's own 20 locations and not from those
    // of an issuer found on the way.
    ScriptedCache cache;
    HxCrypt::ChainBuilder builder(&cache);
    HxPKI::CertSourceFromSingleCert nothing(mint.Make("x", "/CN=X", "", kCAExt), 0, nullptr);
    std::unique_ptr<HxPKI::ICertGraph> graph = Build(builder, leaf, nothing);
    EXPECT_EQ(cache.calls.size(), 16u);
    // Sixteen calls ending with /15 are what locations 0 to 15 give when tried in the order of the
    // certificate; 16 to 19 are left out.
    EXPECT_EQ(cache.calls.back(), "uri:http://127.0.0.1/15");
}

// An attribute certificate signed by an authority that openssl made, by sign_attrcert.py.
HxUtil::CMemBlob SignAttrCert(Mint& mint, const std::string& issuer, const std::string& holder) {
    // Both certificates and the issuer's key must already be in the mint's directory, as the
    // script is given their paths there. The output is named after the issuer alone, so a later
    // call for the same issuer writes to the same file.
    const std::string out = mint.Dir().File(issuer + "-ac.der").string();
    Shell(std::string(kPython) + " " + Quote(Fixture("graph/sign_attrcert.py").string()) + " " +
          Quote(mint.Dir().File(issuer + ".der").string()) + " " + Quote(mint.KeyFile(issuer)) +
          " " + Quote(mint.Dir().File(holder + ".der").string()) + " " + Quote(out));
    const Bytes b = ReadFile(out);
    return HxUtil::CMemBlob(b.data(), static_cast<uint32_t>(b.size()));
}

TEST_F(Builder, AttributeCertificatesChainToTheirAuthority) {
    Mint mint;
    const HxUtil::CMemBlob root = mint.Make("root", "/CN=AC Root", "", kCAExt);
    mint.Make("aa", "/CN=Attribute Authority", "root", kEEExt);
    mint.Make("aaCA", "/CN=Attribute CA", "root", kCAExt);
    const HxUtil::CMemBlob holder = mint.Make("holder", "/CN=Holder", "root", kEEExt);
    // The end entity aa may issue attribute certificates, while aaCA, being a CA, gets 0x20 unless
    // the preference allows it. The third row differs from the second in allowCA alone.
    struct {
        const char* issuer;
        bool allowCA;
        uint32_t trouble;
    } cases[] = {{"aa", false, 0}, {"aaCA", false, 0x20}, {"aaCA", true, 0}};
    for (const auto& c : cases) {
        Section("Orvane_ChainBuilder").PutBool("AllowCAToIssueAC", c.allowCA);
        const HxCrypt::CAttrCert ac(SignAttrCert(mint, c.issuer, "holder"));
        HxPKI::CertSourceFromSingleCert anchor(root, 1, "Root");
        // Both authorities and the holder are offered in each pass, so the search has to pick out
        // the one that issued the attribute certificate.
        HxCrypt::CertSourceFromSequence rest({mint.Der("aa"), mint.Der("aaCA"), holder}, 0);
        HxPKI::CertSourceComposition sources(anchor, rest);
        HxCrypt::ChainBuilder builder;
        builder.Register();
        HxPKI::Context context;
        std::unique_ptr<HxPKI::ICertGraph> graph(
            HxPKI::Services::BuildAttrCertGraph(context, ac, sources));
        // The chain of root, authority and attribute certificate is built for the refused row too;
        // the refusal comes from the validation further down.
        ASSERT_EQ(HxUtil::Distance(graph->ChainsBegin(), graph->ChainsEnd()), 1u);
        HxPKI::ICertChain& chain = *graph->ChainsBegin();
        ASSERT_EQ(HxUtil::Distance(chain.LinksBegin(), chain.LinksEnd()), 3u) << c.issuer;
        EXPECT_EQ(chain.LinksReverseBegin()->GetKind(), "AC");
        EXPECT_EQ(Str(chain.LinksBegin()->GetCertificate()), Str(root));
        std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
        HxPKI::Services::ValidateGraph(context, *prefs, *graph, sources, HxUtil::CTime());
        EXPECT_EQ(GetTroubleFlags(chain), c.trouble) << c.issuer << " allow " << c.allowCA;
        // The registration ends with each pass, so that the next one can register a builder of its
        // own.
        HxPKI::SPIRegistry::Destroy();
    }
    // The holder's query finds the attribute certificate whose holder it is.
    HxPKI::CertQuery byHolder;
    byHolder.subject = holder;
    const HxCrypt::CAttrCert ac(SignAttrCert(mint, "aa", "holder"));
    EXPECT_TRUE(HxPKI::AttrCertQueryMatcher(byHolder).Matches(ac));
    // root issued the holder's certificate but is not the holder, so a match on the wrong party
    // would show here.
    byHolder.subject = root;
    EXPECT_FALSE(HxPKI::AttrCertQueryMatcher(byHolder).Matches(ac));
}

TEST_F(Builder, PerGraphPreferencesPushTheFirstTrustedChain) {
    namespace P = HxCrypt::ProviderPrefs;
    // A context that records what is pushed.
    class Recorder : public HxPKI::CabPrefContext {
    public:
        Recorder() : CabPrefContext(HxUtil::CCab()) {}
        void ResetCertificates() override { pushed.clear(); }
        void PushCertificate(const HxCrypt::IBaseCert& cert) override {
            pushed.push_back(Str(cert.getEncoded()));
        }
        std::vector<std::string> pushed;
    } prefs;
    HxPKI::CertGraphImpl empty;
    // The marker shows that a graph without chains does not even reset the list.
    prefs.pushed = {"kept"};
    P::GetChainPref(prefs, empty);
    EXPECT_EQ(prefs.pushed, (std::vector<std::string>{"kept"})) << "no chain: unchanged";
    Mint mint;
    const HxUtil::CMemBlob root = mint.Make("root", "/CN=Pref Root", "", kCAExt);
    const HxUtil::CMemBlob leaf = mint.Make("leaf", "/CN=Pref Leaf", "root", kEEExt);
    HxPKI::CertGraphImpl graph;
    AddChainOf(graph, {root, leaf}, {1});
    AddChainOf(graph, {leaf}); // first, untrusted
    // Reading the size also pushes a chain as a side effect. The list is exactly root and leaf, so
    // the marker was cleared first and the trusted chain was preferred to the untrusted one ahead
    // of it.
    EXPECT_EQ(P::GetChainTSPSize(prefs, graph), 4096);
    EXPECT_EQ(prefs.pushed, (std::vector<std::string>{Str(root), Str(leaf)}));
    HxPKI::CertGraphImpl untrusted;
    AddChainOf(untrusted, {leaf});
    // With no trusted chain to choose, the certificates of the untrusted one are pushed, and they
    // replace the former list.
    P::GetChainPref(prefs, untrusted);
    EXPECT_EQ(prefs.pushed, (std::vector<std::string>{Str(leaf)}));
}

// A context whose every read fails with a given code.
class FailingPrefs : public HxPKI::DefaultPrefContext {
public:
    explicit FailingPrefs(uint32_t code) : code_(code) {}
    // Other kinds of read are not overridden, so a test has to ask for a boolean preference to see
    // the failure.
    bool GetBool(const char*, const char*, bool) const override {
        throw HxUtil::SimpleException(code_, "FailingPrefs", 1);
    }

private:
    uint32_t code_;
};

TEST_F(Builder, ProviderPreferencesAndTheirDefaults) {
    namespace P = HxCrypt::ProviderPrefs;
    // An empty CCab holds none of the sections, so each getter below must answer with its own
    // default. A default changed in the provider has to be changed here too.
    HxPKI::CabPrefContext empty{HxUtil::CCab()};
    EXPECT_EQ(P::GetChainBuilderLogLevel(empty), 0);
    EXPECT_TRUE(P::GetChainBuilderLogFilePath(empty).empty());
    EXPECT_FALSE(P::GetChainBuilderFollowURIsFromAIA(empty));
    EXPECT_TRUE(P::GetChainBuilderLDAP(empty).empty());
    EXPECT_FALSE(P::GetChainBuilderAllowCAToIssueAC(empty));
    EXPECT_TRUE(P::GetChainBuilderCheckCABasicConstraints(empty));
    EXPECT_EQ(P::GetTSPReqRevCheck(empty), 1);
    EXPECT_EQ(P::GetTSPSize(empty), 4096);
    EXPECT_TRUE(P::GetTSPUseExpiredTimestamps(empty));
    EXPECT_EQ(P::GetOCSPMaxClockSkew(empty), 5);
    EXPECT_EQ(P::GetOCSPResponseFreshness(empty), 525600);
    EXPECT_EQ(P::GetOCSPReqRevCheck(empty), 2);
    EXPECT_TRUE(P::GetOCSPAllowOCSPNoCheck(empty));
    EXPECT_TRUE(P::GetOCSPSendNonce(empty));
    EXPECT_FALSE(P::GetOCSPSignRequest(empty));
    EXPECT_TRUE(P::GetOCSPGoOnline(empty));
    EXPECT_TRUE(P::GetOCSPSignCertOID(empty).empty());
    EXPECT_EQ(P::GetCRLReqRevCheck(empty), 1);
    EXPECT_TRUE(P::GetCRLGoOnline(empty));
    EXPECT_FALSE(P::GetCRLURLDPAlwaysConsult(empty));
    EXPECT_TRUE(P::GetLTVIsEnabled(empty));
    EXPECT_EQ(P::GetLTVMaxRevInfoArchiveSize(empty), 1500);
    EXPECT_EQ(P::GetLTVUseArchivedRevInfo(empty), 2);
    EXPECT_EQ(P::GetValidityModel(empty), 0);
    EXPECT_TRUE(P::GetTSPHashAlgo(empty).getType().is(HxCrypt::OIDRow::kSha1));

    HxUtil::CCab root;
    // The second call overwrites the first: the section ends up with one key, and the value read
    // back below is true.
    P::SetOCSPGoOnline(root, false);
    P::SetOCSPGoOnline(root, true);
    EXPECT_EQ(root.GetCab("Orvane_OCSPRevChecker").NumKeys(), 1u);
    HxUtil::CCab tsp, urldp;
    tsp.PutString("HashAlgo", "2.16.840.1.101.3.4.2.1");
    root.PutCab("Orvane_TSPProvider", tsp);
    urldp.PutString("URL", "http://127.0.0.1/crl");
    HxUtil::CCab crl;
    // URLDP is a section nested in that of the CRL checker. Setting its URL leaves the
    // always-consult preference at false, as the checks below show.
    crl.PutCab("URLDP", urldp);
    root.PutCab("Orvane_CRLRevChecker", crl);
    HxPKI::CabPrefContext set(root);
    EXPECT_TRUE(P::GetTSPHashAlgo(set).getType().is(HxCrypt::OIDRow::kSha256));
    EXPECT_FALSE(P::GetOCSPGoOnline(HxPKI::CabPrefContext(root)) == false);
    EXPECT_FALSE(P::GetCRLURLDPAlwaysConsult(set));
    EXPECT_EQ(P::GetCRLURLDPURL(set), "http://127.0.0.1/crl");
    // An integer where the identifier string belongs is reported as 0x30000180 and does not fall
    // back to the default SHA-1. The section is put into root again before a new context is made
    // from it.
    tsp.PutInt("HashAlgo", 3);
    root.PutCab("Orvane_TSPProvider", tsp);
    EXPECT_EQ(CodeOf([&] { P::GetTSPHashAlgo(HxPKI::CabPrefContext(root)); }), 0x30000180u);

    // A cancel inside the context reaches the caller as the integer 1; other failures 0x30000409.
    try {
        P::GetOCSPGoOnline(FailingPrefs(0x10000014));
        // Reaching this line means that the read returned normally, which the catch below would
        // not notice.
        ADD_FAILURE() << "no exception";
    } catch (int value) {
        EXPECT_EQ(value, 1);
    }
    // The context's own code 0x21000005 is replaced, so a caller cannot tell from the code what
    // went wrong inside.
    EXPECT_EQ(CodeOf([] { P::GetOCSPGoOnline(FailingPrefs(0x21000005)); }), 0x30000409u);
}

} // namespace

// The policy sets keep the order the valid-policy tree gave them, which need not be sorted.
TEST_F(Builder, PolicyListsKeepTheTreesOrder) {
    const std::vector<std::string> dotted = {"2.16.840.1.101.3.2.1.48.2", "1.2.3.4",
                                             "2.16.840.1.101.3.2.1.48.1"};
    std::vector<HxCrypt::COID> oids;
    for (const std::string& d : dotted)
        oids.push_back(HxCrypt::COID::fromDotted(d));
    HxUtil::CCab cab;
    HxCrypt::writeOIDListToCab(oids, cab);
    ASSERT_EQ(cab.NumKeys(), dotted.size());
    for (size_t i = 0; i < dotted.size(); ++i)
        EXPECT_STREQ(cab.GetString(std::to_string(i).c_str()), dotted[i].c_str());
}
