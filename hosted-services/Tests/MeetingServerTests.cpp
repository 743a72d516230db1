// Meeting-server requests against a python meeting server on 127.0.0.1: addresses and bases
// refused before anything is sent, form encoding, the login's and common-info's answers, the
// reply cut to its first 2047 bytes, statuses that fail, and the request the server logged
// checked with urllib.
#include "AggTestSupport.h"
#include "HostTestNet.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"
#include "MeetingServer.h"
#include "Peers.h"
#include "StringTable.h"
#include "CHxText.h"
#include "CPrefsCab.h"
#include "HostedServicesPrefs.h"

#include <HxUtil/Base.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// This name is mapped to the local peer in SetUp, so the requests can use an address without a
// port. An address with a port is refused by the code under test.
constexpr const char* kHost = "meet.example.test";
constexpr const char* kMeeting = "http://meet.example.test/room1";

// Made absolute because __FILE__ may be a relative path and the peer is started in another folder,
// from where it would not lead to the script.
std::string Here() {
    std::string f = __FILE__;
    return std::filesystem::absolute(f.substr(0, f.rfind('/'))).string(); // the peer runs in its own folder
}

// Fixture that runs one python peer per case. The two sides talk through files in folder_: Answer
// lays down the reply and status for an action, and Requests reads back what the peer logged.
class MeetingServer : public aggtest::AggTest {
protected:
    // Hides the inherited set-up for the whole suite, as each case starts its own peer below.
    static void SetUpTestSuite() {}
    void SetUp() override {
        AggTest::SetUp();
        folder_ = fs::path(::testing::TempDir()) / ("peer-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        // The port is chosen anew for each case, then passed to the script and mapped to the host
        // name.
        port_ = tarv::testing::FreePort();
        peer_ = std::make_unique<tarv::testing::Peer>(
            std::vector<std::string>{"/usr/bin/python3", Here() + "/testdata/meeting_peer.py", std::to_string(port_)},
            folder_, port_);
        tarv::host::net::MapHost(kHost, port_);
    }
    void TearDown() override {
        // The peer works inside the folder and writes its log there, so it has to be gone before
        // the folder is removed.
        peer_.reset();
        fs::remove_all(folder_);
        AggTest::TearDown();
    }
    // Writes the body and the status for one action. A later call for the same action replaces
    // both files, so a loop can set a new reply before each request, and a status left out is 200
    // again.
    void Answer(const std::string& action, const std::string& xml, int status = 200) {
        std::ofstream(folder_ / (action + ".xml")) << xml;
        std::ofstream(folder_ / (action + ".status")) << status;
    }
    // The whole log, or an empty string when there is none. That is how the cases see that nothing
    // was sent.
    std::string Requests() const {
        std::ifstream in(folder_ / "requests.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Returns what the command wrote to standard output. Its exit status is not looked at, so a
    // failed command shows as text that does not match.
    std::string Run(const std::string& cmd) {
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        char buf[512];
        while (p && fgets(buf, sizeof buf, p)) out += buf;
        if (p) pclose(p);
        return out;
    }

    fs::path folder_;
    int port_ = 0;
    // One case resets this itself to have nobody listening. The second reset in TearDown then
    // finds null and does nothing.
    std::unique_ptr<tarv::testing::Peer> peer_;
};

TEST_F(MeetingServer, AddressPartsAndAcceptableBases) {
    struct Row {
        const char* address;
        const char* base;
        const char* path;
        bool acceptable;
    } rows[] = {
        {"http://meet.example.test", "http://meet.example.test", "", true},
        {"https://meet.example.test/a/b", "https://meet.example.test", "/a/b", true},
        {"meet.example.test/a", "", "", false},
        {"http://meet.example.test:8080/a", "http://meet.example.test:8080", "/a", false},
        {"http://", "http://", "", false},
        {"http://meet..example.test/x", "http://meet..example.test", "/x", false},
        {"HTTP://meet.example.test/x", "HTTP://meet.example.test", "/x", false},
        {"http://meet_example.test/x", "http://meet_example.test", "/x", false},
    };
    for (const Row& r : rows) {
        std::string base, path;
        // The parts are filled in even for most refused addresses: with port 8080 the base and
        // "/a" still come out, only the answer is false. Without a scheme both parts stay empty.
        EXPECT_EQ(SplitMeetingURL(r.address, base, path), r.acceptable) << r.address;
        EXPECT_EQ(base, r.base) << r.address;
        EXPECT_EQ(path, r.path) << r.address;
    }
    // Refused before anything is sent.
    std::string account, cookie, base, path;
    for (const Row& r : rows) {
        // The second pass uses the refused rows only, as an acceptable one would really send a
        // request.
        if (r.acceptable) continue;
        EXPECT_EQ(MeetingServer_Request(r.address, "/api/xml?action=common-info&", account, cookie, base, path,
                                        nullptr),
                  kMeetingNoStatus)
            << r.address;
    }
    // The log must be empty after all the refused addresses, which shows that the check comes
    // before the connection.
    EXPECT_EQ(Requests(), "");
}

TEST_F(MeetingServer, FormEncoding) {
    // The space becomes a plus sign, '&' and '/' become %26 and %2F, and the accented letter is
    // encoded as its two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(FormEncode("a b&/\xC3\xA9"), "a+b%26%2F%C3%A9");
    // These characters pass through unchanged, as do letters and digits.
    EXPECT_EQ(FormEncode("-.*_Az09"), "-.*_Az09");
    EXPECT_EQ(FormEncode(""), "");
}

TEST_F(MeetingServer, LoginAnswersAndTheRequestTheServerSaw) {
    struct Row {
        std::string xml;
        int status;
        int32_t code;
    } rows[] = {
        {R"(<results><status code="ok"/></results>)", 200, kMeetingOK},
        {R"(<results></results>)", 200, kMeetingNoStatus},
        {R"(<results><status code="no-access" subcode="denied"/></results>)", 200, kMeetingRefused},
        {R"(<results><status code="no-access"/></results>)", 200, kMeetingRefused},
        {R"(<results><status code="no-access" subcode="account-expired"/></results>)", 200, kMeetingExpired},
        {R"(<results><status code="ok"/></results>)", 201, kMeetingFailed},
        {R"(<results><status code="ok"/></results>)", 302, kMeetingFailed},
    };
    for (const Row& r : rows) {
        Answer("login", r.xml, r.status);
        // The base is empty here and the login still reaches the peer. The names hold a space, '&'
        // and a byte pair above ASCII, so that each has to be encoded to arrive intact. The last
        // two rows say "ok" in the body, yet their status decides.
        EXPECT_EQ(MeetingServer_Login(kMeeting, "al ice", "p&ss w\xC3\xB6rd", "", "/room1", "70 01&x=y", false), r.code)
            << r.xml << " " << r.status;
    }
    // The server got the fields back whole, the account id encoded, an empty form body.
    const std::string log = Requests();
    // The first line of the log belongs to the first row's request.
    const std::string line = log.substr(0, log.find('\n'));
    // The query is what lies between the first question mark and the last space of the request
    // line.
    const std::string query = line.substr(line.find('?') + 1, line.rfind(' ') - line.find('?') - 1);
    // Passed through the environment, because the '&' signs in it would mean something to the
    // shell.
    setenv("T7_QUERY", query.c_str(), 1);
    // urllib decodes the query independently of FormEncode. The sorted field names are printed
    // too: had the account id "70 01&x=y" gone out as it is, a sixth field "x" would appear among
    // them.
    const std::string parsed = Run("/usr/bin/python3 -c 'import os,urllib.parse as u; q=u.parse_qs(os.environ[\"T7_QUERY\"]);"
                                   "print(q[\"login\"][0], q[\"password\"][0], q[\"mtgpath\"][0], q[\"account-id\"][0], sorted(q), sep=\"|\")'");
    EXPECT_EQ(parsed, "al ice|p&ss w\xC3\xB6rd|/room1|70 01&x=y|['account-id', 'action', 'login', 'mtgpath', 'password']\n");
    // The fields all travel in the address, so the body has no bytes.
    EXPECT_NE(log.find("Content-length: 0"), std::string::npos);
    EXPECT_NE(log.find("Content-type: application/x-www-form-urlencoded"), std::string::npos);
    EXPECT_NE(log.find("User-Agent: Mozilla/3.0 (compatible; Tarvix 9.0)"), std::string::npos);

    // A base that the check refuses receives no login.
    fs::remove(folder_ / "requests.log");
    // The base names a port, which the address check refuses even though it is port 80. The
    // password therefore never leaves the process.
    EXPECT_EQ(MeetingServer_Login(kMeeting, "a", "secret-pw", "http://meet.example.test:80", "/room1", nullptr, false),
              kMeetingFailed);
    EXPECT_EQ(Requests(), "");
    // No call log line holds the password.
    for (const auto& call : tarv::host::Host::Get().Calls())
        EXPECT_EQ(call.args.find("ss w"), std::string::npos) << call.table << " " << call.entry;
}

TEST_F(MeetingServer, CommonInfoVersionsLinksAndLongReplies) {
    // Builds a complete common-info answer in which just the version and the link element vary.
    auto reply = [](const std::string& version, const std::string& link) {
        return "<results><status code=\"ok\"/><common><cookie>ck-9</cookie><version>" + version +
               "</version><host>http://meet.example.test</host><account account-id=\"42\"/></common>" + link +
               "</results>";
    };
    struct Row {
        std::string version;
        int32_t code;
    } versions[] = {{"wevra_509_x", kMeetingOldServer}, {"wevra_1_x", kMeetingOldServer},
                    {"wevra_510_x", kMeetingOK},        {"wevra_x", kMeetingOK},
                    {"wevra_abc_x", kMeetingOK}};
    for (const Row& r : versions) {
        // The number in the middle of the version decides: 509 and 1 are too old and 510 is
        // accepted. A version without a number there, such as "wevra_x" or "wevra_abc_x", is let
        // through.
        Answer("common-info", reply(r.version, R"(<link id="forgot-password" login="true" href="/lost"/>)"));
        std::string account, cookie, base, path, link;
        bool login = false;
        EXPECT_EQ(MeetingServer_CommonInfo(kMeeting, "forgot-password", account, cookie, base, path, link, &login),
                  r.code)
            << r.version;
        // Cookie and account are filled in for an old server as well. The link is only looked at
        // when the answer is kMeetingOK.
        EXPECT_EQ(cookie, "ck-9");
        EXPECT_EQ(account, "42");
        if (r.code == kMeetingOK) {
            EXPECT_EQ(link, "http://meet.example.test/lost");
            EXPECT_TRUE(login);
        }
    }
    struct LinkRow {
        std::string element;
        int32_t code;
        std::string url;
        bool login;
    } links[] = {
        {R"(<link id="forgot-password" login="True" href="https://elsewhere.example.test/p">x</link>)", kMeetingOK,
         "https://elsewhere.example.test/p", false},
        {R"(<link id="other" login="true" href="/x"/>)", kMeetingNoLink, "", false},
    };
    for (const LinkRow& r : links) {
        Answer("common-info", reply("wevra_700_x", r.element));
        std::string account, cookie, base, path, link;
        // Starts as true so that the expected false has to come from the call. In the loop above
        // it is the other way round.
        bool login = true;
        EXPECT_EQ(MeetingServer_CommonInfo(kMeeting, "forgot-password", account, cookie, base, path, link, &login),
                  r.code);
        if (r.code == kMeetingOK) {
            // An address that is already complete is returned as it stands. "True" with a capital
            // does not count as "true", so no login is asked for.
            EXPECT_EQ(link, r.url);
            EXPECT_EQ(login, r.login);
        }
    }
    // A secure host wins.
    Answer("common-info", "<common><cookie>c</cookie><secure-host>secure.example.test</secure-host></common>");
    std::string account, cookie, base, path;
    // The reply has no status element at all. For this request the cookie is what makes the answer
    // kMeetingOK.
    EXPECT_EQ(MeetingServer_Request(kMeeting, "/api/xml?action=common-info&", account, cookie, base, path, nullptr),
              kMeetingOK);
    EXPECT_EQ(base, "https://secure.example.test");
    // No cookie: 1.
    Answer("common-info", "<common></common>");
    // The cookie variable still comes from the request before, so the answer must rest on the new
    // reply and not on what the caller passes in.
    EXPECT_EQ(MeetingServer_Request(kMeeting, "/api/xml?action=common-info&", account, cookie, base, path, nullptr),
              kMeetingNoStatus);
    // Read in its first 2047 bytes: a cookie past them is not seen.
    Answer("common-info", std::string(3000 - 40, ' ') + "<cookie>late</cookie>");
    // 2960 spaces come before the cookie, which puts it well behind the limit.
    EXPECT_EQ(MeetingServer_Request(kMeeting, "/api/xml?action=common-info&", account, cookie, base, path, nullptr),
              kMeetingNoStatus);
    Answer("common-info", "<cookie>early</cookie>" + std::string(3000, ' '));
    // The reply is just as much too long, but its cookie ends after 22 bytes. Cutting off the rest
    // is no failure.
    EXPECT_EQ(MeetingServer_Request(kMeeting, "/api/xml?action=common-info&", account, cookie, base, path, nullptr),
              kMeetingOK);
    // Statuses other than 200, 202 and 204 fail.
    for (int status : {201, 302}) {
        Answer("common-info", "<cookie>c</cookie>", status);
        // The body holds a valid cookie, so the status alone makes these requests fail.
        EXPECT_EQ(MeetingServer_Request(kMeeting, "/api/xml?action=common-info&", account, cookie, base, path,
                                        nullptr),
                  kMeetingFailed)
            << status;
    }
    // Nobody listening: a failed connection answers 1.
    peer_.reset();
    // The name is still mapped to the port, but the peer behind it has been stopped.
    EXPECT_EQ(MeetingServer_Request(kMeeting, "/api/xml?action=common-info&", account, cookie, base, path, nullptr),
              kMeetingNoStatus);
}

TEST_F(MeetingServer, ErrorAlertsAndTheLockedDownAddress) {
    // Three alerts are prepared for the six codes reported below. The other three codes must pass
    // without a word.
    tarv::host::ui::SetScript(tarv::host::ui::Script()
                                  .Alert("", true).Button(1)
                                  .Alert("", true).Button(1)
                                  .Alert("", true).Button(1));
    for (int32_t code : {0, 2, 3, 4, 5, 6}) ReportMeetingServerError(code);
    const auto& alerts = tarv::host::ui::Alerts();
    // Has to hold before the three messages are read by index.
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[0].message, "The meeting server could not be reached.");
    EXPECT_EQ(alerts[1].message, "The meeting server runs an older version.");
    EXPECT_EQ(alerts[2].message, "The log-in name or password is not correct.");

    // The administrator's address is taken over when it changes, not on every call.
    CPrefsCab lockdown("FeatureLockdown");
    // The same preferences object that the sync writes to, so its effect can be read back through
    // this reference.
    CHostedServicesPrefs& prefs = GetHostedServicesPrefs();
    SyncLockedDownMeetingURL(); // both absent: nothing written
    EXPECT_EQ(prefs.GetText(kPrefMeetingURL), nullptr);
    CHxText admin("http://admin.example.test/r", TextEncoding::PDFText);
    lockdown.PutText(kLockdownMeetingURL, admin.Text());
    // The administrator's address is new, so it is written to two preferences, the meeting address
    // and kPrefLastTunerURL.
    SyncLockedDownMeetingURL();
    // Reads a preference as a string. The adopted text is released with t, and the byte buffer is
    // freed by hand after it was copied. A missing text gives an empty string.
    auto text = [&](const char* key) {
        CHxText t = CHxText::Adopt(prefs.GetText(key));
        int32_t n = 0;
        char* b = t.Text() ? t.GetBytes(&n, TextEncoding::PDFText) : nullptr;
        // Built with the length that GetBytes reported, or with 0 when there is no text.
        std::string out(b ? b : "", b ? static_cast<size_t>(n) : 0);
        if (b) HxUtil::HostFree(b);
        return out;
    };
    EXPECT_EQ(text(kPrefMeetingURL), "http://admin.example.test/r");
    EXPECT_EQ(text(kPrefLastTunerURL), "http://admin.example.test/r");
    CHxText mine("http://mine.example.test/r", TextEncoding::PDFText);
    // The user changes the meeting address only. kPrefLastTunerURL still equals the
    // administrator's address, so the next sync has nothing new to take over.
    prefs.PutText(kPrefMeetingURL, mine.Text());
    SyncLockedDownMeetingURL(); // unchanged by the administrator: the user's own stays
    EXPECT_EQ(text(kPrefMeetingURL), "http://mine.example.test/r");
}

} // namespace
