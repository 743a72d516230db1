#include "RizOre/Settings/PolicySettings.h"

#include "RizOre/Settings/PermissionSettings.h"

#include "SectionBuild.h"

using settings::BuildCabMembers;
using settings::BuildXMLMembers;

namespace {

constexpr uint32_t kUnknown = 582;
constexpr uint32_t kAll = 294, kAllButMetadata = 295, kAttachments = 296;
constexpr uint32_t kCompat3 = 298, kCompat5 = 299, kCompat6 = 300, kCompat7 = 301, kCompat9 = 302;

template <class V> bool Set(V* v) {
    return v && v->isSet();
}

// The permissions container of a policy or group becomes the member "Perms" itself.
void AddPermissions(IContainerSetting& self, CabSetting& node, bool integerForm) {
    auto* perms = new CabSecurityPolicyPermissions(integerForm ? "PDPerms" : "permissions",
                                                   integerForm);
    self.members["Perms"].value = perms;
    node.addChild(perms);
}

} // namespace

uint32_t ISecurityPolicyPassword::getComponentsToEncryptText() {
    if (!Set(getPlaintextMetadata()) || !Set(getEncryptAttachmentsOnly())) return kUnknown;
    if (getEncryptAttachmentsOnly()->getValue()) return kAttachments;
    return getPlaintextMetadata()->getValue() ? kAllButMetadata : kAll;
}

uint32_t ISecurityPolicyPassword::getCompatibilityText() {
    if (!Set(getRevision()) || !Set(getEncryptionMethod())) return kUnknown;
    const struct {
        int32_t revision, method;
        uint32_t id;
    } rows[] = {{2, 2, kCompat3}, {3, 2, kCompat5}, {4, 2, kCompat6}, {4, 6, kCompat7},
                {5, 7, kCompat9}};
    for (auto& r : rows)
        if (r.revision == getRevision()->getValue() && r.method == getEncryptionMethod()->getValue())
            return r.id;
    return kUnknown;
}

uint32_t ISecurityPolicyCertificate::getComponentsToEncryptText() {
    if (Set(getDefEmbeddedFileEncryptionAlgorithm())) return kAttachments;
    if (!Set(getEncyptMetaData())) return kUnknown;
    return getEncyptMetaData()->getValue() ? kAll : kAllButMetadata;
}

uint32_t ISecurityPolicyCertificate::getCompatibilityText() {
    int32_t a = 0;
    bool attachmentsOnly = false;
    if (Set(getEncryptionAlgorithm())) {
        a = getEncryptionAlgorithm()->getValue();
    } else if (Set(getDefEmbeddedFileEncryptionAlgorithm())) {
        a = getDefEmbeddedFileEncryptionAlgorithm()->getValue();
        attachmentsOnly = true;
    } else {
        return kUnknown;
    }
    if (a == 2) return kCompat9;
    if (a == 1 || attachmentsOnly) return kCompat7;
    return a == 0 ? kCompat6 : kUnknown;
}

namespace settings {

void addPolicyGeneralCabKeys(CabSetting& node, IContainerSetting& members) {
    BuildCabMembers(members, node,
                    {{"Name", "SP_Name"},
                     {"Desc", "SP_Comments"},
                     {"Fav", "SP_IsFavorite"},
                     {"Handler", "SP_Handler"},
                     {"IsInteractive", "SP_IsInteractive"},
                     {"Target", "SP_Target"}});
}

void addPolicyGeneralXMLElements(XMLTag& element, IContainerSetting& members) {
    BuildXMLMembers(members, element, true,
                    {{"Name", "Name"},
                     {"Desc", "Description"},
                     {"Fav", "Favorite"},
                     {"Handler", "Handler"},
                     {"IsInteractive", "IsInteractive"},
                     {"Target", "Target"}});
}

} // namespace settings

CabSecurityPolicyPassword::CabSecurityPolicyPassword(const std::string& key) : CabSetting(key) {
    settings::addPolicyGeneralCabKeys(*this, *this);
    auto* data = new CabSetting("SP_HandlerData");
    AddPermissions(*this, *data, true);
    BuildCabMembers(*this, *data,
                    {{"Remember", "SavePasswords"},
                     {"ReqPermPass", "NewOwnerPW"},
                     {"PermPass", "OwnerPWId"},
                     {"ReqOpenPass", "NewUserPW"},
                     {"OpenPass", "UserPWId"},
                     {"EncryptAttachmentsOnly", "EncryptAttachmentsOnly"},
                     {"EncryptionMethod", "EncryptionMethod"},
                     {"KeyLength", "KeyLength"},
                     {"PlaintextMetadata", "PlaintextMetadata"},
                     {"Revision", "Revision"},
                     {"Version", "Version"}});
    addChild(data);
}

XMLSecurityPolicyPassword::XMLSecurityPolicyPassword(const std::string& name) : XMLTag(name) {
    settings::addPolicyGeneralXMLElements(*this, *this);
    BuildXMLMembers(*this, *this, false,
                    {{"EncryptAttachmentsOnly", "EncryptAttachmentsOnly"},
                     {"EncryptionMethod", "EncryptionMethod"},
                     {"KeyLength", "KeyLength"},
                     {"PlaintextMetadata", "PlaintextMetadata"},
                     {"Revision", "Revision"},
                     {"Version", "Version"},
                     {"Perms", "Permissions"},
                     {"Remember", "Passwords/RememberPassword"},
                     {"ReqPermPass", "Passwords/UsePermsPass"},
                     {"PermPass", "Passwords/PermsPass"},
                     {"ReqOpenPass", "Passwords/UseOpenPass"},
                     {"OpenPass", "Passwords/OpenPass"}});
}

CabSecurityPolicyCertificate::CabSecurityPolicyCertificate(const std::string& key)
    : CabSetting(key) {
    settings::addPolicyGeneralCabKeys(*this, *this);
    BuildCabMembers(*this, *this,
                    {{"DefEmbeddedFileEncryptionAlgorithm",
                      "SP_HandlerData/CF/DefEmbeddedFile/EncryptionAlgorithm"},
                     {"DefEmbeddedFileLength", "SP_HandlerData/CF/DefEmbeddedFile/Length"},
                     {"BatchParamsVersion", "SP_HandlerData/BatchParamsVersion"},
                     {"EncyptMetaData", "SP_HandlerData/EncryptMetaData"},
                     {"EncryptionAlgorithm", "SP_HandlerData/EncryptionAlgorithm"},
                     {"Length", "SP_HandlerData/Length"},
                     {"V", "SP_HandlerData/V"},
                     {"PermsGroups", "SP_HandlerData/RecipientList"}});
}

XMLSecurityPolicyCertificate::XMLSecurityPolicyCertificate(const std::string& name)
    : XMLTag(name) {
    settings::addPolicyGeneralXMLElements(*this, *this);
    BuildXMLMembers(*this, *this, false,
                    {{"DefEmbeddedFileEncryptionAlgorithm", "EmbeddedFileEncryption/EncryptionAlgorithm"},
                     {"DefEmbeddedFileLength", "EmbeddedFileEncryption/Length"},
                     {"BatchParamsVersion", "BatchParamsVersion"},
                     {"EncyptMetaData", "EncyptMetaData"},
                     {"EncryptionAlgorithm", "EncryptionAlgorithm"},
                     {"Length", "Length"},
                     {"V", "Version"},
                     {"PermsGroups", "Recipients", "Recipient"}});
}

CabPermissionsGroup::CabPermissionsGroup(const std::string& key) : CabSetting(key) {
    AddPermissions(*this, *this, false);
    BuildCabMembers(*this, *this, {{"Recipients", "userEntities"}});
}

XMLPermissionsGroup::XMLPermissionsGroup(const std::string& name) : XMLTag(name) {
    BuildXMLMembers(*this, *this, false,
                    {{"Perms", "Permissions"}, {"Recipients", "Indentities", "Identity"}});
}

CabSecurityPolicyRecipient::CabSecurityPolicyRecipient(const std::string& key) : CabSetting(key) {
    BuildCabMembers(*this, *this, {{"Name", "fullName"}, {"Email", "email"}, {"Cert", "certificates"}});
}

XMLSecurityPolicyRecipient::XMLSecurityPolicyRecipient(const std::string& name) : XMLTag(name) {
    BuildXMLMembers(*this, *this, false,
                    {{"Name", "FullName"}, {"Email", "Email"}, {"Cert", "Certificates", "Certificate"}});
}
