// Who may issue a certificate of a chain: the first certificate (the trusted anchor) is held to
// the basic-constraints and key-usage rules of every other issuer, a certificate found by key
// identifier is an issuer only when it signed the certificate, and the directory names an
// issuer permits or excludes begin the subject's RDN sequence.  Certificates are made by
// openssl; verdicts on anchors and name constraints are compared with openssl verify.
#include "GraphTestSupport.h"

#include "ChainBuilder.h"

#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Services.h>

#include <HxCrypt/Extensions/CertExtensions.h>

using namespace pkitest;
using namespace HxPKI::SPIUtils;

namespace {

// Each Validate call is complete in itself: it registers a builder, builds and validates one graph
// and clears the registry again. It creates the preference context itself, so a test has to set
// its preferences before the call.
class Issuing : public PkiTest {
protected:
    // The graph of target over one trusted certificate and untrusted others, validated now.
    std::unique_ptr<HxPKI::ICertGraph> Validate(const HxUtil::CMemBlob& trustedCert,
                                                const std::vector<HxCrypt::CCert>& others,
                                                const HxUtil::CMemBlob& target) {
        HxCrypt::ChainBuilder builder;
        builder.Register();
        HxPKI::Context context;
        // This source alone gives trust, with the value 1. The others get 0 and can extend a chain
        // but not anchor it.
        HxPKI::CertSourceFromSingleCert trusted(trustedCert, 1, "Anchor");
        HxCrypt::CertSourceFromSequence rest(others, 0);
        HxPKI::CertSourceComposition sources(trusted, rest);
        std::unique_ptr<HxPKI::ICertGraph> graph(
            HxPKI::Services::BuildCertGraph(context, HxCrypt::CCert(target), sources));
        std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
        HxPKI::Services::ValidateGraph(context, *prefs, *graph, sources, HxUtil::CTime());
        HxPKI::SPIRegistry::Destroy();
        return graph;
    }
    static bool PathValidAndTrusted(HxPKI::ICertGraph& graph) {
        // Begin equal to end means that no chain is both valid and trusted; a single such chain is
        // enough for true.
        return !(HxPKI::GetPathValidAndTrustedChains(graph) ==
                 HxPKI::GetPathValidAndTrustedChainsEnd(graph));
    }
};

TEST_F(Issuing, ATrustedAnchorIssuesOnlyAsACA) {
    // Rows that write their own constraints append this line, so that their certificate still
    // carries a key identifier hashed from its key.
    constexpr const char* kSki = "subjectKeyIdentifier=hash\n";
    // A CA without key usage is accepted. A missing CA flag gives 0x20 with or without key usage,
    // and a CA whose key usage lacks certificate signing gives 0x80. With checkCA off the end
    // entity passes with 0.
    struct Case {
        const char* name;
        const char* issuer; // "" for self-signed
        std::string ext;
        bool checkCA;
        uint32_t trouble;
    } cases[] = {
        {"ca", "", kCAExt, true, 0},
        {"caWithoutKeyUsage", "", std::string("basicConstraints=critical,CA:TRUE\n") + kSki, true,
         0},
        {"endEntity", "", std::string("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n") + kSki,
         true, 0x20},
        {"endEntityWithoutKeyUsage", "", std::string("basicConstraints=CA:FALSE\n") + kSki, true,
         0x20},
        {"caWithoutCertSign", "",
         std::string("basicConstraints=critical,CA:TRUE\nkeyUsage=critical,digitalSignature,"
                     "cRLSign\n") +
             kSki,
         true, 0x80},
        {"issuedEndEntity", "root", kEEExt, true, 0x20},
        {"endEntityUnchecked", "", std::string("basicConstraints=CA:FALSE\n") + kSki, false, 0},
    };
    Mint mint;
    mint.Make("root", "/CN=Issuing Root", "", kCAExt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Section("Orvane_ChainBuilder").PutBool("CheckCABasicConstraints", c.checkCA);
        const HxUtil::CMemBlob anchor =
            mint.Make(c.name, std::string("/CN=") + c.name, c.issuer, c.ext);
        const HxUtil::CMemBlob leaf =
            mint.Make(std::string(c.name) + "Leaf", std::string("/CN=Leaf of ") + c.name, c.name,
                      kEEExt);
        // No other certificates are passed, so even the anchor issued by root stays at the top and
        // the chain has two links.
        std::unique_ptr<HxPKI::ICertGraph> graph = Validate(anchor, {}, leaf);
        ASSERT_EQ(HxUtil::Distance(graph->ChainsBegin(), graph->ChainsEnd()), 1u);
        HxPKI::ICertChain& chain = *graph->ChainsBegin();
        ASSERT_EQ(HxUtil::Distance(chain.LinksBegin(), chain.LinksEnd()), 2u);
        EXPECT_EQ(GetTroubleFlags(chain), c.trouble);
        EXPECT_EQ(GetTroubleFlags(*chain.LinksBegin()), c.trouble) << "the anchor's link";
        EXPECT_EQ(GetTroubleFlags(*chain.LinksReverseBegin()), 0u);
        // Validation walks from the anchor to the leaf. After a refusal the leaf gets no
        // verification time, and its flags of 0 then mean that it was not judged, not that it is
        // good.
        EXPECT_EQ(chain.LinksReverseBegin()->GetResults().KnownKey("VerificationTime"),
                  c.trouble == 0)
            << "the walk stops at a refused anchor";
        EXPECT_EQ(PathValidAndTrusted(*graph), c.trouble == 0);
        // The openssl command knows nothing of the preference, so the row with the check turned
        // off has no verdict to compare.
        if (!c.checkCA) continue;
        // The option -partial_chain lets openssl accept the anchor issued by root without root
        // itself. The closing || true makes a refusal come back as text to search and not as a
        // failed command.
        const std::string verdict =
            Shell("openssl verify -partial_chain -CAfile " + Quote(mint.Pem(c.name)) + " " +
                  Quote(mint.Pem(std::string(c.name) + "Leaf")) + " 2>&1 || true");
        EXPECT_EQ(verdict.find(": OK") != std::string::npos, c.trouble == 0) << verdict;
    }
}

// A trusted certificate that copies the CA's name and key identifier onto a key of its own
// never enters a chain of the CA's leaf; the CA's chain is built and holds.
TEST_F(Issuing, AForgedTwinOfTheCAIsNoIssuer) {
    Mint mint;
    const HxUtil::CMemBlob ca = mint.Make("ca", "/CN=Twin Target CA", "", kCAExt);
    const HxCrypt::CCert caCert(ca);
    auto* ski = HxCrypt::getCertExtension<HxCrypt::CKeyIdentifier>(caCert);
    ASSERT_NE(ski, nullptr);
    // The identifier is copied as hex instead of hashed from the new key. Name and identifier then
    // both match, and the signature has to tell forged from ca.
    const HxUtil::CMemBlob forged =
        mint.Make("forged", "/CN=Twin Target CA", "",
                  "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"
                  "subjectKeyIdentifier=" +
                      Hex(ski->octets()) + "\n");
    const HxUtil::CMemBlob leaf = mint.Make("leaf", "/CN=Twin Leaf", "ca", kEEExt);
    // The rows swap which twin is trusted and offer the other as untrusted. Both times the one
    // chain is ca and leaf; with forged trusted, that chain has no trusted anchor.
    struct {
        const char* trusted;
        bool valid;
    } cases[] = {{"forged", false}, {"ca", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trusted);
        const bool forgedTrusted = std::string(c.trusted) == "forged";
        std::unique_ptr<HxPKI::ICertGraph> graph =
            Validate(forgedTrusted ? forged : ca,
                     {HxCrypt::CCert(forgedTrusted ? ca : forged)}, leaf);
        for (auto it = graph->ChainsBegin(); !(it == graph->ChainsEnd()); ++it)
            for (auto l = it->LinksBegin(); !(l == it->LinksEnd()); ++l)
                EXPECT_NE(Str(l->GetCertificate()), Str(forged)) << "the forgery is in a chain";
        ASSERT_EQ(HxUtil::Distance(graph->ChainsBegin(), graph->ChainsEnd()), 1u);
        EXPECT_EQ(PathValidAndTrusted(*graph), c.valid);
    }
}

// A CA permits C=US, O=Org and excludes C=US, O=Org, OU=Out below it; the leaves' subjects hold
// those attributes in and out of order.
TEST_F(Issuing, DirectoryNameConstraintsArePrefixesOfTheSubject) {
    Mint mint;
    const HxUtil::CMemBlob root = mint.Make("root", "/CN=Constraint Root", "", kCAExt);
    // The sections in and out come after the extension lines, since a section header ends the list
    // of extensions.
    const HxUtil::CMemBlob ca =
        mint.Make("ca", "/C=US/O=Org/CN=Constraint CA", "root",
                  std::string(kCAExt) +
                      "nameConstraints=critical,permitted;dirName:in,excluded;dirName:out\n"
                      "[in]\nC=US\nO=Org\n[out]\nC=US\nO=Org\nOU=Out\n");
    // Between has C and O in the right order but CN in the middle, so it does not begin with C=US,
    // O=Org and gets 0x800. Late passes because its third name is CN and not OU=Out. Elsewhere
    // begins with OU=Out and so is not permitted.
    struct {
        const char* subject;
        uint32_t trouble;
    } cases[] = {
        {"/C=US/O=Org/CN=Proper", 0},
        {"/C=US/O=Org/OU=In/CN=Deeper", 0},
        {"/O=Org/C=US/CN=Swapped", 0x800},
        {"/CN=Reversed/O=Org/C=US", 0x800},
        {"/C=US/CN=Between/O=Org", 0x800},
        {"/C=US/O=Org/OU=Out/CN=Excluded", 0x800},
        {"/C=US/O=Org/CN=Late/OU=Out", 0},
        {"/OU=Out/C=US/O=Org/CN=Elsewhere", 0x800},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        // Each case needs a name of its own, since the openssl command below finds the leaf's file
        // by it.
        const std::string name = "leaf" + std::to_string(i++);
        const HxUtil::CMemBlob leaf = mint.Make(name, c.subject, "ca", kEEExt);
        std::unique_ptr<HxPKI::ICertGraph> graph = Validate(root, {HxCrypt::CCert(ca)}, leaf);
        ASSERT_EQ(HxUtil::Distance(graph->ChainsBegin(), graph->ChainsEnd()), 1u);
        HxPKI::ICertChain& chain = *graph->ChainsBegin();
        ASSERT_EQ(HxUtil::Distance(chain.LinksBegin(), chain.LinksEnd()), 3u);
        EXPECT_EQ(GetTroubleFlags(chain), c.trouble);
        EXPECT_EQ(GetTroubleFlags(*chain.LinksReverseBegin()), c.trouble) << "the leaf's link";
        // openssl gets the same split of trust as Validate: root is the anchor and ca is merely
        // offered as a link.
        const std::string verdict =
            Shell("openssl verify -CAfile " + Quote(mint.Pem("root")) + " -untrusted " +
                  Quote(mint.Pem("ca")) + " " + Quote(mint.Pem(name)) + " 2>&1 || true");
        EXPECT_EQ(verdict.find(": OK") != std::string::npos, c.trouble == 0) << verdict;
    }
}

} // namespace
