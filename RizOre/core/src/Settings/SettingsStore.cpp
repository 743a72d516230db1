#include "RizOre/Settings/SettingsStore.h"

#include "RizOre/Settings/CabSecuritySettings.h"
#include "RizOre/Settings/XMLSettings.h"

namespace {
CSecuritySettingsStore* gInstalled = nullptr;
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
    if (prefs.isSet()) prefs.saveToPreferences();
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
