// Security policies: an imported file becomes policy cabinets of the store in the layout the
// policy handlers read, the summary's string ids, and the export's element names.
#include "SectionTestSupport.h"

#include "MemorySecPolicyStore.h"

#include "RizOre/Settings/PolicySettings.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace settingstest;
// The section bit given to Import and Export, which limits both to the policies.
constexpr uint32_t kPol = 0x10;

// One policy of each kind. "EncyptMetaData" and "Indentities" are the element names of the file
// format as the code reads and writes them, so their spelling must stay. The password policy
// leaves out EnableCopy and AllowContent on purpose: the export has to supply them.
const char kPolicies[] =
    "<PasswordPolicies><Policy><ImportAction>1</ImportAction><Name>Pw &amp; co</Name>"
    "<Description>d</Description><Favorite>1</Favorite><Handler>Standard</Handler>"
    "<EncryptAttachmentsOnly>0</EncryptAttachmentsOnly><EncryptionMethod>7</EncryptionMethod>"
    "<KeyLength>256</KeyLength><PlaintextMetadata>1</PlaintextMetadata><Revision>5</Revision>"
    "<Version>5</Version><Permissions><EnableAccess>1</EnableAccess><AllowPrint>2</AllowPrint>"
    "</Permissions><Passwords><RememberPassword>0</RememberPassword><UsePermsPass>1</UsePermsPass>"
    "</Passwords></Policy></PasswordPolicies>"
    "<CertificatePolicies><Policy><ImportAction>1</ImportAction><Name>Certs</Name>"
    "<Handler>Orvane.RizOre</Handler><EmbeddedFileEncryption><EncryptionAlgorithm>2"
    "</EncryptionAlgorithm></EmbeddedFileEncryption><EncyptMetaData>1</EncyptMetaData>"
    "<Length>128</Length><Version>4</Version><Recipients><Recipient><Permissions>"
    "<AllowContent>5</AllowContent><AllowPrint>1</AllowPrint></Permissions><Indentities>"
    "<Identity><FullName>Ann</FullName><Email>ann@example.org</Email><Certificates>"
    "<Certificate>AQID</Certificate></Certificates></Identity></Indentities></Recipient>"
    "</Recipients></Policy></CertificatePolicies>";

// Puts an in-memory store in place of the current one for the length of each test.
class PolicySettings : public SectionTest {
protected:
    void SetUp() override {
        SectionTest::SetUp();
        // The previous store is kept, since TearDown has to put it back.
        old = SetSecPolicyStore(&store);
    }
    void TearDown() override {
        // Done before the base class tears down and before the member store is destroyed, so the
        // global pointer does not outlive what it points to.
        SetSecPolicyStore(old);
        SectionTest::TearDown();
    }
    // The pointer leads into the store's vector and holds only until a policy is added or removed;
    // null means that no policy has the name.
    const CHxCab* Named(const char* name) {
        for (auto& p : store.policies)
            if (TextAt(p.data, "SP_Name") == name) return &p.data;
        return nullptr;
    }
    MemorySecPolicyStore store;
    ISecPolicyStore* old = nullptr;
};

// Follows two policies from the file into the store's cabinets and back out through the export.
TEST_F(PolicySettings, ImportedPoliciesReachTheStoreInTheHandlersLayout) {
    ASSERT_TRUE(Import(File(kPolicies), kPol));
    ASSERT_EQ(store.policies.size(), 2u);
    const CHxCab* pw = Named("Pw & co");
    ASSERT_TRUE(pw);
    EXPECT_EQ(TextAt(*pw, "SP_Comments"), "d");
    EXPECT_TRUE(pw->GetBool("SP_IsFavorite", false));
    EXPECT_EQ(pw->GetInt("SP_Category", 0), 2);
    CHxCab data = CopySubCab(*pw, "SP_HandlerData");
    // Print token 2 gives 0x804, EnableAccess 0x200, and 0x1 is constant: 0xA05.
    EXPECT_EQ(data.GetInt("PDPerms", 0), 0xA05); // high printing and accessibility
    EXPECT_EQ(data.GetInt("EncryptionMethod", 0), 7);
    EXPECT_EQ(data.GetInt("Revision", 0), 5);
    EXPECT_TRUE(data.GetBool("NewOwnerPW", false));
    // The file carries no password, so neither password id may appear in the handler's data.
    EXPECT_FALSE(data.HasKey("OwnerPWId"));
    EXPECT_FALSE(data.HasKey("UserPWId"));
    const CHxCab* cert = Named("Certs");
    ASSERT_TRUE(cert);
    CHxCab cdata = CopySubCab(*cert, "SP_HandlerData");
    // The file's EmbeddedFileEncryption element lands two levels down, under "CF" and
    // "DefEmbeddedFile".
    EXPECT_EQ(CopySubCab(CopySubCab(cdata, "CF"), "DefEmbeddedFile").GetInt("EncryptionAlgorithm", 0), 2);
    EXPECT_EQ(cdata.GetInt("V", 0), 4);
    // The cabinet key is spelled in full, unlike the element it is read from.
    EXPECT_TRUE(cdata.GetBool("EncryptMetaData", false));
    // Lists are stored as cabinets with decimal keys, so "0" is the first recipient group and,
    // below it, the first identity.
    CHxCab group = CopySubCab(CopySubCab(cdata, "RecipientList"), "0");
    EXPECT_EQ(KeysOf(group), "permissions,userEntities");
    CHxCab ann = CopySubCab(CopySubCab(group, "userEntities"), "0");
    EXPECT_EQ(TextAt(ann, "fullName"), "Ann");
    EXPECT_EQ(TextAt(ann, "email"), "ann@example.org");
    EXPECT_EQ(CopySubCab(ann, "certificates").NumKeys(), 1);
    // The export names the elements as the file does.
    const std::string out = Export(kPol);
    // Permissions the file did not give are written as 0, and the elements come in a fixed order,
    // so whole runs of text can be searched for.
    for (const char* piece : {"<Version>5</Version><Permissions><EnableAccess>1</EnableAccess>"
                              "<EnableCopy>0</EnableCopy><AllowPrint>2</AllowPrint>"
                              "<AllowContent>0</AllowContent></Permissions>",
                              "<Length>128</Length><Version>4</Version><Recipients><Recipient>"
                              "<Permissions>",
                              "<Indentities><Identity><FullName>Ann</FullName>",
                              "<EncyptMetaData>1</EncyptMetaData>"})
        EXPECT_NE(out.find(piece), std::string::npos) << piece << "\n" << out;
}

// The export of the stored policies equals the committed golden file, which xmllint accepts.
TEST_F(PolicySettings, TheExportEqualsTheGoldenFile) {
    ASSERT_TRUE(Import(File(kPolicies), kPol));
    // The golden file is found beside this source by the path it was compiled under, so the source
    // tree must be there when the test runs.
    const std::string here = __FILE__;
    const std::string golden = here.substr(0, here.rfind('/')) + "/testdata/policies.export.xml";
    const std::string out = Export(kPol);
    // With the variable set, the golden file is rewritten first and the comparison below then
    // passes by itself; the change has to be judged from the file's difference.
    if (std::getenv("TARV_WRITE_GOLDEN")) tarv::testing::WriteFile(golden, out);
    EXPECT_EQ(out, tarv::testing::ReadFile(golden));
    // xmllint exits with 0 when the file is well formed; --noout keeps it from printing the
    // document.
    EXPECT_EQ(std::system(("xmllint --noout " + golden).c_str()), 0);
}

TEST_F(PolicySettings, TheSummarysStringIds) {
    // Compatibility needs a revision and method that go together: 5 with 7 gives 302, while 4 with
    // 7 falls back to 582. For the components, attachments-only gives 296 although plaintext is 0,
    // but falls back to 582 when plaintext is unset.
    const struct {
        int32_t revision, method; // -1: unset
        int attachmentsOnly, plaintext;
        uint32_t compatibility, components;
    } passwords[] = {
        {5, 7, 0, 1, 302, 295}, {4, 6, 0, 0, 301, 294}, {4, 7, 1, 0, 582, 296},
        {2, 2, 1, -1, 298, 582}, {-1, 2, -1, -1, 582, 582},
    };
    for (auto& c : passwords) {
        BasicContainerSetting<ISecurityPolicyPassword> p;
        // Only values from 0 up are set, so that unset and 0 remain two different inputs.
        if (c.revision >= 0) p.getRevision()->setValue(c.revision);
        if (c.method >= 0) p.getEncryptionMethod()->setValue(c.method);
        if (c.attachmentsOnly >= 0) p.getEncryptAttachmentsOnly()->setValue(c.attachmentsOnly);
        if (c.plaintext >= 0) p.getPlaintextMetadata()->setValue(c.plaintext);
        EXPECT_EQ(p.getCompatibilityText(), c.compatibility) << c.revision << "/" << c.method;
        EXPECT_EQ(p.getComponentsToEncryptText(), c.components) << c.revision << "/" << c.method;
    }
    // A set algorithm decides compatibility: 2 with embedded 0 gives 302, where embedded 0 alone
    // gives 301. A set embedded algorithm gives components 296 whatever the metadata says.
    // Otherwise metadata 1 gives 294 and 0 gives 295, the reverse of the password rows, whose flag
    // means metadata left in plain text.
    const struct {
        int32_t algorithm, embedded, metadata; // -1: unset
        uint32_t compatibility, components;
    } certificates[] = {
        {-1, 0, -1, 301, 296}, {2, 0, 1, 302, 296}, {-1, 2, -1, 302, 296},
        {0, -1, 1, 300, 294}, {1, -1, 0, 301, 295}, {7, -1, -1, 582, 582}, {-1, -1, -1, 582, 582},
    };
    for (auto& c : certificates) {
        BasicContainerSetting<ISecurityPolicyCertificate> p;
        if (c.algorithm >= 0) p.getEncryptionAlgorithm()->setValue(c.algorithm);
        if (c.embedded >= 0) p.getDefEmbeddedFileEncryptionAlgorithm()->setValue(c.embedded);
        if (c.metadata >= 0) p.getEncyptMetaData()->setValue(c.metadata);
        EXPECT_EQ(p.getCompatibilityText(), c.compatibility) << c.algorithm << "/" << c.embedded;
        EXPECT_EQ(p.getComponentsToEncryptText(), c.components) << c.algorithm << "/" << c.embedded;
    }
}

} // namespace
