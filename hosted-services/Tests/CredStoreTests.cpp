// The meeting account store over the plug-in's lockbox and the host's preference store: keys
// checked against openssl, the password kept out of the preference file, accounts found again
// by a new process on the same profile, also after the writer was killed.
#include "AggTestSupport.h"
#include "CCredStore.h"
#include "CPrefsCab.h"
#include "HostTestViewer.h"
#include "HostedServicesPrefs.h"
#include "TessaryCrypto.h"
#include "SecretForms.h"

#include <HxUtil/Base.h>

#include <TarvPrefsHFT.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace CAgg;

namespace {

// Stored with "alice" in several cases. The first case also stores an address that differs only in
// the capitals of its host, and the two must stay separate accounts.
constexpr const char* kUrl = "https://meet.example.test/room";

// Fixture that drops the account store around each case. The cases also call ReleaseCredStore
// themselves wherever the next use has to start from what the preference store holds instead of
// what the running store already knows.
class CredStore : public aggtest::AggTest {
protected:
    void SetUp() override {
        AggTest::SetUp();
        // Lets go of a store left in this process by an earlier case, whose state was settled
        // under other preferences.
        ReleaseCredStore();
    }
    void TearDown() override {
        // Released before the base class tears down, so that the store does not outlive what the
        // base set up for it.
        ReleaseCredStore();
        AggTest::TearDown();
    }

    // Exports the crypto table and then asks the host for it at version 1. A case that expects
    // accounts to be kept must call this before its first Store or Load, since a store used
    // without it keeps nothing. An ASSERT that fails here returns from this helper only, and the
    // case itself runs on.
    static void AskForTable() {
        ASSERT_TRUE(ExportTessaryCrypto());
        ASSERT_NE(HostGetTable(HostAtom("TessaryCrypto"), 1), nullptr);
    }
    struct Account {
        int32_t found;
        std::string login, password;
    };
    // Loads one account and copies it into strings, so that the buffers Load handed out can be
    // freed here with FreeLoaded and no case has to.
    static Account LoadOf(const char* url) {
        // Both pointers start as a junk value that is not null. When nothing is found they must
        // come back null, which proves that Load cleared them instead of leaving them as they
        // were.
        char* login = reinterpret_cast<char*>(1);
        char* password = reinterpret_cast<char*>(1);
        Account a{GetCredStore().Load(url, &login, &password), "", ""};
        if (a.found) {
            a.login = login;
            a.password = password;
            CCredStore::FreeLoaded(login);
            CCredStore::FreeLoaded(password);
        } else if (GetCredStore().IsLoaded()) {
            EXPECT_EQ(login, nullptr);
            EXPECT_EQ(password, nullptr);
        }
        return a;
    }
    // The keys of the stored "MeetingInfo" cabinet, in the host's order.
    static std::vector<std::string> StoredKeys() {
        std::vector<std::string> keys;
        TarvCab cab = HX_HOST_CALL("test", HostEntry<TarvPrefsView::GetPrefsCabProc>(
                                               gTarvViewHFT, TarvPrefsView::kGetPrefsCab)("HostedServices",
                                                                                         "MeetingInfo"));
        // No cabinet means that nothing was ever stored, which the cases see as an empty list.
        if (!cab) return keys;
        // The callback copies each key, so the list stays valid after the cabinet is destroyed. It
        // returns 1 to have the enumeration go on to the next entry.
        auto each = [](TarvCab, const char* key, int32_t, void* data) -> TarvBool32 {
            static_cast<std::vector<std::string>*>(data)->emplace_back(key);
            return 1;
        };
        // The plus sign turns the lambda, which captures nothing, into the plain function pointer
        // the host entry takes. The vector therefore travels through the data argument.
        Cab<TarvCabEntry::EnumProc>(TarvCabEntry::kEnum, cab, +each, static_cast<void*>(&keys));
        Cab<TarvCabEntry::DestroyProc>(TarvCabEntry::kDestroy, cab);
        return keys;
    }
    // openssl's Base64 MD5 of the account text, escaped as cabinet keys are.
    static std::string OpensslKey(const std::string& account) {
        // An empty account leaves just "@@" and the salt to be hashed, which is the key expected
        // for a null address.
        return OpensslKeyOfBytes(account + "@@" + CCredStore::Salt());
    }
    // Works out a key independently of the store: the bytes go to a file, openssl hashes them, and
    // the Base64 text is escaped. An MD5 has 16 bytes, so its Base64 has 24 characters and ends in
    // "==", and each key thus ends in "_003d_003d".
    static std::string OpensslKeyOfBytes(const std::string& bytes) {
        const std::string file = std::filesystem::temp_directory_path() /
                                 ("tarv-account-text-" + std::to_string(getpid()));
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before openssl opens the file.
        std::ofstream(file, std::ios::binary) << bytes;
        // The path reaches the shell through the environment and is quoted there, so its
        // characters need no escaping.
        setenv("T7_ACCOUNT_FILE", file.c_str(), 1);
        FILE* p = popen("openssl dgst -md5 -binary \"$T7_ACCOUNT_FILE\" | base64", "r");
        std::string out;
        char buf[128];
        while (p && fgets(buf, sizeof buf, p)) out += buf;
        if (p) pclose(p);
        std::remove(file.c_str());
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        std::string escaped;
        for (char c : out) {
            if (std::isalnum(static_cast<unsigned char>(c))) {
                escaped += c;
            } else {
                char e[8];
                // An underscore and four hex digits: '+' becomes "_002b", '/' becomes "_002f" and
                // '=' becomes "_003d". With the closing zero that is six bytes, which fit the
                // buffer of eight.
                std::snprintf(e, sizeof e, "_%04x", static_cast<unsigned char>(c));
                escaped += e;
            }
        }
        return escaped;
    }
    // The whole file as raw bytes, or an empty string when it cannot be opened.
    static std::string PrefsFile() {
        std::ifstream in(tarv::host::testing::PrefsFileOf("HostedServices"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs body in a child process on the same profile; its exit status.
    template <class F> static int InChild(F body) {
        // Empties the stdio buffers before the fork, or the child would inherit pending output and
        // could write it a second time.
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            body();
            // Leaves without exit handlers or static destructors, which belong to the parent's
            // test run. An expectation that fails inside body is recorded in the child's memory
            // only, so results have to be checked in the parent.
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }
};

TEST_F(CredStore, StoredAccountsLoadBackUnderOpensslKeys) {
    AskForTable();
    GetCredStore().Store(kUrl, "alice", "s3cret-pass");
    GetCredStore().Store("https://MEET.example.test/room", "bob", "other-pass");
    // A null address is an account too. It is found again with null, and its key equals that of
    // the empty address in the list below.
    GetCredStore().Store(nullptr, "nobody", "salt-only");
    Account a = LoadOf(kUrl);
    EXPECT_EQ(a.found, 1);
    EXPECT_EQ(a.login, "alice");
    EXPECT_EQ(a.password, "s3cret-pass");
    EXPECT_EQ(LoadOf("https://MEET.example.test/room").login, "bob");
    EXPECT_EQ(LoadOf(nullptr).password, "salt-only");
    EXPECT_EQ(LoadOf("https://never.example.test").found, 0);

    // Written at once after each Store; two keys for addresses differing in case.
    std::vector<std::string> keys = StoredKeys();
    // Three stores gave three entries, and this is read without a release in between. The size is
    // checked before the keys are looked up one by one.
    ASSERT_EQ(keys.size(), 3u);
    for (const char* url : {kUrl, "https://MEET.example.test/room", ""})
        EXPECT_NE(std::find(keys.begin(), keys.end(), OpensslKey(url)), keys.end()) << url;

    // Storing again replaces the entry.
    GetCredStore().Store(kUrl, "alice", "new-pass");
    EXPECT_EQ(LoadOf(kUrl).password, "new-pass");

    // The preference file holds record ids only.
    const std::string file = PrefsFile();
    // An empty text would pass all the searches below without proving anything.
    ASSERT_FALSE(file.empty());
    for (const char* secret : {"alice", "s3cret-pass", "new-pass", "other-pass", "bob"})
        EXPECT_FALSE(aggtest::HoldsSecret(file, secret)) << secret;
    // The arguments of the recorded host calls are searched for the passwords in the forms that
    // FormIn knows. Logins are not looked for here.
    for (const auto& call : tarv::host::Host::Get().Calls())
        for (const char* secret : {"s3cret-pass", "new-pass", "other-pass"})
            EXPECT_EQ(secretforms::FormIn(call.args, secret), "") << call.table << " " << call.entry;
}

// An address given as UTF-16 text keys the account by the UTF-16 text of the address, "@@" and
// the salt, marker first.
TEST_F(CredStore, AUtf16AddressIsKeyedByItsUtf16Text) {
    AskForTable();
    // Widens ASCII to big-endian UTF-16, so 'h' becomes the bytes 00 68. The zero is built as a
    // string of length one because the literal "\0" would count as empty.
    auto utf16 = [](const std::string& ascii) {
        std::string out;
        for (char c : ascii) out += std::string(1, '\0') + c;
        return out;
    };
    // Store receives a bare pointer without a length, so the two zero bytes at the end are what
    // marks the end of the UTF-16 text.
    const std::string address = "\xFE\xFF" + utf16("https://wide.example.test") + std::string(2, '\0');
    GetCredStore().Store(address.c_str(), "dora", "wide-pass");
    const std::vector<std::string> keys = StoredKeys();
    // The marker stands once at the front, "@@" and the salt are widened like the address, and the
    // two closing zero bytes are not part of the hashed text.
    const std::string want = OpensslKeyOfBytes("\xFE\xFF" + utf16("https://wide.example.test@@" +
                                                                  std::string(CCredStore::Salt())));
    EXPECT_NE(std::find(keys.begin(), keys.end(), want), keys.end());
    EXPECT_EQ(LoadOf(address.c_str()).password, "wide-pass");
}

TEST_F(CredStore, NothingKeptWithoutTheTableOrWithoutPasswordSaving) {
    // The table never asked for: nothing is written, nothing found.
    GetCredStore().Store(kUrl, "alice", "pw");
    EXPECT_FALSE(GetCredStore().IsLoaded());
    EXPECT_EQ(LoadOf(kUrl).found, 0);
    // The store was first used without the table. It is dropped here so that the use after
    // AskForTable starts afresh.
    ReleaseCredStore();
    EXPECT_TRUE(StoredKeys().empty());

    AskForTable();
    GetCredStore().Store(kUrl, "alice", "pw");
    // Dropped so that the next use is a first use again and meets the changed preference set
    // below.
    ReleaseCredStore();
    ASSERT_EQ(StoredKeys().size(), 1u);

    // Saving not allowed at the first use: the earlier preference stays, nothing is read.
    CPrefsCab("Security").PutInt("Qvkline:AllowPasswordSaving", 0);
    GetCredStore().Store("https://b.example.test", "bob", "pw2");
    EXPECT_EQ(LoadOf(kUrl).found, 0);
    ReleaseCredStore();
    // Still one entry: the refused Store added nothing for "bob" and did not remove the one for
    // "alice".
    EXPECT_EQ(StoredKeys().size(), 1u);
}

// An entry counts only under the key it was stored with, so moving it to another address must not
// reveal the login and password there.
TEST_F(CredStore, AnEntryCopiedUnderAnotherKeyYieldsNothing) {
    AskForTable();
    GetCredStore().Store(kUrl, "alice", "pw");
    // The cabinet is changed behind the store's back below, so the store has to read it anew.
    ReleaseCredStore();
    // Copy the entry under the key of another address.
    TarvCab cab = HX_HOST_CALL("test", HostEntry<TarvPrefsView::GetPrefsCabProc>(
                                           gTarvViewHFT, TarvPrefsView::kGetPrefsCab)("HostedServices",
                                                                                     "MeetingInfo"));
    ASSERT_NE(cab, nullptr);
    const std::string from = OpensslKey(kUrl), to = OpensslKey("https://evil.example.test");
    TarvText t = Cab<TarvCabEntry::GetTextProc>(TarvCabEntry::kGetText, cab, from.c_str());
    ASSERT_NE(t, nullptr);
    // The second key gets a duplicate, so the two entries do not share one text.
    TarvText copy = HX_HOST_CALL("test", HostEntry<TarvHxText::DupProc>(gHxExtraHFT, TarvHxText::kDup)(t));
    Cab<TarvCabEntry::PutTextProc>(TarvCabEntry::kPutText, cab, to.c_str(), copy);
    // The changed cabinet is set as the host's "MeetingInfo", where the next Load finds both keys.
    HX_HOST_CALL("test", HostEntry<TarvPrefsUI::SetPrefsCabProc>(gTarvViewUserInterfaceHFT, TarvPrefsUI::kSetPrefsCab)(
                             "HostedServices", "MeetingInfo", cab));
    EXPECT_EQ(LoadOf("https://evil.example.test").found, 0);
    // The original still loads, so it is the copied entry that was turned down and not the cabinet
    // as a whole.
    EXPECT_EQ(LoadOf(kUrl).login, "alice");
}

TEST_F(CredStore, ANewProcessFindsTheAccountsEvenAfterAKill) {
    AskForTable();
    int status = InChild([] {
        GetCredStore().Store(kUrl, "alice", "pw-unloaded");
        ReleaseCredStore(); // the unload
    });
    ASSERT_TRUE(WIFEXITED(status));
    status = InChild([] {
        GetCredStore().Store("https://killed.example.test", "carol", "pw-killed");
        // SIGKILL cannot be caught, so no release and no destructor runs. What the parent finds
        // later must have been written by Store itself.
        kill(getpid(), SIGKILL); // no unload
    });
    // Proves that the child died at the kill and did not reach the _exit behind it.
    ASSERT_TRUE(WIFSIGNALED(status));
    // The children wrote in processes of their own, so this process rereads the preferences and
    // then drops its store before it looks. Both accounts must load, which also means the second
    // child's write kept the first one's entry.
    tarv::host::testing::ReloadPrefs();
    ReleaseCredStore();
    Account a = LoadOf(kUrl);
    EXPECT_EQ(a.login, "alice");
    EXPECT_EQ(a.password, "pw-unloaded");
    Account k = LoadOf("https://killed.example.test");
    EXPECT_EQ(k.login, "carol");
    EXPECT_EQ(k.password, "pw-killed");
}

TEST_F(CredStore, PreferencesObjectIsOneAndUseEnvelopeDefaultsTrue) {
    // Both calls must give the same object, compared by address.
    EXPECT_EQ(&GetHostedServicesPrefs(), &GetHostedServicesPrefs());
    // The key was not set in this case, so the default passed in comes back. A text that was not
    // set comes back as null.
    EXPECT_TRUE(GetHostedServicesPrefs().GetBool(kPrefUseEnvelope, true));
    TarvText url = GetHostedServicesPrefs().GetText(kPrefMeetingURL);
    EXPECT_EQ(url, nullptr);
}

} // namespace
