// The digital-ID sections: files written only inside the security folder's "DigitalIDs",
// new, 0600 and equal to what the settings file carried (openssl opens them), never through
// a link; the list of their paths; replace and delete by file name; attribute certificates
// on the signature layer's per-certificate keys; the general choices.
#include "SectionTestSupport.h"

#include "RizOre/Settings/DigitalIDSettings.h"

#include "LockboxEntries.h"
#include "TestFiles.h"
#include "ToolOutput.h"

#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/Text.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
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
        Restart();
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

// A listed path is read only when it names a regular file of at most an ID file's size: a pipe
// (which would block the read for good), a folder or a larger file loads nothing and says why,
// naming the file; a file that is gone loads nothing and is no failure.
TEST_F(DigitalIDSettings, OnlyARegularFileOfAPathIsReadAndWithACap) {
    const std::string fifo = tmp / "pipe", folder = tmp / "folder", large = tmp / "large",
                      good = tmp / "good.p12", gone = tmp / "gone.p12";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(folder);
    tarv::testing::WriteFile(large, std::string(65537, 'x'));
    tarv::testing::WriteFile(good, pkcs12);
    const std::string cannot = "The digital ID file ";
    const std::pair<std::string, std::string> cases[] = {
        {fifo, cannot + fifo + " cannot be read: it is not a regular file"},
        {folder, cannot + folder + " cannot be read: it is not a regular file"},
        {large, cannot + large + " cannot be read: it is larger than 65536 bytes"},
        {gone, ""},
        {good, ""},
    };
    for (const auto& [path, unreadable] : cases) {
        CHxCab entry, parent;
        entry.PutText("Path", T(path).Text());
        PutSubCab(parent, "0", entry);
        CabDigitalIDFile file("0");
        file.load(parent);
        const bool read = file.getCertificate()->isSet();
        EXPECT_EQ(read, path == good) << path;
        EXPECT_EQ(file.unreadable(), unreadable) << path;
        if (read) {
            const HxUtil::CMemBlob bytes = file.getCertificate()->getValue();
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size()),
                      pkcs12);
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

// A file's saved password leaves the lockbox with the entry an import deletes or replaces.
TEST_F(DigitalIDSettings, AnEntryTakenOutTakesItsSavedPasswordOutOfTheLockbox) {
    struct Case {
        const char* action;
        const char* name;
    } cases[] = {{"3", "a.p12"}, {"2", "b.p12"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Import(Files({{"1", c.name}}), kDig));
        const std::string id = LockboxAddEntry(T(c.name), HxCrypt::CSecData("saved-pw", 8));
        CHxCab handler = SecurityPref("QvkHandler");
        CHxCab list = CopySubCab(handler, "DigitalIDFiles");
        CHxCab entry = CopySubCab(list, "0");
        entry.PutText("LockboxID", T(id.c_str()).Text());
        PutSubCab(list, "0", entry);
        PutSubCab(handler, "DigitalIDFiles", list);
        PutSecurityPref("QvkHandler", handler);
        ASSERT_TRUE(Import(Files({{c.action, c.name}}), kDig)) << c.action;
        CHxText user;
        HxCrypt::CSecData secret;
        EXPECT_FALSE(LockboxGetEntry(id.c_str(), user, secret)) << c.action;
        EXPECT_FALSE(fs::exists(UserSecurityFolder() + "SettingsInstall.pending")) << c.action;
    }
}

TEST_F(DigitalIDSettings, AttributeCertificatesLieOnTheCertificatesKeys) {
    const std::string hash = "0123456789ABCDEF0123456789ABCDEF01234567";
    CHxCab rizore, info;
    info.PutText("FriendlyName", T("Kept").Text());
    rizore.PutCab(("ExtendedCertInfo:" + hash).c_str(), info.Handover());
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

namespace {

// A wallet of one card as the soft-token store writes it: version 0, a name, the card (version
// 1, a name, the protected key [0], the attributes [3] with the empty-name entry, "userid" and
// "url_main").
HxUtil::CMemBlob WalletBytes(const std::string& user, const std::string& url) {
    auto octets = [](const std::string& s) {
        return BER::newOctetStringEncoder(HxUtil::CMemBlob(s.data(), static_cast<uint32_t>(s.size())));
    };
    const HxUtil::CMemBlob safe = BER::encodeToBlob(BER::newFlatSequence(
        {BER::newOIDEncoder(HxCrypt::COID::fromDotted("2.16.840.1.113862.9.1.1")),
         BER::newFlatSequence({octets("\xAA"), BER::newIntegerEncoder(1),
                               BER::newIntegerEncoder(0x0B07), BER::newIntegerEncoder(0),
                               BER::newIntegerEncoder(0)})}));
    const HxUtil::CMemBlob key = BER::encodeToBlob(BER::newImplicitTagger(
        BER::newFlatSequence({BER::newVerbatimEncoder(safe), octets("masked key")}), 0));
    std::vector<BER::CEncoderRef> entries;
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"", "x"}, {"userid", user}, {"url_main", url}})
        entries.push_back(BER::newFlatSequence(
            {BER::newTextEncoder(HxUtil::CText(name.c_str()), 12), octets(value)}));
    HxUtil::CMemBlob attributes =
        BER::encodeToBlob(BER::newFlatSequence({entries[0], entries[1], entries[2]}));
    attributes.MakeUnique()[0] = 0xA3;
    const HxUtil::CMemBlob card = BER::encodeToBlob(BER::newFlatSequence(
        {BER::newIntegerEncoder(1), BER::newTextEncoder(HxUtil::CText("card"), 12),
         BER::newVerbatimEncoder(key), BER::newVerbatimEncoder(attributes)}));
    return BER::encodeToBlob(BER::newFlatSequence(
        {BER::newIntegerEncoder(0), BER::newTextEncoder(HxUtil::CText("wallet"), 12),
         BER::newFlatSequence({BER::newVerbatimEncoder(card)})}));
}

std::string Str(const HxUtil::CMemBlob& b) {
    return std::string(reinterpret_cast<const char*>(b.Data()), b.Size());
}

// The bytes with one byte changed.
std::string Flipped(std::string bytes, size_t at, uint8_t to) {
    bytes[at] = static_cast<char>(to);
    return bytes;
}

TEST_F(DigitalIDSettings, ArcotIDsCountOnlyWhenTheWalletReadsAndNeverReachThePreferences) {
    const std::string good = Str(WalletBytes("Ann", "https://ids.example.org/x"));
    ASSERT_EQ(static_cast<uint8_t>(good[1]) & 0x80, 0x80); // long length form: value of the version at 2 + n + 2
    const size_t version = 2 + (static_cast<uint8_t>(good[1]) & 0x7F) + 2;
    ASSERT_EQ(good.substr(version - 2, 3), std::string("\x02\x01\x00", 3));
    const struct {
        const char* name;
        std::string data;
        const char* wallet; // null: not set
        const char* info;
    } cases[] = {
        {"a wallet", good, "Ann", "https://ids.example.org/x"},
        {"version byte 0 -> 1 (refused)", Flipped(good, version, 1), nullptr, ""},
        {"first byte 0x30 -> 0x31 (no DER)", Flipped(good, 0, 0x31), nullptr, ""},
        {"cut short", good.substr(0, good.size() - 1), nullptr, ""},
        {"text", "junk", nullptr, ""},
    };
    std::string file = "<DigitalIDs><General><Default><EnrollmentURL>u</EnrollmentURL>"
                       "</Default></General></DigitalIDs><ArcotIDs>";
    for (const auto& c : cases)
        file += "<ArcotID><Data>" + B64(c.data) + "</Data><RememberID>1</RememberID></ArcotID>";
    CSecuritySettingsStore store;
    ASSERT_TRUE(store.Merge(File(file + "</ArcotIDs>"), kDig));
    IArraySetting* ids = store.merged().getArcotIDs();
    ASSERT_EQ(ids->count(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto* id = dynamic_cast<IArcotID*>(ids->at(i));
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->isSet(), cases[i].wallet != nullptr);
        EXPECT_EQ(U8(id->getWalletName()), cases[i].wallet ? cases[i].wallet : "");
        EXPECT_EQ(U8(id->getWalletInfo()), cases[i].info);
    }
    // The data is examined once: setting it later changes nothing.
    auto* bad = dynamic_cast<IArcotID*>(ids->at(1));
    bad->getArcotIDData()->setValue(HxUtil::CMemBlob(good.data(), static_cast<uint32_t>(good.size())));
    EXPECT_FALSE(bad->isSet());
    store.Apply();
    const std::string all = KeysOf(SecurityPref("QvkHandler")) + KeysOf(SecurityPref("RizOre"));
    EXPECT_EQ(all.find("Arcot"), std::string::npos) << all;
    CabSecuritySettings loaded(kDig);
    loaded.loadFromPreferences();
    EXPECT_EQ(loaded.getArcotIDs()->count(), 0u);
}

} // namespace
