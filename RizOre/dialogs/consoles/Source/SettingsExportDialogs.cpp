/*
 * Runs two resource dialogs for the settings export: one chooses the categories, the other how the
 * exported file is protected. The first turns its check boxes into a bit mask, recomputed on every
 * click and again on validation, and the caller reads that mask once the dialog has returned true.
 * The second turns its radio buttons into a number from 1 to 3 when it is committed. An adapter
 * offers the second dialog to the export code through a factory, which has to be installed
 * beforehand.
 */
#include "Consoles/SettingsExportDialogs.h"

#include "CResContext.h"
#include "ErrorReport.h"
#include "HostFrame.h"
#include "RtkUtils.h"
#include "StringTable.h"

#include <RizOre/Settings/ExportProtection.h>
#include <RizOreDialogs/DialogSuiteCalls.h>
#include <RizOreDialogs/DialogUtils.h>

#include <memory>

namespace {

constexpr int32_t kOK = 1, kClick = 5;
constexpr int32_t kExportResource = 20538, kEncryptResource = 20537;

struct Box {
    int32_t id;
    uint32_t bit;
};
// One table links each check box to its mask bit. Ticking, clearing, handler registration and the
// mask all loop over it, so a new category needs a row here and an item with the same code in the
// dialog resource.
constexpr Box kBoxes[] = {
    {TarvFourCC("AuUS"), SettingsCategoryBit::kAutoUpdate},
    {TarvFourCC("TruS"), SettingsCategoryBit::kTrust},
    {TarvFourCC("SigP"), SettingsCategoryBit::kSigning},
    {TarvFourCC("SigV"), SettingsCategoryBit::kValidation},
    {TarvFourCC("SecP"), SettingsCategoryBit::kPolicies},
    {TarvFourCC("DgID"), SettingsCategoryBit::kDigitalIDs},
    {TarvFourCC("RmID"), SettingsCategoryBit::kRoamingIDs},
    {TarvFourCC("SerC"), SettingsCategoryBit::kServers},
};
constexpr int32_t kPassword = TarvFourCC("opt1"), kCertificates = TarvFourCC("opt2"),
                  kNone = TarvFourCC("none");

bool IsOn(TarvRtkItem item) {
    // An item that is not in the dialog counts as off, and SetOn ignores it, so callers need not
    // check what ItemByID returns.
    return item && RtkItemSuite_Entry93(&item);
}
void SetOn(TarvRtkItem item, bool on) {
    if (item) RtkItemSuite_Entry92(&item, on);
}

template <class D> bool RunFrom(D& dialog, const char* name, int32_t resource, const char* source) {
    try {
        StRtkResourceContext resources;
        // True means the dialog ended with OK. Cancel, any other result and an exception all give
        // false, so callers cannot tell a failure from a cancel.
        return HX_HOST_CALL(source, dialog.RunModal(false, DialogPluginRef(), nullptr, name,
                                                    resource, 0, 0)) == kOK;
    } catch (...) {
        return false;
    }
}

} // namespace

void CRtkExportSecSettings::CreateItems() {
    try {
        for (const Box& b : kBoxes) {
            // Every category starts ticked. The closing Recompute brings the mask and the OK
            // button in line with that before the first click.
            SetOn(ItemByID(b.id), true);
            handlers_.Add(this, Dialog(), b.id, kClick, &CRtkExportSecSettings::Recompute);
        }
        handlers_.Add(this, Dialog(), TarvFourCC("sAll"), kClick, &CRtkExportSecSettings::TickAll);
        handlers_.Add(this, Dialog(), TarvFourCC("dAll"), kClick, &CRtkExportSecSettings::ClearAll);
        Recompute();
    } catch (...) {
        CQvkError::Report(__LINE__, "CRtkExportSecSettings");
    }
}

void CRtkExportSecSettings::DestroyItems() {
    try {
        // The handlers were registered with a pointer to this dialog, so they are dropped when its
        // items go.
        handlers_.Clear();
    } catch (...) {
        CQvkError::Report(__LINE__, "CRtkExportSecSettings");
    }
}

void CRtkExportSecSettings::Recompute() {
    // The mask is rebuilt from the boxes rather than toggled, so it cannot drift from what is
    // shown. With just trust and signing ticked it becomes kTrust | kSigning and OK is enabled;
    // with no box ticked it is 0 and OK is disabled.
    mask_ = 0;
    for (const Box& b : kBoxes)
        if (IsOn(ItemByID(b.id))) mask_ |= b.bit;
    EnableRtkItem(ItemByID(kOK), mask_ != 0);
}

void CRtkExportSecSettings::SetAll(bool on) {
    for (const Box& b : kBoxes)
        SetOn(ItemByID(b.id), on);
    // One Recompute after the loop covers all boxes, so the result does not rely on click handlers
    // running for changes made by code.
    Recompute();
}
void CRtkExportSecSettings::TickAll() {
    SetAll(true);
}
void CRtkExportSecSettings::ClearAll() {
    SetAll(false);
}

bool CRtkExportSecSettings::Validate() {
    // Reads the boxes once more, so the mask the caller gets matches them at the moment of OK; an
    // empty choice is refused.
    Recompute();
    return mask_ != 0;
}

void CRtkEncryptSecSettings::CreateItems() {
    try {
        SetOn(ItemByID(kPassword), true);
        SetOn(ItemByID(kCertificates), false);
        SetOn(ItemByID(kNone), false);
        if (!offerNone_) ShowRtkItem(ItemByID(kNone), false);
    } catch (...) {
        CQvkError::Report(__LINE__, "CRtkEncryptSecSettings");
    }
}

bool CRtkEncryptSecSettings::Validate() {
    try {
        // Going without protection needs the user's confirmation; declining makes validation fail.
        // The other options pass at once. An exception also counts as a refusal.
        if (offerNone_ && IsOn(ItemByID(kNone))) {
            const int32_t number = StringTableNumber("IDS_ENCRYPT_SEC_SETTINGS_OPT_NONE_WARNING");
            CHxText warning(static_cast<uint16_t>(number < 0 ? 0 : number));
            return ConfirmAlert(warning.Text());
        }
        return true;
    } catch (...) {
        CQvkError::Report(__LINE__, "CRtkEncryptSecSettings");
        return false;
    }
}

void CRtkEncryptSecSettings::Commit() {
    // The first button found on decides: 1 for password, 2 for certificates, 3 for none. If none
    // of them is on, choice_ keeps its earlier value.
    if (IsOn(ItemByID(kPassword)))
        choice_ = 1;
    else if (IsOn(ItemByID(kCertificates)))
        choice_ = 2;
    else if (IsOn(ItemByID(kNone)))
        choice_ = 3;
}

bool RunRtkExportSecSettingsDialog(CRtkExportSecSettings& dialog) {
    return RunFrom(dialog, "CRtkExportSecSettings", kExportResource, "CRtkExportSecSettings");
}

bool RunRtkEncryptSecSettingsDialog(CRtkEncryptSecSettings& dialog) {
    return RunFrom(dialog, "CRtkEncryptSecSettings", kEncryptResource, "CRtkEncryptSecSettings");
}

namespace {

class EncryptDialog : public IEncryptSecSettingsDialog {
public:
    bool Run() override { return RunRtkEncryptSecSettingsDialog(dialog_); }
    int32_t Choice() override { return dialog_.Choice(); }

private:
    // The dialog object lives as long as the adapter, so Choice can still be read after Run has
    // returned.
    CRtkEncryptSecSettings dialog_{nullptr, true};
};

} // namespace

void InstallExportProtectionDialog() {
    // The services returned by this first call are changed in one member and set again, which
    // carries the others over. Between the two calls an empty set is installed.
    ExportProtectionServices services = SetExportProtectionServices({});
    services.makeDialog = [] { return std::unique_ptr<IEncryptSecSettingsDialog>(new EncryptDialog); };
    SetExportProtectionServices(services);
}
