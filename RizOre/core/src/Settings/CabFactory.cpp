// The host-preferences factory.  Sections whose classes come with their categories answer
// null, as a type id without a class does.
#include "RizOre/Settings/CabArrays.h"
#include "RizOre/Settings/PermissionSettings.h"
#include "RizOre/Settings/CabSecuritySettings.h"
#include "RizOre/Settings/DigitalIDSettings.h"
#include "RizOre/Settings/LockboxSetting.h"
#include "RizOre/Settings/ServerSettings.h"
#include "RizOre/Settings/RoamingIDSettings.h"
#include "RizOre/Settings/PolicySettings.h"
#include "RizOre/Settings/SettingsRegistry.h"
#include "RizOre/Settings/SignatureSettings.h"
#include "RizOre/Settings/TrustedIdentitySettings.h"

#include "HostAccess.h"
#include "HostFrame.h"

namespace {


template <class V> CabKey* Keep(SettingMemberDesc& entry, V* v) {
    entry.value = v;
    return dynamic_cast<CabKey*>(static_cast<ISettingsValue*>(v));
}

// The policies of a handler in the policy store: category 2 of the handler's atom (asked of
// the host in use, whose atoms are its own).
template <class CabP, class P> CabKey* PolicyList(SettingMemberDesc& e, const std::string& key,
                                                  const char* handler) {
    const TarvAtom atom = HX_HOST_CALL("CabFactory", HostAtom(handler));
    return Keep(e, new CabSecurityPolicyArray<CabP, P>(key, atom, 2));
}

CabKey* Make(SettingMemberDesc& e, const std::string& key) {
    CabKey* made = nullptr;
    if (settings::WithEnumClass(e.typeId,
                                [&]<class X>() { made = Keep(e, new CabEnumSetting<X>(key)); }))
        return made;
    switch (e.typeId) {
    case 1: return Keep(e, new CabBoolSetting(key));
    case 2: return Keep(e, new CabIntSetting(key));
    case 3: return Keep(e, new CabStringSetting(key));
    case 4: return Keep(e, new CabTextSetting(key));
    case 5: return Keep(e, new CabHxAtomSetting(key));
    case 6: return Keep(e, new CabBinarySetting(key));
    case 25: return Keep(e, new CabTypedArraySetting<CabStringSetting, StringSetting>(key));
    case 26: return Keep(e, new CabTypedArraySetting<CabTextSetting, TextSetting>(key));
    case 27: return Keep(e, new CabTypedArraySetting<CabBinarySetting, BinarySetting>(key));
    case 28: return Keep(e, new CabTypedArraySetting<CabAcceptablePolicyOID, IAcceptablePolicyOID>(key));
    case 29: return Keep(e, new CabTypedArraySetting<CabSecurityPolicyRecipient, ISecurityPolicyRecipient>(key));
    case 30: return Keep(e, new CabTypedArraySetting<CabPermissionsGroup, IPermissionsGroup>(key));
    case 32: return Keep(e, new CabDigitalIDFileArray(key));
    case 33: return Keep(e, new CabAttributeCertificateArray(key));
    case 34: return Keep(e, new CabRoamingIDAccountArray(key));
    case 35:
        return PolicyList<CabSecurityPolicyPassword, ISecurityPolicyPassword>(e, key, "Standard");
    case 36:
        return PolicyList<CabSecurityPolicyCertificate, ISecurityPolicyCertificate>(
            e, key, "Orvane.RizOre");
    case 38: return Keep(e, new CabTimeStampServerArray(key));
    case 39: return Keep(e, new CabKvtServerArray(key));
    case 40: return Keep(e, new CabTrustedIdentityArray(key));
    case 41: return Keep(e, new CabLockboxIDSetting(key, false));
    case 42: e.value = new CabSecuritySettings(255); return nullptr; // the root is no key
    case 43: return Keep(e, new CabOrvaneAutoUpdateSettings(key));
    case 44: return Keep(e, new CabCustomAutoUpdateSettings(key));
    case 45: return Keep(e, new CabArcotID(key));
    case 46: return Keep(e, new CabAttributeCertificate(key));
    case 47: return Keep(e, new CabDigitalIDFile(key));
    case 48: return Keep(e, new CabDigitalIDsGeneral(key));
    case 49: return Keep(e, new CabSignatureCreationGeneral(key));
    case 51: return Keep(e, new CabSignatureValidationChainBuilding(key));
    case 52: return Keep(e, new CabAcceptablePolicyOID(key));
    case 53: return Keep(e, new CabSignatureValidationCRL(key));
    case 54: return Keep(e, new CabSignatureValidationGeneral(key));
    case 55: return Keep(e, new CabSignatureValidationOCSP(key));
    case 56: return Keep(e, new CabSignatureValidationProviders(key));
    case 57: return Keep(e, new CabRoamingIDGeneral(key));
    case 58: return Keep(e, new CabRoamingIDAccount(key));
    case 61: return Keep(e, new CabSecurityPolicyPassword(key));
    case 62: return Keep(e, new CabSecurityPolicyRecipient(key));
    case 63: return Keep(e, new CabPermissionsGroup(key));
    case 64: return Keep(e, new CabSecurityPolicyCertificate(key));
    case 65: return Keep(e, new CabDefaultTimeStampServer(key));
    case 66: return Keep(e, new CabKvtDefaultServerSettings(key));
    case 67: return Keep(e, new CabTimeStampServerSettings(key));
    case 69: return Keep(e, new CabKvtServerSettings(key));
    case 70: return Keep(e, new CabTrustedIdentity(key));
    default: e.value = nullptr; return nullptr;
    }
}

} // namespace

CabKey* createCabSetting(SettingMemberDesc& entry, const std::string& key) {
    return Make(entry, key);
}
