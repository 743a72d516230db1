// The import console over settings documents made from the settings store's fixtures: a
// trusted certifier installs without asking, an untrusted one after two questions (a No to
// either installs nothing), a document without settings shows the message and no window, the
// tree starts with the summary, the tool bar's buttons are reused, and the IDs a file carries
// are never installed with the settings.
#include "Consoles/SettingsImportConsole.h"

#include "ConsoleTestSupport.h"

#include "HostTestCore.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"

#include <CUtil.h>
#include <RizOre/Settings/CabSecuritySettings.h>
#include <RizOre/Settings/SettingsStore.h>
#include <RizOre/Settings/XMLSettings.h>
#include <RizOre/Settings/SettingsDocuments.h>

#include <fstream>

namespace {

namespace ui = tarv::host::ui;
namespace views = tarv::host::ui::views;
namespace windows = tarv::host::ui::windows;

// Reads the file whole. One that does not open gives an empty string and no error, so the callers
// check the merge that follows.
std::string Fixture(const char* name) {
    std::ifstream in(std::string(SIGTEST_DATA) + "/../Settings/testdata/" + name);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// What the preferences hold, as the settings file of every group.
std::string ProfileSettings() {
    // 255 sets all eight group bits, the same mask the category dialog gives with every box
    // ticked. The preferences are loaded into one settings object and merged into the XML one,
    // which can be written out, so two results can be compared as plain strings.
    CabSecuritySettings prefs(255);
    prefs.loadFromPreferences();
    XMLSecuritySettings file(255, "SecuritySettings");
    file.mergeFrom(prefs);
    std::string xml;
    WriteXMLDocument(file, xml);
    return xml;
}

class SettingsImportConsoleTest : public consoletest::ConsoleTest {
protected:
    // A settings file of the fixture, saved and opened again.
    CPDDoc SettingsFile(const char* fixture) {
        CSecuritySettingsStore store;
        // EXPECT is used and not ASSERT, which googletest allows only in functions returning void.
        EXPECT_TRUE(store.Merge(Fixture(fixture), 255));
        CPDDoc made = CreateSettingsDocument(store.merged());
        EXPECT_FALSE(made.IsEmpty());
        // The name follows from the fixture's, so a second call with the same fixture in one test
        // writes to the same path again.
        const std::string path = Path(std::string(fixture) + ".pdf");
        made.Save(CHxPathName(path.c_str(), false), kTarvPDSaveFull);
        // Closed before it is opened again, so the console gets what was really written to the
        // file and not the document still in memory.
        made.Close();
        return Open(path);
    }
    // The part each import shares: take a snapshot and press the import button. What is passed in
    // follows as blocks of its own, so it has to begin with its own "alert" or "dialog" line.
    static std::string Script(const std::string& answers) {
        return "window \"SecuritySettingsImportConsole\"\n  snapshot\n"
               "  tool \"Qvkline:ImportDMBNewToolBar\" \"Qvkline:ImportSettings\"\n" + answers;
    }

};

TEST_F(SettingsImportConsoleTest, ATrustedCertifierInstallsWithoutAsking) {
    CPDDoc doc = SettingsFile("servers.xml");
    // The certifier's standing is set on the reopened document before the console is made; the two
    // questions about trust then do not come up.
    tarv::host::sig::SetCertificationValid(doc.Doc(), true);
    ui::SetScript(ui::ParseScript(Script("alert \"were installed\"\n  press 1\n")));
    SecuritySettingsImportConsole console(doc);
    // The state after construction is 1 when the document holds settings that are not installed
    // yet, 0 when it holds none, and it becomes 2 once they are installed.
    ASSERT_EQ(console.loadState(), 1);
    console.run();
    // The tree started with the summary.
    ASSERT_FALSE(console.shownHandlers().empty());
    EXPECT_NE(dynamic_cast<SummaryHandler*>(console.shownHandlers().front()), nullptr);
    EXPECT_EQ(failures, "");
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    EXPECT_EQ(console.loadState(), 2);
    // The server address comes from the fixture, so finding it in the preferences shows that the
    // settings really arrived there and not only that the state changed.
    EXPECT_NE(ProfileSettings().find("http://a.example/"), std::string::npos);
    EXPECT_TRUE(windows::Live().empty());
    // The success message comes in the one-button alert of icon kind 3.
    ASSERT_FALSE(ui::Alerts().empty());
    EXPECT_NE(ui::Alerts().back().message.find("were installed"), std::string::npos);
    EXPECT_EQ(ui::Alerts().back().icon, 3);
}

// Button 1 is Yes and 2 is No. A No to the first question ends the matter, so that script has no
// second alert, and after either No the state stays at 1.
TEST_F(SettingsImportConsoleTest, AnUntrustedCertifierAsksTwiceAndANoInstallsNothing) {
    struct Case {
        const char* answers;
        int32_t state;
    } cases[] = {
        {"alert \"is not trusted\"\n  press 1\nalert \"install the settings anyway\"\n  press 1\n"
         "alert \"were installed\"\n  press 1\n",
         2},
        {"alert \"is not trusted\"\n  press 2\n", 1},
        {"alert \"is not trusted\"\n  press 1\nalert \"install the settings anyway\"\n  press 2\n",
         1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answers);
        failures.clear();
        // Taken anew for each case, because the first one installs its settings and so changes the
        // profile.
        const std::string before = ProfileSettings();
        // SetCertificationValid is not called here, which leaves the certifier untrusted and
        // brings up the questions.
        CPDDoc doc = SettingsFile("servers.xml");
        ui::SetScript(ui::ParseScript(Script(k.answers)));
        SecuritySettingsImportConsole console(doc);
        console.run();
        EXPECT_EQ(failures, "");
        EXPECT_TRUE(ui::UnusedAnswers().empty());
        EXPECT_EQ(console.loadState(), k.state);
        // Only a refused import must leave the preferences exactly as they were; the accepted one
        // is expected to write to them.
        if (k.state == 1) {
            EXPECT_EQ(ProfileSettings(), before);
        }
    }
}

TEST_F(SettingsImportConsoleTest, ADocumentWithoutSettingsShowsTheMessageAndNoWindow) {
    // An ordinary form document, which has no settings attached. The state is 0 as soon as the
    // console is constructed, before run() is called.
    CPDDoc doc = Open(Copy("form.pdf", "plain.pdf"));
    ui::SetScript(ui::ParseScript("alert \"contains no security settings\"\n  press 1\n"));
    SecuritySettingsImportConsole console(doc);
    EXPECT_EQ(console.loadState(), 0);
    console.run();
    EXPECT_EQ(failures, "");
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    EXPECT_TRUE(windows::Live().empty());
}

TEST_F(SettingsImportConsoleTest, RightToLeftPutsTheTreeOnTheRightWithTheBarAt625) {
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl);
        ui::SetRightToLeft(rtl);
        // Follows each change of the direction, here and at the end of the test, so that the next
        // window is built for the new setting.
        ForgetRightToLeftUI();
        CPDDoc doc = SettingsFile("servers.xml");
        tarv::host::sig::SetCertificationValid(doc.Doc(), true);
        SecuritySettingsImportConsole console(doc);
        // No script is set, since without the modal loop nothing waits for an answer.
        console.createAndShow(); // shown, without its modal loop
        TarvUiWindow w = windows::Find("SecuritySettingsImportConsole");
        // The pane positions are copied out while the window exists and compared after it is
        // destroyed.
        const views::SplitterPanes panes =
            views::PanesOf(views::FindViews(windows::RootOf(w), "splitter").at(0));
        // The window's outer table is made by the table class's second creation entry.
        const TarvView outer = views::ChildrenOf(windows::RootOf(w)).at(0);
        EXPECT_EQ(views::ClassOf(outer), "table");
        EXPECT_EQ(views::Setting(outer, views::kTableProcsTable, TarvViewTable::kCreate2), 0);
        EXPECT_FALSE(views::Setting(outer, views::kTableProcsTable, TarvViewTable::kCreate1));
        // Without a modal loop nothing else closes the window. It has to be gone before the next
        // pass, where Find looks for a window of the same name.
        console.destroyWindow();
        // 175 and 625 add up to 800, so the bar's position from the right in one direction equals
        // that from the left in the other. The horizontal bar stays at 150 either way.
        EXPECT_EQ(panes.vertical, rtl ? 625 : 175);
        EXPECT_EQ(panes.horizontal, 150);
        EXPECT_EQ(panes.sideRight, rtl);
    }
    // The direction is global and would otherwise stay as the last pass left it, right to left.
    ui::SetRightToLeft(false);
    ForgetRightToLeftUI();
}

TEST_F(SettingsImportConsoleTest, TheWindowsTablesPanesAndButtonRowGetTheirLayoutWords) {
    CPDDoc doc = SettingsFile("servers.xml");
    tarv::host::sig::SetCertificationValid(doc.Doc(), true);
    SecuritySettingsImportConsole console(doc);
    console.createAndShow();
    TarvView root = windows::RootOf(windows::Find("SecuritySettingsImportConsole"));
    // at() throws if the window has no child, so a changed layout ends the test instead of reading
    // past the end.
    const TarvView outer = views::ChildrenOf(root).at(0);
    const std::vector<TarvView> rows = views::ChildrenOf(outer);
    // Guards the fixed indexes below, which take the first row as the header and the third as the
    // button row.
    ASSERT_EQ(rows.size(), 3u); // header, splitter, button row
    const TarvView header = rows[0], buttons = rows[2];
    const TarvView toolRow = views::FindViews(header, "table").at(1);
    const TarvView scroll = views::FindViews(root, "scroll").at(0);
    // The settings of the lower pane belong to the view inside the scroll view, not to the scroll
    // view itself.
    const TarvView bottom = views::ContentOf(scroll);
    const TarvView top = views::FindViews(root, "flip").at(0);
    const auto* C = views::kContainerProcsTable;
    const auto* T = views::kTableProcsTable;
    // One expected layout call: the view it was made on, the function table and the entry in it,
    // and the value passed. For example, "buttons top" reads entry 1 of the container table on the
    // button row and expects 20. An entry number means something only together with its table.
    struct Word {
        // Printed with a mismatch, since the numbers alone would not tell which setting is wrong.
        const char* what;
        TarvView view;
        const char* table;
        unsigned entry;
        int32_t value;
    };
    const std::vector<Word> words = {
        {"outer columns", outer, T, 0, 1},       {"outer across", outer, C, 6, 3},
        {"outer down", outer, C, 7, 3},          {"header columns", header, T, 0, 3},
        {"header across", header, C, 6, 3},      {"header down", header, C, 7, 2},
        {"header spacing", header, C, 15, 1},    {"header grows", header, C, 18, 1},
        {"tool row columns", toolRow, T, 0, 2},  {"tool row across", toolRow, C, 6, 1},
        {"tool row down", toolRow, C, 7, 2},     {"tool row spacing", toolRow, C, 15, 1},
        {"top pane across", top, C, 6, 3},       {"top pane down", top, C, 7, 3},
        {"bottom pane across", bottom, C, 6, 3}, {"bottom pane down", bottom, C, 7, 3},
        {"buttons grow", buttons, C, 18, 1},     {"buttons columns", buttons, T, 0, 1},
        {"buttons spacing", buttons, C, 15, 1},  {"buttons across", buttons, C, 6, 1},
        {"buttons top", buttons, C, 1, 20},      {"buttons left", buttons, C, 2, 20},
        {"buttons bottom", buttons, C, 3, 20},   {"buttons right", buttons, C, 4, 20},
    };
    // EXPECT lets the loop go on, so one run reports every setting that differs.
    for (const Word& w : words)
        EXPECT_EQ(views::Setting(w.view, w.table, w.entry), w.value) << w.what;
    // The header's table is made by the first creation entry with no words.
    EXPECT_EQ(views::Setting(header, T, TarvViewTable::kCreate1), 0);
    console.destroyWindow();
}

TEST_F(SettingsImportConsoleTest, ASecondConsoleReusesTheToolBarsButtons) {
    // The tool bar outlives the first console, so the second finds it with its buttons in place.
    // The failures are not cleared between the passes, and the check after the loop covers both.
    for (int i = 0; i < 2; ++i) {
        CPDDoc doc = SettingsFile("validation.xml");
        tarv::host::sig::SetCertificationValid(doc.Doc(), true);
        ui::SetScript(ui::ParseScript(Script("alert \"were installed\"\n  press 1\n")));
        SecuritySettingsImportConsole console(doc);
        console.run();
    }
    EXPECT_EQ(failures, "");
    // The full list is compared: a second console adding its buttons again would give four names
    // here instead of two.
    EXPECT_EQ(views::ButtonNames(views::FindToolBar("Qvkline:ImportDMBNewToolBar")),
              (std::vector<std::string>{"Qvkline:CertifyProps", "Qvkline:ImportSettings"}));
}

TEST_F(SettingsImportConsoleTest, TheIDsAFileCarriesAreNotInstalledWithItsSettings) {
    CSecuritySettingsStore store;
    ASSERT_TRUE(store.Merge(Fixture("roaming.xml"), 255));
    // Makes sure that the fixture does hold roaming accounts; otherwise their absence from the
    // console's settings below would prove nothing.
    ASSERT_TRUE(store.merged().getRoamingIDsAccounts()->isSet());
    CPDDoc doc = SettingsFile("roaming.xml");
    tarv::host::sig::SetCertificationValid(doc.Doc(), true);
    SecuritySettingsImportConsole console(doc);
    // Checked without run(), because the constructor already takes the IDs out of the settings and
    // keeps only the fact that the file carries some.
    EXPECT_TRUE(console.carriesIDs());
    EXPECT_FALSE(console.settings().getRoamingIDsAccounts()->isSet());
}

// The roaming accounts the ID dialog installs, recorded.
std::vector<std::string> gAccounts;
// Stands in for the service that installs a roaming account. Returning true reports success, which
// is what installedIDs() then counts.
bool RecordAccount(const std::string& name, const std::string& url) {
    gAccounts.push_back(name + "|" + url);
    return true;
}

TEST_F(SettingsImportConsoleTest, TheIDDialogFollowsInstalledSettingsAndAloneChecksTheCertifier) {
    // Only the service for accounts is replaced by the recorder; the other two entries are null,
    // as neither case carries anything but accounts.
    const DigitalIDInstallServices old = SetDigitalIDInstallServices({nullptr, &RecordAccount, nullptr});
    // Both cases need the same two answers, but at different points: with settings the console
    // asks before the ID dialog opens, and with IDs only the dialog opens first and asks after its
    // OK.
    const std::string questions =
        "alert \"is not trusted\"\n  press 1\nalert \"install the settings anyway\"\n  press 1\n";
    const std::string dialog = "dialog \"rtkImportSecuritySettingsDigitalIDs\"\n  press 1\n";
    struct Case {
        const char* name;
        std::string xml, script;
        int32_t state;
    } cases[] = {
        // Settings and IDs: the console's questions, no success message, then the ID dialog,
        // which does not ask again.
        {"settings and IDs", Fixture("roaming.xml"), Script(questions) + dialog, 2},
        // IDs only: no console; the ID dialog asks about the certifier itself.
        {"IDs only",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SecuritySettings><RoamingIDs><Accounts>"
         "<Account><ImportAction>1</ImportAction><Name>Work &amp; play</Name>"
         "<URL>https://127.0.0.1:9/sign</URL></Account></Accounts></RoamingIDs></SecuritySettings>",
         dialog + questions, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        failures.clear();
        gAccounts.clear();
        CSecuritySettingsStore store;
        ASSERT_TRUE(store.Merge(k.xml, 255));
        CPDDoc made = CreateSettingsDocument(store.merged());
        // The expected state serves as part of the name, giving ids-2.pdf and ids-1.pdf; a further
        // case with the same state would write to a path already used.
        const std::string path = Path(std::string("ids-") + std::to_string(k.state) + ".pdf");
        made.Save(CHxPathName(path.c_str(), false), kTarvPDSaveFull);
        made.Close();
        CPDDoc doc = Open(path);
        ui::SetScript(ui::ParseScript(k.script));
        SecuritySettingsImportConsole console(doc);
        console.run();
        EXPECT_EQ(failures, "");
        EXPECT_TRUE(ui::UnusedAnswers().empty());
        // With IDs only, no settings are installed, so the state stays at 1 even though an account
        // was.
        EXPECT_EQ(console.loadState(), k.state);
        EXPECT_EQ(console.installedIDs(), 1);
        // Both cases expect the same account, recorded exactly once. The name is compared after
        // the XML was read, so "&amp;" in the file has become a plain "&".
        EXPECT_EQ(gAccounts, std::vector<std::string>{"Work & play|https://127.0.0.1:9/sign"});
        EXPECT_TRUE(windows::Live().empty());
    }
    // Puts the global services back, so later tests do not record into gAccounts.
    SetDigitalIDInstallServices(old);
}

} // namespace
