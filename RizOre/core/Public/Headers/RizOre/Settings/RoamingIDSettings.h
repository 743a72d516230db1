// The roaming-ID sections in their two back ends: the signing-server accounts, shared with the
// roaming-credential code in "QvkHandler" / "RCV2" / "Accounts" and known by their names, and
// the authentication settings in "HxPKI"; in the file the element "RoamingIDs".
#pragma once
#include "RizOre/Settings/CabArrays.h"
#include "RizOre/Settings/CabSettings.h"
#include "RizOre/Settings/SettingsSections.h"
#include "RizOre/Settings/XMLSettings.h"

class CabRoamingIDAccount : public IRoamingIDAccount, public CabSetting {
public:
    explicit CabRoamingIDAccount(const std::string& key);
};
class XMLRoamingIDAccount : public IRoamingIDAccount, public XMLTag {
public:
    explicit XMLRoamingIDAccount(const std::string& name);
};

class CabRoamingIDAccountArray
    : public CabTypedSetSetting<CabRoamingIDAccount, IRoamingIDAccount> {
public:
    explicit CabRoamingIDAccountArray(const std::string& key)
        : CabTypedSetSetting(key, "FriendlyName", "AccountName") {}
    // A new account's key as the roaming-credential code makes one: eight upper-case
    // hexadecimal digits of four random bytes, drawn again while the list holds it.
    std::string newKey(settings::StoredEntries& stored, size_t index,
                       const ISettingsValue* element) const override;
};

// "UseRegProvider" and "Providers" share "AuthMechanisms": an integer for the choice, a
// cabinet for the list, which replaces the integer when it writes.
class CabRoamingIDGeneral : public IRoamingIDGeneral, public CabSetting {
public:
    explicit CabRoamingIDGeneral(const std::string& key);
};
class XMLRoamingIDGeneral : public IRoamingIDGeneral, public XMLTag {
public:
    explicit XMLRoamingIDGeneral(const std::string& name);
};
