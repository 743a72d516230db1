#include "RizOre/Settings/SettingsSections.h"

void ISettingsSection::registerRows(std::initializer_list<Row> rows) {
    for (const Row& r : rows)
        registerMember(r.first, settings::KindOfType(r.second), r.second);
}

#define SECTION(Name, ...)                                                                     \
    Name::Name() { registerRows({__VA_ARGS__}); }

// The members of ISecurityPolicyGeneral, which both policy interfaces begin with.
#define POLICY_GENERAL                                                                         \
    {"Name", 4}, {"Desc", 4}, {"Fav", 1}, {"Handler", 5}, {"IsInteractive", 1}, {"Target", 2}

SECTION(ILockboxIDSetting, {"User", 4}, {"Password", 6})
SECTION(IOrvaneAutoUpdateSettings, {"Load", 1}, {"URL", 4}, {"Ask", 1}, {"Check", 2})
SECTION(ICustomAutoUpdateSettings, {"Load", 1}, {"URL", 4}, {"Ask", 1}, {"Check", 2},
        {"SHA1Hash", 4})
SECTION(IArcotID, {"ArcotIDData", 6}, {"RememberID", 1})
SECTION(IAttributeCertificate, {"AttributeCertificateKey", 3}, {"SelectedCertificate", 27},
        {"OtherCertificate", 27})
SECTION(IDigitalIDFile, {"Certificate", 6}, {"Name", 4})
SECTION(IDigitalIDsGeneral, {"URL", 4}, {"DefDir", 5}, {"SigProv", 4}, {"DefSig", 6},
        {"EncryptProv", 4}, {"DefEncrypt", 6})
SECTION(ISignatureCreationGeneral, {"ShowReasons", 1}, {"ShowLocation", 1}, {"AllowSelfSign", 1},
        {"AllowCertifyWLegalWarn", 1}, {"AllowSignWOLegalWarn", 1}, {"AllowSignOnlyCertified", 1},
        {"AllowInvisibleCertSig", 1}, {"WarnTrueType", 1}, {"WarnNonEmbeddedFont", 1},
        {"ViewInPreview", 1}, {"CheckDocDigestAfterSign", 1}, {"RequireSigPropRetieval", 1},
        {"Reasons", 26}, {"AllowReview", 11}, {"HashOID", 4}, {"HashForSign", 5},
        {"SigFormat", 5}, {"RequireReview", 12}, {"RevokeCheckBeforeSign", 13},
        {"IncludeRevokeInfo", 1}, {"MaxRevokeInfoSize", 2}, {"AlwaysUsePreferred", 1},
        {"PrefSigHandler", 5}, {"PrefTrustedIDHandler", 5}, {"PrefDirectoryHandler", 5},
        {"PrefPrivateKeyHandler", 5})
SECTION(ISignatureValidationChainBuilding, {"RequireValidSig", 1}, {"InhibitIntialPolicy", 1},
        {"InitialExplicitPolicy", 1}, {"InhibitAnyPolicy", 1}, {"FollowURI", 1}, {"LdapURL", 3},
        {"InitialPolicies", 3}, {"PolicyOIDs", 28})
SECTION(IAcceptablePolicyOID, {"ChainStart", 2}, {"ChainEnd", 2}, {"OIDs", 25})
SECTION(ISignatureValidationCRL, {"CRLAction", 14}, {"AllowOnlineCheck", 1}, {"RequireAKI", 1},
        {"IgnoreValidityDates", 1}, {"LDAPURL", 3}, {"AdditionalURL", 3}, {"AlwaysConsult", 1},
        {"MaxValidityTime", 2})
SECTION(ISignatureValidationGeneral, {"ValidateOnOpen", 1}, {"TimeForValidation", 15},
        {"TimeSkew", 2}, {"ShowAllChains", 1}, {"CertRevokeChecking", 16},
        {"RequireValidiationSuccess", 1}, {"MaxNestedValidationSessions", 2}, {"JSAccess", 1},
        {"UseArchivedInfo", 17})
SECTION(ISignatureValidationOCSP, {"OCSPAction", 18}, {"OCSPUseURLIn", 19},
        {"OnlineOCSPCheck", 1}, {"IncludeNonce", 1}, {"SignRequest", 1}, {"SignOID", 3},
        {"RequirePublicKeyHash", 1}, {"AllowOCSPNoCheck", 1}, {"IgnoreValidityDates", 1},
        {"OCSPResponderURL", 3}, {"ValidTimeBeyondResponse", 2}, {"MaxTimeDifference", 2})
SECTION(ISignatureValidationProviders, {"UseRegisteredProviders", 20}, {"Providers", 26})
SECTION(IRoamingIDGeneral, {"UseAuth", 3}, {"UseRegProvider", 22}, {"Providers", 26})
SECTION(IRoamingIDAccount, {"AccountName", 4}, {"URL", 4})
SECTION(ISecurityPolicyPermissions, {"ScreenReader", 1}, {"Copying", 1}, {"Printing", 9},
        {"Changes", 10})
SECTION(ISecurityPolicyPassword, POLICY_GENERAL, {"Perms", 60}, {"Remember", 1},
        {"ReqPermPass", 1}, {"ReqOpenPass", 1}, {"PermPass", 41}, {"OpenPass", 41},
        {"EncryptAttachmentsOnly", 1}, {"EncryptionMethod", 2}, {"KeyLength", 2},
        {"PlaintextMetadata", 1}, {"Revision", 2}, {"Version", 2})
SECTION(ISecurityPolicyRecipient, {"Name", 4}, {"Email", 4}, {"Cert", 27})
SECTION(IPermissionsGroup, {"Perms", 60}, {"Recipients", 29})
SECTION(ISecurityPolicyCertificate, POLICY_GENERAL, {"PermsGroups", 30},
        {"DefEmbeddedFileEncryptionAlgorithm", 2}, {"DefEmbeddedFileLength", 2},
        {"BatchParamsVersion", 2}, {"EncyptMetaData", 1}, {"EncryptionAlgorithm", 2},
        {"Length", 2}, {"V", 2})
SECTION(IDefaultTimeStampServer, {"Name", 4}, {"URL", 3}, {"AuthRequired", 1}, {"User", 3},
        {"Password", 3}, {"LockBoxID", 41}, {"RevCheck", 23}, {"EstSize", 2}, {"HashName", 24},
        {"HashOID", 3})
SECTION(IKvtDefaultServerSettings, {"ServerName", 4}, {"ServerURL", 4})
SECTION(ITimeStampServerSettings, {"Name", 4}, {"URL", 4}, {"AuthRequired", 1}, {"LockBoxID", 41})
SECTION(IKvtServerSettings, {"Name", 4}, {"URL", 4})
SECTION(ITrustedIdentity, {"CertFile", 6}, {"CMSFile", 6}, {"TrustForSign", 1},
        {"TrustForCertify", 1}, {"TrustForDynamic", 1}, {"TrustForJS", 1},
        {"TrustForCrossDomain", 1}, {"TrustForExternalStream", 1}, {"TrustForSilentPrint", 1},
        {"TrustForWebLink", 1}, {"TrustForDataInjection", 1}, {"TrustForScriptInjection", 1},
        {"PolicyDesc", 4}, {"PolicyOIDs", 26})
SECTION(ISecuritySettings, {"OrvaneAutoUpdateSettings", 43}, {"CustomAutoUpdateSettings", 44},
        {"ArcotIDs", 31}, {"DigitalIDsGeneral", 48}, {"DigitalIDFiles", 32},
        {"AttributeCertFiles", 33}, {"RoamingIDsGeneral", 57}, {"RoamingIDsAccounts", 34},
        {"PasswordPolicies", 35}, {"CertificatePolicies", 36}, {"TimeStampServers", 38},
        {"DefaultTimeStampServer", 65}, {"DefaultKvtServer", 66}, {"OrvanePolicyServers", 39},
        {"SignatureCreationGeneral", 49}, {"SignatureCreationWin", 50},
        {"SignatureValidationGeneral", 54}, {"SignatureValidationProviders", 56},
        {"SignatureValidationOCSP", 55}, {"SignatureValidationCRL", 53},
        {"SignatureValidationChainBuild", 51}, {"TrustedIdentities", 40})

#define ACCESSOR(Type, Name)                                                                   \
    Type* ISecuritySettings::get##Name() { return memberAs<Type>(#Name); }

ACCESSOR(IOrvaneAutoUpdateSettings, OrvaneAutoUpdateSettings)
ACCESSOR(ICustomAutoUpdateSettings, CustomAutoUpdateSettings)
ACCESSOR(IArraySetting, ArcotIDs)
ACCESSOR(IDigitalIDsGeneral, DigitalIDsGeneral)
ACCESSOR(IArraySetting, DigitalIDFiles)
ACCESSOR(IArraySetting, AttributeCertFiles)
ACCESSOR(IRoamingIDGeneral, RoamingIDsGeneral)
ACCESSOR(IArraySetting, RoamingIDsAccounts)
ACCESSOR(IArraySetting, PasswordPolicies)
ACCESSOR(IArraySetting, CertificatePolicies)
ACCESSOR(IArraySetting, TimeStampServers)
ACCESSOR(IKvtDefaultServerSettings, DefaultKvtServer)
ACCESSOR(IDefaultTimeStampServer, DefaultTimeStampServer)
ACCESSOR(IArraySetting, OrvanePolicyServers)
ACCESSOR(ISignatureCreationGeneral, SignatureCreationGeneral)
ACCESSOR(IContainerSetting, SignatureCreationWin)
ACCESSOR(ISignatureValidationGeneral, SignatureValidationGeneral)
ACCESSOR(ISignatureValidationProviders, SignatureValidationProviders)
ACCESSOR(ISignatureValidationOCSP, SignatureValidationOCSP)
ACCESSOR(ISignatureValidationCRL, SignatureValidationCRL)
ACCESSOR(ISignatureValidationChainBuilding, SignatureValidationChainBuild)
ACCESSOR(IArraySetting, TrustedIdentities)
