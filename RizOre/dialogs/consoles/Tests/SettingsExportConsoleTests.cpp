// The export console over the test profile: the chosen groups read from the preferences, the
// empty message without a window, and the export through the console's tool button into a
// settings document whose page, attachment and XML the independent tools check.
#include "Consoles/SettingsExportConsole.h"
#include "Consoles/SettingsExportDialogs.h"

#include "ConsoleTestSupport.h"

#include "HostTestUser.h"
#include "RevocationPKI.h"
#include "Settings/MemorySecPolicyStore.h"

#include <RizOre/State/CRizOreGlobal.h>
#include <RizOre/Settings/ExportProtection.h>
#include <RizOre/Settings/SettingsStore.h>
#include <RizOre/Settings/SettingsDocuments.h>
#include <RizOre/SigDict/SigningWorkflow.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace {

namespace ui = tarv::host::ui;
namespace windows = tarv::host::ui::windows;

std::string gSaved;  // where the double saved the document
int gCertified = 0;  // how often it was asked
bool gSettingsDoc = false; // whether the document was known as a settings export then

// Stands in for the certifyAndSave service: it writes the document straight to gSaved and returns
// 1, after which the console goes on to its success message. gSaved must be set before this runs,
// which SetUp does for each test.
int32_t SaveInstead(TarvPDDoc doc) {
    ++gCertified;
    // Asked while the document is still open, because after the export the test has only the saved
    // file to look at.
    gSettingsDoc = IsSecuritySettingsDocument(doc);
    CPDDoc d(doc);
    CHxPathName path(gSaved.c_str(), false);
    d.Save(path, kTarvPDSaveFull);
    return 1;
}

class SettingsExportConsoleTest : public consoletest::ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        gSaved = Path("exported.pdf");
        gCertified = 0;
        // The setter returns the table it replaces, so swapping in an empty one and putting the
        // old one back at once is a way to read the current services without changing them.
        old = SetExportProtectionServices({});
        SetExportProtectionServices(old);
        InstallExportProtectionDialog();
        // Read a second time, after the dialog's installation, so that whatever it put into the
        // table is kept and only certifyAndSave differs. This call leaves an empty table behind
        // until the next setter call fills it.
        ExportProtectionServices s = SetExportProtectionServices({});
        s.certifyAndSave = &SaveInstead;
        SetExportProtectionServices(s);
    }
    void TearDown() override {
        // The table is global, so without this a later test would still reach SaveInstead and its
        // file path.
        SetExportProtectionServices(old);
        ConsoleTest::TearDown();
    }
    // Returns what the command prints. The appended redirection binds to the last command of a
    // pipe or list only: in "a; echo $?" it covers echo, and the error output of a stays out of
    // the result.
    static std::string Run(const std::string& command) {
        return tarv::testing::RunShell(command + " 2>&1");
    }

    // The services as they were before SetUp changed anything.
    ExportProtectionServices old;
};

// One box is ticked, so OK is enabled and the category dialog succeeds; the message comes because
// the ticked group holds nothing in this profile. That differs from having no box ticked, where OK
// cannot be pressed at all.
TEST_F(SettingsExportConsoleTest, AnExportOfNothingShowsTheMessageAndNoWindow) {
    ui::SetScript(ui::ParseScript("dialog \"CRtkExportSecSettings\"\n  press 'dAll'\n"
                                  "  tick 'AuUS'\n  press 1\n"
                                  "alert \"No security settings were selected\"\n  press 1\n"));
    RunSecuritySettingsExport();
    EXPECT_EQ(failures, "");
    // An answer left over would mean that an expected dialog or alert never came up, so this
    // checks that both appeared.
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    EXPECT_TRUE(windows::Live().empty());
    EXPECT_EQ(gCertified, 0);
}

// Button 2 cancels. The constructor already shows the category dialog, so cancelled() is known
// before run(), and run() still returns true because cancelling does not count as a failure.
TEST_F(SettingsExportConsoleTest, CancellingTheCategoriesEndsSilently) {
    ui::SetScript(ui::ParseScript("dialog \"CRtkExportSecSettings\"\n  press 2\n"));
    SecuritySettingsExportConsole console;
    EXPECT_TRUE(console.cancelled());
    EXPECT_TRUE(console.run());
    EXPECT_EQ(failures, "");
    EXPECT_TRUE(ui::Alerts().empty());
}

TEST_F(SettingsExportConsoleTest, TheToolButtonWritesTheChosenGroupsIntoASettingsDocument) {
    // The profile gets the servers and validation settings of the store's fixtures.
    for (const char* name : {"servers.xml", "validation.xml"}) {
        std::ifstream in(std::string(SIGTEST_DATA) + "/../Settings/testdata/" + name);
        // The empty braces make the end iterator, so the whole file is read unchanged, white space
        // included.
        const std::string xml((std::istreambuf_iterator<char>(in)), {});
        // Apply has to come before the console is constructed, because the constructor reads the
        // chosen groups from the preferences. A fresh store for each file keeps the two merges
        // apart; they meet only in the profile.
        CSecuritySettingsStore store;
        ASSERT_TRUE(store.Merge(xml, 255)) << name;
        store.Apply();
    }
    // The answers are listed in the order the program asks: the category dialog in the
    // constructor, then the window, the protection dialog, the warning about 'none' and the
    // success message, all during run(). The script must therefore be set before the console
    // exists.
    ui::SetScript(ui::ParseScript(
        "dialog \"CRtkExportSecSettings\"\n  press 'dAll'\n  tick 'SerC'\n  tick 'SigV'\n"
        "  press 1\n"
        "window \"SecuritySettingsExportConsole\"\n  snapshot\n"
        "  tool \"Qvkline:ExportDMBNewToolBar\" \"Qvkline:ExportSettings\"\n"
        "dialog \"CRtkEncryptSecSettings\"\n  tick 'none'\n  press 1\n"
        "alert \"will not be encrypted\"\n  press 1\n"
        "alert \"were exported\"\n  press 1\n"));
    SecuritySettingsExportConsole console;
    ASSERT_FALSE(console.cancelled());
    ASSERT_TRUE(console.settings().isSet());
    console.run();
    EXPECT_EQ(failures, "");
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    EXPECT_EQ(gCertified, 1);
    EXPECT_TRUE(gSettingsDoc) << "the certification is seeded with level 2";
    EXPECT_TRUE(windows::Live().empty());
    // The success message comes in the one-button alert of icon kind 3.
    ASSERT_FALSE(ui::Alerts().empty());
    // The warning about the missing encryption is an alert too and comes first, so the success
    // message is the last one in the list.
    EXPECT_NE(ui::Alerts().back().message.find("were exported"), std::string::npos);
    EXPECT_EQ(ui::Alerts().back().icon, 3);
    // The one page is a square of 99 by 99 points. The expected text includes the column spacing
    // of pdfinfo's output, so it has to match blank for blank.
    const std::string box = Run("pdfinfo -box " + gSaved + " | grep MediaBox");
    EXPECT_NE(box.find("0.00     0.00    99.00    99.00"), std::string::npos) << box;
    EXPECT_NE(Run("pdfinfo " + gSaved).find("Pages:           1"), std::string::npos);
    // The output of the check is thrown away and only its exit status is compared; qpdf returns 0
    // only when it found neither errors nor warnings.
    EXPECT_EQ(Run("qpdf --check " + gSaved + " >/dev/null; echo $?"), "0\n");
    // Each listed line has the form "name -> object", and sed cuts it at the arrow. Comparing the
    // whole output, not a part of it, also proves that there is just one attachment.
    EXPECT_EQ(Run("qpdf --list-attachments " + gSaved + " | sed 's/ ->.*//'"),
              "SecuritySettings.xml\n");
    const std::string xml = Path("settings.xml");
    // Run's appended redirection follows the one to the file, so qpdf's error messages would land
    // in the file as well and make the xmllint check after it fail.
    Run("qpdf --show-attachment=SecuritySettings.xml " + gSaved + " >" + xml);
    EXPECT_EQ(Run("xmllint --noout " + xml + "; echo $?"), "0\n");
    const std::string text = Run("cat " + xml);
    EXPECT_NE(text.find("<SecuritySettings"), std::string::npos) << text;
    EXPECT_NE(text.find("<TimeStampServers>"), std::string::npos) << text;
    EXPECT_NE(text.find("http://a.example/"), std::string::npos) << text;
    // Only the chosen groups: no trusted identities, no digital IDs.
    EXPECT_EQ(text.find("TrustedIdentities"), std::string::npos) << text;
    EXPECT_EQ(text.find("DigitalIDFiles"), std::string::npos) << text;
}

// The tree holds each category with the sub-categories whose sections hold something, and
// every handler lists an item per set section or list entry, the sub-categories' items also
// with their parent.
TEST_F(SettingsExportConsoleTest, TheTreeHoldsTheSubCategoriesAndAnItemPerEntry) {
    struct Case {
        const char* file;
        const char* box;
        // Extra steps for the window, placed before its close; an empty string adds none.
        const char* select;
        // The handler names in the order shown, each followed by a blank, which is why the
        // expected text ends in one.
        const char* tree;
    } cases[] = {
        {"servers.xml", "SerC", "  select \"Time-Stamp Server\"\n",
         "ServerConnections SolvaneServers TimestampServers "},
        // Digital-ID settings without files: no empty files node.
        {"digitalids.xml", "DgID", "", "DigitalIDSettings DigitalIDAttribute "},
    };
    // The profile is not reset between the cases, so the second runs with the servers of the first
    // still there. They stay out of its tree because only the 'DgID' box is ticked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The fixture's record of script failures would otherwise carry an earlier case's entries
        // into this one.
        failures.clear();
        std::ifstream in(std::string(SIGTEST_DATA) + "/../Settings/testdata/" + c.file);
        const std::string xml((std::istreambuf_iterator<char>(in)), {});
        CSecuritySettingsStore store;
        ASSERT_TRUE(store.Merge(xml, 255));
        store.Apply();
        ui::SetScript(ui::ParseScript(
            std::string("dialog \"CRtkExportSecSettings\"\n  press 'dAll'\n  tick '") + c.box +
            "'\n  press 1\nwindow \"SecuritySettingsExportConsole\"\n" + c.select + "  close\n"));
        SecuritySettingsExportConsole console;
        ASSERT_FALSE(console.cancelled());
        console.run();
        EXPECT_EQ(failures, "");
        EXPECT_TRUE(ui::UnusedAnswers().empty());
        std::string tree;
        std::map<std::string, long> count;
        // The handlers are read after run() has returned and the window has closed, so the console
        // has to be still in scope here.
        for (SecuritySettingsHandler* h : console.shownHandlers()) {
            tree += h->name + " ";
            count[h->name] = std::distance(h->itemsBegin(), h->itemsEnd());
            // Only sub-categories have a parent, and an empty one is left out of the tree, so each
            // one shown must have at least one item.
            if (h->parent) {
                EXPECT_GT(count[h->name], 0) << h->name;
            }
        }
        EXPECT_EQ(tree, c.tree);
        // Looked up with count() because operator[] would add an entry of zero; the block thus
        // runs only for the case with servers.
        if (count.count("TimestampServers")) {
            // The default time-stamp server and its two servers.
            EXPECT_EQ(count["TimestampServers"], 3);
            EXPECT_GT(count["SolvaneServers"], 0);
            // A parent lists its sub-categories' items as well: with 3 time-stamp items and, say,
            // 2 of the other kind, it must list 5.
            EXPECT_EQ(count["ServerConnections"],
                      count["SolvaneServers"] + count["TimestampServers"]);
        }
    }
}

TEST_F(SettingsExportConsoleTest, PasswordAndCertificateProtectionGoThroughTemporaryPolicies) {
    std::ifstream in(std::string(SIGTEST_DATA) + "/../Settings/testdata/servers.xml");
    const std::string xml((std::istreambuf_iterator<char>(in)), {});
    CSecuritySettingsStore servers;
    ASSERT_TRUE(servers.Merge(xml, 255));
    servers.Apply();
    struct Case {
        const char* radio;
        const char* name;
        int32_t category;
    } cases[] = {{"opt1", "PasswordEncryptForExportSecuritySettings", 2},
                 {"opt2", "CertificateEncryptForExportSecuritySettings", 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.radio);
        // A new store for each case starts with no calls and no policies, so both cases see their
        // policy created as SP1.
        MemorySecPolicyStore store;
        ISecPolicyStore* before = SetSecPolicyStore(&store);
        failures.clear();
        gCertified = 0;
        // No answer for the "will not be encrypted" alert is listed, since either protection skips
        // that warning.
        ui::SetScript(ui::ParseScript(
            std::string("dialog \"CRtkExportSecSettings\"\n  press 'dAll'\n  tick 'SerC'\n"
                        "  press 1\n"
                        "window \"SecuritySettingsExportConsole\"\n"
                        "  tool \"Qvkline:ExportDMBNewToolBar\" \"Qvkline:ExportSettings\"\n"
                        "dialog \"CRtkEncryptSecSettings\"\n  tick '") +
            k.radio + "'\n  press 1\nalert \"were exported\"\n  press 1\n"));
        RunSecuritySettingsExport();
        // The global pointer refers to a local store, so it must be put back before the end of
        // this pass. It is done ahead of the checks because a failed ASSERT leaves the test at
        // once.
        SetSecPolicyStore(before);
        EXPECT_EQ(failures, "");
        EXPECT_TRUE(ui::UnusedAnswers().empty());
        EXPECT_EQ(gCertified, 1);
        // The full list is compared, so the policy must be created, applied and deleted in this
        // order, with no other call to the store.
        EXPECT_EQ(store.calls, (std::vector<std::string>{"create SP1", "apply SP1 ui", "delete SP1"}));
        // An ASSERT, because the lines below index the first element.
        ASSERT_EQ(store.applied.size(), 1u);
        CHxText name = store.applied[0].GetText("SP_Name");
        int32_t n = 0;
        // The text is built from pointer and length, so it does not rely on a terminating zero.
        const char* bytes = name.GetBytesRef(&n, TextEncoding::Viewer8Bit);
        EXPECT_EQ(std::string(bytes, static_cast<size_t>(n)), k.name);
        // The defaults passed here and for the category differ from the expected values, so a
        // missing key fails the check instead of passing unnoticed.
        EXPECT_TRUE(store.applied[0].GetBool("SP_IsTemporary", false));
        EXPECT_EQ(store.applied[0].GetInt("SP_Category", 0), k.category);
        EXPECT_TRUE(store.policies.empty()); // the temporary policy is gone again
    }
}

} // namespace
