// The server login dialog under the scripted user: what it shows for each text given, that OK
// needs a user name, and what OK and Cancel leave in the caller's user name and password.
#include "PromptTestSupport.h"

#include "QvkHandler/AuthenticateSimpleDlg.h"

#include <QvkHandler/EngineGlobal.h>
#include <QvkHandler/Transports.h>

#include <HxPKI/Context.h>
#include <HxPKI/URL.h>

#include "Peers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace prompttest;
using ui::ItemRef;

namespace {

const char* const kTitle = "Authentication Required";

TEST_F(PromptTest, TheTextsGivenAreShownAndAnEmptyNoteShowsTheDefault) {
    struct Case {
        const char* what;
        SimpleAuthenticationTexts texts;
        std::vector<std::pair<std::string, std::string>> shown; // item, text
    } cases[] = {
        {"nothing given",
         {},
         {{"Note", BundleString("IDS_PROXY_AUTHNOTE")},
          {"Fail", ""},
          {"Resn", ""},
          {"srvr", ""},
          {"relm", ""},
          {"utxt", BundleString("IDS_CDW_RCPlainAuth_UserName")},
          {"ptxt", "Password:"}}},
        {"everything given",
         {"Log in to the stamp server.", "Account", "Secret", "tsa.example", "Stamps \xC3\xA9",
          "Getting a time stamp", "The last attempt failed."},
         {{"Note", "Log in to the stamp server."},
          {"Fail", "The last attempt failed."},
          {"Resn", "Getting a time stamp"},
          {"srvr", "tsa.example"},
          {"relm", "Stamps \xC3\xA9"},
          {"utxt", "Account"},
          {"ptxt", "Secret"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != cases) Fresh();
        ui::SetScript(ui::Script().Dialog(kTitle).Snapshot().Press(ItemRef::Cancel()));
        std::string user = "kept";
        osutil::SecretBytes password("kept too");
        CRtkAuthenticateSimple dialog(&user, &password, c.texts);
        EXPECT_FALSE(dialog.DoModal());
        EXPECT_EQ(user, "kept");
        EXPECT_EQ(password.View(), "kept too");
        EXPECT_EQ(Failures(), "");
        const std::string& svg = ui::Snapshots().at(0).svg;
        for (const auto& [item, text] : c.shown)
            EXPECT_EQ(ShownText(svg, item), text) << item;
    }
}

TEST_F(PromptTest, OkNeedsAUserNameAndAnEmptyPasswordKeepsTheCallers) {
    struct Case {
        const char* what;
        std::string password; // typed; empty: none
        std::string expected;
    } cases[] = {
        {"name and password", "s3cret \xE2\x82\xAC", "s3cret \xE2\x82\xAC"},
        {"name only", "", "earlier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != cases) Fresh();
        ui::Script s;
        s.Dialog(kTitle).Press(ItemRef::Default()); // no name yet: stays open
        if (!c.password.empty()) s.Type(ItemRef::Code("pswd"), c.password);
        s.Press(ItemRef::Default()).Type(ItemRef::Code("user"), "J\xC3\xB6rg").Press(
            ItemRef::Default());
        ui::SetScript(s);
        std::string user;
        osutil::SecretBytes password("earlier");
        CRtkAuthenticateSimple dialog(&user, &password, {});
        EXPECT_TRUE(dialog.DoModal()) << Failures();
        EXPECT_EQ(user, "J\xC3\xB6rg");
        EXPECT_EQ(password.View(), c.expected);
        EXPECT_EQ(Failures(), "");
        if (!c.password.empty()) {
            EXPECT_EQ(ui::Transcript().find(c.password), std::string::npos);
        }
    }
}

// Collects what the transport answers.
struct Answers : HxUtil::CBase, HxUtil::IOutputIterator<HxUtil::CMemBlob> {
    HxUtil::IOutputIterator<HxUtil::CMemBlob>* Clone() const override { return new Answers(*this); }
    void Put(const HxUtil::CMemBlob& b) override {
        got.emplace_back(reinterpret_cast<const char*>(b.Data()), b.Size());
    }
    std::vector<std::string> got;
};

// Absolute: the responder runs in a folder of its own.
const std::filesystem::path kTestData =
    std::filesystem::absolute(std::filesystem::path(__FILE__).parent_path() / "testdata");
const std::filesystem::path kTsp =
    std::filesystem::absolute(std::filesystem::path(__FILE__).parent_path() / "../../../tests/support/tsp");

// The transport's question after a refusal, answered by the dialog: an RFC 3161 responder
// (openssl ts -reply) behind basic authentication on 127.0.0.1 refuses the wrong password the
// address carries, the user is asked with the server and realm of the request, and what the
// user types gets a reply that openssl ts -verify accepts for the query.
TEST_F(PromptTest, AServerLoginTypedInTheDialogGetsATokenOpensslAccepts) {
    using tarv::testing::Shell;
    const std::string tsa = Path("tsa");
    ASSERT_EQ(Shell("sh '" + (kTsp / "make_tsa.sh").string() + "' '" + tsa + "' 2>&1").status, 0);
    tarv::testing::WriteFile(Path("data.bin"), "stamped bytes");
    ASSERT_EQ(Shell("openssl ts -query -data '" + Path("data.bin") + "' -sha256 -cert -out '" +
                    Path("q.tsq") + "' 2>&1")
                  .status,
              0);
    const int port = tarv::testing::FreePort();
    tarv::testing::Peer peer({"/usr/bin/python3", (kTestData / "tsa_basic_auth.py").string(), tsa,
                              std::to_string(port), "stamper", "Right Pass 7", "Stamp Room"},
                             tsa, port);
    ASSERT_TRUE(peer.Running()) << peer.Log();
    QvkHandler::InitProviders(); // the transports among them
    ASSERT_TRUE(QvkHandler::ProvidersInitialised());
    QvkHandler::InstallSimpleAuthentication();
    const std::string url = "http://stamper:wrong-pass@127.0.0.1:" + std::to_string(port) + "/";
    const std::string query = tarv::testing::ReadFile(Path("q.tsq"));

    struct Case {
        const char* what;
        bool emptyNameFirst;
        bool cancel;
    } cases[] = {
        {"the name and password typed", false, false},
        {"an empty name first: the dialog stays open", true, false},
        {"cancel", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(std::filesystem::path(tsa) / "logins.log");
        ui::Script s;
        s.Dialog(kTitle).Snapshot();
        if (c.emptyNameFirst) s.Press(ItemRef::Default());
        if (c.cancel)
            s.Type(ItemRef::Code("user"), "stamper").Press(ItemRef::Cancel());
        else
            s.Type(ItemRef::Code("user"), "stamper")
                .Type(ItemRef::Code("pswd"), "Right Pass 7")
                .Press(ItemRef::Default());
        ui::SetScript(s);
        Answers out;
        bool failed = false;
        try {
            HxPKI::URL u(url.c_str());
            std::unique_ptr<HxPKI::ITransport> t(HxPKI::CreateTransport("http", "TSP"));
            HxUtil::CMemBlob request(reinterpret_cast<const uint8_t*>(query.data()),
                                     static_cast<uint32_t>(query.size()));
            HxPKI::Context context;
            t->Send(context, u, request, out, 0);
        } catch (...) {
            failed = true;
        }
        EXPECT_EQ(Failures(), "");
        const std::string logins = tarv::testing::ReadFile(std::filesystem::path(tsa) / "logins.log");
        const size_t fromAddress = logins.find("refused stamper\n");
        EXPECT_NE(fromAddress, std::string::npos) << "the address's login first: " << logins;
        EXPECT_LT(fromAddress, logins.find("granted")) << logins;
        const std::string svg = ui::Snapshots().back().svg;
        EXPECT_EQ(ShownText(svg, "srvr"), "127.0.0.1");
        EXPECT_EQ(ShownText(svg, "relm"), "Stamp Room");
        EXPECT_EQ(ShownText(svg, "Fail"), BundleString("IDS_PROXY_FAILURE"));
        EXPECT_EQ(ui::Transcript().find("Right Pass 7"), std::string::npos);
        for (const ui::Snapshot& shot : ui::Snapshots())
            EXPECT_EQ(shot.svg.find("Right Pass 7"), std::string::npos);
        if (c.cancel) {
            EXPECT_TRUE(failed);
            EXPECT_EQ(logins.find("granted"), std::string::npos) << logins;
            continue;
        }
        ASSERT_FALSE(failed);
        ASSERT_EQ(out.got.size(), 1u);
        EXPECT_NE(logins.find("granted stamper"), std::string::npos) << logins;
        tarv::testing::WriteFile(Path("reply.tsr"), out.got[0]);
        tarv::testing::RunResult verified =
            Shell("openssl ts -verify -queryfile '" + Path("q.tsq") + "' -in '" +
                  Path("reply.tsr") + "' -CAfile '" + tsa + "/tsa-ca.pem' 2>&1");
        EXPECT_EQ(verified.status, 0) << verified.out;
        EXPECT_NE(verified.out.find("Verification: OK"), std::string::npos) << verified.out;
    }
    Qvkline::SetHTTPCredentialServices({});
    QvkHandler::ShutdownProviders();
}

} // namespace
