// The settings tree bound to the host's preferences: the root with its eight groups, each a
// mask bit of the categories it loads and saves, and the host-preference sections.
#pragma once
#include "RizOre/Settings/CabSettings.h"
#include "RizOre/Settings/SettingsSections.h"

#include <array>
#include <cstdint>

// Re-registers a credential provider of the engine's PKI context by name, so that it reads
// its settings again; the engine installs it (none: nothing is refreshed).
using CredentialProviderRefresh = void (*)(const char* providerName);
CredentialProviderRefresh SetCredentialProviderRefresh(CredentialProviderRefresh refresh);

class CabSecuritySettings : public ISecuritySettings {
public:
    static constexpr size_t kGroups = 8;
    explicit CabSecuritySettings(uint32_t mask = 255);
    ~CabSecuritySettings() override;

    // Every group of the mask loads its sections from the preferences.
    void loadFromPreferences();
    // Every group of the mask writes its set keys, the file and roaming credential providers
    // are refreshed when their sections were set, and section "Security" is committed once.
    // What could not be stored is named in one SettingsSaveError at the end.
    void saveToPreferences();

    uint32_t mask;
    // "Auto", "Dig", "Roam", "Serv", "Creat", "Val", "Pol", "Trust".
    std::array<CabSetting*, kGroups> groups{};
};

class CabOrvaneAutoUpdateSettings : public IOrvaneAutoUpdateSettings, public CabSetting {
public:
    explicit CabOrvaneAutoUpdateSettings(const std::string& key);
};

class CabCustomAutoUpdateSettings : public ICustomAutoUpdateSettings, public CabSetting {
public:
    explicit CabCustomAutoUpdateSettings(const std::string& key);
};

namespace settings {
// The member's host-preference value under key, added as a child of node.
void AddCabMember(IContainerSetting& container, const char* member, const char* key,
                  CabSetting& node);
} // namespace settings
