// The document permissions a security policy grants, in the policy store's two forms: a
// password policy's permission mask (an integer) and a permission group's settings map of the
// permission structure (a sub-cabinet).  A member never set counts as false or level 0.
#pragma once
#include "RizOre/Settings/CabSettings.h"
#include "RizOre/Settings/SettingsSections.h"
#include "RizOre/Settings/XMLSettings.h"

#include <cstdint>

class CabSecurityPolicyPermissions : public ISecurityPolicyPermissions, public CabSetting {
public:
    CabSecurityPolicyPermissions(const std::string& key, bool integerForm);
    void save(CHxCab& parent, const settings::SaveContext& context) override;
    void load(CHxCab& parent) override;

    // The mask of the members: from 0x201, the change and printing bits of the levels, the
    // copy and accessibility bits of the flags; the lowest bit always stays.
    uint32_t toMask();
    // Sets all four members from a mask (a bit pattern of no level gives level 0).
    void loadFromMask(uint32_t mask);
    void loadFromStructure(CHxCab& settings);
    void saveAsStructure(CHxCab& parent);

    bool integerForm;
};

class XMLSecurityPolicyPermissions : public ISecurityPolicyPermissions, public XMLTag {
public:
    explicit XMLSecurityPolicyPermissions(const std::string& name);
};
