#include "RizOre/Settings/CabSecuritySettings.h"

#include "RizOre/Settings/LockboxSetting.h"
#include "RizOre/Settings/SettingsError.h"
#include "RizOre/Settings/SettingsRegistry.h"

#include "CPrefsCab.h"
#include "Jq_PrefsImpl.h"

#include <memory>

namespace {

CredentialProviderRefresh gRefresh = nullptr;

enum Group : size_t { kAuto, kDig, kRoam, kServ, kCreat, kVal, kPol, kTrust };
const char* const kGroupKeys[] = {"Auto", "Dig", "Roam", "Serv", "Creat", "Val", "Pol", "Trust"};
const uint32_t kGroupBits[] = {0x01, 0x20, 0x40, 0x80, 0x04, 0x08, 0x10, 0x02};

// Where a section lives: its cabinet key, its group, and the anchor (and sub-cabinet) above
// it when it has one.
struct Placement {
    const char* section;
    const char* key;
    Group group;
    const char* anchor;
    const char* sub;
};
const Placement kPlacements[] = {
    {"OrvaneAutoUpdateSettings", "Update", kAuto, nullptr, nullptr},
    {"CustomAutoUpdateSettings", "CustomUpdate", kAuto, nullptr, nullptr},
    {"TrustedIdentities", "TrustedIdentities", kTrust, nullptr, nullptr},
    {"SignatureCreationGeneral", "General", kCreat, nullptr, nullptr},
    {"SignatureCreationWin", "Windows", kCreat, nullptr, nullptr},
    {"SignatureValidationGeneral", "General", kVal, nullptr, nullptr},
    {"SignatureValidationProviders", "Providers", kVal, nullptr, nullptr},
    {"SignatureValidationOCSP", "OCSP", kVal, nullptr, nullptr},
    {"SignatureValidationCRL", "CRL", kVal, nullptr, nullptr},
    {"SignatureValidationChainBuild", "ChainBuilder", kVal, nullptr, nullptr},
    {"PasswordPolicies", "PasswordPolicies", kPol, nullptr, nullptr},
    {"CertificatePolicies", "CertificatePolicies", kPol, nullptr, nullptr},
    {"DigitalIDFiles", "DigitalIDFiles", kDig, "QvkHandler", nullptr},
    {"AttributeCertFiles", "ExtendedCertInfo", kDig, "RizOre", nullptr},
    {"DigitalIDsGeneral", "IDDefaults", kDig, nullptr, nullptr},
    {"RoamingIDsAccounts", "Accounts", kRoam, "QvkHandler", "RCV2"},
    {"RoamingIDsGeneral", "RoamingIDPrefs", kRoam, nullptr, nullptr},
    {"DefaultKvtServer", "Rmx", kServ, nullptr, nullptr},
    {"OrvanePolicyServers", "KnownServers", kServ, "Rmx", nullptr},
    {"DefaultTimeStampServer", "Orvane_TSPProvider", kServ, "HxPKI", nullptr},
    {"TimeStampServers", "TimeStampServers", kServ, "QvkHandler", nullptr},
};

void Refresh(const char* provider) {
    if (gRefresh) gRefresh(provider);
}

} // namespace

CredentialProviderRefresh SetCredentialProviderRefresh(CredentialProviderRefresh refresh) {
    CredentialProviderRefresh old = gRefresh;
    gRefresh = refresh;
    return old;
}

CabSecuritySettings::CabSecuritySettings(uint32_t mask) : mask(mask) {
    try {
        for (size_t g = 0; g < kGroups; ++g)
            groups[g] = new CabSetting(kGroupKeys[g]);
        createGenericSetting(members["ArcotIDs"]); // kept in memory only
        CabSetting* kvtAnchor = nullptr;
        for (const Placement& p : kPlacements) {
            CabKey* made = createCabSetting(members[p.section], p.key);
            if (!made) continue;
            if (std::string(p.section) == "DefaultKvtServer") kvtAnchor = dynamic_cast<CabSetting*>(made);
            CabSetting* parent = groups[p.group];
            if (p.anchor) {
                CabSetting* anchor = (std::string(p.anchor) == "Rmx" && kvtAnchor)
                                         ? kvtAnchor
                                         : new SecurityPrefsSetting(p.anchor);
                if (anchor != kvtAnchor) parent->addChild(anchor);
                parent = anchor;
                if (p.sub) {
                    auto* sub = new CabSetting(p.sub);
                    parent->addChild(sub);
                    parent = sub;
                }
            }
            parent->addChild(made);
        }
    } catch (...) {
        for (CabSetting* g : groups)
            delete g;
        throw;
    }
}

CabSecuritySettings::~CabSecuritySettings() {
    for (CabSetting* g : groups)
        delete g;
}

void CabSecuritySettings::loadFromPreferences() {
    CHxCab holder = CHxCab::Attach(nullptr);
    for (size_t g = 0; g < kGroups; ++g)
        if (mask & kGroupBits[g]) groups[g]->load(holder);
}

void CabSecuritySettings::saveToPreferences() {
    settings::SaveFailures failures;
    // The passwords go into the lockbox after the preferences that name them.
    settings::DeferredLockboxEntries passwords;
    CHxCab holder = CHxCab::Attach(nullptr);
    auto commit = [&passwords] {
        CPrefsCab("Security").Commit(true);
        Jq_PrefsRelease();
        passwords.Commit();
    };
    try {
        for (size_t g = 0; g < kGroups; ++g) {
            if (!(mask & kGroupBits[g])) continue;
            groups[g]->save(holder);
            if (g == kDig && getDigitalIDFiles() && getDigitalIDFiles()->isSet())
                Refresh("Orvane_FileCredentialProvider");
            if (g == kRoam && getRoamingIDsAccounts() && getRoamingIDsAccounts()->isSet())
                Refresh("Orvane_RoamingCredentialProvider");
        }
    } catch (...) {
        commit();
        throw;
    }
    commit();
    failures.Raise();
}

namespace settings {

void AddCabMember(IContainerSetting& container, const char* member, const char* key,
                  CabSetting& node) {
    node.addChild(createCabSetting(container.members[member], key));
}

} // namespace settings

namespace {

template <class C> void BuildAutoUpdate(C& self, const char* sub, const char* fifth) {
    auto* pref = new SecurityPrefsSetting("Telvor");
    self.addChild(pref);
    auto* node = new CabSetting(sub);
    pref->addChild(node);
    settings::AddCabMember(self, "Load", "LoadSettingsFromURL", *node);
    settings::AddCabMember(self, "URL", "LoadSettingsURL", *node);
    settings::AddCabMember(self, "Ask", "AskBeforeInstalling", *node);
    settings::AddCabMember(self, "Check", "CheckEvery", *node);
    if (fifth) settings::AddCabMember(self, "SHA1Hash", fifth, *node);
}

} // namespace

CabOrvaneAutoUpdateSettings::CabOrvaneAutoUpdateSettings(const std::string& key)
    : CabSetting(key) {
    BuildAutoUpdate(*this, "OrvaneDownload", nullptr);
}

CabCustomAutoUpdateSettings::CabCustomAutoUpdateSettings(const std::string& key)
    : CabSetting(key) {
    BuildAutoUpdate(*this, "CustomDownload", "LoadSettingsCERT");
}
