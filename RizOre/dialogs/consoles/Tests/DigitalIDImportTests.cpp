// The digital IDs of settings files: files written into the security folder's "DigitalIDs"
// (cmp-equal to their data, opened by openssl), a taken name renamed after the question or
// skipped without a trace, roaming accounts handed to the set-up without a friendly name equal
// to their URL, the list and single forms, the certification's status and properties button,
// and the scripting entry's answers.
#include "Consoles/DigitalIDImport.h"

#include "ConsoleTestSupport.h"

#include "HostTestCore.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"
#include "RevocationPKI.h"

#include <RizOre/Settings/SettingsItems.h>
#include <RizOre/Settings/SettingsText.h>
#include <LockboxEntries.h>
#include <RizOre/Settings/SettingsStore.h>
#include <RizOre/Settings/SettingsDocuments.h>
#include <RizOre/Settings/XMLSettings.h>

#include <TarvRizOreHFT.h>

#include <fstream>
#include <sys/stat.h>

namespace {

namespace ui = tarv::host::ui;
using tarv::testing::RunShell;
using tarv::testing::ShellQuote;

// The SHA-256 of the bundle's "A_Sign_Lg_N.png".
const char* const kSignImageSha256 =
    "aadbabb95a256460cddcadbf7641d979f6b10db5c1b068fe660f42d1eb35b936";

std::vector<std::string> gAdded;
std::vector<std::string> gAccounts;

bool RecordFile(const std::string& path) {
    gAdded.push_back(path);
    return true;
}
bool RecordAccount(const std::string& name, const std::string& url) {
    gAccounts.push_back(name + "|" + url);
    return true;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class DigitalIDImportTest : public consoletest::ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        gAdded.clear();
        gAccounts.clear();
        old = SetDigitalIDInstallServices({&RecordFile, &RecordAccount, nullptr});
        RunShell("cd " + ShellQuote(Path("")) +
                 " && openssl req -x509 -newkey rsa:2048 -nodes -keyout k.pem -out c.pem -days 9"
                 " -subj /CN=Dana >/dev/null 2>&1 && openssl pkcs12 -export -legacy -in c.pem"
                 " -inkey k.pem -passout pass:id-pass -out id.p12");
        p12 = ReadAll(Path("id.p12"));
        ASSERT_GT(p12.size(), 100u) << Path("id.p12");
    }
    void TearDown() override {
        SetDigitalIDInstallServices(old);
        ConsoleTest::TearDown();
    }
    std::string IDs() const {
        return settings::Base64Text(HxUtil::CMemBlob(p12.data(), static_cast<uint32_t>(p12.size())));
    }
    // A settings file of the XML, saved.
    std::string SettingsFile(const std::string& xml, const std::string& name) {
        CSecuritySettingsStore store;
        EXPECT_TRUE(store.Merge(xml, 255));
        CPDDoc made = CreateSettingsDocument(store.merged());
        const std::string path = Path(name);
        made.Save(CHxPathName(path.c_str(), false), kTarvPDSaveFull);
        made.Close();
        // Certified, by a certifier the stand-in does not trust unless a test says so.
        tarv::host::sig::SetCertificationValidForFile(path, false);
        return path;
    }
    std::string FileXML(std::initializer_list<const char*> names) const {
        std::string ids;
        for (const char* n : names)
            ids += std::string("<ID><ImportAction>1</ImportAction><Data>") + IDs() +
                   "</Data><Name>" + n + "</Name></ID>";
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SecuritySettings><DigitalIDs><DigitalIDFiles>" + ids +
               "</DigitalIDFiles></DigitalIDs></SecuritySettings>";
    }
    static std::string Folder() { return UserSecurityFolder() + "DigitalIDs/"; }

    DigitalIDInstallServices old;
    std::string p12;
};

TEST_F(DigitalIDImportTest, FilesLandInTheSecurityFolderAndATakenNameAsksFirst) {
    const std::string path = SettingsFile(FileXML({"a.p12", "b.p12"}), "ids.pdf");
    ::mkdir(UserSecurityFolder().c_str(), 0700);
    ::mkdir(Folder().c_str(), 0700);
    std::ofstream(Folder() + "a.p12") << "an older file";
    ui::SetScript(ui::ParseScript(
        "dialog \"rtkImportSecuritySettingsDigitalIDs\"\n  press 1\n"
        "alert \"not trusted\"\n  press 1\nalert \"install the settings anyway\"\n  press 1\n"
        "alert \"Install the digital ID file as a.p12 (1)?\"\n  press \"Skip\"\n"));
    EXPECT_EQ(ImportDigitalIDsFromSettingsFile(CHxPathName(path.c_str(), false), true), 1);
    EXPECT_EQ(failures, "");
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    EXPECT_EQ(ReadAll(Folder() + "a.p12"), "an older file");
    struct stat st;
    EXPECT_NE(::stat((Folder() + "a.p12 (1)").c_str(), &st), 0); // skipped: no file
    EXPECT_EQ(ReadAll(Folder() + "b.p12"), p12);
    EXPECT_EQ(gAdded, std::vector<std::string>{Folder() + "b.p12"});
    EXPECT_NO_THROW(RunShell("openssl pkcs12 -info -noout -legacy -passin pass:id-pass -in " +
                             ShellQuote(Folder() + "b.p12") + " 2>/dev/null"));

    // Rename installs it under the new name.
    failures.clear();
    ui::SetScript(ui::ParseScript(
        "dialog \"rtkImportSecuritySettingsDigitalIDs\"\n  press 1\n"
        "alert \"not trusted\"\n  press 1\nalert \"install the settings anyway\"\n  press 1\n"
        "alert \"Install the digital ID file as a.p12 (1)?\"\n  press \"Rename\"\n"
        "alert \"Install the digital ID file as b.p12 (1)?\"\n  press \"Rename\"\n"));
    EXPECT_EQ(ImportDigitalIDsFromSettingsFile(CHxPathName(path.c_str(), false), true), 2);
    EXPECT_EQ(failures, "");
    EXPECT_EQ(ReadAll(Folder() + "a.p12 (1)"), p12);
}

TEST_F(DigitalIDImportTest, TheEntryAnswersMinusOneWhenTrustIsRefusedAndZeroWithoutIDs) {
    const std::string ids = SettingsFile(FileXML({"c.p12"}), "ids.pdf");
    ui::SetScript(ui::ParseScript("dialog \"rtkImportSecuritySettingsDigitalIDs\"\n  press 1\n"
                                  "alert \"not trusted\"\n  press 2\n"));
    EXPECT_EQ(ImportDigitalIDsFromSettingsFile(CHxPathName(ids.c_str(), false), false), -1);
    EXPECT_TRUE(gAdded.empty());
    EXPECT_EQ(failures, "");

    std::ifstream in(std::string(SIGTEST_DATA) + "/../Settings/testdata/servers.xml");
    const std::string none = SettingsFile(std::string((std::istreambuf_iterator<char>(in)), {}),
                                          "servers.pdf");
    ui::SetScript(ui::ParseScript("alert \"contains no security settings\"\n  press 1\n"));
    EXPECT_EQ(ImportDigitalIDsFromSettingsFile(CHxPathName(none.c_str(), false), true), 0);
    EXPECT_EQ(failures, "");
    EXPECT_TRUE(ui::UnusedAnswers().empty());
}

TEST_F(DigitalIDImportTest, ARoamingAccountNamedForItsURLIsSetUpWithoutAName) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SecuritySettings><RoamingIDs><Accounts>"
        "<Account><ImportAction>1</ImportAction><Name>https://ids.example/</Name>"
        "<URL>https://ids.example/</URL></Account>"
        "<Account><ImportAction>1</ImportAction><Name>Work</Name>"
        "<URL>https://work.example/</URL></Account>"
        "</Accounts></RoamingIDs></SecuritySettings>";
    const std::string path = SettingsFile(xml, "roaming.pdf");
    ui::SetScript(ui::ParseScript("dialog \"rtkImportSecuritySettingsDigitalIDs\"\n  press 1\n"
                                  "alert \"not trusted\"\n  press 1\n"
                                  "alert \"install the settings anyway\"\n  press 1\n"));
    EXPECT_EQ(ImportDigitalIDsFromSettingsFile(CHxPathName(path.c_str(), false), true), 2);
    EXPECT_EQ(failures, "");
    EXPECT_EQ(gAccounts, (std::vector<std::string>{"|https://ids.example/",
                                                   "Work|https://work.example/"}));
}

TEST_F(DigitalIDImportTest, OneIDWithTheSingleFormAllowedIsDescribedAlone) {
    const std::string path = SettingsFile(FileXML({"d.p12"}), "one.pdf");
    // The single form hides the list: selecting in it fails the run.
    ui::SetScript(ui::ParseScript("dialog \"rtkImportSecuritySettingsDigitalIDs\"\n"
                                  "  select 'dIDs' #0\n"));
    EXPECT_EQ(ImportDigitalIDsFromSettingsFile(CHxPathName(path.c_str(), false), true), -1);
    EXPECT_NE(failures.find("is hidden"), std::string::npos) << failures;
    // Without the single form the same ID is a row of the list.
    failures.clear();
    ui::SetScript(ui::ParseScript("dialog \"rtkImportSecuritySettingsDigitalIDs\"\n"
                                  "  select 'dIDs' #0\n  press 2\n"));
    EXPECT_EQ(ImportDigitalIDsFromSettingsFile(CHxPathName(path.c_str(), false), false), -1);
    EXPECT_EQ(failures, "");
}

TEST_F(DigitalIDImportTest, TheListFormHasATypeAndADescriptionColumnAndOneRowPerID) {
    const std::string path = SettingsFile(FileXML({"f\xc3\xa9.p12", "g.p12"}), "two.pdf");
    ui::SetScript(ui::ParseScript("dialog \"rtkImportSecuritySettingsDigitalIDs\"\n"
                                  "  snapshot\n  press 2\n"));
    EXPECT_EQ(ImportDigitalIDsFromSettingsFile(CHxPathName(path.c_str(), false), false), -1);
    EXPECT_EQ(failures, "");
    ASSERT_FALSE(ui::Snapshots().empty());
    const std::string& svg = ui::Snapshots().back().svg;
    for (const char* shown : {"IDS_SC_DirMCLV_Type", "IDS_Description", "IDS_CredMCLV_Storage_File"})
        EXPECT_NE(svg.find(">" + settings::StringText(shown) + "<"), std::string::npos) << shown;
    for (const char* name : {">f\xc3\xa9.p12<", ">g.p12<"})
        EXPECT_NE(svg.find(name), std::string::npos) << name << "\n" << svg;
}

TEST_F(DigitalIDImportTest, TheCertificationPropertiesOpenFromTheButtonAndTheStatusIsAskedAnew) {
    const std::string path = SettingsFile(FileXML({"e.p12"}), "certified.pdf");
    auto& host = tarv::host::Host::Get();
    namespace C = TarvTelvorSettingsFile;
    const uint64_t statuses = host.CallCount("TelvorPrivHFT", C::kCertificationStatus);
    const uint64_t shown = host.CallCount("TelvorPrivHFT", C::kCertificationProperties);
    ui::SetScript(ui::ParseScript("dialog \"rtkImportSecuritySettingsDigitalIDs\"\n  snapshot\n"
                                  "  press 'cPrp'\n  press 2\n"));
    EXPECT_EQ(ImportDigitalIDsFromSettingsFile(CHxPathName(path.c_str(), false), false), -1);
    EXPECT_EQ(failures, "");
    EXPECT_EQ(host.CallCount("TelvorPrivHFT", C::kCertificationProperties), shown + 1);
    EXPECT_EQ(host.CallCount("TelvorPrivHFT", C::kCertificationStatus), statuses + 2)
        << "shown, then shown anew after the properties";
    ASSERT_FALSE(ui::Snapshots().empty());
    EXPECT_NE(ui::Snapshots().back().svg.find(kSignImageSha256), std::string::npos)
        << "the button's image";
}

} // namespace
