#include "CabTestHost.h"
#include "cab/Cabinets.h"
#include "core/Host.h"
#include "prefs/Notifications.h"
#include "prefs/PrefsStore.h"
#include "text/HostTexts.h"

#include <TarvCabHFT.h>
#include <TarvPrefsHFT.h>

#include "ScopedProfile.h"
#include "SecretForms.h"
#include "WriterFaults.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarv::host;
using namespace TarvCabEntry;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The files in dir other than the writers' lock files.
long FilesBesideLocks(const std::string& dir) {
    long n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        n += e.path().extension() != ".lock";
    return n;
}

// Each test runs on a fresh profile; Run() starts a new host on it, as the next run of the
// program would.
class PrefsStore : public cabtest::CabHostTest {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tarv-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        profile.Use(root);
        StartHost();
    }
    void TearDown() override {
        CabHostTest::TearDown();
        profile.Restore();
        fs::remove_all(root);
    }
    void Run() { StartHost(); }
    ScopedProfile profile;
    TarvCab Get(const char* section, const char* name) {
        return TarvEntry<TarvPrefsView::GetPrefsCabProc>(
            host->Find("TarvView")->Hft(), TarvPrefsView::kGetPrefsCab)(section, name);
    }
    void Set(const char* section, const char* name, TarvCab c) {
        TarvEntry<TarvPrefsUI::SetPrefsCabProc>(host->Find("TarvViewUserInterface")->Hft(),
                                                TarvPrefsUI::kSetPrefsCab)(section, name, c);
    }
    void Commit(const char* section) {
        TarvEntry<TarvPrefsUI::CommitProc>(host->Find("TarvViewUserInterface")->Hft(),
                                           TarvPrefsUI::kCommit)(section);
    }
    TarvCab Counter(int32_t n, size_t payload) {
        TarvCab c = E<NewProc>(kNew)();
        E<PutIntProc>(kPutInt)(c, "n", n);
        E<PutBinaryProc>(kPutBinary)(c, "payload", Block(std::string(payload, char('a' + n % 26))),
                                     static_cast<int32_t>(payload));
        return c;
    }
    // Another process, with the file read afresh, puts "y" 2 into cabinet A of "Security",
    // does more, and commits; false when it failed.
    template <class More> bool CommitsElsewhere(More&& more) {
        const pid_t child = fork();
        if (child < 0) return false;
        if (child == 0) {
            prefs::Store::Get().Reload();
            TarvCab theirs = Get("Security", "A");
            E<PutIntProc>(kPutInt)(theirs, "y", 2);
            Set("Security", "A", theirs);
            more();
            Commit("Security");
            _exit(0);
        }
        int status = 0;
        return waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }
    std::string root;
};

TEST_F(PrefsStore, CommittedCabinetsAreReadByTheNextRun) {
    TarvCab c = E<NewProc>(kNew)(), sub = E<NewProc>(kNew)();
    E<PutIntProc>(kPutInt)(c, "int", INT32_MIN);
    E<PutUnsProc>(kPutUns)(c, "uns", UINT32_MAX);
    E<PutBoolProc>(kPutBool)(c, "bool", 1);
    E<PutDoubleProc>(kPutDouble)(c, "double", 0.1);
    E<PutAtomProc>(kPutAtom)(c, "atom", host->Atom("orvq.pkcs7.detached"));
    E<PutStringProc>(kPutString)(c, "string", Block(std::string_view("a b%c", 6)));
    E<PutStringProc>(kPutString)(c, "wide", Block(std::string_view("\xFE\xFF\x00\x41\x00\x00", 6)));
    E<PutStringProc>(kPutString)(c, "null", nullptr);
    E<PutTextProc>(kPutText)(c, "text", text::NewText(u"\u00e9\U0001F600"));
    E<PutBinaryProc>(kPutBinary)(c, "binary", Block(std::string("\0\x01\xFF", 3)), 3);
    E<PutBinaryProc>(kPutBinary)(c, "empty", nullptr, 0);
    E<PutPointerProc>(kPutPointer)(c, "pointer", "T*", &root, nullptr);
    E<PutIntProc>(kPutInt)(sub, "", 1);                    // empty key
    E<PutIntProc>(kPutInt)(sub, "key with spaces %\n", 2); // bytes that are encoded
    E<PutCabProc>(kPutCab)(c, "sub", sub);
    // The file's form of the cabinet (atoms by name, typed pointers left out).
    std::string before = prefs::WriteSection("S", {{"A", &cab::Resolve(c)}});
    Set("Security", "RizOre", c);
    Commit("Security");
    Set("Security", "Uncommitted", E<NewProc>(kNew)());

    Run();
    TarvCab read = Get("Security", "RizOre");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(prefs::WriteSection("S", {{"A", &cab::Resolve(read)}}), before);
    EXPECT_EQ(Get("Security", "Uncommitted"), nullptr);
    EXPECT_EQ(Get("Other", "RizOre"), nullptr);
    EXPECT_EQ(E<GetDoubleProc>(kGetDouble)(read, "double", 0), 0.1);
    EXPECT_EQ(E<GetStringProc>(kGetString)(read, "null"), nullptr);
    EXPECT_EQ(E<GetTypeProc>(kGetType)(read, "null"), kTarvCabString);
    EXPECT_EQ(E<NumKeysProc>(kNumKeys)(read), 12);
    E<DestroyProc>(kDestroy)(read);
    struct stat st {};
    ASSERT_EQ(stat(prefs::Store::Get().FileOf("Security").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Setting what the file already holds and committing leaves the file as it is (same inode, no
// rewrite); a real change replaces it.
TEST_F(PrefsStore, ACommitThatChangesNothingLeavesTheFile) {
    Set("Security", "RizOre", Counter(1, 8));
    Commit("Security");
    const std::string file = prefs::Store::Get().FileOf("Security");
    struct stat first {}, again {}, changed {};
    ASSERT_EQ(stat(file.c_str(), &first), 0);

    Run();
    Set("Security", "RizOre", Counter(1, 8));
    Commit("Security");
    ASSERT_EQ(stat(file.c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, first.st_ino);

    Set("Security", "RizOre", Counter(2, 8));
    Commit("Security");
    ASSERT_EQ(stat(file.c_str(), &changed), 0);
    EXPECT_NE(changed.st_ino, first.st_ino);
    Run();
    TarvCab read = Get("Security", "RizOre");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(E<GetIntProc>(kGetInt)(read, "n", 0), 2);
    E<DestroyProc>(kDestroy)(read);
}

// A commit with nothing written since the last one does not touch the profile: it succeeds
// where the lock cannot be taken, while a real change still needs the lock.
TEST_F(PrefsStore, ACommitWithNothingWrittenTakesNoLock) {
    Set("Security", "RizOre", Counter(1, 8));
    Commit("Security");
    const std::string file = prefs::Store::Get().FileOf("Security");
    fs::remove(file + ".lock");
    fs::create_directory(file + ".lock");

    Run();
    TarvCab read = Get("Security", "RizOre");
    ASSERT_NE(read, nullptr);
    E<DestroyProc>(kDestroy)(read);
    EXPECT_EQ(CodeOf([&] { Commit("Security"); }), 0);
    Set("Security", "RizOre", Counter(2, 8));
    EXPECT_EQ(CodeOf([&] { Commit("Security"); }), kTarvPrefsErrWrite);
    fs::remove(file + ".lock");
}

TEST_F(PrefsStore, ANullValueIsKeptUnderItsKeyAcrossRuns) {
    TarvCab c = E<NewProc>(kNew)();
    E<PutNullProc>(kPutNull)(c, "K");
    E<PutIntProc>(kPutInt)(c, "N", 1);
    EXPECT_TRUE(E<KnownKeyProc>(kKnownKey)(c, "K"));
    EXPECT_EQ(E<GetTypeProc>(kGetType)(c, "K"), kTarvCabNull);
    Set("Security", "Nulls", c);
    Commit("Security");
    EXPECT_NE(ReadAll(prefs::Store::Get().FileOf("Security")).find("  null :K -\n"),
              std::string::npos);

    Run();
    TarvCab read = Get("Security", "Nulls");
    ASSERT_NE(read, nullptr);
    // Present, of the null type: not the same as a missing key, which also reads as type 9.
    EXPECT_TRUE(E<KnownKeyProc>(kKnownKey)(read, "K"));
    EXPECT_EQ(E<GetTypeProc>(kGetType)(read, "K"), kTarvCabNull);
    EXPECT_FALSE(E<KnownKeyProc>(kKnownKey)(read, "Missing"));
    EXPECT_EQ(E<NumKeysProc>(kNumKeys)(read), 2);
    E<DestroyProc>(kDestroy)(read);
}

TEST_F(PrefsStore, TheFileIsTheDocumentedText) {
    TarvCab c = E<NewProc>(kNew)(), sub = E<NewProc>(kNew)();
    E<PutIntProc>(kPutInt)(c, "RandomSeed", 5);
    E<PutBoolProc>(kPutBool)(sub, "on", 0);
    E<PutCabProc>(kPutCab)(c, "sub", sub);
    Set("Feature Lockdown", "RizOre", c);
    Commit("Feature Lockdown");
    EXPECT_EQ(ReadAll(root + "/Preferences/Feature%20Lockdown.prefs"),
              "tarvix-preferences 1\n"
              "section :Feature%20Lockdown\n"
              "cab :RizOre\n"
              "  int :RandomSeed 5\n"
              "  cab :sub\n"
              "    bool :on 0\n"
              "  end\n"
              "end\n"
              "eof\n");
    // Nothing else in the folder: no temporary file is left.
    EXPECT_EQ(FilesBesideLocks(root + "/Preferences"), 1);
}

// The tests' secret checker finds a secret the store wrote as a text, a byte string, a binary
// and a key, and nothing in a file that does not hold it.
TEST_F(PrefsStore, TheSecretCheckerFindsWhatTheStoreWrote) {
    const std::string secret = "Wr1tten-S\u00e9cret";
    for (const char* what : {"text", "string", "binary", "key"}) {
        TarvCab c = E<NewProc>(kNew)();
        const std::string_view kind = what;
        if (kind == "text") E<PutTextProc>(kPutText)(c, "t", text::NewText(u"Wr1tten-S\u00e9cret"));
        if (kind == "string") E<PutStringProc>(kPutString)(c, "s", Block({secret.c_str(), secret.size() + 1}));
        if (kind == "binary")
            E<PutBinaryProc>(kPutBinary)(c, "b", Block(secret), static_cast<int32_t>(secret.size()));
        if (kind == "key") E<PutIntProc>(kPutInt)(c, secret.c_str(), 1);
        Set("Security", "Checked", c);
        Commit("Security");
        const std::string file = prefs::Store::Get().FileOf("Security");
        if (kind != "key") {
            EXPECT_EQ(ReadAll(file).find(secret), std::string::npos) << what << ": stored as it is";
        }
        EXPECT_EQ(secretforms::FilesHolding(root, secret), std::vector<std::string>{file}) << what;
        EXPECT_TRUE(secretforms::FilesHolding(root, "Other-Secret").empty()) << what;
    }
}

TEST_F(PrefsStore, ReadsAreCopiesAndWritesTakeTheCabinet) {
    Set("Security", "A", Counter(1, 4));
    TarvCab a = Get("Security", "A");
    E<PutIntProc>(kPutInt)(a, "n", 2); // a copy: the store is unchanged
    TarvCab again = Get("Security", "A");
    EXPECT_EQ(E<GetIntProc>(kGetInt)(again, "n", 0), 1);
    E<DestroyProc>(kDestroy)(again);
    Set("Security", "A", a); // storing what a read handed out
    EXPECT_EQ(CodeOf([&] { E<NumKeysProc>(kNumKeys)(a); }), kTarvCabErrParameter);
    EXPECT_EQ(CodeOf([&] { Set("Security", "B", a); }), kTarvCabErrParameter);
    TarvCab b = Get("Security", "A");
    EXPECT_EQ(E<GetIntProc>(kGetInt)(b, "n", 0), 2);
    TarvCab sub = E<NewProc>(kNew)();
    E<PutCabProc>(kPutCab)(b, "sub", sub);
    EXPECT_EQ(CodeOf([&] { Set("Security", "B", sub); }), kTarvCabErrParameter); // held by b
    E<DestroyProc>(kDestroy)(b);
    Set("Security", "A", nullptr);
    EXPECT_EQ(Get("Security", "A"), nullptr);
    EXPECT_EQ(CodeOf([&] { Get(nullptr, "A"); }), kTarvPrefsErrParameter);
    EXPECT_EQ(CodeOf([&] { Commit(nullptr); }), kTarvPrefsErrParameter);
}

TEST_F(PrefsStore, UnreadableFilesAreSetAsideAndReadAsEmpty) {
    const std::string head = "tarvix-preferences 1\nsection :S\n";
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"no end mark", head + "cab :A\n  int :n 1\nend\n"},
        {"cut in a line", head + "cab :A\n  int :n 1\nend\neof"},
        {"bad hex", head + "cab :A\n  binary :b x0G\nend\neof\n"},
        {"int out of range", head + "cab :A\n  int :n 2147483648\nend\neof\n"},
        {"another section", "tarvix-preferences 1\nsection :T\neof\n"},
        {"unknown kind", head + "cab :A\n  float :n 1\nend\neof\n"},
        {"open cabinet", head + "cab :A\neof\n"},
        {"bad escape", head + "cab :A%4\nend\neof\n"},
        {"zero inside a string", head + "cab :A\n  string :s x410042\nend\neof\n"},
        {"nested too deep", head +
                                [] {
                                    std::string s;
                                    for (int i = 0; i < 70; ++i)
                                        s += "cab :k\n";
                                    for (int i = 0; i < 70; ++i)
                                        s += "end\n";
                                    return s;
                                }() +
                                "eof\n"},
    };
    for (auto& c : cases) {
        fs::create_directories(root + "/Preferences");
        std::ofstream(root + "/Preferences/S.prefs", std::ios::binary) << c.file;
        Run();
        EXPECT_EQ(Get("S", "A"), nullptr) << c.what;
        EXPECT_EQ(ReadAll(root + "/Preferences/S.prefs.unreadable"), c.file) << c.what;
        EXPECT_EQ(cab::LiveCabs(), 0u) << c.what;
    }
    std::ofstream(root + "/Preferences/S.prefs", std::ios::binary)
        << head + "cab :A\n  int :n 7\nend\neof\n";
    Run();
    TarvCab a = Get("S", "A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(E<GetIntProc>(kGetInt)(a, "n", 0), 7);
    E<DestroyProc>(kDestroy)(a);
}

TEST_F(PrefsStore, ACommitThatCannotWriteRaises) {
    fs::remove_all(root);
    std::ofstream(root) << "a file where the profile folder should be";
    Run();
    Set("Security", "A", Counter(1, 1));
    EXPECT_EQ(CodeOf([&] { Commit("Security"); }), kTarvPrefsErrWrite);
    EXPECT_EQ(prefs::Store::Get().LastFailure(),
              "cannot write " + root +
                  "/Preferences/Security.prefs (make the folder): " + std::strerror(ENOTDIR));
    fs::remove(root);
    fs::create_directories(root);
}

// A file that opens but cannot be read (here a link to the process's memory, whose first page
// is not mapped) reads as empty, and is never written over by a commit: the settings it holds
// are not known.
TEST_F(PrefsStore, AFileThatCannotBeReadIsNotWrittenOver) {
    fs::create_directories(root + "/Preferences");
    std::string file = root + "/Preferences/Security.prefs";
    fs::create_symlink("/proc/self/mem", file);
    Run();
    EXPECT_EQ(Get("Security", "A"), nullptr);
    std::string cause = "cannot read " + file + ": " + std::strerror(EIO);
    EXPECT_EQ(prefs::Store::Get().LastFailure(), cause);
    Set("Security", "A", Counter(1, 1));
    EXPECT_EQ(CodeOf([&] { Commit("Security"); }), kTarvPrefsErrWrite);
    EXPECT_EQ(prefs::Store::Get().LastFailure(), cause + "; it is kept as it is");
    EXPECT_TRUE(fs::is_symlink(file));
    // Nothing else in the folder: no temporary file is left.
    EXPECT_EQ(FilesBesideLocks(root + "/Preferences"), 1);
}

TEST_F(PrefsStore, ACommitThatFailsToWriteSaysWhyAndKeepsTheOldFile) {
    Set("Security", "A", Counter(1, 16));
    Commit("Security");
    const std::string file = prefs::Store::Get().FileOf("Security");
    const std::string old = ReadAll(file);
    Set("Security", "A", Counter(2, 64 * 1024));
    {
        writerfaults::FileSizeLimit limit(16 * 1024); // as a full disk
        EXPECT_EQ(CodeOf([&] { Commit("Security"); }), kTarvPrefsErrWrite);
    }
    EXPECT_EQ(prefs::Store::Get().LastFailure(),
              "cannot write " + file + " (write): " + std::strerror(EFBIG));
    EXPECT_EQ(ReadAll(file), old);
    EXPECT_EQ(FilesBesideLocks(root + "/Preferences"), 1);
    // The change stays this process's, and the next commit writes it.
    TarvCab held = Get("Security", "A");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(E<GetIntProc>(kGetInt)(held, "n", 0), 2);
    E<DestroyProc>(kDestroy)(held);
    Commit("Security");
    prefs::Store::Get().Reload();
    TarvCab written = Get("Security", "A");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(E<GetIntProc>(kGetInt)(written, "n", 0), 2);
    E<DestroyProc>(kDestroy)(written);
}

// Values set for the process alone: read as entries of their cabinet, kept out of every file
// the store writes, also when a plug-in writes the cabinet back after changing another key.
class PrefsVolatile : public PrefsStore {
protected:
    static cab::Value CertificateList(std::string_view der) {
        cab::Cab* list = cab::NewCab();
        cab::Value v;
        v.type = kTarvCabBinary;
        v.block = cab::HostBlock(der);
        v.size = static_cast<int32_t>(der.size());
        cab::Put(*list, "0", v);
        cab::Value out;
        out.type = kTarvCabCab;
        out.cab = list;
        return out;
    }
    static cab::Value Int(int32_t n) {
        cab::Value v;
        v.type = kTarvCabInt;
        v.i = n;
        return v;
    }
    // What the section's file holds, "" when there is none.
    std::string File() {
        const std::string f = prefs::Store::Get().FileOf("Security");
        return fs::exists(f) ? ReadAll(f) : "";
    }
    // The certificate under key "0" of the cabinet's "Run" list, "" when there is none.
    std::string RunCertificate() {
        TarvCab c = Get("Security", "Handler");
        std::string der;
        if (c && E<GetTypeProc>(kGetType)(c, "Run") == kTarvCabCab) {
            TarvCab list = E<GetCabProc>(kGetCab)(c, "Run");
            int32_t size = 0;
            auto* p = static_cast<const char*>(E<GetBinaryProc>(kGetBinary)(list, "0", &size));
            if (p) der.assign(p, size);
        }
        if (c) E<DestroyProc>(kDestroy)(c);
        return der;
    }
    // A plug-in's write of one setting: the cabinet read, one key changed, handed back.
    void PutSetting(const char* key, int32_t n) {
        TarvCab c = Get("Security", "Handler");
        if (!c) c = E<NewProc>(kNew)();
        E<PutIntProc>(kPutInt)(c, key, n);
        Set("Security", "Handler", c);
    }
    int32_t Setting(const char* key) {
        TarvCab c = Get("Security", "Handler");
        int32_t n = c ? E<GetIntProc>(kGetInt)(c, key, -1) : -1;
        if (c) E<DestroyProc>(kDestroy)(c);
        return n;
    }
    const std::string der = std::string("\x30\x82volatile-certificate\0\xFF", 24);
};

TEST_F(PrefsVolatile, AreReadButNeverWritten) {
    auto& store = prefs::Store::Get();
    // What an earlier run left in the profile under the key is shadowed.
    PutSetting("Run", 1);
    PutSetting("Other", 1);
    Commit("Security");
    store.SetVolatile("Security", "Handler", "Run", CertificateList(der));
    EXPECT_EQ(RunCertificate(), der);
    EXPECT_EQ(Setting("Other"), 1);
    // A plug-in changes another setting and commits: the file holds it, never the volatile key
    // or its value, and the volatile value is still read.
    PutSetting("Other", 2);
    Commit("Security");
    EXPECT_EQ(File().find("Run"), std::string::npos) << File();
    EXPECT_EQ(File().find("volatile-certificate"), std::string::npos);
    EXPECT_EQ(File().find("766F6C6174696C65"), std::string::npos); // its bytes in hex
    EXPECT_NE(File().find("int :Other 2"), std::string::npos) << File();
    EXPECT_EQ(RunCertificate(), der);
    // Reloading the disk keeps the values of the process.
    store.Reload();
    EXPECT_EQ(RunCertificate(), der);
    EXPECT_EQ(Setting("Other"), 2);
    EXPECT_EQ(cab::LiveCabs(), 0u);
    // The next run of the program has only the profile's settings.
    Run();
    EXPECT_EQ(RunCertificate(), "");
    EXPECT_EQ(Setting("Run"), -1);
    EXPECT_EQ(Setting("Other"), 2);
}

TEST_F(PrefsVolatile, WritesOfTheKeyStayVolatile) {
    auto& store = prefs::Store::Get();
    // A cabinet the profile does not hold is read for its volatile values alone.
    store.SetVolatile("Security", "Handler", "Run", Int(5));
    EXPECT_EQ(Setting("Run"), 5);
    Commit("Security");
    EXPECT_EQ(File().find("Handler"), std::string::npos) << File();
    // A new value written for the key replaces the volatile one and is not written either.
    PutSetting("Run", 9);
    Commit("Security");
    EXPECT_EQ(Setting("Run"), 9);
    EXPECT_EQ(File().find("Run"), std::string::npos) << File();
    // A cabinet written without the key drops it, as it would a stored key.
    TarvCab c = E<NewProc>(kNew)();
    E<PutIntProc>(kPutInt)(c, "Other", 3);
    Set("Security", "Handler", c);
    EXPECT_EQ(Setting("Run"), -1);
    EXPECT_EQ(Setting("Other"), 3);
    // Removing the key, or the cabinet, removes the volatile values.
    store.SetVolatile("Security", "Handler", "Run", Int(6));
    store.SetVolatile("Security", "Handler", "More", Int(7));
    store.RemoveVolatile("Security", "Handler", "More");
    EXPECT_EQ(Setting("More"), -1);
    EXPECT_EQ(Setting("Run"), 6);
    Set("Security", "Handler", nullptr);
    EXPECT_EQ(Get("Security", "Handler"), nullptr);
    EXPECT_EQ(cab::LiveCabs(), 0u);
}

void CountReload(void*, void* client) {
    ++*static_cast<int*>(client);
}

TEST_F(PrefsStore, ReloadReadsTheDiskAgainAndSendsNotification91) {
    int reloads = 0;
    TarvEntry<TarvNotify::RegisterProc>(host->Find("TarvView")->Hft(), TarvNotify::kRegister)(
        TarvNotify::kPrefsReloaded, 1, reinterpret_cast<TarvCallback>(&CountReload), &reloads);
    Set("Security", "A", Counter(1, 1));
    Commit("Security");
    Set("Security", "A", Counter(2, 1)); // not committed
    prefs::Store::Get().Reload();
    EXPECT_EQ(reloads, 1);
    TarvCab a = Get("Security", "A");
    EXPECT_EQ(E<GetIntProc>(kGetInt)(a, "n", 0), 1);
    E<DestroyProc>(kDestroy)(a);
    notify::Send(90);
    EXPECT_EQ(reloads, 1);
}

// A cabinet read before another process changed it, written back with a change of its own
// after the file was read again for another name: the other process's change stays.
TEST_F(PrefsStore, AChangeIsMeasuredAgainstWhatWasReadNotWhatWasReadLater) {
    TarvCab first = E<NewProc>(kNew)();
    E<PutIntProc>(kPutInt)(first, "x", 1);
    Set("Security", "A", first);
    Commit("Security");
    TarvCab mine = Get("Security", "A"); // as it was
    ASSERT_TRUE(CommitsElsewhere([&] {}));
    TarvCab other = Get("Security", "B"); // reads the file again
    if (other) E<DestroyProc>(kDestroy)(other);
    E<PutIntProc>(kPutInt)(mine, "z", 3);
    Set("Security", "A", mine);
    Commit("Security");
    Run();
    TarvCab a = Get("Security", "A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(E<GetIntProc>(kGetInt)(a, "x", 0), 1);
    EXPECT_EQ(E<GetIntProc>(kGetInt)(a, "y", 0), 2);
    EXPECT_EQ(E<GetIntProc>(kGetInt)(a, "z", 0), 3);
    E<DestroyProc>(kDestroy)(a);
}

// Another process commits after this one read the section: read again (entry 79), the section
// answers that process's cabinets with this one's uncommitted writes laid over them, tells the
// handlers of notification 91, and the next commit keeps both.  A file that cannot be read
// then raises and leaves what was in memory.
TEST_F(PrefsStore, RereadAnswersAnotherProcessCommitAndKeepsUncommittedWrites) {
    int reloads = 0;
    TarvEntry<TarvNotify::RegisterProc>(host->Find("TarvView")->Hft(), TarvNotify::kRegister)(
        TarvNotify::kPrefsReloaded, 1, reinterpret_cast<TarvCallback>(&CountReload), &reloads);
    TarvCab first = E<NewProc>(kNew)();
    E<PutIntProc>(kPutInt)(first, "x", 1);
    Set("Security", "A", first);
    Commit("Security");
    TarvCab mine = Get("Security", "A");
    E<PutIntProc>(kPutInt)(mine, "z", 3);
    Set("Security", "A", mine); // not committed
    Set("Security", "Mine", Counter(7, 1));
    ASSERT_TRUE(CommitsElsewhere([&] { Set("Security", "Theirs", Counter(5, 1)); }));
    EXPECT_EQ(Get("Security", "Theirs"), nullptr); // the section as first read
    const int before = reloads;
    TarvEntry<TarvPrefsUI::RereadProc>(host->Find("TarvViewUserInterface")->Hft(),
                                       TarvPrefsUI::kReread)("Security");
    EXPECT_EQ(reloads, before + 1);
    auto n = [&](const char* name, const char* key) {
        TarvCab c = Get("Security", name);
        if (!c) return -1;
        const int32_t v = E<GetIntProc>(kGetInt)(c, key, -1);
        E<DestroyProc>(kDestroy)(c);
        return static_cast<int>(v);
    };
    EXPECT_EQ(n("Theirs", "n"), 5);
    EXPECT_EQ(n("Mine", "n"), 7);
    EXPECT_EQ(n("A", "x"), 1);
    EXPECT_EQ(n("A", "y"), 2);
    EXPECT_EQ(n("A", "z"), 3);
    Commit("Security");
    Run();
    EXPECT_EQ(n("Theirs", "n"), 5);
    EXPECT_EQ(n("Mine", "n"), 7);
    EXPECT_EQ(n("A", "y"), 2);
    EXPECT_EQ(n("A", "z"), 3);

    const std::string file = prefs::Store::Get().FileOf("Security");
    fs::remove(file);
    fs::create_symlink("/proc/self/mem", file);
    EXPECT_EQ(CodeOf([&] {
                  TarvEntry<TarvPrefsUI::RereadProc>(host->Find("TarvViewUserInterface")->Hft(),
                                                     TarvPrefsUI::kReread)("Security");
              }),
              kTarvPrefsErrRead);
    EXPECT_EQ(prefs::Store::Get().LastFailure(),
              "cannot read " + file + ": " + std::strerror(EIO));
    EXPECT_EQ(n("Theirs", "n"), 5);
}

// A writer that commits in a loop is killed at a random moment; the file then holds one whole
// state, old or new, never a mixture or a cut.
TEST_F(PrefsStore, AKilledCommitLeavesTheOldOrTheNewState) {
    constexpr size_t kPayload = 256 * 1024;
    Set("Security", "State", Counter(0, kPayload));
    Commit("Security");
    srand(static_cast<unsigned>(getpid()));
    int later = 0;
    for (int round = 0; round < 6; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int n = 1; n < 1000000; ++n) {
                Set("Security", "State", Counter(n, kPayload));
                Commit("Security");
            }
            _exit(0);
        }
        // Kill the writer at a random moment after its first commit has landed (a loaded
        // machine may take long for that one), so that some rounds see later states.
        const std::string file = prefs::Store::Get().FileOf("Security");
        struct stat before {};
        stat(file.c_str(), &before);
        for (int waited = 0; waited < 1000; ++waited) {
            struct stat now {};
            if (stat(file.c_str(), &now) == 0 &&
                (now.st_ino != before.st_ino || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec ||
                 now.st_mtim.tv_sec != before.st_mtim.tv_sec))
                break;
            usleep(5000);
        }
        usleep(static_cast<useconds_t>(rand() % 40000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        Run();
        TarvCab state = Get("Security", "State");
        ASSERT_NE(state, nullptr) << "round " << round;
        int32_t n = E<GetIntProc>(kGetInt)(state, "n", -1), size = 0;
        auto* bytes =
            static_cast<const char*>(E<GetBinaryProc>(kGetBinary)(state, "payload", &size));
        ASSERT_EQ(size, static_cast<int32_t>(kPayload));
        EXPECT_EQ(std::string(bytes, size), std::string(kPayload, char('a' + n % 26)));
        later += n > 0;
        E<DestroyProc>(kDestroy)(state);
    }
    EXPECT_GT(later, 0); // the writers got some commits through
}

} // namespace
