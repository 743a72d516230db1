// The roaming accounts in the test console over a recording double of the roaming provider:
// the category's children follow the accounts, the accounts list shows names, hosts and login
// states, its buttons log in and out, remove, refresh and export, and the export client
// writes the account's server settings with a new identifier every time.
#include "ConsoleTestSupport.h"

#include "UiTexts.h"

#include <regex>
#include <set>

using namespace consoletest;
namespace views = tarv::host::ui::views;
namespace ui = tarv::host::ui;
using ui::ItemRef;

namespace {

struct Account : RC::IServerAccount {
    Account(std::string name, std::string url, uint32_t state)
        : name(std::move(name)), url(std::move(url)), state(state) {}
    std::string GetName() override { return name; }
    std::string GetServerURL() override { return url; }
    void RefreshCredentials(int32_t value) override { refreshes.push_back(value); }
    uint32_t GetLoginState() override { return state; }
    uint32_t Logout() override { return state = HxPKI::kLoggedOut; }
    uint32_t PrepareLogin(bool) override { return state; }
    uint32_t LoginWithPassword(const HxUtil::IConstText& password) override {
        if (uitext::Utf8(password) == "right") state = HxPKI::kLoggedIn;
        return state;
    }
    std::string name, url;
    uint32_t state;
    std::vector<int32_t> refreshes;
};

// The roaming provider as a recording double: its accounts, its observers, what it was asked.
struct Provider : RC::IRoamingProvider {
    void Refresh(int32_t value) override { refreshes.push_back(value); }
    std::vector<RC::IServerAccount*> Accounts() override {
        std::vector<RC::IServerAccount*> out;
        for (auto& a : accounts)
            out.push_back(a.get());
        return out;
    }
    void RemoveAccount(size_t position) override {
        std::unique_ptr<Account> gone = std::move(accounts.at(position));
        accounts.erase(accounts.begin() + static_cast<std::ptrdiff_t>(position));
        for (RC::IServerAccountObserver* o : std::vector<RC::IServerAccountObserver*>(observers))
            o->accountRemoved(*gone);
        removed.push_back(std::move(gone));
    }
    void AddObserver(RC::IServerAccountObserver* o) override { observers.push_back(o); }
    void RemoveObserver(RC::IServerAccountObserver* o) override {
        observers.erase(std::remove(observers.begin(), observers.end(), o), observers.end());
    }
    RC::IServerAccount* AccountOf(const HxPKI::Credential&) override { return nullptr; }
    Account& Add(const std::string& name, const std::string& url, uint32_t state) {
        accounts.push_back(std::make_unique<Account>(name, url, state));
        for (RC::IServerAccountObserver* o : observers)
            o->accountAdded(*accounts.back());
        return *accounts.back();
    }
    std::vector<std::unique_ptr<Account>> accounts, removed;
    std::vector<RC::IServerAccountObserver*> observers;
    std::vector<int32_t> refreshes;
};

constexpr const char* kBar = "RCListHandler:ToolBar";
const std::vector<std::string> kButtons = {"Add", "Remove", "Import", "Export",
                                           "Login", "Logout", "Refresh"};

class RoamingLists : public ConsoleLists {
protected:
    void SetUp() override {
        ConsoleLists::SetUp();
        RoamingListServices().provider = &provider;
        RoamingListServices().exportWizard = [this](const RCExportClient& c) {
            exported.push_back({c.getContentText(), c.getFDFIdentifier(), c.writeFDFData()});
            formats = {c.supportsExportFormat(3), c.supportsExportFormat(4),
                       c.supportsExportFormat(5), c.supportsExportFormat(6)};
        };
        RoamingListServices().addAccountWizard = [this](const std::string& n, const std::string& u) {
            wizards.push_back(n + "|" + u);
        };
    }
    void TearDown() override {
        ConsoleLists::TearDown();
        RoamingListServices() = RoamingServices();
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
    Provider provider;
    std::vector<Exported> exported;
    std::vector<bool> formats;
    std::vector<std::string> wizards;
};

TEST_F(RoamingLists, TheCategoryHasOneChildPerAccountAndFollowsThem) {
    provider.Add("Work", "https://sign.example/", HxPKI::kLoggedOut);
    console = std::make_unique<TestConsole>();
    EXPECT_EQ(Keys(ChildrenOf(Roaming())), std::vector<std::string>{"Workhttps://sign.example/"});
    EXPECT_EQ(Title(*ChildrenOf(Roaming())[0]), "Work");
    provider.Add("", "https://other.example/", HxPKI::kLoggedIn);
    ASSERT_EQ(ChildrenOf(Roaming()).size(), 2u);
    EXPECT_EQ(Title(*ChildrenOf(Roaming())[1]), Text("IDS_SC_RC_NameColEmpty"));
    EXPECT_EQ(console->log.back(), "+Roaming Credentials/https://other.example/");
    // An account's list: no IDs of the double, its note, Add enabled.
    Panes& ids = Show(*ChildrenOf(Roaming())[0]);
    EXPECT_TRUE(views::Rows(ListIn(ids)).empty());
    EXPECT_NE(ShownPage(ids).find(Text("IDS_SC_RCNote")), std::string::npos);
    EXPECT_TRUE(views::PressButton(views::FindToolBar("SCCredListHandler:ToolBar"),
                                   "SCCredListHandler:Refresh"));
    EXPECT_EQ(provider.accounts[0]->refreshes, std::vector<int32_t>{0});
}

TEST_F(RoamingLists, TheAccountsListShowsStatesAndActsOnTheSelectedAccount) {
    provider.Add("", "https://a.example/", HxPKI::kLoggedIn);
    provider.Add("Second", "https://b.example/", HxPKI::kLoggedInAuthorized);
    provider.Add("Third", "https://c.example/", HxPKI::kNeedsPassword);
    console = std::make_unique<TestConsole>();
    Panes& p = Show(Roaming());
    EXPECT_EQ(provider.refreshes, std::vector<int32_t>{0}) << "asked once when the list is made";
    EXPECT_EQ(views::ColumnTitles(ListIn(p)),
              (std::vector<std::string>{Text("IDS_SC_RC_NameCol"), Text("IDS_SC_RC_HostCol"),
                                        Text("IDS_SC_RC_AuthStatusCol")}));
    const std::string in = Text("IDS_SC_RC_AuthStatusLoggedIn");
    EXPECT_EQ(Rows(p), (std::vector<std::string>{
                           Text("IDS_SC_RC_NameColEmpty") + "|https://a.example/|" + in,
                           "Second|https://b.example/|" + in,
                           "Third|https://c.example/|" + Text("IDS_SC_RC_AuthStatusInProgress")}));
    EXPECT_EQ(Enabled(), "1111111") << "state 0: Log out enabled";
    views::SelectRows(ListIn(p), {1});
    EXPECT_EQ(Enabled(), "1111101") << "state 1 reads as logged in, yet Log out is disabled";
    views::SelectRows(ListIn(p), {});
    EXPECT_EQ(Enabled(), "1010001");

    // Log out the first; log in the third with the password dialog, wrong then right.
    views::SelectRows(ListIn(p), {0});
    EXPECT_TRUE(Press("Logout"));
    EXPECT_EQ(Rows(p)[0], Text("IDS_SC_RC_NameColEmpty") + "|https://a.example/|" +
                              Text("IDS_SC_RC_AuthStatusNotLoggedIn"));
    views::SelectRows(ListIn(p), {2});
    const std::string title = Text("IDS_SC_RC_PasswordTitle");
    ui::SetScript(ui::Script()
                      .Dialog(title)
                      .Type(ItemRef::Code("cpwd"), "wrong")
                      .Press(ItemRef::Default())
                      .Dialog(title)
                      .Type(ItemRef::Code("cpwd"), "right")
                      .Press(ItemRef::Default()));
    EXPECT_TRUE(Press("Login"));
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(provider.accounts[2]->state, HxPKI::kLoggedIn);
    EXPECT_EQ(provider.refreshes, (std::vector<int32_t>{0, 0}));
    EXPECT_TRUE(Press("Refresh"));
    EXPECT_EQ(provider.refreshes.back(), 1);
    EXPECT_TRUE(Press("Add"));
    EXPECT_EQ(wizards, std::vector<std::string>{"|"});

    // Removing: no question, the row goes with the account.
    const size_t alerts = ui::Alerts().size();
    views::SelectRows(ListIn(p), {1});
    EXPECT_TRUE(Press("Remove"));
    EXPECT_EQ(provider.accounts.size(), 2u);
    EXPECT_EQ(Rows(p).size(), 2u);
    EXPECT_EQ(ui::Alerts().size(), alerts);
    EXPECT_EQ(console->log.back(), "-");
}

TEST_F(RoamingLists, TheExportWritesTheAccountsSettingsWithANewIdentifierEachTime) {
    provider.Add("", "https://sign.example/path?x=1", HxPKI::kLoggedOut);
    console = std::make_unique<TestConsole>();
    Panes& p = Show(Roaming());
    views::SelectRows(ListIn(p), {0});
    EXPECT_TRUE(Press("Export"));
    EXPECT_TRUE(Press("Export"));
    EXPECT_EQ(Failures(), "");
    ASSERT_EQ(exported.size(), 2u);
    EXPECT_EQ(exported[0].content, " (https://sign.example/path?x=1)\r");
    EXPECT_EQ(formats, (std::vector<bool>{false, true, true, false}));
    const std::regex id("qvkline:tqrvConfig:(.+):([0-9A-F]{8})");
    std::smatch first, second;
    ASSERT_TRUE(std::regex_match(exported[0].identifier, first, id)) << exported[0].identifier;
    ASSERT_TRUE(std::regex_match(exported[1].identifier, second, id));
    EXPECT_NE(first[2].str(), second[2].str()) << "a new random part";
    CHxCab entry = exported[0].data.GetCab("0");
    CHxText name = entry.GetText("Name");
    EXPECT_EQ(uitext::Utf8(name), "");
    name.Detach();
    CHxCab attr = entry.GetCab("Attr");
    CHxText url = attr.GetText("URL");
    EXPECT_EQ(uitext::Utf8(url), "https://sign.example/path?x=1");
    url.Detach();
    attr.Detach();
    EXPECT_EQ(entry.GetAtom("Type", 0), CHxText("DirSettings", 0).ToAtom());
    EXPECT_EQ(entry.GetAtom("SubType", 0), CHxText("Orvane.Tqrv.v0", 0).ToAtom());
    entry.Detach();
}

} // namespace
