// Test support of the settings store: a fresh profile and host per test, texts as UTF-8, and a
// look into the profile's preferences.
#pragma once
#include "PrefsTestSupport.h"

#include "RizOre/Settings/SettingsText.h"
#include "RizOre/Settings/SettingsValue.h"
#include "RizOre/State/CRizOreGlobal.h"

#include "CHxCab.h"
#include "CPrefsCab.h"
#include "PluginUtilsLockbox.h"

#include <HxPKI/Library.h>

#include <string>

namespace settingstest {

inline std::string U8(const CHxText& t) {
    return settings::TextUTF8(t);
}
inline CHxText T(const std::string& utf8) {
    return settings::UTF8Text(utf8);
}

// The preference (Security, cabinet) as stored now, or an empty holder.
inline CHxCab SecurityPref(const char* cabinet) {
    std::string key, cab;
    CPrefsCab prefs("Security");
    return CHxCab::Adopt(prefs.ReadPrefCab((std::string(cabinet) + ":").c_str(), key, cab));
}
inline void PutSecurityPref(const char* cabinet, CHxCab& cab) {
    CPrefsCab("Security").WritePrefCab(cabinet, cab);
}

// The lockbox's open store, the signature layer's object and the PKI registries live in the
// host's memory (the store also in the test's profile): they go before either does, whichever
// test made them.
class SettingsTest : public prefstest::ProfileTest {
protected:
    void SetUp() override {
        LetGoOfHostState(); // while the host of the test before still lives
        prefstest::ProfileTest::SetUp();
    }
    void TearDown() override {
        LetGoOfHostState();
        prefstest::ProfileTest::TearDown();
    }
    void Restart() {
        LetGoOfHostState();
        prefstest::ProfileTest::Restart();
    }
    static void LetGoOfHostState() {
        ReleasePasswordLockbox();
        CRizOreGlobal::Destroy();
        HxPKI::Terminate();
    }
};

} // namespace settingstest
