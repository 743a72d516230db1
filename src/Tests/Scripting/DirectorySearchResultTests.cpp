// Directory search results: names and e-mail from the entity or its certificates, the
// encryption certificate with the reason when there is none, each kept once worked out.
#include "DirectorySearchResult.h"
#include "LifecycleSupport.h"
#include "StringTable.h"
#include "StructBuilderCab.h"

#include "HxCrypt/Certificates/CertParty.h"
#include "HxUtil/ConstMem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::string Fixture(const char* name) {
    std::ifstream in(lifecycle::TestsDir() + "/Scripting/testdata/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

HxUtil::CConstMem Mem(const std::string& s) {
    return HxUtil::CConstMem(s.data(), static_cast<uint32_t>(s.size()));
}

class DirectorySearchResult : public lifecycle::PluginHost {
protected:
    // An entity with these certificates, in this order.
    CHxCab WithCerts(std::initializer_list<const char*> names) {
        CHxCab entity, list;
        int32_t i = 0;
        for (const char* n : names) list.PutBinary(i++, Mem(Fixture(n)));
        entity.PutCab("certificates", list.Handover());
        return entity;
    }
    static std::string U(const CHxText& t) { return lifecycle::Utf8Of(t); }
    static CHxText Text(const char* id) {
        return CHxText(static_cast<uint16_t>(StringTableNumber(id)));
    }
};

TEST_F(DirectorySearchResult, NamesComeFromTheEntityThenItsCertificates) {
    CDirectorySearchResult fromSecond(WithCerts({"nocn.cer", "signer.cer"}));
    EXPECT_EQ(U(fromSecond.getFullName()), "Script Signer");
    EXPECT_EQ(fromSecond.getFirstName(), nullptr);
    EXPECT_EQ(fromSecond.getFirstName(), nullptr); // looked up again, still none

    CHxCab named = WithCerts({"signer.cer"});
    named.PutText("fullName", CHxText("Given Name", TextEncoding::Viewer8Bit).Text());
    named.PutText("firstName", CHxText("Given", TextEncoding::Viewer8Bit).Text());
    CDirectorySearchResult withName(named);
    EXPECT_EQ(U(withName.getFullName()), "Given Name");
    ASSERT_NE(withName.getFirstName(), nullptr);
    EXPECT_EQ(U(*withName.getFirstName()), "Given");
    // A named certificate without a common name leaves the name to the certificates.
    CHxCab namedWithout = WithCerts({"signer.cer"});
    namedWithout.PutBinary("defaultEncryptCert", Mem(Fixture("nocn.cer")));
    EXPECT_EQ(U(CDirectorySearchResult(namedWithout).getFullName()), "Script Signer");
    CDirectorySearchResult empty{CHxCab()};
    EXPECT_EQ(U(empty.getFullName()), "");
    EXPECT_EQ(U(empty.getEmail()), "");

    // Copies share what was worked out.
    CDirectorySearchResult copy(fromSecond);
    EXPECT_EQ(&copy.getFullName(), &fromSecond.getFullName());
}

TEST_F(DirectorySearchResult, TheEncryptionCertificateAndWhyThereIsNone) {
    // signer.cer is a CA certificate (openssl's default for -x509), refused for encryption.
    CDirectorySearchResult usable(WithCerts({"expired.cer", "signer.cer", "nocn.cer"}));
    std::unique_ptr<HxCrypt::CCert> chosen = usable.getEncryptionCert();
    ASSERT_NE(chosen, nullptr);
    HxUtil::CMemBlob der = chosen->getEncoded();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(der.Data()), der.Size()),
              Fixture("nocn.cer"));

    CDirectorySearchResult expired(WithCerts({"expired.cer"}));
    CHxText reason;
    EXPECT_EQ(expired.getEncryptionCert(&reason), nullptr);
    EXPECT_FALSE(reason.IsEmpty());
    EXPECT_NE(U(reason), U(Text("IDS_EncryptionCertCoudntFind")));
    EXPECT_NE(U(reason), U(Text("IDS_EncryptionCertCoudntFindError")));
    CHxText again;
    EXPECT_EQ(expired.getEncryptionCert(&again), nullptr); // the same reason, kept
    EXPECT_EQ(U(again), U(reason));

    CDirectorySearchResult twoExpired(WithCerts({"expired.cer", "expired.cer"}));
    EXPECT_EQ(twoExpired.getEncryptionCert(&reason), nullptr);
    EXPECT_EQ(U(reason), U(Text("IDS_EncryptionCertCoudntFind")));

    // An unusable default certificate: the others are not tried.
    CHxCab entity = WithCerts({"signer.cer"});
    entity.PutBinary("defaultEncryptCert", Mem(Fixture("expired.cer")));
    EXPECT_EQ(CDirectorySearchResult(entity).getEncryptionCert(), nullptr);
}

TEST_F(DirectorySearchResult, StructuresCarryOnlyTheEntityKeys) {
    CHxCab entity = WithCerts({"signer.cer", "third.cer"});
    entity.PutText("email", CHxText("a@example.org", TextEncoding::Viewer8Bit).Text());
    entity.PutText("title", CHxText("Dr", TextEncoding::Viewer8Bit).Text());
    HxCabStructure::Builder builder;
    TarvCab out = HxCabStructure::TakeCabinet(CDirectorySearchResult(entity).toStructure(builder));
    CHxCab back(out);
    EXPECT_FALSE(back.HasKey("title"));
    EXPECT_TRUE(back.HasKey("email"));
    HxCabStructure::Parser parser(&back);
    StructureParser::CMap map(parser);
    CDirectorySearchResult read(map);
    EXPECT_EQ(U(read.getEmail()), "a@example.org");
    EXPECT_EQ(U(read.getFullName()), "Script Signer");
    CHxCab certs = read.entity().GetCab("certificates");
    EXPECT_EQ(certs.NumKeys(), 2);
    HostEntry<TarvCabEntry::DestroyProc>(gHxExtraHFT, TarvCabEntry::kDestroy)(out);
}

} // namespace
