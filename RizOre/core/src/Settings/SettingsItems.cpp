// The item classes: each names its description column and writes its description.
#include "RizOre/Settings/SettingsItems.h"

#include "RizOre/Settings/SettingsHandlers.h"
#include "RizOre/Settings/SettingsSections.h"
#include "RizOre/Settings/SettingsText.h"

#include "SettingsHtml.h"

#include <HxCrypt/Certificates/CertParty.h>

#include <functional>

namespace {

using settings::HtmlWriter;
using settings::StringText;
using settings::TextUTF8;
using settings::UTF8Text;

// A label and the member whose row it heads.
struct Row {
    // A string table name; in Keys it is also the identifier of the column.
    const char* label;
    // In Keys, a leading "@" marks the name of a fixed string instead of a member.
    const char* member;
};

// Null and values that are not containers give null, so calls can be nested without a test between
// them, as in Member(Member(s, "LockBoxID"), "User").
ISettingsValue* Member(ISettingsValue* c, const char* name) {
    auto* container = dynamic_cast<IContainerSetting*>(c);
    return container ? container->getMember(name) : nullptr;
}

// Members that are missing or unset leave no row, because settingRow skips them; the rows
// therefore list what may appear, in display order.
void SettingRows(HtmlWriter& html, ISettingsValue* c, std::initializer_list<Row> rows) {
    for (const Row& r : rows)
        html.settingRow(r.label, Member(c, r.member));
}

// Null and values that are not arrays count as 0, so callers can show the number without a test.
size_t Count(ISettingsValue* array) {
    auto* a = dynamic_cast<IArraySetting*>(array);
    return a ? a->count() : 0;
}

// Two upper-case digits per byte, high half first: the byte 0x3F gives "3F". A null or a value
// that is not binary gives an empty string.
std::string Hex(ISettingsValue* binary) {
    auto* b = dynamic_cast<BinarySetting*>(binary);
    std::string out;
    static const char digits[] = "0123456789ABCDEF";
    // The value is fetched once and kept for the loop, so size and data come from the same blob.
    const HxUtil::CMemBlob v = b ? b->getValue() : HxUtil::CMemBlob();
    for (uint32_t i = 0; i < v.Size(); ++i) {
        out += digits[v.Data()[i] >> 4];
        out += digits[v.Data()[i] & 0xF];
    }
    return out;
}

// An item whose description is a table of its setting's rows, with the text of its columns.
class TableItem : public SecuritySettingsItem {
public:
    using Columns = std::function<std::string(SecuritySettingsItem&, const std::string&)>;
    using Render = std::function<void(SecuritySettingsItem&, HtmlWriter&)>;
    // The two functions carry all that differs between the kinds of item. Both must hold something
    // callable, as calling an empty std::function throws.
    TableItem(ISettingsValue* setting, Columns columns, Render render)
        : SecuritySettingsItem(setting, 1), columns_(std::move(columns)), render_(std::move(render)) {}
    // The included and install action columns do not get this far when asked through
    // ItemColumnText, which answers them from the setting's state.
    CHxText columnText(const std::string& column) override {
        return UTF8Text(columns_(*this, column));
    }
    std::string renderHTML() override {
        // A fresh writer for each call keeps text and row count of an earlier rendering out of
        // this one.
        HtmlWriter html;
        render_(*this, html);
        return html.out;
    }

private:
    Columns columns_;
    Render render_;
};

// The item classes, one for each kind of setting an item stands for.
class OrvaneSettingsDownloadListItem final : public TableItem {
    using TableItem::TableItem;
};
class CustomSettingsDownloadListItem final : public TableItem {
    using TableItem::TableItem;
};
class TrustedIDListItem final : public TableItem {
    using TableItem::TableItem;
};
class SignatureCreationGeneralSettingsListItem final : public TableItem {
    using TableItem::TableItem;
};
class SignatureValidationGeneralSettingsListItem final : public TableItem {
    using TableItem::TableItem;
};
class SignatureValidationProvidersSettingsListItem final : public TableItem {
    using TableItem::TableItem;
};
class SignatureValidationOCSPSettingsListItem final : public TableItem {
    using TableItem::TableItem;
};
class SignatureValidationCRLSettingsListItem final : public TableItem {
    using TableItem::TableItem;
};
class SignatureValidationChainBuildingSettingsListItem final : public TableItem {
    using TableItem::TableItem;
};
class DigitalIDsGeneralListItem final : public TableItem {
    using TableItem::TableItem;
};
class DigitalIDFileListItem final : public TableItem {
    using TableItem::TableItem;
};
class AttributeCertificateListItem final : public TableItem {
    using TableItem::TableItem;
};
class RoamingIDGeneralListItem final : public TableItem {
    using TableItem::TableItem;
};
class RoamingIDAccountListItem final : public TableItem {
    using TableItem::TableItem;
};
class SecurityPolicyPasswordListItem final : public TableItem {
    using TableItem::TableItem;
};
class SecurityPolicyCertificateListItem final : public TableItem {
    using TableItem::TableItem;
};
class TimestampServerListItem final : public TableItem {
    using TableItem::TableItem;
};
class KvtListItem final : public TableItem {
    using TableItem::TableItem;
};

// The default servers' items carry the favourite's icon beside their name.
class DefaultServerItem : public TableItem {
public:
    using TableItem::TableItem;
    std::string columnIcon(const std::string& column) override {
        // An empty string means no icon for the column.
        return column == "IDS_SettingsName" ? "C_Favorite_Sm_N.png" : "";
    }
};
class DefaultTimestampServerListItem final : public DefaultServerItem {
    using DefaultServerItem::DefaultServerItem;
};
class DefaultKvtListItem final : public DefaultServerItem {
    using DefaultServerItem::DefaultServerItem;
};

// A description column of a fixed string.
TableItem::Columns Fixed(const char* column, const char* name) {
    // The lambda keeps the bare pointers, so both arguments must outlive the item; string literals
    // do. The comparison is by content, because c is a std::string.
    return [column, name](SecuritySettingsItem&, const std::string& c) {
        return c == column ? StringText(name) : std::string();
    };
}
// Columns of the display texts of members.
TableItem::Columns Keys(std::initializer_list<Row> columns) {
    // The array behind an initializer_list ends with the call, but the lambda is used later, so
    // the rows are copied.
    std::vector<Row> rows(columns);
    return [rows](SecuritySettingsItem& item, const std::string& c) {
        // The first row with a matching label decides; a column without a row gets an empty text.
        for (const Row& r : rows)
            if (c == r.label) {
                // "@IDS_ServerConnectionKvt" shows the string IDS_ServerConnectionKvt. The default
                // servers use this to carry their kind in the name column instead of a name of
                // their own.
                if (r.member[0] == '@') return StringText(r.member + 1);
                ISettingsValue* v = Member(item.setting, r.member);
                // Unlike a table row, a column asks for the display text even when the member's
                // state is unset.
                return v ? HtmlWriter::DisplayText(*v) : std::string();
            }
        return std::string();
    };
}
// A heading ("h2" unless told) and one table of setting rows.
using Block = std::function<void(ISettingsValue*, HtmlWriter&)>;
// A heading ("h2" unless told) and one table of setting rows (and further rows inside), then what follows.
TableItem::Render Table(const char* h2, std::initializer_list<Row> rows, Block after = nullptr,
                        Block inside = nullptr, const char* tag = "h2") {
    // Copied for the same reason as in Keys: the returned function is called long after the list
    // of rows has gone.
    std::vector<Row> kept(rows);
    return [h2, kept, after, inside, tag](SecuritySettingsItem& item, HtmlWriter& html) {
        html.headingOf(tag, h2);
        html.tableOpen();
        for (const Row& r : kept)
            html.settingRow(r.label, Member(item.setting, r.member));
        // This runs while the table is still open, so it may write rows and nothing else. Either
        // function may be null and is then skipped.
        if (inside) inside(item.setting, html);
        html.tableClose();
        // The table is closed by now, so headings and lists belong here.
        if (after) after(item.setting, html);
    };
}
// After the table: a "h3" and the list of an array, when it is set.
Block ListAfter(const char* h3, const char* member) {
    return [h3, member](ISettingsValue* s, HtmlWriter& html) {
        ISettingsValue* list = Member(s, member);
        // The heading is written after this test, so it does not stand alone above a list that is
        // not set.
        if (!list || list->state == settings::kUnset || !list->isSet()) return;
        html.headingOf("h3", h3);
        html.list(list);
    };
}

void DaysRow(HtmlWriter& html, ISettingsValue* s) {
    auto* check = dynamic_cast<IntSetting*>(Member(s, "Check"));
    // The interval is held in seconds and shown in whole days, rounded down: 604800 gives 7,
    // 129600 gives 1, and less than 86400 gives 0.
    if (check && check->state != settings::kUnset)
        html.numberRow("IDS_AutoUpdateCheckEvery", check->getValue() / 86400);
}

// Used for both the list column and the heading of the description, so the two show the same text.
std::string TrustedDescription(SecuritySettingsItem& item) {
    auto* b = dynamic_cast<BinarySetting*>(Member(item.setting, "CertFile"));
    // An absent, unset or empty certificate ends here, before the bytes are handed to the
    // certificate class.
    if (!b || !b->isSet() || b->getValue().Size() == 0) return "";
    const HxCrypt::CCert cert(b->getValue());
    std::string cn = TextUTF8(CHxText(HxCrypt::getPartyCN(cert, true).GetText()));
    // A certificate without a common name is shown by its whole distinguished name.
    return cn.empty() ? TextUTF8(CHxText(HxCrypt::getPartyDN(cert, true).GetText())) : cn;
}

// Members of a "Perms" container, shared by the password and certificate policies so that both
// show the same permissions in the same order.
const Row kPermissionRows[] = {{"IDS_SecurityPoliciesPermissionsScreenReader", "ScreenReader"},
                               {"IDS_SecurityPoliciesPermissionsCopying", "Copying"},
                               {"IDS_SecurityPoliciesPermissionsPrinting", "Printing"},
                               {"IDS_SecurityPoliciesPermissionsChanges", "Changes"}};

// Writes the headings and the first rows common to both kinds of policy and leaves the table open.
// The caller may add rows and has to close it.
void PolicyHead(SecuritySettingsItem& item, HtmlWriter& html, const char* h2) {
    // The setting must be an ISecurityPolicyGeneral, since the pointer is used below without a
    // test; the callers are the renderers for types 61 and 64.
    auto* policy = dynamic_cast<ISecurityPolicyGeneral*>(item.setting);
    html.headingOf("h2", h2);
    ISettingsValue* name = Member(item.setting, "Name");
    html.heading("h3", name ? HtmlWriter::DisplayText(*name) : "");
    html.tableOpen();
    SettingRows(html, item.setting, {{"IDS_SecurityPoliciesDescription", "Desc"},
                                     {"IDS_SecurityPoliciesFavorite", "Fav"}});
    // The getter answers a string table number, which CHxText turns into text. This row and the
    // next one are written without looking at a state, unlike the setting rows around them.
    html.row("IDS_SecurityPoliciesCompatibility",
             TextUTF8(CHxText(static_cast<uint16_t>(policy->getCompatibilityText()))));
    html.row("IDS_SecurityPoliciesComponentsToEncrypt",
             TextUTF8(CHxText(static_cast<uint16_t>(policy->getComponentsToEncryptText()))));
    html.settingRow("IDS_SecurityPoliciesHandler", Member(item.setting, "Handler"));
}

void PasswordPolicy(SecuritySettingsItem& item, HtmlWriter& html) {
    PolicyHead(item, html, "IDS_SecurityPoliciesPasswordPolicy");
    // A password policy has nothing to add to the opening table, so it is closed at once and two
    // tables of its own follow.
    html.tableClose();
    html.headingOf("h3", "IDS_SecurityPoliciesPermissions");
    html.tableOpen();
    // The permissions lie one level down. Without a "Perms" container the inner Member gives null
    // and the table stays empty.
    for (const Row& r : kPermissionRows)
        html.settingRow(r.label, Member(Member(item.setting, "Perms"), r.member));
    html.tableClose();
    html.headingOf("h3", "IDS_SecurityPoliciesPasswords");
    html.tableOpen();
    SettingRows(html, item.setting,
                {{"IDS_SecurityPoliciesPasswordsRememberPasswords", "Remember"},
                 {"IDS_SecurityPoliciesPasswordsPermissionsPassword", "ReqPermPass"},
                 {"IDS_SecurityPoliciesPasswordsOpenPassword", "ReqOpenPass"}});
    html.tableClose();
}

// Without permission groups the policy is described by a single extra row. Otherwise the groups
// are walked and each recipient gets a heading and a table: two groups with two and one recipients
// give three tables.
void CertificatePolicy(SecuritySettingsItem& item, HtmlWriter& html) {
    PolicyHead(item, html, "IDS_SecurityPoliciesCertificatePolicy");
    auto* groups = dynamic_cast<IArraySetting*>(Member(item.setting, "PermsGroups"));
    if (!groups || groups->count() == 0) {
        // This row goes into the table PolicyHead left open, which is why the table is closed
        // separately on the two ways out.
        html.resourceRow("IDS_PKI_General_AskForRecipients", "IDS_Yes");
        html.tableClose();
        return;
    }
    html.tableClose();
    html.headingOf("h3", "IDS_SecurityPoliciesCertificateRecipients");
    for (ISettingsValue* group : groups->elements) {
        auto* recipients = dynamic_cast<IArraySetting*>(Member(group, "Recipients"));
        // A group without an array of recipients adds nothing; its permissions have no table to
        // stand in.
        if (!recipients) continue;
        for (ISettingsValue* r : recipients->elements) {
            html.headingOf("h4", "IDS_SecurityPoliciesCertificateRecipient");
            html.tableOpen();
            SettingRows(html, r, {{"IDS_SecurityPoliciesCertificateRecipientName", "Name"},
                                  {"IDS_SecurityPoliciesCertificateRecipientEmail", "Email"}});
            // A recipient can have several certificates, and the set ones get a row each under the
            // same label.
            if (auto* certs = dynamic_cast<IArraySetting*>(Member(r, "Cert")))
                for (ISettingsValue* c : certs->elements)
                    html.settingRow("IDS_SecurityPoliciesCertificateRecipientCertFile", c);
            // An empty value makes this row a subheading for the permission rows after it.
            html.row("IDS_SecurityPoliciesPermissions", "");
            for (const Row& p : kPermissionRows)
                html.settingRow(p.label, Member(Member(group, "Perms"), p.member));
            html.tableClose();
        }
    }
}

// Mixes plain setting rows with rows worked out from the setting, so it is written step by step
// instead of through Table.
void TrustedIdentity(SecuritySettingsItem& item, HtmlWriter& html) {
    ISettingsValue* s = item.setting;
    html.heading("h3", TrustedDescription(item));
    html.tableOpen();
    SettingRows(html, s, {{"IDS_TrustedIdentitiesCertFile", "CertFile"},
                          {"IDS_TrustedIdentitiesCMSFile", "CMSFile"},
                          {"IDS_TrustedIdentitiesPolicyDesc", "PolicyDesc"}});
    // The policy identifiers are an array inside the section; the set ones get a row each within
    // the same table.
    if (auto* oids = dynamic_cast<IArraySetting*>(Member(s, "PolicyOIDs")))
        for (ISettingsValue* oid : oids->elements)
            html.settingRow("IDS_TrustedIdentitiesPolicyOID", oid);
    html.settingRow("IDS_TrustedIdentitiesUseAsTrustedRoot", Member(s, "TrustForSign"));
    // A subheading within the table: the label stands without a value above the trust rows.
    html.row("IDS_TrustedIdentitiesTrustFor", "");
    html.resourceRow("IDS_TrustedIdentitiesTrustForSignatures", "IDS_Yes");
    SettingRows(html, s, {{"IDS_TrustedIdentitiesTrustForCertifiedDocs", "TrustForCertify"},
                          {"IDS_TrustedIdentitiesTrustForDynamicContent", "TrustForDynamic"},
                          {"IDS_TrustedIdentitiesTrustForHighPrivJS", "TrustForJS"}});
    // This answer comes from a method, not from a member's display text. A setting that is not an
    // ITrustedIdentity shows "no" instead of losing the row.
    auto* identity = dynamic_cast<ITrustedIdentity*>(s);
    html.resourceRow("IDS_TrustedIdentitiesTrustForReducedSecurity",
                     identity && identity->isTrustedForSystemOperations() ? "IDS_Yes" : "IDS_No");
    html.tableClose();
}

// The user name lies inside the LockBoxID value. When that value is missing or is not a container,
// no row is written.
void ServerUserRows(ISettingsValue* s, HtmlWriter& html) {
    html.settingRow("IDS_ServerConnectionUserName", Member(Member(s, "LockBoxID"), "User"));
}

// Chooses the item class, the column texts and the description by the setting's type number, and
// answers a new item that the caller has to keep. The setting must not be null. Member names are
// looked up as text, so they have to match the section's own names letter for letter, and a new
// kind of setting needs a case here before it can be listed.
SecuritySettingsItem* Make(ISettingsValue* s) {
    using R = std::initializer_list<Row>;
    switch (s->typeId()) {
    // Not made with Table, because the interval row, which is worked out, has to stand between two
    // groups of plain rows.
    case 43:
        return new OrvaneSettingsDownloadListItem(
            s, Fixed("IDS_Description", "IDS_AutoUpdateOrvane"),
            [](SecuritySettingsItem& i, HtmlWriter& h) {
                h.headingOf("h2", "IDS_AutoUpdateOrvane");
                h.tableOpen();
                SettingRows(h, i.setting,
                            {{"IDS_AutoUpdateLoadTrustedRootsFromOrvane", "Load"},
                             {"IDS_AutoUpdateAlternateURL", "URL"}});
                DaysRow(h, i.setting);
                SettingRows(h, i.setting, {{"IDS_AutoUpdateAskBeforeInstalling", "Ask"}});
                h.tableClose();
            });
    // Built like the case above, with a further row for the hash requirement after the question
    // about installing.
    case 44:
        return new CustomSettingsDownloadListItem(
            s, Fixed("IDS_Description", "IDS_AutoUpdateCustom"),
            [](SecuritySettingsItem& i, HtmlWriter& h) {
                h.headingOf("h2", "IDS_AutoUpdateCustom");
                h.tableOpen();
                SettingRows(h, i.setting,
                            {{"IDS_AutoUpdateLoadFromServer", "Load"}, {"IDS_ServerURL", "URL"}});
                DaysRow(h, i.setting);
                SettingRows(h, i.setting,
                            {{"IDS_AutoUpdateAskBeforeInstalling", "Ask"},
                             {"IDS_AutoUpdateRequireSHA1Hash", "SHA1Hash"}});
                h.tableClose();
            });
    // The column is worked out from the certificate, so neither Fixed nor Keys fits here.
    case 70:
        return new TrustedIDListItem(
            s,
            [](SecuritySettingsItem& i, const std::string& c) {
                return c == "IDS_Description" ? TrustedDescription(i) : std::string();
            },
            TrustedIdentity);
    // Spellings such as "RequireSigPropRetieval" are lookup keys; changing one here alone would
    // break its link to the member. The reasons are an array and so follow the table as a list.
    case 49:
        return new SignatureCreationGeneralSettingsListItem(
            s, Fixed("IDS_Description", "IDS_SigCreationSettings"),
            Table("IDS_SigCreationSettings",
                  R{{"IDS_SigCreationShowReason", "ShowReasons"},
                    {"IDS_SigCreationShowLocation", "ShowLocation"},
                    {"IDS_SigCreationAllowCreateSelfSigned", "AllowSelfSign"},
                    {"IDS_SigCreationAllowCertifyWithLegalWarn", "AllowCertifyWLegalWarn"},
                    {"IDS_SigCreationAllowSignOnlyCertWOLegalWarn", "AllowSignWOLegalWarn"},
                    {"IDS_SigCreationAllowSignOnlyCert", "AllowSignOnlyCertified"},
                    {"IDS_SigCreationAllowSignInvisibleCert", "AllowInvisibleCertSig"},
                    {"IDS_SigCreationWarnTrueType", "WarnTrueType"},
                    {"IDS_SigCreationWarnNonEmbedded", "WarnNonEmbeddedFont"},
                    {"IDS_SigCreationViewInPreview", "ViewInPreview"},
                    {"IDS_SigCreationCheckAgainAfterSign", "CheckDocDigestAfterSign"},
                    {"IDS_SigCreationRequirePropRetrieval", "RequireSigPropRetieval"},
                    {"IDS_SigCreationAllowReviewDocWarn", "AllowReview"},
                    {"IDS_SigCreationRequireReviewDocWarn", "RequireReview"},
                    {"IDS_SigCreationHashOID", "HashOID"},
                    {"IDS_SigCreationHashAlgorithm", "HashForSign"},
                    {"IDS_SigCreationSigFormat", "SigFormat"},
                    {"IDS_SigCreationRevokeCheckBeforeSign", "RevokeCheckBeforeSign"},
                    {"IDS_SigCreationIncludeRevokeInfo", "IncludeRevokeInfo"},
                    {"IDS_SigCreationMaxRevokeInfoSize", "MaxRevokeInfoSize"},
                    {"IDS_SigCreationUsePreferredHandler", "AlwaysUsePreferred"},
                    {"IDS_SigCreationPreferredHandlerSign", "PrefSigHandler"},
                    {"IDS_SigCreationPreferredHandlerTrustedIDs", "PrefTrustedIDHandler"},
                    {"IDS_SigCreationPreferredHandlerDirectory", "PrefDirectoryHandler"},
                    {"IDS_SigCreationPreferredHandlerPrivateKey", "PrefPrivateKeyHandler"}},
                  ListAfter("IDS_SigCreationReasons", "Reasons")));
    // "RequireValidiationSuccess" is a lookup key as well and has to stay as the section spells
    // it.
    case 54:
        return new SignatureValidationGeneralSettingsListItem(
            s, Fixed("IDS_Description", "IDS_SigValidationGeneralSettings"),
            Table("IDS_SigValidationGeneralSettings",
                  R{{"IDS_SigValidationGeneralOnOpen", "ValidateOnOpen"},
                    {"IDS_SigValidationGeneralTime", "TimeForValidation"},
                    {"IDS_SigValidationGeneralTimeSkew", "TimeSkew"},
                    {"IDS_SigValidationGeneralShowAllChains", "ShowAllChains"},
                    {"IDS_SigValidationGeneralRevokeChecking", "CertRevokeChecking"},
                    {"IDS_SigValidationGeneralRequireSuccess", "RequireValidiationSuccess"},
                    {"IDS_SigValidationGeneralMaxSessions", "MaxNestedValidationSessions"},
                    {"IDS_SigValidationGeneralJSAccess", "JSAccess"},
                    {"IDS_SigValidationGeneralUseArchivedInfo", "UseArchivedInfo"}}));
    // The choice of providers is a row of the table; the providers themselves follow as a list
    // when they are set.
    case 56:
        return new SignatureValidationProvidersSettingsListItem(
            s, Fixed("IDS_Description", "IDS_SigValidationProvidersSettings"),
            Table("IDS_SigValidationProvidersSettings",
                  R{{"IDS_SigValidationProvidersUseProviders", "UseRegisteredProviders"}},
                  ListAfter("IDS_SigValidationProviders", "Providers")));
    case 55:
        return new SignatureValidationOCSPSettingsListItem(
            s, Fixed("IDS_Description", "IDS_SigValidationOCSPSettings"),
            Table("IDS_SigValidationOCSPSettings",
                  R{{"IDS_SigValidationOCSPAction", "OCSPAction"},
                    {"IDS_SigValidationOCSPUseURLIn", "OCSPUseURLIn"},
                    {"IDS_SigValidationOCSPAllowOnlineCheck", "OnlineOCSPCheck"},
                    {"IDS_SigValidationOCSPIncludeNonce", "IncludeNonce"},
                    {"IDS_SigValidationOCSPSignOCSP", "SignRequest"},
                    {"IDS_SigValidationOCSPSignOCSPOID", "SignOID"},
                    {"IDS_SigValidationOCSPRequirePublicKeyHash", "RequirePublicKeyHash"},
                    {"IDS_SigValidationOCSPAllowOCSPNoCheck", "AllowOCSPNoCheck"},
                    {"IDS_SigValidationOCSPIgnoreValidityDates", "IgnoreValidityDates"},
                    {"IDS_SigValidationOCSPResponderURL", "OCSPResponderURL"},
                    {"IDS_SigValidationOCSPValidTimeDifference", "ValidTimeBeyondResponse"},
                    {"IDS_SigValidationOCSPMaxTimeDifference", "MaxTimeDifference"}}));
    case 53:
        return new SignatureValidationCRLSettingsListItem(
            s, Fixed("IDS_Description", "IDS_SigValidationCRLSettings"),
            Table("IDS_SigValidationCRLSettings",
                  R{{"IDS_SigValidationCRLAction", "CRLAction"},
                    {"IDS_SigValidationCRLAllowOnlineCheck", "AllowOnlineCheck"},
                    {"IDS_SigValidationCRLRequireAKI", "RequireAKI"},
                    {"IDS_SigValidationCRLIgnoreValidityDates", "IgnoreValidityDates"},
                    {"IDS_SigValidationCRLLDAPURL", "LDAPURL"},
                    {"IDS_SigValidationCRLAlwaysConsultAdditionalURL", "AlwaysConsult"},
                    {"IDS_SigValidationCRLAdditionalURL", "AdditionalURL"},
                    {"IDS_SigValidationCRLMaxCacheValidity", "MaxValidityTime"}}));
    // The null stands for the part after the table; the function behind it adds its row while the
    // table is open.
    case 51:
        return new SignatureValidationChainBuildingSettingsListItem(
            s, Fixed("IDS_Description", "IDS_SigValidationChainBuildingSettings"),
            Table("IDS_SigValidationChainBuildingSettings",
                  R{{"IDS_SigValidationChainBuildingRequireValidSig", "RequireValidSig"},
                    {"IDS_SigValidationChainBuildingInhibitInitialPolicy", "InhibitIntialPolicy"},
                    {"IDS_SigValidationChainBuildingInhibitExplicitPolicy",
                     "InitialExplicitPolicy"},
                    {"IDS_SigValidationChainBuildingInhibitAnyPolicy", "InhibitAnyPolicy"},
                    {"IDS_SigValidationChainBuildingFollowURI", "FollowURI"},
                    {"IDS_SigValidationChainBuildingLDAPURL", "LdapURL"},
                    {"IDS_SigValidationChainBuildingInitialPolicies", "InitialPolicies"}},
                  nullptr, [](ISettingsValue* c, HtmlWriter& h) {
                      // The identifiers are not listed; a row merely says that they are included,
                      // and it is left out when they are not set.
                      if (ISettingsValue* oids = Member(c, "PolicyOIDs"); oids && oids->isSet())
                          h.resourceRow("IDS_SigValidationChainBuildingCertificatePolicyOIDs",
                                        "IDS_Included");
                  }));
    case 48:
        return new DigitalIDsGeneralListItem(
            s, Fixed("IDS_Description", "IDS_DigitalIdentitiesDefaults"),
            Table("IDS_DigitalIdentitiesDefaults",
                  R{{"IDS_DigitalIdentitiesDefaultsURL", "URL"},
                    {"IDS_DigitalIdentitiesDefaultsDirectory", "DefDir"},
                    {"IDS_DigitalIdentitiesDefaultsSigningProvider", "SigProv"}},
                  nullptr, [](ISettingsValue* c, HtmlWriter& h) {
                      // These members are shown as hexadecimal digits instead of their display
                      // text. The test repeats the rule of settingRow, as row by itself would also
                      // write an unset value.
                      const auto hexRow = [&](const char* label, const char* member) {
                          ISettingsValue* v = Member(c, member);
                          if (v && v->state != settings::kUnset) h.row(label, Hex(v));
                      };
                      hexRow("IDS_DigitalIdentitiesDefaultsIDForSigning", "DefSig");
                      // Written here and not in the list above, so that the encryption provider
                      // stands between the two identifiers.
                      h.settingRow("IDS_DigitalIdentitiesDefaultsEncryptionProvider",
                                   Member(c, "EncryptProv"));
                      hexRow("IDS_DigitalIdentitiesDefaultsIDForEncrypting", "DefEncrypt");
                  }));
    case 47:
        return new DigitalIDFileListItem(
            s, Keys({{"IDS_Description", "Name"}}),
            Table("IDS_DigitalID",
                  R{{"IDS_SettingsName", "Name"}, {"IDS_SizeInBytes", "Certificate"}}));
    // The title is put together from a string and the certificate's key, which Table cannot do
    // with its fixed heading.
    case 46:
        return new AttributeCertificateListItem(
            s, Keys({{"IDS_Description", "AttributeCertificateKey"}}),
            [](SecuritySettingsItem& i, HtmlWriter& h) {
                std::string title = StringText("IDS_DigitalIdentitiesAttributeCertsForCert");
                ISettingsValue* key = Member(i.setting, "AttributeCertificateKey");
                const std::string hash = key ? HtmlWriter::DisplayText(*key) : "";
                // The placeholder "%sHash%" has 7 characters and gives way to the key's display
                // text. A string without it is used as it is.
                if (size_t at = title.find("%sHash%"); at != std::string::npos)
                    title.replace(at, 7, hash);
                // The key is already in the title by now, so heading escapes both together.
                h.heading("h2", title);
                h.tableOpen();
                // Numbers are written even when an array is missing; the row then shows 0.
                h.numberRow("IDS_DigitalIdentitiesSelectedAttributeCerts",
                            static_cast<int64_t>(Count(Member(i.setting, "SelectedCertificate"))));
                h.numberRow("IDS_DigitalIdentitiesOtherAttributeCerts",
                            static_cast<int64_t>(Count(Member(i.setting, "OtherCertificate"))));
                h.tableClose();
            });
    case 57:
        return new RoamingIDGeneralListItem(
            s, Fixed("IDS_Description", "IDS_RoamingIdentitiesPrefs"),
            Table("IDS_RoamingIdentitiesPrefs",
                  R{{"IDS_RoamingIdentitiesPrefsUseAuth", "UseAuth"},
                    {"IDS_SigValidationProvidersUseProviders", "UseRegProvider"}},
                  ListAfter("IDS_RoamingIdentitiesPrefsAuthMech", "Providers")));
    case 58:
        return new RoamingIDAccountListItem(
            s, Keys({{"IDS_Description", "AccountName"}, {"IDS_ServerURL", "URL"}}),
            Table("IDS_RoamingIdentitiesAccount",
                  R{{"IDS_RoamingIdentitiesServerSettingsAccountName", "AccountName"},
                    {"IDS_RoamingIdentitiesServerSettingsURL", "URL"}}));
    case 61:
        return new SecurityPolicyPasswordListItem(s, Keys({{"IDS_SettingsName", "Name"}}),
                                                  PasswordPolicy);
    case 64:
        return new SecurityPolicyCertificateListItem(s, Keys({{"IDS_SettingsName", "Name"}}),
                                                     CertificatePolicy);
    // The user name row goes inside the table, since it lies one level down in LockBoxID and a
    // plain row cannot reach it.
    case 67:
        return new TimestampServerListItem(
            s, Keys({{"IDS_SettingsName", "Name"}, {"IDS_ServerURL", "URL"}}),
            Table("IDS_ServerConnectionTimeStamp",
                  R{{"IDS_ServerConnectionServerName", "Name"},
                    {"IDS_ServerConnectionURL", "URL"},
                    {"IDS_ServerConnectionRequireLogon", "AuthRequired"}},
                  nullptr, ServerUserRows));
    // The name column shows the kind of server, not the server's own name, which appears in the
    // table.
    case 65:
        return new DefaultTimestampServerListItem(
            s,
            Keys(
                {{"IDS_SettingsName", "@IDS_ServerConnectionTimeStamp"}, {"IDS_ServerURL", "URL"}}),
            [](SecuritySettingsItem& i, HtmlWriter& h) {
                h.headingOf("h2", "IDS_ServerConnectionTimeStamp");
                // Table answers a function, which is called at once with this item and writer. The
                // "h3" puts its heading below the "h2" just written.
                Table("IDS_SP_POLICYTYPE_DEFAULT",
                      R{{"IDS_ServerConnectionServerName", "Name"},
                        {"IDS_ServerConnectionURL", "URL"},
                        {"IDS_ServerConnectionRequireLogon", "AuthRequired"}},
                      nullptr, [](ISettingsValue* c, HtmlWriter& w) {
                          // The user name can lie in the LockBoxID value or in the section's own
                          // User member. Whichever is set gets a row, under the same label.
                          ServerUserRows(c, w);
                          SettingRows(w, c, {{"IDS_ServerConnectionUserName", "User"},
                                             {"IDS_ServerConnectionTimeStampEstimatedSize", "EstSize"},
                                             {"IDS_ServerConnectionTimeStampHashName", "HashName"},
                                             {"IDS_ServerConnectionTimeStampHashOID", "HashOID"}});
                      }, "h3")(i, h);
            });
    case 69:
        return new KvtListItem(
            s, Keys({{"IDS_SettingsName", "Name"}, {"IDS_ServerURL", "URL"}}),
            Table("IDS_ServerConnectionKvt", R{{"IDS_ServerConnectionServerName", "Name"},
                                               {"IDS_ServerConnectionURL", "URL"}}));
    // The members are called ServerName and ServerURL here, unlike the Name and URL of the case
    // above, so the rows cannot be shared.
    case 66:
        return new DefaultKvtListItem(
            s,
            Keys(
                {{"IDS_SettingsName", "@IDS_ServerConnectionKvt"}, {"IDS_ServerURL", "ServerURL"}}),
            [](SecuritySettingsItem& i, HtmlWriter& h) {
                h.headingOf("h2", "IDS_ServerConnectionKvt");
                Table("IDS_SP_POLICYTYPE_DEFAULT",
                      R{{"IDS_ServerConnectionServerName", "ServerName"},
                        {"IDS_ServerConnectionURL", "ServerURL"}},
                      nullptr, nullptr, "h3")(i, h);
            });
    default:
        // A setting of another kind has no item, and callers have to be ready for the null.
        return nullptr;
    }
}

} // namespace

// Make reads the type number straight away, so a null setting is turned back here.
SecuritySettingsItem* CreateSettingsItem(ISettingsValue* setting) {
    return setting ? Make(setting) : nullptr;
}

namespace {

// A category handler in the summary: its title, then its items' descriptions.
class SettingsSummaryItem : public SecuritySettingsItem {
public:
    // Called from the summary's addChild while the handler is still being constructed, so the
    // pointer is stored and nothing is read through it.
    explicit SettingsSummaryItem(SecuritySettingsHandler* handler)
        : SecuritySettingsItem(handler, 1), handler(handler) {}
    CHxText columnText(const std::string& column) override {
        // The title is read when the column is asked for, by which time describe has set it.
        return column == "IDS_Description" ? handler->getTitle() : CHxText();
    }
    std::string renderHTML() override {
        HtmlWriter html;
        auto begin = handler->itemsBegin(), end = handler->itemsEnd();
        // The test for an empty range comes first, because begin must not be read then. The title
        // is also left out when the first item is this one, as in a list made up of summary items.
        if (begin != end && *begin != this) html.heading("h1", TextUTF8(handler->getTitle()));
        for (auto it = begin; it != end; ++it)
            if (*it != this) html.raw((*it)->renderHTML());
        return html.out;
    }
    // The same object as the base's setting, kept under its own type to reach the title and the
    // items. It is not deleted by this item.
    SecuritySettingsHandler* handler;
};

} // namespace

// The caller owns the answered item; SummaryHandler keeps it in summaryItems and deletes it in its
// destructor.
SecuritySettingsItem* CreateSummaryItem(SecuritySettingsHandler* handler) {
    return new SettingsSummaryItem(handler);
}
