#include "RizOre/Settings/CabSecuritySettings.h"

#include "RizOre/Settings/InstallRecord.h"
#include "RizOre/Settings/LockboxSetting.h"
#include "RizOre/Settings/SettingsError.h"
#include "RizOre/Settings/SettingsRegistry.h"

#include "CPrefsCab.h"
#include "Jq_PrefsImpl.h"

#include <algorithm>
#include <memory>
#include <vector>
#include <osutil/StopPoint.h>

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
    CHxCab holder = CHxCab::Adopt(nullptr);
    for (size_t g = 0; g < kGroups; ++g)
        if (mask & kGroupBits[g]) groups[g]->load(holder);
}

namespace {

// The preference cabinets that the anchors below node write.
void CollectCabinets(CabKey* node, std::vector<settings::PrefCabinet>& out) {
    if (auto* anchor = dynamic_cast<CabPrefsSetting*>(node)) {
        settings::PrefCabinet name{anchor->section, anchor->key};
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    }
    if (auto* sub = dynamic_cast<CabSetting*>(node))
        for (CabKey* child : sub->children)
            CollectCabinets(child, out);
}

// The cabinets as they were before a save, put back in memory when its install fails, so that
// no later commit of this process writes preferences naming passwords that were not stored.
// Until one is written (or anything else may have written), the save compares against them.
class CabinetsBefore : public settings::HeldPreferences {
public:
    explicit CabinetsBefore(const std::vector<settings::PrefCabinet>& names)
        : names_(names), current_(names.size(), true) {
        for (const settings::PrefCabinet& n : names_)
            before_.push_back(ReadPreference(n.first, n.second));
    }
    TarvCab Held(const std::string& section, const std::string& key) const override {
        for (size_t i = 0; i < names_.size(); ++i)
            if (current_[i] && names_[i].first == section && names_[i].second == key)
                return before_[i];
        return nullptr;
    }
    void Written(const std::string& section, const std::string& key) override {
        for (size_t i = 0; i < names_.size(); ++i)
            if (names_[i].first == section && names_[i].second == key) current_[i] = false;
    }
    // Another part of the program may have written preferences.
    void Stale() { current_.assign(current_.size(), false); }
    ~CabinetsBefore() {
        for (TarvCab c : before_)
            CHxCab::Adopt(c); // released by the holder
    }
    CabinetsBefore(const CabinetsBefore&) = delete;
    CabinetsBefore& operator=(const CabinetsBefore&) = delete;
    void PutBack() {
        for (size_t i = 0; i < names_.size(); ++i) {
            TarvCab c = before_[i];
            before_[i] = nullptr;
            WritePreference(names_[i].first, names_[i].second, c);
        }
        Jq_PrefsRelease();
    }

private:
    std::vector<settings::PrefCabinet> names_;
    std::vector<TarvCab> before_;
    std::vector<bool> current_;
};

} // namespace

void CabSecuritySettings::saveToPreferences() {
    settings::SaveFailures failures;
    osutil::StepDone(osutil::kSettingsInstallWrite, 0);
    // Finishes what a killed install left before anything is read or written, judged by the
    // preferences as they are under the lock, and keeps the lock until the install is whole.
    settings::InstallRecord record(true);
    // The passwords go into the lockbox before the preferences that name them, with a record
    // of them written first: see InstallRecord.h.
    settings::DeferredLockboxEntries passwords;
    std::vector<settings::PrefCabinet> cabinets;
    for (size_t g = 0; g < kGroups; ++g)
        if (mask & kGroupBits[g]) CollectCabinets(groups[g], cabinets);
    // What the install replaces (and retires) is what other installs left, not what this
    // process read before the lock.  A section that cannot be read fails its commit below,
    // which says why.
    (void)settings::RereadCabinets(cabinets);
    CabinetsBefore before(cabinets);
    settings::SaveContext context{&passwords, &failures, &before};
    CHxCab holder = CHxCab::Adopt(nullptr);
    auto install = [&] {
        // The record names the entries replaced too: once the preferences name them no more,
        // a killed install's finisher removes them as the install itself does.
        std::vector<std::string> ids = passwords.Ids();
        for (const std::string& old : passwords.Retired())
            ids.push_back(old);
        try {
            if (!ids.empty()) record.Write(ids, cabinets);
            osutil::StepDone(osutil::kSettingsInstallWrite, 1);
            const std::string why = passwords.Commit();
            if (!why.empty()) throw SettingsInstallError(why);
            osutil::StepDone(osutil::kSettingsInstallWrite, 2);
            CPrefsCab("Security").Commit(true);
            osutil::StepDone(osutil::kSettingsInstallWrite, 3);
        } catch (...) {
            // Neither part: the entries added go again (a record that still names one they
            // could not be removed from stays for the next run), the preferences as they were.
            const bool withdrawn = passwords.Withdraw();
            before.PutBack();
            if (withdrawn) record.Remove();
            throw;
        }
        Jq_PrefsRelease();
        if (passwords.RemoveRetired(cabinets)) record.Remove();
    };
    try {
        for (size_t g = 0; g < kGroups; ++g) {
            if (!(mask & kGroupBits[g])) continue;
            groups[g]->save(holder, context);
            if (g == kDig && getDigitalIDFiles() && getDigitalIDFiles()->isSet()) {
                before.Stale();
                Refresh("Orvane_FileCredentialProvider");
            }
            if (g == kRoam && getRoamingIDsAccounts() && getRoamingIDsAccounts()->isSet()) {
                before.Stale();
                Refresh("Orvane_RoamingCredentialProvider");
            }
        }
    } catch (...) {
        install();
        throw;
    }
    install();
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
