// The file credential directory over the provider's session: a file's root before its
// intermediate, a certificate kept in two files found twice, no files no answers, and
// attribute certificates found by their holder or by their exact bytes only.
#include "P12TestSupport.h"

#include "CertSourceDecl.h"

#include <HxPKI/Context.h>
#include <HxPKI/Providers/FileCredentialDirProvider.h>

using namespace pkitest;
using namespace p12test;
using namespace HxCrypt;
using HxPKI::Context;

namespace {

class Found : public HxUtil::CBase, public HxPKI::CertSink {
public:
    explicit Found(std::vector<std::string>* names) : names_(names) {}
    HxPKI::CertSink* Clone() const override { return new Found(names_); }
    void Put(const std::pair<HxUtil::CMemBlob, HxPKI::CertInfo>& found) override {
        names_->push_back(std::string(found.second.sources.GetString("0")) + " " +
                          (IsAttr(found.first)
                               ? "AC " + Hex(CAttrCert(found.first).getSerialNumber())
                               : NameOf(CCert(found.first))));
    }

private:
    static bool IsAttr(const HxUtil::IConstMem& der) {
        try {
            CAttrCert ac(der);
            return true;
        } catch (const HxUtil::ChainedException&) {
            return false;
        }
    }
    std::vector<std::string>* names_;
};

class FileDirectory : public PkiTest {
protected:
    void SetUp() override {
        PkiTest::SetUp();
        provider = std::make_unique<FileCredentialProvider>(&imports);
        provider->Register();
        directory.Register();
    }
    void TearDown() override {
        provider.reset();
        PkiTest::TearDown();
    }
    std::vector<std::string> Certs(Context& context, const HxPKI::CertQuery& query) {
        std::vector<std::string> names;
        Found out(&names);
        directory.FindCerts(context, query, out);
        return names;
    }
    std::vector<std::string> AttrCerts(Context& context, const HxPKI::CertQuery& query) {
        std::vector<std::string> names;
        Found out(&names);
        directory.FindAttrCerts(context, query, out);
        return names;
    }
    static HxPKI::CertQuery For(const std::string& fixture) {
        HxPKI::CertQuery query;
        query.subject = Load("p12/" + fixture);
        return query;
    }

    FakeImports imports;
    std::unique_ptr<FileCredentialProvider> provider;
    FileCredentialDirProvider directory;
    TempDir dir;
};

TEST_F(FileDirectory, NoFilesNoAnswers) {
    Context context;
    EXPECT_TRUE(Certs(context, For("user.der")).empty());
    EXPECT_TRUE(AttrCerts(context, For("user.der")).empty());
    HxPKI::CertInfo info;
    EXPECT_FALSE(directory.GetCertInfo(context, Load("p12/root.der"), info));
    EXPECT_FALSE(directory.GetAttrCertInfo(context, Load("p12/attrcerts.der"), info));
    HxUtil::MultiSession bare; // no file session at all
    EXPECT_FALSE(directory.GetCertInfo(bare, Load("p12/root.der"), info));
}

TEST_F(FileDirectory, RootBeforeIntermediateAndEachFileAnswersForItsOwn) {
    // The cache lists the intermediate first; the root still comes first.
    imports.Know(Place(dir, "user.p12"), {"user.der"}, {"inter.der", "root.der"});
    imports.Know(Place(dir, "other.p12"), {"other.der"}, {"inter.der"});
    Context context;
    const std::string id = FileCredentialDirProvider::kID;
    // The issuer search of the user's certificate finds its intermediate in both files; the
    // root is asked for by the intermediate.
    EXPECT_EQ(Certs(context, For("inter.der")), (std::vector<std::string>{id + " File Test Root"}));
    EXPECT_EQ(
        Certs(context, For("user.der")),
        (std::vector<std::string>{id + " File Test Intermediate", id + " File Test Intermediate"}));
    HxPKI::CertInfo info;
    EXPECT_TRUE(directory.GetCertInfo(context, Load("p12/root.der"), info));
    EXPECT_EQ(std::string(info.sources.GetString("0")), id);
    EXPECT_EQ(info.sources.NumKeys(), 1u);
    // The IDs' own certificates are the credential provider's, not the directory's.
    EXPECT_FALSE(directory.GetCertInfo(context, Load("p12/user.der"), info));
}

TEST_F(FileDirectory, AttributeCertificatesByHolderOrByTheirExactBytes) {
    const std::string path = Place(dir, "user.p12");
    AddAttributeCertsEntry(path, kPass);
    imports.Know(path, {"user.der"});
    Context context;
    // Locked: the file lists no attribute certificates.
    EXPECT_TRUE(AttrCerts(context, For("user.der")).empty());
    ASSERT_TRUE(FileCredentialProvider::FindSession(context)->front()->login(Pw(kPass)));
    const std::string id = FileCredentialDirProvider::kID;
    EXPECT_EQ(AttrCerts(context, For("user.der")),
              (std::vector<std::string>{id + " AC 65", id + " AC 66"}));
    EXPECT_TRUE(AttrCerts(context, For("other.der")).empty());

    // The first attribute certificate's bytes, out of the entry's SEQUENCE OF.
    BER::CDecoder d(Load("p12/attrcerts.der"));
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    const HxUtil::CMemBlob first = d.readEncoded();
    HxPKI::CertInfo info;
    EXPECT_TRUE(directory.GetAttrCertInfo(context, first, info));
    EXPECT_EQ(std::string(info.sources.GetString("0")), id);
    for (uint32_t at : {0u, first.Size() / 2, first.Size() - 1}) {
        HxUtil::CMemBlob changed(first);
        changed.MakeUnique()[at] ^= 0x01;
        HxPKI::CertInfo none;
        EXPECT_FALSE(directory.GetAttrCertInfo(context, changed, none)) << at;
    }
}

} // namespace
