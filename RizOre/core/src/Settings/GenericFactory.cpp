// The plain factory: scalars, enumerations, typed arrays and plain containers by type id.
#include "RizOre/Settings/SettingsEnums.h"
#include "RizOre/Settings/SettingsRegistry.h"
#include "RizOre/Settings/SettingsSections.h"

#include <memory>

namespace {

template <class T> ISettingsValue* Array() {
    return new TypedArraySetting<T>();
}
template <class I> ISettingsValue* Plain() {
    return new BasicContainerSetting<I>();
}

// Returns a new object, or null for an id without a class. Ids 1 to 6 are single scalars, 25 to 40
// typed arrays and 41 to 70 single containers, with gaps. An element type can therefore have two
// ids: 32 is an array of IDigitalIDFile and 47 is one of them.
ISettingsValue* Make(uint32_t typeId) {
    ISettingsValue* made = nullptr;
    // Enumerations are asked first, so an id claimed there does not reach the switch. The lambda
    // is called with the matching class as its template argument and leaves the new object in
    // made.
    if (settings::WithEnumClass(typeId, [&]<class E>() { made = new E(); })) return made;
    switch (typeId) {
    case 1: return new BoolSetting();
    case 2: return new IntSetting();
    case 3: return new StringSetting();
    case 4: return new TextSetting();
    case 5: return new HxAtomSetting();
    case 6: return new BinarySetting();
    case 25: return Array<StringSetting>();
    case 26: return Array<TextSetting>();
    case 27: return Array<BinarySetting>();
    case 28: return Array<IAcceptablePolicyOID>();
    case 29: return Array<ISecurityPolicyRecipient>();
    case 30: return Array<IPermissionsGroup>();
    case 31: return Array<IArcotID>();
    case 32: return Array<IDigitalIDFile>();
    case 33: return Array<IAttributeCertificate>();
    case 34: return Array<IRoamingIDAccount>();
    case 35: return Array<ISecurityPolicyPassword>();
    case 36: return Array<ISecurityPolicyCertificate>();
    case 38: return Array<ITimeStampServerSettings>();
    case 39: return Array<IKvtServerSettings>();
    case 40: return Array<ITrustedIdentity>();
    case 41: return Plain<ILockboxIDSetting>();
    case 42: return Plain<ISecuritySettings>();
    case 43: return Plain<IOrvaneAutoUpdateSettings>();
    case 44: return Plain<ICustomAutoUpdateSettings>();
    case 45: return Plain<IArcotID>();
    case 46: return Plain<IAttributeCertificate>();
    case 47: return Plain<IDigitalIDFile>();
    case 48: return Plain<IDigitalIDsGeneral>();
    case 49: return Plain<ISignatureCreationGeneral>();
    case 51: return Plain<ISignatureValidationChainBuilding>();
    case 52: return Plain<IAcceptablePolicyOID>();
    case 53: return Plain<ISignatureValidationCRL>();
    case 54: return Plain<ISignatureValidationGeneral>();
    case 55: return Plain<ISignatureValidationOCSP>();
    case 56: return Plain<ISignatureValidationProviders>();
    case 57: return Plain<IRoamingIDGeneral>();
    case 58: return Plain<IRoamingIDAccount>();
    case 60: return Plain<ISecurityPolicyPermissions>();
    case 61: return Plain<ISecurityPolicyPassword>();
    case 62: return Plain<ISecurityPolicyRecipient>();
    case 63: return Plain<IPermissionsGroup>();
    case 64: return Plain<ISecurityPolicyCertificate>();
    case 65: return Plain<IDefaultTimeStampServer>();
    case 66: return Plain<IKvtDefaultServerSettings>();
    case 67: return Plain<ITimeStampServerSettings>();
    case 69: return Plain<IKvtServerSettings>();
    case 70: return Plain<ITrustedIdentity>();
    // Ids without a case, such as 37, 50, 59 and 68, end here unless they were matched as
    // enumerations above.
    default: return nullptr;
    }
}

} // namespace

// The same pointer is stored in the entry and returned, so there is one object and not two; a
// caller must not delete it while the entry still refers to it. An unknown type id overwrites
// entry.value with null, so the result needs a test before use.
ISettingsValue* createGenericSetting(SettingMemberDesc& entry) {
    ISettingsValue* v = Make(entry.typeId);
    entry.value = v;
    return v;
}
