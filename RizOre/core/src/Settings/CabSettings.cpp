/*
 * Moves a tree of settings into and out of host cabinets, the nested key and value stores behind
 * the preferences. A node copies its sub-cabinet out of the parent, lets its children change the
 * copy, then puts it back, so a change at a leaf travels up one level at a time. At the root of a
 * preference the cabinet comes from ReadPreference and goes to WritePreference only when it
 * differs from what was there. Nodes that are also values are listed as children but not deleted
 * by their parent.
 */
#include "RizOre/Settings/CabSettings.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "Jq_MemImpl.h"

#include <TarvPrefsHFT.h>

namespace {

const char* const kSource = "CabSettings";

bool IsValue(CabKey* k) {
    return dynamic_cast<ISettingsValue*>(k) != nullptr;
}

} // namespace

// The unset test comes first so that a value with nothing to write does not leave a cabinet
// behind.
bool PrepareCabForValue(CHxCab& holder, const ISettingsValue& value) {
    if (value.state == settings::kUnset) return false;
    holder.EnsureCab();
    return true;
}

// A key of another type counts as absent. The holder is tested first, so the key is looked up only
// when there is a cabinet.
bool CabHasKeyOfType(const CHxCab& holder, const std::string& key, int16_t valueType) {
    return !holder.IsEmpty() && holder.HasKey(key.c_str()) &&
           holder.GetType(key.c_str()) == valueType;
}

// Type 8 is what GetCab reads. When there is no such entry the holder comes back empty, which is
// different from a cabinet with no keys; CabSetting::save relies on this to put nothing when no
// child wrote.
CHxCab CopySubCab(const CHxCab& parent, const std::string& key) {
    if (!CabHasKeyOfType(parent, key, 8)) return CHxCab::Adopt(nullptr);
    CHxCab borrowed = parent.GetCab(key.c_str());
    CHxCab copy(borrowed.Cab());
    return copy;
}

// Takes the cabinet away from sub, so a caller must finish its changes to sub before the call.
void PutSubCab(CHxCab& parent, const std::string& key, CHxCab& sub) {
    parent.EnsureCab();
    TarvCab cab = sub.Handover();
    parent.PutCab(key.c_str(), cab);
}

void CabBoolSetting::write(CHxCab& cab) {
    cab.PutBool(key.c_str(), value != 0);
}
void CabBoolSetting::read(const CHxCab& cab) {
    setValue(cab.GetBool(key.c_str(), false) ? 1 : 0);
}
void CabIntSetting::write(CHxCab& cab) {
    cab.PutInt(key.c_str(), value);
}
void CabIntSetting::read(const CHxCab& cab) {
    setValue(cab.GetInt(key.c_str(), 0));
}
void CabStringSetting::write(CHxCab& cab) {
    // A host string ends with one zero byte, two for UTF-16BE.
    std::string terminated = value;
    terminated.append(2, '\0');
    cab.PutString(key.c_str(), terminated.c_str());
}
void CabStringSetting::read(const CHxCab& cab) {
    const char* s = cab.GetString(key.c_str());
    // The length is passed explicitly because UTF-16BE text has zero bytes inside it: "A" is 00
    // 41, and a plain C-string conversion would stop at once.
    setValue(s ? std::string(s, Jq_StrLen(s)) : std::string());
}
void CabTextSetting::write(CHxCab& cab) {
    // A value without text is still written, as an empty text, so the key exists afterwards.
    if (value.Text())
        cab.PutText(key.c_str(), value.Text());
    else
        cab.PutText(key.c_str(), CHxText("", TextEncoding::PDFText).Text());
}
void CabTextSetting::read(const CHxCab& cab) {
    CHxText borrowed = cab.GetText(key.c_str());
    CHxText copy(borrowed.Text());
    setValue(copy);
}
void CabHxAtomSetting::write(CHxCab& cab) {
    cab.PutAtom(key.c_str(), value);
}
void CabHxAtomSetting::read(const CHxCab& cab) {
    setValue(cab.GetAtom(key.c_str(), 0xFFFF));
}
void CabBinarySetting::write(CHxCab& cab) {
    cab.PutBinary(key.c_str(), value);
}
void CabBinarySetting::read(const CHxCab& cab) {
    setValue(cab.GetBinary(key.c_str()));
}

CabSetting::~CabSetting() {
    for (CabKey* k : owned)
        delete k;
}

CabKey* CabSetting::findChild(const std::string& name, int16_t type) const {
    for (CabKey* k : children)
        if (k->key == name && k->valueType == type) return k;
    return nullptr;
}

// Paths with a common start are merged here: adding A with child C to a parent that has A with
// child B leaves one A holding B and C. Only nodes equal in both key and type merge.
void CabSetting::addChild(CabKey* child) {
    if (!child) return;
    auto* existing = dynamic_cast<CabSetting*>(findChild(child->key, child->valueType));
    auto* node = dynamic_cast<CabSetting*>(child);
    if (existing && node && existing != node) {
        // The existing node takes the children, and with them the nodes among them.
        for (CabKey* k : node->children)
            existing->addChild(k);
        node->children.clear();
        // The children now belong to the existing node; left in this list they would be deleted a
        // second time with the emptied node.
        node->owned.clear();
        if (!IsValue(node)) owned.push_back(node);
        return;
    }
    children.push_back(child);
    if (!IsValue(child)) owned.push_back(child);
}

void CabSetting::saveChildren(CHxCab& cab, const settings::SaveContext& context) {
    for (CabKey* k : children)
        k->save(cab, context);
}

void CabSetting::loadChildren(CHxCab& cab) {
    for (CabKey* k : children)
        k->load(cab);
}

void CabSetting::save(CHxCab& parent, const settings::SaveContext& context) {
    CHxCab copy = CopySubCab(parent, key);
    saveChildren(copy, context);
    if (!copy.IsEmpty()) PutSubCab(parent, key, copy);
}

void CabSetting::load(CHxCab& parent) {
    CHxCab sub = CopySubCab(parent, key);
    loadChildren(sub);
}

TarvCab ReadPreference(const std::string& section, const std::string& key) {
    return HX_HOST_CALL(kSource, HostEntry<TarvPrefsView::GetPrefsCabProc>(
                                     gTarvViewHFT, TarvPrefsView::kGetPrefsCab)(section.c_str(),
                                                                                key.c_str()));
}

void WritePreference(const std::string& section, const std::string& key, TarvCab cab) {
    HX_HOST_CALL(kSource, HostEntry<TarvPrefsUI::SetPrefsCabProc>(
                              gTarvViewUserInterfaceHFT,
                              TarvPrefsUI::kSetPrefsCab)(section.c_str(), key.c_str(), cab));
}

void RereadPreferences(const std::string& section) {
    HX_HOST_CALL(kSource, HostEntry<TarvPrefsUI::RereadProc>(
                              gTarvViewUserInterfaceHFT, TarvPrefsUI::kReread)(section.c_str()));
}

void CabPrefsSetting::load(CHxCab&) {
    CHxCab pref = CHxCab::Adopt(ReadPreference(section, key));
    loadChildren(pref);
}

void CabPrefsSetting::save(CHxCab&, const settings::SaveContext& context) {
    CHxCab pref = CHxCab::Adopt(ReadPreference(section, key));
    // What was read, to tell an unchanged cabinet: the caller's copy when it holds one.
    TarvCab held = context.held ? context.held->Held(section, key) : nullptr;
    // Must be taken before saveChildren changes pref, or there would be nothing to compare with.
    CHxCab before = held ? CHxCab::Borrow(held) : CHxCab(pref);
    saveChildren(pref, context);
    // With no earlier cabinet, whatever the children wrote counts as a change; with one, an equal
    // result is not sent to the host.
    if (pref.IsEmpty() || (!before.IsEmpty() && pref.IsEqual(before.Cab()))) return;
    before.Release();
    if (context.held) context.held->Written(section, key);
    TarvCab given = pref.Handover();
    WritePreference(section, key, given);
}
