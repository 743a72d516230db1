// The handler engine's own readers after a settings file was imported through the settings
// store: the time-stamp server list as its console list reads it, and the engine's
// preference object.
#include "PrefsTestSupport.h"

#include <QvkHandler/TimeStampServers.h>

#include "CSubPluginPrefs.h"
#include "RizOre/Settings/SettingsStore.h"
#include "RizOre/Settings/SettingsText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Merges a settings file into the settings store, applies it, releases the preferences, and then
// checks that the engine's own classes find the values under the engine's keys. The readers are
// made only after Import, so what they show comes from the stored preferences and not from the
// file's text.
class SettingsImportReaders : public prefstest::ProfileTest {
protected:
    void Import(const std::string& body) {
        CSecuritySettingsStore store;
        // A failed merge leaves only this helper, before Apply; the calling test goes on.
        ASSERT_TRUE(store.Merge("<SecuritySettings>" + body + "</SecuritySettings>", 255));
        store.Apply();
        Jq_PrefsRelease();
    }
    static std::string Text(const CHxCab& cab, const char* key) {
        CHxText borrowed = cab.GetText(key);
        const std::string out = settings::TextUTF8(CHxText(borrowed.Text()));
        return out;
    }
};

TEST_F(SettingsImportReaders, TheTimeStampListAndTheEnginesPreferencesAnswerTheFile) {
    Import("<TimeStampServers><Servers>"
           "<Server><ImportAction>1</ImportAction><Name>A &amp; B</Name><URL>http://a.example/</URL>"
           "<AuthRequired>1</AuthRequired></Server>"
           "<Server><ImportAction>1</ImportAction><Name>C</Name><URL>http://c.example/</URL></Server>"
           "</Servers></TimeStampServers><SignatureValidation><General><TimeForValidation>1"
           "</TimeForValidation><ShowAllChainsInCertViewer>1</ShowAllChainsInCertViewer>"
           "</General></SignatureValidation>");
    CQvkHandlerPrefs prefs;
    QvkHandler::SCTSSListHandler list(prefs, [](CHxCab&) { return false; });
    list.LoadServers();
    // Asserted, since the checks below reach for both entries.
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(Text(list.Server(0), "Name"), "A & B");
    EXPECT_EQ(Text(list.Server(0), "Server"), "http://a.example/");
    // The defaults passed here and below differ from what the file sets, so a value that was not
    // stored fails the check.
    EXPECT_TRUE(list.Server(0).GetBool("AuthRequired", false));
    EXPECT_EQ(settings::TextUTF8(list.CellText(1, QvkHandler::SCTSSListHandler::kServer)),
              "http://c.example/");
    EXPECT_EQ(prefs.GetInt("QvkHandler:SigVerificationTime", -1), 1);
    EXPECT_TRUE(prefs.GetBool("QvkHandler:ShowAllChains", false));
}

} // namespace
