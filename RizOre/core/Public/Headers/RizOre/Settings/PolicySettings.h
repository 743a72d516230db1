// The security-policy sections: password and certificate policies, whose host-preferences
// form is a policy cabinet of the security-policy store, with a certificate policy's
// permission groups and their recipients; in the file "PasswordPolicies" and
// "CertificatePolicies" with one "Policy" per policy.
#pragma once
#include "RizOre/Settings/CabArrays.h"
#include "RizOre/Settings/CabSettings.h"
#include "RizOre/Settings/SectionForms.h"
#include "RizOre/Settings/SettingsSections.h"
#include "RizOre/Settings/XMLSettings.h"

namespace settings {
// The six general keys bound to their "SP_" keys, directly in the policy's node.
void addPolicyGeneralCabKeys(CabSetting& node, IContainerSetting& members);
// The "ImportAction" marker and the six general elements.
void addPolicyGeneralXMLElements(XMLTag& element, IContainerSetting& members);
} // namespace settings

TARV_SECTION_FORMS(ISecurityPolicyPassword, SecurityPolicyPassword)
TARV_SECTION_FORMS(ISecurityPolicyCertificate, SecurityPolicyCertificate)
TARV_SECTION_FORMS(IPermissionsGroup, PermissionsGroup)
TARV_SECTION_FORMS(ISecurityPolicyRecipient, SecurityPolicyRecipient)
