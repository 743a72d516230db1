#include "RizOre/Settings/SettingsStore.h"

#include "RizOre/Settings/CabSecuritySettings.h"
#include "RizOre/Settings/SettingsError.h"
#include "RizOre/Settings/SettingsText.h"
#include "RizOre/Settings/XMLSettings.h"

#include "AlertRecord.h"
#include "StringTable.h"

namespace {

CSecuritySettingsStore* gInstalled = nullptr;

// Tells the user what of an import could not be stored (the rest is saved).
void ShowNotStored(const std::string& what) {
    CAlertRecord alert;
    AlertInit(alert);
    try {
        AlertSetTitleFromID(alert, StringTableNumber("IDS_TARVSEC_ALERT_TITLE"));
        AlertSetIcon(alert, 0);
        CHxText message = settings::UTF8Text(what);
        AlertSetMessage(alert, message.Text(), false);
        AlertShow(alert, nullptr);
    } catch (...) {
        AlertRelease(alert);
        throw;
    }
    AlertRelease(alert);
}

} // namespace

CSecuritySettingsStore::CSecuritySettingsStore()
    : plain_(std::make_unique<BasicContainerSetting<ISecuritySettings>>()) {}

CSecuritySettingsStore::~CSecuritySettingsStore() = default;

bool CSecuritySettingsStore::Merge(const std::string& xml, uint32_t categoryMask) {
    plain_ = std::make_unique<BasicContainerSetting<ISecuritySettings>>();
    XMLSecuritySettings file(categoryMask, "SecuritySettings");
    if (!settings::ParseSettingsXML(xml, file)) return false;
    plain_->mergeFrom(file);
    return plain_->isSet();
}

void CSecuritySettingsStore::Apply() {
    if (!plain_->isSet()) return;
    CabSecuritySettings prefs(255);
    prefs.mergeFrom(*plain_);
    if (!prefs.isSet()) return;
    try {
        prefs.saveToPreferences();
    } catch (const SettingsSaveError& e) {
        ShowNotStored(e.what());
    }
}

void InstallSecuritySettingsStore() {
    if (gInstalled) return;
    gInstalled = new CSecuritySettingsStore();
    SetSettingsImport(gInstalled);
}

void RemoveSecuritySettingsStore() {
    if (!gInstalled) return;
    SetSettingsImport(nullptr);
    delete gInstalled;
    gInstalled = nullptr;
}
