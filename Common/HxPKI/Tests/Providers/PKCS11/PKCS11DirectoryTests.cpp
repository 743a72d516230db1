// The PKCS#11 directory provider on a SoftHSM2 token holding an issuer certificate without a
// key beside a digital ID: an issuer query reads every unread object's CKA_SUBJECT, CKA_VALUE
// only where the subject fits, each once (shim log), and later lookups read nothing.
#include "PKCS11ProviderSupport.h"

#include <HxPKI/CertQuery.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Context.h>

#include <HxCrypt/BER/Encoder.h>

using namespace p11test;
using HxPKI::Context;

namespace {

// The certificates put, as DER, with their source ids.
struct Collected : HxUtil::CBase, HxPKI::CertSink {
    explicit Collected(std::vector<std::pair<std::string, std::string>>* out) : out(out) {}
    HxPKI::CertSink* Clone() const override { return new Collected(out); }
    void Put(const std::pair<HxUtil::CMemBlob, HxPKI::CertInfo>& p) override {
        out->emplace_back(pkitest::Str(p.first), p.second.sources.GetString("0"));
    }
    std::vector<std::pair<std::string, std::string>>* out;
};

class P11Directory : public P11ProviderTest {
protected:
    std::string Der(const MadeID& id) {
        const Bytes b = pkitest::ReadFile(id.certDer);
        return std::string(b.begin(), b.end());
    }
    HxUtil::CMemBlob SubjectOf(const MadeID& id) {
        const Bytes b = pkitest::ReadFile(id.certDer);
        return BER::encodeToBlob(
            HxCrypt::CCert(HxUtil::CMemBlob(b.data(), static_cast<uint32_t>(b.size())))
                .getSubject()
                .encode());
    }
    size_t Reads(const std::string& attribute) {
        size_t n = 0;
        for (const std::string& line : ShimLog())
            if (line.rfind("C_GetAttributeValue", 0) == 0 &&
                line.find(" " + attribute + "?") != std::string::npos)
                ++n;
        return n;
    }
};

TEST_F(P11Directory, AnIssuerOnTheTokenIsFoundReadingItsValueOnlyOnce) {
    InitToken("Test Token");
    const MadeID ca = MakeID("ca", "Token CA");
    const MadeID leaf = MakeID("leaf", "Token Leaf", &ca);
    WriteID(leaf, "Token Leaf", "02");
    WriteCert(ca.certDer, "Token CA", "03");
    PKCS11::DirectoryProvider directory;
    EXPECT_STREQ(directory.GetID(), "Orvane_P11DirProvider");
    EXPECT_EQ(Text(directory.GetName()), "PKCS#11 Directory");
    std::vector<std::pair<std::string, std::string>> found;
    Collected sink(&found);
    HxPKI::CertQuery byIssuer;
    byIssuer.issuerName = SubjectOf(ca);

    {
        Context without;
        directory.FindCerts(without, byIssuer, sink);
        EXPECT_TRUE(found.empty()) << "no PKCS#11 session, no token";
    }
    ListModules({ShimCopy("shim")});
    Context context;
    ASSERT_EQ(Session(context).TokenList().size(), 1u);
    EXPECT_EQ(Session(context).TokenList().front()->CertificateObjects().size(), 2u);

    ClearShimLog();
    directory.FindCerts(context, byIssuer, sink);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, Der(ca));
    EXPECT_EQ(found[0].second, "Orvane_P11DirProvider");
    EXPECT_EQ(Reads("0x101"), 2u) << "the subject of each object";
    EXPECT_EQ(Reads("0x11"), 1u) << "the value of the issuer only";

    // An issuer name no object has: nothing read but what was not read yet, nothing offered.
    ClearShimLog();
    HxPKI::CertQuery other;
    other.issuerName = SubjectOf(MakeID("stranger", "Someone Else"));
    directory.FindCerts(context, other, sink);
    EXPECT_EQ(found.size(), 1u);
    EXPECT_EQ(Reads("0x11"), 0u);
    EXPECT_EQ(Reads("0x101"), 0u) << "subjects are kept";

    // The issuer again: answered from what was read.  The issuer of the leaf (a query by
    // subject, without an issuer name): the leaf's value is read, once, for the matcher.
    ClearShimLog();
    directory.FindCerts(context, byIssuer, sink);
    EXPECT_EQ(ShimCalls("C_GetAttributeValue"), 0u);
    HxPKI::CertQuery bySubject;
    bySubject.subject = pkitest::Blob(Der(leaf));
    directory.FindCerts(context, bySubject, sink);
    directory.FindCerts(context, bySubject, sink);
    EXPECT_EQ(Reads("0x11"), 1u);
    ASSERT_EQ(found.size(), 4u);
    for (const auto& f : found)
        EXPECT_EQ(f.first, Der(ca));
    HxPKI::CertInfo info;
    EXPECT_FALSE(directory.GetCertInfo(context, pkitest::Blob(Der(ca)), info));
}

// The same certificate on two tokens (one token seen through two modules) is put once per
// token, in token order; a token whose session is closed offers only what was read.
TEST_F(P11Directory, EachTokenOffersItsOwnCopy) {
    InitToken("Test Token");
    const MadeID ca = MakeID("ca", "Token CA");
    WriteCert(ca.certDer, "Token CA", "03");
    ListModules({ShimCopy("one"), ShimCopy("two")});
    Context context;
    ASSERT_EQ(Session(context).TokenList().size(), 2u);
    PKCS11::DirectoryProvider directory;
    std::vector<std::pair<std::string, std::string>> found;
    Collected sink(&found);
    HxPKI::CertQuery byIssuer;
    byIssuer.issuerName = SubjectOf(ca);
    directory.FindCerts(context, byIssuer, sink);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].first, Der(ca));
    EXPECT_EQ(found[1].first, Der(ca));

    // Reads failing now: what was read is still offered, nothing else is.
    ShimConfig("rv C_GetAttributeValue 0xb3\n");
    HxPKI::CertQuery bySubject;
    bySubject.subject = pkitest::Blob(Der(MakeID("leaf", "Token Leaf", &ca)));
    found.clear();
    directory.FindCerts(context, bySubject, sink);
    EXPECT_EQ(found.size(), 2u);
}

// Registered, the provider is one of a context's directories: the issuer search of chain
// building (a query by the leaf) reaches the token through them.
TEST_F(P11Directory, ChainBuildingsIssuerSearchReachesTheToken) {
    InitToken("Test Token");
    const MadeID ca = MakeID("ca", "Token CA");
    const MadeID leaf = MakeID("leaf", "Token Leaf", &ca);
    WriteCert(ca.certDer, "Token CA", "03");
    ListModules({kSoftHsm});
    PKCS11::DirectoryProvider directory;
    directory.Register();
    Context context;
    HxPKI::CertSourceFromDirectories directories(context.DirProvidersBegin(),
                                                 context.DirProvidersEnd());
    std::vector<std::pair<std::string, std::string>> found;
    Collected sink(&found);
    HxPKI::CertQuery issuerOfLeaf;
    issuerOfLeaf.subject = pkitest::Blob(Der(leaf));
    directories.FindCerts(context, issuerOfLeaf, sink);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, Der(ca));
    EXPECT_EQ(found[0].second, "Orvane_P11DirProvider");
    HxPKI::SPIRegistry::UnregisterDirProvider(&directory);
}

} // namespace
