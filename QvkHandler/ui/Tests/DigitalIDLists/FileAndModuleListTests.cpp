// The lists of digital-ID files, PKCS#11 modules and a module's tokens in the test console:
// rows and states through the host's views, files attached, logged in and detached, a SoftHSM2
// module loaded twice and removed, and a token's PIN changed through the list and checked
// with pkcs11-tool; IDs imported into a file and into a token through their lists' Add.
#include "ConsoleTestSupport.h"

#include "CWyViews.h"
#include "HostTestUser.h"
#include "UiTexts.h"

#include <list>

using namespace consoletest;
namespace views = tarv::host::ui::views;
namespace ui = tarv::host::ui;
using ui::ItemRef;

namespace {

// Fixture for the list tests. Open() is separate from the setup so that a test can first change
// the engine or add a module, and the helpers turn the host's views into plain strings that can be
// compared whole. Modules added before Open() are already in the tree; those added later have to
// arrive through the lists.
class DeviceLists : public ConsoleLists {
protected:
    void TearDown() override {
        unsetenv("SOFTHSM2_CONF");
        ConsoleLists::TearDown();
    }
    void Open() { console = std::make_unique<TestConsole>(); }
    // Needs Open() first. at() throws on a missing position, so a wrong index ends the test
    // instead of reading past the end. The tests use 1 for the files and 3 for the modules.
    SCCategoryHandler& Child(size_t i) { return *ChildrenOf(*console->top.at(0)).at(i); }

    // Reads the list afresh on each call and returns copies, so a result kept by a test does not
    // follow later changes.
    static std::vector<std::string> Rows(const Panes& p) {
        std::vector<std::string> out;
        for (const views::RowCells& row : views::Rows(ListIn(p))) {
            std::string line;
            // Cells are joined as in "user.p12|folder|status". The bar is added only once the line
            // has text, so empty leading cells leave no bar behind.
            for (const std::string& t : row.texts)
                line += (line.empty() ? "" : "|") + t;
            out.push_back(line);
        }
        return out;
    }
    // Gives one digit per button in the order asked for, not in toolbar order: "101" for three
    // buttons means that the middle one is disabled.
    static std::string Enabled(const char* bar, const std::vector<std::string>& buttons) {
        std::string out;
        for (const std::string& b : buttons)
            out += views::ButtonEnabled(views::FindToolBar(bar), b) ? '1' : '0';
        return out;
    }
    static bool Press(const char* bar, const std::string& button) {
        return views::PressButton(views::FindToolBar(bar), button);
    }
};

constexpr const char* kFileBar = "SCFileListHandler:ToolBar";
// The order is relied on below. Each digit of the file bar's state strings stands for the button
// at that position, and index 3 picks the password policy button for the icon check.
const std::vector<std::string> kFileButtons = {
    "SCFileListHandler:AttachFile",     "SCFileListHandler:DetachFile",
    "SCFileListHandler:ChangePassword", "SCFileListHandler:PasswordPolicy",
    "SCFileListHandler:Login",          "SCFileListHandler:Logout",
    "SCFileListHandler:Refresh"};

TEST_F(DeviceLists, TheFileListLogsFilesInAndOutAndFollowsAttachAndDetach) {
    Open();
    Panes& p = Show(Child(1));
    EXPECT_EQ(views::ButtonNames(views::FindToolBar(kFileBar)), kFileButtons);
    EXPECT_EQ(views::ButtonIcon(views::FindToolBar(kFileBar), kFileButtons[3]), "C_Timeout_Md_N.png");
    EXPECT_EQ(views::ColumnTitles(ListIn(p)),
              (std::vector<std::string>{Text("IDS_SC_FileMCLV_Name"), Text("IDS_SC_FileMCLV_Folder"),
                                        Text("IDS_SC_TokenMCLV_Status")}));
    const std::string folder = ids.Path("");
    const std::string out = Text("IDS_LoggedOut"), in = Text("IDS_LoggedIn");
    // Cuts the trailing separator, for example "/a/b/" to "/a/b", because the folder column shows
    // the path without it.
    const std::string dir = folder.substr(0, folder.size() - 1);
    EXPECT_EQ(Rows(p), (std::vector<std::string>{"user.p12|" + dir + "|" + out,
                                                 "policy.p12|" + dir + "|" + out}));
    // The first row is selected without any action of the test, so the button states and the login
    // below refer to user.p12.
    EXPECT_EQ(views::SelectedRows(ListIn(p)), (std::vector<size_t>{0}));
    EXPECT_EQ(ShownPage(p).find(Text("IDS_SC_DigitalIDFilesNote")) != std::string::npos, true);
    // The file is logged out, so only the sixth button, Logout, is disabled.
    EXPECT_EQ(Enabled(kFileBar, kFileButtons), "1111101");

    // Log in with the password dialog: wrong, then right.
    const osutil::SecretBytes right = Password("user");
    // The answers are set before the button is pressed, because the dialogs open during the press.
    // A wrong password brings the same dialog up again, so the script names it twice.
    ui::SetScript(ui::Script()
                      .Dialog("#20119")
                      .Type(ItemRef::Code("cpwd"), "wrong")
                      .Press(ItemRef::Default())
                      .Dialog("#20119")
                      .Type(ItemRef::Code("cpwd"), std::string(right.begin(), right.end()))
                      .Press(ItemRef::Default()));
    EXPECT_TRUE(Press(kFileBar, "SCFileListHandler:Login"));
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(Rows(p).at(0), "user.p12|" + dir + "|" + in);
    // Compared with the state before, the fifth and sixth digits have changed places: Login is now
    // disabled and Logout enabled.
    EXPECT_EQ(Enabled(kFileBar, kFileButtons), "1111011");
    EXPECT_TRUE(Press(kFileBar, "SCFileListHandler:Logout"));
    EXPECT_EQ(Rows(p).at(0), "user.p12|" + dir + "|" + out);

    // Attaching a file twice adds one row; detaching removes it and its category.
    ASSERT_TRUE(AttachFile("stranger"));
    AttachFile("stranger");
    // Two files from the setup and one new row, although the file was attached twice.
    EXPECT_EQ(Rows(p).size(), 3u);
    // Detach works on the selection. Without this line user.p12 would be detached, as it has been
    // selected from the start.
    views::SelectRows(ListIn(p), {2});
    EXPECT_TRUE(Press(kFileBar, "SCFileListHandler:DetachFile"));
    EXPECT_EQ(Rows(p).size(), 2u);
    // The last log entry is a removal, so the category has left the tree together with the row.
    EXPECT_EQ(console->log.back(), "-");
    EXPECT_EQ(Failures(), "");
}

// The password time-out of a file: unlocked first when logged out; an unchanged value writes
// nothing to the file, a new one is stored and asked with the file's password.
TEST_F(DeviceLists, ThePasswordTimeOutIsWrittenOnlyWhenItChanges) {
    Open();
    Panes& p = Show(Child(1));
    // Everything below depends on this: the dialogs act on the selected row, while the stored
    // value is read from the provider's first file. Both have to be user.p12.
    ASSERT_EQ(views::SelectedRows(ListIn(p)), (std::vector<size_t>{0})) << "user.p12";
    // The whole content is kept, so that any rewrite which changes a byte shows up, not just a
    // changed time-out.
    const std::string before = sigtest::ReadFile(ids.Path("user.p12"));
    const osutil::SecretBytes right = Password("user");
    const std::string password(right.begin(), right.end());
    // The file is still logged out, so the unlock dialog comes before the time-out dialog, which
    // is then accepted as it stands.
    ui::SetScript(ui::Script()
                      .Dialog("#20119")
                      .Type(ItemRef::Code("cpwd"), password)
                      .Press(ItemRef::Default())
                      .Dialog("Password Time-out")
                      .Press(ItemRef::Default()));
    EXPECT_TRUE(Press(kFileBar, "SCFileListHandler:PasswordPolicy"));
    EXPECT_EQ(Failures(), "");
    // An unused answer would mean that one of the two dialogs never came up.
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    // Comparing inside EXPECT_TRUE keeps the binary content of the file out of a failure message.
    EXPECT_TRUE(sigtest::ReadFile(ids.Path("user.p12")) == before) << "unchanged: nothing written";
    HxPKI::Context& context = engine->Context();
    auto& files = HxCrypt::FileCredentialProvider::FindProvider(context);
    const int64_t stored = files.FilesBegin(context)->getPasswordTimeout();

    // Logged in now: the dialog asks for the password before it takes "never ask again".
    ui::SetScript(ui::Script()
                      .Dialog("Password Time-out")
                      .Tick(ItemRef::Code("rad4"))
                      .Type(ItemRef::Code("pwd "), password)
                      .Press(ItemRef::Default()));
    // No unlock dialog is scripted this time, since the first press left the file logged in. The
    // password goes into the time-out dialog itself.
    EXPECT_TRUE(Press(kFileBar, "SCFileListHandler:PasswordPolicy"));
    EXPECT_EQ(Failures(), "");
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    // If the value had been -1 from the start, the next check would hold even if nothing had been
    // stored.
    EXPECT_NE(stored, -1);
    EXPECT_EQ(files.FilesBegin(context)->getPasswordTimeout(), -1);
}

TEST_F(DeviceLists, AnEmptyFileListHasOnlyAttachAndRefresh) {
    // The engine is replaced before the console is opened, so that the tree is built without any
    // file in it.
    NewEngine(false);
    SetHandlerEngine();
    Open();
    Panes& p = Show(Child(1));
    EXPECT_TRUE(Rows(p).empty());
    EXPECT_TRUE(views::SelectedRows(ListIn(p)).empty());
    // With no row there is nothing to act on, so only the first button, AttachFile, and the last,
    // Refresh, stay enabled.
    EXPECT_EQ(Enabled(kFileBar, kFileButtons), "1000001");
}

constexpr const char* kModulesBar = "SCModulesAndTokensListHandler:ToolBar";
constexpr const char* kTokensBar = "SCModuleListHandler:ToolBar";
// This order gives the state strings below their meaning: "1101" is a selected token that is
// logged out, "1011" one that is logged in.
const std::vector<std::string> kTokenButtons = {
    "SCModuleListHandler:ChangePassword", "SCModuleListHandler:Login",
    "SCModuleListHandler:Logout", "SCModuleListHandler:Refresh"};

// The steps build on each other: the module loaded by the first dialog is the one offered again,
// whose token gets the new PIN and which is removed at the end.
TEST_F(DeviceLists, AModuleIsLoadedOnceAndItsTokenGetsANewPINThroughTheList) {
    const std::string module = SoftHsmToken("List Token");
    // With a second token beside it, List Token has to be found by its label, and the PIN change
    // has to reach the selected token.
    SoftHsmToken("Other Token");
    Open();
    // A cast to a reference throws on a wrong type, so no null check is needed here.
    auto& modules = dynamic_cast<SCModulesAndTokensCategoryHandler&>(Child(3));
    Panes& m = Show(modules);
    EXPECT_TRUE(Rows(m).empty());
    EXPECT_EQ(ShownPage(m).find(Text("IDS_SC_P11ModulesNote")) != std::string::npos, true);
    // No module is loaded yet, so Remove is the one button that is disabled.
    EXPECT_EQ(Enabled(kModulesBar, {"SCModulesAndTokensListHandler:Add",
                                    "SCModulesAndTokensListHandler:Remove",
                                    "SCModulesAndTokensListHandler:Refresh"}),
              "101");

    // The path dialog: OK with no path keeps it open; the typed path loads the module.
    ui::SetScript(ui::Script()
                      .Dialog("#20180")
                      .Snapshot()
                      .Press(ItemRef::Default())
                      .Type(ItemRef::Code("path"), module)
                      .Press(ItemRef::Default()));
    // One dialog entry covers both presses of OK. Had the empty path closed the dialog, the path
    // typed next would have had no field to go to.
    EXPECT_TRUE(Press(kModulesBar, "SCModulesAndTokensListHandler:Add"));
    EXPECT_EQ(Failures(), "");
    ASSERT_FALSE(ui::Snapshots().empty());
    // The snapshot is SVG, so the title can be looked for as plain text.
    EXPECT_NE(ui::Snapshots().back().svg.find(Text("IDS_SC_P11ModuleBrowse_Title")),
              std::string::npos);
    ASSERT_EQ(Rows(m).size(), 1u);
    // The bar in front ties the path to a column after the first. The text of the first column is
    // left open.
    EXPECT_NE(Rows(m)[0].find("|" + module), std::string::npos) << Rows(m)[0];
    ASSERT_EQ(ChildrenOf(modules).size(), 1u) << "its category joins the tree";
    EXPECT_EQ(console->log.back(), "+P11DigitalIDs/" + module);
    // The same path again: the alert, and nothing else.
    ui::SetScript(ui::Script()
                      .Dialog(Text("IDS_SC_P11ModuleBrowse_Title"))
                      .Type(ItemRef::Code("path"), module)
                      .Press(ItemRef::Default())
                      .Alert(Text("IDS_SC_P11ModuleAlreadyLoaded"))
                      .Button(1));
    EXPECT_TRUE(Press(kModulesBar, "SCModulesAndTokensListHandler:Add"));
    // The row count is still one, so the second load was refused and not merely reported.
    EXPECT_EQ(Rows(m).size(), 1u);
    ASSERT_FALSE(ui::Alerts().empty());
    EXPECT_EQ(ui::Alerts().back().message, Text("IDS_SC_P11ModuleAlreadyLoaded"));
    // A cancelled dialog changes nothing, whatever was typed.
    ui::SetScript(ui::Script()
                      .Dialog("#20180")
                      .Type(ItemRef::Code("path"), "/nowhere/module.so")
                      .Press(ItemRef::Cancel()));
    EXPECT_TRUE(Press(kModulesBar, "SCModulesAndTokensListHandler:Add"));
    EXPECT_EQ(Failures(), "");
    // The path from the cancelled dialog must not show up as a row, nor as a failure.
    EXPECT_EQ(Rows(m).size(), 1u);

    // The module's tokens: the initialised one and SoftHSM2's free slot.
    Panes& t = Show(*ChildrenOf(modules).at(0));
    const std::vector<std::string> tokens = Rows(t);
    ASSERT_FALSE(tokens.empty());
    // The size of the list stands for "not found", as it is never a valid index. With three rows
    // it starts at 3 and becomes 1 if the token is in row 1; the assertion after the loop rejects
    // a value that has not changed.
    size_t ours = tokens.size();
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i] == "List Token|" + Text("IDS_LoggedOut")) ours = i;
    ASSERT_LT(ours, tokens.size()) << testing::PrintToString(tokens);
    // Two tokens selected: the note, not a properties table.
    ASSERT_GE(tokens.size(), 2u);
    views::SelectRows(ListIn(t), {0, 1});
    EXPECT_NE(ShownPage(t).find(Text("IDS_SC_P11ModuleNote")), std::string::npos);
    EXPECT_EQ(ShownPage(t).find("<table>"), std::string::npos);
    // Back to a single selection: the button states and the PIN change below apply to this token.
    views::SelectRows(ListIn(t), {ours});
    EXPECT_EQ(Enabled(kTokensBar, kTokenButtons), "1101");
    EXPECT_NE(ShownPage(t).find(">List Token</td>"), std::string::npos);

    // The dialog takes the old PIN, the new one and its repetition, in that order.
    ui::SetScript(ui::Script()
                      .Dialog("#20115")
                      .Type(ItemRef::Code("pold"), "1234")
                      .Type(ItemRef::Code("pnew"), "567890")
                      .Type(ItemRef::Code("pcon"), "567890")
                      .Press(ItemRef::Default()));
    EXPECT_TRUE(Press(kTokensBar, "SCModuleListHandler:ChangePassword"));
    EXPECT_EQ(Failures(), "");
    // Both directions are tried. The new PIN has to log in and the old one has to fail; checking
    // only the new one would not show that the old one was replaced.
    for (const auto& [pin, works] :
         std::vector<std::pair<std::string, bool>>{{"567890", true}, {"1234", false}}) {
        // The tool runs in a process of its own, so it sees what the token has stored and not the
        // login state of the console. Error output is merged in so that a failed check can print
        // it.
        const tarv::testing::RunResult login = tarv::testing::Shell(
            "pkcs11-tool --module " + module + " --token-label 'List Token' --login --pin " + pin +
            " --list-objects 2>&1");
        EXPECT_EQ(login.status == 0, works) << pin << ": " << login.out;
    }

    // Removing the module: its row and its category go at once, without a question.
    const size_t alerts = ui::Alerts().size();
    EXPECT_TRUE(Press(kModulesBar, "SCModulesAndTokensListHandler:Remove"));
    EXPECT_TRUE(Rows(m).empty());
    EXPECT_TRUE(ChildrenOf(modules).empty());
    EXPECT_EQ(console->log.back(), "-" + module);
    // The count is compared with the one from just before the removal, since earlier steps may
    // have left alerts in the list.
    EXPECT_EQ(ui::Alerts().size(), alerts);
    EXPECT_EQ(Failures(), "");
}

// A token holding a digital ID (written with pkcs11-tool) whose key is private: its list is
// empty until the module list logs the token in, then the ID arrives in the token's list,
// hidden, and the list of all IDs names its storage.
TEST_F(DeviceLists, ATokensIDArrivesInItsListOnceTheModuleListLogsTheTokenIn) {
    const std::string module = SoftHsmToken("ID Token");
    const std::string dir = Path("token-id");
    // The folder name goes into shell commands, so it is quoted once here for all of them.
    const std::string q = tarv::testing::ShellQuote(dir);
    // Makes a self-signed certificate in DER and converts its key to unencrypted PKCS#8 DER, so
    // that no step stops to ask for a passphrase.
    tarv::testing::RunShell("mkdir -p " + q + " && cd " + q +
                            " && openssl req -x509 -newkey rsa:2048 -nodes -keyout id.key"
                            " -subj '/CN=Token Holder' -days 30 -outform DER -out id.der 2>/dev/null"
                            " && openssl pkcs8 -topk8 -nocrypt -in id.key -outform DER -out id.p8");
    // Certificate and key are written under the same --id, which is how PKCS#11 objects are
    // matched into one ID. The output is discarded, so a failed write shows up only when the list
    // stays empty after the login.
    for (const char* object : {"id.der --type cert", "id.p8 --type privkey"})
        tarv::testing::RunShell("cd " + q + " && pkcs11-tool --module " + module +
                                " --token-label 'ID Token' --login --pin 1234 --write-object " +
                                object + " --id 01 --label 'Token Holder' >/dev/null 2>&1");
    HxPKI::Context& context = engine->Context();
    // Comes after the objects are written and before the console opens, so the tree starts out
    // with a token that already holds the ID.
    PKCS11::CredentialProvider::FromContext(context).AddModule(context, HxUtil::CText(module.c_str()));
    Open();
    SCCategoryHandler& moduleNode = *ChildrenOf(Child(3)).at(0);
    SCCategoryHandler* tokenNode = nullptr;
    for (SCCategoryHandler* t : ChildrenOf(moduleNode))
        if (Title(*t) == "ID Token") tokenNode = t;
    ASSERT_NE(tokenNode, nullptr);
    // This local name hides the fixture's ids, the digital-ID files, for the rest of the test.
    Panes& ids = Show(*tokenNode);
    EXPECT_TRUE(Rows(ids).empty()) << "nothing listed before the login";
    EXPECT_EQ(ShownPage(ids).find(">Token Holder<"), std::string::npos);

    // Showing the module's list hides the token's list, but its panes stay in use: ids is read
    // again after the login.
    Panes& tokens = Show(moduleNode);
    // Selected by text, because the order of the token's slots is not something the test can rely
    // on.
    views::SelectRowByText(ListIn(tokens), "ID Token");
    EXPECT_EQ(Enabled(kTokensBar, kTokenButtons), "1101");
    ui::SetScript(ui::Script()
                      .Dialog("#20119")
                      .Type(ItemRef::Code("cpwd"), "1234")
                      .Press(ItemRef::Default()));
    EXPECT_TRUE(Press(kTokensBar, "SCModuleListHandler:Login"));
    EXPECT_EQ(Failures(), "");
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    const std::vector<std::string> after = Rows(tokens);
    EXPECT_NE(std::find(after.begin(), after.end(), "ID Token|" + Text("IDS_LoggedIn")), after.end())
        << testing::PrintToString(after);
    EXPECT_EQ(Enabled(kTokensBar, kTokenButtons), "1011");
    // Nothing has refreshed or shown this list since it was seen empty, so the row can only have
    // come from the login.
    ASSERT_EQ(Rows(ids).size(), 1u) << "the hidden token list follows";
    EXPECT_EQ(Rows(ids)[0].rfind("Token Holder|Token Holder|", 0), 0u) << Rows(ids)[0];
    Panes& all = Show(*console->top.at(0));
    // The row may stand anywhere in the list of all IDs, so every row is looked at and one match
    // is enough.
    bool listed = false;
    for (const std::string& row : Rows(all))
        listed = listed || row.rfind("Token Holder|Token Holder|" + Text("IDS_CredMCLV_Storage_P11"), 0) == 0;
    EXPECT_TRUE(listed) << testing::PrintToString(Rows(all));
}

// Add on a file's own list or a token's own list: the file (or token) is unlocked first, then
// the wizard imports the IDs of another file into it.
constexpr const char* kIDBar = "SCCredListHandler:ToolBar";

// Presses Add on the shown ID list: the unlock dialog, then the wizard's import of the file
// from with its password; the wizard's two pictures (the choice of ways, the finish page).
std::vector<std::string> ImportThroughTheWizard(const std::string& unlock, const std::string& from,
                                                const std::string& password) {
    ui::Script s;
    s.Dialog("#20119").Type(ItemRef::Code("cpwd"), unlock).Press(ItemRef::Default());
    // The wizard needs three presses of wzNX: from the choice of ways to the file page, from there
    // to the finish page, and a last one to finish. The snapshots are taken on the first and the
    // last of these pages.
    s.Dialog("#20142")
        .Snapshot()
        .Tick(ItemRef::Code("rad1"))
        .Press(ItemRef::Code("wzNX"))
        .Type(ItemRef::Code("path"), from)
        .Type(ItemRef::Code("pwd_"), password)
        .Press(ItemRef::Code("wzNX"))
        .Snapshot()
        .Press(ItemRef::Code("wzNX"));
    // Both dialogs are in a single script, because one press of Add leads through the unlock and
    // the wizard.
    ui::SetScript(s);
    EXPECT_TRUE(views::PressButton(views::FindToolBar(kIDBar), "SCCredListHandler:Add"));
    EXPECT_TRUE(ui::Failures().empty());
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    std::vector<std::string> shots;
    for (const ui::Snapshot& shot : ui::Snapshots())
        shots.push_back(shot.svg);
    EXPECT_EQ(shots.size(), 2u);
    // An ASSERT cannot be used in a function that returns a value, so a wrong count does not stop
    // the test. Resizing pads the vector with empty strings, and callers can still read shots[0]
    // and shots[1].
    shots.resize(2);
    return shots;
}

TEST_F(DeviceLists, AddOnAFilesListImportsAnotherFilesIDIntoIt) {
    Open();
    SCCategoryHandler& fileNode = *ChildrenOf(Child(1)).at(0);
    // The import writes into this file, and openssl later reads user.p12 by name, so the node has
    // to be that file.
    ASSERT_EQ(Title(fileNode), "user.p12");
    Panes& p = Show(fileNode);
    ASSERT_EQ(Rows(p).size(), 1u);
    const osutil::SecretBytes user = Password("user"), stranger = Password("stranger");
    // Two passwords are involved: the first unlocks the file that receives the ID, the last opens
    // the file the ID comes from.
    const std::vector<std::string> shots =
        ImportThroughTheWizard(std::string(user.begin(), user.end()), ids.Path("stranger.p12"),
                               std::string(stranger.begin(), stranger.end()));
    EXPECT_NE(shots[0].find(Text("IDS_CDW_MainSelectFileToken_Import")), std::string::npos)
        << "the file's own choice of ways";
    EXPECT_NE(shots[1].find("Engine Stranger"), std::string::npos)
        << "the finish page lists the ID found";
    EXPECT_EQ(Rows(p).size(), 2u) << testing::PrintToString(Rows(p));
    // openssl reads both IDs from the file, with the file's own password.
    const std::string info = tarv::testing::RunShell(
        "openssl pkcs12 -info -legacy -nokeys -in " + tarv::testing::ShellQuote(ids.Path("user.p12")) +
        " -passin pass:" + std::string(user.begin(), user.end()) + " 2>/dev/null");
    // The old subject is checked as well as the new one: the import has to add to the file, not
    // replace what it held.
    EXPECT_NE(info.find("CN = Engine Test User"), std::string::npos) << info;
    EXPECT_NE(info.find("CN = Engine Stranger"), std::string::npos) << info;
}

TEST_F(DeviceLists, AddOnATokensListImportsAFilesIDOntoTheToken) {
    const std::string module = SoftHsmToken("Import Token");
    HxPKI::Context& context = engine->Context();
    // Added before Open(), so that the module and its token are found as nodes when the tree is
    // built.
    PKCS11::CredentialProvider::FromContext(context).AddModule(context, HxUtil::CText(module.c_str()));
    Open();
    SCCategoryHandler* tokenNode = nullptr;
    for (SCCategoryHandler* t : ChildrenOf(*ChildrenOf(Child(3)).at(0)))
        if (Title(*t) == "Import Token") tokenNode = t;
    // The lookup by title leaves the pointer null if no token matches, and it is dereferenced
    // next.
    ASSERT_NE(tokenNode, nullptr);
    Panes& p = Show(*tokenNode);
    // The token starts out empty, so the single row expected after the import has to be the
    // imported ID.
    EXPECT_TRUE(Rows(p).empty());
    const osutil::SecretBytes stranger = Password("stranger");
    // For a token the unlock dialog takes its PIN; the last argument is still the password of the
    // source file.
    const std::vector<std::string> shots = ImportThroughTheWizard(
        "1234", ids.Path("stranger.p12"), std::string(stranger.begin(), stranger.end()));
    EXPECT_NE(shots[0].find(Text("IDS_CDW_MainSelectToken_ImportNote")), std::string::npos)
        << "the token's own choice of ways";
    ASSERT_EQ(Rows(p).size(), 1u);
    EXPECT_EQ(Rows(p)[0].rfind("Engine Stranger|", 0), 0u) << Rows(p)[0];
    // pkcs11-tool finds the certificate and its private key on the token.
    const std::string objects = tarv::testing::RunShell(
        "pkcs11-tool --module " + module +
        " --token-label 'Import Token' --login --pin 1234 --list-objects 2>&1");
    // Certificate and private key are separate objects on a token, so each is looked for by
    // itself. Finding only the certificate would mean that the key had not been imported.
    EXPECT_NE(objects.find("Certificate Object"), std::string::npos) << objects;
    EXPECT_NE(objects.find("Private Key Object"), std::string::npos) << objects;
    EXPECT_NE(objects.find("Engine Stranger"), std::string::npos) << objects;
}

} // namespace
