// Revocation that a second chain or a bad evidence entry cannot hide: a trusted chain that is
// not path-valid (a forged CA certificate with the real CA's name and key identifier but
// another key) leaves a revoked signer revoked at every check level, in the graph summaries
// and through chain validation, both checkers and the whole verification; an evidence entry
// that does not decode is recorded on the link and the other entries still decide.
#include "RevocationTestSupport.h"

#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Library.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/Providers/OCSPRevChecker.h>
#include <HxPKI/Services.h>
#include <HxPKI/SigOperations.h>

#include <HxUtil/DataSource.h>

#include <filesystem>
#include <memory>

using namespace pkitest;
using namespace revtest;
using HxPKI::SPIUtils::GetRevStatus;

namespace {

constexpr uint32_t kLevels[] = {1, 2, 3};

// --- the graph summaries over chains whose results are set directly ---

class RevocationMaskGraph : public PkiTest {};

TEST_F(RevocationMaskGraph, TrustedChainsThatAreNotPathValidDecideNothing) {
    struct Case {
        std::vector<ChainShape> chains;
        int32_t summary;
        int32_t selected[3]; // SelectChain at levels 1, 2, 3, and the chain it selects
        int selectedIndex;
        int32_t required[3]; // GetRequiredRevocationStatus at levels 1, 2, 3
    } const cases[] = {
        // 0: revoked, then a forged chain never checked
        {{{0, true, 1}, {0x4, true, -1}}, 1, {1, 1, 1}, 0, {1, 1, 1}},
        // 1: the forged chain first
        {{{0x4 | 0x10, true, -1}, {0, true, 1}}, 1, {1, 1, 1}, 1, {1, 1, 1}},
        // 2: a forged chain that reads unrevoked
        {{{0, true, 1}, {0x4, true, 0}}, 1, {1, 1, 1}, 0, {1, 1, 1}},
        // 3: a forged chain in trouble
        {{{0, true, 1}, {0x4, true, 3}}, 1, {1, 1, 1}, 0, {1, 1, 1}},
        // 4: two forged chains and an untrusted one
        {{{0x4, true, 0}, {0, true, 1}, {0x4, true, 2}, {0, false, 0}}, 1, {1, 1, 1}, 1, {1, 1, 1}},
        // 5: what the path-valid trusted chains say among themselves is unchanged: a second
        // real chain that is unrevoked is preferred
        {{{0, true, 1}, {0x4, true, 2}, {0, true, 0}}, 0, {0, 0, 0}, 2, {0, 0, 0}},
        // 6: without a path-valid trusted chain the chains without a trusted link are judged
        {{{0x4, true, 0}, {0, false, 1}}, 1, {2, 2, 2}, 1, {1, 1, 1}},
        // 7: only a trusted chain out of its validity
        {{{0x8, true, 0}}, 2, {2, 2, 2}, 0, {0, 0, 2}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n++));
        HxPKI::CertGraphImpl graph;
        Fill(graph, c.chains);
        EXPECT_EQ(HxPKI::GetGraphRevocationStatus(graph), c.summary);
        for (int i = 0; i < 3; ++i) {
            HxPKI::ChainIterator selected;
            EXPECT_EQ(HxPKI::SelectChain(graph, kLevels[i], selected), c.selected[i])
                << "level " << kLevels[i];
            EXPECT_EQ(Index(graph, selected), c.selectedIndex) << "level " << kLevels[i];
            EXPECT_EQ(HxPKI::GetRequiredRevocationStatus(graph, kLevels[i]), c.required[i])
                << "level " << kLevels[i];
        }
    }
}

// --- the real chain builder and checkers over the PKI of tests/support/revocation ---

enum class Evidence { kCRL, kOCSP };

class RevocationMask : public RevocationCheckTest {
protected:
    void SetUp() override {
        RevocationCheckTest::SetUp();
        ocsp_ = std::make_unique<HxCrypt::OCSPRevChecker>();
        ocsp_->Register();
        Section(HxCrypt::OCSPRevChecker::kID).PutBool("GoOnline", false);
        host_ = std::make_unique<HostObjects>(); // a context that knows the OCSP checker too
    }
    void TearDown() override {
        RevocationCheckTest::TearDown();
        ocsp_.reset();
    }

    // A self-signed CA certificate with the test CA's subject name and subjectKeyIdentifier
    // but a key of its own, made once in the PKI's folder.
    static HxUtil::CMemBlob Forged() {
        if (!std::filesystem::exists(PKI().File("forged.der"))) {
            std::string ski = Shell("openssl x509 -in " + Quote(PKI().Path("ca.pem")) +
                                    " -noout -ext subjectKeyIdentifier | tail -n 1");
            ski.erase(0, ski.find_first_not_of(" \t"));
            ski.erase(ski.find_last_not_of(" \t\n") + 1);
            const std::string req =
                "openssl req -x509 -newkey rsa:2048 -nodes -keyout forged.key -days 3650"
                " -subj '/O=Revocation Tests/CN=Test Root CA'"
                " -addext 'basicConstraints=critical,CA:true'"
                " -addext 'keyUsage=critical,keyCertSign,cRLSign' -addext " +
                Quote("subjectKeyIdentifier=" + ski) + " -out forged.pem 2>/dev/null";
            Shell("cd " + Quote(PKI().Folder().string()) + " && " + req +
                  " && openssl x509 -in forged.pem -outform DER -out forged.der");
        }
        return Der("forged.der");
    }

    void PutEvidence(Evidence kind) {
        evidence() = HxUtil::CCab();
        HxUtil::CCab list;
        list.PutBinary(0, kind == Evidence::kCRL ? Der("ca.crl.der") : OpensslResponse("revoked"));
        evidence().PutCab(kind == Evidence::kCRL ? "CRL" : "OCSP", list);
    }

    // The real CA and the forged one, both trusted.
    struct Anchors {
        HxPKI::CertSourceFromSingleCert real{Der("ca.der"), 1, "Tests"};
        HxPKI::CertSourceFromSingleCert forged{Forged(), 1, "Tests"};
        HxPKI::CertSourceComposition both{real, forged};
    };

    // The preferences of a verification at the check level.
    struct LevelPrefs {
        explicit LevelPrefs(uint32_t level) {
            HxPKI::SetReqRevCheck(request, HxPKI::kVerify, static_cast<int32_t>(level));
            HxPKI::AddCertPrefs(prefs, HxPKI::CabPrefContext(request));
            HxPKI::AppendPrefContext(prefs, *base);
        }
        HxUtil::CCab request;
        std::unique_ptr<HxPKI::PrefContextComposition> base{HxPKI::PrefContext::Create()};
        HxPKI::PrefContextComposition prefs;
    };

    std::unique_ptr<HxCrypt::OCSPRevChecker> ocsp_;
};

// The graph is made here (the chain builder may refuse the forged issuer); its chains are
// validated and checked by the real providers.
TEST_F(RevocationMask, ForgedChainBesideTheRealOneThroughTheCheckers) {
    for (Evidence kind : {Evidence::kCRL, Evidence::kOCSP}) {
        SCOPED_TRACE(kind == Evidence::kCRL ? "CRL" : "OCSP");
        PutEvidence(kind);
        Anchors anchors;
        const auto ski = [](const std::string& pem) {
            return Shell("openssl x509 -noout -ext subjectKeyIdentifier -in " +
                         Quote(PKI().Path(pem)));
        };
        ASSERT_EQ(ski("forged.pem"), ski("ca.pem"));
        ASSERT_TRUE(HxCrypt::CCert(Forged()).getSubject() == Cert("ca").getSubject());
        std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
        graph_ = std::make_unique<HxPKI::CertGraphImpl>();
        HxPKI::CertChainImpl& forged = AddChainOf(*graph_, {Forged(), Der("revoked.der")}, {1});
        HxPKI::CertChainImpl& real = AddChainOf(*graph_, {Der("ca.der"), Der("revoked.der")}, {1});
        HxPKI::Services::ValidateGraph(context(), *prefs, *graph_, anchors.both, time());
        ASSERT_EQ(HxPKI::SPIUtils::GetTroubleFlags(real), 0u);
        ASSERT_NE(HxPKI::SPIUtils::GetTroubleFlags(forged) & HxPKI::Trouble::kInvalidSignature, 0u)
            << "the forged key does not verify the leaf";
        HxPKI::Services::CheckGraphRevocation(context(), *prefs, anchors.both, *graph_, time(),
                                              evidence());
        EXPECT_EQ(HxPKI::SPIUtils::GetChainRevStatus(real), 1);
        EXPECT_EQ(HxPKI::SPIUtils::GetIFaceID(*real.LinksReverseBegin()),
                  kind == Evidence::kCRL ? "Orvane_CRLRevChecker" : "Orvane_OCSPRevChecker");
        EXPECT_EQ(HxPKI::SPIUtils::GetChainRevStatus(forged), 2) << "never checked";
        EXPECT_EQ(HxPKI::GetGraphRevocationStatus(*graph_), 1);
        for (uint32_t level : kLevels) {
            HxPKI::ChainIterator selected;
            EXPECT_EQ(HxPKI::SelectChain(*graph_, level, selected), 1) << "level " << level;
            EXPECT_EQ(HxPKI::GetRequiredRevocationStatus(*graph_, level), 1) << "level " << level;
        }
    }
}

// A bare signature of the revoked leaf, verified with both CAs trusted: the chain builder,
// path validation, the checkers and chain selection all as in use.
TEST_F(RevocationMask, RevokedSignerWithAForgedTrustedCAReadsRevokedAtEveryLevel) {
    const std::string dir = PKI().File("ca.pem").parent_path().string();
    Shell("cd " + Quote(dir) +
          " && printf 'signed bytes' > mask.txt && openssl dgst -sha256 -sign"
          " revoked.key -out mask.sig mask.txt");
    const HxUtil::CMemBlob raw = Der("mask.sig");
    ASSERT_EQ(raw.Size(), 256u);
    HxUtil::CMemBlob value;
    for (uint8_t b : {0x04, 0x82, 0x01, 0x00})
        value.Append(b);
    value.Append(raw.Data(), raw.Size());
    const HxUtil::CMemBlob data = Blob("signed bytes");
    for (Evidence kind : {Evidence::kCRL, Evidence::kOCSP}) {
        for (uint32_t level : kLevels) {
            SCOPED_TRACE(std::string(kind == Evidence::kCRL ? "CRL" : "OCSP") + ", level " +
                         std::to_string(level));
            host_ = std::make_unique<HostObjects>(); // a context of its own, no session left
            PutEvidence(kind);
            Anchors anchors;
            LevelPrefs prefs(level);
            HxUtil::CDataSource signedData(data);
            EXPECT_EQ(HxPKI::Verify(context(), prefs.prefs, 0, value, signedData,
                                    Der("revoked.der"), anchors.both, &time(), &evidence()),
                      HxPKI::kStatusInvalid);
            HxPKI::IDocVerSession* session = context().GetActiveVerSession();
            ASSERT_NE(session, nullptr);
            EXPECT_EQ(session->GetSignatureStatus(), HxPKI::kStatusValid);
            ASSERT_NE(session->GetGraph(), nullptr);
            EXPECT_EQ(HxPKI::GetGraphRevocationStatus(*session->GetGraph()), 1);
        }
    }
}

// --- evidence entries that do not decode ---

struct Unreadable {
    const char* name;
    HxUtil::CMemBlob bytes;
};
std::vector<Unreadable> UnreadableEntries() {
    const HxUtil::CMemBlob crl = Der("ca.crl.der");
    const uint8_t integer[] = {0x02, 0x01, 0x05}, sequence[] = {0x30, 0x03, 0x02, 0x01, 0x05};
    return {{"not BER", Blob("no evidence at all")},
            {"an INTEGER", HxUtil::CMemBlob(integer, sizeof integer)},
            {"a SEQUENCE that is neither", HxUtil::CMemBlob(sequence, sizeof sequence)},
            {"cut short", HxUtil::CMemBlob(crl.Data(), crl.Size() / 2)}};
}

class UnreadableEvidence : public RevocationMask {
protected:
    // Checks [CA, revoked leaf] with the one checker and the entries as its evidence list;
    // answers the leaf's link.
    HxPKI::IChainLink& Check(Evidence kind, const std::vector<HxUtil::CMemBlob>& entries) {
        graph_ = std::make_unique<HxPKI::CertGraphImpl>();
        HxPKI::CertChainImpl& chain = AddChainOf(*graph_, {Der("ca.der"), Der("revoked.der")}, {1});
        evidence() = HxUtil::CCab();
        HxUtil::CCab list;
        for (size_t n = 0; n < entries.size(); ++n)
            list.PutBinary(static_cast<int>(n), entries[n]);
        evidence().PutCab(kind == Evidence::kCRL ? "CRL" : "OCSP", list);
        HxPKI::IRevocationChecker& checker =
            kind == Evidence::kCRL ? static_cast<HxPKI::IRevocationChecker&>(*crl_) : *ocsp_;
        HxPKI::CertSourceFromSingleCert anchor(Der("ca.der"), 1, "Tests");
        std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
        checker.BeginSession(context(), time());
        checker.CheckChain(context(), *prefs, anchor, chain.LinksBegin(), chain.LinksBegin(),
                           chain.LinksEnd(), evidence());
        checker.EndSession(context());
        return *chain.LinksReverseBegin();
    }
    static HxUtil::CMemBlob Revoking(Evidence kind) {
        return kind == Evidence::kCRL ? Der("ca.crl.der") : OpensslResponse("revoked");
    }
};

TEST_F(UnreadableEvidence, TheOtherEntriesStillDecide) {
    for (Evidence kind : {Evidence::kCRL, Evidence::kOCSP}) {
        for (const Unreadable& bad : UnreadableEntries()) {
            SCOPED_TRACE(std::string(kind == Evidence::kCRL ? "CRL, " : "OCSP, ") + bad.name);
            for (bool first : {true, false}) {
                HxPKI::IChainLink& link = first ? Check(kind, {bad.bytes, Revoking(kind)})
                                                : Check(kind, {Revoking(kind), bad.bytes});
                EXPECT_EQ(GetRevStatus(link), 1) << (first ? "bad entry first" : "bad entry last");
                EXPECT_EQ(HxPKI::SPIUtils::GetResultSource(link), 1);
            }
        }
    }
}

TEST_F(UnreadableEvidence, AloneItIsTheLinksError) {
    for (Evidence kind : {Evidence::kCRL, Evidence::kOCSP}) {
        for (const Unreadable& bad : UnreadableEntries()) {
            SCOPED_TRACE(std::string(kind == Evidence::kCRL ? "CRL, " : "OCSP, ") + bad.name);
            HxPKI::IChainLink& link = Check(kind, {bad.bytes});
            EXPECT_EQ(GetRevStatus(link), 3);
            HxUtil::CCab errors = HxPKI::SPIUtils::GetErrors(link);
            ASSERT_EQ(errors.NumKeys(), 1u);
            if (kind == Evidence::kCRL) {
                auto* e = dynamic_cast<const HxCrypt::CRLException*>(
                    static_cast<HxUtil::ChainedException*>(errors.GetCustom(0)->Get()));
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(e->GetCode(), 6);
            }
        }
    }
}

} // namespace
