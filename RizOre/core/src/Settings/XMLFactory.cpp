// The settings-file factory (filled in with the XML back end).
#include "RizOre/Settings/SettingsRegistry.h"

XMLTag* createXMLSetting(SettingMemberDesc& entry, const std::string&, const std::string&) {
    entry.value = nullptr;
    return nullptr;
}
