/*
 * Imports security settings from XML in two steps: a merge parses a string or a stream into a
 * plain container, and a later Apply moves that container into the preferences. Both merge calls
 * share one parsing routine, and each replaces the container, so Apply works on the latest merge
 * alone. With an unset container Apply reports success without saving. A single instance lives in
 * gInstalled and is handed to SetSettingsImport between install and removal.
 */
#include "RizOre/Settings/SettingsStore.h"

#include "RizOre/Settings/CabSecuritySettings.h"
#include "RizOre/Settings/LockboxSetting.h"
#include "RizOre/Settings/SettingsError.h"
#include "RizOre/Settings/SettingsText.h"
#include "RizOre/Settings/XMLSettings.h"

#include "AlertRecord.h"
#include "Errors.h"
#include "StringTable.h"


namespace {

CSecuritySettingsStore* gInstalled = nullptr;

// Tells the user why an import, or a part of it, was not stored.
void ShowImportAlert(const CHxText& message) {
    // The record is released on both ways out: after a normal showing, and before an exception
    // raised while it was filled or shown travels on.
    CAlertRecord alert;
    AlertInit(alert);
    try {
        AlertSetTitleFromID(alert, StringTableNumber("IDS_TARVSEC_ALERT_TITLE"));
        AlertSetIcon(alert, 0);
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
    return MergeParsed(categoryMask, [&](XMLSecuritySettings& file, std::string& why) {
        return settings::ParseSettingsXML(xml, file, &why);
    });
}

bool CSecuritySettingsStore::MergeStream(TarvStream stream, size_t length, uint32_t categoryMask) {
    return MergeParsed(categoryMask, [&](XMLSecuritySettings& file, std::string& why) {
        return settings::ParseSettingsStream(stream, length, file, &why);
    });
}

bool CSecuritySettingsStore::MergeParsed(
    uint32_t categoryMask, const std::function<bool(XMLSecuritySettings&, std::string&)>& parse) {
    // Replaced before parsing, so a failed read also drops what an earlier merge had stored, and
    // Apply cannot install stale values.
    plain_ = std::make_unique<BasicContainerSetting<ISecuritySettings>>();
    XMLSecuritySettings file(categoryMask, "SecuritySettings");
    std::string why;
    if (!parse(file, why)) {
        ReportSettingsFile("cannot be read: " + why);
        return false;
    }
    plain_->mergeFrom(file);
    // A file that parses but sets nothing counts as a failed import. The message depends on the
    // mask: 255 gives the general text, and 1, for instance, the one about a category.
    if (!plain_->isSet())
        ReportSettingsFile(categoryMask == 255 ? "holds no setting to import"
                                               : "holds no setting of the category imported");
    return plain_->isSet();
}

bool CSecuritySettingsStore::Apply() {
    if (!plain_->isSet()) return true;
    CabSecuritySettings prefs(255);
    prefs.mergeFrom(*plain_);
    if (!prefs.isSet()) return true;
    try {
        if (!settings::ProtectedPasswordsDecrypt(*plain_)) {
            const CHxText message(static_cast<uint16_t>(
                StringTableNumber("IDS_SEC_SETTINGS_INSTALL_FAIL_OTHER_KEY")));
            ShowImportAlert(message);
            return false;
        }
    } catch (const SettingsSaveError& e) {
        ShowImportAlert(settings::UTF8Text(e.what())); // the key file, kept as it is
        return false;
    }
    // SettingsSaveError alone falls through to the final return true after its alert; the other
    // two handlers return false.
    try {
        prefs.saveToPreferences();
    } catch (const SettingsInstallError& e) {
        ShowImportAlert(settings::UTF8Text(e.what())); // nothing was installed
        return false;
    } catch (const SettingsSaveError& e) {
        ShowImportAlert(settings::UTF8Text(e.what())); // the rest was saved
    } catch (const general_error& e) {
        // A store that refused its change (its file or its lock cannot be used): its text.
        ShowImportAlert(e.Message().Text() ? e.Message()
                                           : CHxText(static_cast<uint16_t>(e.MessageId())));
        return false;
    }
    return true;
}

void InstallSecuritySettingsStore() {
    if (gInstalled) return;
    gInstalled = new CSecuritySettingsStore();
    SetSettingsImport(gInstalled);
}

void RemoveSecuritySettingsStore() {
    if (!gInstalled) return;
    // Unregistered before the delete, so that the import hook is not left with a pointer to a
    // destroyed store.
    SetSettingsImport(nullptr);
    delete gInstalled;
    gInstalled = nullptr;
}
