/*
 * Asks in a modal dialog how an exported document is to be protected and keeps the answer as a
 * number. Run opens the dialog, and the dialog's callbacks do the rest: CreateItems sets the
 * radios, Validate can hold back a confirmation, and Commit turns the radios into choice_. Run
 * then reads choice_, so Choice means something once Run has returned true. The install function
 * puts a factory for this dialog among the export's services.
 */
#include "RizOreDialogs/EncryptSecSettingsDlg.h"

#include "RizOreDialogs/DialogSuiteCalls.h"
#include "RizOreDialogs/DialogUtils.h"

#include "CHxText.h"
#include "CResContext.h"
#include "ErrorReport.h"
#include "HostFrame.h"
#include "RtkDialog.h"
#include "RtkUtils.h"
#include "StringTable.h"

namespace {

constexpr const char* kSource = "CRtkEncryptSecSettings";
constexpr int32_t kResource = 20537, kOK = 1;
constexpr int32_t kPassword = TarvFourCC("opt1"), kCertificates = TarvFourCC("opt2"),
                  kNone = TarvFourCC("none");
// Lies outside the answers 1 to 3, and stays in choice_ when Commit never runs, as after a cancel.
constexpr int32_t kNothingChosen = 4;

class CRtkEncryptSecSettings : public CTarvRtkDialogMem, public IEncryptSecSettingsDialog {
public:
    CRtkEncryptSecSettings(TarvUiWindow owner, bool offerNone)
        : CTarvRtkDialogMem("Dialog:CRtkEncryptSecSettings", owner), owner_(owner),
          offerNone_(offerNone) {}

    bool Run() override {
        try {
            StRtkResourceContext context;
            const int32_t ended = HX_HOST_CALL(
                kSource, RunModal(false, DialogPluginRef(), owner_, "CRtkEncryptSecSettings",
                                  kResource, 0, 0));
            return ended == kOK && choice_ != kNothingChosen;
        } catch (...) {
            // A failure while running looks to the caller like a cancel, so the export does not go
            // on with a choice nobody made.
            return false;
        }
    }
    int32_t Choice() override { return choice_; }

    void CreateItems() override {
        try {
            Set(kPassword, true);
            Set(kCertificates, false);
            Set(kNone, false);
            // The item is hidden rather than removed, so Validate and Commit test offerNone_ as
            // well as the radio.
            if (!offerNone_) ShowRtkItem(ItemByID(kNone), false);
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }
    // Leaving the document unprotected closes the dialog only once the user confirmed it.
    bool Validate() override {
        try {
            if (!offerNone_ || !On(kNone)) return true;
            CHxText warning(
                static_cast<uint16_t>(StringTableNumber("IDS_ENCRYPT_SEC_SETTINGS_OPT_NONE_WARNING")));
            return ConfirmAlert(warning.Text());
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
            // Answering false keeps the dialog open, so a warning that could not be shown never
            // counts as confirmed.
            return false;
        }
    }
    void Commit() override {
        // The first radio that is on wins. With none on, the result is 4, which makes Run answer
        // false even after OK.
        choice_ = On(kPassword) ? 1 : On(kCertificates) ? 2 : offerNone_ && On(kNone) ? 3 : kNothingChosen;
    }
    void DestroyItems() override {}

private:
    bool On(int32_t id) const {
        TarvRtkItem item = ItemByID(id);
        // An item that cannot be found reads as off.
        return item && RtkItemSuite_Entry93(&item);
    }
    void Set(int32_t id, bool on) {
        if (TarvRtkItem item = ItemByID(id)) RtkItemSuite_Entry92(&item, on);
    }

    TarvUiWindow owner_;
    bool offerNone_;
    int32_t choice_ = kNothingChosen;
};

std::unique_ptr<IEncryptSecSettingsDialog> MakeExportDialog() {
    return NewEncryptSecSettingsDialog(nullptr, true);
}

} // namespace

std::unique_ptr<IEncryptSecSettingsDialog> NewEncryptSecSettingsDialog(TarvUiWindow owner,
                                                                      bool offerNone) {
    return std::make_unique<CRtkEncryptSecSettings>(owner, offerNone);
}

void InstallEncryptSecSettingsDialog() {
    // Setting an empty set hands back the services in force. They go back with makeDialog alone
    // changed, so a certifyAndSave installed earlier survives.
    ExportProtectionServices services = SetExportProtectionServices({});
    services.makeDialog = &MakeExportDialog;
    SetExportProtectionServices(services);
}
