// Legacy profile files (".dov", written by make_dov.py from an openssl key pair) through the
// handler: the password the key file takes, the file opened by the credential file of the
// providers with its password and never written, and its digital ID logged in and signing a
// form field whose value openssl verifies against the ID's own certificate.
#include "EngineTestSupport.h"
#include "LegacyKeyFileOpener.h"

#include "ErrorsFile.h"
#include "LegacyKeyFileFixture.h"
#include "PrefsTestSupport.h"
#include "StringTable.h"

#include <QvkHandler/FileAccessors.h>

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxPKI/Providers/CredentialFile.h>
#include <HxUtil/DataSource.h>

using namespace enginetest;
using namespace sigtest;

namespace {

constexpr const char* kPassword = "dov-pass";

std::string Bytes(const HxUtil::IConstMem& m) {
    return std::string(reinterpret_cast<const char*>(m.Data()), m.Size());
}

class LegacyProfileFile : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        tarv::testing::MakeSelfSignedPair(Path(""), "legacy", "/CN=Legacy Profile Signer");
        tarv::testing::MakeSelfSignedPair(Path(""), "root", "/CN=Legacy Trusted Root");
        tarv::testing::MakeDov(Path("legacy.dov"), Path(""), "legacy", kPassword,
                               "--trusted " + Quote(Path("root.pem")));
    }
    std::string Der(const std::string& pem) {
        return Shell("openssl x509 -outform DER -in " + Quote(Path(pem))).out;
    }
    static HxCrypt::CSecData ProviderForm(const std::string& text) {
        return HxCrypt::MakeP12PasswordKey(HxUtil::CText(text.c_str()));
    }
};

// A host for the secrets' memory, nothing more.
class LegacyKeyFilePassword : public prefstest::ProfileTest {};

TEST_F(LegacyKeyFilePassword, IsTheUtf8OfTheProvidersText) {
    struct Case {
        std::string utf16be; // the providers' form
        std::string utf8;
    } cases[] = {
        {std::string("\0a\0b\0\0", 6), "ab"},
        {std::string("\0a\0b", 4), "ab"}, // no terminator
        {std::string("\0\0", 2), ""},
        {std::string("", 0), ""},
        {std::string("\0\xE9\x20\xAC\0\0", 6), "\xC3\xA9\xE2\x82\xAC"}, // é €
        {std::string("\xD8\x3D\xDE\x00\0\0", 6), "\xF0\x9F\x98\x80"},   // U+1F600
        {std::string("\xD8\x3D\0x\0\0", 6), "\xEF\xBF\xBDx"},           // lone high
        {std::string("\xDE\x00\0\0", 4), "\xEF\xBF\xBD"},               // lone low
        {std::string("\0a\0", 3), "a"}, // an odd byte is no character
    };
    for (const Case& c : cases) {
        const HxCrypt::CSecData in(c.utf16be.data(), uint32_t(c.utf16be.size()));
        HxUtil::CMemBlob out = QvkHandler::LegacyKeyFilePassword(in).getData();
        EXPECT_EQ(Bytes(out), c.utf8) << c.utf8;
    }
}

TEST_F(LegacyProfileFile, OpensWithItsPasswordAndIsNeverWritten) {
    const std::string before = ReadFile(Path("legacy.dov"));
    engine->DigitalIDs(); // the handler's digital-ID files are set up, with their reader
    QvkHandler::DOVCredFileImpl file(
        new QvkHandler::CBinaryFileAccessor(Path("legacy.dov").c_str()));
    EXPECT_FALSE(file.unlock(ProviderForm("wrong")));
    EXPECT_FALSE(file.isUnlocked());
    // The value kept with the key (make_dov.py writes 0000002a) is read only once open.
    try {
        file.getPasswordTimeout();
        ADD_FAILURE() << "a closed file answered";
    } catch (const file_error& e) {
        EXPECT_EQ(e.MessageId(), uint32_t(StringTableNumber("IDS_ErrKeyFileData")));
    }
    ASSERT_TRUE(file.unlock(ProviderForm(kPassword)));
    EXPECT_EQ(file.getPasswordTimeout(), 0x2Au);

    std::vector<std::string> own, others;
    for (auto it = file.credentialsBegin(); !(it == file.credentialsEnd()); ++it)
        own.push_back(Bytes(it->getEncoded()));
    for (auto it = file.certificatesBegin(); !(it == file.certificatesEnd()); ++it)
        others.push_back(Bytes(it->getEncoded()));
    EXPECT_EQ(own, std::vector<std::string>{Der("legacy.pem")});
    EXPECT_EQ(others, std::vector<std::string>{Der("root.pem")});

    // The key signs what openssl verifies with the certificate.
    const std::string data = "signed with a legacy key";
    HxUtil::CDataSource source(HxUtil::CConstMem(data.data(), uint32_t(data.size())));
    const HxUtil::CMemBlob signature =
        file.getPrivateKey(file.credentialsBegin())
            .sign(source, HxCrypt::CAlgorithmID(HxCrypt::SHA256Params()));
    WriteFile(Path("data"), data);
    WriteFile(Path("sig"), Bytes(signature));
    Shell("openssl x509 -pubkey -noout -in " + Quote(Path("legacy.pem")) + " > " +
          Quote(Path("pub.pem")));
    RunResult v = Shell("openssl dgst -sha256 -verify " + Quote(Path("pub.pem")) + " -signature " +
                        Quote(Path("sig")) + " " + Quote(Path("data")) + " 2>&1");
    EXPECT_EQ(v.status, 0) << v.out;

    // Adding, changing the password and writing are refused or do nothing.
    EXPECT_FALSE(file.supportsUpdates());
    try {
        file.addCredential(*file.credentialsBegin(), file.getPrivateKey(file.credentialsBegin()));
        ADD_FAILURE() << "a digital ID was added";
    } catch (const file_error& e) {
        EXPECT_EQ(e.MessageId(), uint32_t(StringTableNumber("IDS_ErrFileSave")));
    }
    file.changePassword(ProviderForm("new-pass"));
    EXPECT_THROW(file.getAccessor()->Write(HxUtil::CMemBlob("x", 1)), file_error);
    file.reload();
    EXPECT_TRUE(file.isUnlocked()) << "the old password still opens it";
    EXPECT_EQ(ReadFile(Path("legacy.dov")), before);
}

TEST_F(LegacyProfileFile, ItsDigitalIDLogsInAndSigns) {
    EXPECT_FALSE(QvkHandler::AddDigitalIDFile(Path("legacy.dov"), osutil::SecretBytes("wrong")));
    ASSERT_TRUE(QvkHandler::AddDigitalIDFile(Path("legacy.dov"), osutil::SecretBytes(kPassword)));
    ASSERT_EQ(engine->DigitalIDs().size(), 1u) << "listed once, a wrong password added nothing";
    EXPECT_EQ(Bytes(engine->DigitalIDs()[0].GetCertificate().getEncoded()), Der("legacy.pem"));

    CHxCab params;
    params.PutText("cDIPath", CHxText(Path("legacy.dov").c_str(), TextEncoding::PDFText).Text());
    params.PutText("cPassword", CHxText(kPassword, TextEncoding::PDFText).Text());
    auto login = TarvCallbackProc<TarvHandlerLoginProc>(rec.login);
    ASSERT_EQ(login(engine.get(), 1, params.Cab(), 0), 1) << Exception();

    const std::string path = Copy("form.pdf", "signed.pdf");
    SignOptions o;
    o.kind = 2;
    o.password = kPassword;
    ASSERT_TRUE(SignWithEngine(path, o).begun) << Exception();
    Ranges ranges = ExpectSignedFile(path, ReadFile(DataDir() / "form.pdf"));
    ASSERT_EQ(ranges.range.size(), 4u);
    WriteFile(Path("ranges.bin"), ranges.bytes);
    WriteFile(Path("value.der"), DerElement(ranges.contentsHex));
    RunResult v = Shell("openssl cms -verify -binary -inform DER -in " + Quote(Path("value.der")) +
                        " -content " + Quote(Path("ranges.bin")) + " -CAfile " +
                        Quote(Path("legacy.pem")) + " -purpose any -out /dev/null 2>&1");
    EXPECT_EQ(v.status, 0) << v.out;
}

} // namespace
