// The query matcher, candidate sets and the policy arc test, over openssl-made certificates:
// key hashes and 20- and 8-octet key identifiers computed by python3-asn1crypto's hashes,
// names, signatures and "RequireValidSigForChaining".
#include "GraphTestSupport.h"

#include <HxPKI/AttrWrappers.h>
#include <HxPKI/Candidates.h>
#include <HxPKI/CertSources.h>

#include "GraphInternal.h"

using namespace pkitest;

namespace {

class Matcher : public PkiTest {
protected:
    void SetUp() override {
        PkiTest::SetUp();
        // ca and twin share a key and differ in name; other has a key of its own.
        mint.Make("ca", "/CN=Match CA/O=Test", "", kCAExt);
        mint.Make("twin", "/CN=Twin CA/O=Test", "", kCAExt, "ca");
        mint.Make("other", "/CN=Match CA/O=Test", "", kCAExt);
        mint.Make("ee", "/CN=Leaf", "ca", kEEExt);
        mint.Make("bare", "/CN=Bare CA", "",
                  "basicConstraints=CA:TRUE\n"
                  "subjectKeyIdentifier=none\n"
                  "authorityKeyIdentifier=none\n");
        mint.Make("noaki", "/CN=No AKI", "ca",
                  "basicConstraints=CA:FALSE\n"
                  "subjectKeyIdentifier=none\n"
                  "authorityKeyIdentifier=none\n");
    }
    // SHA-1 of the key bits, and the 8-octet form (0100 and the low 60 bits), by asn1crypto.
    HxUtil::CMemBlob KeyHash(const std::string& name, bool shortForm = false) {
        const std::string hex =
            Shell(std::string(kPython) + " -c " +
                  Quote("import sys;from asn1crypto import x509\n"
                        "c=x509.Certificate.load(open(sys.argv[1],'rb').read())\n"
                        "h=bytearray(c.public_key.sha1)\n"
                        "if sys.argv[2]=='1':\n h=h[-8:];h[0]=(h[0]&0x0f)|0x40\n"
                        "print(bytes(h).hex())") +
                  " " + Quote(mint.Dir().File(name + ".der").string()) + (shortForm ? " 1" : " 0"));
        HxUtil::CMemBlob out;
        for (size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2)
            out.Append(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return out;
    }
    bool Matches(const HxPKI::CertQuery& q, const std::string& candidate) {
        return HxPKI::CertQueryMatcher(q).Matches(HxCrypt::CCert(mint.Der(candidate)));
    }
    Mint mint;
};

TEST_F(Matcher, QueryFieldsDecideAsTheyShould) {
    HxPKI::CertQuery empty;
    EXPECT_FALSE(Matches(empty, "ca")) << "an empty query matches nothing, not even a root";

    HxPKI::CertQuery byHash;
    byHash.keyHash = KeyHash("ca");
    EXPECT_TRUE(Matches(byHash, "ca"));
    EXPECT_TRUE(Matches(byHash, "twin")) << "the hash alone decides, whatever the name";
    EXPECT_FALSE(Matches(byHash, "other"));

    struct {
        HxUtil::CMemBlob id;
        bool matches;
    } ids[] = {{KeyHash("bare"), true},
               {KeyHash("bare", true), true},
               {HxUtil::CMemBlob(KeyHash("bare"), 0, 16), false}};
    for (const auto& c : ids) {
        HxPKI::CertQuery q;
        q.authorityKeyId = c.id;
        EXPECT_EQ(Matches(q, "bare"), c.matches) << c.id.Size() << "-octet identifier";
    }

    // The leaf's authority key identifier names the shared key: the twin matches by it.
    HxPKI::CertQuery leaf;
    leaf.subject = mint.Der("ee");
    EXPECT_TRUE(Matches(leaf, "ca"));
    EXPECT_TRUE(Matches(leaf, "twin"));
    EXPECT_FALSE(Matches(leaf, "other"));
    Section("Orvane_ChainBuilder").PutBool("RequireValidSigForChaining", true);
    EXPECT_TRUE(Matches(leaf, "ca"));
    EXPECT_FALSE(Matches(leaf, "twin")) << "names must agree when signatures are required";

    // Without an authority key identifier the name and the signature decide.
    HxPKI::CertQuery noAki;
    noAki.subject = mint.Der("noaki");
    EXPECT_TRUE(Matches(noAki, "ca"));
    EXPECT_FALSE(Matches(noAki, "other")) << "right name, wrong key";
    EXPECT_FALSE(Matches(noAki, "twin"));
}

// A certificate that copies the CA's name and key identifier onto a key of its own is no
// issuer of the CA's leaf, whatever "RequireValidSigForChaining" says; the CA is, and so is the
// twin whose key is the CA's.
TEST_F(Matcher, AForgedKeyIdentifierMakesNoIssuer) {
    mint.Make("forged", "/CN=Match CA/O=Test", "",
              "basicConstraints=critical,CA:TRUE\n"
              "keyUsage=critical,keyCertSign,cRLSign\n"
              "subjectKeyIdentifier=" + Hex(KeyHash("ca")) + "\n");
    const HxCrypt::CCert forged(mint.Der("forged")), ca(mint.Der("ca"));
    ASSERT_TRUE(forged.getSubject() == ca.getSubject());
    HxPKI::CertQuery byId;
    byId.authorityKeyId = KeyHash("ca");
    ASSERT_TRUE(Matches(byId, "forged")) << "the identifiers are the same";

    HxPKI::CertQuery leaf;
    leaf.subject = mint.Der("ee");
    struct {
        const char* candidate;
        bool requireSignature, matches;
    } cases[] = {
        {"ca", false, true},      {"twin", false, true}, {"forged", false, false},
        {"other", false, false},  {"ca", true, true},    {"forged", true, false},
    };
    for (const auto& c : cases) {
        Section("Orvane_ChainBuilder").PutBool("RequireValidSigForChaining", c.requireSignature);
        EXPECT_EQ(Matches(leaf, c.candidate), c.matches)
            << c.candidate << " require " << c.requireSignature;
    }

    // Through a source, only the CA of the two is a candidate.
    HxPKI::Context context;
    HxPKI::CertSourceFromSingleCert trustedForgery(mint.Der("forged"), 1, "F");
    HxPKI::CertSourceFromSingleCert real(mint.Der("ca"), 0, nullptr);
    HxPKI::CertSourceComposition both(trustedForgery, real);
    HxCrypt::CandidateSet set;
    HxCrypt::findIssuerCandidates(context, leaf, set, both);
    ASSERT_EQ(set.Size(), 1u);
    EXPECT_EQ(Hex(set.begin()->first), Hex(mint.Der("ca")));
}

// A certificate's signature is checked once per pair of certificate and key, and each pair
// keeps its own answer: asked in turn and again, a leaf with a flipped signature bit, a key
// that did not sign it and the twin's key that did each answer as openssl says.
TEST_F(Matcher, EachCertificateAndKeyKeepsItsOwnAnswer) {
    ASSERT_EQ(Shell("openssl verify -CAfile " + Quote(mint.Pem("ca")) + " " + Quote(mint.Pem("ee")) +
                    " 2>&1"),
              mint.Pem("ee") + ": OK\n");
    HxUtil::CMemBlob flippedDer = mint.Der("ee");
    flippedDer.MakeUnique()[flippedDer.Size() - 1] ^= 0x01;
    const HxCrypt::CCert ee(mint.Der("ee")), flipped(flippedDer);
    const HxCrypt::CCert ca(mint.Der("ca")), twin(mint.Der("twin")), other(mint.Der("other"));
    struct {
        const HxCrypt::CCert& cert;
        const HxCrypt::CCert& signer;
        bool valid;
        const char* what;
    } cases[] = {
        {ee, ca, true, "the leaf by its CA"},
        {flipped, ca, false, "a flipped signature bit"},
        {ee, other, false, "another key"},
        {ee, twin, true, "the CA's key in another certificate"},
        {flipped, twin, false, "a flipped bit under the CA's key again"},
    };
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) {
            HxCrypt::CPublicKey key = c.signer.getPublicKey();
            EXPECT_EQ(HxPKI::VerifyCertSignature(c.cert, key), c.valid)
                << c.what << ", round " << round + 1;
        }
}

TEST_F(Matcher, CandidateSetHoldsEachCertificateOnceWithMergedTrust) {
    HxPKI::Context context;
    HxPKI::CertSourceFromSingleCert a(mint.Der("ca"), 1, "A");
    HxPKI::CertSourceFromSingleCert b(mint.Der("ca"), 2, "B");
    HxPKI::CertSourceFromSingleCert t(mint.Der("twin"), 0, nullptr);
    HxPKI::CertSourceComposition rest(b, t);
    HxPKI::CertSourceComposition all(a, rest);
    HxCrypt::CandidateSet set;
    set.Put(mint.Der("other"), HxPKI::CertInfo());
    const HxCrypt::CCert ee(mint.Der("ee"));
    HxCrypt::findIssuerCandidates(context, &ee, nullptr, nullptr, nullptr, set, all);
    ASSERT_EQ(set.Size(), 2u) << "emptied first; ca once, twin once";
    for (const auto& [der, entry] : set) {
        if (!HxUtil::EqualMem(der, mint.Der("ca"))) continue;
        EXPECT_EQ(entry.second.trustFlags, 3u);
        EXPECT_STREQ(entry.second.sources.GetString("0"), "A");
        EXPECT_STREQ(entry.second.sources.GetString("1"), "B");
    }
    // Ordered by encoding: shorter first, then byte-wise.
    const auto first = set.begin();
    const auto second = std::next(first);
    EXPECT_TRUE(HxUtil::CompareMem(first->first, second->first));
}

TEST_F(Matcher, PolicyArcsAreComparedWhole) {
    struct {
        const char *a, *b;
        bool contains;
    } cases[] = {
        {"1.2.840.114021.1.1", "1.2.840.114021.1", true},
        {"1.2.840.114021.1", "1.2.840.114021.1", true},
        {"1.2.840.114021.12", "1.2.840.114021.1", false},
        {"1.3.6.1.2.840.114021.1", "1.2.840.114021.1", false},
        {"1.2.840.114021", "1.2.840.114021.1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HxPKI::SPIUtils::OIDTextContains(HxCrypt::COID::fromDotted(c.a),
                                                   HxCrypt::COID::fromDotted(c.b)),
                  c.contains)
            << c.a << " / " << c.b;
    mint.Make("identrus", "/CN=I", "ca",
              std::string(kEEExt) + "certificatePolicies=1.2.840.114021.1.1.2\n");
    mint.Make("near", "/CN=N", "ca",
              std::string(kEEExt) + "certificatePolicies=1.2.840.114021.12\n");
    const HxCrypt::COID arc = HxCrypt::COID::fromDotted("1.2.840.114021.1");
    EXPECT_TRUE(HxPKI::SPIUtils::HasPolicyContaining(HxCrypt::CCert(mint.Der("identrus")), arc));
    EXPECT_FALSE(HxPKI::SPIUtils::HasPolicyContaining(HxCrypt::CCert(mint.Der("near")), arc));
    EXPECT_FALSE(HxPKI::SPIUtils::HasPolicyContaining(HxCrypt::CCert(mint.Der("ee")), arc));
}

TEST_F(Matcher, DigestAlgorithms) {
    EXPECT_TRUE(
        HxPKI::SPIUtils::GetDigestAlgorithmID(HxCrypt::COID::fromDotted("1.2.840.113549.1.1.11"))
            .getType() == HxCrypt::COID::fromDotted("2.16.840.1.101.3.4.2.1"));
    EXPECT_EQ(CodeOf([] {
                  HxPKI::SPIUtils::GetDigestAlgorithmID(HxCrypt::COID::fromDotted("1.3.36.3.2.1"));
              }),
              0x30000180u);
    EXPECT_FALSE(
        HxPKI::SPIUtils::IsAcceptedDigestAlgorithm(HxCrypt::COID::fromDotted("1.3.36.3.2.1")));
}

} // namespace

namespace {

// Attribute values wrapped as a one-element SET OF, read back, and checked by openssl.
TEST_F(Matcher, AttributeValuesWrapAndUnwrap) {
    const HxUtil::CMemBlob value = Blob(std::string("\x0c\x05hello", 7));
    const HxUtil::CMemBlob set = HxPKI::SPIUtils::WrapAttribute(value);
    EXPECT_EQ(Hex(set), "31070C0568656C6C6F");
    EXPECT_EQ(Hex(HxPKI::SPIUtils::UnwrapAttribute(set)), Hex(value));
    TempDir dir;
    WriteFile(dir.File("set.der"), set);
    const std::string parsed =
        Shell("openssl asn1parse -inform DER -in " + Quote(dir.File("set.der").string()));
    EXPECT_NE(parsed.find("SET"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find(":hello"), std::string::npos) << parsed;
    EXPECT_NE(CodeOf([&] { HxPKI::SPIUtils::UnwrapAttribute(value); }), 0u)
        << "a value that is no SET is refused";
}

} // namespace
