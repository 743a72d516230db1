// The digital-ID lists of the settings console, driven through the host's views as the user
// drives them: categories shown in two panes of the test console, rows selected, tool-bar
// buttons and the "MoreOptions" menu pressed, and rows, icons and pages read back.
#include "ConsoleTestSupport.h"

#include "QvkHandler/CertViewer.h"
#include "QvkHandler/CredentialViews.h"

#include "CWyViews.h"
#include "EmptyCredProvider.h"
#include "HostAccess.h"
#include "HostTestUser.h"
#include "UiTexts.h"

#include <list>

#include "HostTestViewer.h"
#include "HostTestForms.h"
#include "ClassicPdf.h"
#include "TestFiles.h"

#include <RizOreDialogs/DialogUtils.h>

#include <fstream>
#include <optional>

#include <HxCrypt/Certificates/CertParty.h>
#include <RizOre/State/CRizOreGlobal.h>

using namespace consoletest;
namespace views = tarv::host::ui::views;
namespace ui = tarv::host::ui;

namespace {

// The bar is looked up in the host by this name, not through a pane. With several lists shown, a
// test activates the category it means again before it uses the buttons.
constexpr const char* kBar = "SCCredListHandler:ToolBar";
// The order matters: Enabled() writes one digit per entry, and the bar's own button order is
// compared with it. "100110" therefore reads as Add, Export and Refresh enabled.
const std::vector<std::string> kButtons = {"Add", "Options", "CertDetails", "Export", "Refresh",
                                           "Remove"};

// Base setup attaches the "user" and "policy" files and makes the engine; the console is then
// built over them. A test shows a category in a pair of panes, acts through the bar helpers below,
// and reads rows, icons and pages back from the host's views.
class CredentialLists : public ConsoleLists {
protected:
    void SetUp() override {
        ConsoleLists::SetUp();
        // Clears the viewer's record, so that a test can count the certificates it opened from
        // zero.
        ForgetShownCertificates();
        // Made last because its constructor runs the category factories at once, and those need
        // the engine that the base setup has installed.
        console = std::make_unique<TestConsole>();
    }

    // The first category the factories give, the list of all IDs. Its child 1 holds the attached
    // files and child 2 is the key store; a missing one makes at() throw.
    SCCategoryHandler& Branch() { return *console->top.at(0); }
    // The vector is a temporary, but it holds pointers to handlers that the tree keeps, so the
    // reference outlives it.
    SCCategoryHandler& Child(size_t i) { return *ChildrenOf(Branch()).at(i); }

    // "name|issuer|...|icon of the Name column" per row.
    static std::vector<std::string> Rows(const Panes& p) {
        std::vector<std::string> out;
        for (const views::RowCells& row : views::Rows(ListIn(p))) {
            std::string line;
            for (const std::string& t : row.texts)
                line += t + "|";
            // With four columns a line has the four texts, each followed by a bar, and then the
            // icon, which is empty for an ID that is no default and has no alert.
            out.push_back(line + row.icons.at(0));
        }
        return out;
    }
    static TarvToolBar Bar() { return views::FindToolBar(kBar); }
    // One digit per button in tool-bar order: 1 enabled, 0 not.
    static std::string Enabled() {
        std::string out;
        for (const std::string& b : kButtons)
            out += views::ButtonEnabled(Bar(), "SCCredListHandler:" + b) ? '1' : '0';
        return out;
    }
    static bool Press(const std::string& button) {
        return views::PressButton(Bar(), "SCCredListHandler:" + button);
    }
    // Opens Options and chooses the item.
    static bool Choose(const std::string& item) {
        // The menu is opened first, as a user would have to. The answer is false for an item that
        // is not shown, such as encryption for the policy ID.
        views::OpenButtonMenu(Bar(), "SCCredListHandler:Options");
        return views::PressMenuItem("SCCredListHandler:" + item);
    }
    // Reads the state without opening the menu. A hidden item is still found here, with its shown
    // flag off; a name that is not in the menu at all fails the test and gives a default state, so
    // the test runs on.
    static views::MenuItemShown ItemState(const std::string& item) {
        for (const views::MenuItemShown& i : views::MenuItems("MoreOptions"))
            if (i.name == "SCCredListHandler:" + item) return i;
        ADD_FAILURE() << "no item " << item;
        return {};
    }
    // The whole page is built, not just its text, because the tests compare it for equality with
    // what the details pane shows.
    static std::string Note(const char* key) {
        return "<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
               "charset=utf-8\"></head><body>" +
               Text(key) + "</body></html>";
    }
    // The names in the Name column, in list order.
    static std::vector<std::string> Names(const Panes& p) {
        std::vector<std::string> out;
        for (const views::RowCells& row : views::Rows(ListIn(p)))
            out.push_back(row.texts.at(0));
        return out;
    }

};

// Checks the frame from the outside in: the table holding bar and list, the buttons, the
// drop-down, the columns and last the rows of the two attached files.
TEST_F(CredentialLists, TheListOfAllIDsHasItsFrameToolBarMenuAndColumns) {
    Panes& p = Show(Branch());
    const std::vector<TarvView> tables = views::FindViews(p.list, "table");
    // Exactly one table, since the checks below read the first one.
    ASSERT_EQ(tables.size(), 1u);
    for (unsigned entry : {6u, 7u})
        EXPECT_EQ(views::Setting(tables[0], views::kContainerProcsTable, entry), 3) << entry;
    for (unsigned entry : {18u, 19u})
        EXPECT_EQ(views::Setting(tables[0], views::kContainerProcsTable, entry), 1) << entry;
    std::vector<std::string> classes;
    for (TarvView child : views::ChildrenOf(tables[0]))
        classes.push_back(views::ClassOf(child));
    // The order of the children counts: the tool bar comes before the list.
    EXPECT_EQ(classes, (std::vector<std::string>{"toolbar", "list"}));
    EXPECT_TRUE(views::IsShown(tables[0]));

    ASSERT_NE(Bar(), nullptr);
    std::vector<std::string> names;
    for (const std::string& b : kButtons)
        names.push_back("SCCredListHandler:" + b);
    EXPECT_EQ(views::ButtonNames(Bar()), names);
    // Labels are given as string keys and looked up, so the test holds in whatever language the
    // strings are; icon names are compared literally.
    const struct {
        const char *button, *label, *icon;
    } buttons[] = {
        {"Add", "IDS_SC_AddCred_Button", "A_AddID_Lg_N.png"},
        {"Options", "IDS_SC_Options_Button", "A_Edit_Lg_N.png"},
        {"CertDetails", "IDS_SC_CertDetails_Button", "A_ViewCertificate_Lg_N.png"},
        {"Export", "IDS_SC_ExportCred_Button", "A_ExportCertificate_Lg_N.png"},
        {"Refresh", "IDS_SC_Refresh_Button", "A_RefreshPolicies_Lg_N.png"},
        {"Remove", "IDS_SC_RemoveCred_Button", "A_Delete_Lg_N.png"},
    };
    for (const auto& b : buttons) {
        const std::string name = std::string("SCCredListHandler:") + b.button;
        EXPECT_EQ(views::ButtonLabel(Bar(), name), Text(b.label)) << name;
        EXPECT_EQ(views::ButtonIcon(Bar(), name), b.icon) << name;
    }
    // The button names its menu, and this name is what the item checks below and ItemState() look
    // up.
    EXPECT_EQ(views::ButtonMenu(Bar(), "SCCredListHandler:Options"), "MoreOptions");
    EXPECT_EQ(views::MenuExtension("MoreOptions"), gExtensionID);
    const struct {
        const char *item, *label, *icon;
    } items[] = {
        {"DefaultForSigning", "IDS_SC_Default_Signing", "A_Sign_Sm_N.png"},
        {"DefaultForCertifying", "IDS_SC_Default_Certifying", "A_BlueSeal_Sm_N.png"},
        {"DefaultForEncryption", "IDS_SC_Default_Encryption", "A_Secure_Sm_N.png"},
        {"ChooseAttributeCerts", "IDS_SC_ChooseAttributeCerts", ""},
        {"Personalize", "IDS_SC_Personalize", "A_SetPersonalInfo_Lg_N.png"},
    };
    const std::vector<views::MenuItemShown> shown = views::MenuItems("MoreOptions");
    // Stops on a differing count, because the loop below indexes the expected items by the
    // position of the shown ones.
    ASSERT_EQ(shown.size(), std::size(items));
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].name, std::string("SCCredListHandler:") + items[i].item);
        EXPECT_EQ(shown[i].label, Text(items[i].label)) << shown[i].name;
        EXPECT_EQ(shown[i].icon, items[i].icon) << shown[i].name;
    }

    // Four columns for the list of all IDs; a list tied to one kind of storage, like the key
    // store's, leaves out the Storage column.
    EXPECT_EQ(views::ColumnTitles(ListIn(p)),
              (std::vector<std::string>{Text("IDS_CredMCLV_Name"), Text("IDS_CredMCLV_Issuer"),
                                        Text("IDS_CredMCLV_Storage"),
                                        Text("IDS_CredMCLV_Expires")}));
    const std::vector<views::RowCells> rows = views::Rows(ListIn(p));
    ASSERT_EQ(rows.size(), 2u);
    for (const views::RowCells& row : rows) {
        EXPECT_EQ(row.texts.at(1), "Engine Test Root");
        EXPECT_EQ(row.texts.at(2), Text("IDS_CredMCLV_Storage_File"));
        EXPECT_FALSE(row.texts.at(3).empty());
        // Starts at 1 because column 0 is where the icons for defaults and alerts go.
        for (size_t c = 1; c < row.icons.size(); ++c)
            EXPECT_EQ(row.icons[c], "") << "icons only in the Name column";
    }
    // The first row is selected, and its property page is the details pane.
    EXPECT_EQ(views::SelectedRows(ListIn(p)), (std::vector<size_t>{0}));
    EXPECT_NE(ShownPage(p).find(rows[0].texts[0]), std::string::npos) << ShownPage(p);
    EXPECT_EQ(Failures(), "");
}

// The picture of the panes shows the tool bar's states and, while it is open, the drop-down
// with its items' marks.
TEST_F(CredentialLists, PicturesShowTheToolsAndTheOpenMenuWithTheirStates) {
    Panes& p = Show(Branch());
    // The policy ID suits both checks: it can become the signing default, which gives a marked
    // item, and it cannot encrypt, which gives a hidden one.
    views::SelectRowByText(ListIn(p), "Engine Policy User");
    EXPECT_TRUE(Choose("DefaultForSigning"));
    std::string svg = views::Picture(p.list);
    EXPECT_NE(svg.find("data-name=\"SCCredListHandler:Options\" data-enabled=\"1\" "
                       "data-menu=\"MoreOptions\""),
              std::string::npos)
        << svg;
    // Choosing an item closes the drop-down, so the picture taken after Choose() has no menu in
    // it.
    EXPECT_EQ(svg.find("class=\"menu\""), std::string::npos) << "closed";
    // Opened without a choice this time, so that it is still open when the next picture is drawn.
    views::OpenButtonMenu(Bar(), "SCCredListHandler:Options");
    svg = views::Picture(p.list);
    EXPECT_NE(svg.find("data-name=\"SCCredListHandler:DefaultForSigning\" data-enabled=\"1\" "
                       "data-marked=\"1\""),
              std::string::npos)
        << svg;
    EXPECT_EQ(svg.find("SCCredListHandler:DefaultForEncryption"), std::string::npos)
        << "the policy ID cannot encrypt: the item is not shown";
    // Pressing the item again closes the menu and also clears the default set above, since the ID
    // already holds it.
    views::PressMenuItem("SCCredListHandler:DefaultForSigning");
    views::SelectRows(ListIn(p), {});
    svg = views::Picture(p.list);
    EXPECT_NE(svg.find("data-name=\"SCCredListHandler:Remove\" data-enabled=\"0\""),
              std::string::npos);
    // A text that matches no row throws, so a misspelt name in another test ends it instead of
    // leaving the earlier selection in place.
    EXPECT_THROW(views::SelectRowByText(ListIn(p), "Nobody"), std::invalid_argument);
}

// Goes through one, two and no selected rows. Digits follow the order of kButtons, and the details
// pane changes from a property page to the note once there is no single row to describe.
TEST_F(CredentialLists, EnabledStatesFollowTheSelection) {
    Panes& p = Show(Branch());
    // Showing the list has already selected the first row, so all six buttons are enabled without
    // a selection made here.
    EXPECT_EQ(Enabled(), "111111") << "one valid row";
    views::SelectRows(ListIn(p), {0, 1});
    EXPECT_EQ(Enabled(), "100110") << "two rows: Export alone of the row actions";
    EXPECT_EQ(ShownPage(p), Note("IDS_SC_DigitalIDNote"));
    views::SelectRows(ListIn(p), {});
    // With nothing selected, Add and Refresh remain, the two that need no row.
    EXPECT_EQ(Enabled(), "100010");
    EXPECT_EQ(ShownPage(p), Note("IDS_SC_DigitalIDNote"));
    EXPECT_EQ(ItemState("ChooseAttributeCerts").enabled, false);
    EXPECT_EQ(ItemState("Personalize").enabled, false);
    views::SelectRows(ListIn(p), {1});
    EXPECT_TRUE(ItemState("Personalize").enabled);
    // The policy ID can sign, so the item is offered; it has no mark because no default has been
    // chosen yet.
    EXPECT_TRUE(ItemState("DefaultForSigning").shown);
    EXPECT_FALSE(ItemState("DefaultForSigning").marked);
}

TEST_F(CredentialLists, AListThatAcceptsNoIDShowsItsNoteWithAddAndRefreshOnly) {
    Panes& p = Show(Child(2)); // the key store: no IDs here
    EXPECT_TRUE(Rows(p).empty());
    // With no rows there is nothing for the list to select by itself, which is why the note
    // appears and the row buttons are off.
    EXPECT_TRUE(views::SelectedRows(ListIn(p)).empty());
    EXPECT_EQ(views::ColumnTitles(ListIn(p)).size(), 3u) << "no Storage column";
    EXPECT_EQ(ShownPage(p), Note("IDS_SC_KeychainDigitalIDNote"));
    EXPECT_EQ(Enabled(), "100010");
    // Refresh runs under the busy cursor.
    const unsigned busy = tarv::host::view::BusyCursorStarts();
    EXPECT_TRUE(Press("Refresh"));
    // Exactly one start, and the cursor off again afterwards, shows that the refresh began and
    // ended its busy state in a pair.
    EXPECT_EQ(tarv::host::view::BusyCursorStarts(), busy + 1);
    EXPECT_FALSE(tarv::host::view::BusyCursorOn());
}

// In the engine's calls below, use 0 goes with signing, 1 with encryption and 2 with certifying. A
// use has one default at most: choosing it on another ID moves it, and choosing it on its holder
// clears it.
TEST_F(CredentialLists, TheDefaultForSigningMovesAndClears) {
    Panes& p = Show(Branch());
    // The order is asserted because the rest of the test picks rows by index: 0 is the user ID, 1
    // the policy ID.
    ASSERT_EQ(Names(p), (std::vector<std::string>{"Engine Test User", "Engine Policy User"}));
    const HxPKI::Credential user = IDOf("user"), policy = IDOf("policy");
    // Reads the rows afresh at each call, so it gives the icon after the latest choice and not one
    // kept from before.
    const auto icon = [&](size_t row) { return views::Rows(ListIn(p)).at(row).icons.at(0); };
    EXPECT_TRUE(Choose("DefaultForSigning"));
    EXPECT_TRUE(engine->IsDefaultCredential(user, 0));
    EXPECT_TRUE(ItemState("DefaultForSigning").marked);
    EXPECT_EQ(icon(0), "A_Sign_Sm_N.png");
    // On another ID it moves there.
    views::SelectRows(ListIn(p), {1});
    EXPECT_FALSE(ItemState("DefaultForSigning").marked);
    EXPECT_TRUE(Choose("DefaultForSigning"));
    // The user ID loses the use without being touched itself, and its icon goes with it.
    EXPECT_FALSE(engine->IsDefaultCredential(user, 0));
    EXPECT_TRUE(engine->IsDefaultCredential(policy, 0));
    EXPECT_EQ(icon(0), "");
    EXPECT_EQ(icon(1), "A_Sign_Sm_N.png");
    // Signing and certifying: the blue seal.  The policy ID signs only: no encryption item.
    EXPECT_TRUE(Choose("DefaultForCertifying"));
    // The policy ID is the default for signing and certifying now, and the seal takes the place of
    // the signing icon.
    EXPECT_EQ(icon(1), "A_BlueSeal_Sm_N.png");
    EXPECT_FALSE(ItemState("DefaultForEncryption").shown);
    // An item that is not shown cannot be pressed, and the engine's default for encryption stays
    // unset.
    EXPECT_FALSE(Choose("DefaultForEncryption"));
    EXPECT_FALSE(engine->IsDefaultCredential(policy, 1));
    // Encryption alone: the lock; with signing too: the combined icon.
    views::SelectRows(ListIn(p), {0});
    EXPECT_TRUE(Choose("DefaultForEncryption"));
    EXPECT_EQ(icon(0), "A_Secure_Sm_N.png");
    EXPECT_TRUE(Choose("DefaultForSigning"));
    EXPECT_EQ(icon(0), "C_DigitalIDuse_Md_N.png");
    // Signing has just moved to the user ID, yet the seal stays: the icon is the same for
    // certifying with or without signing.
    EXPECT_EQ(icon(1), "A_BlueSeal_Sm_N.png") << "certifying alone is left to the policy ID";
    // On the current default it clears it.
    EXPECT_TRUE(Choose("DefaultForSigning"));
    EXPECT_FALSE(engine->IsDefaultCredential(user, 0));
    // Clearing one use leaves the other: with signing gone, encryption alone brings the lock back
    // in place of the combined icon.
    EXPECT_EQ(icon(0), "A_Secure_Sm_N.png");
    views::SelectRows(ListIn(p), {1});
    EXPECT_TRUE(Choose("DefaultForCertifying"));
    EXPECT_FALSE(engine->IsDefaultCredential(policy, 2));
    EXPECT_EQ(icon(1), "");
    EXPECT_EQ(Failures(), "");
}

// Follows one ID through its life: its file is attached, the ID is announced twice, and the file
// is detached. Lists already made have to keep up without being shown again.
TEST_F(CredentialLists, AnIDAddedElsewhereAddsOneRowToEveryAcceptingList) {
    Panes& all = Show(Branch());
    // The first child of the files category is the "user" file, whose list accepts the IDs of that
    // file alone.
    Panes& userFile = Show(*ChildrenOf(Child(1)).at(0));
    ASSERT_EQ(Rows(userFile).size(), 1u);
    ASSERT_EQ(Rows(all).size(), 2u);
    ASSERT_TRUE(AttachFile("expired"));
    EXPECT_EQ(Rows(all).size(), 3u) << "the hidden list of all IDs follows";
    EXPECT_EQ(Rows(userFile).size(), 1u) << "another file's list does not";
    // A second notification for an equal ID adds nothing.
    HxPKI::NotifyCredentialAdded(IDOf("expired"));
    EXPECT_EQ(Rows(all).size(), 3u);
    // The expired ID: the alert icon, and Options disabled for it.
    Branch().activate(*all.listPane, *all.detailsPane);
    // The new ID was appended after the two from the setup, so it is row 2. Selecting it gives
    // "101111", with the digit for Options off.
    views::SelectRows(ListIn(all), {2});
    EXPECT_EQ(views::Rows(ListIn(all)).at(2).icons.at(0), "A_Alert2_Sm_N.png");
    EXPECT_EQ(Enabled(), "101111");

    // The file detached: its ID leaves the lists, and its own list (made before) is emptied.
    auto& files = dynamic_cast<SCAllFilesCategoryHandler&>(Child(1));
    // The third file after "user" and "policy". The list is shown before the file is detached, so
    // there is a live list that has to be emptied.
    SCCategoryHandler& expiredFile = *files.Children().at(2);
    Panes& own = Show(expiredFile);
    ASSERT_EQ(views::Rows(ListIn(own)).size(), 1u);
    HxPKI::Context& context = engine->Context();
    auto& provider = HxCrypt::FileCredentialProvider::FindProvider(context);
    bool removed = false;
    // Files are matched by path. The loop ends right after the removal, so neither position is
    // used on the changed list.
    for (auto it = provider.FilesBegin(context), end = provider.FilesEnd(context); !(it == end);
         ++it)
        if (HxUtil::EqualText(it->getAccessor()->GetPathText(),
                              HxUtil::CText(ids.Path("expired.p12").c_str()))) {
            removed = provider.RemoveFile(context, it);
            break;
        }
    ASSERT_TRUE(removed);
    EXPECT_EQ(Rows(all).size(), 2u);
    EXPECT_TRUE(views::Rows(ListIn(own)).empty());
    // The category of a detached file is moved to the retired ones and stays alive, so it can
    // still be activated below.
    ASSERT_EQ(files.Retired().size(), 1u);
    // Its category, retired, shows nothing when asked again.
    Panes& retired = Show(*files.Retired().at(0));
    // No list view is made at all for it, which is different from a list without rows.
    EXPECT_TRUE(views::FindViews(retired.list, "list").empty());
    EXPECT_EQ(ShownPage(retired), "");
}

TEST_F(CredentialLists, RemovingAnIDWithoutTheSelfSignedMarkerIsRefused) {
    Panes& p = Show(Branch());
    // The bytes on disk are kept for comparison, since an unchanged row count would not show a
    // file that had been rewritten.
    const std::string before = tarv::testing::ReadFile(ids.Path("user.p12"));
    // The script expects the refusal as the first and only alert, with no question or password
    // dialog before it.
    ui::SetScript(ui::Script().Alert(Text("IDS_ErrOpDeleteNotPermitted")).Button(1));
    // True says that the button took the press, not that an ID was removed.
    EXPECT_TRUE(Press("Remove"));
    EXPECT_EQ(Rows(p).size(), 2u);
    EXPECT_EQ(engine->DigitalIDs().size(), 2u);
    EXPECT_EQ(tarv::testing::ReadFile(ids.Path("user.p12")), before) << "the file is untouched";
    // Stops on an empty list, because back() must not be called on one.
    ASSERT_FALSE(ui::Alerts().empty());
    EXPECT_EQ(ui::Alerts().back().message, Text("IDS_ErrOpDeleteNotPermitted"));
    EXPECT_EQ(Failures(), "");
}

// A self-signed ID carrying the marker extension the system writes into the IDs it makes, in
// a legacy PKCS#12 file made by openssl; attached, then logged out.
TEST_F(CredentialLists, AMarkedIDIsRemovedOnlyOnceItsFileLogsIn) {
    const std::string dir = Path("marked");
    tarv::testing::RunShell("mkdir -p " + tarv::testing::ShellQuote(dir));
    const std::string key = dir + "/id.key", pem = dir + "/id.pem", p12 = dir + "/id.p12";
    // The second command runs only if the first succeeds. The key is written without a passphrase,
    // so the export asks for nothing and the test cannot hang on a prompt.
    tarv::testing::RunShell("openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "
                            "'/CN=Marked Self-Signed' -addext 1.2.840.113583.1.1.10=DER:05:00 -keyout " +
                            key + " -out " + pem + " 2>/dev/null && openssl pkcs12 -export "
                            "-legacy -inkey " + key + " -in " + pem +
                            " -passout pass:marked-pass -out " + p12);
    HxPKI::Context& context = engine->Context();
    auto& files = HxCrypt::FileCredentialProvider::FindProvider(context);
    auto added = files.AddFile(context, new CBinaryFileAccessor(p12.c_str()),
                               HxCrypt::MakeP12PasswordKey(HxUtil::CText("marked-pass")));
    ASSERT_FALSE(added == files.FilesEnd(context));
    // Logged out on purpose: the removal then has to ask for the file's password, which the
    // scripts below answer.
    added->logout();
    Panes& p = Show(Branch());
    const std::vector<std::string> names = Names(p);
    // If the name is missing, find() gives end() and the index equals the size, which the
    // assertion below catches before the row is selected.
    const size_t marked = std::find(names.begin(), names.end(), "Marked Self-Signed") - names.begin();
    ASSERT_LT(marked, names.size());
    views::SelectRows(ListIn(p), {marked});

    // Confirmed, then three wrong passwords: the ID stays.
    ui::Script wrong = ui::Script().Alert(Text("IDS_ConfirmCredRemoval")).Button(1);
    // Three rounds are scripted because the third wrong password ends the asking: the alert
    // follows it instead of a fourth dialog.
    for (int i = 0; i < 3; ++i)
        wrong.Dialog("#20106").Type(ui::ItemRef::Code("cpwd"), "nope").Press(ui::ItemRef::Default());
    wrong.Alert(Text("IDS_SC_AuthFailed_CannotRemove")).Button(1);
    ui::SetScript(wrong);
    EXPECT_TRUE(Press("Remove"));
    EXPECT_EQ(Failures(), "");
    // Both checks are needed: no failure means that nothing unexpected was asked, and no unused
    // answer means that all three dialogs really came.
    EXPECT_TRUE(ui::UnusedAnswers().empty()) << "three password dialogs, then the alert";
    EXPECT_EQ(Names(p).size(), 3u);
    EXPECT_EQ(ui::Alerts().back().message, Text("IDS_SC_AuthFailed_CannotRemove"));
    // Refused at the question: nothing asked after it.
    ui::SetScript(ui::Script().Alert(Text("IDS_ConfirmCredRemoval")).Button(2));
    EXPECT_TRUE(Press("Remove"));
    EXPECT_EQ(Failures(), "");
    // Still three IDs, the two of the setup and the marked one.
    EXPECT_EQ(Names(p).size(), 3u);

    // The right password: the ID leaves the file and the list.
    ui::SetScript(ui::Script()
                      .Alert(Text("IDS_ConfirmCredRemoval"))
                      .Button(1)
                      .Dialog("#20106")
                      .Type(ui::ItemRef::Code("cpwd"), "marked-pass")
                      .Press(ui::ItemRef::Default()));
    EXPECT_TRUE(Press("Remove"));
    EXPECT_EQ(Failures(), "");
    // One password dialog was enough, and its answer was used up.
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    EXPECT_EQ(Names(p), (std::vector<std::string>{"Engine Test User", "Engine Policy User"}));
    // Its only ID gone, the file holds nothing of it any more.
    const tarv::testing::RunResult left = tarv::testing::Shell(
        "openssl pkcs12 -in " + p12 + " -legacy -nokeys -passin pass:marked-pass 2>/dev/null");
    // Reads the file with openssl and not through the engine, so the removal is seen in what was
    // saved and not just in the list.
    EXPECT_EQ(left.out.find("Marked Self-Signed"), std::string::npos) << left.out;
}

// The name given through Personalize goes to the ID's record and is the dialog's name the
// next time; without one the dialog offers the ID's own name.  The Name column keeps the
// common name of the certificate's subject.
TEST_F(CredentialLists, ANameGivenThroughPersonalizeIsStoredWhileTheNameColumnKeepsTheSubject) {
    Panes& p = Show(Branch());
    const char* title = "Personalize Digital ID";
    // This is a full path already, while offered() below takes a bare file name and makes the path
    // itself.
    const std::string first = Path("first-name.txt");
    // The name the dialog offers, left by Cancel.
    const auto offered = [&](const std::string& file) {
        // Dumps the name field to a file and cancels, so looking at the name does not change what
        // is stored.
        ui::SetScript(ui::Script()
                          .Dialog(title)
                          .Dump(ui::ItemRef::Code("name"), Path(file))
                          .Press(ui::ItemRef::Cancel()));
        EXPECT_TRUE(Choose("Personalize"));
        return tarv::testing::ReadFile(Path(file));
    };
    // The dump comes before the typing, so the file has the name the dialog opened with and not
    // "Work ID".
    ui::SetScript(ui::Script()
                      .Dialog(title)
                      .Dump(ui::ItemRef::Code("name"), first)
                      .Type(ui::ItemRef::Code("name"), "Work ID")
                      .Press(ui::ItemRef::Default()));
    EXPECT_TRUE(Choose("Personalize"));
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(tarv::testing::ReadFile(first), "Engine Test User") << "no name given yet";
    EXPECT_EQ(offered("again-name.txt"), "Work ID") << "the name given is offered";
    EXPECT_EQ(Names(p), (std::vector<std::string>{"Engine Test User", "Engine Policy User"}));
    // Reads the stored record directly, past the dialog. A missing record or key gives "", while a
    // missing ID gives "no ID", so a lost ID cannot pass for one without a name.
    const auto given = [&] {
        for (const HxPKI::Credential& id : engine->DigitalIDs()) {
            if (ToUtf8(HxCrypt::getPartyCN(id.GetCertificate(), true)) != "Engine Test User")
                continue;
            CHxCab info = CHxCab::Adopt(GetExtendedCertInfo(id.GetCertificate().getEncoded()));
            return info.IsEmpty() || !info.HasKey("FriendlyName") ? std::string()
                                                                  : ToUtf8(info.GetText("FriendlyName"));
        }
        return std::string("no ID");
    };
    EXPECT_EQ(given(), "Work ID");
    // Reset to the default: the name of its own is gone.
    ui::SetScript(ui::Script()
                      .Dialog(title)
                      .Press(ui::ItemRef::Code("rset"))
                      .Press(ui::ItemRef::Default()));
    EXPECT_TRUE(Choose("Personalize"));
    EXPECT_EQ(Names(p), (std::vector<std::string>{"Engine Test User", "Engine Policy User"}));
    // The dialog hands back an empty name for the default, and the record then has no name of its
    // own.
    EXPECT_EQ(given(), "");
    EXPECT_EQ(offered("reset-name.txt"), "Engine Test User") << "the ID's own name again";
    // Cancel in the attribute-certificate choice leaves the ID's record as it was.
    ui::SetScript(ui::Script().Dialog("Attribute Certificates").Press(ui::ItemRef::Cancel()));
    EXPECT_TRUE(Choose("ChooseAttributeCerts"));
    EXPECT_EQ(Failures(), "");
    EXPECT_TRUE(ui::UnusedAnswers().empty());
}

// Personalize shows the ID's card as the signing dialog finds it: the text card with the ID's
// usage, and the first page of a card file once one is recorded for its certificate.
TEST_F(CredentialLists, PersonalizeShowsTheCardOfTheID) {
    Panes& p = Show(Branch());
    views::SelectRowByText(ListIn(p), "Engine Test User");
    std::optional<HxPKI::Credential> id;
    for (const HxPKI::Credential& each : engine->DigitalIDs())
        if (ToUtf8(HxCrypt::getPartyCN(each.GetCertificate(), true)) == "Engine Test User") id = each;
    // Stays empty if no ID carries the subject, and the test stops before it is dereferenced.
    ASSERT_TRUE(id);
    // The encoded certificate is the key under which the extra record is read and written below.
    const HxUtil::CMemBlob der = id->GetCertificate().getEncoded();
    CHxText usage;
    BuildKeyUsageText(id->GetCertificate(), usage);
    // An empty usage would leave the check on the card's last line with nothing to compare.
    ASSERT_FALSE(ToUtf8(usage).empty());
    // Opens the dialog once and cancels. It returns the texts drawn during that opening and the
    // number of form drawings, both counted from the sizes noted before it.
    const auto shown = [&] {
        const size_t texts = ui::TextDrawings().size();
        const size_t forms = tarv::host::sig::FormDrawings().size();
        ui::SetScript(ui::Script()
                          .Dialog("Personalize Digital ID")
                          .Snapshot()
                          .Press(ui::ItemRef::Cancel()));
        EXPECT_TRUE(Choose("Personalize"));
        EXPECT_EQ(Failures(), "");
        std::vector<std::string> drawn;
        for (size_t k = texts; k < ui::TextDrawings().size(); ++k)
            drawn.push_back(ui::TextDrawings()[k].text);
        return std::make_pair(drawn, tarv::host::sig::FormDrawings().size() - forms);
    };
    // The first opening has no card file recorded, so it gives the text card and no page.
    const auto [texts, noPage] = shown();
    // The card's last line is the usage, as far as the item lets it show.
    ASSERT_FALSE(texts.empty());
    // Needed beside the next check, because an empty line would count as the beginning of any
    // usage text.
    EXPECT_FALSE(texts.back().empty());
    // Finding the line at position 0 makes this a prefix test: the item may cut the usage short,
    // but what it draws must be its beginning.
    EXPECT_EQ(ToUtf8(usage).rfind(texts.back(), 0), 0u) << texts.back();
    EXPECT_EQ(noPage, 0u);

    // Lives to the end of the test, so the card file is still there when the dialog opens it.
    tarv::testing::TempDir folder;
    const std::string card = (folder.Path() / "card.pdf").string();
    // The stream is a temporary, closed at the end of this statement, so the page is completely
    // written before it is read.
    std::ofstream(card, std::ios::binary)
        << tarv::testing::ClassicPdf({"1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n",
                                      "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n",
                                      "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 120] "
                                      ">> endobj\n"});
    // The record is read, given one more key and written back whole, so that other entries in it
    // are kept.
    CHxCab info = CHxCab::Adopt(GetExtendedCertInfo(der));
    info.PutPathName("IdCard", CHxPathName(card.c_str(), false));
    SetExtendedCertInfo(der, info.Handover());
    const size_t erased = ui::Erasures().size();
    const auto [pageTexts, page] = shown();
    // The page replaces the text card: one form drawn and no text.
    EXPECT_EQ(page, 1u);
    EXPECT_TRUE(pageTexts.empty()) << pageTexts.front();
    // The page's port is erased with colour 12 before the page is drawn.
    ASSERT_EQ(ui::Erasures().size(), erased + 1);
    EXPECT_EQ(ui::Erasures().back().colour, 12);
    // The path is taken out again because the folder goes away with the test, and the record would
    // otherwise name a file that no longer exists.
    CHxCab left = CHxCab::Adopt(GetExtendedCertInfo(der));
    left.RemoveKey("IdCard");
    SetExtendedCertInfo(der, left.Handover());
}

// Digital IDs of a provider of the test's own, one per storage type.
struct TypedID : HxPKI::ICredential {
    TypedID(HxUtil::CMemBlob der, std::string type) : der(std::move(der)), type(std::move(type)) {}
    // Logged in from the start, so no list or dialog has to ask for a password for these IDs.
    uint32_t GetLoginState() override { return HxPKI::kLoggedIn; }
    uint32_t Logout() override { return HxPKI::kLoggedOut; }
    uint32_t PrepareLogin(bool) override { return HxPKI::kLoggedIn; }
    HxUtil::CMemBlob GetCertificate() override { return der; }
    // The name is the type, so an ID made with "FILE" is also called "FILE"; the test on the Name
    // column relies on it.
    HxUtil::CText GetName() override { return HxUtil::CText(type.c_str()); }
    HxUtil::CText GetDisplayName() override {
        return HxUtil::CText((display.empty() ? type : display).c_str());
    }
    // The pointer is into the type member and is good as long as the ID lives and its type is not
    // changed.
    const char* GetType() override { return type.c_str(); }
    HxUtil::CText GetLocation() override { return HxUtil::CText(); }
    HxCrypt::CAlgorithmID GetKeyAlgorithm() override { return HxCrypt::CAlgorithmID(); }
    HxUtil::CMemBlob der;
    std::string type;
    std::string display; // the type when empty
};
// Its positions wrap iterators of the vector and dereference twice, through the unique_ptr to the
// ID. The vector must be filled before a position is made, since growing it could leave the
// position dangling.
struct TypedProvider : tarv::testing::EmptyCredProvider {
    using IDs = std::vector<std::unique_ptr<TypedID>>;
    using Position = HxUtil::CSTLIterator<HxPKI::ICredential, IDs::iterator, HxUtil::double_dereference>;
    TypedProvider() : EmptyCredProvider("CredentialListTests_TypedProvider") {}
    bool HasSession(HxUtil::MultiSession&) override { return true; }
    HxPKI::CredPosition CredentialsBegin(HxUtil::MultiSession&) override {
        return HxPKI::CredPosition(new Position(ids.begin()));
    }
    HxPKI::CredPosition CredentialsEnd(HxUtil::MultiSession&) override {
        return HxPKI::CredPosition(new Position(ids.end()));
    }
    IDs ids;
};

// Announces one ID per storage type and reads the Storage column back. Known types get a string
// from the plug-in, and "SMARTCARD-X" comes out as it went in.
TEST_F(CredentialLists, TheStorageColumnNamesEachProviderTypeAndAnUnknownOneAsItIs) {
    Panes& p = Show(Branch());
    const struct {
        const char* type;
        std::string shown;
    } cases[] = {
        {"FILE", Text("IDS_CredMCLV_Storage_File")},
        {"MSCAPI", Text("IDS_CredMCLV_Storage_Win")},
        {"PKCS11", Text("IDS_CredMCLV_Storage_P11")},
        {"RC", Text("IDS_CredMCLV_Storage_Roaming")},
        {"KEYCHAIN", Text("IDS_CredMCLV_Storage_Keychain")},
        {"DONT_KNOW", Text("IDS_UNKNOWN")},
        {"SMARTCARD-X", "SMARTCARD-X"},
    };
    TypedProvider provider;
    provider.ids.reserve(std::size(cases));
    // All seven share one certificate, so their rows can differ by type alone.
    for (const auto& c : cases)
        provider.ids.push_back(std::make_unique<TypedID>(ids.Der("stranger.der"), c.type));
    std::vector<HxPKI::Credential> added;
    for (size_t i = 0; i < provider.ids.size(); ++i) {
        // An ID is built by hand from context, provider and position, then announced, which is how
        // the open list learns of it.
        added.emplace_back(&engine->Context(), &provider,
                           HxPKI::CredPosition(new TypedProvider::Position(provider.ids.begin() +
                                                                           static_cast<std::ptrdiff_t>(i))));
        HxPKI::NotifyCredentialAdded(added.back());
    }
    const std::vector<views::RowCells> rows = views::Rows(ListIn(p));
    // Two rows from the setup and seven new ones make nine; the new ones follow in the order they
    // were announced, so case i is row 2 + i.
    ASSERT_EQ(rows.size(), 2 + std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(rows[2 + i].texts.at(2), cases[i].shown) << cases[i].type;
    // Taken out of the lists while the provider still exists, because the IDs refer to it and it
    // ends with this test.
    for (const HxPKI::Credential& id : added)
        HxPKI::NotifyCredentialRemoved(id);
    EXPECT_EQ(views::Rows(ListIn(p)).size(), 2u);
}

// An ID whose display name differs from its own name: the list shows its subject's common
// name, and accepting the dialog unedited does not store its own name as a given one.
TEST_F(CredentialLists, TheNameColumnIsTheSubjectNotTheDisplayName) {
    Panes& p = Show(Branch());
    TypedProvider provider;
    provider.ids.push_back(std::make_unique<TypedID>(ids.Der("stranger.der"), "FILE"));
    // Gives the ID three different names: "FILE" as its own, this one for display, and the
    // certificate's subject. Whichever the list or the dialog uses can then be told apart.
    provider.ids.back()->display = "Shown Stranger";
    HxPKI::Credential id(&engine->Context(), &provider,
                         HxPKI::CredPosition(new TypedProvider::Position(provider.ids.begin())));
    HxPKI::NotifyCredentialAdded(id);
    const std::string subject = ToUtf8(HxCrypt::getPartyCN(id.GetCertificate(), true));
    views::SelectRowByText(ListIn(p), subject);
    // Accepts the dialog without typing, the case in which an offered default could be stored by
    // mistake.
    ui::SetScript(ui::Script().Dialog("Personalize Digital ID").Press(ui::ItemRef::Default()));
    EXPECT_TRUE(Choose("Personalize"));
    EXPECT_EQ(Failures(), "");
    const std::vector<std::string> names = Names(p);
    EXPECT_EQ(std::count(names.begin(), names.end(), subject), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Shown Stranger"), 0) << "the display name is not the column's";
    CHxCab info = CHxCab::Adopt(GetExtendedCertInfo(id.GetCertificate().getEncoded()));
    // No record, no key or another name all pass; what must not be there is the ID's own name,
    // "FILE".
    EXPECT_TRUE(info.IsEmpty() || !info.HasKey("FriendlyName") ||
                ToUtf8(info.GetText("FriendlyName")) != "FILE")
        << "kept its own name as a given one";
    HxPKI::NotifyCredentialRemoved(id);
}

// The button acts on the row selected when the list opened, the double-click on the policy ID's
// row, so two different certificates must be recorded.
TEST_F(CredentialLists, DetailsAndDoubleClickOpenTheViewer) {
    Panes& p = Show(Branch());
    EXPECT_TRUE(Press("CertDetails"));
    views::DoubleClickRowByText(ListIn(p), "Engine Policy User");
    ASSERT_EQ(ShownCertificates().size(), 2u);
    EXPECT_NE(ShownCertificates()[0], ShownCertificates()[1]);
}

TEST_F(CredentialLists, SelectingANodeTwiceShowsOneList) {
    Panes& p = Show(Branch());
    // The unchecked cast relies on the first category being the list of all IDs. The pointer is
    // kept to see whether the second activation makes a new handler.
    SCCredListHandler* list = static_cast<AllCredentialsCategoryHandler&>(Branch()).ListHandler();
    // Uses the panes that Show() has already filled, as happens when the user clicks the same node
    // again.
    Branch().activate(*p.listPane, *p.detailsPane);
    EXPECT_EQ(static_cast<AllCredentialsCategoryHandler&>(Branch()).ListHandler(), list);
    // An unchanged handler is not enough: the pane itself must not have gained a second list view.
    EXPECT_EQ(views::FindViews(p.list, "list").size(), 1u);
}

} // namespace
