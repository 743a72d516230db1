// The export's category and protection dialogs from the bundle's layouts, worked by the scripted
// user: the mask of the ticked boxes, OK disabled with none, the two buttons, and the warning
// before an unprotected export.
#include "Consoles/SettingsExportDialogs.h"

#include "ConsoleTestSupport.h"

#include "HostTestUser.h"

namespace {

namespace ui = tarv::host::ui;

// Adds nothing to the base fixture; it only gives these tests a suite of their own. No export
// services are replaced, since the dialogs are run directly and nothing is exported.
class SettingsExportDialogs : public consoletest::ConsoleTest {
protected:
};

TEST_F(SettingsExportDialogs, TheMaskIsTheTickedCategories) {
    // The boxes start out all ticked, giving 0xFF. Unticking 'AuUS' and 'SerC' leaves 0x7E, so
    // these two hold the bits 0x01 and 0x80 between them, while 'DgID' alone gives 0x20.
    // Cancelling with button 2 returns false and leaves the mask readable.
    struct Case {
        const char* actions;
        bool ok;
        uint32_t mask;
    } cases[] = {
        {"  press 1\n", true, 0xFF},
        {"  untick 'AuUS'\n  untick 'SerC'\n  press 1\n", true, 0x7E},
        {"  press 'dAll'\n  tick 'DgID'\n  press 1\n", true, 0x20},
        {"  press 'dAll'\n  press 'sAll'\n  press 1\n", true, 0xFF},
        {"  press 2\n", false, 0xFF},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.actions);
        failures.clear();
        ui::SetScript(ui::ParseScript(std::string("dialog \"CRtkExportSecSettings\"\n") + k.actions));
        CRtkExportSecSettings dialog;
        EXPECT_EQ(RunRtkExportSecSettingsDialog(dialog), k.ok);
        EXPECT_EQ(failures, "");
        EXPECT_EQ(dialog.Mask(), k.mask);
    }
}

// Here a script failure is the expected result: the scripted user cannot press the disabled OK and
// records that, and the dialog ends without being accepted.
TEST_F(SettingsExportDialogs, NoBoxTickedDisablesOK) {
    ui::SetScript(ui::ParseScript("dialog \"CRtkExportSecSettings\"\n  press 'dAll'\n  press 1\n"));
    CRtkExportSecSettings dialog;
    EXPECT_FALSE(RunRtkExportSecSettingsDialog(dialog));
    EXPECT_NE(failures.find("item 1 of dialog"), std::string::npos) << failures;
    EXPECT_NE(failures.find("is disabled"), std::string::npos) << failures;
}

// Choice() is 1 when OK is pressed without touching the radio buttons, 2 for 'opt2' and 3 for
// 'none' once the warning is accepted. It is 4 whenever the dialog was not accepted.
TEST_F(SettingsExportDialogs, TheProtectionChoiceAndTheWarningBeforeNone) {
    struct Case {
        const char* script;
        // False hides the 'none' button, so the script's attempt to tick it is recorded as a
        // failure.
        bool offerNone;
        bool ok;
        int32_t choice;
        // Part of the expected failure text; empty means that the script must run through without
        // one.
        const char* failure;
    } cases[] = {
        {"dialog \"CRtkEncryptSecSettings\"\n  press 1\n", true, true, 1, ""},
        {"dialog \"CRtkEncryptSecSettings\"\n  tick 'opt2'\n  press 1\n", true, true, 2, ""},
        {"dialog \"CRtkEncryptSecSettings\"\n  tick 'none'\n  press 1\n"
         "alert \"will not be encrypted\"\n  press 1\n",
         true, true, 3, ""},
        // Declining keeps the dialog: it is still open after its script.
        {"dialog \"CRtkEncryptSecSettings\"\n  tick 'none'\n  press 1\n"
         "alert \"will not be encrypted\"\n  press 2\n",
         true, false, 4, "is still open after its script"},
        {"dialog \"CRtkEncryptSecSettings\"\n  tick 'none'\n", false, false, 4, "is hidden"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.script);
        failures.clear();
        ui::SetScript(ui::ParseScript(k.script));
        CRtkEncryptSecSettings dialog(nullptr, k.offerNone);
        EXPECT_EQ(RunRtkEncryptSecSettingsDialog(dialog), k.ok);
        EXPECT_EQ(dialog.Choice(), k.choice);
        if (*k.failure)
            EXPECT_NE(failures.find(k.failure), std::string::npos) << failures;
        else
            EXPECT_EQ(failures, "");
        EXPECT_TRUE(ui::UnusedAnswers().empty());
    }
}

} // namespace
