// The server sections: the layout of an import in the preferences, the passwords that go only
// to the lockbox, the lists merged by name, and the export of what is stored.
#include "SectionTestSupport.h"

#include "RizOre/Settings/InstallRecord.h"
#include "RizOre/Settings/LockboxSetting.h"
#include "RizOre/Settings/ServerSettings.h"

#include "LockboxEntries.h"
#include "SecretForms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace settingstest;

constexpr uint32_t kServ = 0x80;
const std::string kPassword = "Ts-Passw0rd-9";

// A protected password of the installation as the file carries it.
std::string ProtectedPassword(const std::string& plain) {
    BasicContainerSetting<ILockboxIDSetting> c;
    settings::SetPlainPassword(c, HxCrypt::CSecData(plain.data(), static_cast<uint32_t>(plain.size())));
    return settings::Base64Text(c.getPassword()->getValue());
}

std::string Sub(const CHxCab& cab, const char* key, const char* inner) {
    return TextAt(CopySubCab(cab, key), inner);
}

void PutForeignKeys() {
    for (const char* pref : {"Rmx", "HxPKI", "QvkHandler"}) {
        CHxCab cab;
        cab.PutString("Foreign", "kept");
        PutSecurityPref(pref, cab);
    }
    CPrefsCab("Security").Commit(true);
}

// The preferences name lockbox entry id as the time-stamp provider's login, committed.
void CommitTspEntry(const std::string& id) {
    CHxCab pki, tsp;
    tsp.PutString("LockboxId", id.c_str());
    pki.PutCab("Orvane_TSPProvider", tsp.Handover());
    PutSecurityPref("HxPKI", pki);
    CPrefsCab("Security").Commit(true);
}

class ServerSettings : public SectionTest {};

// A settings file of the default server with user and password, parsed and merged into the
// preference tree a save writes.
struct DefaultServerTrees {
    DefaultServerTrees(const std::string& file) {
        parsedOk = settings::ParseSettingsXML(file, parsed);
        plain.mergeFrom(parsed);
        prefs.mergeFrom(plain);
    }
    XMLSecuritySettings parsed{kServ};
    BasicContainerSetting<ISecuritySettings> plain;
    CabSecuritySettings prefs{kServ};
    bool parsedOk = false;
};

std::string DefaultServerFile(const std::string& user, const std::string& password) {
    return File("<TimeStampServers><Default><Name>N</Name><User>" + user + "</User><Password>" +
                password + "</Password></Default></TimeStampServers>");
}

TEST_F(ServerSettings, AnImportLandsWhereTheReadersLookAndOtherKeysStay) {
    PutForeignKeys();
    const std::string file = File(
        "<TimeStampServers><Default><ImportAction>1</ImportAction><Name>TSA &amp; co</Name>"
        "<URL>http://127.0.0.1:9/tsa</URL><AuthRequired>1</AuthRequired><User>alice</User>"
        "<Password>" + kPassword + "</Password><Size>8192</Size><RequireRevCheck>2</RequireRevCheck>"
        "<HashAlgorithm>1</HashAlgorithm><HashOID>2.16.840.1.101.3.4.2.1</HashOID></Default>"
        "<Servers><Server><ImportAction>1</ImportAction><Name>A</Name><URL>http://a.example/</URL>"
        "<AuthRequired>1</AuthRequired><Authentication><User>bob</User><Password>" +
        ProtectedPassword("List-Pw-7") + "</Password></Authentication></Server></Servers>"
        "</TimeStampServers><KvtServers><Default><Name>Main</Name><URL>https://k.example/</URL>"
        "</Default><Servers><Server><ImportAction>1</ImportAction><Name>P1</Name>"
        "<URL>https://p1.example/</URL></Server></Servers></KvtServers>");
    ASSERT_TRUE(Import(file, kServ));
    Restart();

    CHxCab rmx = SecurityPref("Rmx");
    EXPECT_STREQ(rmx.GetString("Foreign"), "kept");
    EXPECT_EQ(TextAt(rmx, "ServerName"), "Main");
    EXPECT_EQ(TextAt(rmx, "ServerURL"), "https://k.example/");
    CHxCab known = rmx.GetCab("KnownServers");
    EXPECT_EQ(known.NumKeys(), 1);
    EXPECT_EQ(Sub(known, "0", "Name"), "P1");
    EXPECT_EQ(Sub(known, "0", "Server"), "https://p1.example/");

    CHxCab pki = SecurityPref("HxPKI");
    EXPECT_STREQ(pki.GetString("Foreign"), "kept");
    CHxCab tsp = pki.GetCab("Orvane_TSPProvider");
    EXPECT_EQ(TextAt(tsp, "Name"), "TSA & co");
    EXPECT_EQ(tsp.GetType("URL"), 4);
    EXPECT_STREQ(tsp.GetString("URL"), "http://127.0.0.1:9/tsa");
    EXPECT_TRUE(tsp.GetBool("AuthReqd", false));
    EXPECT_STREQ(tsp.GetString("User"), "alice");
    EXPECT_FALSE(tsp.HasKey("Password"));
    EXPECT_EQ(tsp.GetInt("Size", 0), 8192);
    EXPECT_EQ(tsp.GetInt("ReqRevCheck", 0), 2);
    EXPECT_EQ(tsp.GetInt("HashAlgo", 0), 1);
    EXPECT_STREQ(tsp.GetString("HashOID"), "2.16.840.1.101.3.4.2.1");
    ASSERT_EQ(tsp.GetType("LockboxId"), 4);
    CHxText user;
    HxCrypt::CSecData secret;
    ASSERT_TRUE(LockboxGetEntry(tsp.GetString("LockboxId"), user, secret));
    EXPECT_EQ(U8(user), "alice");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(secret.getData().Data())), kPassword);

    CHxCab qvk = SecurityPref("QvkHandler");
    EXPECT_STREQ(qvk.GetString("Foreign"), "kept");
    CHxCab list = qvk.GetCab("TimeStampServers");
    CHxCab first = list.GetCab("0");
    EXPECT_EQ(TextAt(first, "Name"), "A");
    EXPECT_EQ(TextAt(first, "Server"), "http://a.example/");
    EXPECT_TRUE(first.GetBool("AuthRequired", false));
    EXPECT_EQ(first.GetType("LockboxId"), 5); // a text in the list, a string in the default

    for (const std::string& pw : {kPassword, std::string("List-Pw-7")}) {
        EXPECT_FALSE(ProfileHolds(root, pw)) << pw;
        EXPECT_FALSE(ProfileHolds(root, UTF16Of(pw, true))) << pw;
        EXPECT_FALSE(ProfileHolds(root, UTF16Of(pw, false))) << pw;
    }
}

// The default server's password as each tree holds it: a secret from the file's parse through
// the plain tree to the preference tree, whose save hands it to the lockbox and wipes it.
TEST_F(ServerSettings, ThePasswordIsASecretFromTheParseToTheLockbox) {
    const std::string file = File("<TimeStampServers><Default><Name>N</Name><User>carol</User>"
                                  "<Password>" + kPassword + "</Password></Default></TimeStampServers>");
    const auto password = [](IContainerSetting& root) -> SecretStringSetting* {
        auto* server = dynamic_cast<IContainerSetting*>(root.getMember("DefaultTimeStampServer"));
        return server ? dynamic_cast<SecretStringSetting*>(server->getMember("Password")) : nullptr;
    };
    XMLSecuritySettings parsed(kServ);
    ASSERT_TRUE(settings::ParseSettingsXML(file, parsed));
    BasicContainerSetting<ISecuritySettings> plain;
    plain.mergeFrom(parsed);
    CabSecuritySettings prefs(kServ);
    prefs.mergeFrom(plain);
    for (IContainerSetting* tree : {static_cast<IContainerSetting*>(&parsed),
                                    static_cast<IContainerSetting*>(&plain),
                                    static_cast<IContainerSetting*>(&prefs)}) {
        SecretStringSetting* held = password(*tree);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->getSecret().View(), kPassword);
        EXPECT_TRUE(held->toText().IsEmpty()); // never shown
    }
    prefs.saveToPreferences();
    EXPECT_TRUE(password(prefs)->getSecret().empty()); // the lockbox has it now
    CHxCab tsp = PrefSub("HxPKI", "Orvane_TSPProvider");
    CHxText user;
    HxCrypt::CSecData secret;
    ASSERT_TRUE(LockboxGetEntry(tsp.GetString("LockboxId"), user, secret));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(secret.getData().Data())), kPassword);
    EXPECT_FALSE(tsp.HasKey("Password"));
    for (bool bigEndian : {true, false}) EXPECT_FALSE(ProfileHolds(root, UTF16Of(kPassword, bigEndian)));
    EXPECT_FALSE(ProfileHolds(root, kPassword));
}

// Both parts or neither: a save whose preferences cannot be written takes its password out of
// the lockbox again and puts this process's preferences back as they were; one that can leaves
// the password under the identifier the preferences name.  Neither leaves its record behind.
TEST_F(ServerSettings, ThePasswordAndItsPreferenceAreInstalledTogetherOrNotAtAll) {
    const std::string file = DefaultServerFile("dave", kPassword);
    const std::string record = UserSecurityFolder() + "SettingsInstall.pending";
    for (bool writable : {false, true}) {
        SCOPED_TRACE(writable ? "written" : "not written");
        DefaultServerTrees trees(file);
        ASSERT_TRUE(trees.parsedOk);
        CabSecuritySettings& prefs = trees.prefs;
        // A folder where the preference file's lock should be: the commit cannot write.
        const std::string lock = root + "/Preferences/Security.prefs.lock";
        if (!writable) {
            std::filesystem::remove(lock);
            std::filesystem::create_directories(lock);
        }
        bool saved = true;
        try {
            prefs.saveToPreferences();
        } catch (...) {
            saved = false;
        }
        if (!writable) std::filesystem::remove(lock);
        EXPECT_EQ(saved, writable);
        EXPECT_FALSE(std::filesystem::exists(record));
        CHxCab tsp = PrefSub("HxPKI", "Orvane_TSPProvider"); // as this process holds it
        ASSERT_EQ(tsp.HasKey("LockboxId"), writable);
        if (!writable) continue;
        CHxText user;
        HxCrypt::CSecData secret;
        EXPECT_TRUE(LockboxGetEntry(tsp.GetString("LockboxId"), user, secret));
        EXPECT_EQ(U8(user), "dave");
    }
}

// A server imported again with another password: the entry of the first password goes with
// the install that replaces it, and the lockbox file keeps no byte of it.
TEST_F(ServerSettings, AReplacedPasswordLeavesTheLockbox) {
    std::string ids[2];
    const std::string passwords[2] = {"First-Secret-4711", "Second-Secret-0815"};
    for (int i = 0; i < 2; ++i) {
        DefaultServerTrees trees(DefaultServerFile("dave", passwords[i]));
        ASSERT_TRUE(trees.parsedOk);
        trees.prefs.saveToPreferences();
        CHxCab tsp = PrefSub("HxPKI", "Orvane_TSPProvider");
        ASSERT_TRUE(tsp.HasKey("LockboxId"));
        ids[i] = tsp.GetString("LockboxId");
    }
    ASSERT_NE(ids[0], ids[1]);
    CHxText user;
    HxCrypt::CSecData secret;
    EXPECT_FALSE(LockboxGetEntry(ids[0].c_str(), user, secret));
    ASSERT_TRUE(LockboxGetEntry(ids[1].c_str(), user, secret));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(secret.getData().Data())),
              passwords[1]);
    EXPECT_FALSE(std::filesystem::exists(UserSecurityFolder() + "SettingsInstall.pending"));
}

// An install killed between its two parts leaves its record: the next run removes every entry
// of it that no preference of the record names, keeps the others, and the record goes.
TEST_F(ServerSettings, TheNextRunFinishesTheRecordOfAKilledInstall) {
    const std::string named = LockboxNewEntryId(), orphan = LockboxNewEntryId();
    const char secret[] = "s3cret\0"; // the lockbox form: two zero bytes at the end
    for (const std::string& id : {named, orphan})
        ASSERT_EQ(LockboxAddEntryAs(id, T("erin"), HxCrypt::CSecData(secret, sizeof secret)), id);
    CommitTspEntry(named);
    const std::string record = UserSecurityFolder() + "SettingsInstall.pending";
    {
        std::ofstream out(record);
        out << "cabinet\tSecurity\tQvkHandler\ncabinet\tSecurity\tHxPKI\nentry\t" << named
            << "\nentry\t" << orphan << "\n";
    }
    Restart();
    EXPECT_TRUE(settings::PreferencesName({{"Security", "HxPKI"}}, named));
    EXPECT_FALSE(settings::PreferencesName({{"Security", "HxPKI"}}, orphan));
    EXPECT_TRUE(settings::FinishInterruptedInstall());
    CHxText user;
    HxCrypt::CSecData stored;
    EXPECT_TRUE(LockboxGetEntry(named.c_str(), user, stored));
    EXPECT_FALSE(LockboxGetEntry(orphan.c_str(), user, stored));
    EXPECT_FALSE(std::filesystem::exists(record));
}

// The finishing process read the preferences before the killed install (here a child) had
// committed them: it judges by the preferences as the file holds them under the lock, so the
// entry they name stays and only the one they do not name goes.
TEST_F(ServerSettings, AKilledInstallIsJudgedByThePreferencesItCommitted) {
    const std::string named = LockboxNewEntryId(), orphan = LockboxNewEntryId();
    const char secret[] = "s3cret\0";
    for (const std::string& id : {named, orphan})
        ASSERT_EQ(LockboxAddEntryAs(id, T("erin"), HxCrypt::CSecData(secret, sizeof secret)), id);
    EXPECT_FALSE(settings::PreferencesName({{"Security", "HxPKI"}}, named)); // read now
    const std::string record = UserSecurityFolder() + "SettingsInstall.pending";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::ofstream(record) << "cabinet\tSecurity\tHxPKI\nentry\t" << named << "\nentry\t"
                              << orphan << "\n";
        CommitTspEntry(named);
        _exit(0); // killed before its record goes
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(std::filesystem::exists(record));
    EXPECT_TRUE(settings::FinishInterruptedInstall());
    CHxText user;
    HxCrypt::CSecData stored;
    EXPECT_TRUE(LockboxGetEntry(named.c_str(), user, stored));
    EXPECT_FALSE(LockboxGetEntry(orphan.c_str(), user, stored));
    EXPECT_TRUE(settings::PreferencesName({{"Security", "HxPKI"}}, named));
    EXPECT_FALSE(std::filesystem::exists(record));
}

TEST_F(ServerSettings, APlainPasswordStoredBeforeIsTakenOutOnceTheLockboxHasIt) {
    CHxCab pki, tsp;
    tsp.PutString("Password", "old-plain");
    tsp.PutString("Other", "kept");
    pki.PutCab("Orvane_TSPProvider", tsp.Handover());
    PutSecurityPref("HxPKI", pki);
    // Without a user nothing goes to the lockbox and the stored password stays.
    ASSERT_TRUE(Import(File("<TimeStampServers><Default><Name>N</Name><Password>x</Password>"
                            "</Default></TimeStampServers>"), kServ));
    CHxCab stored = PrefSub("HxPKI", "Orvane_TSPProvider");
    EXPECT_STREQ(stored.GetString("Password"), "old-plain");
    EXPECT_FALSE(stored.HasKey("LockboxId"));
    ASSERT_TRUE(Import(File("<TimeStampServers><Default><User>u</User><Password>new-pw</Password>"
                            "</Default></TimeStampServers>"), kServ));
    CHxCab after = PrefSub("HxPKI", "Orvane_TSPProvider");
    EXPECT_EQ(KeysOf(after), "Other,Name,User,LockboxId");
    EXPECT_STREQ(after.GetString("Other"), "kept");
}

TEST_F(ServerSettings, WhatSetsTheDefaultTimeStampServer) {
    BasicContainerSetting<IDefaultTimeStampServer> d;
    EXPECT_FALSE(d.isSet());
    dynamic_cast<SecretStringSetting*>(d.getMember("Password"))->setSecret("p");
    EXPECT_FALSE(d.isSet());
    d.getHashOID()->setValue("1.2.3");
    EXPECT_TRUE(d.isSet());
    BasicContainerSetting<IKvtDefaultServerSettings> k;
    EXPECT_FALSE(k.isSet());
    k.getServerURL()->setValue(T("u"));
    EXPECT_TRUE(k.isSet());

    // A fresh default writes nothing at all.
    CabDefaultTimeStampServer fresh("Orvane_TSPProvider");
    CHxCab holder = CHxCab::Adopt(nullptr);
    fresh.save(holder, {});
    EXPECT_TRUE(holder.IsEmpty() || !holder.HasKey("Orvane_TSPProvider"));
}

// A stored list "A", "B" and one imported entry "A" with an import action.
struct ListCase {
    const char* action;
    const char* names; // the stored names after the import, in key order
    const char* urlOfA;
};

TEST_F(ServerSettings, ListEntriesMergeByName) {
    const ListCase cases[] = {
        {"1", "A,B", "http://old/"},
        {"2", "A,B", "http://new/"},
        {"3", "B", ""},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.action);
        CHxCab qvk, list, a, b;
        a.PutText("Name", T("A").Text());
        a.PutText("Server", T("http://old/").Text());
        b.PutText("Name", T("B").Text());
        list.PutCab("0", a.Handover());
        list.PutCab("1", b.Handover());
        qvk.PutCab("TimeStampServers", list.Handover());
        PutSecurityPref("QvkHandler", qvk);
        ASSERT_TRUE(Import(File(std::string("<TimeStampServers><Servers><Server><ImportAction>") +
                                c.action + "</ImportAction><Name>A</Name><URL>http://new/</URL>"
                                "</Server></Servers></TimeStampServers>"), kServ));
        CHxCab stored = PrefSub("QvkHandler", "TimeStampServers");
        std::string names, urlOfA;
        for (int i = 0; i < stored.NumKeys(); ++i) {
            const std::string key = std::to_string(i);
            names += (i ? "," : "") + Sub(stored, key.c_str(), "Name");
            if (Sub(stored, key.c_str(), "Name") == "A") urlOfA = Sub(stored, key.c_str(), "Server");
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(urlOfA, c.urlOfA);
    }
}

TEST_F(ServerSettings, TwoNewEntriesOfOneNameReachMemoryButOnlyTheFirstIsStored) {
    CSecuritySettingsStore store;
    ASSERT_TRUE(store.Merge(File("<KvtServers><Servers>"
                                 "<Server><ImportAction>1</ImportAction><Name>S</Name><URL>one</URL></Server>"
                                 "<Server><ImportAction>1</ImportAction><Name>S</Name><URL>two</URL></Server>"
                                 "</Servers></KvtServers>"), kServ));
    EXPECT_EQ(store.merged().getOrvanePolicyServers()->count(), 2u);
    store.Apply();
    CHxCab known = PrefSub("Rmx", "KnownServers");
    EXPECT_EQ(known.NumKeys(), 1);
    EXPECT_EQ(Sub(known, "0", "Server"), "one");
}

TEST_F(ServerSettings, TheExportNamesTheFilesElementsAndNoPassword) {
    ASSERT_TRUE(Import(File(
        "<TimeStampServers><Default><Name>T</Name><URL>http://t/</URL><User>u</User>"
        "<Password>pw-not-exported</Password><Size>4096</Size><RequireRevCheck>2</RequireRevCheck>"
        "<HashAlgorithm>1</HashAlgorithm></Default><Servers><Server><ImportAction>1</ImportAction>"
        "<Name>A</Name><URL>http://a/</URL></Server></Servers></TimeStampServers>"
        "<KvtServers><Default><Name>K</Name><URL>https://k/</URL></Default><Servers><Server>"
        "<ImportAction>1</ImportAction><Name>P</Name><URL>https://p/</URL></Server></Servers>"
        "</KvtServers>"), kServ));
    const std::string out = Export(kServ);
    EXPECT_EQ(secretforms::FormIn(out, "pw-not-exported"), "");
    // Only the lockbox credential carries the password, in its protected form.
    EXPECT_NE(out.find("<User>u</User><Authentication><User>u</User><Password>"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("<Password>"), out.rfind("<Password>"));
    for (const char* piece :
         {"<Default><ImportAction>1</ImportAction><Name>T</Name><URL>http://t/</URL>",
          "<Size>4096</Size><RequireRevCheck>2</RequireRevCheck><HashAlgorithm>1</HashAlgorithm>",
          "<Servers><Server><ImportAction>1</ImportAction><Name>A</Name><URL>http://a/</URL>"
          "</Server></Servers></TimeStampServers>",
          "<KvtServers><Default><ImportAction>1</ImportAction><Name>K</Name><URL>https://k/</URL>"
          "</Default><Servers><Server><ImportAction>1</ImportAction><Name>P</Name>"
          "<URL>https://p/</URL></Server></Servers></KvtServers>"})
        EXPECT_NE(out.find(piece), std::string::npos) << piece << "\n" << out;
}

} // namespace
