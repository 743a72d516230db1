// A certificate's validated graph written into a cabinet: the graph's first chain from the
// certificate up, over stand-in chains and over openssl-made certificates where a cross
// certificate offers a second, longer way to a root.
#include "GraphTestSupport.h"

#include "ChainBuilder.h"

#include <HxPKI/CertSources.h>
#include <HxPKI/Services.h>

using namespace pkitest;
using namespace HxPKI::SPIUtils;

namespace {

// The numbered entries of a cabinet, "0" first, as text.
std::vector<std::string> Numbered(const HxUtil::CCab& cab) {
    std::vector<std::string> out;
    for (uint32_t i = 0; cab.KnownKey(std::to_string(i).c_str()); ++i)
        out.push_back(Str(cab.GetBinary(std::to_string(i).c_str())));
    return out;
}

class GraphToCab : public LeafTest {};

TEST_F(GraphToCab, TheFirstChainGoesInFromTheCertificateUp) {
    ScriptedBuilder builder("Test_Builder");
    // A trusted chain anchored at its third link sorts before a shorter untrusted one.
    builder.shapes = {{2, -1, "u"}, {5, 2, "t"}};
    builder.Register();
    HxPKI::Context context;
    HxPKI::CertSourceFromSingleCert source(Blob("x"), 0, nullptr);
    struct Case {
        const char* name;
        std::vector<std::string> before; // numbered entries already in the cabinet
    };
    const Case cases[] = {
        {"an empty cabinet", {}},
        {"longer numbered contents", {"a", "b", "c", "d", "e", "f", "g"}},
        {"shorter numbered contents", {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        builder.validated.clear();
        HxUtil::CCab cab;
        for (size_t i = 0; i < c.before.size(); ++i)
            cab.PutBinary(std::to_string(i).c_str(), Blob(c.before[i]));
        cab.PutString("Note", "kept");
        std::unique_ptr<HxPKI::ICertGraph> graph(
            HxPKI::Services::GraphToCab(context, Leaf(), source, &cab));
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(Numbered(cab), (std::vector<std::string>{"t4", "t3", "t2", "t1", "t0"}));
        EXPECT_STREQ(cab.GetString("Note"), "kept");
        // Every chain was validated, the preferred one first.
        EXPECT_EQ(builder.validated, (std::vector<uint32_t>{5, 2}));
        EXPECT_EQ(HxUtil::Distance(graph->ChainsBegin(), graph->ChainsEnd()), 2u);
    }
    // Without a cabinet the validated graph alone.
    builder.validated.clear();
    std::unique_ptr<HxPKI::ICertGraph> graph(
        HxPKI::Services::GraphToCab(context, Leaf(), source, nullptr));
    EXPECT_EQ(builder.validated, (std::vector<uint32_t>{5, 2}));
}

TEST_F(GraphToCab, WithoutAChainBuilderTheCertificateAlone) {
    HxPKI::Context context(HxPKI::Context::WithMode(HxPKI::Context::EmptyConfiguration(),
                                                    HxPKI::Kind::kCertGraphBuilder, 0));
    const HxCrypt::CCert leaf = Leaf();
    HxUtil::CCab pool;
    pool.PutBinary("0", mint_.Der("ca"));
    HxPKI::CertSourceFromJqCab source(pool, 0, nullptr);
    HxUtil::CCab cab;
    cab.PutBinary("1", Blob("stale"));
    std::unique_ptr<HxPKI::ICertGraph> graph(
        HxPKI::Services::GraphToCab(context, leaf, source, &cab));
    EXPECT_EQ(Numbered(cab), (std::vector<std::string>{Str(leaf.getEncoded())}));
    EXPECT_EQ(GetTroubleFlags(*graph->ChainsBegin()), 1u);
}

// Root R and root B; X certifies R's name and key under B.  The signer's issuer I has two
// ways up: I-R, or I-X-B.  Listed with X before R, an issuer-by-name walk takes the long way.
TEST_F(GraphToCab, ACrossCertificateGivesTheShorterChainUnlessTheOtherIsTrusted) {
    HxCrypt::ChainBuilder builder;
    builder.Register();
    const HxUtil::CMemBlob r = mint_.Make("r", "/CN=Root R", "", kCAExt);
    const HxUtil::CMemBlob b = mint_.Make("b", "/CN=Root B", "", kCAExt);
    const HxUtil::CMemBlob x = mint_.Make("x", "/CN=Root R", "b", kCAExt, "r");
    const HxUtil::CMemBlob i = mint_.Make("i", "/CN=Issuer I", "r", kCAExt);
    const HxUtil::CMemBlob s = mint_.Make("s", "/CN=Signer S", "i", kEEExt);
    HxUtil::CCab pool;
    uint32_t n = 0;
    for (const HxUtil::CMemBlob* der : {&s, &x, &b, &i, &r})
        pool.PutBinary(std::to_string(n++).c_str(), *der);
    HxPKI::CertSourceFromJqCab untrusted(pool, 0, nullptr);
    HxPKI::CertSourceFromSingleCert anchorB(b, 1, "Test");
    HxPKI::CertSourceComposition trustingB(anchorB, untrusted);
    struct Case {
        const char* name;
        HxPKI::ICertSource* source;
        std::vector<HxUtil::CMemBlob> chain;
    };
    const Case cases[] = {
        {"nothing trusted: the shortest", &untrusted, {s, i, r}},
        {"B trusted: the trusted chain", &trustingB, {s, i, x, b}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HxPKI::Context context;
        HxUtil::CCab cab;
        std::unique_ptr<HxPKI::ICertGraph> graph(
            HxPKI::Services::GraphToCab(context, HxCrypt::CCert(s), *c.source, &cab));
        EXPECT_EQ(HxUtil::Distance(graph->ChainsBegin(), graph->ChainsEnd()), 2u);
        std::vector<std::string> want;
        for (const HxUtil::CMemBlob& der : c.chain)
            want.push_back(Str(der));
        EXPECT_EQ(Numbered(cab), want);
        // Validated: every link of every chain carries the builder's results, and the
        // chains' paths hold.
        for (auto chain = graph->ChainsBegin(); !(chain == graph->ChainsEnd()); ++chain) {
            EXPECT_EQ(GetTroubleFlags(*chain), 0u);
            for (auto link = chain->LinksBegin(); !(link == chain->LinksEnd()); ++link)
                EXPECT_TRUE(link->GetResults().KnownKey("VerificationTime"));
        }
    }
}

} // namespace
