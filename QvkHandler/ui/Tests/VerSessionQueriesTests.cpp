// The default handler's answers about a field's last validation, over a session the tests
// make: the revocation answer of the signer's link comes from the graph built again, with the
// record and the responder the first validation left; the session's own graph stays as it was;
// and the signer's chain opens in the viewer.
#include "CertViewerTestSupport.h"

#include "QvkHandler/EngineGlobal.h"
#include "QvkHandler/VerSessionQueries.h"

#include <RizOre/SigDict/SigVerSessionQueries.h>

#include "Jq_PrefsImpl.h"

#include <HxCrypt/Algorithms/OID.h>
#include <HxPKI/CertGraphImpl.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/SPIUtils.h>
#include <HxPKI/Sessions.h>

using namespace prompttest;
using namespace viewertest;
using ui::ItemRef;
namespace U = HxPKI::SPIUtils;

namespace {

class VerSessionQueries : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        QvkHandler::InstallVerSessionQueries();
        queries_ = SetVerSessionQueries(nullptr);
        SetVerSessionQueries(queries_);
    }
    void TearDown() override {
        SetVerSessionQueries(nullptr);
        QvkHandler::ShutdownProviders();
        Jq_PrefsRelease();
        PromptTest::TearDown();
    }
    // A session whose graph is [ca, v1], the root trusted, the leaf revoked by the responder.
    std::unique_ptr<HxPKI::CDocVerSession> Session() {
        auto session = std::make_unique<HxPKI::CDocVerSession>("Doc", nullptr);
        std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
        session->SetPrefContext(*prefs);
        HxPKI::CertGraphImpl graph;
        auto chain = graph.AddChain();
        chain->AppendLink("PKC", Der("ca.pem"));
        auto leaf = chain->AppendLink("PKC", Der("v1.pem"));
        U::SetTrustFlags(*chain->LinksBegin(), 0x20);
        U::SetRevStatus(*leaf, HxPKI::kRevInvalid);
        U::SetIFaceID(*leaf, "Orvane_OCSPRevChecker");
        U::SetSource(*leaf, 3);
        U::SetValidFrom(*leaf, HxUtil::CTime(1000));
        auto* responder = new HxPKI::CRevocationVerSession("OCSP", nullptr);
        responder->SetSignerCert(Der("ca.pem"));
        leaf->AddRevocationSession(responder);
        session->SetGraph(&graph);
        return session;
    }
    static size_t ResponderSessions(HxPKI::IDocVerSession& session) {
        HxPKI::IChainLink& leaf = *session.GetGraph()->ChainsBegin()->LinksReverseBegin();
        return HxUtil::Distance(leaf.RevocationSessionsBegin(), leaf.RevocationSessionsEnd());
    }
    IVerSessionQueries* queries_ = nullptr;
};

TEST_F(VerSessionQueries, TheRevocationAnswerComesFromTheGraphBuiltAgain) {
    ASSERT_NE(queries_, nullptr) << "installed by the handler";
    std::unique_ptr<HxPKI::CDocVerSession> session = Session();
    const RevocationView r = queries_->Revocation(session.get());
    ASSERT_TRUE(r.hasResult);
    EXPECT_EQ(r.checker, "Orvane_OCSPRevChecker");
    EXPECT_EQ(r.status, HxPKI::kRevInvalid);
    EXPECT_EQ(r.source, 3);
    EXPECT_TRUE(r.validFrom.has_value());
    EXPECT_FALSE(r.validTo.has_value());
    EXPECT_FALSE(r.hasErrors);
    EXPECT_EQ(r.signerName, "Viewer Root");
    // The session's graph keeps its record and its responder's session.
    EXPECT_EQ(ResponderSessions(*session), 1u);
    EXPECT_EQ(U::GetRevStatus(*session->GetGraph()->ChainsBegin()->LinksReverseBegin()),
              HxPKI::kRevInvalid);
    // A session without a graph answers nothing.
    HxPKI::CDocVerSession bare("Doc", nullptr);
    EXPECT_FALSE(queries_->Revocation(&bare).hasResult);
}

// The time stamp's status from its authority's graph: a good chain is valid; a trusted chain
// whose only fault is its validity period is expired (4); one that only lacks revocation data
// has not expired.
TEST_F(VerSessionQueries, TheTimeStampStatusFollowsTheAuthoritysBestChain) {
    struct Case {
        const char* what;
        bool trusted;
        uint32_t trouble;
        int32_t revocation;
        int32_t status;
    } cases[] = {
        {"trusted and unrevoked", true, 0, HxPKI::kRevValid, 0},
        {"trusted, revocation unknown", true, 0, HxPKI::kRevUnknown, 0},
        {"trusted, out of its validity", true, HxPKI::Trouble::kNotTimeValid, HxPKI::kRevUnknown,
         4},
        {"not trusted", false, 0, HxPKI::kRevUnknown, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HxPKI::CertGraphImpl graph;
        auto chain = graph.AddChain();
        chain->AppendLink("PKC", Der("ca.pem"));
        chain->AppendLink("PKC", Der("v1.pem"));
        if (c.trusted) U::SetTrustFlags(*chain->LinksBegin(), 0x20);
        U::SetTroubleFlags(*chain, c.trouble);
        U::SetChainRevStatus(*chain, c.revocation);
        auto* authority =
            new HxPKI::CSigPropVerSession("TSP", "1.2.840.113549.1.9.16.2.14", nullptr);
        authority->SetGraph(&graph);
        HxPKI::CPropAttributes token;
        HxPKI::CPropAttributes::SetID(
            token.GetCab(),
            HxCrypt::attributeKey(HxCrypt::COID::fromDotted("1.2.840.113549.1.9.16.2.14")));
        HxPKI::CPropAttributes::SetStatus(token.GetCab(), 0);
        token.AddVerSession(authority);
        HxPKI::CDocVerSession session("Doc", nullptr);
        session.AddUnsignedPropResult(token);
        const TimeStampView view =
            queries_->TimeStamp(static_cast<HxPKI::IDocVerSession*>(&session));
        EXPECT_EQ(view.providerId, "TSP");
        EXPECT_TRUE(view.hasObject);
        EXPECT_EQ(CSign_GetTimeStampStatus(&view), c.status);
    }
}

TEST_F(VerSessionQueries, TheSignersChainOpensInTheViewer) {
    std::unique_ptr<HxPKI::CDocVerSession> session = Session();
    ui::SetScript(ui::Script().Dialog(kViewer).Snapshot().Press(ItemRef::Id(2)));
    queries_->ShowSignerChain(session.get());
    EXPECT_EQ(Failures(), "");
    ASSERT_FALSE(ui::Snapshots().empty()) << "the viewer was not shown";
    EXPECT_NE(ui::Snapshots().back().svg.find("Viewer"), std::string::npos);
    EXPECT_EQ(ResponderSessions(*session), 1u);
}

} // namespace
