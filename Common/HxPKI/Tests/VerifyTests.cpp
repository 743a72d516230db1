// Verification through the PKI services: the statuses of one table of cases (valid, changed
// data, untrusted root, expired intermediate, revoked, failing and missing property checks,
// cancels), the verification session it leaves, the stored times of a document's records, the
// evidence it gathers and the algorithm rule of policy 1.2.840.114021.1.
#include "SigTestSupport.h"

#include <HxPKI/CMSSig.h>
#include <HxPKI/SigOperations.h>
#include <HxPKI/SigVerInfo.h>
#include <HxPKI/SPIUtils.h>

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/CMS/CMSAttributes.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/DataSource.h>

#include <functional>

using namespace pkitest;
using namespace sigtest;
using HxPKI::Context;

namespace {

// Value signs these bytes and Run is given them back, whole or altered, so a signature status
// depends on whether both sides saw the same text.
constexpr const char* kText = "The byte ranges of a signed document.\n";
constexpr const char* kAuthType = "1.3.6.1.4.1.99999.3";
// CheckingProp is registered for kAuthType only. Nothing in these tests registers a provider for
// this second type, which makes an attribute of it the unchecked one.
constexpr const char* kUnknownType = "1.3.6.1.4.1.99999.4";

// A property provider whose check can fail or be cancelled.
class CheckingProp : public pkitest::FakeAuthProp {
public:
    CheckingProp() : pkitest::FakeAuthProp("Test_Checker", kAuthType) {}
    // Cancel is looked at before failure, and either one leaves before the base class is reached,
    // so checkedCount and lastChecked change only for a check that goes through.
    void CheckAttribute(HxPKI::Context& c, HxPKI::IPrefContext& p, HxPKI::ICertGraph* g,
                        HxPKI::ICertSource* s, const HxUtil::IConstMem& v,
                        HxPKI::IPropAttributes& r) override {
        if (cancel) {
            // The cancel travels as the cause of an ordinary error. The verification has to find
            // it innermost in the chain, as the outer code 0x30000150 is the same one the plain
            // failure case uses.
            HxPKI::CancelException cancelled("CheckingProp", __LINE__);
            HxUtil::ThrowChained(0x30000150u, "CheckingProp", __LINE__, cancelled);
        }
        if (failure) throw HxUtil::SimpleException(failure, "CheckingProp", __LINE__);
        pkitest::FakeAuthProp::CheckAttribute(c, p, g, s, v, r);
    }
    // Zero lets the check pass; another value becomes the code of the exception thrown.
    uint32_t failure = 0;
    bool cancel = false;
};

// Builds a DER GeneralizedTime by hand and lets the library's decoder read it. "20300101000000Z"
// has 15 characters, so the bytes are 18 0F followed by the text.
HxUtil::CTime TimeAt(const std::string& generalized) {
    HxUtil::CMemBlob der;
    der.Append(static_cast<uint8_t>(0x18));
    // One length byte is the DER short form, which holds for texts below 128 characters.
    der.Append(static_cast<uint8_t>(generalized.size()));
    der.Append(generalized.data(), static_cast<uint32_t>(generalized.size()));
    BER::CDecoder reader(der);
    return reader.readTime();
}

// The inverse of TimeAt: 24 is 0x18, the GeneralizedTime tag, so times can be compared as text
// such as "20300101000000Z".
std::string Text(const HxUtil::CTime& time) {
    return Str(time.ToBytes(24));
}

// The hook lambdas capture nothing and record their calls here. SetUp empties it so that no test
// sees the entries of an earlier one.
std::vector<std::string> gHooks;

// Fixture with a scripted chain builder, a scripted revocation checker and the property provider
// above. Tests script these three members, sign with Value, verify with Run and read the result
// through Session.
class VerifyTest : public OperationTest {
protected:
    void SetUp() override {
        OperationTest::SetUp();
        gHooks.clear();
        builder.chains = {{"root", "inter"}};
        builder.trusted = {"root"};
        // The list's element type is spelled out because the three pointers have different types
        // and none could be deduced from them.
        for (HxPKI::SPI* p : std::initializer_list<HxPKI::SPI*>{&builder, &checker, &prop})
            p->Register();
        // Made after the providers are registered. Tests that register one more provider make a
        // new context afterwards for the same reason.
        context = std::make_unique<Context>();
        *data = Blob(kText);
        nothing = std::make_unique<HxPKI::ICertSource>();
    }
    void TearDown() override {
        nothing.reset();
        OperationTest::TearDown();
    }

    // A detached value of the fixture's key carrying the chain, with a signed attribute for
    // the checking provider and, when asked, an unsigned attribute nobody checks.
    HxUtil::CMemBlob Value(const std::string& who = "signer", bool unknownAttribute = false,
                           const std::vector<std::string>& chain = {"inter", "root"}) {
        // The signature covers the fixture's data whatever bytes are later passed to Run, which is
        // how a test gets a mismatch.
        std::unique_ptr<HxPKI::ISigCreator> creator(HxPKI::SigFactory::Create(
            HxPKI::kSigKindCMSDetached, Cert(who), NewKey(who), Sha256()));
        for (const std::string& name : chain)
            creator->AddCertificate(Cert(name));
        // A signed attribute is part of what the signature covers, so it must be added before
        // Sign.
        creator->AddSignedAttribute(HxCrypt::COID::fromDotted(kAuthType), TextValueSet("checked"));
        HxUtil::CDataSource source(*data);
        creator->Sign(source);
        // An unsigned attribute lies outside the signature and is added to the finished value, so
        // it cannot change the signature status.
        if (unknownAttribute)
            creator->AddUnsignedAttribute(HxCrypt::COID::fromDotted(kUnknownType),
                                          TextValueSet("nobody checks this"));
        return creator->GetSignatureValue();
    }

    // The defaults stand for the plain case: an empty signer means the certificate carried in the
    // value is used, a null time leaves the choice of time to the verification, and kind 2 fits
    // the detached values that Value makes.
    HxPKI::ValidityStatus Run(const HxUtil::IConstMem& value, const HxUtil::IConstMem& bytes,
                              const HxUtil::IConstMem& signer = HxUtil::CMemBlob(),
                              const HxUtil::CTime* time = nullptr, HxUtil::CCab* evidence = nullptr,
                              int32_t kind = 2, const HxPKI::VerifyHooks& hooks = {}) {
        // A new source for each call, so repeated runs over the same blob each start at its first
        // byte.
        HxUtil::CDataSource source(bytes);
        return HxPKI::Verify(*context, Prefs(), kind, value, source, signer, *nothing, time,
                             evidence, hooks);
    }

    // Needs an active session, left by a run or set up by the test. The reference belongs to the
    // current context, so it must be fetched again once context is replaced.
    HxPKI::IDocVerSession& Session() { return *context->GetActiveVerSession(); }

public: // the cases of a table arrange them
    ScriptedChainBuilder builder{"Test_ChainBuilder"};
    ScriptedRevChecker checker{"Test_OCSP"};
    CheckingProp prop;
    std::unique_ptr<HxPKI::ICertSource> nothing;
};

// What one case leaves: the overall status or what was thrown, and the session's parts.
struct Outcome {
    // Stays -1 when the run threw instead of returning a status.
    int32_t status = -1;
    int thrownInteger = 0;
    // The code is that of the exception caught, the cause that of the innermost exception in its
    // chain.
    uint32_t code = 0, cause = 0;
    bool causeIsCancel = false;
    int32_t signatureStatus = -1, graphStatus = -1;
};

TEST_F(VerifyTest, StatusTable) {
    // The expected outcome is written in the order of Outcome's members. {2, 0, 0, 0, false, 0, 2}
    // reads as overall status 2, nothing thrown, signature status 0 and graph status 2.
    struct Case {
        const char* name;
        // Receives the fixture and changes its scripted providers or requests, which is why those
        // members are public.
        std::function<void(VerifyTest&)> arrange;
        bool changedData, unknownAttribute;
        Outcome expected;
        // The number of checks the revocation checker must have counted. It is 0 where the run
        // ends or the paths fail before that step, and still 1 for changed data: a bad signature
        // does not stop the revocation check.
        int revocationChecks;
    };
    const auto none = [](VerifyTest&) {};
    const Case cases[] = {
        {"valid", none, false, false, {0, 0, 0, 0, false, 0, 0}, 1},
        {"changed data", none, true, false, {1, 0, 0, 0, false, 1, 0}, 1},
        {"untrusted root",
         [](VerifyTest& t) { t.builder.trusted.clear(); },
         false,
         false,
         {2, 0, 0, 0, false, 0, 2},
         0},
        {"expired intermediate",
         [](VerifyTest& t) {
             // Only the path differs from the valid case. The result is 2 and not 1, and the
             // revocation checker is not asked.
             t.builder.chains = {{"root", "inter-expired"}};
         },
         false,
         false,
         {2, 0, 0, 0, false, 0, 2},
         0},
        {"revoked",
         [](VerifyTest& t) { t.checker.revoked = {"signer"}; },
         false,
         false,
         {1, 0, 0, 0, false, 0, 1},
         1},
        {"failing property provider",
         [](VerifyTest& t) { t.prop.failure = 0x30000150u; },
         false,
         false,
         {1, 0, 0, 0, false, 0, 3},
         0},
        {"unknown attribute, properties required",
         [](VerifyTest& t) { HxPKI::SetReqSigProp(*t.requests, HxPKI::kVerify, true); },
         false,
         true,
         {2, 0, 0, 0, false, 0, 2},
         1},
        {"unknown attribute, properties not required",
         none,
         false,
         true,
         {0, 0, 0, 0, false, 0, 0},
         1},
        {"cancel in path validation",
         [](VerifyTest& t) { t.builder.failValidation = HxPKI::kUserCancelCode; },
         false,
         false,
         {-1, 1, 0, 0, false, 0, -1},
         0},
        {"cancel in a property check",
         [](VerifyTest& t) { t.prop.cancel = true; },
         false,
         false,
         {-1, 0, HxPKI::kErrVerifyFailed, HxPKI::kUserCancelCode, true, 0, -1},
         0},
        {"no revocation check",
         [](VerifyTest& t) {
             // The signer is scripted as revoked as well, so status 0 shows that the check was
             // left out and not merely passed.
             HxPKI::SetReqRevCheck(*t.requests, HxPKI::kVerify, 0);
             t.checker.revoked = {"signer"};
         },
         false,
         false,
         {0, 0, 0, 0, false, 0, 0},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so whatever a case may have changed is put back first.
        // Otherwise the trusted list emptied by the third case would spoil the ones after it.
        builder.chains = {{"root", "inter"}};
        builder.trusted = {"root"};
        builder.failValidation = 0;
        builder.validated = 0;
        checker.revoked.clear();
        checker.checks = 0;
        prop.failure = 0;
        prop.cancel = false;
        *requests = HxUtil::CCab();
        // Must follow the resets, which would undo it, and come before ResetPrefs, as some cases
        // write into the requests.
        c.arrange(*this);
        ResetPrefs();
        // A new context keeps the session of the case before out of this one; in the same context
        // a second run would add its results to the first.
        context = std::make_unique<Context>();
        const HxUtil::CMemBlob value = Value("signer", c.unknownAttribute);
        const HxUtil::CMemBlob bytes = c.changedData ? Changed(*data, 4) : *data;
        Outcome got;
        try {
            got.status = Run(value, bytes);
        } catch (int thrown) {
            // A cancel during path validation leaves Verify as a plain int, not as a library
            // exception, so it needs its own handler.
            got.thrownInteger = thrown;
        } catch (const HxUtil::SimpleException& e) {
            got.code = e.Code();
            // The innermost exception may be of a type without a code; the cause then stays 0.
            auto* inner = dynamic_cast<const HxUtil::SimpleException*>(&e.Innermost());
            got.cause = inner ? inner->Code() : 0;
            got.causeIsCancel = dynamic_cast<const HxPKI::CancelException*>(&e.Innermost());
        }
        // A session must be there after a throwing run too. The assertion ends the test here
        // because Session would otherwise dereference null.
        ASSERT_TRUE(context->GetActiveVerSession());
        // Read for thrown cases as well: both cancels expect 0 here, which shows that the
        // signature was checked before the properties and the paths.
        got.signatureStatus = Session().GetSignatureStatus();
        // A run that threw has no finished graph status, so it is set to -1 to match the expected
        // value.
        got.graphStatus = got.status >= 0 ? Session().GetGraphStatus() : -1;
        const Outcome& want = c.expected;
        EXPECT_EQ(got.status, want.status);
        EXPECT_EQ(got.thrownInteger, want.thrownInteger);
        EXPECT_EQ(got.code, want.code);
        EXPECT_EQ(got.cause, want.cause);
        EXPECT_EQ(got.causeIsCancel, want.causeIsCancel);
        EXPECT_EQ(got.signatureStatus, want.signatureStatus);
        EXPECT_EQ(got.graphStatus, want.graphStatus);
        if (got.status >= 0) {
            EXPECT_EQ(Session().GetStatus(), got.status);
        }
        EXPECT_EQ(checker.checks, c.revocationChecks);
        // Found by its name in the table, so renaming the case there needs the same change here.
        if (std::string(c.name) == "failing property provider") {
            // The provider's exception does not leave Verify. It is kept as a property result with
            // an "Errors" entry, and the graph status becomes 3.
            const HxPKI::PropIterator result = Session().SignedPropResultsBegin();
            ASSERT_FALSE(result == Session().SignedPropResultsEnd());
            EXPECT_TRUE(result->GetCab().KnownKey("Errors"));
            EXPECT_EQ(builder.validated, 0) << "the later steps do not run";
        }
    }
}

TEST_F(VerifyTest, TheSessionAndTheSignerCertificate) {
    const HxUtil::CMemBlob value = Value();
    EXPECT_EQ(Run(value, *data), HxPKI::kStatusValid);
    // The session can be reached in two ways, as a stored object under its identifier and as the
    // active session, and both must give the same one.
    auto* stored = context->Find<HxPKI::CStoredVerSession>(HxPKI::kVerSessionID);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Get(), &Session()) << "stored and active";
    EXPECT_EQ(Session().GetName(), "Doc");
    // No signer was passed, so this certificate must have come out of the value itself.
    EXPECT_EQ(Hex(Session().GetSignerCert()), Hex(SigLoad("signer.der")));
    EXPECT_EQ(Hex(Session().GetSignatureValue()), Hex(value));
    EXPECT_TRUE(Session().GetDigestAlgorithm().is(HxCrypt::OIDRow::kSha256));
    // The second part tells where the time came from: 0 here for the current time, and 1 in the
    // test where a time-stamp result supplies it.
    const auto [time, kind] = Session().GetVerificationTime();
    EXPECT_EQ(kind, 0);
    // The builder must have validated at the very time the session reports, not at a second
    // reading of the clock.
    EXPECT_EQ(builder.validatedAt.back(), Text(time));
    EXPECT_EQ(prop.checkedCount, 1);
    EXPECT_EQ(prop.lastChecked, Str(TextValueSet("checked"))) << "the DER of the value set";

    // A second verification works in the same session and adds its results.
    EXPECT_EQ(Run(value, *data, SigLoad("rsa2048.der")), HxPKI::kStatusInvalid)
        << "the caller's certificate wins over the one carried";
    EXPECT_EQ(Hex(Session().GetSignerCert()), Hex(SigLoad("rsa2048.der")));
    EXPECT_EQ(Session().GetSignatureStatus(), HxPKI::kStatusInvalid);
    // One result from each run: the value has a single signed attribute, and the second run
    // appends to the list instead of replacing it.
    EXPECT_EQ(
        HxUtil::Distance(Session().SignedPropResultsBegin(), Session().SignedPropResultsEnd()), 2u);
    EXPECT_EQ(context->ActiveVerSessionCount(), 1u);
}

TEST_F(VerifyTest, ValuesWithoutCertificatesKindsAndFormats) {
    TempDir dir;
    const std::string key = dir.File("key.pem").string();
    // The fixture key is DER, while the signing command below is given PEM files.
    Shell("openssl pkey -inform DER -in " + Quote(SigFile("signer.p8.der").string()) + " -out " +
          Quote(key));
    // With -nocerts the value carries no certificate. With -binary the text is signed as it
    // stands; otherwise its final line feed would be turned into CR LF and the digest would not
    // match the data.
    Shell("openssl cms -sign -binary -nocerts -outform DER -in " + Quote(Put(dir, "d", *data)) +
          " -signer " + Quote(PemFile(dir, "signer")) + " -inkey " + Quote(key) + " -out " +
          Quote(dir.File("bare.der").string()));
    const HxUtil::CMemBlob bare = Get(dir, "bare.der");
    EXPECT_EQ(Run(bare, *data, SigLoad("signer.der")), HxPKI::kStatusValid);
    const Failure missing = FailureOf([&] { Run(bare, *data); });
    EXPECT_EQ(missing.code, HxPKI::kErrVerifyFailed) << "no certificate to check it with";

    // The signer is supplied here so that the unknown kind 99 is the only possible reason to fail.
    // It shows up as the cause beneath the general verification error.
    const Failure unknownKind =
        FailureOf([&] { Run(bare, *data, SigLoad("signer.der"), nullptr, nullptr, 99); });
    EXPECT_EQ(unknownKind.code, HxPKI::kErrVerifyFailed);
    EXPECT_EQ(unknownKind.cause, HxPKI::kErrNoSigFormat);

    // A time-stamp token (kind 1) with its own certificate, and a bare value (kind 0).
    HxUtil::CMemBlob nothing;
    // One chain with no certificate above the signer, since the token's own certificate does not
    // descend from this test's root.
    builder.chains = {{}};
    // The token contains the content it signs, so the data passed beside it is empty.
    Run(Load("token.der"), nothing, HxUtil::CMemBlob(), nullptr, nullptr,
        HxPKI::kSigKindCMSContent);
    EXPECT_EQ(Session().GetSignatureStatus(), HxPKI::kStatusValid);
    EXPECT_EQ(Session().GetStatus(), HxPKI::kStatusUnknown) << "the TSA is not trusted here";

    builder.chains = {{"root", "inter"}};
    // A bare signature value has no room for certificates, so the signer must be passed to the
    // run.
    std::unique_ptr<HxPKI::ISigCreator> creator(HxPKI::SigFactory::Create(
        HxPKI::kSigKindPKCS1, Cert("signer"), NewKey("signer"), Sha256()));
    HxUtil::CDataSource source(*data);
    creator->Sign(source);
    EXPECT_EQ(Run(creator->GetSignatureValue(), *data, SigLoad("signer.der"), nullptr, nullptr,
                  HxPKI::kSigKindPKCS1),
              HxPKI::kStatusValid);
}

TEST_F(VerifyTest, CarriedAttributeCertificatesOfTheSignerJoinTheGraph) {
    std::unique_ptr<HxPKI::ISigCreator> creator(HxPKI::SigFactory::Create(
        HxPKI::kSigKindCMSDetached, Cert("signer"), NewKey("signer"), Sha256()));
    creator->AddAttributeCertificate(HxCrypt::CAttrCert(SigLoad("ac-signer.der")));
    // This one is carried just like the first but belongs to another holder. It must be left out,
    // so the graph below has one subgraph and not two.
    creator->AddAttributeCertificate(HxCrypt::CAttrCert(SigLoad("ac-other.der")));
    HxUtil::CDataSource source(*data);
    creator->Sign(source);
    EXPECT_EQ(Run(creator->GetSignatureValue(), *data), HxPKI::kStatusValid);
    HxPKI::ICertGraph& graph = *Session().GetGraph();
    ASSERT_EQ(HxUtil::Distance(graph.SubGraphsBegin(), graph.SubGraphsEnd()), 1u);
    HxPKI::ICertGraph& sub = *graph.SubGraphsBegin();
    // The subgraph's chain begins with the attribute certificate itself, marked by the link kind
    // "AC".
    EXPECT_EQ(Hex(sub.ChainsBegin()->LinksBegin()->GetCertificate()),
              Hex(SigLoad("ac-signer.der")));
    EXPECT_EQ(sub.ChainsBegin()->LinksBegin()->GetKind(), "AC");
}

// Each hook records something its own step has just produced, so the list proves both the order of
// the steps and that their results are already visible.
TEST_F(VerifyTest, HooksRunAtTheirPoints) {
    HxPKI::VerifyHooks hooks;
    hooks.afterSignature = [](Context&, HxPKI::IDocVerSession* s) {
        gHooks.push_back("signature " + std::to_string(s->GetSignatureStatus()));
    };
    hooks.afterTime = [](Context&, HxPKI::IDocVerSession* s) {
        gHooks.push_back("time " + std::to_string(s->GetVerificationTime().second));
    };
    hooks.afterValidation = [](Context&, HxPKI::IDocVerSession*) { gHooks.push_back("paths"); };
    hooks.afterRevocation = [](Context&, HxPKI::IDocVerSession* s) {
        // The revocation status must already be in the chain's results when this hook runs; the
        // known key is written as 1.
        HxUtil::CCab& results = s->GetGraph()->ChainsBegin()->GetResults();
        gHooks.push_back("revocation " + std::to_string(results.KnownKey("RevStatus")));
    };
    EXPECT_EQ(Run(Value(), *data, HxUtil::CMemBlob(), nullptr, nullptr, 2, hooks), 0);
    EXPECT_EQ(gHooks, (std::vector<std::string>{"signature 0", "time 0", "paths", "revocation 1"}));
    gHooks.clear();
    // A hook can cancel by throwing this code. It reaches the caller as the int 1, just as a
    // cancel in the chain builder does.
    hooks.afterValidation = [](Context&, HxPKI::IDocVerSession*) {
        throw HxUtil::SimpleException(HxPKI::kUserCancelCode, "hook", 1);
    };
    int thrown = 0;
    try {
        Run(Value(), *data, HxUtil::CMemBlob(), nullptr, nullptr, 2, hooks);
    } catch (int value) {
        thrown = value;
    }
    EXPECT_EQ(thrown, 1);
}

// A stored time replaces the caller's when it is not earlier than it and the signer's certificate
// is still valid then. For a caller time of 2030-01-01, a stored 2030-06-15 is used, while
// 2029-12-31 23:59:59 is not.
TEST_F(VerifyTest, StoredTimesOfTheDocumentsRecords) {
    const HxUtil::CMemBlob value = Value();
    const HxUtil::CTime callerTime = TimeAt("20300101000000Z");
    struct Case {
        const char* stored; // "Time" of the record, none when null
        bool withCallerTime;
        std::string used; // the verification time
    };
    const Case cases[] = {
        {"20300101000000Z", true, "20300101000000Z"},
        {"20300615120000Z", true, "20300615120000Z"},
        {"20291231235959Z", true, "20300101000000Z"}, // one second earlier: the caller's
        {"20500101000000Z", true, "20300101000000Z"}, // after the signer's validity
        {nullptr, true, "20300101000000Z"},
        {"20300615120000Z", false, ""}, // no caller time: no stored time either, now
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        HxPKI::CDocVerInfo store;
        if (c.stored) {
            // The record is filed under the signature value, so the run below finds it only
            // because it verifies exactly the same value.
            HxPKI::CSigVerInfo record(&store);
            record.setVerificationTime(HxPKI::CSigVerInfoVerificationTime(TimeAt(c.stored)));
            store.putInformation(value, &record);
        }
        context = std::make_unique<Context>();
        // The session is tied to this store and made active before the run, so that Verify works
        // in it and does not make one without records.
        auto* session = new HxPKI::CDocVerSession("Doc", &store);
        HxPKI::CActiveVerSessionHolder<HxPKI::IDocVerSession> holder(*context, session);
        // Read just before the run as the lower bound for the row that uses the current time.
        const HxUtil::CTime before;
        EXPECT_EQ(Run(value, *data, HxUtil::CMemBlob(), c.withCallerTime ? &callerTime : nullptr),
                  HxPKI::kStatusValid);
        const HxUtil::CTime used = session->GetVerificationTime().first;
        if (c.used.empty()) {
            EXPECT_FALSE(used < before) << "the current time";
            // The upper bound tells the current time from the stored one of June 2030, which must
            // be ignored without a caller time.
            EXPECT_TRUE(used < TimeAt("20300101000000Z"));
            continue;
        }
        EXPECT_EQ(Text(used), c.used);
        // A stored or caller's time still counts as source 0; only a time-stamp result gives 1.
        EXPECT_EQ(session->GetVerificationTime().second, 0);
        EXPECT_EQ(builder.validatedAt.back(), c.used);
        HxPKI::CSigVerInfo* written = store.findInformation(value);
        ASSERT_TRUE(written) << "the record is written back";
        EXPECT_TRUE(written->Cab().KnownKey("Time"));
        EXPECT_FALSE(store.Certificates().empty()) << "the chain's certificates are recorded";
    }
}

TEST_F(VerifyTest, AStoredTimeStampFixesTheTime) {
    // A value of the key whose certificate was valid when the fixtures' token was made.
    std::unique_ptr<HxPKI::ISigCreator> creator(
        HxPKI::SigFactory::Create(HxPKI::kSigKindCMSDetached, HxCrypt::CCert(Load("signer.der")),
                                  new HxCrypt::CPrivateKey(Load("signer.p8.der")), Sha256()));
    HxUtil::CDataSource source(*data);
    creator->Sign(source);
    const HxUtil::CMemBlob value = creator->GetSignatureValue();
    const HxUtil::CMemBlob token = Load("token.der");
    // Read from the token itself, so the expected value follows the fixture when the token is made
    // anew.
    const HxUtil::CTime genTime = HxCrypt::getTimeStampTime(token);

    // The type is the standard CMS attribute for a signature time-stamp token, so this provider
    // receives the token from the store.
    pkitest::FakeUnauthProp stamps("Test_TSP", "1.2.840.113549.1.9.16.2.14");
    stamps.Register();
    context = std::make_unique<Context>();
    HxPKI::CDocVerInfo store;
    HxPKI::CSigVerInfo record(&store);
    record.setVerificationTimeStamp(HxPKI::CSigVerInfoVerificationTimeStamp(token));
    store.putInformation(value, &record);
    auto* session = new HxPKI::CDocVerSession("Doc", &store);
    HxPKI::CActiveVerSessionHolder<HxPKI::IDocVerSession> holder(*context, session);
    // A caller time well away from the token's, so the comparison below can succeed only if the
    // token decides.
    const HxUtil::CTime earlier = TimeAt("20200101000000Z");
    Run(value, *data, HxUtil::CMemBlob(), &earlier);
    EXPECT_EQ(Text(session->GetVerificationTime().first), Text(genTime));
    EXPECT_EQ(stamps.checkedCount, 1) << "the stored token is checked as an unsigned attribute";
    // The provider sees the token encoded as an attribute's value set, the same form it would have
    // inside a signature.
    EXPECT_EQ(stamps.lastChecked, Str(HxCrypt::EncodeToBlob(PKCS7AttrWrapper(token))));
    EXPECT_FALSE(store.findInformation(value)->Cab().KnownKey("Time")) << "the token stays";
}

TEST_F(VerifyTest, ATimeStampResultFixesTheTimeWithoutACallerTime) {
    pkitest::FakeUnauthProp stamps("Test_TSP", "1.2.840.113549.1.9.16.2.14");
    // A time the provider merely reports, different from the one inside the token, so a match
    // proves that the provider's result is used.
    stamps.time = "20310203040506Z";
    stamps.Register();
    context = std::make_unique<Context>();
    std::unique_ptr<HxPKI::ISigCreator> creator(HxPKI::SigFactory::Create(
        HxPKI::kSigKindCMSDetached, Cert("signer"), NewKey("signer"), Sha256()));
    creator->AddCertificate(Cert("inter"));
    HxUtil::CDataSource source(*data);
    creator->Sign(source);
    // The time stamp is an unsigned attribute and is added after signing.
    creator->AddUnsignedAttribute(stamps.GetAttrType(),
                                  HxCrypt::EncodeToBlob(PKCS7AttrWrapper(Load("token.der"))));
    EXPECT_EQ(Run(creator->GetSignatureValue(), *data), HxPKI::kStatusValid);
    EXPECT_EQ(Text(Session().GetVerificationTime().first), "20310203040506Z");
    EXPECT_EQ(Session().GetVerificationTime().second, 1);
    stamps.verdict = 1; // not valid: the current time stays
    // Without a new context the run would continue in the session that already holds the accepted
    // time stamp's result.
    context = std::make_unique<Context>();
    Run(creator->GetSignatureValue(), *data);
    EXPECT_EQ(Session().GetVerificationTime().second, 0);
}

TEST_F(VerifyTest, EvidenceListsEveryCarriedAndChainCertificate) {
    HxUtil::CCab evidence;
    EXPECT_EQ(Run(Value(), *data, HxUtil::CMemBlob(), nullptr, &evidence), HxPKI::kStatusValid);
    const HxUtil::CCab certs = evidence.GetCab("Certs");
    // The value carries signer, intermediate and root; the chain's links are the same three.
    ASSERT_EQ(certs.NumKeys(), 6u);
    std::vector<std::string> names;
    // The entries are numbered from "0" upwards. Hashes stand in for the certificates because the
    // order of gathering is not part of what is tested.
    for (uint32_t i = 0; i < 6; ++i)
        names.push_back(Sha1Hex(certs.GetBinary(std::to_string(i).c_str())));
    // Sorting brings equal hashes together, so the pairs (0,1), (2,3) and (4,5) must each match.
    std::sort(names.begin(), names.end());
    for (uint32_t i = 0; i < 6; i += 2)
        EXPECT_EQ(names[i], names[i + 1]) << "each twice";

    // Archived revocation data of the record joins what the evidence holds.
    HxPKI::CDocVerInfo store;
    const HxUtil::CMemBlob value = Value();
    HxPKI::CSigVerInfo record(&store);
    record.addOCSPResponse(Blob("archived response"));
    store.putInformation(value, &record);
    HxUtil::CCab gathered;
    HxUtil::CCab ocsp;
    // The archived response is already among the gathered evidence. Merging the record must
    // recognize it, leaving two entries and not three, in their old order.
    ocsp.PutBinary("0", Blob("archived response"));
    ocsp.PutBinary("1", Blob("fresh response"));
    gathered.PutCab("OCSP", ocsp);
    context = std::make_unique<Context>();
    auto* session = new HxPKI::CDocVerSession("Doc", &store);
    HxPKI::CActiveVerSessionHolder<HxPKI::IDocVerSession> holder(*context, session);
    Run(value, *data, HxUtil::CMemBlob(), nullptr, &gathered);
    const HxUtil::CCab merged = gathered.GetCab("OCSP");
    ASSERT_EQ(merged.NumKeys(), 2u);
    EXPECT_EQ(Str(merged.GetBinary("0")), "archived response");
    EXPECT_EQ(Str(merged.GetBinary("1")), "fresh response");
    EXPECT_FALSE(gathered.KnownKey("CRL")) << "an empty archived list changes nothing";
}

TEST_F(VerifyTest, ThePolicyAlgorithmRule) {
    struct Rule {
        const char* name;
        bool meets;
    };
    // The rule is asked of single certificates first, since the chain cases below rely on these
    // answers. A certificate like "signer", which lists no policy, meets it.
    for (const Rule& r :
         {Rule{"policy-root", true}, Rule{"policy-inter", true}, Rule{"policy-inter-md5", false},
          Rule{"policy-weak", false}, Rule{"policy-signer", true}, Rule{"signer", true}}) {
        EXPECT_EQ(HxPKI::MeetsPolicyAlgorithmRule(Cert(r.name)), r.meets) << r.name;
    }
    builder.trusted = {"policy-root"};
    struct Case {
        const char* signer;
        std::vector<std::vector<std::string>> chains;
        std::vector<uint32_t> chainFlags; // 0x10000 marks, in graph order
    };
    // In the first row only the chain through the md5 intermediate is marked, so one bad path does
    // not taint the other. The last row has the same intermediate but a signer outside the policy,
    // and nothing is marked.
    const Case cases[] = {
        {"policy-signer",
         {{"policy-root", "policy-inter"}, {"policy-root", "policy-inter-md5"}},
         {0, 0x10000}},
        {"policy-signer", {{"policy-root", "policy-weak"}}, {0x10000}},
        {"policy-signer", {{"policy-root", "policy-inter"}}, {0}},
        {"signer", {{"policy-root", "policy-inter-md5"}}, {0}}, // the signer lists no policy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.signer) + " " + c.chains.back().back());
        builder.chains = c.chains;
        context = std::make_unique<Context>();
        // The value carries the signer's certificate alone, so the chains are the ones scripted in
        // the builder.
        Run(Value(c.signer, false, {}), *data);
        std::vector<uint32_t> flags;
        HxPKI::ICertGraph& graph = *Session().GetGraph();
        for (auto chain = graph.ChainsBegin(); !(chain == graph.ChainsEnd()); ++chain) {
            HxUtil::CCab& results = chain->GetResults();
            // Only this one bit is compared; other trouble flags a chain may have do not matter
            // here.
            flags.push_back(static_cast<uint32_t>(results.GetInt("TroubleFlags")) & 0x10000);
            for (auto link = chain->LinksBegin(); !(link == chain->LinksEnd()); ++link) {
                const HxCrypt::CCert cert(link->GetCertificate());
                HxUtil::CCab& linkResults = link->GetResults();
                // A link may have no flags at all, so the key is looked for before it is read.
                const bool marked = linkResults.KnownKey("TroubleFlags") &&
                                    (linkResults.GetInt("TroubleFlags") & 0x10000);
                // A link is marked only if its chain is marked and the certificate itself breaks
                // the rule. The md5 intermediate under "signer" breaks it and still stays
                // unmarked.
                EXPECT_EQ(marked, (flags.back() != 0) && !HxPKI::MeetsPolicyAlgorithmRule(cert));
            }
        }
        EXPECT_EQ(flags, c.chainFlags);
    }
}

} // namespace

// A second validation given the first's session keeps its check of the value and reads no
// signed data: over other bytes it still says what the first said, valid or invalid.
TEST_F(VerifyTest, CheckedValueStandsWithoutTheData) {
    for (const bool changed : {false, true}) {
        const HxUtil::CMemBlob value = Value();
        const HxUtil::CMemBlob first = changed ? Changed(*data, 4) : *data;
        const HxPKI::ValidityStatus before = Run(value, first);
        // The second run works in the same context and changes its session, so the first result is
        // kept as a copy of its own.
        std::unique_ptr<HxPKI::IBaseSession> kept(Session().Clone());
        auto* checked = dynamic_cast<HxPKI::IDocVerSession*>(kept.get());
        ASSERT_NE(checked, nullptr);
        HxPKI::VerifyHooks hooks;
        hooks.checkedValue = checked;
        // The opposite bytes: altered after a valid first run, correct after an invalid one. A
        // renewed check would therefore flip the status in both rounds.
        const HxUtil::CMemBlob other = changed ? *data : Changed(*data, 4);
        EXPECT_EQ(Run(value, other, HxUtil::CMemBlob(), nullptr, nullptr, 2, hooks), before)
            << "changed " << changed;
        EXPECT_EQ(Session().GetSignatureStatus(), changed ? HxPKI::kStatusInvalid : HxPKI::kStatusValid);
    }
}

namespace {
// Lists the graph's own chains first and then those of its subgraphs, recursively. The fixed order
// lets two lists be compared position by position.
std::vector<std::string> ChainIDs(HxPKI::ICertGraph& graph) {
    std::vector<std::string> ids;
    for (auto chain = graph.ChainsBegin(); !(chain == graph.ChainsEnd()); ++chain)
        ids.push_back(HxUtil::ToString(HxPKI::SPIUtils::GetChainID(*chain)).c_str());
    for (auto sub = graph.SubGraphsBegin(); !(sub == graph.SubGraphsEnd()); ++sub)
        for (const std::string& id : ChainIDs(*sub))
            ids.push_back(id);
    return ids;
}
// Covers the graph's own chains and not its subgraphs, so it compares the signer's paths only.
std::vector<std::string> LinkHexes(HxPKI::ICertGraph& graph) {
    std::vector<std::string> links;
    for (auto chain = graph.ChainsBegin(); !(chain == graph.ChainsEnd()); ++chain)
        for (auto link = chain->LinksBegin(); !(link == chain->LinksEnd()); ++link)
            links.push_back(Hex(link->GetCertificate()));
    return links;
}
} // namespace

// Verifications of one value sharing the signer's graph: the first builds it (the signer's and
// its attribute certificate's) and keeps it unvalidated; the next validate copies at their own
// time, every chain under a new identifier, with the verdict a fresh search gives.
TEST_F(VerifyTest, TheSignerGraphIsSearchedOncePerValidation) {
    builder.chains = {{"root", "inter"}, {"root"}};
    std::unique_ptr<HxPKI::ISigCreator> creator(HxPKI::SigFactory::Create(
        HxPKI::kSigKindCMSDetached, Cert("signer"), NewKey("signer"), Sha256()));
    for (const char* name : {"inter", "root"})
        creator->AddCertificate(Cert(name));
    creator->AddAttributeCertificate(HxCrypt::CAttrCert(SigLoad("ac-signer.der")));
    HxUtil::CDataSource source(*data);
    creator->Sign(source);
    const HxUtil::CMemBlob value = creator->GetSignatureValue();

    const HxUtil::CTime later = TimeAt("20300101000000Z");
    // Two ordinary runs, one at the later time and one now, give the verdicts that the runs with a
    // shared graph must repeat.
    const HxPKI::ValidityStatus searchedLater = Run(value, *data, HxUtil::CMemBlob(), &later);
    const HxPKI::ValidityStatus searched = Run(value, *data);
    // Each run searches twice, once for the signer and once for the attribute certificate, so two
    // runs make 4 and the next one 6.
    ASSERT_EQ(builder.built, 4);
    const std::vector<std::string> searchedLinks = LinkHexes(*Session().GetGraph());

    std::unique_ptr<HxPKI::ICertGraph> kept;
    HxPKI::VerifyHooks hooks;
    // The same pointer serves both directions: while kept is empty the run fills it, and once it
    // is set the run takes the graph from it.
    hooks.signerGraph = &kept;
    EXPECT_EQ(Run(value, *data, HxUtil::CMemBlob(), nullptr, nullptr, 2, hooks), searched);
    EXPECT_EQ(builder.built, 6);
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->ChainsBegin()->GetResults().KnownKey("TroubleFlags"))
        << "the kept graph is the built one, not the validated one";
    const std::vector<std::string> firstIDs = ChainIDs(*Session().GetGraph());
    EXPECT_EQ(ChainIDs(*kept), firstIDs);

    // Copied before the next run changes the session, to be handed back as the value check already
    // done.
    std::unique_ptr<HxPKI::IBaseSession> first(Session().Clone());
    hooks.checkedValue = dynamic_cast<HxPKI::IDocVerSession*>(first.get());
    // Emptied so that the first entry afterwards is the time of the next run.
    builder.validatedAt.clear();
    EXPECT_EQ(Run(value, *data, HxUtil::CMemBlob(), &later, nullptr, 2, hooks), searchedLater);
    EXPECT_EQ(builder.built, 6) << "no second search";
    EXPECT_EQ(builder.validatedAt.front(), Text(later));
    HxPKI::ICertGraph& again = *Session().GetGraph();
    EXPECT_EQ(LinkHexes(again), searchedLinks);
    const std::vector<std::string> againIDs = ChainIDs(again);
    ASSERT_EQ(againIDs.size(), firstIDs.size());
    // Two scripted chains of the signer and one from the attribute certificate's subgraph.
    ASSERT_EQ(againIDs.size(), 3u);
    for (size_t i = 0; i < againIDs.size(); ++i) {
        EXPECT_EQ(againIDs[i].rfind("CertChain_", 0), 0u) << againIDs[i];
        EXPECT_NE(againIDs[i], firstIDs[i]);
        // The part from the last underscore on must survive the renaming, while the identifier as
        // a whole must differ.
        EXPECT_EQ(againIDs[i].substr(againIDs[i].rfind('_')),
                  firstIDs[i].substr(firstIDs[i].rfind('_')));
    }
    // Validating a copy must leave the shared graph's identifiers untouched, or a later run would
    // start from altered chains.
    EXPECT_EQ(ChainIDs(*kept), firstIDs) << "the kept graph stays as built";
}
