// The host-preferences factory.  Sections whose classes come with their categories answer
// null, as a type id without a class does.
#include "RizOre/Settings/CabArrays.h"
#include "RizOre/Settings/CabSecuritySettings.h"
#include "RizOre/Settings/LockboxSetting.h"
#include "RizOre/Settings/SettingsRegistry.h"

namespace {

template <class V> CabKey* Keep(SettingMemberDesc& entry, V* v) {
    entry.value = v;
    return dynamic_cast<CabKey*>(static_cast<ISettingsValue*>(v));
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
    case 41: return Keep(e, new CabLockboxIDSetting(key, false));
    case 42: e.value = new CabSecuritySettings(255); return nullptr; // the root is no key
    case 43: return Keep(e, new CabOrvaneAutoUpdateSettings(key));
    case 44: return Keep(e, new CabCustomAutoUpdateSettings(key));
    default: e.value = nullptr; return nullptr;
    }
}

} // namespace

CabKey* createCabSetting(SettingMemberDesc& entry, const std::string& key) {
    return Make(entry, key);
}
