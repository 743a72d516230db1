// The container interfaces of the settings tree, one per type id 41 to 70 (none for 50, 59
// and 68).  Each constructor registers the container's members (name, kind, type id) with no
// value; the back ends then make the values.  Accessors answer the member's value, or null
// while it has none.
#pragma once
#include "RizOre/Settings/SettingsValue.h"

#include <initializer_list>
#include <utility>

// The registration all interfaces share.
class ISettingsSection : public IContainerSetting {
protected:
    using Row = std::pair<const char*, uint32_t>; // member name, type id
    void registerRows(std::initializer_list<Row> rows);
};

#define TARV_SETTINGS_SECTION(Name, Id)                                                        \
    class Name : public ISettingsSection {                                                     \
    public:                                                                                    \
        static constexpr uint32_t kTypeId = Id;                                                \
        Name();                                                                                \
        uint32_t typeId() const override { return Id; }

TARV_SETTINGS_SECTION(ILockboxIDSetting, 41)
TextSetting* getUser() { return memberAs<TextSetting>("User"); }
BinarySetting* getPassword() { return memberAs<BinarySetting>("Password"); }
};

TARV_SETTINGS_SECTION(IOrvaneAutoUpdateSettings, 43)
BoolSetting* getLoad() { return memberAs<BoolSetting>("Load"); }
TextSetting* getURL() { return memberAs<TextSetting>("URL"); }
BoolSetting* getAsk() { return memberAs<BoolSetting>("Ask"); }
IntSetting* getCheck() { return memberAs<IntSetting>("Check"); }
};

TARV_SETTINGS_SECTION(ICustomAutoUpdateSettings, 44)
BoolSetting* getLoad() { return memberAs<BoolSetting>("Load"); }
TextSetting* getURL() { return memberAs<TextSetting>("URL"); }
BoolSetting* getAsk() { return memberAs<BoolSetting>("Ask"); }
TextSetting* getSHA1Hash() { return memberAs<TextSetting>("SHA1Hash"); }
IntSetting* getCheck() { return memberAs<IntSetting>("Check"); }
};

TARV_SETTINGS_SECTION(IDigitalIDsGeneral, 48)
TextSetting* getURL() { return memberAs<TextSetting>("URL"); }
HxAtomSetting* getDefDir() { return memberAs<HxAtomSetting>("DefDir"); }
TextSetting* getSigProv() { return memberAs<TextSetting>("SigProv"); }
BinarySetting* getDefSig() { return memberAs<BinarySetting>("DefSig"); }
TextSetting* getEncryptProv() { return memberAs<TextSetting>("EncryptProv"); }
BinarySetting* getDefEncrypt() { return memberAs<BinarySetting>("DefEncrypt"); }
};

// Sections whose accessors come with their categories; getMember reaches every member.
TARV_SETTINGS_SECTION(IArcotID, 45)
};
TARV_SETTINGS_SECTION(IAttributeCertificate, 46)
};
TARV_SETTINGS_SECTION(IDigitalIDFile, 47)
};
TARV_SETTINGS_SECTION(ISignatureCreationGeneral, 49)
};
TARV_SETTINGS_SECTION(ISignatureValidationChainBuilding, 51)
};
TARV_SETTINGS_SECTION(IAcceptablePolicyOID, 52)
};
TARV_SETTINGS_SECTION(ISignatureValidationCRL, 53)
};
TARV_SETTINGS_SECTION(ISignatureValidationGeneral, 54)
};
TARV_SETTINGS_SECTION(ISignatureValidationOCSP, 55)
};
TARV_SETTINGS_SECTION(ISignatureValidationProviders, 56)
};
TARV_SETTINGS_SECTION(IRoamingIDGeneral, 57)
};
TARV_SETTINGS_SECTION(IRoamingIDAccount, 58)
};
TARV_SETTINGS_SECTION(ISecurityPolicyPermissions, 60)
};
TARV_SETTINGS_SECTION(ISecurityPolicyPassword, 61)
};
TARV_SETTINGS_SECTION(ISecurityPolicyRecipient, 62)
};
TARV_SETTINGS_SECTION(IPermissionsGroup, 63)
};
TARV_SETTINGS_SECTION(ISecurityPolicyCertificate, 64)
};
TARV_SETTINGS_SECTION(IDefaultTimeStampServer, 65)
};
TARV_SETTINGS_SECTION(IKvtDefaultServerSettings, 66)
};
TARV_SETTINGS_SECTION(ITimeStampServerSettings, 67)
};
TARV_SETTINGS_SECTION(IKvtServerSettings, 69)
};
TARV_SETTINGS_SECTION(ITrustedIdentity, 70)
};

#undef TARV_SETTINGS_SECTION

// The root of every settings tree (type id 42): the 22 sections of the store.
class ISecuritySettings : public ISettingsSection {
public:
    static constexpr uint32_t kTypeId = 42;
    ISecuritySettings();
    uint32_t typeId() const override { return kTypeId; }

    IOrvaneAutoUpdateSettings* getOrvaneAutoUpdateSettings();
    ICustomAutoUpdateSettings* getCustomAutoUpdateSettings();
    IArraySetting* getArcotIDs();
    IDigitalIDsGeneral* getDigitalIDsGeneral();
    IArraySetting* getDigitalIDFiles();
    IArraySetting* getAttributeCertFiles();
    IRoamingIDGeneral* getRoamingIDsGeneral();
    IArraySetting* getRoamingIDsAccounts();
    IArraySetting* getPasswordPolicies();
    IArraySetting* getCertificatePolicies();
    IArraySetting* getTimeStampServers();
    IKvtDefaultServerSettings* getDefaultKvtServer();
    IDefaultTimeStampServer* getDefaultTimeStampServer();
    IArraySetting* getOrvanePolicyServers();
    ISignatureCreationGeneral* getSignatureCreationGeneral();
    IContainerSetting* getSignatureCreationWin();
    ISignatureValidationGeneral* getSignatureValidationGeneral();
    ISignatureValidationProviders* getSignatureValidationProviders();
    ISignatureValidationOCSP* getSignatureValidationOCSP();
    ISignatureValidationCRL* getSignatureValidationCRL();
    ISignatureValidationChainBuilding* getSignatureValidationChainBuild();
    IArraySetting* getTrustedIdentities();
};
