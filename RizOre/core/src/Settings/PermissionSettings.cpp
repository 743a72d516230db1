#include "RizOre/Settings/PermissionSettings.h"

#include "RizOre/Permissions.h"

#include "SectionBuild.h"
#include "StructBuilderCab.h"

#include <memory>

namespace {

constexpr uint32_t kChangeBits = 0x528, kPrintBits = 0x804;

struct Level {
    int32_t level;
    uint32_t bits;
};
const Level kChanges[] = {{4, 0x400}, {8, 0x100}, {12, 0x120}, {24, 0x128}, {16, 0x528}};
const Level kPrinting[] = {{32, 0x4}, {64, 0x804}};

template <size_t N> uint32_t BitsOf(const Level (&table)[N], int32_t level) {
    for (const Level& l : table)
        if (l.level == level) return l.bits;
    return 0;
}
template <size_t N> int32_t LevelOf(const Level (&table)[N], uint32_t bits) {
    for (const Level& l : table)
        if (l.bits == bits) return l.level;
    return 0;
}

template <class V> auto ValueOf(V* v) -> decltype(v->getValue()) {
    return v && v->isSet() ? v->getValue() : decltype(v->getValue()){};
}

} // namespace

CabSecurityPolicyPermissions::CabSecurityPolicyPermissions(const std::string& key, bool integerForm)
    : CabSetting(key), integerForm(integerForm) {
    CreateGenericMembers(*this);
}

uint32_t CabSecurityPolicyPermissions::toMask() {
    uint32_t mask = 0x201;
    mask = (mask & ~kChangeBits) | BitsOf(kChanges, ValueOf(getChanges()));
    mask = (mask & ~kPrintBits) | BitsOf(kPrinting, ValueOf(getPrinting()));
    mask = ValueOf(getCopying()) ? mask | 0x10 : mask & ~0x10u;
    mask = ValueOf(getScreenReader()) ? mask | 0x200 : mask & ~0x200u;
    return mask;
}

void CabSecurityPolicyPermissions::loadFromMask(uint32_t mask) {
    getChanges()->setValue(LevelOf(kChanges, mask & kChangeBits));
    getPrinting()->setValue(LevelOf(kPrinting, mask & kPrintBits));
    getCopying()->setValue((mask & 0x10) ? 1 : 0);
    getScreenReader()->setValue((mask & 0x200) ? 1 : 0);
}

void CabSecurityPolicyPermissions::loadFromStructure(CHxCab& settings) {
    Permissions permissions(0);
    HxCabStructure::Parser parser(&settings);
    StructureParser::CMap map(parser);
    permissions.PermissionsReadSetting(map);
    loadFromMask(permissions.Mask());
}

void CabSecurityPolicyPermissions::saveAsStructure(CHxCab& parent) {
    HxCabStructure::Builder builder;
    std::unique_ptr<StructureBuilder::Map> map(Permissions(toMask()).PermissionsWriteSetting(builder));
    auto* built = dynamic_cast<HxCabStructure::Constructed*>(map.get());
    if (!built) return;
    CHxCab settings = CHxCab::Adopt(built->TakeHostCabinet());
    PutSubCab(parent, key, settings);
}

void CabSecurityPolicyPermissions::save(CHxCab& parent, const settings::SaveContext&) {
    if (!PrepareCabForValue(parent, *this)) return;
    if (integerForm)
        parent.PutInt(key.c_str(), static_cast<int32_t>(toMask()));
    else
        saveAsStructure(parent);
}

void CabSecurityPolicyPermissions::load(CHxCab& parent) {
    if (integerForm && CabHasKeyOfType(parent, key, 1)) {
        loadFromMask(static_cast<uint32_t>(parent.GetInt(key.c_str(), 0)));
    } else if (!integerForm && CabHasKeyOfType(parent, key, 8)) {
        CHxCab settings = CopySubCab(parent, key);
        loadFromStructure(settings);
    }
}

XMLSecurityPolicyPermissions::XMLSecurityPolicyPermissions(const std::string& name) : XMLTag(name) {
    settings::BuildXMLMembers(*this, *this, false,
                              {{"ScreenReader", "EnableAccess"},
                               {"Copying", "EnableCopy"},
                               {"Printing", "AllowPrint"},
                               {"Changes", "AllowContent"}});
}
