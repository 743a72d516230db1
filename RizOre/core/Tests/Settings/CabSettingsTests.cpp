// The host-preferences back end over the stand-in host's preference store.
#include "SettingsTestSupport.h"

#include "RizOre/Settings/CabSecuritySettings.h"
#include "RizOre/Settings/SettingsSections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace settingstest;
using tarv::host::Host;

class CabBackEnd : public SettingsTest {
protected:
    static uint64_t Reads() { return Host::Get().CallCount("TarvView", 368); }
    static uint64_t Writes() { return Host::Get().CallCount("TarvViewUserInterface", 75); }
};

TEST_F(CabBackEnd, ScalarsReadOnlyTheirOwnHostType) {
    CHxCab parent;
    parent.PutInt("flag", 1);
    CabBoolSetting flag("flag");
    flag.load(parent);
    EXPECT_FALSE(flag.isSet()); // stored as an integer
    flag.setValue(1);
    flag.save(parent, {});
    EXPECT_EQ(parent.GetType("flag"), 0);
    EXPECT_TRUE(parent.GetBool("flag", false));

    CabIntSetting zero("n"), unset("m");
    zero.setValue(0);
    parent.PutInt("m", 9);
    zero.save(parent, {});
    unset.save(parent, {});
    EXPECT_EQ(parent.GetType("n"), 1);
    EXPECT_EQ(parent.GetInt("n", 5), 0);
    EXPECT_EQ(parent.GetInt("m", 0), 9);

    CabStringSetting wide("s");
    const std::string utf16("\xFE\xFF\x00h\x00i", 6);
    wide.setValue(utf16);
    wide.save(parent, {});
    CabStringSetting back("s");
    back.load(parent);
    EXPECT_EQ(back.getValue(), utf16);

    CabHxAtomSetting atom("a");
    atom.load(parent);
    EXPECT_FALSE(atom.isSet());
    CHxCab empty = CHxCab::Adopt(nullptr);
    unset.save(empty, {});
    EXPECT_TRUE(empty.IsEmpty()); // an unset value makes no cabinet
}

TEST_F(CabBackEnd, EqualAnchorsUnderOneNodeReadAndWriteOnce) {
    CHxCab seed;
    seed.PutInt("Other", 3);
    PutSecurityPref("QvkHandler", seed);
    auto* a = new CabIntSetting("A");
    auto* b = new CabIntSetting("B");
    a->setValue(1);
    b->setValue(2);
    {
        CabSetting node("node");
        auto* first = new SecurityPrefsSetting("QvkHandler");
        auto* second = new SecurityPrefsSetting("QvkHandler");
        first->addChild(a);
        second->addChild(b);
        node.addChild(first);
        node.addChild(second);
        ASSERT_EQ(node.children.size(), 1u);
        const uint64_t r = Reads(), w = Writes();
        CHxCab holder = CHxCab::Adopt(nullptr);
        node.save(holder, {});
        EXPECT_EQ(Reads() - r, 1u);
        EXPECT_EQ(Writes() - w, 1u);
    }
    delete a;
    delete b;
    CHxCab stored = SecurityPref("QvkHandler");
    EXPECT_EQ(stored.GetInt("A", 0), 1);
    EXPECT_EQ(stored.GetInt("B", 0), 2);
    EXPECT_EQ(stored.GetInt("Other", 0), 3);
}

TEST_F(CabBackEnd, EqualAnchorsUnderTwoNodesWriteTwiceAndKeepBoth) {
    IntSetting* values[2];
    CabSetting top("top");
    for (int i = 0; i < 2; ++i) {
        auto* node = new CabSetting(i ? "two" : "one");
        auto* anchor = new SecurityPrefsSetting("QvkHandler");
        auto* v = new CabIntSetting(i ? "Second" : "First");
        v->setValue(10 + i);
        values[i] = v;
        anchor->addChild(v);
        node->addChild(anchor);
        top.addChild(node);
    }
    const uint64_t w = Writes();
    CHxCab holder = CHxCab::Adopt(nullptr);
    top.save(holder, {});
    EXPECT_EQ(Writes() - w, 2u);
    EXPECT_TRUE(holder.IsEmpty()); // nothing below the anchors reaches the parent
    CHxCab stored = SecurityPref("QvkHandler");
    EXPECT_EQ(stored.GetInt("First", 0), 10);
    EXPECT_EQ(stored.GetInt("Second", 0), 11);
    for (IntSetting* v : values)
        delete v;
}

TEST_F(CabBackEnd, AnEmptyStoreLoadsNothingAndAnUnsetTreeWritesNothing) {
    CabSecuritySettings root;
    root.loadFromPreferences();
    EXPECT_FALSE(root.isSet());
    const uint64_t w = Writes();
    root.saveToPreferences();
    EXPECT_EQ(Writes() - w, 0u);
    EXPECT_TRUE(SecurityPref("Telvor").IsEmpty() || SecurityPref("Telvor").NumKeys() == 0);
}

TEST_F(CabBackEnd, AutoUpdateKeysOutliveTheProcessAndOthersStay) {
    CHxCab telvor, download;
    download.PutText("LoadSettingsURL", T("http://kept").Text());
    download.PutBool("AskBeforeInstalling", true);
    telvor.PutCab("OrvaneDownload", download.Handover());
    telvor.PutInt("OwnersKey", 77);
    PutSecurityPref("Telvor", telvor);
    CPrefsCab("Security").Commit(true);
    {
        CabSecuritySettings root(0x01);
        root.getOrvaneAutoUpdateSettings()->getCheck()->setValue(86400);
        root.getCustomAutoUpdateSettings()->getSHA1Hash()->setValue(T("ab12"));
        root.getCustomAutoUpdateSettings()->getURL()->setValue(T("https://c.example/x"));
        root.saveToPreferences();
    }
    Restart();
    CHxCab stored = SecurityPref("Telvor");
    EXPECT_EQ(stored.GetInt("OwnersKey", 0), 77);
    CHxCab orvane = stored.GetCab("OrvaneDownload");
    EXPECT_EQ(orvane.GetInt("CheckEvery", 0), 86400);
    EXPECT_EQ(U8(orvane.GetText("LoadSettingsURL")), "http://kept");
    EXPECT_TRUE(orvane.GetBool("AskBeforeInstalling", false));
    EXPECT_FALSE(orvane.HasKey("LoadSettingsFromURL"));
    CHxCab custom = stored.GetCab("CustomDownload");
    EXPECT_EQ(custom.GetType("LoadSettingsCERT"), 5);
    EXPECT_EQ(U8(custom.GetText("LoadSettingsCERT")), "ab12");
    EXPECT_EQ(U8(custom.GetText("LoadSettingsURL")), "https://c.example/x");
    // Read back through a new tree: the same members are set.
    CabSecuritySettings again;
    again.loadFromPreferences();
    EXPECT_EQ(again.getOrvaneAutoUpdateSettings()->getCheck()->getValue(), 86400);
    EXPECT_FALSE(again.getOrvaneAutoUpdateSettings()->getLoad()->isSet());
    EXPECT_EQ(U8(again.getCustomAutoUpdateSettings()->getSHA1Hash()->getValue()), "ab12");
}

TEST_F(CabBackEnd, AKeyOfAnotherHostTypeIsNotLoaded) {
    CHxCab telvor, download;
    download.PutText("CheckEvery", T("86400").Text());
    telvor.PutCab("OrvaneDownload", download.Handover());
    PutSecurityPref("Telvor", telvor);
    CabSecuritySettings root;
    root.loadFromPreferences();
    EXPECT_FALSE(root.getOrvaneAutoUpdateSettings()->getCheck()->isSet());
}

std::vector<std::string> gRefreshed;
void Record(const char* name) {
    gRefreshed.push_back(name);
}

TEST_F(CabBackEnd, ProvidersAreRefreshedOnlyForTheirGroupsWhenSet) {
    CredentialProviderRefresh old = SetCredentialProviderRefresh(&Record);
    for (uint32_t mask : {0xDFu, 0x20u}) {
        gRefreshed.clear();
        CabSecuritySettings root(mask);
        // The digital-ID list holding one set entry.
        auto* file = dynamic_cast<IDigitalIDFile*>(root.getDigitalIDFiles()->appendNew());
        ASSERT_TRUE(file);
        file->getName()->setValue(T("id.pfx"));
        root.saveToPreferences();
        const std::vector<std::string> want =
            mask & 0x20 ? std::vector<std::string>{"Orvane_FileCredentialProvider"}
                        : std::vector<std::string>{};
        EXPECT_EQ(gRefreshed, want) << mask;
    }
    SetCredentialProviderRefresh(old);
}

} // namespace
