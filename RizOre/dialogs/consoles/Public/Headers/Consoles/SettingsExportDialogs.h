// The two small dialogs of a settings export: the categories to export and the protection of
// the file.
#pragma once
#include "NukEventHandlers.h"
#include "RtkDialog.h"

#include <cstdint>

// Bits of the category mask.
namespace SettingsCategoryBit {
constexpr uint32_t kAutoUpdate = 0x01, kTrust = 0x02, kSigning = 0x04, kValidation = 0x08,
                   kPolicies = 0x10, kDigitalIDs = 0x20, kRoamingIDs = 0x40, kServers = 0x80;
}

// Every category box starts ticked; OK is enabled only while one is.
class CRtkExportSecSettings : public CTarvRtkDialog {
public:
    explicit CRtkExportSecSettings(TarvUiWindow owner = nullptr) : CTarvRtkDialog(owner) {}
    uint32_t Mask() const { return mask_; }

    void CreateItems() override;
    void DestroyItems() override;
    bool Validate() override;

    void Recompute();
    void TickAll();
    void ClearAll();

private:
    void SetAll(bool on);
    uint32_t mask_ = 0;
    CNukEventHandlers<CRtkExportSecSettings> handlers_;
};

// "opt1" starts selected; with offerNone off "none" is hidden, with it on choosing "none" asks
// for a confirmation first.  The choice after OK: 1 password, 2 certificates, 3 none (4 before).
class CRtkEncryptSecSettings : public CTarvRtkDialog {
public:
    CRtkEncryptSecSettings(TarvUiWindow owner, bool offerNone)
        : CTarvRtkDialog(owner), offerNone_(offerNone) {}
    int32_t Choice() const { return choice_; }

    void CreateItems() override;
    void DestroyItems() override {}
    bool Validate() override;
    void Commit() override;

private:
    int32_t choice_ = 4;
    bool offerNone_;
};

// Run modally from the resources "CRtkExportSecSettings" (20538) and "CRtkEncryptSecSettings"
// (20537); true when the user pressed OK.  A failure while running answers false.
bool RunRtkExportSecSettingsDialog(CRtkExportSecSettings& dialog);
bool RunRtkEncryptSecSettingsDialog(CRtkEncryptSecSettings& dialog);

// Makes the export protection ask through CRtkEncryptSecSettings (no owner, "none" offered).
void InstallExportProtectionDialog();
