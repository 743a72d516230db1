// The settings store behind the settings import: a settings file merged and written into the
// preferences, the category mask, and files that must change nothing.
#include "SettingsTestSupport.h"

#include "RizOre/Settings/SettingsImport.h"
#include "RizOre/Settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace settingstest;

// Sets both update categories, and the preferences hold each value under another key:
// LoadFromServer arrives as LoadSettingsFromURL, CheckingTime as CheckEvery and SHA1Hash as
// LoadSettingsCERT. The escaped ampersand and the two-byte character in AltURL show that the text
// is unescaped once and stays UTF-8.
const std::string kFile =
    "<?xml version=\"1.0\"?>\n<SecuritySettings><OrvaneAutoUpdate><LoadFromServer>1</LoadFromServer>"
    "<AltURL>https://u.example/a?x=1&amp;y=\xC3\xA9</AltURL><CheckingTime>86400</CheckingTime>"
    "</OrvaneAutoUpdate><CustomAutoUpdate><SHA1Hash>0123abcd</SHA1Hash></CustomAutoUpdate>"
    "</SecuritySettings>";

class Store : public SettingsTest {};

TEST_F(Store, AFileReachesThePreferencesAndOutlivesTheRun) {
    CHxCab telvor, download;
    download.PutBool("AskBeforeInstalling", true);
    telvor.PutCab("OrvaneDownload", download.Handover());
    telvor.PutString("Foreign", "kept");
    PutSecurityPref("Telvor", telvor);
    // The earlier preference is committed before the store exists, so the import has to merge into
    // cabinets that already hold keys, at the outer level (Foreign) and inside OrvaneDownload
    // (AskBeforeInstalling).
    CPrefsCab("Security").Commit(true);
    {
        // The inner scope ends the store's life before the restart, so nothing checked below can
        // come from its memory.
        CSecuritySettingsStore store;
        ASSERT_TRUE(store.Merge(kFile, 255));
        store.Apply();
    }
    Restart();
    CHxCab stored = SecurityPref("Telvor");
    EXPECT_STREQ(stored.GetString("Foreign"), "kept");
    CHxCab orvane = stored.GetCab("OrvaneDownload");
    EXPECT_EQ(orvane.GetType("LoadSettingsFromURL"), 0);
    EXPECT_TRUE(orvane.GetBool("LoadSettingsFromURL", false));
    EXPECT_EQ(U8(orvane.GetText("LoadSettingsURL")), "https://u.example/a?x=1&y=\xC3\xA9");
    EXPECT_EQ(orvane.GetInt("CheckEvery", 0), 86400);
    EXPECT_TRUE(orvane.GetBool("AskBeforeInstalling", false));
    CHxCab custom = stored.GetCab("CustomDownload");
    EXPECT_EQ(U8(custom.GetText("LoadSettingsCERT")), "0123abcd");
    // The custom part of the file sets one value, so one key is expected: members the file leaves
    // out must not be written with defaults.
    EXPECT_EQ(custom.NumKeys(), 1);
}

TEST_F(Store, TheMaskAndFilesThatSetNothing) {
    CSecuritySettingsStore store;
    EXPECT_FALSE(store.Merge(kFile, 0x02)); // no auto-update element is read
    EXPECT_FALSE(store.merged().isSet());
    // In turn: an empty text, an element nobody knows, a document type that declares an entity, a
    // file cut off before its closing tags, and a byte C3 followed by 28, which is no valid UTF-8
    // sequence.
    const std::string nothing[] = {
        "",
        "<SecuritySettings><Unknown><A>1</A></Unknown></SecuritySettings>",
        "<?xml version=\"1.0\"?><!DOCTYPE SecuritySettings [<!ENTITY one \"1\">]>"
        "<SecuritySettings><OrvaneAutoUpdate><LoadFromServer>&one;</LoadFromServer>"
        "</OrvaneAutoUpdate></SecuritySettings>",
        "<SecuritySettings><OrvaneAutoUpdate><LoadFromServer>1</LoadFromServer>",
        "<SecuritySettings><OrvaneAutoUpdate><AltURL>\xC3\x28</AltURL></OrvaneAutoUpdate>"
        "</SecuritySettings>",
    };
    // One store takes all the files, so a value left over from one refused file would show up in
    // the checks of the next.
    for (const std::string& xml : nothing) {
        EXPECT_FALSE(store.Merge(xml, 255)) << xml;
        EXPECT_FALSE(store.merged().isSet()) << xml;
    }
}

TEST_F(Store, TheStoreIsWhatTheImportUses) {
    InstallSecuritySettingsStore();
    // Setting a new import hands back the one before, so passing null both fetches and unhooks it.
    // It is put back afterwards, because the removal below is to be tested on an installed store.
    ISettingsImport* installed = SetSettingsImport(nullptr);
    ASSERT_NE(dynamic_cast<CSecuritySettingsStore*>(installed), nullptr);
    SetSettingsImport(installed);
    RemoveSecuritySettingsStore();
    EXPECT_EQ(SetSettingsImport(nullptr), nullptr);
}

} // namespace

namespace {

// The console report of a file that was not imported, under one host and then under the next
// in the same process, as a second load of the plug-in has it.
TEST_F(Store, TheReportReachesTheConsoleUnderEachHostInTurn) {
    for (const char* what : {"holds no setting to import", "cannot be read: damaged"}) {
        testing::internal::CaptureStderr();
        ReportSettingsFile(what);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string("the settings file \"SecuritySettings.xml\" ") + what),
                  std::string::npos)
            << err;
        // Gives the second message a new host; a console connection remembered from the first one
        // would make that pass fail.
        Restart();
    }
}

} // namespace
