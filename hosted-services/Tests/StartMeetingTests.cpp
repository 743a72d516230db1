// The hosted-meeting sub-plug-in: its start-up registers nothing, the saved text, the meeting
// command's handler through the host's command machinery, the configure and welcome dialogs
// under the scripted user, and the meeting flow against a python meeting server.
#include "AggTestSupport.h"
#include "CCredStore.h"
#include "CHxText.h"
#include "HostTestNet.h"
#include "HostTestUser.h"
#include "HostedServicesPrefs.h"
#include "MeetingDialogs.h"
#include "MeetingServer.h"
#include "Peers.h"
#include "StartMeeting.h"
#include "StartMeeting_miPI.h"
#include "TessaryCrypto.h"
#include "TestFiles.h"
#include "SecretForms.h"

#include <HxUtil/Base.h>

#include <TarvCommands.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
namespace ui = tarv::host::ui;
using ui::ItemRef;
namespace Cm = TarvCommands;

namespace {

template <class F, class... A> auto Ui(unsigned n, A... a) {
    return HX_HOST_CALL("test", HostEntry<F>(gTarvViewUserInterfaceHFT, n)(a...));
}

std::string Here() {
    std::string f = __FILE__;
    return std::filesystem::absolute(f.substr(0, f.rfind('/'))).string(); // the peer runs in its own folder
}

class StartMeetingTest : public aggtest::AggTest {
protected:
    void SetUp() override {
        AggTest::SetUp();
        ReleaseCredStore();
        ASSERT_TRUE(ExportTessaryCrypto());
        ASSERT_NE(HostGetTable(HostAtom("TessaryCrypto"), 1), nullptr);
    }
    void TearDown() override {
        if (TarvCommand c = Ui<Cm::FindGlobalProc>(Cm::kFindGlobal, HostAtom(kMeetingCommandName)))
            Ui<Cm::DestroyProc>(Cm::kDestroy, c);
        StartMeeting_Unload();
        peer_.reset();
        if (!folder_.empty()) fs::remove_all(folder_);
        AggTest::TearDown();
    }
    void StartPeer() {
        folder_ = fs::path(::testing::TempDir()) / ("meet-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        const int port = tarv::testing::FreePort();
        peer_ = std::make_unique<tarv::testing::Peer>(
            std::vector<std::string>{"/usr/bin/python3", Here() + "/testdata/meeting_peer.py", std::to_string(port)},
            folder_, port);
        tarv::host::net::MapHost("meet.example.test", port);
    }
    void Answer(const std::string& action, const std::string& xml) {
        std::ofstream(folder_ / (action + ".xml")) << xml;
    }
    std::vector<std::string> RequestLines() const {
        std::ifstream in(folder_ / "requests.log");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("POST ", 0) == 0) out.push_back(line);
        return out;
    }
    static std::string Pref(const char* key) {
        CHxText t = CHxText::Adopt(GetHostedServicesPrefs().GetText(key));
        if (!t.Text()) return "<absent>";
        int32_t n = 0;
        char* b = t.GetBytes(&n, TextEncoding::PDFText);
        std::string out(b ? b : "", b ? static_cast<size_t>(n) : 0);
        if (b) HxUtil::HostFree(b);
        return out;
    }
    static void SetPref(const char* key, const std::string& value) {
        CHxText t(value.c_str(), TextEncoding::PDFText);
        GetHostedServicesPrefs().PutText(key, t.Text());
    }
    // The global meeting command, made by the registered handler.
    static TarvCommand MeetingCommand() {
        RegisterMeetingCommandHandler();
        const TarvAtom name = HostAtom(kMeetingCommandName);
        MeetingCommand_RegisterCommands(&MeetingCommandHandler(), name);
        return Ui<Cm::FindGlobalProc>(Cm::kFindGlobal, name);
    }
    // Invokes the URL command with its parameters, as the service's web page would.
    static int32_t Invoke(const char* user, const char* url, const char* cs) {
        TarvCommand c = MeetingCommand();
        TarvCab p = Cab<TarvCabEntry::NewProc>(TarvCabEntry::kNew);
        auto put = [&](const char* k, const char* v) {
            if (v) Cab<TarvCabEntry::PutStringProc>(TarvCabEntry::kPutString, p, k, HostCopy(v));
        };
        put("username", user);
        put("url", url);
        put("cs", cs);
        Ui<Cm::SetCabProc>(Cm::kSetParams, c, p);
        Cab<TarvCabEntry::DestroyProc>(TarvCabEntry::kDestroy, p);
        return Ui<Cm::RunProc>(Cm::kRun, c);
    }
    static char* HostCopy(const char* s) {
        auto* b = static_cast<char*>(HxUtil::HostCalloc(std::strlen(s) + 1, 1));
        std::memcpy(b, s, std::strlen(s));
        return b;
    }
    static std::vector<std::string> Opened() {
        std::vector<std::string> out;
        for (const auto& o : tarv::host::view::WebLinksOpened()) out.push_back(o.url + " " + o.target);
        return out;
    }
    static std::string PrefsFile() {
        return tarv::testing::ReadFile(tarv::host::testing::PrefsFileOf("HostedServices"));
    }
    static std::string ShortcutPath() {
        return tarv::host::os::DesktopFolder() + "/Online Meeting.webloc";
    }
    // The web address of the desktop shortcut as python's configparser reads it, or "<none>".
    static std::string ShortcutURL() {
        if (!fs::exists(ShortcutPath())) return "<none>";
        auto r = tarv::testing::Shell("/usr/bin/python3 -c 'import configparser,sys; c=configparser.RawConfigParser(); "
                                      "c.read(sys.argv[1], encoding=\"utf-8\"); "
                                      "print(c[\"InternetShortcut\"][\"URL\"], end=\"\")' '" +
                                      ShortcutPath() + "'");
        return r.status == 0 ? r.out : "<unreadable " + r.out + ">";
    }
    static std::vector<std::string> AlertTexts() {
        std::vector<std::string> out;
        for (const auto& a : ui::Alerts()) out.push_back(a.message);
        return out;
    }

    fs::path folder_;
    std::unique_ptr<tarv::testing::Peer> peer_;
};

TEST_F(StartMeetingTest, StartUpRegistersNothingAndUnloadReleases) {
    EXPECT_TRUE(StartMeeting_Init());
    EXPECT_EQ(MeetingFlag(), 0u);
    EXPECT_EQ(SecondFlag(), 0u);
    EXPECT_EQ(Ui<Cm::TypeRegisteredProc>(Cm::kTypeRegistered, HostAtom(kMeetingCommandName)), 0);

    const char* first = DupCString("first@example.test");
    ASSERT_NE(first, nullptr);
    const char wide[] = "\xFE\xFF\x00h\x00i\x00\x00";
    const char* second = DupCString(wide);
    EXPECT_EQ(std::memcmp(second, wide, sizeof wide - 1), 0); // the mark, the units, the double zero
    EXPECT_EQ(SavedCString(), second);

    GetCredStore().Store("https://meet.example.test/r", "al", "pw");
    EXPECT_TRUE(StartMeeting_Unload());
    EXPECT_EQ(SavedCString(), nullptr);
    EXPECT_TRUE(StartMeeting_Unload()); // nothing left: still no exception
}

TEST_F(StartMeetingTest, HandlerCommandsParametersAndProperties) {
    RegisterMeetingCommandHandler();
    const TarvAtom name = HostAtom(kMeetingCommandName);
    MeetingCommand_RegisterCommands(&MeetingCommandHandler(), HostAtom("PopulateProtectLoginFields"));
    EXPECT_EQ(Ui<Cm::FindGlobalProc>(Cm::kFindGlobal, name), nullptr);
    MeetingCommand_RegisterCommands(&MeetingCommandHandler(), name);
    TarvCommand c = Ui<Cm::FindGlobalProc>(Cm::kFindGlobal, name);
    ASSERT_NE(c, nullptr);
    MeetingCommand_RegisterCommands(&MeetingCommandHandler(), name);
    EXPECT_EQ(Ui<Cm::FindGlobalProc>(Cm::kFindGlobal, name), c);

    // A command that never received parameters hands out an empty cabinet.
    TarvCab out = Cab<TarvCabEntry::NewProc>(TarvCabEntry::kNew);
    Cab<TarvCabEntry::PutIntProc>(TarvCabEntry::kPutInt, out, "stale", int32_t{1});
    Ui<Cm::SetCabProc>(Cm::kGetParams, c, out);
    EXPECT_EQ(Cab<TarvCabEntry::NumKeysProc>(TarvCabEntry::kNumKeys, out), 0);

    // Parameters round-trip; a "ParamsDesc" kept earlier is gone after the next set.
    TarvCab data = Ui<Cm::GetCabinetProc>(Cm::kGetCabinet, c, int32_t{3});
    Cab<TarvCabEntry::PutCabProc>(TarvCabEntry::kPutCab, data, "ParamsDesc", Cab<TarvCabEntry::NewProc>(TarvCabEntry::kNew));
    TarvCab in = Cab<TarvCabEntry::NewProc>(TarvCabEntry::kNew);
    Cab<TarvCabEntry::PutIntProc>(TarvCabEntry::kPutInt, in, "n", int32_t{3});
    Cab<TarvCabEntry::PutStringProc>(TarvCabEntry::kPutString, in, "url", HostCopy("http://x.example.test"));
    Ui<Cm::SetCabProc>(Cm::kSetParams, c, in);
    EXPECT_EQ(Cab<TarvCabEntry::KnownKeyProc>(TarvCabEntry::kKnownKey, data, "ParamsDesc"), 0);
    Ui<Cm::SetCabProc>(Cm::kGetParams, c, out);
    EXPECT_EQ(Cab<TarvCabEntry::EqualProc>(TarvCabEntry::kEqual, in, out), 1);

    TarvCab props = Cab<TarvCabEntry::NewProc>(TarvCabEntry::kNew);
    Ui<Cm::SetCabProc>(Cm::kGetProps, c, props);
    struct Row {
        const char* key;
        uint16_t value;
    } rows[] = {{"IsURLCommand", 1}, {"FireWhenModal", 1}, {"CanBatch", 0}, {"CanShowDialog", 0}, {"CanDescribeParams", 0}};
    for (const Row& r : rows) {
        EXPECT_EQ(Cab<TarvCabEntry::GetTypeProc>(TarvCabEntry::kGetType, props, r.key), kTarvCabBool) << r.key;
        EXPECT_EQ(Cab<TarvCabEntry::GetBoolProc>(TarvCabEntry::kGetBool, props, r.key, uint16_t{9}), r.value) << r.key;
    }
    for (TarvCab x : {out, in, props}) Cab<TarvCabEntry::DestroyProc>(TarvCabEntry::kDestroy, x);
}

// The protect-login command's callbacks: another command's atom changes nothing, asked twice
// one global command, and the same properties as the meeting command.
TEST_F(StartMeetingTest, ProtectCommandCallbacks) {
    const TarvAtom name = HostAtom(kProtectCommandName);
    TarvCommandHandlerRec record{};
    record.size = sizeof record;
    record.typeAsked = reinterpret_cast<TarvProc>(&ProtectCommand_RegisterCommands);
    record.getProps = reinterpret_cast<TarvProc>(&ProtectCommand_GetProps);
    ASSERT_NE(Ui<Cm::RegisterTypeProc>(Cm::kRegisterType, name, &record), 0);
    ProtectCommand_RegisterCommands(&record, HostAtom(kMeetingCommandName));
    EXPECT_EQ(Ui<Cm::FindGlobalProc>(Cm::kFindGlobal, name), nullptr);
    ProtectCommand_RegisterCommands(&record, name);
    TarvCommand c = Ui<Cm::FindGlobalProc>(Cm::kFindGlobal, name);
    ASSERT_NE(c, nullptr);
    ProtectCommand_RegisterCommands(&record, name);
    EXPECT_EQ(Ui<Cm::FindGlobalProc>(Cm::kFindGlobal, name), c);
    TarvCab props = Cab<TarvCabEntry::NewProc>(TarvCabEntry::kNew);
    ProtectCommand_GetProps(c, props);
    for (auto [key, value] : {std::pair{"IsURLCommand", 1}, {"FireWhenModal", 1}, {"CanBatch", 0},
                              {"CanShowDialog", 0}, {"CanDescribeParams", 0}})
        EXPECT_EQ(Cab<TarvCabEntry::GetBoolProc>(TarvCabEntry::kGetBool, props, key, uint16_t{9}), value) << key;
    Cab<TarvCabEntry::DestroyProc>(TarvCabEntry::kDestroy, props);
    Ui<Cm::DestroyProc>(Cm::kDestroy, c);
}

TEST_F(StartMeetingTest, ConfigureDialogCases) {
    // Empty address: the fields open empty; OK asks for the address and the dialog stays.
    ui::SetScript(ui::Script()
                      .Dialog("rtkMeetingConfigure").Snapshot().Press(ItemRef::Id(1)).Press(ItemRef::Id(2))
                      .Alert("address of your meeting room").Button(1));
    {
        CHxText url, login, password;
        CRtkMeetingConfigure dialog(&url, &login, &password, false);
        EXPECT_FALSE(dialog.DoModal(nullptr));
    }
    ASSERT_EQ(AlertTexts().size(), 1u);
    EXPECT_EQ(AlertTexts()[0], "Please enter the address of your meeting room.");
    EXPECT_TRUE(ui::Failures().empty()) << ui::Transcript();

    // A stored password ticks remember; typing into the account name empties the password.
    const std::string meeting = "http://meet.example.test/room";
    SetPref(kPrefMeetingURL, meeting);
    GetCredStore().Store(meeting.c_str(), "alice", "stored-pw");
    ui::SetScript(ui::Script()
                      .Dialog("rtkMeetingConfigure").Snapshot().Type(ItemRef::Code("muid"), "b").Snapshot()
                      .Type(ItemRef::Code("mpas"), "typed-pw").Untick(ItemRef::Code("mrem")).Snapshot()
                      .Press(ItemRef::Id(1)));
    CHxText url, login, password;
    {
        CRtkMeetingConfigure dialog(&url, &login, &password, false);
        EXPECT_TRUE(dialog.DoModal(nullptr));
    }
    const auto& shots = ui::Snapshots();
    ASSERT_GE(shots.size(), 4u);
    const std::string& first = shots[shots.size() - 3].svg;
    EXPECT_NE(first.find("class=\"mark\""), std::string::npos); // mrem ticked
    EXPECT_EQ(secretforms::FormIn(first, "stored-pw"), "");     // the password shows as bullets
    auto bullets = [](const std::string& svg) {
        size_t n = 0;
        for (size_t at = svg.find("\xE2\x80\xA2"); at != std::string::npos; at = svg.find("\xE2\x80\xA2", at + 3)) ++n;
        return n;
    };
    EXPECT_EQ(bullets(first), std::string("stored-pw").size());
    EXPECT_EQ(bullets(shots[shots.size() - 2].svg), 0u); // one character typed in muid emptied mpas
    for (const auto& s : shots) EXPECT_EQ(secretforms::FormIn(s.svg, "typed-pw"), "");
    // Remember cleared: the store keeps an empty password, the caller gets the typed one.
    char* l = nullptr;
    char* p = nullptr;
    ASSERT_EQ(GetCredStore().Load(meeting.c_str(), &l, &p), 1);
    EXPECT_STREQ(l, "b");
    EXPECT_STREQ(p, "");
    CCredStore::FreeLoaded(l);
    CCredStore::FreeLoaded(p);
    int32_t n = 0;
    char* typed = password.GetBytes(&n, TextEncoding::PDFText);
    EXPECT_EQ(std::string(typed, static_cast<size_t>(n)), "typed-pw");
    HxUtil::HostFree(typed);
    char* name = login.GetBytes(&n, TextEncoding::PDFText);
    EXPECT_EQ(std::string(name, static_cast<size_t>(n)), "b");
    HxUtil::HostFree(name);

    // The simple layout writes nothing.
    SetPref(kPrefMeetingURL, "http://meet.example.test/other");
    ui::SetScript(ui::Script()
                      .Dialog("rtkMeetingSimpleLogin").Type(ItemRef::Code("muid"), "zed").Type(ItemRef::Code("mpas"), "x")
                      .Press(ItemRef::Id(1)));
    CHxText simpleURL("http://meet.example.test/other", TextEncoding::PDFText), sl, sp;
    {
        CRtkMeetingConfigure dialog(&simpleURL, &sl, &sp, true);
        EXPECT_TRUE(dialog.DoModal(nullptr));
    }
    EXPECT_EQ(Pref(kPrefMeetingURL), "http://meet.example.test/other");
    EXPECT_EQ(GetCredStore().Load("http://meet.example.test/other", &l, &p), 0);
    EXPECT_FALSE(UpdateOpenMeetingConfigure("u", "l")); // none open
    EXPECT_TRUE(ui::Failures().empty()) << ui::Transcript();
}

TEST_F(StartMeetingTest, WelcomeDialogButtons) {
    ui::SetScript(ui::Script()
                      .Dialog("rtkMeetingWelcome").Press(ItemRef::Code("crea")).Press(ItemRef::Code("link"))
                      .Press(ItemRef::Code("bnow")).Press(ItemRef::Code("logi")));
    {
        CRtkMeetingWelcome welcome;
        EXPECT_FALSE(welcome.DoModal(nullptr));
    }
    std::vector<std::string> opened = Opened();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_NE(opened[0].find("hosted_signup?"), std::string::npos);
    EXPECT_NE(opened[0].find("&svc=vesk_trial _blank"), std::string::npos);
    EXPECT_NE(opened[1].find("&topic=wevrax_learnmore_welcome"), std::string::npos);
    EXPECT_NE(opened[2].find("hosted_purchase?"), std::string::npos);
    ui::SetScript(ui::Script().Dialog("rtkMeetingWelcome").Press(ItemRef::Id(1)));
    CRtkMeetingWelcome again;
    EXPECT_TRUE(again.DoModal(nullptr));
    EXPECT_TRUE(ui::Failures().empty()) << ui::Transcript();
}

TEST_F(StartMeetingTest, DeclinedConfirmationChangesNothing) {
    ui::SetScript(ui::Script().Alert("Create a meeting account").Button(2));
    EXPECT_EQ(Invoke("alice", "http://meet.example.test/room", "abc"), kTarvCommandDone);
    EXPECT_EQ(Pref(kPrefMeetingURL), "<absent>");
    char* l = nullptr;
    char* p = nullptr;
    EXPECT_EQ(GetCredStore().Load("http://meet.example.test/room", &l, &p), 0);
    EXPECT_EQ(PrefsFile().find(":URL"), std::string::npos);
    EXPECT_EQ(ShortcutURL(), "<none>");
    EXPECT_TRUE(Opened().empty());
    EXPECT_FALSE(MeetingCommandBusy());
}

TEST_F(StartMeetingTest, TheCommandStartsAMeetingWithTheServersSession) {
    StartPeer();
    // Confirm, the success alert, then the configure dialog asks for the password before any
    // request (a stored login without password).
    ui::SetScript(ui::Script()
                      .Alert("Create a meeting account").Button(1)
                      .Alert("account was created").Button(1)
                      .Dialog("rtkMeetingConfigure")
                      // The page asks again while the dialog is up: turned away, nothing shown.
                      .URLCommand(kMeetingCommandName, {{"username", "eve"}, {"url", "http://meet.example.test/eve"}, {"cs", "e"}})
                      .Type(ItemRef::Code("mpas"), "s3cret w0rd").Press(ItemRef::Id(1)));
    EXPECT_EQ(Invoke("alice", "http://meet.example.test/room?x=1", "c s"), kTarvCommandDone);
    EXPECT_TRUE(ui::Failures().empty()) << ui::Transcript();
    EXPECT_NE(ui::Transcript().find("URL command \"PopulateMeetingLoginFields\" answered 2"), std::string::npos)
        << ui::Transcript();
    EXPECT_EQ(ui::Alerts().size(), 2u);
    EXPECT_FALSE(MeetingCommandBusy());
    EXPECT_EQ(Pref(kPrefMeetingURL), "http://meet.example.test/room?x=1");
    // In the preference file already, without an unload.
    EXPECT_NE(PrefsFile().find("text :URL x" + aggtest::Units16("http://meet.example.test/room?x=1")), std::string::npos);
    std::vector<std::string> lines = RequestLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("action=common-info"), std::string::npos);
    EXPECT_NE(lines[1].find("action=login"), std::string::npos);
    EXPECT_NE(lines[1].find("login=alice"), std::string::npos);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"http://meet.example.test/room?x=1&session=peer-cookie-1 _blank"}));
    EXPECT_EQ(AlertTexts()[1], "Your account was created.");
    // The password is in no call of the host, no preference file and no transcript line.
    for (const auto& call : tarv::host::Host::Get().Calls())
        EXPECT_EQ(call.args.find("s3cret"), std::string::npos) << call.table << " " << call.entry;
    EXPECT_EQ(ui::Transcript().find("s3cret"), std::string::npos);
    for (const auto& entry : fs::recursive_directory_iterator(std::getenv("TARVIX_HOME"))) {
        if (!entry.is_regular_file() || entry.path().filename() == "lb.dat") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_FALSE(aggtest::HoldsSecret(text.str(), "s3cret")) << entry.path();
    }
    // The shortcut on the desktop: the redirect of "hosted_startmeeting" ending in the encoded
    // value, as another reader of the file finds it.
    const std::string shortcut = MeetingShortcutAddress(FormEncode("c s"));
    EXPECT_NE(shortcut.find("/hosted_startmeeting?prod="), std::string::npos);
    EXPECT_EQ(shortcut.substr(shortcut.size() - 8), "&sci=c+s");
    EXPECT_EQ(ShortcutURL(), shortcut);
    std::vector<std::string> desktop;
    for (const auto& e : fs::directory_iterator(tarv::host::os::DesktopFolder()))
        desktop.push_back(e.path().filename().string());
    EXPECT_EQ(desktop, std::vector<std::string>{"Online Meeting.webloc"}); // no temporary file left
}

TEST_F(StartMeetingTest, FlowRows) {
    StartPeer();
    // A modal window open: the alert, no meeting.
    ui::SetViewerModal(true);
    ui::SetScript(ui::Script().Alert("Create a meeting account").Button(1).Alert("account was created").Button(1));
    EXPECT_EQ(Invoke("bob", "http://meet.example.test/r", "b&1/\xC3\xA9"), kTarvCommandDone);
    EXPECT_TRUE(RequestLines().empty());
    EXPECT_TRUE(Opened().empty());
    ui::SetViewerModal(false);
    // ... and the shortcut is written, with the value form-encoded.
    const std::string written = ShortcutURL();
    EXPECT_EQ(written, MeetingShortcutAddress("b%261%2F%C3%A9"));
    const std::string tail = "&sci=b%261%2F%C3%A9";
    ASSERT_GT(written.size(), tail.size());
    EXPECT_EQ(written.substr(written.size() - tail.size()), tail);

    // An empty "cs", and an older system: no shortcut, the earlier one left as it was; the
    // rest of the run goes on.
    const std::string earlier = tarv::testing::ReadFile(ShortcutPath());
    ui::SetViewerModal(true);
    ui::SetScript(ui::Script().Alert("Create a meeting account").Button(1).Alert("account was created").Button(1));
    EXPECT_EQ(Invoke("bob", "http://meet.example.test/r2", ""), kTarvCommandDone);
    EXPECT_EQ(Pref(kPrefMeetingURL), "http://meet.example.test/r2");
    EXPECT_EQ(tarv::testing::ReadFile(ShortcutPath()), earlier);
    fs::remove(ShortcutPath());
    tarv::host::os::SetSystemVersion(0x103F); // 10.3.15
    ui::SetScript(ui::Script().Alert("Create a meeting account").Button(1).Alert("account was created").Button(1));
    EXPECT_EQ(Invoke("bob", "http://meet.example.test/r3", "new"), kTarvCommandDone);
    EXPECT_EQ(Pref(kPrefMeetingURL), "http://meet.example.test/r3");
    EXPECT_EQ(ShortcutURL(), "<none>");
    tarv::host::os::SetSystemVersion(0x1040);
    ui::SetViewerModal(false);

    // "url" missing: the address reads as empty and the account goes under the empty address.
    ui::SetViewerModal(true);
    ui::SetScript(ui::Script().Alert("Create a meeting account").Button(1).Alert("account was created").Button(1));
    EXPECT_EQ(Invoke("dan", nullptr, ""), kTarvCommandDone);
    EXPECT_EQ(Pref(kPrefMeetingURL), "<absent>");
    char* storedLogin = nullptr;
    char* storedPassword = nullptr;
    ASSERT_EQ(GetCredStore().Load(nullptr, &storedLogin, &storedPassword), 1);
    EXPECT_STREQ(storedLogin, "dan");
    CCredStore::FreeLoaded(storedLogin);
    CCredStore::FreeLoaded(storedPassword);
    ui::SetViewerModal(false);

    // An open configure dialog is filled: no success alert, no meeting.
    SetPref(kPrefMeetingURL, "");
    ui::SetScript(ui::Script().Alert("Create a meeting account").Button(1));
    CHxText url, login, password;
    CRtkMeetingConfigure open(&url, &login, &password, false);
    EXPECT_EQ(Invoke("carol", "http://meet.example.test/c", "x"), kTarvCommandDone);
    EXPECT_EQ(ui::Alerts().size(), 9u);
    EXPECT_TRUE(RequestLines().empty());

    // Version 509: the old-server alert and no login; the dialog comes back and is cancelled.
    Answer("common-info", "<common><cookie>k</cookie><version>wevra_509_x</version></common>");
    GetCredStore().Store("http://meet.example.test/c", "carol", "pw");
    ui::SetScript(ui::Script().Alert("older version").Button(1).Dialog("rtkMeetingConfigure").Press(ItemRef::Id(2)));
    CHxText u("http://meet.example.test/c", TextEncoding::PDFText),
        l("carol", TextEncoding::PDFText), p("pw", TextEncoding::PDFText);
    EXPECT_FALSE(LoginAndOpenMeeting(u, l, p, false, nullptr));
    ASSERT_FALSE(ui::Alerts().empty());
    EXPECT_EQ(ui::Alerts().back().message, "The meeting server runs an older version.");
    for (const auto& line : RequestLines()) EXPECT_EQ(line.find("action=login"), std::string::npos);

    // "account-expired" opens the meeting address itself, not the target.
    Answer("common-info", "<common><cookie>k2</cookie></common>");
    Answer("login", R"(<status code="no-access" subcode="account-expired"/>)");
    EXPECT_TRUE(LoginAndOpenMeeting(u, l, p, true, "http://meet.example.test/target"));
    EXPECT_EQ(Opened().back(), "http://meet.example.test/c?session=k2 _blank");

    // A forgot-password link the server lacks opens the meeting address without login.
    const size_t before = RequestLines().size();
    OpenMeetingServerLink(u, l, p, "forgot-password", nullptr);
    EXPECT_EQ(Opened().back(), "http://meet.example.test/c _blank");
    EXPECT_EQ(RequestLines().size(), before + 1); // the common-info alone
    EXPECT_TRUE(ui::Failures().empty()) << ui::Transcript();
}

} // namespace
