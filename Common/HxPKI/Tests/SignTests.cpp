// Signing through the PKI services: Sign, GetMaxSignatureSize and FinishSign with a software
// digital ID, a scripted chain builder, revocation checker and property providers; the values
// judged by `openssl cms -verify`; the session, its property results and the creator's life in
// the context.
#include "SigTestSupport.h"

#include <HxPKI/SigOperations.h>

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/CMS/CMSAttributes.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/DataSource.h>

using namespace pkitest;
using namespace sigtest;
using HxPKI::Context;

namespace {

constexpr const char* kText = "The byte ranges of a document that is being signed.\n";
constexpr const char* kTimeStampType = "1.2.840.113549.1.9.16.2.14";
constexpr const char* kAuthType = "1.3.6.1.4.1.99999.2";

// A time-stamp provider: time-stamps what the active signing session holds, with the token
// of the fixtures; it can fail to reach its server or see the user cancel.
class ScriptedTSP : public SizedUnauthProp {
public:
    ScriptedTSP() : SizedUnauthProp("Test_TSPProvider", kTimeStampType) {}
    HxUtil::CMemBlob CreateAttribute(HxPKI::Context& context, HxPKI::IPrefContext&,
                                     HxPKI::ICertGraph*) override {
        ++stamped;
        HxPKI::IDocSigSession* session = context.GetActiveSigSession();
        seen = session ? Hex(session->GetSignatureValue()) : "";
        if (cancel) throw HxPKI::CancelException("ScriptedTSP", __LINE__);
        if (failure) throw HxUtil::SimpleException(failure, "ScriptedTSP", __LINE__);
        if (refused) return HxUtil::CMemBlob();
        return HxCrypt::EncodeToBlob(PKCS7AttrWrapper(Load("token.der")));
    }
    bool refused = false; // the user refused the server: no value
    int stamped = 0;
    std::string seen;
    uint32_t failure = 0;
    bool cancel = false;
};

std::vector<uint32_t> ErrorCodes(const HxUtil::CCab& cab) {
    std::vector<uint32_t> codes;
    if (!cab.KnownKey("Errors")) return codes;
    const HxUtil::CCab errors = cab.GetCab("Errors");
    for (uint32_t i = 0; i < errors.NumKeys(); ++i) {
        auto* entry = dynamic_cast<HxPKI::CErrCabEntry*>(
            errors.GetCustom(HxUtil::CCabKey(static_cast<unsigned long>(i))));
        auto* error =
            entry ? dynamic_cast<const HxUtil::SimpleException*>(entry->Error()) : nullptr;
        codes.push_back(error ? error->Code() : 0);
    }
    return codes;
}

struct Result {
    std::string id;
    int32_t status;
    bool hasValue;
    std::vector<uint32_t> errors;
};

std::vector<Result> Results(HxPKI::PropIterator it, const HxPKI::PropIterator& end) {
    std::vector<Result> out;
    for (; !(it == end); ++it) {
        const HxUtil::CCab& cab = it->GetCab();
        out.push_back({HxUtil::ToString(HxPKI::CPropAttributes::GetID(cab)).c_str(),
                       HxPKI::CPropAttributes::GetStatus(cab), cab.KnownKey("Value"),
                       ErrorCodes(cab)});
    }
    return out;
}

class SignTest : public OperationTest {
protected:
    void SetUp() override {
        OperationTest::SetUp();
        ids.Add("signer");
        ids.Add("rsa2048");
        builder.chains = {{"root", "inter"}};
        builder.trusted = {"root"};
        auth.value = Str(TextValueSet("a signed property"));
        tsp.size = Load("token.der").Size() + 32;
        for (HxPKI::SPI* p :
             std::initializer_list<HxPKI::SPI*>{&builder, &checker, &ids, &auth, &tsp})
            p->Register();
        context = std::make_unique<Context>();
        *data = Blob(kText);
        source = std::make_unique<HxUtil::CDataSource>(*data);
    }
    void TearDown() override {
        source.reset();
        graph.reset();
        OperationTest::TearDown();
    }

    void Sign(int32_t kind, const std::string& who = "signer",
              const HxCrypt::CAlgorithmID& digest = Sha256()) {
        HxPKI::Sign(*context, Prefs(), digest, kind, *source, ids.Find(*context, who), {}, {},
                    graph);
    }

    HxPKI::IDocSigSession& Session() { return *context->GetActiveSigSession(); }

    ScriptedChainBuilder builder{"Test_ChainBuilder"};
    ScriptedRevChecker checker{"Test_OCSP"};
    SoftCredProvider ids{"Test_SoftIDs"};
    pkitest::FakeAuthProp auth{"Test_AuthProp", kAuthType};
    ScriptedTSP tsp;
    std::unique_ptr<HxUtil::CDataSource> source;
    std::unique_ptr<HxPKI::ICertGraph> graph;
};

TEST_F(SignTest, ASigningSessionMakesValuesThatOpensslVerifies) {
    for (const int32_t kind : {HxPKI::kSigKindCMSDetached, HxPKI::kSigKindCMSDigest}) {
        SCOPED_TRACE(kind);
        graph.reset();
        Sign(kind);
        ASSERT_TRUE(graph) << "the signer's graph is handed back";
        EXPECT_EQ(Session().GetName(), "Doc");
        EXPECT_EQ(Session().GetSigKind(), kind);
        EXPECT_EQ(Hex(Session().GetSignerCert()), Hex(SigLoad("signer.der")));
        EXPECT_TRUE(Session().GetGraph() != nullptr && Session().GetGraph() != graph.get())
            << "the session keeps a clone";
        ASSERT_TRUE(Session().GetCredential());
        const uint32_t room = HxPKI::GetMaxSignatureSize(*context);
        const HxUtil::CMemBlob value = HxPKI::FinishSign(*context);
        EXPECT_LE(value.Size(), room);
        EXPECT_EQ(Hex(Session().GetSignatureValue()), Hex(value));

        TempDir dir;
        HxUtil::CMemBlob out;
        EXPECT_TRUE(OpensslVerifies(
            dir, value, kind == HxPKI::kSigKindCMSDetached ? data.get() : nullptr, &out));
        if (kind == HxPKI::kSigKindCMSDigest) {
            EXPECT_EQ(LowerHex(out), Sha1Hex(*data));
        }
        const CmsView view = Inspect(value);
        EXPECT_EQ(view.certs.size(), 3u) << "root, intermediate and signer, each once";
        EXPECT_TRUE(std::find(view.signedAttrs.begin(), view.signedAttrs.end(), kAuthType) !=
                    view.signedAttrs.end());
        EXPECT_EQ(view.unsignedAttrs, std::vector<std::string>{kTimeStampType});
        EXPECT_EQ(tsp.seen.empty(), false) << "the time stamp is made over the signed value";
        EXPECT_FALSE(context->GetSession(HxPKI::kSigCreatorID)) << "FinishSign took the creator";
        context->PopActiveSigSession();
    }
    EXPECT_EQ(checker.checks, 2) << "Sign:ReqRevCheck 2 checks the trusted chain";
}

TEST_F(SignTest, PropertyResultsAndTimeStampFailures) {
    struct Case {
        bool required;
        uint32_t failure;
        bool cancel;
        uint32_t raised;
    };
    for (const Case& c :
         {Case{false, 0x30000150u, false, 0}, Case{true, 0x30000150u, false, HxPKI::kErrSignFailed},
          Case{false, 0, true, HxPKI::kErrSignFailed}}) {
        SCOPED_TRACE(std::to_string(c.required) + " " + std::to_string(c.cancel));
        *requests = HxUtil::CCab();
        HxPKI::SetReqSigProp(*requests, HxPKI::kSign, c.required);
        ResetPrefs();
        tsp.failure = c.failure;
        tsp.cancel = c.cancel;
        auth.enabled = false;
        context = std::make_unique<Context>();
        Sign(HxPKI::kSigKindCMSDetached);
        HxUtil::CMemBlob value;
        const Failure failure = FailureOf([&] { value = HxPKI::FinishSign(*context); });
        EXPECT_EQ(failure.code, c.raised);
        EXPECT_FALSE(context->GetSession(HxPKI::kSigCreatorID)) << "gone on every exit";
        const std::vector<Result> signedResults =
            Results(Session().SignedPropResultsBegin(), Session().SignedPropResultsEnd());
        ASSERT_EQ(signedResults.size(), 1u);
        EXPECT_EQ(signedResults[0].id, kAuthType);
        EXPECT_EQ(signedResults[0].status, 2) << "a disabled provider";
        EXPECT_FALSE(signedResults[0].hasValue);
        const std::vector<Result> unsignedResults =
            Results(Session().UnsignedPropResultsBegin(), Session().UnsignedPropResultsEnd());
        if (c.raised) {
            EXPECT_EQ(failure.cause, c.cancel ? HxPKI::kUserCancelCode : c.failure);
            EXPECT_TRUE(unsignedResults.empty());
            continue;
        }
        ASSERT_EQ(unsignedResults.size(), 1u);
        EXPECT_EQ(unsignedResults[0].id, kTimeStampType);
        EXPECT_EQ(unsignedResults[0].errors, std::vector<uint32_t>{c.failure});
        const CmsView view = Inspect(value);
        EXPECT_TRUE(view.unsignedAttrs.empty()) << "no time stamp";
        EXPECT_FALSE(view.hasSignedAttrs) << "nothing from the disabled provider";
        TempDir dir;
        EXPECT_TRUE(OpensslVerifies(dir, value, data.get()));
    }
}

TEST_F(SignTest, AnEmptyValueAddsNoAttribute) {
    tsp.refused = true;
    auth.enabled = false;
    Sign(HxPKI::kSigKindCMSDetached);
    const HxUtil::CMemBlob value = HxPKI::FinishSign(*context);
    EXPECT_EQ(tsp.stamped, 1);
    const CmsView view = Inspect(value);
    EXPECT_TRUE(view.unsignedAttrs.empty()) << "no time-stamp attribute around nothing";
    TempDir dir;
    EXPECT_TRUE(OpensslVerifies(dir, value, data.get()));
}

TEST_F(SignTest, BareValuesAskNoTimeStamp) {
    auth.enabled = false;
    Sign(HxPKI::kSigKindPKCS1, "rsa2048");
    EXPECT_EQ(HxPKI::GetMaxSignatureSize(*context), 260u);
    const HxUtil::CMemBlob value = HxPKI::FinishSign(*context);
    EXPECT_EQ(tsp.stamped, 0);
    EXPECT_EQ(tsp.enabledAsked, 0);
    EXPECT_TRUE(Session().UnsignedPropResultsBegin() == Session().UnsignedPropResultsEnd())
        << "no result set for the excluded type";
    EXPECT_EQ(ids.events, std::vector<std::string>{"creator:0:rsa2048"});
    TempDir dir;
    Shell("openssl x509 -inform DER -in " + Quote(SigFile("rsa2048.der").string()) +
          " -pubkey -noout > " + Quote(dir.File("pub.pem").string()));
    BER::CDecoder reader(value);
    EXPECT_EQ(Status("openssl dgst -sha256 -verify " + Quote(dir.File("pub.pem").string()) +
                     " -signature " + Quote(Put(dir, "sig", reader.readOctetString())) + " " +
                     Quote(Put(dir, "data", *data))),
              0);
}

TEST_F(SignTest, GraphsPassedInAndRevocationLevels) {
    // A graph passed in is not built again; one whose chains are all revoked stops the
    // signing before the session changes, and leaves no creator behind.
    Sign(HxPKI::kSigKindCMSDetached);
    EXPECT_EQ(builder.built, 1);
    EXPECT_TRUE(context->GetSession(HxPKI::kSigCreatorID));
    checker.revoked = {"signer"};
    std::unique_ptr<HxPKI::ICertGraph> revoked;
    HxPKI::BuildSignerGraph(*context, Prefs(), HxPKI::kSign, ids.Find(*context, "signer"), {}, {},
                            revoked);
    EXPECT_EQ(builder.built, 2);
    const std::string before = Hex(Session().GetSignerCert());
    HxPKI::ICertGraph* held = revoked.get();
    EXPECT_EQ(FailureOf([&] {
                  HxPKI::Sign(*context, Prefs(), Sha256(), HxPKI::kSigKindCMSDigest, *source,
                              ids.Find(*context, "rsa2048"), {}, {}, revoked);
              }).code,
              HxPKI::kErrRevokedSigner);
    EXPECT_EQ(builder.built, 2) << "the graph given was used";
    EXPECT_EQ(revoked.get(), held);
    EXPECT_EQ(Session().GetSigKind(), HxPKI::kSigKindCMSDetached) << "the session is unchanged";
    EXPECT_EQ(Hex(Session().GetSignerCert()), before);
    EXPECT_FALSE(context->GetSession(HxPKI::kSigCreatorID))
        << "the unfinished signing's creator cannot sign for another credential";
    EXPECT_EQ(CodeOf([&] { HxPKI::FinishSign(*context); }), HxPKI::kErrInternal);
    EXPECT_EQ(CodeOf([&] { HxPKI::GetMaxSignatureSize(*context); }), HxPKI::kErrInternal);

    // Level 0 builds and validates but checks no revocation; level 2 checks and writes into
    // the graph's own results.
    for (const int32_t level : {0, 2}) {
        SCOPED_TRACE(level);
        *requests = HxUtil::CCab();
        HxPKI::SetReqRevCheck(*requests, HxPKI::kSign, level);
        ResetPrefs();
        checker.revoked.clear();
        const int before = checker.checks;
        std::unique_ptr<HxPKI::ICertGraph> built;
        HxPKI::BuildSignerGraph(*context, Prefs(), HxPKI::kSign, ids.Find(*context, "signer"), {},
                                {}, built);
        EXPECT_EQ(checker.checks - before, level ? 1 : 0);
        HxUtil::CCab chain = built->ChainsBegin()->GetResults();
        EXPECT_EQ(chain.KnownKey("RevStatus"), level != 0);
    }

    // A signer without a path-valid trusted chain: no revocation check, signing goes on.
    builder.trusted.clear();
    const int before2 = checker.checks;
    graph.reset();
    Sign(HxPKI::kSigKindCMSDetached);
    EXPECT_EQ(checker.checks, before2);
    EXPECT_NO_THROW(HxPKI::FinishSign(*context));
}

TEST_F(SignTest, AttributeCertificatesHeldByTheSignerGoAlong) {
    const std::vector<HxUtil::CMemBlob> held = {SigLoad("ac-other.der"), SigLoad("ac-signer.der")};
    using It =
        HxUtil::CSTLIterator<const HxUtil::CMemBlob, std::vector<HxUtil::CMemBlob>::const_iterator>;
    HxPKI::Sign(*context, Prefs(), Sha256(), HxPKI::kSigKindCMSDetached, *source,
                ids.Find(*context, "signer"), HxPKI::AttrCertIterator(new It(held.cbegin())),
                HxPKI::AttrCertIterator(new It(held.cend())), graph);
    EXPECT_EQ(builder.built, 2) << "the signer's graph and the one of the certificate it holds";
    EXPECT_EQ(HxUtil::Distance(graph->SubGraphsBegin(), graph->SubGraphsEnd()), 1u);
    const CmsView view = Inspect(HxPKI::FinishSign(*context));
    EXPECT_EQ(view.attrCerts, std::vector<std::string>{Sha1Hex(SigLoad("ac-signer.der"))});
    EXPECT_EQ(view.certs.size(), 3u);
}

TEST_F(SignTest, CallsOutOfTurn) {
    EXPECT_EQ(CodeOf([&] { HxPKI::GetMaxSignatureSize(*context); }), HxPKI::kErrInternal);
    EXPECT_EQ(CodeOf([&] { HxPKI::FinishSign(*context); }), HxPKI::kErrInternal);
    Sign(HxPKI::kSigKindCMSDetached);
    const uint32_t room = HxPKI::GetMaxSignatureSize(*context);
    EXPECT_EQ(HxPKI::GetMaxSignatureSize(*context), room) << "asking changes nothing";
    HxPKI::FinishSign(*context);
    EXPECT_EQ(CodeOf([&] { HxPKI::FinishSign(*context); }), HxPKI::kErrInternal)
        << "the second finds no creator";
    EXPECT_EQ(CodeOf([&] { HxPKI::GetMaxSignatureSize(*context); }), HxPKI::kErrInternal);

    // A second Sign reuses the active session: fields overwritten, results kept.
    const auto results =
        Results(Session().SignedPropResultsBegin(), Session().SignedPropResultsEnd());
    HxPKI::IDocSigSession* first = &Session();
    Sign(HxPKI::kSigKindCMSDigest, "rsa2048", Sha1());
    EXPECT_EQ(&Session(), first);
    EXPECT_EQ(Session().GetSigKind(), HxPKI::kSigKindCMSDigest);
    EXPECT_EQ(Hex(Session().GetSignerCert()), Hex(SigLoad("rsa2048.der")));
    EXPECT_TRUE(Session().GetDigestAlgorithm().is(HxCrypt::OIDRow::kSha1));
    HxPKI::FinishSign(*context);
    EXPECT_EQ(Results(Session().SignedPropResultsBegin(), Session().SignedPropResultsEnd()).size(),
              results.size() + 1);
    EXPECT_EQ(ids.created, 2);
}

} // namespace
