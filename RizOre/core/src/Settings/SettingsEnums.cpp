/*
 * Builds the tables by which enumerated settings turn a stored number into a display string and a
 * text token. One macro defines the constructor of each setting class from its rows; the rows
 * become a table when the first object of that class is made, and later objects are given the same
 * one. Row lists that several classes share are macros themselves.
 */
#include "RizOre/Settings/SettingsEnums.h"

#include "StringTable.h"

namespace settings {

// The rows are keyed by value, so a value listed twice would keep its last row.
EnumTable MakeEnumTable(std::initializer_list<EnumRow> rows) {
    EnumTable t;
    for (const EnumRow& r : rows) {
        // A display name that is not in the string table gives a negative number. It is replaced
        // before the cast, which would otherwise turn -1 into 4294967295.
        int32_t id = StringTableNumber(r.displayName);
        t[r.value] = EnumText{id < 0 ? 582u : static_cast<uint32_t>(id), r.token};
    }
    return t;
}

} // namespace settings

// The rows are variadic because the preprocessor splits arguments at the commas inside braces. The
// static table is built once per class, on the first construction, and then assigned to the
// object's own table.
#define ENUM_TABLE(Class, ...)                                                                 \
    Class::Class() {                                                                           \
        static const EnumTable rows = settings::MakeEnumTable({__VA_ARGS__});                  \
        table = rows;                                                                          \
    }

// Five classes below share these rows, so a change here alters the CRL, OCSP and time-stamp checks
// together. The list has neither outer braces nor a trailing comma, as ENUM_TABLE supplies the
// braces.
#define REV_CHECK                                                                              \
    {0, "IDS_ServerConnectionTimeStampRevokeCheckDontCheck", "0"},                             \
        {1, "IDS_ServerConnectionTimeStampRevokeCheckDontFail", "1"},                          \
        {2, "IDS_ServerConnectionTimeStampRevokeCheckFail", "2"},                              \
        {3, "IDS_ServerConnectionTimeStampRevokeCheckAlwaysCheck", "3"}
#define DOC_WARN                                                                               \
    {0, "IDS_SigCreationDocWarnNever", "0"}, {1, "IDS_SigCreationDocWarnWhenCertify", "1"},    \
        {2, "IDS_SigCreationDocWarnAlways", "2"}
#define USE_PROVIDERS                                                                          \
    {0, "IDS_SigValidationProvidersUseProvidersNone", "0"},                                    \
        {1, "IDS_SigValidationProvidersUseProvidersFirst", "1"},                               \
        {2, "IDS_SigValidationProvidersUseProvidersAll", "2"}

// Value and token are separate codes and must not be swapped: here value 0 has token "1", and
// printing value 32 has token "1" as well. In the changes table, values 16 and 24 show the same
// text but have tokens "5" and "4", so the text alone does not lead back to one value.
ENUM_TABLE(ComponentsToEncryptEnumSetting, {0, "IDS_SecurityPoliciesComponentsToEncryptAll", "1"},
           {1, "IDS_SecurityPoliciesComponentsToEncryptAllExceptMetadata", "2"},
           {2, "IDS_SecurityPoliciesComponentsToEncryptFileAttachments", "3"})
ENUM_TABLE(PolicyCompatibilityEnumSetting, {0, "IDS_SecurityPoliciesCompatibility3", "1"},
           {1, "IDS_SecurityPoliciesCompatibility5", "2"},
           {2, "IDS_SecurityPoliciesCompatibility6", "3"},
           {3, "IDS_SecurityPoliciesCompatibility7", "4"},
           {4, "IDS_SecurityPoliciesCompatibility9", "5"})
ENUM_TABLE(PrintingPermissionsEnumSetting,
           {0, "IDS_SecurityPoliciesPermissionsPrintingNone", "0"},
           {32, "IDS_SecurityPoliciesPermissionsPrintingLow", "1"},
           {64, "IDS_SecurityPoliciesPermissionsPrintingHigh", "2"})
ENUM_TABLE(ChangePermissionsEnumSetting, {0, "IDS_SecurityPoliciesPermissionsChangesNone", "0"},
           {4, "IDS_SecurityPoliciesPermissionsChangesPageOperations", "1"},
           {8, "IDS_SecurityPoliciesPermissionsChangesFillinFormsAndSign", "2"},
           {12, "IDS_SecurityPoliciesPermissionsChangesCommenting", "3"},
           {16, "IDS_SecurityPoliciesPermissionsChangesAnyExceptExtract", "5"},
           {24, "IDS_SecurityPoliciesPermissionsChangesAnyExceptExtract", "4"})
ENUM_TABLE(AllowDocWarnEnumSetting, DOC_WARN)
ENUM_TABLE(ReqDocWarnEnumSetting, DOC_WARN)
ENUM_TABLE(RevCheckEnumSetting, REV_CHECK)
ENUM_TABLE(CRLActionEnumSetting, REV_CHECK)
ENUM_TABLE(TimeForValidationEnumSetting, {0, "IDS_SigValidationGeneralTimeCurrent", "0"},
           {1, "IDS_SigValidationGeneralTimeSecure", "1"},
           {2, "IDS_SigValidationGeneralTimeSignature", "2"})
ENUM_TABLE(CertRevokeCheckingEnumSetting, REV_CHECK)
ENUM_TABLE(UseArchivedInfoEnumSetting, {0, "IDS_SigValidationGeneralUseArchivedInfoNever", "0"},
           {1, "IDS_SigValidationGeneralUseArchivedInfoWhenNewUnavailable", "1"},
           {2, "IDS_SigValidationGeneralUseArchivedInfoAlways", "2"})
ENUM_TABLE(OCSPActionEnumSetting, REV_CHECK)
ENUM_TABLE(OCSPUseURLInEnumSetting, {0, "IDS_SigValidationOCSPUseURLInAIA", "0"},
           {1, "IDS_SigValidationOCSPUseURLInURLKey", "1"},
           {2, "IDS_SigValidationOCSPUseURLInAIAelseURLKey", "2"},
           {3, "IDS_SigValidationOCSPUseURLInRequestSignersAIA", "3"})
ENUM_TABLE(UseRegisteredProvidersEnumSetting, USE_PROVIDERS)
ENUM_TABLE(UseRegProviderEnumSetting, USE_PROVIDERS)
ENUM_TABLE(TSRevCheckEnumSetting, REV_CHECK)
ENUM_TABLE(TSHashEnumSetting, {0, "IDS_ServerConnectionTimeStampHashNameMD5", "0"},
           {1, "IDS_ServerConnectionTimeStampHashNameSHA1", "1"},
           {2, "IDS_ServerConnectionTimeStampHashNameSHA256", "2"})
