// Each section is two tables: where its members lie in the preferences (in the order they
// are saved: of the two "SignHash" values the atom is saved last and stays) and in the file
// (in the file's element order).
#include "RizOre/Settings/SignatureSettings.h"

#include "SectionBuild.h"

using settings::BuildCabMembers;
using settings::BuildXMLMembers;

// Import reaches these preferences through mergeFrom, which pairs values by member name. The names
// here must therefore match those in XMLSignatureCreationGeneral letter for letter,
// RequireSigPropRetieval included. The paths need not resemble each other: CheckDocDigestAfterSign
// is EnforceSecureChannel here and RecheckDocumentDigestAfterSigning in the file.
CabSignatureCreationGeneral::CabSignatureCreationGeneral(const std::string& key) : CabSetting(key) {
    // The rows draw on four roots: @RizOre, @Telvor, @HxPKI and @Handlers. A leaf name alone does
    // not identify a key; ReqRevCheck under HxPKI/Sign is separate from the one under
    // HxPKI/Verify, which belongs to the general validation section.
    BuildCabMembers(*this, *this,
                    {{"ShowReasons", "@RizOre/AllowReasonWhenSigning"},
                     {"ShowLocation", "@RizOre/AllowOtherInfoWhenSigning"},
                     {"AllowSelfSign", "@RizOre/SelfSignCertGen"},
                     {"CheckDocDigestAfterSign", "@RizOre/EnforceSecureChannel"},
                     {"Reasons", "@RizOre/Reasons"},
                     {"AllowReview", "@RizOre/ShowDocumentWarnings"},
                     {"HashOID", "@RizOre/SignHash"},
                     {"HashForSign", "@RizOre/SignHash"},
                     {"SigFormat", "@RizOre/SignFormat"},
                     {"RequireReview", "@RizOre/RequireReviewWarnings"},
                     {"AllowCertifyWLegalWarn", "@Telvor/AllowCertNonGreen"},
                     {"AllowSignWOLegalWarn", "@Telvor/AllowSigCertGreenOnly"},
                     {"AllowSignOnlyCertified", "@Telvor/AllowSigCertOnly"},
                     {"AllowInvisibleCertSig", "@Telvor/AllowInvisibleSig"},
                     {"WarnTrueType", "@Telvor/TrueTypeFontPDFSigQWarn"},
                     {"WarnNonEmbeddedFont", "@Telvor/EnNonEmbFontLegPDFWarn"},
                     {"ViewInPreview", "@Telvor/PreviewModeBeforeSigning"},
                     {"RequireSigPropRetieval", "@HxPKI/HxPKI/Sign/ReqSigPropRetrieval"},
                     {"RevokeCheckBeforeSign", "@HxPKI/HxPKI/Sign/ReqRevCheck"},
                     {"IncludeRevokeInfo", "@HxPKI/Orvane_LTVProvider/IsEnabled"},
                     {"MaxRevokeInfoSize", "@HxPKI/Orvane_LTVProvider/MaxRevInfoArchiveSize"},
                     {"AlwaysUsePreferred", "@Handlers/VerifyUseAlways"},
                     {"PrefSigHandler", "@Handlers/Verify"},
                     {"PrefTrustedIDHandler", "@Handlers/AddressBook"},
                     {"PrefDirectoryHandler", "@Handlers/Directory"},
                     {"PrefPrivateKeyHandler", "@Handlers/PrivKey"}});
}

// Has the same members as CabSignatureCreationGeneral in another order: Reasons comes first here
// and fifth there. That works because values are matched by name and not by position.
XMLSignatureCreationGeneral::XMLSignatureCreationGeneral(const std::string& name) : XMLTag(name) {
    // Unlike the preferences, the file gives HashOID and HashForSign an element each, so both can
    // be present at once. Element spellings such as HashAlgroithmOID are part of the file format,
    // and changing one would stop existing files from matching.
    BuildXMLMembers(*this, *this, false,
                    {{"Reasons", "SigningDialog/Reasons", "Reason"},
                     {"ShowReasons", "SigningDialog/ShowReason"},
                     {"ShowLocation", "SigningDialog/ShowLocation"},
                     {"AllowSelfSign", "Allow/CreationOfSelfSignedIDs"},
                     {"AllowSignOnlyCertified", "Allow/SigningOnlyCertifiedDocuments"},
                     {"AllowInvisibleCertSig", "Allow/InvisibleCertification"},
                     {"AllowReview", "Allow/DocumentReview"},
                     {"AllowCertifyWLegalWarn", "Allow/CertificationWithLegalWarnings"},
                     {"AllowSignWOLegalWarn", "Allow/SigningOnlyDocumentsWithoutLegalWarnings"},
                     {"ViewInPreview", "Require/PreviewBeforeSigning"},
                     {"RequireSigPropRetieval", "Require/SignaturePropertyRetrieval"},
                     {"CheckDocDigestAfterSign", "Require/RecheckDocumentDigestAfterSigning"},
                     {"RequireReview", "Require/WarningReviewBeforeSigning"},
                     {"WarnTrueType", "Warnings/ForTrueTypeFonts"},
                     {"WarnNonEmbeddedFont", "Warnings/ForNonEmbeddedFonts"},
                     {"RevokeCheckBeforeSign", "Revocation/CheckBeforeSigning"},
                     {"IncludeRevokeInfo", "Revocation/IncludeInDocument"},
                     {"MaxRevokeInfoSize", "Revocation/MaxSize"},
                     {"HashOID", "Signature/HashAlgroithmOID"},
                     {"HashForSign", "Signature/HashAlgorithm"},
                     {"SigFormat", "Signature/Format"},
                     {"AlwaysUsePreferred", "PreferredHandlers/AlwaysUsePreferredSignatureHandler"},
                     {"PrefSigHandler", "PreferredHandlers/SignatureHandler"},
                     {"PrefTrustedIDHandler", "PreferredHandlers/TrustedIdentityHandler"},
                     {"PrefDirectoryHandler", "PreferredHandlers/DirectoryHandler"},
                     {"PrefPrivateKeyHandler", "PreferredHandlers/PrivateKeyHandler"}});
}

CabSignatureValidationChainBuilding::CabSignatureValidationChainBuilding(const std::string& key)
    : CabSetting(key) {
    // The keys initial_policy_mapping_inhibit, initial_explicit_policy, initial_any_policy_inhibit
    // and user_initial_policy_set carry the names of inputs to X.509 path validation in RFC 5280.
    // InitialPolicies is that starting set, while PolicyOIDs is a separate list under its own key.
    BuildCabMembers(*this, *this,
                    {{"RequireValidSig", "@HxPKI/Orvane_ChainBuilder/RequireValidSigForChaining"},
                     {"InhibitIntialPolicy", "@HxPKI/Orvane_ChainBuilder/initial_policy_mapping_inhibit"},
                     {"InitialExplicitPolicy", "@HxPKI/Orvane_ChainBuilder/initial_explicit_policy"},
                     {"InhibitAnyPolicy", "@HxPKI/Orvane_ChainBuilder/initial_any_policy_inhibit"},
                     {"FollowURI", "@HxPKI/Orvane_ChainBuilder/FollowURIsFromAIA"},
                     {"LdapURL", "@HxPKI/Orvane_ChainBuilder/LDAP"},
                     {"InitialPolicies", "@HxPKI/Orvane_ChainBuilder/user_initial_policy_set"},
                     {"PolicyOIDs", "@HxPKI/Orvane_ChainBuilder/AcceptablePolicyOIDs"}});
}

// The elements sit directly under the section, without the grouping elements used for signature
// creation. Members keep the spelling of the preference side, InhibitIntialPolicy among them,
// because the merge finds them by that text.
XMLSignatureValidationChainBuilding::XMLSignatureValidationChainBuilding(const std::string& name)
    : XMLTag(name) {
    // The third string, given on PolicyOIDs alone here, names the element of one list item: Policy
    // inside AcceptablePolicies. LdapURL differs in case from the CRL section's LDAPURL, and
    // member lookup tells the two spellings apart.
    BuildXMLMembers(*this, *this, false,
                    {{"RequireValidSig", "RequireSign"},
                     {"InhibitIntialPolicy", "InhibitInitial"},
                     {"InitialExplicitPolicy", "UseExplicit"},
                     {"InhibitAnyPolicy", "InhibitAny"},
                     {"FollowURI", "URIFromAKI"},
                     {"LdapURL", "URL"},
                     {"InitialPolicies", "InitialPolicies"},
                     {"PolicyOIDs", "AcceptablePolicies", "Policy"}});
}

CabAcceptablePolicyOID::CabAcceptablePolicyOID(const std::string& key) : CabSetting(key) {
    // These keys have no '@' root: they lie inside the cabinet of one policy entry, so each entry
    // carries its own Start, End and Value.
    BuildCabMembers(*this, *this, {{"ChainStart", "Start"}, {"ChainEnd", "End"}, {"OIDs", "Value"}});
}

XMLAcceptablePolicyOID::XMLAcceptablePolicyOID(const std::string& name) : XMLTag(name) {
    // Joins to CabAcceptablePolicyOID by the members ChainStart, ChainEnd and OIDs; the stored
    // keys Start, End and Value are not used as element names. OIDs is itself a list within the
    // entry.
    BuildXMLMembers(*this, *this, false,
                    {{"ChainStart", "ChainStart"}, {"ChainEnd", "ChainEnd"}, {"OIDs", "OIDs", "OID"}});
}

CabSignatureValidationCRL::CabSignatureValidationCRL(const std::string& key) : CabSetting(key) {
    // MaxValidityTime is the odd row: it lives under @RizOre, while the others belong to
    // Orvane_CRLRevChecker. AdditionalURL and AlwaysConsult share the nested URLDP cabinet, so
    // replacing URLDP as a whole would affect both.
    BuildCabMembers(*this, *this,
                    {{"CRLAction", "@HxPKI/Orvane_CRLRevChecker/ReqRevCheck"},
                     {"AllowOnlineCheck", "@HxPKI/Orvane_CRLRevChecker/GoOnline"},
                     {"RequireAKI", "@HxPKI/Orvane_CRLRevChecker/RequireAKI"},
                     {"IgnoreValidityDates", "@HxPKI/Orvane_CRLRevChecker/IgnoreValidityDates"},
                     {"LDAPURL", "@HxPKI/Orvane_CRLRevChecker/LDAP"},
                     {"AdditionalURL", "@HxPKI/Orvane_CRLRevChecker/URLDP/URL"},
                     {"AlwaysConsult", "@HxPKI/Orvane_CRLRevChecker/URLDP/AlwaysConsult"},
                     {"MaxValidityTime", "@RizOre/MaxRevokeInfoCacheLifetime"}});
}

XMLSignatureValidationCRL::XMLSignatureValidationCRL(const std::string& name) : XMLTag(name) {
    // The file mirrors that split: MaxRevokeInfoCacheLifetime stands beside RevocationChecker and
    // not inside it. The URLDP pair is nested one level deeper than the other checker elements.
    BuildXMLMembers(*this, *this, false,
                    {{"CRLAction", "RevocationChecker/Action"},
                     {"AllowOnlineCheck", "RevocationChecker/Online"},
                     {"RequireAKI", "RevocationChecker/AKI"},
                     {"IgnoreValidityDates", "RevocationChecker/IgnoreDates"},
                     {"LDAPURL", "RevocationChecker/Server"},
                     {"AdditionalURL", "RevocationChecker/URLDP/URL"},
                     {"AlwaysConsult", "RevocationChecker/URLDP/AlwaysConsult"},
                     {"MaxValidityTime", "MaxRevokeInfoCacheLifetime"}});
}

CabSignatureValidationOCSP::CabSignatureValidationOCSP(const std::string& key) : CabSetting(key) {
    // MaxTimeDifference is stored as MaxClockSkew of the OCSP checker. The general validation
    // section has its own MaxClockSkew under @RizOre, so the two are independent values although
    // the leaf names are equal. ReqRevCheck, GoOnline and IgnoreValidityDates likewise repeat leaf
    // names of the CRL checker in another cabinet.
    BuildCabMembers(*this, *this,
                    {{"OCSPAction", "@HxPKI/Orvane_OCSPRevChecker/ReqRevCheck"},
                     {"OCSPUseURLIn", "@HxPKI/Orvane_OCSPRevChecker/URLToConsult"},
                     {"OnlineOCSPCheck", "@HxPKI/Orvane_OCSPRevChecker/GoOnline"},
                     {"IncludeNonce", "@HxPKI/Orvane_OCSPRevChecker/SendNonce"},
                     {"SignRequest", "@HxPKI/Orvane_OCSPRevChecker/SignRequest"},
                     {"SignOID", "@HxPKI/Orvane_OCSPRevChecker/SignCertOID"},
                     {"RequirePublicKeyHash", "@HxPKI/Orvane_OCSPRevChecker/RequireOCSPCertHash"},
                     {"AllowOCSPNoCheck", "@HxPKI/Orvane_OCSPRevChecker/AllowOCSPNoCheck"},
                     {"IgnoreValidityDates", "@HxPKI/Orvane_OCSPRevChecker/IgnoreValidityDates"},
                     {"OCSPResponderURL", "@HxPKI/Orvane_OCSPRevChecker/URL"},
                     {"ValidTimeBeyondResponse", "@HxPKI/Orvane_OCSPRevChecker/ResponseFreshness"},
                     {"MaxTimeDifference", "@HxPKI/Orvane_OCSPRevChecker/MaxClockSkew"}});
}

XMLSignatureValidationOCSP::XMLSignatureValidationOCSP(const std::string& name) : XMLTag(name) {
    // OCSPAction and OCSPUseURLIn are grouped in ActionURL, and SignRequest and SignOID in
    // SignCert, although all four lie side by side in the preferences. OCSPResponderURL maps to a
    // plain URL element at section level, distinct from ActionURL/UseURL.
    BuildXMLMembers(*this, *this, false,
                    {{"OCSPAction", "ActionURL/Action"},
                     {"OCSPUseURLIn", "ActionURL/UseURL"},
                     {"OnlineOCSPCheck", "Online"},
                     {"IncludeNonce", "Nonce"},
                     {"SignRequest", "SignCert/Sign"},
                     {"SignOID", "SignCert/OIDPrefix"},
                     {"RequirePublicKeyHash", "RequireKey"},
                     {"AllowOCSPNoCheck", "NoCheck"},
                     {"IgnoreValidityDates", "IgnoreDates"},
                     {"OCSPResponderURL", "URL"},
                     {"ValidTimeBeyondResponse", "ResponseTime"},
                     {"MaxTimeDifference", "TimeDiff"}});
}

CabSignatureValidationGeneral::CabSignatureValidationGeneral(const std::string& key)
    : CabSetting(key) {
    // UseArchivedInfo sits in Orvane_LTVProvider, the cabinet in which the creation section keeps
    // IncludeRevokeInfo and MaxRevokeInfoSize, so a change that cleared that cabinet would reach
    // both sections.
    BuildCabMembers(*this, *this,
                    {{"ValidateOnOpen", "@Telvor/ValidateOnOpen"},
                     {"TimeForValidation", "@QvkHandler/SigVerificationTime"},
                     {"ShowAllChains", "@QvkHandler/ShowAllChains"},
                     {"JSAccess", "@QvkHandler/ReturnRevInfoToUser"},
                     {"TimeSkew", "@RizOre/MaxClockSkew"},
                     {"CertRevokeChecking", "@HxPKI/HxPKI/Verify/ReqRevCheck"},
                     {"RequireValidiationSuccess", "@HxPKI/HxPKI/Verify/ReqSigPropVerification"},
                     {"MaxNestedValidationSessions", "@HxPKI/HxPKI/Verify/MaxVerifySession"},
                     {"UseArchivedInfo", "@HxPKI/Orvane_LTVProvider/UseArchivedRevInfo"}});
}

XMLSignatureValidationGeneral::XMLSignatureValidationGeneral(const std::string& name)
    : XMLTag(name) {
    // JSAccess is fourth in the preference table and eighth here, since the three Revocation rows
    // stand together at the end. RequireValidiationSuccess is the member name on both sides, while
    // the element reads RequireSignaturePropertyValidationSuccess.
    BuildXMLMembers(*this, *this, false,
                    {{"ValidateOnOpen", "ValidateOnOpen"},
                     {"TimeForValidation", "TimeForValidation"},
                     {"TimeSkew", "MaxTimeSkewAllowed"},
                     {"ShowAllChains", "ShowAllChainsInCertViewer"},
                     {"MaxNestedValidationSessions", "MaxNestedValidationSessions"},
                     {"RequireValidiationSuccess", "RequireSignaturePropertyValidationSuccess"},
                     {"CertRevokeChecking", "Revocation/CertificateChecking"},
                     {"JSAccess", "Revocation/AllowJavaScriptAccess"},
                     {"UseArchivedInfo", "Revocation/UseArchivedInformation"}});
}

// Both members share "RevocationChecker": an integer for the choice, a cabinet for the list,
// which replaces the integer when it writes.
CabSignatureValidationProviders::CabSignatureValidationProviders(const std::string& key)
    : CabSetting(key) {
    // Rows are saved in this order, so the integer choice goes in first and the list can then take
    // its place. Reversed, the integer would be written after the list whenever both are set.
    BuildCabMembers(*this, *this,
                    {{"UseRegisteredProviders", "@HxPKI/SPIs/RevocationChecker"},
                     {"Providers", "@HxPKI/SPIs/RevocationChecker"}});
}

XMLSignatureValidationProviders::XMLSignatureValidationProviders(const std::string& name)
    : XMLTag(name) {
    // The file has no shared key: the choice and the list get separate elements, so a file can
    // carry both, and the order of the preference table settles which one stays.
    BuildXMLMembers(*this, *this, false,
                    {{"UseRegisteredProviders", "UseRegisteredProviders"},
                     {"Providers", "RevCheckProviders", "Provider"}});
}
