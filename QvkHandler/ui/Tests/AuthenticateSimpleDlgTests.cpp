// The server login dialog under the scripted user: what it shows for each text given, that OK
// needs a user name, and what OK and Cancel leave in the caller's user name and password.
#include "PromptTestSupport.h"

#include "QvkHandler/AuthenticateSimpleDlg.h"

#include <QvkHandler/EngineGlobal.h>
#include <QvkHandler/Transports.h>

#include <HxPKI/Context.h>
#include <HxPKI/URL.h>

#include "Peers.h"
#include "RevocationPKI.h"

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

// The transport's question after a refusal, answered by the dialog: a python3 peer on
// 127.0.0.1 wants Basic alice:secret for /auth/ (realm "Tests"); the address carries a wrong
// password, so the first attempt fails and the user is asked.
TEST_F(PromptTest, TheTransportAsksThroughTheDialogWithTheServerAndRealmOfTheRequest) {
    const std::filesystem::path folder = Path("peer");
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "page") << "the page";
    const int port = tarv::testing::FreePort();
    tarv::testing::Peer peer({"/usr/bin/python3",
                              (tarv::testing::RevocationScripts() / "http_peer.py").string(),
                              std::to_string(port)},
                             folder, port);
    ASSERT_TRUE(peer.Running()) << peer.Log();
    QvkHandler::InitProviders(); // the transports among them
    ASSERT_TRUE(QvkHandler::ProvidersInitialised());
    QvkHandler::InstallSimpleAuthentication();
    const std::string url =
        "http://alice:wrong@127.0.0.1:" + std::to_string(port) + "/auth/page";
    auto fetch = [&](Answers& out) {
        HxPKI::URL u(url.c_str());
        std::unique_ptr<HxPKI::ITransport> t(HxPKI::CreateTransport("http", "CRL"));
        HxUtil::CMemBlob none;
        HxPKI::Context context;
        t->Send(context, u, none, out, 0);
    };

    struct Case {
        const char* what;
        std::vector<std::string> typed; // user, password; empty: Cancel
        bool fetched;
    } cases[] = {{"the right login", {"alice", "secret"}, true}, {"cancel", {}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Script s;
        s.Dialog(kTitle).Snapshot();
        if (c.typed.empty())
            s.Press(ItemRef::Cancel());
        else
            s.Type(ItemRef::Code("user"), c.typed[0])
                .Type(ItemRef::Code("pswd"), c.typed[1])
                .Press(ItemRef::Default());
        ui::SetScript(s);
        Answers out;
        bool failed = false;
        try {
            fetch(out);
        } catch (...) {
            failed = true;
        }
        EXPECT_EQ(failed, !c.fetched);
        const bool arrived =
            std::find(out.got.begin(), out.got.end(), "the page") != out.got.end();
        EXPECT_EQ(arrived, c.fetched);
        EXPECT_EQ(Failures(), "");
        const std::string svg = ui::Snapshots().back().svg;
        EXPECT_EQ(ShownText(svg, "srvr"), "127.0.0.1");
        EXPECT_EQ(ShownText(svg, "relm"), "Tests");
        EXPECT_EQ(ShownText(svg, "Fail"), BundleString("IDS_PROXY_FAILURE"));
        EXPECT_EQ(ui::Transcript().find("secret"), std::string::npos);
    }
    Qvkline::SetHTTPCredentialServices({});
    QvkHandler::ShutdownProviders();
}

} // namespace
