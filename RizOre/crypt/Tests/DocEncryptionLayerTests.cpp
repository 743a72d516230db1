// The certificate-security side of the documents' script encryption and of the signature
// layer's data-object import: what it gives the document as new security, and envelopes that
// openssl cms opens for the recipient only.
#include "RizOre/CRizOreCrypt.h"
#include "RizOre/DocEncryptionLayer.h"

#include "CryptTestSupport.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "KsDocEncryption.h"
#include "SecurityHandler.h"
#include "StructBuilderCab.h"

#include <TarvCryptDocHFT.h>
#include <TarvCryptHandler.h>

namespace {

using crypttest::Blob;
using crypttest::CryptTest;

class DocEncryptionLayer : public CryptTest {
protected:
    void SetUp() override {
        CryptTest::SetUp();
        InstallRizOreCrypt();
        InstallDocEncryptionLayer();
        TarvCryptHandlerRec* rec = BuildRizOreCryptHandler();
        WithHostFrame( // registered already when the plug-in started in this host
            [&] {
                HostEntry<TarvCryptHandlers::RegisterProc>(gPDModelHFT, TarvCryptHandlers::kRegister)(
                    rec, "Orvane.RizOre", "Certificate Security");
            },
            [](uint32_t) {});
        crypttest::WriteFile(Path("plain.pdf"), crypttest::ReadFile(crypttest::PlainFixture()));
        doc = Open(Path("plain.pdf"));
    }
    TarvAtom NewHandler() {
        return HostEntry<TarvPDSecurity::GetCryptHandlerProc>(
            gPDModelHFT, TarvPDSecurity::kGetNewCryptHandler)(doc.Doc());
    }
    CPDDoc doc;
};

TEST_F(DocEncryptionLayer, ADataObjectFilterGoesToTheOneRecipient) {
    std::string alice = CertDer("alice");
    ASSERT_TRUE(MakeEmbeddedFileFilter(doc.Doc(), Blob(alice)));
    EXPECT_EQ(NewHandler(), HostAtom("Orvane.RizOre"));
    CSecurityData* sd = CRizOreCrypt_PendingSecurityData(doc.Doc());
    ASSERT_NE(sd, nullptr);
    EXPECT_EQ(sd->defaultFilter, nullptr);
    auto it = sd->filters.find(HostAtom("DefEmbeddedFile"));
    ASSERT_NE(it, sd->filters.end());
    EXPECT_EQ(it->second.algorithm, kAlgorithmRC4);
    std::string envelope = crypttest::Str(it->second.recipients.GetEnvelope());
    EXPECT_EQ(OpenedBy(envelope, "alice").size(), 20u); // the seed alone
    EXPECT_EQ(OpenedBy(envelope, "carol"), "");
    // The name is taken now; bytes that are no certificate make nothing.
    EXPECT_FALSE(MakeEmbeddedFileFilter(doc.Doc(), Blob(alice)));
    EXPECT_FALSE(MakeEmbeddedFileFilter(doc.Doc(), Blob("junk")));
    EXPECT_EQ(CRizOreCrypt_PendingSecurityData(doc.Doc())->filters.size(), 1u);
}

TEST_F(DocEncryptionLayer, GroupsFromAStructureBecomeTheDocumentsDefaultFilter) {
    // Two groups as a cabinet structure: alice with every permission, bob with copying.
    CHxCab groups = AliceAndBobGroups();
    HxCabStructure::Parser parser(&groups);
    IKsDocEncryption& layer = *KsDocEncryption();
    EXPECT_TRUE(layer.GroupsValid(parser));
    layer.EncryptForRecipients(doc.Doc(), parser, false, kKsCipherAES256);
    CSecurityData* sd = CRizOreCrypt_PendingSecurityData(doc.Doc());
    ASSERT_NE(sd, nullptr);
    ASSERT_NE(sd->defaultFilter, nullptr);
    EXPECT_EQ(sd->defaultFilter->algorithm, kAlgorithmAES256);
    EXPECT_EQ(sd->defaultFilter->keyLength, 32);
    EXPECT_FALSE(sd->defaultFilter->encryptMetadata);
    std::vector<HxUtil::CMemBlob> envelopes = sd->defaultFilter->recipients.GetEnvelopes();
    ASSERT_EQ(envelopes.size(), 2u);
    std::string a = OpenedBy(crypttest::Str(envelopes[0]), "alice");
    std::string b = OpenedBy(crypttest::Str(envelopes[1]), "bob");
    ASSERT_EQ(a.size(), 24u); // the seed and the group's mask
    ASSERT_EQ(b.size(), 24u);
    EXPECT_EQ(a.substr(0, 20), b.substr(0, 20));
    EXPECT_NE(a.substr(20), b.substr(20));
    EXPECT_EQ(OpenedBy(crypttest::Str(envelopes[0]), "bob"), "");
    // A named filter joins the same security; a group without a certificate is not valid.
    layer.AddRecipientListCryptFilter(doc.Doc(), HostAtom("Mine"), parser, kKsCipherAES128, 16);
    EXPECT_EQ(CRizOreCrypt_PendingSecurityData(doc.Doc()), sd);
    EXPECT_EQ(sd->filters.count(HostAtom("Mine")), 1u);
    CHxCab bad, badGroup, badEntities, nobody;
    nobody.PutInt("unused", 1);
    badEntities.PutCab("0", nobody.Handover());
    badGroup.PutCab("userEntities", badEntities.Handover());
    bad.PutCab("0", badGroup.Handover());
    HxCabStructure::Parser badParser(&bad);
    EXPECT_FALSE(layer.GroupsValid(badParser));
}

} // namespace
