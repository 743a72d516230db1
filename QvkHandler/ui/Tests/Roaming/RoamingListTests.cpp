// The roaming accounts in the test console over the roaming provider of the engine's context,
// its accounts added against the test peer's signing-server mode: the category's children
// follow the accounts, the accounts list shows names, hosts and login states, its buttons log
// in (through the login's own page) and out, remove, refresh and export, and the export
// client writes the account's server settings with a new identifier every time.
#include "ConsoleTestSupport.h"
#include "RoamingTestSupport.h"

#include "UiTexts.h"

#include <QvkHandler/WorkflowDialogs.h>
#include <QvkHandler/WorkflowDrivers.h>

#include <filesystem>
#include <regex>
#include <set>

using namespace consoletest;
namespace views = tarv::host::ui::views;
namespace ui = tarv::host::ui;
using ui::ItemRef;

namespace {

constexpr const char* kBar = "RCListHandler:ToolBar";
const std::vector<std::string> kButtons = {"Add", "Remove", "Import", "Export",
                                           "Login", "Logout", "Refresh"};

class RoamingLists : public ConsoleLists {
protected:
    void SetUp() override {
        ConsoleLists::SetUp();
        RoamingListServices().exportWizard = [this](myFDFExportWizardClient& c) {
            exported.push_back({c.getContentText(), c.getFDFIdentifier(), c.writeFDFData()});
            formats = {c.supportsExportFormat(3), c.supportsExportFormat(4),
                       c.supportsExportFormat(5), c.supportsExportFormat(6)};
        };
        RoamingListServices().addAccountWizard = [this](const std::string& n, const std::string& u) {
            wizards.push_back(n + "|" + u);
            return false;
        };
    }
    void TearDown() override {
        console.reset();
        peer.reset();
        QvkHandler::SetLoginDriverMaker(nullptr);
        ConsoleLists::TearDown();
        RoamingListServices() = RoamingServices();
    }
    void StartPeer() {
        peer = std::make_unique<roamingtest::SigningPeer>();
        ASSERT_TRUE(peer->Running()) << peer->Log();
        peer->AddUser("bob", "bob-pass-9");
    }
    RC::RCPSession& Session() { return *RC::CredentialProvider::FindSession(engine->Context()); }
    // An account of the session only, which no server is asked about.
    RC::RCPAccount& Unstored(const std::string& name, const std::string& url) {
        Session().accounts.push_back(
            std::make_unique<RC::RCPAccount>(Session(), HxPKI::URL(url.c_str()), HxUtil::CText(name.c_str())));
        return *Session().accounts.back();
    }
    SCCategoryHandler& Roaming() { return *ChildrenOf(*console->top.at(0)).at(0); }
    static std::vector<std::string> Rows(const Panes& p) {
        std::vector<std::string> out;
        for (const views::RowCells& row : views::Rows(ListIn(p)))
            out.push_back(row.texts.at(0) + "|" + row.texts.at(1) + "|" + row.texts.at(2));
        return out;
    }
    static std::string Enabled() {
        std::string out;
        for (const std::string& b : kButtons)
            out += views::ButtonEnabled(views::FindToolBar(kBar), "RCListHandler:" + b) ? '1' : '0';
        return out;
    }
    static bool Press(const std::string& b) {
        return views::PressButton(views::FindToolBar(kBar), "RCListHandler:" + b);
    }

    struct Exported {
        std::string content, identifier;
        CHxCab data;
    };
    std::unique_ptr<roamingtest::SigningPeer> peer;
    std::vector<Exported> exported;
    std::vector<bool> formats;
    std::vector<std::string> wizards;
};

TEST_F(RoamingLists, TheCategoryHasOneChildPerAccountAndFollowsThem) {
    StartPeer();
    ASSERT_EQ(roamingtest::AddRoamingAccount(engine->Context(), peer->Url(), "alice", peer->Password(), "Work"), 2u);
    console = std::make_unique<TestConsole>();
    // The key is the server URL alone, whatever the account is called.
    EXPECT_EQ(Keys(ChildrenOf(Roaming())), std::vector<std::string>{peer->Url()});
    EXPECT_EQ(Title(*ChildrenOf(Roaming())[0]), "Work");
    // An account the provider adds later, without a name: its event adds the child.
    RC::RCPAccount& other = Unstored("", "http://127.0.0.1:1/other");
    Session().NotifyAccountAdded(other);
    ASSERT_EQ(ChildrenOf(Roaming()).size(), 2u);
    // Without a name the category is titled by the server's host.
    EXPECT_EQ(Title(*ChildrenOf(Roaming())[1]), "127.0.0.1");
    EXPECT_EQ(console->log.back(), "+Roaming Credentials/http://127.0.0.1:1/other");
    // The account's list: its two digital IDs, the server's chains, and its note.
    Panes& ids = Show(*ChildrenOf(Roaming())[0]);
    EXPECT_EQ(views::Rows(ListIn(ids)).size(), 2u);
    EXPECT_TRUE(views::PressButton(views::FindToolBar("SCCredListHandler:ToolBar"),
                                   "SCCredListHandler:Refresh"));
    EXPECT_EQ(views::Rows(ListIn(ids)).size(), 2u) << "refreshed, the same IDs";
    EXPECT_TRUE(views::Rows(ListIn(Show(*ChildrenOf(Roaming())[1]))).empty());
    // Removed by the provider: the child retires.
    RC::CredentialProvider::FromContext(engine->Context())
        ->RemoveAccount(engine->Context(), RC::AccountID(*Session().accounts.front()->Id()));
    EXPECT_EQ(ChildrenOf(Roaming()).size(), 1u);
    EXPECT_EQ(console->log.back(), "-") << "the node leaves detached";
}

TEST_F(RoamingLists, TheAccountsListShowsStatesAndActsOnTheSelectedAccount) {
    StartPeer();
    QvkHandler::InstallWorkflowDialogs();
    ASSERT_EQ(roamingtest::AddRoamingAccount(engine->Context(), peer->Url(), "alice", peer->Password(), "Work"), 2u);
    ASSERT_EQ(roamingtest::AddRoamingAccount(engine->Context(), peer->Url(), "bob", "bob-pass-9", "Second"), 2u);
    RC::RCPAccount& second = *Session().accounts.front();
    ASSERT_EQ(HxUtil::ToString(second.GetFriendlyName()), "Second");
    second.Logout();
    RC::RCPAccount& third = Unstored("", "http://127.0.0.1:1/third");
    console = std::make_unique<TestConsole>();
    Panes& p = Show(Roaming());
    EXPECT_EQ(views::ColumnTitles(ListIn(p)),
              (std::vector<std::string>{Text("IDS_SC_RC_NameCol"), Text("IDS_SC_RC_HostCol"),
                                        Text("IDS_SC_RC_AuthStatusCol")}));
    const std::string in = Text("IDS_SC_RC_AuthStatusLoggedIn"), out = Text("IDS_SC_RC_AuthStatusNotLoggedIn");
    const std::string u = peer->Url();
    EXPECT_EQ(Rows(p), (std::vector<std::string>{"Second|" + u + "|" + out, "Work|" + u + "|" + in,
                                                 Text("IDS_SC_RC_NameColEmpty") + "|http://127.0.0.1:1/third|" + out}));
    EXPECT_EQ(third.GetStatus(), HxPKI::kLoggedOut);
    views::SelectRows(ListIn(p), {1});
    EXPECT_EQ(Enabled(), "1111111") << "state 0: Log out enabled";
    views::SelectRows(ListIn(p), {0});
    EXPECT_EQ(Enabled(), "1111101") << "not logged in: Log out disabled";
    views::SelectRows(ListIn(p), {});
    EXPECT_EQ(Enabled(), "1010001");

    // Log out the one logged in; log in the other through its PLAIN page, which knows the user,
    // with a wrong password and then the right one.
    views::SelectRows(ListIn(p), {1});
    EXPECT_TRUE(Press("Logout"));
    EXPECT_EQ(Rows(p)[1], "Work|" + u + "|" + out);
    views::SelectRows(ListIn(p), {0});
    ui::Script login;
    login.Dialog("Log In")
        .Type(ItemRef::Code("pswd"), "bob-pass-wrong")
        .Press(ItemRef::Id(1))
        .Type(ItemRef::Code("pswd"), "bob-pass-9")
        .Press(ItemRef::Id(1));
    login.Alert("The user name or the password is wrong");
    ui::SetScript(login);
    const size_t logins = peer->Count("SASLRequest");
    EXPECT_TRUE(Press("Login"));
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(second.GetStatus(), HxPKI::kLoggedIn);
    EXPECT_GE(peer->Count("SASLRequest"), logins + 2) << "the refused password and the right one";
    EXPECT_EQ(Rows(p)[0], "Second|" + u + "|" + in);
    EXPECT_TRUE(Press("Refresh"));
    EXPECT_TRUE(Press("Add"));
    EXPECT_EQ(wizards, std::vector<std::string>{"|"});
    EXPECT_NE(tarv::testing::Shell("grep -raq bob-pass '" + std::string(getenv("TARVIX_HOME")) + "'").status, 0)
        << "no typed password in the profile";

    // Removing: no question, the row goes with the account and the stored record with it.
    const size_t alerts = ui::Alerts().size();
    views::SelectRows(ListIn(p), {1});
    EXPECT_TRUE(Press("Remove"));
    EXPECT_EQ(Session().accounts.size(), 2u);
    EXPECT_EQ(Rows(p).size(), 2u);
    EXPECT_EQ(ui::Alerts().size(), alerts);
    EXPECT_EQ(console->log.back(), "-");
    const std::string listing = tarv::testing::Shell(std::string(TARVIX_PROGRAM) +
                                                     " prefs get Security QvkHandler RCV2").out;
    EXPECT_EQ(listing.find("FriendlyName (text) Work"), std::string::npos) << listing;
    EXPECT_NE(listing.find("FriendlyName (text) Second"), std::string::npos) << listing;
}

// The list asks the servers when it is made; a server that no longer answers leaves its
// account listed as it was.
TEST_F(RoamingLists, AnAccountWhoseServerIsGoneIsListedAllTheSame) {
    StartPeer();
    ASSERT_EQ(roamingtest::AddRoamingAccount(engine->Context(), peer->Url(), "alice", peer->Password(), "Work"), 2u);
    const std::string u = peer->Url();
    peer.reset();
    console = std::make_unique<TestConsole>();
    Panes& p = Show(Roaming());
    EXPECT_EQ(Rows(p), std::vector<std::string>{"Work|" + u + "|" + Text("IDS_SC_RC_AuthStatusLoggedIn")});
    EXPECT_EQ(Failures(), "");
}

// Add runs the provider's add-account wizard; the account it stores reaches the list and the
// category through the provider's event.  A closed wizard adds nothing.
TEST_F(RoamingLists, AddRunsTheAddAccountWizardAndTheNewAccountArrivesByItsEvent) {
    StartPeer();
    QvkHandler::InstallWorkflowDialogs();
    RoamingListServices().addAccountWizard = nullptr;
    console = std::make_unique<TestConsole>();
    Panes& p = Show(Roaming());
    EXPECT_TRUE(Rows(p).empty());
    ui::SetScript(ui::Script().Dialog("#20142").Press(ItemRef::Code("wzCN")));
    EXPECT_TRUE(Press("Add"));
    EXPECT_EQ(Failures(), "");
    EXPECT_TRUE(Rows(p).empty());
    ui::SetScript(ui::Script()
                      .Dialog("#20142")
                      .Type(ItemRef::Code("url "), peer->Url())
                      .Type(ItemRef::Code("name"), "Added")
                      .Press(ItemRef::Code("wzNX"))
                      .Type(ItemRef::Code("user"), "alice")
                      .Type(ItemRef::Code("pswd"), peer->Password())
                      .Press(ItemRef::Code("wzNX"))
                      .Press(ItemRef::Code("wzNX")));
    EXPECT_TRUE(Press("Add"));
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(Rows(p), std::vector<std::string>{"Added|" + peer->Url() + "|" + Text("IDS_SC_RC_AuthStatusLoggedIn")});
    EXPECT_EQ(Keys(ChildrenOf(Roaming())), std::vector<std::string>{peer->Url()});
    EXPECT_EQ(console->log.back(), "+Roaming Credentials/" + peer->Url());
}

// Import asks for an FDF of server settings, starting in the import folder, and hands the one
// chosen to the host's import; a cancelled choice imports nothing.
TEST_F(RoamingLists, ImportHandsTheChosenServerSettingsToTheHost) {
    const std::string folder = std::string(getenv("TARVIX_HOME")) + "/imports";
    std::filesystem::create_directories(folder);
    CQvkHandlerPrefs().PutPathName("RizOre:ImportPath", CHxPathName(folder.c_str(), false));
    // An FDF of no server (someone else's): the host opens it and nothing is imported.
    const std::string fdf = folder + "/server.fdf";
    std::filesystem::copy_file(ENGINE_TESTDATA "/fdf/not-ours.fdf", fdf);
    console = std::make_unique<TestConsole>();
    Show(Roaming());
    const std::string title = Text("IDS_IMPORT_SERVER_INFO");
    ui::SetScript(ui::Script().File(title).CancelFile());
    EXPECT_TRUE(Press("Import"));
    EXPECT_TRUE(ui::FDFImports().empty());
    ui::SetScript(ui::Script().File(title).Choose(fdf));
    EXPECT_TRUE(Press("Import"));
    EXPECT_EQ(Failures(), "");
    ASSERT_EQ(ui::FileDialogs().size(), 2u);
    EXPECT_EQ(ui::FileDialogs()[1].folder, folder);
    ASSERT_EQ(ui::FileDialogs()[1].filters.size(), 1u);
    EXPECT_EQ(ui::FileDialogs()[1].filters[0].second, std::vector<std::string>{"fdf"});
    ASSERT_EQ(ui::FDFImports().size(), 1u);
    EXPECT_EQ(ui::FDFImports()[0].path, fdf);
    EXPECT_EQ(ui::FDFImports()[0].title, title);
}

TEST_F(RoamingLists, TheExportWritesTheAccountsSettingsWithANewIdentifierEachTime) {
    Unstored("", "http://127.0.0.1:1/path?x=1");
    console = std::make_unique<TestConsole>();
    Panes& p = Show(Roaming());
    views::SelectRows(ListIn(p), {0});
    EXPECT_TRUE(Press("Export"));
    EXPECT_TRUE(Press("Export"));
    EXPECT_EQ(Failures(), "");
    ASSERT_EQ(exported.size(), 2u);
    EXPECT_EQ(exported[0].content, " (http://127.0.0.1:1/path?x=1)\r");
    EXPECT_EQ(formats, (std::vector<bool>{false, true, true, false}));
    const std::regex id("qvkline:tqrvConfig:(.+):([0-9A-F]{8})");
    std::smatch first, second;
    ASSERT_TRUE(std::regex_match(exported[0].identifier, first, id)) << exported[0].identifier;
    ASSERT_TRUE(std::regex_match(exported[1].identifier, second, id));
    EXPECT_NE(first[2].str(), second[2].str()) << "a new random part";
    CHxCab entry = exported[0].data.GetCab("0");
    CHxText name = entry.GetText("Name");
    EXPECT_EQ(ToUtf8(name), "");
    CHxCab attr = entry.GetCab("Attr");
    CHxText url = attr.GetText("URL");
    EXPECT_EQ(ToUtf8(url), "http://127.0.0.1:1/path?x=1");
    EXPECT_EQ(entry.GetAtom("Type", 0), CHxText("DirSettings", TextEncoding::PDFText).ToAtom());
    EXPECT_EQ(entry.GetAtom("SubType", 0),
              CHxText("Orvane.Tqrv.v0", TextEncoding::PDFText).ToAtom());
}

} // namespace
