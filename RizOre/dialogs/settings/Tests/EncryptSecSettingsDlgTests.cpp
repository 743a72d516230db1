// The protection choice of an exported settings document under the scripted user: each radio's
// answer, the warning that leaving the document unprotected asks to confirm, "none" hidden when
// not offered, a cancel; and the export's protection running it once installed.
#include "RizOreDialogs/EncryptSecSettingsDlg.h"

#include "DialogTestSupport.h"
#include "StringTable.h"

#include <gtest/gtest.h>

namespace ui = tarv::host::ui;
using ui::ItemRef;

namespace {

std::string Warning() {
    CHxText t(static_cast<uint16_t>(StringTableNumber("IDS_ENCRYPT_SEC_SETTINGS_OPT_NONE_WARNING")));
    int32_t n = 0;
    const char* bytes = t.GetBytesRef(&n, 4);
    return bytes ? std::string(bytes, static_cast<size_t>(n)) : "";
}

class EncryptSecSettings : public dlgtest::DialogTest {
protected:
    // Runs a dialog under the script; whether it was confirmed, and the choice.
    std::pair<bool, int32_t> Run(ui::Script script, bool offerNone = true) {
        ui::SetScript(std::move(script));
        std::unique_ptr<IEncryptSecSettingsDialog> dialog = NewEncryptSecSettingsDialog(nullptr, offerNone);
        const bool confirmed = dialog->Run();
        return {confirmed, dialog->Choice()};
    }
};

TEST_F(EncryptSecSettings, TheChosenProtection) {
    const std::string warning = Warning();
    ASSERT_FALSE(warning.empty());
    struct Case {
        const char* what;
        const char* tick; // nullptr: as it opens
        int warningAnswer; // 0: no warning expected
        bool confirmed;
        int32_t choice;
    } cases[] = {
        {"a password, as it opens", nullptr, 0, true, 1},
        {"certificates", "opt2", 0, true, 2},
        {"none, the warning confirmed", "none", 1, true, 3},
        {"none, the warning declined, then cancelled", "none", 2, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t alerts = ui::Alerts().size();
        ui::Script script;
        script.Dialog("CRtkEncryptSecSettings");
        if (c.tick) script.Tick(ItemRef::Code(c.tick));
        script.Press(ItemRef::Id(1));
        if (c.warningAnswer == 2) script.Press(ItemRef::Id(2)); // still open: cancel it
        if (c.warningAnswer) script.Alert(warning).Button(c.warningAnswer);
        const auto [confirmed, choice] = Run(script);
        EXPECT_EQ(confirmed, c.confirmed);
        EXPECT_EQ(choice, c.choice);
        EXPECT_EQ(ui::Alerts().size(), alerts + (c.warningAnswer ? 1 : 0));
        EXPECT_EQ(ui::Failures(), std::vector<std::string>{});
    }
}

TEST_F(EncryptSecSettings, NoneIsHiddenWhenNotOfferedAndCancelChoosesNothing) {
    ui::Script hidden;
    hidden.Dialog("CRtkEncryptSecSettings").Snapshot().Press(ItemRef::Id(1));
    const size_t shots = ui::Snapshots().size();
    EXPECT_EQ(Run(hidden, false), std::make_pair(true, 1));
    ASSERT_GT(ui::Snapshots().size(), shots);
    const std::string& svg = ui::Snapshots()[shots].svg;
    EXPECT_NE(svg.find("data-id=\"&apos;opt2&apos;\""), std::string::npos);
    EXPECT_EQ(svg.find("data-id=\"&apos;none&apos;\""), std::string::npos);
    ui::Script cancel;
    cancel.Dialog("CRtkEncryptSecSettings").Tick(ItemRef::Code("opt2")).Press(ItemRef::Id(2));
    EXPECT_EQ(Run(cancel), std::make_pair(false, 4));
}

// Installed, the export's protection asks through the dialog: "none" confirmed only finishes
// the document.
int gCertified = 0;
TEST_F(EncryptSecSettings, TheExportsProtectionRunsTheDialog) {
    ExportProtectionServices services;
    services.certifyAndSave = [](TarvPDDoc) -> int32_t {
        ++gCertified;
        return 1;
    };
    const ExportProtectionServices old = SetExportProtectionServices(services);
    InstallEncryptSecSettingsDialog();
    gCertified = 0;
    ui::Script script;
    script.Dialog("CRtkEncryptSecSettings").Tick(ItemRef::Code("none")).Press(ItemRef::Id(1));
    script.Alert(Warning()).Button(1);
    ui::SetScript(script);
    EXPECT_EQ(EncryptExportedSecuritySettings(nullptr), 1);
    EXPECT_EQ(gCertified, 1);
    ui::SetScript(ui::Script().Dialog("CRtkEncryptSecSettings").Press(ItemRef::Id(2)));
    EXPECT_EQ(EncryptExportedSecuritySettings(nullptr), 0);
    EXPECT_EQ(gCertified, 1);
    SetExportProtectionServices(old);
    EXPECT_EQ(ui::Failures(), std::vector<std::string>{});
}

} // namespace
