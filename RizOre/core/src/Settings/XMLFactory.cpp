// The settings-file factory.  Sections whose classes come with their categories answer null,
// as a type id without a class does.
#include "RizOre/Settings/DigitalIDSettings.h"
#include "RizOre/Settings/LockboxSetting.h"
#include "RizOre/Settings/PermissionSettings.h"
#include "RizOre/Settings/ServerSettings.h"
#include "RizOre/Settings/RoamingIDSettings.h"
#include "RizOre/Settings/PolicySettings.h"
#include "RizOre/Settings/SettingsRegistry.h"
#include "RizOre/Settings/SignatureSettings.h"
#include "RizOre/Settings/TrustedIdentitySettings.h"
#include "RizOre/Settings/XMLSettings.h"

namespace {

// Stores the new object in the entry and answers the same object as a tag. The value and the tag
// are two base classes of one object, so the pointer goes up to ISettingsValue and then across by
// dynamic_cast, which also adjusts the address. A class without the XMLTag base would come back
// null here while the entry still held it.
template <class V> XMLTag* Keep(SettingMemberDesc& entry, V* v) {
    entry.value = v;
    return dynamic_cast<XMLTag*>(static_cast<ISettingsValue*>(v));
}

// Picks the concrete class from the entry's type id. Whichever way it leaves, e.value has been
// written: by Keep with the new object, or by the default case with null. The item name matters
// only to the list cases 25 to 40; the others ignore it.
XMLTag* Make(SettingMemberDesc& e, const std::string& name, const std::string& item) {
    XMLTag* made = nullptr;
    // Enumerations are tried first. The lambda gets the enumeration as its template argument, so
    // one line serves whichever of them the id names, and the switch is reached only when
    // WithEnumClass answers false.
    if (settings::WithEnumClass(e.typeId,
                                [&]<class X>() { made = Keep(e, new XMLEnumSetting<X>(name)); }))
        return made;
    switch (e.typeId) {
    case 1: return Keep(e, new XMLBoolSetting(name));
    case 2: return Keep(e, new XMLIntSetting(name));
    case 3: return Keep(e, new XMLStringSetting(name));
    case 4: return Keep(e, new XMLTextSetting(name));
    case 5: return Keep(e, new XMLHxAtomSetting(name));
    case 6: return Keep(e, new XMLBinarySetting(name));
    // In the lists the first template argument is the element class and the second the interface
    // of the items. The name goes to the list's own element and item to those inside it, as with
    // "TrustedIdentities" holding "Identity" elements.
    case 25: return Keep(e, new XMLTypedArraySetting<XMLStringSetting, StringSetting>(name, item));
    case 26: return Keep(e, new XMLTypedArraySetting<XMLTextSetting, TextSetting>(name, item));
    case 27: return Keep(e, new XMLTypedArraySetting<XMLBinarySetting, BinarySetting>(name, item));
    case 28: return Keep(e, new XMLTypedArraySetting<XMLAcceptablePolicyOID, IAcceptablePolicyOID>(name, item));
    case 29: return Keep(e, new XMLTypedArraySetting<XMLSecurityPolicyRecipient, ISecurityPolicyRecipient>(name, item));
    case 30: return Keep(e, new XMLTypedArraySetting<XMLPermissionsGroup, IPermissionsGroup>(name, item));
    case 31: return Keep(e, new XMLTypedArraySetting<XMLArcotID, IArcotID>(name, item));
    case 32: return Keep(e, new XMLTypedArraySetting<XMLDigitalIDFile, IDigitalIDFile>(name, item));
    // The name passed in is ignored: the element is fixed as "SecuritySettings". The mask 255 has
    // all eight section bits, 0x01 to 0x80, so the constructor calls createXMLSetting again for
    // every section and this one entry yields the whole tree.
    case 33: return Keep(e, new XMLTypedArraySetting<XMLAttributeCertificate, IAttributeCertificate>(name, item));
    case 34: return Keep(e, new XMLTypedArraySetting<XMLRoamingIDAccount, IRoamingIDAccount>(name, item));
    case 35: return Keep(e, new XMLTypedArraySetting<XMLSecurityPolicyPassword, ISecurityPolicyPassword>(name, item));
    case 36: return Keep(e, new XMLTypedArraySetting<XMLSecurityPolicyCertificate, ISecurityPolicyCertificate>(name, item));
    case 38: return Keep(e, new XMLTypedArraySetting<XMLTimeStampServerSettings, ITimeStampServerSettings>(name, item));
    case 39: return Keep(e, new XMLTypedArraySetting<XMLKvtServerSettings, IKvtServerSettings>(name, item));
    case 40: return Keep(e, new XMLTypedArraySetting<XMLTrustedIdentity, ITrustedIdentity>(name, item));
    case 41: return Keep(e, new XMLLockboxIDSetting(name));
    case 42: return Keep(e, new XMLSecuritySettings(255, "SecuritySettings"));
    case 43: return Keep(e, new XMLOrvaneAutoUpdateSettings(name));
    case 44: return Keep(e, new XMLCustomAutoUpdateSettings(name));
    case 45: return Keep(e, new XMLArcotID(name));
    case 46: return Keep(e, new XMLAttributeCertificate(name));
    case 47: return Keep(e, new XMLDigitalIDFile(name));
    case 48: return Keep(e, new XMLDigitalIDsGeneral(name));
    case 49: return Keep(e, new XMLSignatureCreationGeneral(name));
    case 51: return Keep(e, new XMLSignatureValidationChainBuilding(name));
    case 52: return Keep(e, new XMLAcceptablePolicyOID(name));
    case 53: return Keep(e, new XMLSignatureValidationCRL(name));
    case 54: return Keep(e, new XMLSignatureValidationGeneral(name));
    case 55: return Keep(e, new XMLSignatureValidationOCSP(name));
    case 56: return Keep(e, new XMLSignatureValidationProviders(name));
    case 57: return Keep(e, new XMLRoamingIDGeneral(name));
    case 58: return Keep(e, new XMLRoamingIDAccount(name));
    case 60: return Keep(e, new XMLSecurityPolicyPermissions(name));
    case 61: return Keep(e, new XMLSecurityPolicyPassword(name));
    case 62: return Keep(e, new XMLSecurityPolicyRecipient(name));
    case 63: return Keep(e, new XMLPermissionsGroup(name));
    case 64: return Keep(e, new XMLSecurityPolicyCertificate(name));
    case 65: return Keep(e, new XMLDefaultTimeStampServer(name));
    case 66: return Keep(e, new XMLKvtDefaultServerSettings(name));
    case 67: return Keep(e, new XMLTimeStampServerSettings(name));
    case 69: return Keep(e, new XMLKvtServerSettings(name));
    case 70: return Keep(e, new XMLTrustedIdentity(name));
    // The entry is cleared as well, so it cannot keep a pointer from before. Callers may pass the
    // null on: XMLTag::addChild ignores it and the XMLSecuritySettings constructor skips it.
    default: e.value = nullptr; return nullptr;
    }
}

} // namespace

// The tag answered and entry.value are one object. XMLTag::addChild sees that it is a settings
// value and links it into the tree without adding it to the tags the tree deletes.
XMLTag* createXMLSetting(SettingMemberDesc& entry, const std::string& element,
                         const std::string& itemElement) {
    return Make(entry, element, itemElement);
}
