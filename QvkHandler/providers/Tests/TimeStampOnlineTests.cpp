// Time-stamps and long-term validation over the HTTP transport: tokens from the loopback RFC
// 3161 responder (tests/support/tsp/tsa_peer.py over `openssl ts -reply`) that `openssl ts
// -verify` accepts, a server the user refuses, and a signature time-stamped and archived while
// the responders ran that verifies later with them stopped and the checkers offline, its
// revocation decided from the archive.
#include "ProviderTestSupport.h"

#include "ChainBuilder.h"

#include <HxPKI/CMSSig.h>
#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Context.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/Providers/CRLRevChecker.h>
#include <HxPKI/Providers/LTVProp.h>
#include <HxPKI/Providers/OCSPRevChecker.h>
#include <HxPKI/Providers/TSPSigProp.h>
#include <HxPKI/SPIUtils.h>
#include <HxPKI/Services.h>
#include <HxPKI/Sessions.h>
#include <HxPKI/SigFactory.h>
#include <HxPKI/SigOperations.h>

#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Keys/PrivateKey.h>
#include <HxCrypt/TSP/TSP.h>
#include <HxUtil/DataSource.h>

#include <HostTestNet.h>
#include <Jq_PrefsImpl.h>
#include <TsaTestSupport.h>

#include <memory>

using namespace providertest;
namespace net = tarv::host::net;

namespace {

// Fixed on first use, because the certificates of PKI() and the peer started in the archive test
// must name the same port.
int OcspPort() {
    static const int port = tarv::testing::FreePort();
    return port;
}

// Leaves whose OCSP address is the responder started below.
RevocationPKI& PKI() {
    // Nothing in these tests listens on the other two ports; only the OCSP address gets a peer.
    static RevocationPKI pki(tarv::testing::FreePort(), OcspPort(), tarv::testing::FreePort());
    return pki;
}

// Shared by all tests of the process, which is why SetUp puts its mode and signer back each time.
tarv::testing::TsaPKI& Tsa() {
    static tarv::testing::TsaPKI tsa;
    return tsa;
}

HxUtil::CMemBlob B(const Bytes& b) {
    return HxUtil::CMemBlob(b.data(), static_cast<uint32_t>(b.size()));
}

// Returns the stored preferences of a provider, created when absent, for the caller to change in
// place. The tests create prefs_ anew after a change, so that the next call works with the new
// values.
HxUtil::CCab Section(const char* name) {
    HxUtil::CCab root(Jq_PrefsRootCab());
    if (!root.KnownKey(name)) root.PutCab(name, HxUtil::CCab());
    return root.GetCab(name);
}

// Sets up a signer's and a verifier's surroundings: CMS signatures, the HTTP transport, a running
// time-stamp responder whose address is in the preferences, and the two properties that tests call
// directly. The revocation checkers are left to the test that needs them.
class TimeStampOnline : public ProviderTest {
protected:
    void SetUp() override {
        ProviderTest::SetUp();
        HxPKI::RegisterCMSSigFactories();
        Qvkline::RegisterHTTPTransports();
        Qvkline::SetHTTPCredentialServices({});
        // Presets the answer to the trust question to acceptance, so tokens can be fetched; a test
        // of refusal sets 0 later.
        net::SetTrustAnswer(1, false);
        builder_ = std::make_unique<HxCrypt::ChainBuilder>();
        builder_->Register();
        tsp_ = std::make_unique<HxCrypt::TSPSigProp>();
        ltv_ = std::make_unique<HxCrypt::LTVProp>();
        Tsa().SetMode("");
        Tsa().SetSigner("");
        // Issued here at the latest, before a test takes the current time, so the leaf is not
        // newer than the moment it is checked at.
        PKI();
        // Started before the preferences are written, because its port goes into the URL.
        responder_ = Tsa().Serve();
        Section(HxCrypt::TSPSigProp::kID)
            .PutString("URL",
                       ("http://127.0.0.1:" + std::to_string(responder_->Port()) + "/tsa").c_str());
        // With 2 the imprint in the token is expected to be SHA-256, as the first test confirms.
        Section(HxCrypt::TSPSigProp::kID).PutInt("HashAlgo", 2);
        // Created last, once the URL and the hash are set.
        prefs_.reset(HxPKI::PrefContext::Create());
    }
    // The preference context goes first and the library is terminated last, after the providers
    // are gone. The checkers may be null here, and resetting them then does nothing.
    void TearDown() override {
        prefs_.reset();
        responder_.reset();
        ltv_.reset();
        tsp_.reset();
        ocsp_.reset();
        crl_.reset();
        builder_.reset();
        ProviderTest::TearDown();
    }
    std::unique_ptr<HxCrypt::ChainBuilder> builder_;
    std::unique_ptr<HxCrypt::TSPSigProp> tsp_;
    std::unique_ptr<HxCrypt::LTVProp> ltv_;
    std::unique_ptr<HxCrypt::OCSPRevChecker> ocsp_;
    std::unique_ptr<HxCrypt::CRLRevChecker> crl_;
    std::unique_ptr<tarv::testing::Peer> responder_;
    std::unique_ptr<HxPKI::PrefContextComposition> prefs_;
};

} // namespace

TEST_F(TimeStampOnline, TokensFromTheLoopbackResponder) {
    HxPKI::Context context;
    HxUtil::CDataSource data(B(Bytes{'v', 'a', 'l', 'u', 'e'}));
    const HxUtil::CMemBlob token = HxCrypt::TSPSigProp::FetchTimeStamp(context, *prefs_, data);
    ASSERT_NE(token.Size(), 0u);
    // Checked against the query file, so the token has to answer that request and not merely be
    // well formed.
    const std::string verified = Tsa().OpensslVerify(
        Bytes(token.Data(), token.Data() + token.Size()), Tsa().Read("last.tsq"));
    EXPECT_NE(verified.find("Verification: OK"), std::string::npos) << verified;
    EXPECT_TRUE(HxCrypt::CTimeStampToken(token).getMessageImprint().hashAlgorithm.is(
        HxCrypt::OIDRow::kSha256));
    const Bytes log = Tsa().Read("requests.log");
    EXPECT_NE(std::string(log.begin(), log.end()).find("POST /tsa application/timestamp-query"),
              std::string::npos);
    EXPECT_EQ(Tsa().Queries(), 1u);

    // The user refuses the server: no token, no error, nothing sent.
    net::SetTrustAnswer(0, true);
    // The list also holds the questions asked so far, so only the growth by one shows that the
    // user was asked again.
    const size_t asked = net::TrustQuestions().size();
    HxUtil::CDataSource again(B(Bytes{'v'}));
    // Starts with one byte, so a size of 0 afterwards must come from the call and not from an
    // untouched variable.
    HxUtil::CMemBlob refused(B(Bytes{1}));
    EXPECT_NO_THROW(refused = HxCrypt::TSPSigProp::FetchTimeStamp(context, *prefs_, again));
    EXPECT_EQ(refused.Size(), 0u);
    EXPECT_EQ(net::TrustQuestions().size(), asked + 1);
    // Still the one query from above: the refusal came before anything reached the responder.
    EXPECT_EQ(Tsa().Queries(), 1u);
}

TEST_F(TimeStampOnline, TimeStampedAndArchivedVerifiesOfflineFromTheArchive) {
    // Both checkers are in place for signing and for verification, so the later result depends on
    // their preferences and not on a missing provider.
    ocsp_ = std::make_unique<HxCrypt::OCSPRevChecker>();
    ocsp_->Register();
    crl_ = std::make_unique<HxCrypt::CRLRevChecker>();
    crl_->Register();
    const HxCrypt::CCert leaf(B(PKI().Read("good.der")));
    const HxCrypt::COID archival(HxCrypt::OIDRow::kRevocationInfoArchival);
    const HxCrypt::COID timeStamp(HxCrypt::OIDRow::kIdAaTimeStampToken);
    const Bytes text = {'s', 'i', 'g', 'n', 'e', 'd', ' ', 'b', 'y', 't', 'e', 's'};
    // The signature is all that the signing phase hands on; its context, graph and OCSP peer end
    // with the block.
    HxUtil::CMemBlob value;
    {
        // Signing time: the leaf's chain validated and checked online, its OCSP answer kept in
        // the graph's evidence and archived; the value time-stamped.
        HttpPeer responder(OcspPort());
        for (const char* f : {"ca.pem", "ocsp-index.txt", "responder.pem", "responder.key"})
            responder.Put(f, PKI().Read(f));
        HxPKI::Context context;
        HxPKI::CertSourceFromSingleCert anchor(B(PKI().Read("ca.der")), 1, "Tests");
        std::unique_ptr<HxPKI::ICertGraph> graph(
            HxPKI::Services::BuildCertGraph(context, leaf, anchor));
        const HxUtil::CTime now;
        HxPKI::Services::ValidateGraph(context, *prefs_, *graph, anchor, now);
        // The graph's own results serve as the evidence, so the OCSP answer travels with the graph
        // and the archival attribute can be made from it below.
        HxPKI::Services::CheckGraphRevocation(context, *prefs_, anchor, *graph, now,
                                              graph->GetResults());
        // Without this answer there would be nothing to archive, and the rest of the test would
        // say nothing.
        ASSERT_EQ(HxPKI::SPIUtils::GetOCSPResults(*graph).NumKeys(), 1u);

        std::unique_ptr<HxPKI::ISigCreator> creator(HxPKI::SigFactory::Create(
            HxPKI::kSigKindCMSDetached, leaf, new HxCrypt::CPrivateKey(B(PKI().KeyDER("good"))),
            HxCrypt::CAlgorithmID(HxCrypt::SHA256Params())));
        creator->AddCertificate(leaf);
        ASSERT_TRUE(ltv_->IsEnabled(context, *prefs_, graph.get()));
        // The archive is a signed attribute, so it has to be added before Sign. The time-stamp
        // covers the finished signature value, so it can only be made afterwards and goes in
        // unsigned.
        creator->AddSignedAttribute(archival, ltv_->CreateAttribute(context, *prefs_, graph.get()));
        HxUtil::CDataSource data(B(text));
        creator->Sign(data);

        HxPKI::CDocSigSession session("Doc", nullptr);
        session.SetSigKind(HxPKI::kSigKindCMSDetached);
        session.SetSignatureValue(creator->GetSignatureValue());
        // The property finds the signature value to stamp through the active session. It is popped
        // right after, so the context does not keep a pointer to a session that ends with this
        // block.
        context.PushActiveSigSession(&session);
        const HxUtil::CMemBlob stamp = tsp_->CreateAttribute(context, *prefs_, graph.get());
        context.PopActiveSigSession();
        ASSERT_NE(stamp.Size(), 0u);
        creator->AddUnsignedAttribute(timeStamp, stamp);
        // Read a second time, because the value given to the session above does not yet hold the
        // time-stamp.
        value = creator->GetSignatureValue();
        responder.Stop();
    }
    responder_->Stop();
    // The baseline for the end of the verification, which must not ask for another time-stamp.
    const size_t queries = Tsa().Queries();

    // Later: nobody answers and the checkers stay offline.
    Section(HxCrypt::OCSPRevChecker::kID).PutBool("GoOnline", false);
    Section(HxCrypt::CRLRevChecker::kID).PutBool("GoOnline", false);
    // The context made in SetUp predates the change to GoOnline, so a new one is created.
    prefs_.reset(HxPKI::PrefContext::Create());
    HxPKI::Context context;
    HxPKI::CertSourceFromSingleCert ca(B(PKI().Read("ca.der")), 1, "Tests");
    HxPKI::CertSourceFromSingleCert tsaCA(B(Tsa().Read("tsa-ca.der")), 1, "Tests");
    // Two anchors are needed: the leaf's chain ends at one CA, that of the time-stamp's signer at
    // the other.
    HxPKI::CertSourceComposition trusted(ca, tsaCA);
    HxUtil::CDataSource data(B(text));
    const int32_t status = HxPKI::Verify(context, *prefs_, HxPKI::kSigKindCMSDetached, value, data,
                                         HxUtil::CMemBlob(), trusted, nullptr, nullptr);
    EXPECT_EQ(status, HxPKI::kStatusValid);
    HxPKI::IDocVerSession* session = context.GetActiveVerSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->GetVerificationTime().second, 1) << "the time of the time stamp";
    const HxPKI::PropIterator stamped = HxPKI::FindTimeStampResult(session);
    // The iterator is dereferenced next, so a missing time-stamp result has to end the test here.
    ASSERT_FALSE(stamped == session->UnsignedPropResultsEnd());
    EXPECT_EQ(HxPKI::CPropAttributes::GetStatus(stamped->GetCab()), HxPKI::kStatusValid);
    HxPKI::ICertGraph& graph = *session->GetGraph();
    auto chain = HxPKI::GetPathValidAndTrustedChains(graph);
    ASSERT_FALSE(chain == HxPKI::GetPathValidAndTrustedChainsEnd(graph));
    HxPKI::IChainLink& link = *chain->LinksReverseBegin();
    EXPECT_EQ(HxPKI::SPIUtils::GetRevStatus(link), HxPKI::kRevValid);
    EXPECT_EQ(HxPKI::SPIUtils::GetResultSource(link), 1) << "decided from the archive";
    EXPECT_EQ(Tsa().Queries(), queries);

    // Without the archive's values the same verification cannot decide the leaf's revocation.
    Section(HxCrypt::LTVProp::kID).PutInt("UseArchivedRevInfo", 0);
    prefs_.reset(HxPKI::PrefContext::Create());
    // A fresh context, so nothing found by the successful verification can help this one.
    HxPKI::Context without;
    HxUtil::CDataSource data2(B(text));
    // The overall status is left aside, as only the revocation status of the leaf's link is
    // compared.
    HxPKI::Verify(without, *prefs_, HxPKI::kSigKindCMSDetached, value, data2, HxUtil::CMemBlob(),
                  trusted, nullptr, nullptr);
    HxPKI::ICertGraph& bare = *without.GetActiveVerSession()->GetGraph();
    auto plain = HxPKI::GetPathValidAndTrustedChains(bare);
    ASSERT_FALSE(plain == HxPKI::GetPathValidAndTrustedChainsEnd(bare));
    // The counter-check to the result above: with the same signature and the checkers still
    // offline, only the use of the archive differs, so the earlier valid status came from there.
    EXPECT_NE(HxPKI::SPIUtils::GetRevStatus(*plain->LinksReverseBegin()), HxPKI::kRevValid);
}
