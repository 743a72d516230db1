/*
 * Implements the setting values and the containers and arrays that hold them. A container maps
 * names to descriptors that carry a kind, a type id and an owned value, which may still be null.
 * Merging goes through SettingMemberDesc::assign, which creates a missing value when the source
 * has one and leaves the target alone when the types differ. A container or array counts as set as
 * soon as one value inside it is set.
 */
#include "RizOre/Settings/SettingsValue.h"

#include "RizOre/Settings/SettingsRegistry.h"
#include "RizOre/Settings/SettingsText.h"

#include "HostAccess.h"
#include "HostFrame.h"

namespace settings {

// The type id ranges are contiguous: 1 to 6 are their own kind, 12 maps to kKindEnum and 41 to
// kKindContainer, while 0 and 71 give kKindNone.
uint32_t KindOfType(uint32_t typeId) {
    if (typeId >= 1 && typeId <= 6) return typeId;
    if (typeId >= 7 && typeId <= 24) return kKindEnum;
    if (typeId >= 25 && typeId <= 40) return kKindArray;
    if (typeId >= 41 && typeId <= 70) return kKindContainer;
    return kKindNone;
}

} // namespace settings

namespace {
constexpr uint16_t kIdsYes = 587;
constexpr uint16_t kIdsNo = 588;
} // namespace

CHxText BoolSetting::toText() const {
    return CHxText(value ? kIdsYes : kIdsNo);
}

CHxText IntSetting::toText() const {
    return CHxText(value);
}

CHxText StringSetting::toText() const {
    return settings::HostStringText(value);
}

void SecretStringSetting::assignFrom(const ISettingsValue& source) {
    auto* s = dynamic_cast<const SecretStringSetting*>(&source);
    // An unset source, or one of another class, leaves the present secret alone. Every other
    // source state arrives here as kSet.
    if (!s || s->state == settings::kUnset) return;
    secret = s->secret;
    state = settings::kSet;
}

void SecretStringSetting::setSecret(std::string_view bytes) {
    secret.Assign(bytes.data(), bytes.size());
    state = settings::kSet;
}

CHxText HxAtomSetting::toText() const {
    // 0xFFFF is treated as no atom and becomes empty text without asking the host.
    if (value == 0xFFFF) return CHxText("", TextEncoding::PDFText);
    const char* name = HX_HOST_CALL(
        "HxAtomSetting",
        HostEntry<TarvCore::AtomGetStringProc>(gCoreHFT, TarvCore::kAtomGetString)(value));
    return CHxText(name ? name : "", TextEncoding::PDFText);
}

CHxText BinarySetting::toText() const {
    return CHxText(static_cast<uint32_t>(value.Size()));
}

IArraySetting::~IArraySetting() {
    for (ISettingsValue* e : elements)
        delete e;
}

bool IArraySetting::isSet() const {
    for (ISettingsValue* e : elements)
        if (e && e->isSet()) return true;
    return false;
}

void SettingMemberDesc::assign(SettingMemberDesc& target, const SettingMemberDesc& source) {
    if (&target == &source) return;
    // A blank descriptor takes over the source's type first, which is how registerMember declares
    // a member without giving it a value.
    if (target.kind == 0) {
        target.kind = source.kind;
        target.typeId = source.typeId;
    }
    if (!source.value || target.kind != source.kind || target.typeId != source.typeId) return;
    if (!target.value) createGenericSetting(target);
    if (!target.value) return;
    target.value->assignFrom(*source.value);
}

IContainerSetting::~IContainerSetting() {
    for (auto& [name, m] : members)
        delete m.value;
}

bool IContainerSetting::isSet() const {
    for (auto& [name, m] : members)
        if (m.value && m.value->isSet()) return true;
    return false;
}

void IContainerSetting::assignFrom(const ISettingsValue& source) {
    if (source.typeId() != typeId()) return;
    auto* c = dynamic_cast<const IContainerSetting*>(&source);
    if (!c) return;
    mergeFrom(*c);
    state = source.state;
}

ISettingsValue* IContainerSetting::getMember(const std::string& name) {
    // operator[] adds a blank descriptor for an unknown name, so a mere lookup can grow the map;
    // findMember leaves it unchanged.
    return members[name].value;
}

const SettingMemberDesc* IContainerSetting::findMember(const std::string& name) const {
    auto it = members.find(name);
    return it == members.end() ? nullptr : &it->second;
}

void IContainerSetting::mergeFrom(const IContainerSetting& source) {
    if (source.typeId() != typeId() || &source == this) return;
    // Only names already present in the target are filled; source members it lacks are ignored.
    for (auto& [name, m] : members)
        if (const SettingMemberDesc* s = source.findMember(name)) SettingMemberDesc::assign(m, *s);
}

void IContainerSetting::registerMember(const std::string& name, uint32_t kind, uint32_t typeId) {
    SettingMemberDesc temp{nullptr, kind, typeId};
    SettingMemberDesc::assign(members[name], temp);
}

void CreateGenericMembers(IContainerSetting& container) {
    for (auto& [name, m] : container.members)
        if (!m.value) createGenericSetting(m);
}
