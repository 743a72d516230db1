// URL post requests against the tests' HTTP peer: the body's fields in order as python's
// parse_qs reads them, their encoding and headers, the statuses that succeed and fail, the
// addresses refused before anything is sent, the plain-http question, the offline host, and
// the auto-post page as python's html.parser reads it.
#include "RizOre/Post/URLPost.h"

#include "RizOre/State/CRizOreGlobal.h"

#include "SigTestSupport.h"

#include "CHxCab.h"
#include "HostTestNet.h"
#include "HostTestUser.h"

#include <Peers.h>
#include <RevocationPKI.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace ui = tarv::host::ui;
namespace fs = std::filesystem;

const char kSent[] = "The request was sent.";
const char kFailed[] = "The request failed.";
const char kEvil[] = "The request asks for data that cannot be sent.";
const char kOffline[] = "The request was not sent: you are offline.";
const char kPlainHTTP[] = "The address does not use HTTPS";

class URLPost : public sigtest::SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        folder_ = Path("peer");
        fs::create_directories(folder_);
        const int port = tarv::testing::FreePort();
        peer_ = std::make_unique<tarv::testing::Peer>(
            std::vector<std::string>{"/usr/bin/python3",
                                     (tarv::testing::RevocationScripts() / "http_peer.py").string(),
                                     std::to_string(port)},
            folder_, port);
        ASSERT_TRUE(peer_->Running()) << peer_->Log();
        base_ = "http://127.0.0.1:" + std::to_string(port);
    }
    void TearDown() override {
        peer_.reset();
        SigTest::TearDown();
    }
    // A request to the peer's path, not asking about plain http.
    URLPostRequest To(const std::string& path) {
        URLPostRequest r;
        InitURLPostRequest(r);
        r.url = CHxText((base_ + path).c_str(), TextEncoding::PDFText);
        r.warnPlainHTTP = 0;
        return r;
    }
    // Submits with every outcome alert answered; the message of the last alert shown.  Only
    // a refused address answers false.
    std::string Submit(URLPostRequest& r, bool viaBrowser = false) {
        ui::Script script;
        script.Alert("request", true).Button(1);
        ui::SetScript(script);
        const size_t before = ui::Alerts().size();
        const bool went = WarnBeforeURLSubmit(r, viaBrowser);
        std::string shown = ui::Alerts().size() > before ? ui::Alerts().back().message : "none";
        EXPECT_EQ(went, shown != kEvil) << shown;
        return shown;
    }
    std::string Requests() const { return sigtest::ReadFile(folder_ + "/requests.log"); }
    std::string Python(const std::string& script, const std::string& file) {
        sigtest::WriteFile(Path("check.py"), script);
        return tarv::testing::Shell("/usr/bin/python3 '" + Path("check.py") + "' '" + file + "'")
            .out;
    }
    // A form cabinet whose first contact has the certificates of the keys, each "cert<key>".
    static CHxCab Form(const std::vector<int>& keys) {
        CHxCab form, contacts, first, certs;
        for (int k : keys) {
            const std::string bytes = "cert" + std::to_string(k);
            certs.PutBinary(std::to_string(k).c_str(), bytes.data(),
                            static_cast<int32_t>(bytes.size()));
        }
        first.PutCab("Certs", certs.Handover());
        contacts.PutCab("0", first.Handover());
        form.PutCab("Contacts", contacts.Handover());
        return form;
    }
    static std::string Hex(const std::string& bytes) {
        std::string h = sigtest::Hex(bytes);
        for (char& c : h)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return h;
    }

    std::string folder_, base_;
    std::unique_ptr<tarv::testing::Peer> peer_;
};

const char kParseQs[] = R"(
import sys, urllib.parse
body = open(sys.argv[1]).read()
for k, v in urllib.parse.parse_qs(body, keep_blank_values=True, strict_parsing=True).items():
    print(k, "=", "<utc>" if k == "orvq_utc" and len(v[0]) >= 14 else v[0])
)";

TEST_F(URLPost, TheBodyCarriesTheFieldsInOrderEncodedWithTheTwoHeaders) {
    const std::vector<int> eleven = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    CHxCab form = Form(eleven);
    URLPostRequest r = To("/reply/200");
    r.packetID = "qvkline:certExport:20260101:0A1B2C3D";
    r.formData = &form;
    r.fields = {{"note", "x y&z"}, {"accent", "\xC3\xA9"}, {"empty", ""}, {"plain", "-_.*"}};
    EXPECT_EQ(Submit(r), kSent);
    const std::string body = sigtest::ReadFile(folder_ + "/last-body");
    std::string expected = "orvq_packetID = qvkline:certExport:20260101:0A1B2C3D\n"
                           "orvq_locale = ENU\norvq_rizore_version = 131103\norvq_utc = <utc>\n";
    for (int n = 0; n < 10; ++n)
        expected +=
            "orvq_chex" + std::to_string(n) + " = " + Hex("cert" + std::to_string(n)) + "\n";
    expected += "accent = \xC3\xA9\nnote = x y&z\nplain = -_.*\n";
    EXPECT_EQ(Python(kParseQs, folder_ + "/last-body"), expected) << body;
    EXPECT_NE(body.find("note=x+y%26z"), std::string::npos) << body;
    EXPECT_NE(body.find("accent=%C3%A9"), std::string::npos) << body;
    EXPECT_NE(body.find("plain=-_.*"), std::string::npos) << body;
    EXPECT_EQ(body.find("empty"), std::string::npos) << "an empty value sends nothing";
    EXPECT_EQ(body.find("timezone"), std::string::npos);
    EXPECT_EQ(body.rfind("orvq_packetID=", 0), 0u) << "no leading &";
    const std::string log = Requests();
    EXPECT_NE(log.find("POST /reply/200 "), std::string::npos) << log;
    EXPECT_NE(log.find("Content-type: application/x-www-form-urlencoded"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Content-length: " + std::to_string(body.size())), std::string::npos) << log;
    EXPECT_NE(log.find("User-Agent: Mozilla/3.0 (compatible; Tarvix 9.0)"), std::string::npos)
        << log;
    // Keys 0 and 2 without 1: the gap ends the list.
    CHxCab gap = Form({0, 2});
    r.formData = &gap;
    const std::string gapBody = BuildFormData(r, false);
    EXPECT_NE(gapBody.find("orvq_chex0=" + Hex("cert0")), std::string::npos) << gapBody;
    EXPECT_EQ(gapBody.find("orvq_chex2"), std::string::npos) << gapBody;
}

TEST_F(URLPost, OnlyAFinalStatusOf200202Or204Succeeds) {
    sigtest::WriteFile(folder_ + "/big.bin", std::string(100000, 'b'));
    const struct {
        const char* path;
        const char* outcome;
    } cases[] = {
        {"/reply/200", kSent},      {"/reply/202", kSent},   {"/status/204", kSent},
        {"/answer/big.bin", kSent}, {"/reply/302", kFailed}, {"/status/500", kFailed},
        {"/status/302", kFailed},   {"/hangup", kFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        URLPostRequest r = To(c.path);
        EXPECT_EQ(Submit(r), c.outcome);
    }
    EXPECT_EQ(tarv::host::net::OpenTransfers(), 0u);
    EXPECT_EQ(tarv::host::net::OpenConnections(), 0u);
    // Nobody listening.
    const int closed = tarv::testing::FreePort();
    URLPostRequest r;
    InitURLPostRequest(r);
    r.url = CHxText(("http://127.0.0.1:" + std::to_string(closed) + "/x").c_str(),
                    TextEncoding::PDFText);
    r.warnPlainHTTP = 0;
    EXPECT_EQ(Submit(r), kFailed);
}

TEST_F(URLPost, RefusedAddressesAndTheOfflineHostSendNothing) {
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "javascript:alert(1)", ""}) {
        SCOPED_TRACE(url);
        URLPostRequest r;
        InitURLPostRequest(r);
        r.url = CHxText(url, TextEncoding::PDFText);
        EXPECT_EQ(Submit(r), kEvil);
        EXPECT_EQ(Submit(r, true), kEvil);
    }
    EXPECT_TRUE(ui::BrowserOpened().empty());
    tarv::host::net::SetOnline(false);
    URLPostRequest r = To("/reply/200");
    EXPECT_EQ(Submit(r), kOffline);
    tarv::host::net::SetOnline(true);
    EXPECT_EQ(Requests(), "") << "the peer saw no request";
}

TEST_F(URLPost, APlainHttpAddressIsAskedAboutOnce) {
    CHxCab form = Form({0});
    for (int answer : {2, 1}) {
        SCOPED_TRACE(answer);
        ui::Script script;
        script.Alert(kPlainHTTP).Button(answer);
        script.Alert("request", true).Button(1);
        ui::SetScript(script);
        const size_t before = ui::Alerts().size();
        EXPECT_EQ(PostFDFRequest(CHxText((base_ + "/reply/200").c_str(), TextEncoding::PDFText),
                                 "packet", form),
                  answer == 1);
        ASSERT_EQ(ui::Alerts().size(), before + 2);
        EXPECT_NE(ui::Alerts()[before].message.find(kPlainHTTP), std::string::npos);
        EXPECT_EQ(ui::Alerts().back().message, answer == 2 ? kEvil : kSent);
        EXPECT_EQ(Requests().empty(), answer == 2) << "No sends nothing";
    }
    EXPECT_NE(sigtest::ReadFile(folder_ + "/last-body").find("orvq_chex0=" + Hex("cert0")),
              std::string::npos);
}

const char kParsePage[] = R"(
import sys
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(self):
        super().__init__()
        self.scripts = 0
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "script":
            self.scripts += 1
        if tag == "form":
            print("form", a.get("name"), a.get("method"), a.get("action"))
        if tag == "input":
            v = a.get("value")
            if a.get("name") == "orvq_utc" and len(v) >= 14:
                v = "<utc>"
            print("input", a.get("type"), a.get("name"), repr(v))
p = P()
p.feed(open(sys.argv[1], encoding="utf-8").read())
p.close()
print("scripts", p.scripts)
)";

TEST_F(URLPost, TheAutoPostPageHoldsItsFieldsAsText) {
    fs::create_directories(Path("tmp"));
    setenv("TMPDIR", Path("tmp").c_str(), 1); // the host's temporary files
    fs::create_directories(Path("browser"));
    ui::SetBrowserFolder(Path("browser"));
    const std::string url = base_ + "/take?a=1&b=\"<x>";
    URLPostRequest r;
    InitURLPostRequest(r);
    r.url = CHxText(url.c_str(), TextEncoding::PDFText);
    r.warnPlainHTTP = 0;
    r.packetID = "p";
    r.fields = {{"evil\"><b>", "\"><script>alert(1)</script>"}, {"blank", ""}};
    EXPECT_EQ(Submit(r, true), "none") << "the browser delivery tells nothing";
    ASSERT_EQ(ui::BrowserOpened().size(), 1u);
    const std::string page = ui::BrowserOpened()[0];
    EXPECT_EQ(fs::path(page).extension(), ".html");
    const std::string copy = Path("browser") + "/" + fs::path(page).filename().string();
    EXPECT_EQ(sigtest::ReadFile(copy).rfind(
                  "<!-- saved from url=(0014)about:internet -->\r\n<html>\r\n", 0),
              0u);
    EXPECT_EQ(Python(kParsePage, copy),
              "form orvq_client_url post " + url +
                  "\n"
                  "input hidden orvq_packetID 'p'\n"
                  "input hidden orvq_locale 'ENU'\n"
                  "input hidden orvq_timezone_offset ''\n"
                  "input hidden orvq_rizore_version '131103'\n"
                  "input hidden orvq_utc '<utc>'\n"
                  "input hidden blank ''\n"
                  "input hidden evil\"><b> '\"><script>alert(1)</script>'\n"
                  "scripts 1\n");
    EXPECT_EQ(Requests(), "") << "nothing posted by the host itself";
    // Only a web address gets a page.
    for (const char* other : {"javascript:alert(1)", "file:///etc/passwd"}) {
        URLPostRequest o;
        InitURLPostRequest(o);
        o.url = CHxText(other, TextEncoding::PDFText);
        OpenAutoPostPage(o);
    }
    EXPECT_EQ(ui::BrowserOpened().size(), 1u);
    // The page goes when the signature layer shuts down.
    EXPECT_EQ(fs::path(page).parent_path(), fs::path(Path("tmp")));
    GetRizOreGlobal()->Shutdown();
    EXPECT_FALSE(fs::exists(page));
    unsetenv("TMPDIR");
}

// A temporary folder whose name is outside ASCII holds the page beside its reserved file.
TEST_F(URLPost, TheAutoPostPageIsWrittenInATemporaryFolderOutsideAscii) {
    const std::string tmp = Path("Prüfung");
    fs::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    fs::create_directories(Path("browser"));
    ui::SetBrowserFolder(Path("browser"));
    URLPostRequest r;
    InitURLPostRequest(r);
    r.url = CHxText((base_ + "/take").c_str(), TextEncoding::PDFText);
    r.packetID = "p";
    EXPECT_NO_THROW(OpenAutoPostPage(r));
    unsetenv("TMPDIR");
    ASSERT_EQ(ui::BrowserOpened().size(), 1u);
    const std::string page = ui::BrowserOpened()[0];
    EXPECT_EQ(fs::path(page).parent_path(), fs::path(tmp));
    EXPECT_TRUE(fs::is_regular_file(page)) << page;
    EXPECT_TRUE(fs::exists(page.substr(0, page.size() - 5))) << "the reserved file stays beside it";
}

} // namespace
