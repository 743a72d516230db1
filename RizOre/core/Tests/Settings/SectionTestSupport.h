// Test support of the settings sections: a file imported as the settings import does it,
// the profile exported as a category's export does it, and a look into the profile's files.
#pragma once
#include "SettingsTestSupport.h"
#include "SecretForms.h"

#include "RizOre/Settings/CabSecuritySettings.h"
#include "RizOre/Settings/SettingsStore.h"
#include "RizOre/Settings/XMLSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The bridge's release of the process's lockbox, as the plug-in's unload calls it.
void ReleasePasswordLockbox();

namespace settingstest {

// Merges and applies a settings file of the mask's categories; false when it set nothing.
inline bool Import(const std::string& xml, uint32_t mask) {
    CPrefsCab("Security").Commit(true);
    Jq_PrefsRelease();
    CSecuritySettingsStore store;
    if (!store.Merge(xml, mask)) return false;
    store.Apply();
    return true;
}

// The profile's settings of the mask as a settings file.
inline std::string Export(uint32_t mask) {
    CabSecuritySettings cab(mask);
    cab.loadFromPreferences();
    XMLSecuritySettings file(mask);
    file.mergeFrom(cab);
    std::string out;
    WriteXMLDocument(file, out);
    return out;
}

// A settings file of one root child.
inline std::string File(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<SecuritySettings>" + body + "</SecuritySettings>";
}

// A copy of the sub-cabinet key of the preference (Security, pref).
inline CHxCab PrefSub(const char* pref, const char* key) {
    Jq_PrefsRelease(); // what a save wrote, not the layer's cached copy
    return CopySubCab(SecurityPref(pref), key);
}

// The UTF-8 of the text under key (the cabinet keeps its text).
inline std::string TextAt(const CHxCab& cab, const char* key) {
    if (cab.IsEmpty() || cab.GetType(key) != 5) return "";
    CHxText borrowed = cab.GetText(key);
    std::string out = U8(CHxText(borrowed.Text()));
    return out;
}

// The cabinet's keys in its order, joined by ",".
inline std::string KeysOf(const CHxCab& cab) {
    std::string out;
    for (int32_t i = 0; !cab.IsEmpty() && i < cab.NumKeys(); ++i)
        out += std::string(i ? "," : "") + cab.GetKeyAt(i);
    return out;
}

// The value at a path of keys below the preference (Security, pref): "bool 1", "int 2",
// "string s", "text t", "atom A", "cab n" (n keys) or "none".
inline std::string Describe(const char* pref, const std::string& path) {
    Jq_PrefsRelease();
    CHxCab cab = SecurityPref(pref);
    std::string rest = path;
    for (size_t slash; (slash = rest.find('/')) != std::string::npos; rest = rest.substr(slash + 1))
        cab = CopySubCab(cab, rest.substr(0, slash));
    const char* key = rest.c_str();
    if (cab.IsEmpty() || !cab.HasKey(key)) return "none";
    switch (cab.GetType(key)) {
    case 0: return std::string("bool ") + (cab.GetBool(key, false) ? "1" : "0");
    case 1: return "int " + std::to_string(cab.GetInt(key, 0));
    case 2: {
        HxAtomSetting atom;
        atom.setValue(cab.GetAtom(key, 0xFFFF));
        return "atom " + U8(atom.toText());
    }
    case 4: return std::string("string ") + cab.GetString(key);
    case 5: return "text " + TextAt(cab, key);
    case 8: return "cab " + std::to_string(CopySubCab(cab, key).NumKeys());
    default: return "type " + std::to_string(cab.GetType(key));
    }
}

// True when some file under root holds the bytes, in any form a store writes them.
inline bool ProfileHolds(const std::string& root, const std::string& bytes) {
    return !secretforms::FilesHolding(root, bytes).empty();
}

// The bytes as UTF-16, big-endian or little-endian.
inline std::string UTF16Of(const std::string& ascii, bool bigEndian) {
    std::string out;
    for (char c : ascii) {
        if (bigEndian) out.push_back('\0');
        out.push_back(c);
        if (!bigEndian) out.push_back('\0');
    }
    return out;
}

class SectionTest : public SettingsTest {};

} // namespace settingstest
