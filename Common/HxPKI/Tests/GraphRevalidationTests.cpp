// A verification's graph built and validated again: paths and trust judged anew from the
// graph's certificates at the graph's time, revocation records and later trouble marks kept
// from the first validation, and the requirements in text form.
#include "GraphTestSupport.h"

#include "ChainBuilder.h"

#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Library.h>
#include <HxPKI/Services.h>

#include <optional>

using namespace pkitest;
using namespace HxPKI::SPIUtils;

namespace {

// Each test mints its own root and signer, registers a chain builder, then makes the context and
// preferences. TearDown drops the preferences and context first, then the registry, and the
// builder last, so the registry is not left holding a deleted builder.
class GraphRevalidation : public PkiTest {
protected:
    void SetUp() override {
        PkiTest::SetUp();
        root_.emplace(mint_.Make("root", "/CN=Again Root", "", kCAExt));
        // The root has to be minted first, because Make looks up the issuer's key by name and
        // throws when it is absent.
        ee_.emplace(mint_.Make("ee", "/CN=Again Signer", "root", kEEExt));
        builder_ = std::make_unique<HxCrypt::ChainBuilder>();
        builder_->Register();
        context_ = std::make_unique<HxPKI::Context>();
        prefs_.reset(HxPKI::PrefContext::Create());
    }
    void TearDown() override {
        prefs_.reset();
        context_.reset();
        root_.reset();
        ee_.reset();
        HxPKI::SPIRegistry::Destroy();
        builder_.reset();
        PkiTest::TearDown();
    }
    // The signer's graph over the trusted root, validated at the time.
    std::unique_ptr<HxPKI::ICertGraph> Validated(const HxUtil::CTime& time) {
        // Trust is given by the source, not by the certificate: the root is offered with trust
        // flag 1, the signer with 0.
        HxPKI::CertSourceFromSingleCert trusted(*root_, 1, "Anchor");
        HxPKI::CertSourceFromSingleCert signer(*ee_, 0, nullptr);
        HxPKI::CertSourceComposition sources(trusted, signer);
        std::unique_ptr<HxPKI::ICertGraph> graph(
            HxPKI::Services::BuildCertGraph(*context_, HxCrypt::CCert(*ee_), sources));
        HxPKI::Services::ValidateGraph(*context_, *prefs_, *graph, sources, time);
        return graph;
    }
    // No sources and no time are passed, so trust and time have to come out of the old graph. The
    // returned iterator points into built, which must stay alive as long as the iterator is used.
    HxPKI::ChainIterator Again(HxPKI::ICertGraph& graph, std::unique_ptr<HxPKI::ICertGraph>& built) {
        return HxPKI::CertGraphUtils::BuildAndValidateGraph(
            *context_, graph, HxPKI::ReqFlagsToText(HxPKI::kVerify, *prefs_), *prefs_, built);
    }

    Mint mint_;
    std::optional<HxUtil::CMemBlob> root_, ee_;
    std::unique_ptr<HxCrypt::ChainBuilder> builder_;
    std::unique_ptr<HxPKI::Context> context_;
    std::unique_ptr<HxPKI::PrefContextComposition> prefs_;
};

TEST_F(GraphRevalidation, PathsAreJudgedAgainAndRevocationIsKept) {
    std::unique_ptr<HxPKI::ICertGraph> graph = Validated(HxUtil::CTime());
    ASSERT_FALSE(HxPKI::GetPathValidAndTrustedChains(*graph) ==
                 HxPKI::GetPathValidAndTrustedChainsEnd(*graph));
    // What the revocation check left on the signer's link and its chain.
    HxPKI::ICertChain& chain = *graph->ChainsBegin();
    // Chains run from the root to the signer, so the first link in reverse is the signer's.
    HxPKI::IChainLink& signer = *chain.LinksReverseBegin();
    SetRevStatus(signer, HxPKI::kRevInvalid);
    SetIFaceID(signer, "Orvane_OCSPRevChecker");
    SetSource(signer, 3);
    // The chain holds a status of its own beside the link's; both are set so that both can be
    // checked after the rebuild.
    SetChainRevStatus(chain, HxPKI::kRevInvalid);

    std::unique_ptr<HxPKI::ICertGraph> built;
    HxPKI::ChainIterator standing = Again(*graph, built);
    ASSERT_TRUE(built);
    EXPECT_NE(built.get(), graph.get());
    ASSERT_FALSE(standing == built->ChainsEnd());
    // A recorded revocation status is not a trouble flag, so the path still counts as valid while
    // kRevInvalid is kept.
    EXPECT_EQ(GetTroubleFlags(*standing), 0u);
    EXPECT_EQ(GetTrustFlags(*standing->LinksBegin()), 1u) << "the root keeps the trust it had";
    HxPKI::IChainLink& again = *standing->LinksReverseBegin();
    EXPECT_TRUE(HxUtil::EqualMem(again.GetCertificate(), *ee_));
    EXPECT_EQ(GetRevStatus(again), HxPKI::kRevInvalid);
    EXPECT_EQ(GetResultSource(again), 3);
    EXPECT_EQ(std::string(GetIFaceID(again).c_str()), "Orvane_OCSPRevChecker");
    EXPECT_EQ(GetChainRevStatus(*standing), HxPKI::kRevInvalid);
    HxPKI::ChainIterator selected = built->ChainsEnd();
    // The chain is trusted and free of trouble, so the code is decided by the revocation status
    // carried over.
    EXPECT_EQ(HxPKI::SelectChain(*built, 2, selected), HxPKI::kRevInvalid);
    // The session's graph is left as it was.
    EXPECT_EQ(GetRevStatus(signer), HxPKI::kRevInvalid);
    EXPECT_EQ(HxUtil::Distance(graph->ChainsBegin(), graph->ChainsEnd()),
              HxUtil::Distance(built->ChainsBegin(), built->ChainsEnd()));
}

TEST_F(GraphRevalidation, TheGraphsTimeAndLaterMarksStand) {
    struct Case {
        const char* name;
        bool early;       // validated before the certificates' validity began
        // Set after validation, so judging the path again cannot produce it; it has to be taken
        // over from the old graph.
        uint32_t marked;  // trouble a hook put on the signer's link and chain afterwards
        uint32_t trouble; // the standing chain's trouble when built again
    } cases[] = {
        {"now", false, 0, 0},
        {"in 2000", true, 0, HxPKI::Trouble::kNotTimeValid},
        {"signer's usage refused", false, HxPKI::Trouble::kNotValidForUsage, HxPKI::Trouble::kNotValidForUsage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The certificates become valid when minted, so 2000 lies before their validity. Judged at
        // the present time the path would not show kNotTimeValid, and the row would fail if the
        // graph's time were lost.
        std::unique_ptr<HxPKI::ICertGraph> graph =
            Validated(c.early ? At("20000101000000Z") : HxUtil::CTime());
        HxPKI::ICertChain& chain = *graph->ChainsBegin();
        if (c.marked) {
            SetTroubleFlags(*chain.LinksReverseBegin(), c.marked);
            SetTroubleFlags(chain, GetTroubleFlags(chain) | c.marked);
        }
        std::unique_ptr<HxPKI::ICertGraph> built;
        HxPKI::ChainIterator standing = Again(*graph, built);
        ASSERT_TRUE(built);
        ASSERT_FALSE(standing == built->ChainsEnd());
        EXPECT_EQ(GetTroubleFlags(*standing) & (HxPKI::Trouble::kNotTimeValid | HxPKI::Trouble::kNotValidForUsage),
                  c.trouble);
    }
}

TEST_F(GraphRevalidation, AGraphWithoutChainsGivesNone) {
    HxPKI::CertGraphImpl empty;
    // built starts out non-null, so finding it null afterwards proves that the call emptied it
    // when there was no chain to build from.
    std::unique_ptr<HxPKI::ICertGraph> built(new HxPKI::CertGraphImpl());
    Again(empty, built);
    EXPECT_FALSE(built);
}

TEST_F(GraphRevalidation, RequirementsAsText) {
    struct Case {
        // Zero is a real setting and not the same as unset: row one leaves the level out and reads
        // back 2, row three writes 0 and reads back 0.
        int32_t level; // -1: not set
        bool sigProp;
        const char* text;
    } cases[] = {
        {-1, false, "ReqRevCheck=2;ReqSigProp=0"},
        {3, true, "ReqRevCheck=3;ReqSigProp=1"},
        {0, false, "ReqRevCheck=0;ReqSigProp=0"},
    };
    for (const Case& c : cases) {
        HxUtil::CCab cab;
        if (c.level >= 0) HxPKI::SetReqRevCheck(cab, HxPKI::kVerify, c.level);
        if (c.sigProp) HxPKI::SetReqSigProp(cab, HxPKI::kVerify, true);
        EXPECT_EQ(HxPKI::ReqFlagsToText(HxPKI::kVerify, HxPKI::CabPrefContext(cab)), c.text);
    }
}

} // namespace
