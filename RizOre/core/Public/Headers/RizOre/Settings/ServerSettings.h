// The server sections in their two back ends: the default and known rights-management policy
// servers (preference "Rmx"), the default time-stamp authority ("HxPKI" /
// "Orvane_TSPProvider") and the list of time-stamp servers ("QvkHandler" /
// "TimeStampServers"); in the file the elements "KvtServers" and "TimeStampServers".
#pragma once
#include "RizOre/Settings/CabArrays.h"
#include "RizOre/Settings/CabSettings.h"
#include "RizOre/Settings/SettingsSections.h"
#include "RizOre/Settings/XMLSettings.h"

class CabKvtServerSettings : public IKvtServerSettings, public CabSetting {
public:
    explicit CabKvtServerSettings(const std::string& key);
};
class XMLKvtServerSettings : public IKvtServerSettings, public XMLTag {
public:
    explicit XMLKvtServerSettings(const std::string& name);
};

// The default policy server is itself the preference "Rmx"; the known servers lie inside it.
class CabKvtDefaultServerSettings : public IKvtDefaultServerSettings, public SecurityPrefsSetting {
public:
    explicit CabKvtDefaultServerSettings(const std::string& key);
};
class XMLKvtDefaultServerSettings : public IKvtDefaultServerSettings, public XMLTag {
public:
    explicit XMLKvtDefaultServerSettings(const std::string& name);
};

class CabKvtServerArray : public CabTypedSetSetting<CabKvtServerSettings, IKvtServerSettings> {
public:
    explicit CabKvtServerArray(const std::string& key) : CabTypedSetSetting(key, "Name", "Name") {}
};

class CabTimeStampServerSettings : public ITimeStampServerSettings, public CabSetting {
public:
    explicit CabTimeStampServerSettings(const std::string& key);
};
class XMLTimeStampServerSettings : public ITimeStampServerSettings, public XMLTag {
public:
    explicit XMLTimeStampServerSettings(const std::string& name);
};

class CabTimeStampServerArray
    : public CabTypedSetSetting<CabTimeStampServerSettings, ITimeStampServerSettings> {
public:
    explicit CabTimeStampServerArray(const std::string& key)
        : CabTypedSetSetting(key, "Name", "Name") {}
};

// "Password" is read from the preferences and from a file but never written to either: a set
// user and password go to the lockbox, whose identifier is stored as "LockboxId", and a plain
// "Password" left in the preferences is removed then.
class CabDefaultTimeStampServer : public IDefaultTimeStampServer, public CabSetting {
public:
    explicit CabDefaultTimeStampServer(const std::string& key);
};
class XMLDefaultTimeStampServer : public IDefaultTimeStampServer, public XMLTag {
public:
    explicit XMLDefaultTimeStampServer(const std::string& name);
    IXMLParseTag* findChild(const std::string& child) override;

private:
    XMLTag* password_ = nullptr;
};
