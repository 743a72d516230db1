// The address book's directory provider and its trust services, called as the PKI layer and a
// sibling plug-in (through the host's "RizOreHFT") call them, over openssl-made chains.
#include "DirectoryTestSupport.h"
#include "AddressBook/BookTestSupport.h"

#include "NzbDirProvider.h"

#include "RizOre/Directory/NzbDirectory.h"
#include "RizOre/State/CRizOreGlobal.h"

#include "CHxText.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxPKI/CertQuery.h>
#include <HxPKI/MultiSession.h>

#include <TarvRizOreHFT.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace R = TarvRizOreEx;
using booktest::Blob;

// Checks trust from two sides. Info asks the directory provider directly, as the PKI layer does,
// while Trust and the tests' own calls fetch a service by its selector with Entry, as a sibling
// plug-in does. Both read the book that WriteBook made. Tests that need a chain to be built call
// StartPKI after writing the book.
class NzbTrust : public DirectoryTest {
protected:
    // Uses a new provider and session for each question, so no answer depends on an earlier one.
    // When the certificate is not in the book, found becomes false and the returned record has its
    // default values.
    HxPKI::CertInfo Info(const std::string& der, bool* found = nullptr) {
        HxPKI::CertInfo info;
        NzbDirProvider provider;
        HxUtil::MultiSession store;
        bool f = provider.GetCertInfo(store, Blob(der), info);
        if (found) *found = f;
        return info;
    }
    // Passes no chain, so the service has to find one for the certificate itself. Tests that want
    // to decide the chain call the entry with a cabinet from Chain.
    uint32_t Trust(const std::string& name) {
        const std::string der = Der(name);
        return Entry<R::TrustFlagsProc>(R::kGetCertificateTrustFlags)(
            reinterpret_cast<const uint8_t*>(der.data()), static_cast<int32_t>(der.size()), nullptr,
            nullptr);
    }
    // A chain of the names, the end entity first.
    CHxCab Chain(const std::vector<std::string>& names) {
        CHxCab cab;
        for (size_t i = 0; i < names.size(); ++i)
            cab.PutBinary(static_cast<int32_t>(i), Blob(Der(names[i])));
        return cab;
    }
};

TEST_F(NzbTrust, TheTrustRecordNeedsBothAnchorBitsAndAUsageAndPoliciesForceExplicitPolicy) {
    // Each certificate fails or passes for one reason. Trust 96 is 0x60, both 0x40 and 0x20; int
    // has 0x40 alone and canoku 0x20 alone, so neither is an anchor. Self has both bits, but its
    // usage is 0. Bob has both bits and no usage given, which still counts as trusted.
    WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1},
                 {"type": 1, "id": 1002, "cert": "int.der", "trust": 64},
                 {"type": 1, "id": 1003, "cert": "canoku.der", "trust": 32},
                 {"type": 1, "id": 1004, "cert": "self.der", "trust": 96, "usage": 0},
                 {"type": 1, "id": 1005, "cert": "bob.der", "trust": 96,
                  "policy": ["1.2.3.4", "1.2.5"]})");
    struct Case {
        const char* name;
        uint32_t trusted;
    } cases[] = {{"root", 1}, {"int", 0}, {"canoku", 0}, {"self", 0}, {"bob", 1}};
    for (const Case& c : cases) {
        bool found = false;
        HxPKI::CertInfo info = Info(Der(c.name), &found);
        // Being found is separate from being trusted: all five are in the book and are found,
        // though three of them have trust flags of 0.
        EXPECT_TRUE(found) << c.name;
        EXPECT_EQ(info.trustFlags, c.trusted) << c.name;
        EXPECT_EQ(std::string(info.sources.GetString("0")), "Nzb_DirectoryProvider") << c.name;
        EXPECT_FALSE(info.initialPolicyMappingInhibit || info.initialAnyPolicyInhibit) << c.name;
        EXPECT_EQ(info.initialExplicitPolicy, std::string(c.name) == "bob") << c.name;
    }
    HxPKI::CertInfo bob = Info(Der("bob"));
    EXPECT_EQ(bob.policies.size(), 2u);
    EXPECT_EQ(bob.policies.count(HxCrypt::COID::fromDotted("1.2.3.4")), 1u);
    // Starts as true, so that the check below can pass only if the provider's own answer sets it
    // to false.
    bool found = true;
    Info(Der("ann"), &found);
    EXPECT_FALSE(found);

    // These settings apply to every later answer, so they come after the checks that expect the
    // flags to be off. The root has no policies of its own, which shows that its explicit-policy
    // flag now comes from the setting, whereas Bob's came from his policies.
    CRizOreGlobal* g = GetRizOreGlobal();
    g->PutBool("RizOre:PolicyMappingInhibit", true);
    g->PutBool("RizOre:ExplicitPolicy", true);
    g->PutBool("RizOre:AnyPolicyInhibit", true);
    HxPKI::CertInfo root = Info(Der("root"));
    EXPECT_TRUE(root.initialPolicyMappingInhibit && root.initialExplicitPolicy &&
                root.initialAnyPolicyInhibit);
    EXPECT_TRUE(root.policies.empty());
}

TEST_F(NzbTrust, FindingCertificatesSeeksTheIssuerNameAndNothingByKeyIdentifierAlone) {
    WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1},
                 {"type": 1, "id": 1002, "cert": "int.der", "trust": 0})");
    NzbDirProvider provider;
    HxUtil::MultiSession store;
    // Collects the bytes and trust flags of each certificate found. A clone writes to the same
    // vector through the shared pointer, so results reach the test even when the search works on a
    // clone. The vector has to outlive the sink.
    struct Sink : HxUtil::CBase, HxPKI::CertSink {
        std::vector<std::pair<std::string, uint32_t>>* found;
        explicit Sink(std::vector<std::pair<std::string, uint32_t>>* f) : found(f) {}
        HxPKI::CertSink* Clone() const override { return new Sink(found); }
        void Put(const std::pair<HxUtil::CMemBlob, HxPKI::CertInfo>& p) override {
            found->emplace_back(booktest::Bytes(p.first), p.second.trustFlags);
        }
    };
    std::vector<std::pair<std::string, uint32_t>> found;
    Sink sink(&found);
    HxPKI::CertQuery issuersOfAnn;
    // Asking with a certificate as the subject looks for its issuer. Ann's issuer is the
    // intermediate, which is returned although its trust is 0: the search reports what the book
    // holds and leaves the judgement to the flags.
    issuersOfAnn.subject = Blob(Der("ann"));
    provider.FindCerts(store, issuersOfAnn, sink);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, Der("int"));
    EXPECT_EQ(found[0].second, 0u);
    found.clear();
    HxPKI::CertQuery byName;
    // The name is the issuer of the intermediate, which is the root's own subject. The query
    // therefore finds the root and not the certificates that the root has issued.
    byName.issuerName = HxCrypt::EncodeToBlob(HxCrypt::CCert(Blob(Der("int"))).getIssuer());
    provider.FindCerts(store, byName, sink);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, Der("root"));
    EXPECT_EQ(found[0].second, 1u);
    found.clear();
    HxPKI::CertQuery byKeyId;
    byKeyId.authorityKeyId = Blob(std::string(20, '\x01'));
    provider.FindCerts(store, byKeyId, sink);
    EXPECT_TRUE(found.empty());
}

TEST_F(NzbTrust, EntriesSeventeenToTwentyAnswerFromTheBook) {
    WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1},
                 {"type": 1, "id": 1002, "cert": "ann.der", "trust": 34},
                 {"type": 1, "id": 1003, "cert": "bob.der", "trust": 64, "viewable": false})");
    // This entry looks at the bit 0x20 of the stored trust. Ann's 34 is 0x22 and has it, while
    // Bob's 64 is 0x40 and does not. A certificate that is not in the book and a null certificate
    // both give 0.
    auto trusted = Entry<R::TrustBitProc>(R::kGetCertificateTrustBit);
    const std::string ann = Der("ann"), bob = Der("bob"), sam = Der("sam");
    auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
    auto size = [](const std::string& s) { return static_cast<int32_t>(s.size()); };
    EXPECT_EQ(trusted(bytes(ann), size(ann)), 1);
    EXPECT_EQ(trusted(bytes(bob), size(bob)), 0); // 0x40 without 0x20
    EXPECT_EQ(trusted(bytes(sam), size(sam)), 0);
    EXPECT_EQ(trusted(nullptr, 0), 0);

    CHxCab bySubject;
    const HxUtil::CMemBlob rootName =
        HxCrypt::EncodeToBlob(HxCrypt::CCert(Blob(Der("root"))).getSubject());
    Entry<R::FindBySubjectProc>(R::kFindTrustedCertsBySubject)(
        rootName.Data(), static_cast<int32_t>(rootName.Size()), bySubject.Cab());
    // One match fills two keys: the certificate under its index and its trust under "T" with the
    // same index, here "0" and "T0".
    EXPECT_EQ(bySubject.NumKeys(), 2);
    EXPECT_EQ(CabDer(bySubject, 0), Der("root"));
    EXPECT_EQ(bySubject.GetInt("T0", 0), 96);

    auto list = Entry<R::ListTrustedProc>(R::kListTrustedCertificates);
    CHxCab every, roots, identities;
    list(0, every.Cab());
    list(0x40, roots.Cab());
    list(0x20, identities.Cab());
    // A null cabinet must be accepted without a crash; there is no result to check.
    list(0x40, nullptr);
    // The book's built-in roots are listed too; of the file's three, each where its trust says.
    auto holds = [](const CHxCab& cab, const std::string& der) {
        // The list is keyed from 0 without gaps, so the first absent index ends the search.
        for (int32_t i = 0; cab.HasKey(i); ++i)
            if (CabDer(cab, i) == der) return true;
        return false;
    };
    // The first argument of the list entry is a mask of trust bits, and 0 asks for all
    // certificates. Bob is listed although he is not viewable. With 0x40 Bob (0x40) and the root
    // (0x60) remain, and with 0x20 Ann (0x22) and the root.
    EXPECT_TRUE(holds(every, Der("bob")) && holds(every, ann) && holds(every, Der("root")));
    EXPECT_TRUE(holds(roots, Der("bob")) && holds(roots, Der("root")) && !holds(roots, ann));
    EXPECT_TRUE(holds(identities, ann) && holds(identities, Der("root")) &&
                !holds(identities, Der("bob")));
    CHxCab empty;
    EXPECT_EQ(Entry<R::CabProc>(R::kCabHasRootCertificate)(empty.Cab()), 0u);
}

TEST_F(NzbTrust, EffectiveTrustFollowsTheChainAndItsExtendedKeyUsage) {
    WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1},
                 {"type": 1, "id": 1002, "cert": "int.der", "trust": 0},
                 {"type": 1, "id": 1003, "cert": "ann.der", "trust": 8182},
                 {"type": 1, "id": 1004, "cert": "eve.der", "trust": 38},
                 {"type": 1, "id": 1005, "cert": "cid.der", "trust": 38})");
    StartPKI();
    // Ann's 8182 is 0x1FF6, so her stored trust comes back unchanged.
    EXPECT_EQ(Trust("ann"), 0x1FF6u); // every bit it has, under a chain without usages
    // Key purposes limit nothing under another root than the first built-in one.
    EXPECT_EQ(Trust("eve"), 0x26u);
    EXPECT_EQ(Trust("cid"), 0x26u);
    EXPECT_EQ(Trust("bob"), 0x60u); // not in the book: its root's trust

    // Under the first built-in root: "cid" lists the certified-document purpose, "eve" does
    // not; the chain without its first certificate must allow it too.
    struct Case {
        std::vector<std::string> chain;
        uint32_t trust;
    } cases[] = {{{"cid", "builtin"}, 0x26u},
                 {{"cid", "int", "builtin"}, 0x26u},
                 {{"eve", "builtin"}, 0x20u},
                 {{"cid", "eve", "builtin"}, 0x20u},
                 {{"ann", "builtin"}, 0x1FF6u}};
    const HxUtil::CMemBlob builtin = BuiltInRoot(0);
    // Chain reads its certificates by name from this folder, so the built-in root has to be
    // written there before the cases can name it "builtin".
    sigtest::WriteFile(certs + "/builtin.der",
                       std::string(reinterpret_cast<const char*>(builtin.Data()), builtin.Size()));
    // The chain is handed over ready-made, so a case can put any certificate at any level. Eve
    // falls from 0x26 to 0x20, losing the bits 0x06, because her key purposes do not include the
    // required one. Cid falls in the same way with eve above it, though its own purposes allow it.
    // Ann has no key purposes and keeps all her bits.
    for (const Case& c : cases) {
        CHxCab chain = Chain(c.chain);
        const std::string der = Der(c.chain[0]);
        EXPECT_EQ(Entry<R::TrustFlagsProc>(R::kGetCertificateTrustFlags)(
                      reinterpret_cast<const uint8_t*>(der.data()),
                      static_cast<int32_t>(der.size()), chain.Cab(), nullptr),
                  c.trust)
            << c.chain[0] << " under " << c.chain.size() << " certificates";
    }

    CHxCab given = Chain({"ann", "int", "root"});
    const std::string ann = Der("ann");
    EXPECT_EQ(Entry<R::TrustFlagsProc>(R::kGetCertificateTrustFlags)(
                  reinterpret_cast<const uint8_t*>(ann.data()), static_cast<int32_t>(ann.size()),
                  given.Cab(), nullptr),
              0x1FF6u);
    // The caller's cabinet is read and not changed: it holds its three certificates as before.
    EXPECT_EQ(given.NumKeys(), 3);
}

TEST_F(NzbTrust, BuildingAChainAnswersTheQualifyingChainFromTheCertificateUp) {
    WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1})");
    StartPKI();
    auto build = Entry<R::ValidateTrustedProc>(R::kValidateWithTrustedIdentities);
    const std::string ann = Der("ann");
    auto b = reinterpret_cast<const uint8_t*>(ann.data());
    const auto n = static_cast<int32_t>(ann.size());
    CHxCab chain, others = Chain({"int"}), roots = Chain({"root"});
    EXPECT_EQ(build(b, n, nullptr, nullptr, chain.Cab()), 0); // the intermediate is nowhere
    // The intermediate in others is used to bridge the gap but need not be trusted. With no roots
    // passed, the anchor comes from the book. The resulting chain starts with the certificate
    // itself and includes the root, which makes three entries.
    EXPECT_EQ(build(b, n, nullptr, others.Cab(), chain.Cab()), 1); // the book's root anchors
    ASSERT_EQ(chain.NumKeys(), 3);
    EXPECT_EQ(CabDer(chain, 0), ann);
    EXPECT_EQ(CabDer(chain, 1), Der("int"));
    EXPECT_EQ(CabDer(chain, 2), Der("root"));
    CHxCab again;
    EXPECT_EQ(build(b, n, roots.Cab(), others.Cab(), again.Cab()), 1);
    // Calls the function behind the service directly, again without roots. The temporary cabinet
    // lives until the end of the full expression, so its pointer stays valid during the call.
    EXPECT_EQ(NzbBuildCertChain(b, n, nullptr, Chain({"int"}).Cab(), again.Cab(), 1, 0), 1);
    CHxCab self;
    // A self-signed certificate does not vouch for itself: it is not in the book and no roots are
    // passed, so there is no qualifying chain.
    const std::string s = Der("self");
    EXPECT_EQ(build(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int32_t>(s.size()),
                    nullptr, nullptr, self.Cab()),
              0);
}

TEST_F(NzbTrust, WithoutAnAddressBookEveryServiceAnswersNothing) {
    // The root is written as fully trusted before the book is taken away. The empty answers below
    // therefore come from the absent book and not from a certificate that would have been unknown
    // anyway.
    WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1})");
    StartPKI();
    SetAddressBookFiles(nullptr);
    const std::string root = Der("root");
    auto b = reinterpret_cast<const uint8_t*>(root.data());
    const auto n = static_cast<int32_t>(root.size());
    bool found = true;
    Info(root, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(Entry<R::TrustBitProc>(R::kGetCertificateTrustBit)(b, n), 0);
    EXPECT_EQ(Trust("root"), 0u);
    CHxCab out;
    Entry<R::ListTrustedProc>(R::kListTrustedCertificates)(0, out.Cab());
    Entry<R::FindBySubjectProc>(R::kFindTrustedCertsBySubject)(b, n, out.Cab());
    EXPECT_EQ(out.NumKeys(), 0);
}

} // namespace
