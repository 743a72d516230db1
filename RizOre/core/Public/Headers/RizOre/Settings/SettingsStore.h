// The settings store as the signature layer's settings import uses it: Merge parses a settings
// file into an XML tree of the category mask and, only when that parse succeeded, merges it
// into a plain tree; Apply writes the plain tree into the preferences.
#pragma once
#include "RizOre/Settings/SettingsImport.h"
#include "RizOre/Settings/SettingsSections.h"

#include <functional>
#include <memory>

class XMLSecuritySettings;

class CSecuritySettingsStore : public ISettingsImport {
public:
    CSecuritySettingsStore();
    ~CSecuritySettingsStore() override;
    // True when the file set anything (a new plain tree each time).
    bool Merge(const std::string& xml, uint32_t categoryMask) override;
    bool MergeStream(TarvStream stream, size_t length, uint32_t categoryMask) override;
    // Saves what Merge set; what could not be stored is named to the user in an alert, and
    // the rest stays saved.  An install that failed as a whole (its passwords or their record
    // not stored) installs nothing, is named in an alert with the file and the cause, and
    // answers false.
    bool Apply() override;
    ISecuritySettings& merged() { return *plain_; }

private:
    // A new plain tree of what parse read into the XML tree of the mask, when it read.
    bool MergeParsed(uint32_t categoryMask,
                     const std::function<bool(XMLSecuritySettings&, std::string&)>& parse);
    std::unique_ptr<ISecuritySettings> plain_;
};

// The store the layer installs at start-up and removes at unload.
void InstallSecuritySettingsStore();
void RemoveSecuritySettingsStore();
