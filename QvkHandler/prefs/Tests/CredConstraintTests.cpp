// Seed-value filters over certificates made by openssl (key usages, policies, subjects,
// issuers), their relaxation, copies, combinations and errors.
#include "HandlerTestSupport.h"

#include <QvkHandler/CredConstraints.h>

#include "Errors.h"
#include "ChainBuilder.h"

#include <HxUtil/Iterator.h>

#include <TarvCabHFT.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace handlertest;

namespace {

// One digital ID over a certificate; nothing else of it is asked.
class CertCredential : public HxPKI::ICredential {
public:
    explicit CertCredential(HxUtil::CMemBlob cert) : cert_(std::move(cert)) {}
    uint32_t GetLoginState() override { return HxPKI::kLoggedOut; }
    uint32_t Logout() override { return HxPKI::kLoggedOut; }
    uint32_t PrepareLogin(bool) override { return HxPKI::kLoggedOut; }
    HxUtil::CMemBlob GetCertificate() override { return cert_; }
    HxUtil::CText GetName() override { return HxUtil::CText("id"); }
    HxUtil::CText GetDisplayName() override { return HxUtil::CText("id"); }
    const char* GetType() override { return "FILE"; }
    HxUtil::CText GetLocation() override { return HxUtil::CText(""); }
    HxCrypt::CAlgorithmID GetKeyAlgorithm() override { return HxCrypt::CAlgorithmID(); }

private:
    HxUtil::CMemBlob cert_;
};

using CredIt = std::vector<std::unique_ptr<CertCredential>>::const_iterator;
using CredIter = HxUtil::CSTLIterator<HxPKI::ICredential, CredIt, HxUtil::double_dereference>;

// A cabinet under construction, handed over to its parent by Put.
struct Cab {
    CHxCab cab;
    Cab& Bin(const char* key, const HxUtil::IConstMem& bytes) {
        cab.PutBinary(key, bytes);
        return *this;
    }
    Cab& Text(const char* key, const char* text) {
        CHxText t(text, TextEncoding::PDFText);
        cab.PutText(key, t.Text());
        return *this;
    }
    Cab& Int(const char* key, int32_t v) {
        cab.PutInt(key, v);
        return *this;
    }
    Cab& Put(const char* key, Cab& child) {
        cab.PutCab(key, child.cab.Handover());
        return *this;
    }
};

Cab Texts(const std::vector<const char*>& texts) {
    Cab seq;
    for (size_t i = 0; i < texts.size(); ++i)
        seq.Text(std::to_string(i).c_str(), texts[i]);
    return seq;
}

Cab Certs(const std::vector<const HxCrypt::CCert*>& certs) {
    Cab seq;
    for (size_t i = 0; i < certs.size(); ++i)
        seq.Bin(std::to_string(i).c_str(), certs[i]->getEncoded());
    return seq;
}

class Constraints : public HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        builder_ = std::make_unique<HxCrypt::ChainBuilder>();
        builder_->Register();
        ca = MakeCert("ca", "/O=Seeds/CN=Seed CA",
                      {"basicConstraints=critical,CA:TRUE", "keyUsage=keyCertSign,cRLSign",
                       "subjectKeyIdentifier=hash"});
        other = MakeCert("other", "/CN=Other CA",
                         {"basicConstraints=critical,CA:TRUE", "subjectKeyIdentifier=hash"});
        const std::string aki = "authorityKeyIdentifier=keyid";
        signer = MakeCert("signer", "/O=Seeds/OU=Signing/CN=Alice",
                          {"keyUsage=digitalSignature", "certificatePolicies=1.2.3.4", aki}, "ca");
        enc = MakeCert("enc", "/O=Seeds/CN=Bob",
                       {"keyUsage=keyEncipherment", "certificatePolicies=1.2.3.5", aki}, "ca");
        nr = MakeCert("nr", "/O=Seeds/CN=Carol", {"keyUsage=nonRepudiation", aki}, "ca");
        noku = MakeCert("noku", "/CN=Dave", {"certificatePolicies=1.2.3.4", aki}, "other");
        for (const HxCrypt::CCert* c : {&*signer, &*enc, &*nr, &*noku})
            ids_.push_back(std::make_unique<CertCredential>(c->getEncoded()));
        // Last, not among those Passing asks: an ID whose certificate does not decode.
        ids_.push_back(std::make_unique<CertCredential>(Blob("not a certificate")));
    }
    void TearDown() override {
        SetRoamingServerLookup(nullptr);
        ids_.clear();
        HandlerTest::TearDown();
        builder_.reset();
    }
    HxPKI::Credential Id(size_t i) const {
        return HxPKI::Credential(
            nullptr, nullptr,
            HxPKI::CredPosition(new CredIter(ids_.cbegin() + static_cast<long>(i))));
    }
    // Which of signer, enc, nr, noku pass: "1" or "0" each.
    std::string Passing(const ICredConstraints& c) const {
        std::string out;
        for (size_t i = 0; i + 1 < ids_.size(); ++i)
            out += c.test(Id(i)) ? "1" : "0";
        return out;
    }

    std::optional<HxCrypt::CCert> ca, other, signer, enc, nr, noku;

private:
    std::unique_ptr<HxCrypt::ChainBuilder> builder_;
    std::vector<std::unique_ptr<CertCredential>> ids_;
};

TEST_F(Constraints, SeedValueTable) {
    struct Case {
        const char* name;
        std::function<Cab()> seed;
        const char* passing; // signer enc nr noku
    };
    const std::vector<Case> cases = {
        {"empty", [] { return Cab(); }, "1111"},
        {"subject",
         [&] {
             auto s = Certs({&*enc});
             return Cab().Put("subject", s);
         },
         "0100"},
        {"ku 1",
         [] {
             auto k = Texts({"1"});
             return Cab().Put("keyUsage", k);
         },
         "1000"},
        {"ku X1",
         [] {
             auto k = Texts({"X1"});
             return Cab().Put("keyUsage", k);
         },
         "0010"},
        {"ku 0",
         [] {
             auto k = Texts({"0"});
             return Cab().Put("keyUsage", k);
         },
         "0110"},
        {"ku any nine",
         [] {
             auto k = Texts({"XXXXXXXXX"});
             return Cab().Put("keyUsage", k);
         },
         "1110"},
        {"ku 1X0",
         [] {
             auto k = Texts({"1X0"});
             return Cab().Put("keyUsage", k);
         },
         "1000"},
        {"ku either",
         [] {
             auto k = Texts({"0010", "X1"});
             return Cab().Put("keyUsage", k);
         },
         "0110"},
        {"ku past 16",
         [] {
             auto k = Texts({"XXXXXXXXXXXXXXXX1"});
             return Cab().Put("keyUsage", k);
         },
         "1110"},
        {"dn cn",
         [] {
             Cab m;
             m.Text("cn", "Alice");
             Cab s;
             s.Put("0", m);
             return Cab().Put("subjectDN", s);
         },
         "1000"},
        {"dn o ou",
         [] {
             Cab m;
             m.Text("ou", "Signing").Text("o", "Seeds");
             Cab s;
             s.Put("0", m);
             return Cab().Put("subjectDN", s);
         },
         "1000"},
        {"dn o",
         [] {
             Cab m;
             m.Text("o", "Seeds");
             Cab s;
             s.Put("0", m);
             return Cab().Put("subjectDN", s);
         },
         "1110"},
        {"dn dotted",
         [] {
             Cab m;
             m.Text("2.5.4.3", "Dave");
             Cab s;
             s.Put("0", m);
             return Cab().Put("subjectDN", s);
         },
         "0001"},
        {"dn none",
         [] {
             Cab m;
             m.Text("cn", "Nobody");
             Cab s;
             s.Put("0", m);
             return Cab().Put("subjectDN", s);
         },
         "0000"},
        {"oid alone",
         [] {
             auto o = Texts({"9.9.9"});
             return Cab().Put("oid", o);
         },
         "1111"},
        {"issuer",
         [&] {
             auto i = Certs({&*ca});
             return Cab().Put("issuer", i);
         },
         "1110"},
        {"issuer other",
         [&] {
             auto i = Certs({&*other});
             return Cab().Put("issuer", i);
         },
         "0001"},
        {"issuer oid",
         [&] {
             auto i = Certs({&*ca});
             auto o = Texts({"1.2.3.4"});
             return Cab().Put("issuer", i).Put("oid", o);
         },
         "1000"},
        {"issuer oid url",
         [&] {
             auto i = Certs({&*ca, &*other});
             auto o = Texts({"1.2.3.4"});
             return Cab()
                 .Put("issuer", i)
                 .Put("oid", o)
                 .Text("url", "https://rc")
                 .Text("urlType", "Tqrv");
         },
         "1001"},
        {"url tqrv", [] { return Cab().Text("url", "https://rc").Text("urlType", "Tqrv"); },
         "0000"},
        {"url browser", [] { return Cab().Text("url", "https://rc").Text("urlType", "Browser"); },
         "1111"},
        {"url no type", [] { return Cab().Text("url", "https://rc"); }, "1111"},
    };
    for (const Case& c : cases) {
        Cab seed = c.seed();
        const SVConstraints sv(seed.cab);
        EXPECT_EQ(Passing(sv), c.passing) << c.name;
        CHxText reason(static_cast<TarvText>(nullptr));
        EXPECT_EQ(sv.test(Id(3), reason), c.passing[3] == '1') << c.name;
        if (c.passing[3] == '0') {
            EXPECT_EQ(Str(reason), Text("IDS_CertDoesNotMeetSeedValue")) << c.name;
        }
        EXPECT_TRUE(sv.hasSeedValues());
    }
}

TEST_F(Constraints, TqrvURLsAskTheRoamingAccountsServer) {
    SetRoamingServerLookup([&](const HxPKI::Credential& id) -> std::optional<std::string> {
        if (HxUtil::EqualMem(id.GetCertificate().getEncoded(), nr->getEncoded()))
            return "https://rc";
        if (HxUtil::EqualMem(id.GetCertificate().getEncoded(), enc->getEncoded()))
            return "https://rc/";
        return std::nullopt;
    });
    Cab seed = Cab().Text("url", "https://rc").Text("urlType", "Tqrv");
    SVConstraints sv(seed.cab);
    EXPECT_EQ(Passing(sv), "0010");
    EXPECT_EQ(Str(sv.getSeedValueURL().first), "https://rc");
    EXPECT_EQ(Str(sv.getSeedValueURL().second), "Tqrv");
    EXPECT_TRUE(sv.relax());
    EXPECT_EQ(Passing(sv), "1111");
    EXPECT_FALSE(sv.relax());
    // A required URL is never dropped.
    Cab required = Cab().Text("url", "https://rc").Text("urlType", "Tqrv").Int("flags", 0x40);
    SVConstraints kept(required.cab);
    EXPECT_FALSE(kept.relax());
    EXPECT_EQ(Passing(kept), "0010");
}

TEST_F(Constraints, RelaxationOrderAndCount) {
    auto s = Certs({&*signer});
    Cab dn;
    dn.Text("cn", "Alice");
    Cab dns;
    dns.Put("0", dn);
    auto ku = Texts({"1"});
    auto oid = Texts({"1.2.3.4"});
    auto issuer = Certs({&*ca});
    Cab seed = Cab()
                   .Put("subject", s)
                   .Put("subjectDN", dns)
                   .Put("keyUsage", ku)
                   .Put("oid", oid)
                   .Put("issuer", issuer)
                   .Text("url", "https://rc")
                   .Text("urlType", "Tqrv");
    SVConstraints sv(seed.cab);
    EXPECT_TRUE(sv.isOptional());
    const SVConstraints before(sv);
    auto state = [](const SVConstraints& c) {
        const SVConstraintsImpl& i = *c;
        return std::string() + (i.subjects.empty() ? "-" : "s") +
               (i.subjectDNs.empty() ? "-" : "d") + (i.keyUsages.empty() ? "-" : "k") +
               (i.oids.empty() ? "-" : "o") + (i.issuers.empty() ? "-" : "i") +
               (i.urlRelaxed ? "-" : "u");
    };
    const char* steps[] = {"-dkoiu", "--koiu", "---oiu", "----iu", "-----u", "------"};
    for (const char* step : steps) {
        EXPECT_TRUE(sv.relax()) << step;
        EXPECT_EQ(state(sv), step);
    }
    EXPECT_FALSE(sv.relax());
    // The copy made before keeps every constraint and its answers.
    EXPECT_EQ(state(before), "sdkoiu");
    EXPECT_EQ(Passing(before), "1000");
    EXPECT_EQ(Passing(sv), "1111");
}

TEST_F(Constraints, RequiredConstraintsStayAndForbidNewIDs) {
    struct Case {
        int32_t flags;
        bool optional;
        int relaxations;
    } cases[] = {{0, true, 2},    {0x01, false, 1}, {0x08, false, 1}, {0x09, false, 0},
                 {0x20, true, 2}, {0x02, true, 2},  {0x04, true, 2}};
    for (const Case& c : cases) {
        auto s = Certs({&*signer});
        Cab dn;
        dn.Text("cn", "Alice");
        Cab dns;
        dns.Put("0", dn);
        Cab seed = Cab().Put("subject", s).Put("subjectDN", dns).Int("flags", c.flags);
        SVConstraints sv(seed.cab);
        EXPECT_EQ(sv.isOptional(), c.optional) << c.flags;
        int n = 0;
        while (sv.relax())
            ++n;
        EXPECT_EQ(n, c.relaxations) << c.flags;
    }
    // Key usage and URL take no part in isOptional.
    auto ku = Texts({"1"});
    Cab seed =
        Cab().Put("keyUsage", ku).Text("url", "u").Text("urlType", "Tqrv").Int("flags", 0x60);
    EXPECT_TRUE(SVConstraints(seed.cab).isOptional());
    // Issuers and policies required.
    auto issuer = Certs({&*ca});
    Cab withIssuer = Cab().Put("issuer", issuer).Int("flags", 0x02);
    EXPECT_FALSE(SVConstraints(withIssuer.cab).isOptional());
    auto oid = Texts({"1.2.3.4"});
    Cab withOid = Cab().Put("oid", oid).Int("flags", 0x04);
    EXPECT_FALSE(SVConstraints(withOid.cab).isOptional());
}

TEST_F(Constraints, AnEmptyCabinetAcceptsAll) {
    Cab seed;
    SVConstraints sv(seed.cab);
    EXPECT_EQ(Passing(sv), "1111");
    EXPECT_TRUE(sv.isOptional());
    EXPECT_FALSE(sv.relax());
    EXPECT_TRUE(sv.getSeedValueURL().first.IsEmpty());
    EXPECT_TRUE(sv.getSeedValueURL().second.IsEmpty());
    const CCredConstraints none;
    EXPECT_EQ(Passing(none), "1111");
    EXPECT_FALSE(none.hasSeedValues());
    EXPECT_TRUE(none.isOptional());
}

// A filter that counts its tests and answers as told, with its own reason.
struct Scripted : ICredConstraints {
    Scripted(bool answer, const char* reason, int* calls)
        : answer(answer), reason(reason), calls(calls) {}
    using ICredConstraints::test;
    bool test(const HxPKI::Credential&) const override {
        ++*calls;
        return answer;
    }
    bool test(const HxPKI::Credential& c, CHxText& why) const override {
        if (test(c)) return true;
        why = CHxText(reason, TextEncoding::PDFText);
        return false;
    }
    ICredConstraints* clone() const override { return new Scripted(*this); }
    bool answer;
    const char* reason;
    int* calls;
};

TEST_F(Constraints, CombinationsAskInOrderAndKeepTheFirstReason) {
    struct Case {
        CCredConstraints::Op op;
        bool left, right;
        bool result;
        int rightCalls;
        const char* reason;
    } cases[] = {
        {CCredConstraints::Op::kAnd, false, true, false, 0, "left"},
        {CCredConstraints::Op::kAnd, true, false, false, 1, "right"},
        {CCredConstraints::Op::kAnd, true, true, true, 1, "untouched"},
        {CCredConstraints::Op::kOr, false, true, true, 1, "untouched"},
        {CCredConstraints::Op::kOr, false, false, false, 1, "right"},
        {CCredConstraints::Op::kOr, true, false, true, 0, "untouched"},
        {CCredConstraints::Op::kNot, true, true, false, 0, "untouched"},
        {CCredConstraints::Op::kNot, false, true, true, 0, "left"},
    };
    for (const Case& c : cases) {
        int leftCalls = 0, rightCalls = 0;
        const Scripted left(c.left, "left", &leftCalls), right(c.right, "right", &rightCalls);
        const CCredConstraints both(c.op, left, &right);
        CHxText reason("untouched", TextEncoding::PDFText);
        EXPECT_EQ(both.test(Id(0), reason), c.result) << c.op << c.left << c.right;
        EXPECT_EQ(rightCalls, c.rightCalls) << c.op << c.left << c.right;
        EXPECT_EQ(Str(reason), c.reason) << c.op << c.left << c.right;
    }
}

TEST_F(Constraints, ConjunctionsRelaxLeftThenRightAndAnswerForBoth) {
    auto s = Certs({&*enc});
    Cab seedA = Cab().Put("subject", s);
    Cab seedB = Cab().Text("url", "https://page").Text("urlType", "Browser");
    const SVConstraints a(seedA.cab), b(seedB.cab);
    CCredConstraints both(a, b);
    both &= SigningCertPredicate();
    EXPECT_TRUE(both.hasSeedValues());
    EXPECT_EQ(Str(both.getSeedValueURL().first), "https://page");
    EXPECT_EQ(Str(both.getSeedValueURL().second), "Browser");
    const CCredConstraints copy(both);
    EXPECT_EQ(Passing(both), "0000"); // enc is no signing certificate
    EXPECT_TRUE(both.relax());
    EXPECT_FALSE(both.relax());
    EXPECT_EQ(Passing(both), "1011");
    EXPECT_EQ(Passing(copy), "0000");
    // A certificate predicate alone answers no seed values.
    const CCredConstraints signing{SigningCertPredicate()};
    EXPECT_FALSE(signing.hasSeedValues());
    EXPECT_FALSE(CCredConstraints(signing).relax());
}

TEST_F(Constraints, SigningPredicateReasons) {
    struct Case {
        const HxCrypt::CCert* cert;
        const char* reason; // null: passes
    } cases[] = {{&*ca, "IDS_CertIsCA"},
                 {&*enc, "IDS_NotAnSigningCert"},
                 {&*signer, nullptr},
                 {&*nr, nullptr},
                 {&*noku, nullptr}};
    for (const Case& c : cases) {
        CHxText reason(static_cast<TarvText>(nullptr));
        EXPECT_EQ(SigningCertPredicate().test(*c.cert, reason), c.reason == nullptr);
        if (c.reason) {
            EXPECT_EQ(Str(reason), Text(c.reason));
        }
    }
}

TEST_F(Constraints, ReadingAndMatchingErrorsCarryTheirCause) {
    const std::vector<std::function<Cab()>> bad = {
        [] { return Cab().Text("subject", "not a list"); },
        [] {
            auto t = Texts({"x"});
            return Cab().Put("subject", t);
        },
        [] {
            Cab s;
            s.Bin("0", Blob("not a certificate"));
            return Cab().Put("issuer", s);
        },
        [] { return Cab().Int("url", 3); },
        [] { return Cab().Text("flags", "7"); },
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        Cab seed = bad[i]();
        try {
            SVConstraints sv(seed.cab);
            ADD_FAILURE() << "accepted case " << i;
        } catch (const general_error& e) {
            EXPECT_EQ(e.MessageId(), static_cast<uint32_t>(
                                         StringTableNumber("IDS_ErrContextSeedValueConstraints")))
                << i;
            EXPECT_NE(e.Cause(), nullptr) << i;
        }
    }
    // A digital ID whose certificate does not decode fails the match with an error.
    auto ku = Texts({"1"});
    Cab seed = Cab().Put("keyUsage", ku);
    const SVConstraints sv(seed.cab);
    try {
        sv.test(Id(4));
        ADD_FAILURE() << "matched a damaged certificate";
    } catch (const general_error& e) {
        EXPECT_EQ(e.MessageId(),
                  static_cast<uint32_t>(StringTableNumber("IDS_ErrContextSeedValueConstraints")));
        EXPECT_NE(e.Cause(), nullptr);
    }
}

} // namespace
