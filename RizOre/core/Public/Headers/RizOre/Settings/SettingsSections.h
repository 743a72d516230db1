// The container interfaces of the settings tree, one per type id 41 to 70 (none for 50, 59
// and 68).  Each constructor registers the container's members (name, kind, type id) with no
// value; the back ends then make the values.  Accessors answer the member's value, or null
// while it has none.
#pragma once
#include "RizOre/Settings/SettingsEnums.h"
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

#define TARV_GET(Type, Name)                                                                   \
    Type* get##Name() { return memberAs<Type>(#Name); }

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
// An ArcotID counts as set only when its data is set and the wallet reader accepts it; the
// data is examined once, on the first question.
TARV_SETTINGS_SECTION(IArcotID, 45)
TARV_GET(BinarySetting, ArcotIDData)
TARV_GET(BoolSetting, RememberID)
bool isSet() const override;
// The wallet's display name and main address as its reader reports them (empty while not set).
CHxText getWalletName() const;
CHxText getWalletInfo() const;

private:
void examine() const;
mutable bool examined_ = false, valid_ = false;
mutable CHxText name_, info_;
};

TARV_SETTINGS_SECTION(IAttributeCertificate, 46)
TARV_GET(StringSetting, AttributeCertificateKey)
};
TARV_SETTINGS_SECTION(IDigitalIDFile, 47)
TARV_GET(TextSetting, Name)
TARV_GET(BinarySetting, Certificate)
};
TARV_SETTINGS_SECTION(ISignatureCreationGeneral, 49)
TARV_GET(BoolSetting, ShowReasons)
TARV_GET(BoolSetting, ShowLocation)
TARV_GET(BoolSetting, AllowSelfSign)
TARV_GET(BoolSetting, AllowCertifyWLegalWarn)
TARV_GET(BoolSetting, AllowSignWOLegalWarn)
TARV_GET(BoolSetting, AllowSignOnlyCertified)
TARV_GET(BoolSetting, AllowInvisibleCertSig)
TARV_GET(BoolSetting, WarnTrueType)
TARV_GET(BoolSetting, WarnNonEmbeddedFont)
TARV_GET(BoolSetting, ViewInPreview)
TARV_GET(BoolSetting, CheckDocDigestAfterSign)
TARV_GET(BoolSetting, RequireSigPropRetieval)
TARV_GET(IArraySetting, Reasons)
TARV_GET(AllowDocWarnEnumSetting, AllowReview)
TARV_GET(TextSetting, HashOID)
TARV_GET(HxAtomSetting, HashForSign)
TARV_GET(HxAtomSetting, SigFormat)
TARV_GET(ReqDocWarnEnumSetting, RequireReview)
TARV_GET(RevCheckEnumSetting, RevokeCheckBeforeSign)
TARV_GET(BoolSetting, IncludeRevokeInfo)
TARV_GET(IntSetting, MaxRevokeInfoSize)
TARV_GET(BoolSetting, AlwaysUsePreferred)
TARV_GET(HxAtomSetting, PrefSigHandler)
TARV_GET(HxAtomSetting, PrefTrustedIDHandler)
TARV_GET(HxAtomSetting, PrefDirectoryHandler)
TARV_GET(HxAtomSetting, PrefPrivateKeyHandler)
};
TARV_SETTINGS_SECTION(ISignatureValidationChainBuilding, 51)
TARV_GET(BoolSetting, RequireValidSig)
TARV_GET(BoolSetting, InhibitIntialPolicy)
TARV_GET(BoolSetting, InitialExplicitPolicy)
TARV_GET(BoolSetting, InhibitAnyPolicy)
TARV_GET(BoolSetting, FollowURI)
TARV_GET(StringSetting, LdapURL)
TARV_GET(StringSetting, InitialPolicies)
TARV_GET(IArraySetting, PolicyOIDs)
};
TARV_SETTINGS_SECTION(IAcceptablePolicyOID, 52)
TARV_GET(IntSetting, ChainStart)
TARV_GET(IntSetting, ChainEnd)
TARV_GET(IArraySetting, OIDs)
};
TARV_SETTINGS_SECTION(ISignatureValidationCRL, 53)
TARV_GET(CRLActionEnumSetting, CRLAction)
TARV_GET(BoolSetting, AllowOnlineCheck)
TARV_GET(BoolSetting, RequireAKI)
TARV_GET(BoolSetting, IgnoreValidityDates)
TARV_GET(StringSetting, LDAPURL)
TARV_GET(StringSetting, AdditionalURL)
TARV_GET(BoolSetting, AlwaysConsult)
TARV_GET(IntSetting, MaxValidityTime)
};
TARV_SETTINGS_SECTION(ISignatureValidationGeneral, 54)
TARV_GET(BoolSetting, ValidateOnOpen)
TARV_GET(TimeForValidationEnumSetting, TimeForValidation)
TARV_GET(IntSetting, TimeSkew)
TARV_GET(BoolSetting, ShowAllChains)
TARV_GET(CertRevokeCheckingEnumSetting, CertRevokeChecking)
TARV_GET(BoolSetting, RequireValidiationSuccess)
TARV_GET(IntSetting, MaxNestedValidationSessions)
TARV_GET(BoolSetting, JSAccess)
TARV_GET(UseArchivedInfoEnumSetting, UseArchivedInfo)
};
TARV_SETTINGS_SECTION(ISignatureValidationOCSP, 55)
TARV_GET(OCSPActionEnumSetting, OCSPAction)
TARV_GET(OCSPUseURLInEnumSetting, OCSPUseURLIn)
TARV_GET(BoolSetting, OnlineOCSPCheck)
TARV_GET(BoolSetting, IncludeNonce)
TARV_GET(BoolSetting, SignRequest)
TARV_GET(StringSetting, SignOID)
TARV_GET(BoolSetting, RequirePublicKeyHash)
TARV_GET(BoolSetting, AllowOCSPNoCheck)
TARV_GET(BoolSetting, IgnoreValidityDates)
TARV_GET(StringSetting, OCSPResponderURL)
TARV_GET(IntSetting, ValidTimeBeyondResponse)
TARV_GET(IntSetting, MaxTimeDifference)
};
TARV_SETTINGS_SECTION(ISignatureValidationProviders, 56)
TARV_GET(UseRegisteredProvidersEnumSetting, UseRegisteredProviders)
TARV_GET(IArraySetting, Providers)
};
TARV_SETTINGS_SECTION(IRoamingIDGeneral, 57)
TARV_GET(StringSetting, UseAuth)
TARV_GET(UseRegProviderEnumSetting, UseRegProvider)
TARV_GET(IArraySetting, Providers)
};
TARV_SETTINGS_SECTION(IRoamingIDAccount, 58)
TARV_GET(TextSetting, AccountName)
TARV_GET(TextSetting, URL)
};
TARV_SETTINGS_SECTION(ISecurityPolicyPermissions, 60)
TARV_GET(BoolSetting, ScreenReader)
TARV_GET(BoolSetting, Copying)
TARV_GET(PrintingPermissionsEnumSetting, Printing)
TARV_GET(ChangePermissionsEnumSetting, Changes)
};
// The general part of both policy kinds, with the string ids of the policy summary's rows of
// the encrypted components and the compatibility (582 "IDS_UNKNOWN" when nothing fits).
class ISecurityPolicyGeneral : public ISettingsSection {
public:
    TARV_GET(TextSetting, Name)
    TARV_GET(TextSetting, Desc)
    TARV_GET(BoolSetting, Fav)
    TARV_GET(HxAtomSetting, Handler)
    TARV_GET(BoolSetting, IsInteractive)
    TARV_GET(IntSetting, Target)
    virtual uint32_t getComponentsToEncryptText() = 0;
    virtual uint32_t getCompatibilityText() = 0;
};

#define TARV_POLICY_SECTION(Name, Id)                                                          \
    class Name : public ISecurityPolicyGeneral {                                               \
    public:                                                                                    \
        static constexpr uint32_t kTypeId = Id;                                                \
        Name();                                                                                \
        uint32_t typeId() const override { return Id; }                                        \
        uint32_t getComponentsToEncryptText() override;                                        \
        uint32_t getCompatibilityText() override;
TARV_POLICY_SECTION(ISecurityPolicyPassword, 61)
TARV_GET(ISecurityPolicyPermissions, Perms)
TARV_GET(BoolSetting, Remember)
TARV_GET(BoolSetting, ReqPermPass)
TARV_GET(ILockboxIDSetting, PermPass)
TARV_GET(BoolSetting, ReqOpenPass)
TARV_GET(ILockboxIDSetting, OpenPass)
TARV_GET(BoolSetting, EncryptAttachmentsOnly)
TARV_GET(IntSetting, EncryptionMethod)
TARV_GET(IntSetting, KeyLength)
TARV_GET(BoolSetting, PlaintextMetadata)
TARV_GET(IntSetting, Revision)
TARV_GET(IntSetting, Version)
};
TARV_POLICY_SECTION(ISecurityPolicyCertificate, 64)
TARV_GET(IArraySetting, PermsGroups)
TARV_GET(IntSetting, DefEmbeddedFileEncryptionAlgorithm)
TARV_GET(IntSetting, DefEmbeddedFileLength)
TARV_GET(IntSetting, BatchParamsVersion)
TARV_GET(BoolSetting, EncyptMetaData)
TARV_GET(IntSetting, EncryptionAlgorithm)
TARV_GET(IntSetting, Length)
TARV_GET(IntSetting, V)
};
#undef TARV_POLICY_SECTION
TARV_SETTINGS_SECTION(ISecurityPolicyRecipient, 62)
TARV_GET(TextSetting, Name)
TARV_GET(TextSetting, Email)
TARV_GET(IArraySetting, Cert)
};
TARV_SETTINGS_SECTION(IPermissionsGroup, 63)
TARV_GET(ISecurityPolicyPermissions, Perms)
TARV_GET(IArraySetting, Recipients)
};
// The default time-stamp server; "Password" has no accessor, and alone does not set it.
TARV_SETTINGS_SECTION(IDefaultTimeStampServer, 65)
bool isSet() const override;
TextSetting* getName() { return memberAs<TextSetting>("Name"); }
StringSetting* getURL() { return memberAs<StringSetting>("URL"); }
BoolSetting* getAuthRequired() { return memberAs<BoolSetting>("AuthRequired"); }
ILockboxIDSetting* getLockBoxID() { return memberAs<ILockboxIDSetting>("LockBoxID"); }
StringSetting* getUser() { return memberAs<StringSetting>("User"); }
ISettingsValue* getRevCheck() { return getMember("RevCheck"); }
IntSetting* getEstSize() { return memberAs<IntSetting>("EstSize"); }
ISettingsValue* getHashName() { return getMember("HashName"); }
StringSetting* getHashOID() { return memberAs<StringSetting>("HashOID"); }
};
// The plain default server keeps "Password" as a secret, as its file and preference forms do.
template <> class BasicContainerSetting<IDefaultTimeStampServer> : public IDefaultTimeStampServer {
public:
    BasicContainerSetting() {
        members["Password"].value = new SecretStringSetting();
        CreateGenericMembers(*this);
    }
};
TARV_SETTINGS_SECTION(IKvtDefaultServerSettings, 66)
bool isSet() const override;
TextSetting* getServerName() { return memberAs<TextSetting>("ServerName"); }
TextSetting* getServerURL() { return memberAs<TextSetting>("ServerURL"); }
};
TARV_SETTINGS_SECTION(ITimeStampServerSettings, 67)
TextSetting* getName() { return memberAs<TextSetting>("Name"); }
TextSetting* getURL() { return memberAs<TextSetting>("URL"); }
BoolSetting* getAuthRequired() { return memberAs<BoolSetting>("AuthRequired"); }
ILockboxIDSetting* getLockBoxID() { return memberAs<ILockboxIDSetting>("LockBoxID"); }
};
TARV_SETTINGS_SECTION(IKvtServerSettings, 69)
TextSetting* getName() { return memberAs<TextSetting>("Name"); }
TextSetting* getURL() { return memberAs<TextSetting>("URL"); }
};
TARV_SETTINGS_SECTION(ITrustedIdentity, 70)
TARV_GET(BinarySetting, CertFile)
TARV_GET(BinarySetting, CMSFile)
TARV_GET(BoolSetting, TrustForSign)
TARV_GET(BoolSetting, TrustForCertify)
TARV_GET(BoolSetting, TrustForDynamic)
TARV_GET(BoolSetting, TrustForJS)
// True when any of the six system-operation trusts is set and true.
bool isTrustedForSystemOperations();
TARV_GET(BoolSetting, TrustForCrossDomain)
TARV_GET(BoolSetting, TrustForExternalStream)
TARV_GET(BoolSetting, TrustForSilentPrint)
TARV_GET(BoolSetting, TrustForWebLink)
TARV_GET(BoolSetting, TrustForDataInjection)
TARV_GET(BoolSetting, TrustForScriptInjection)
TARV_GET(TextSetting, PolicyDesc)
TARV_GET(IArraySetting, PolicyOIDs)
};

#undef TARV_SETTINGS_SECTION
#undef TARV_GET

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
