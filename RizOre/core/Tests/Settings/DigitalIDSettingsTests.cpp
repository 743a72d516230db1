// The digital-ID sections: files written only inside the security folder's "DigitalIDs",
// new, 0600 and equal to what the settings file carried (openssl opens them), never through
// a link; the list of their paths; replace and delete by file name; attribute certificates
// on the signature layer's per-certificate keys; the general choices.
#include "SectionTestSupport.h"

#include "RizOre/Settings/DigitalIDSettings.h"

#include "LockboxEntries.h"
#include "TestFiles.h"
#include "ToolOutput.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace settingstest;
namespace fs = std::filesystem;
constexpr uint32_t kDig = 0x20;

std::string B64(const std::string& bytes) {
    return settings::Base64Text(
        HxUtil::CMemBlob(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

class DigitalIDSettings : public SectionTest {
protected:
    void SetUp() override {
        SectionTest::SetUp();
        const std::string key = tmp / "k.pem", cert = tmp / "c.pem", p12 = tmp / "id.p12";
        ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:1024 -nodes -subj /CN=Tester -days 2"
                               " -keyout " + key + " -out " + cert + " 2>/dev/null").c_str()), 0);
        ASSERT_EQ(std::system(("openssl pkcs12 -export -legacy -passout pass:pw -inkey " + key +
                               " -in " + cert + " -out " + p12).c_str()), 0);
        pkcs12 = tarv::testing::ReadFile(p12);
        ASSERT_FALSE(pkcs12.empty());
    }
    std::string Folder() { return UserSecurityFolder() + "DigitalIDs"; }
    // A settings file of digital-ID files: (import action, name) with the PKCS#12 as data.
    std::string Files(const std::vector<std::pair<const char*, std::string>>& ids) {
        std::string body = "<DigitalIDs><DigitalIDFiles>";
        for (auto& [action, name] : ids)
            body += std::string("<ID><ImportAction>") + action + "</ImportAction><Data>" +
                    B64(pkcs12) + "</Data><Name>" + name + "</Name></ID>";
        return File(body + "</DigitalIDFiles></DigitalIDs>");
    }
    // The "Path" texts of the stored list, in key order, as names inside the folder.
    std::string StoredNames() {
        CHxCab list = PrefSub("QvkHandler", "DigitalIDFiles");
        std::string out;
        for (int32_t i = 0; !list.IsEmpty() && i < list.NumKeys(); ++i) {
            const std::string k = std::to_string(i);
            std::string path = TextAt(CopySubCab(list, k.c_str()), "Path");
            if (path.rfind(Folder() + "/", 0) == 0) path = path.substr(Folder().size() + 1);
            out += (i ? "," : "") + path;
        }
        return out;
    }
    std::vector<std::string> FolderNames() {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(Folder()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    tarv::testing::TempDir tmp;
    std::string pkcs12;
};

TEST_F(DigitalIDSettings, FilesAreWrittenOnlyInsideTheFolderAndNeverThroughALink) {
    const std::vector<std::pair<const char*, std::string>> ids = {
        {"1", "../../x.p12"}, {"1", "/etc/x"}, {"1", "a\\b"}, {"1", ".."}, {"1", ""},
        {"1", "x.p12"},       {"1", "x.p12"}};
    const struct {
        bool danglingLink;
        std::vector<std::string> files;
        const char* listed;
    } cases[] = {
        {false, {"b", "x", "x.p12", "x.p12 (1)", "x.p12 (2)"}, "x.p12,x,b,x.p12 (1),x.p12 (2)"},
        {true, {"b", "x", "x.p12", "x.p12 (1)", "x.p12 (2)", "x.p12 (3)"},
         "x.p12,x,b,x.p12 (2),x.p12 (3)"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.danglingLink ? "with a dangling link" : "plain");
        RestartHost();
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        const std::string target = tmp / "link-target";
        if (c.danglingLink) {
            ASSERT_EQ(::symlink(target.c_str(), (Folder() + "/x.p12 (1)").c_str()), 0);
        }
        CHxCab empty;
        PutSecurityPref("QvkHandler", empty);
        ASSERT_TRUE(Import(Files(ids), kDig));
        EXPECT_EQ(FolderNames(), c.files);
        EXPECT_EQ(StoredNames(), c.listed);
        EXPECT_FALSE(fs::exists(target));
        EXPECT_FALSE(fs::exists("/etc/x") && tarv::testing::ReadFile("/etc/x") == pkcs12);
        for (const std::string& name : c.files) {
            const std::string path = Folder() + "/" + name;
            if (fs::is_symlink(path)) continue;
            EXPECT_EQ(tarv::testing::ReadFile(path), pkcs12) << name;
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
            EXPECT_EQ(std::system(("openssl pkcs12 -info -noout -legacy -passin pass:pw -in '" +
                                   path + "' 2>/dev/null").c_str()), 0) << name;
        }
    }
}

TEST_F(DigitalIDSettings, ReplaceAndDeleteHitTheEntryOfTheSameFileName) {
    ASSERT_TRUE(Import(Files({{"1", "a.p12"}, {"1", "b.p12"}, {"1", "c.p12"}}), kDig));
    ASSERT_EQ(StoredNames(), "a.p12,b.p12,c.p12");
    // A replace writes a new file for the entry of that name; a delete takes it out of the
    // list, which closes up; a replace or delete of a name not stored changes nothing.
    ASSERT_TRUE(Import(Files({{"2", "dir/b.p12"}, {"3", "a.p12"}, {"3", "none.p12"},
                              {"2", "none.p12"}}), kDig));
    EXPECT_EQ(StoredNames(), "b.p12 (1),c.p12");
    // The list reads back: names are the paths, the bytes the files'; a deleted file loads
    // unset in its place.
    fs::remove(Folder() + "/c.p12");
    Jq_PrefsRelease();
    CabSecuritySettings loaded(kDig);
    loaded.loadFromPreferences();
    IArraySetting* files = loaded.getDigitalIDFiles();
    ASSERT_EQ(files->count(), 2u);
    auto* first = dynamic_cast<IDigitalIDFile*>(files->at(0));
    EXPECT_EQ(U8(first->getName()->getValue()), Folder() + "/b.p12 (1)");
    EXPECT_EQ(first->getCertificate()->getValue().Size(), pkcs12.size());
    EXPECT_FALSE(files->at(1)->isSet());
}

TEST_F(DigitalIDSettings, AttributeCertificatesLieOnTheCertificatesKeys) {
    const std::string hash = "0123456789ABCDEF0123456789ABCDEF01234567";
    CHxCab rizore, info;
    info.PutText("FriendlyName", T("Kept").Text());
    rizore.PutCab(("ExtendedCertInfo:" + hash).c_str(), info.Cab());
    info.Detach();
    PutSecurityPref("RizOre", rizore);
    const std::string file = File(
        "<DigitalIDs><AttributeCertificates>"
        "<Cert><ParentCertHash>" + hash + "</ParentCertHash><Selected><Cert>AQID</Cert></Selected></Cert>"
        "<Cert><ParentCertHash>fedcba9876543210fedcba9876543210fedcba98</ParentCertHash>"
        "<Selected><Cert>BAU=</Cert></Selected><Other><Cert>Bgc=</Cert><Cert>CAk=</Cert></Other></Cert>"
        "<Cert><ParentCertHash>not-a-hash</ParentCertHash><Selected><Cert>AQID</Cert></Selected></Cert>"
        "</AttributeCertificates></DigitalIDs>");
    ASSERT_TRUE(Import(file, kDig));
    const std::string fresh = "ExtendedCertInfo:FEDCBA9876543210FEDCBA9876543210FEDCBA98";
    // An add of a stored hash keeps the stored entry as it was.
    EXPECT_EQ(Describe("RizOre", "ExtendedCertInfo:" + hash + "/FriendlyName"), "text Kept");
    EXPECT_EQ(Describe("RizOre", "ExtendedCertInfo:" + hash + "/SelectedAttributeCerts"), "none");
    EXPECT_EQ(Describe("RizOre", fresh + "/SelectedAttributeCerts"), "cab 1");
    EXPECT_EQ(Describe("RizOre", fresh + "/OtherAttributeCerts"), "cab 2");
    EXPECT_EQ(KeysOf(PrefSub("RizOre", fresh.c_str())), "SelectedAttributeCerts,OtherAttributeCerts");
    EXPECT_EQ(Describe("RizOre", "ExtendedCertInfo:NOT-A-HASH"), "none");
    // The export gives the hash keys back.
    const std::string out = Export(kDig);
    EXPECT_NE(out.find("<Cert><ParentCertHash>FEDCBA9876543210FEDCBA9876543210FEDCBA98"
                       "</ParentCertHash><Selected><Cert>BAU=</Cert></Selected><Other>"
                       "<Cert>Bgc=</Cert><Cert>CAk=</Cert></Other></Cert>"), std::string::npos)
        << out;
}

TEST_F(DigitalIDSettings, TheGeneralChoicesWriteOnlyWhatIsSet) {
    ASSERT_TRUE(Import(File("<DigitalIDs><General><Default><EnrollmentURL>https://e.example/</EnrollmentURL>"
                            "<Signing><Provider>Orvane_FileCredentialProvider</Provider></Signing>"
                            "<Encryption><ID>AAECAwQFBgcICQoLDA0ODxAREhM=</ID></Encryption>"
                            "</Default></General></DigitalIDs>"), kDig));
    EXPECT_EQ(Describe("RizOre", "DefEnrollmentURL"), "text https://e.example/");
    EXPECT_EQ(Describe("QvkHandler", "CredSign/CredProvider"), "text Orvane_FileCredentialProvider");
    EXPECT_EQ(Describe("QvkHandler", "CredSign/CertSHA1"), "none");
    EXPECT_EQ(Describe("QvkHandler", "CredCrypt/CertSHA1"), "type 6");
    EXPECT_EQ(Describe("QvkHandler", "DefDirectory"), "none");
}

} // namespace

namespace ArcotCrypto {
// The wallet reader's double: data beginning "wallet:" is accepted, named by the rest.
struct ArcotWallet {
    static bool Load(const HxUtil::CMemBlob& data, CHxText& name, CHxText& info) {
        const std::string bytes(reinterpret_cast<const char*>(data.Data()), data.Size());
        if (bytes.rfind("wallet:", 0) != 0) return false;
        name = settingstest::T(bytes.substr(7));
        info = settingstest::T("soft token");
        return true;
    }
};
} // namespace ArcotCrypto

namespace {

TEST_F(DigitalIDSettings, ArcotIDsCountOnlyWhenTheReaderAcceptsThemAndNeverReachThePreferences) {
    const ArcotWalletReader old = SetArcotWalletReader(&ArcotCrypto::ArcotWallet::Load);
    CSecuritySettingsStore store;
    ASSERT_TRUE(store.Merge(File("<DigitalIDs><General><Default><EnrollmentURL>u</EnrollmentURL>"
                                 "</Default></General></DigitalIDs><ArcotIDs><ArcotID><Data>" +
                                 B64("wallet:Ann") + "</Data><RememberID>1</RememberID></ArcotID>"
                                 "<ArcotID><Data>" + B64("junk") + "</Data><RememberID>1</RememberID>"
                                 "</ArcotID></ArcotIDs>"), kDig));
    IArraySetting* ids = store.merged().getArcotIDs();
    ASSERT_EQ(ids->count(), 2u);
    auto* good = dynamic_cast<IArcotID*>(ids->at(0));
    auto* bad = dynamic_cast<IArcotID*>(ids->at(1));
    EXPECT_TRUE(good->isSet());
    EXPECT_EQ(U8(good->getWalletName()), "Ann");
    EXPECT_EQ(U8(good->getWalletInfo()), "soft token");
    EXPECT_FALSE(bad->isSet());
    EXPECT_EQ(U8(bad->getWalletName()), "");
    // The data is examined once: setting it later changes nothing.
    bad->getArcotIDData()->setValue(HxUtil::CMemBlob("wallet:x", 8));
    EXPECT_FALSE(bad->isSet());
    store.Apply();
    const std::string all = KeysOf(SecurityPref("QvkHandler")) + KeysOf(SecurityPref("RizOre"));
    EXPECT_EQ(all.find("Arcot"), std::string::npos) << all;
    CabSecuritySettings loaded(kDig);
    loaded.loadFromPreferences();
    EXPECT_EQ(loaded.getArcotIDs()->count(), 0u);
    SetArcotWalletReader(old);
}

} // namespace
