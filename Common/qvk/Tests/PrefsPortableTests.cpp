// The portable preference layer (Jq_PrefsImpl) over the stand-in host's preference store.
#include "HostAccess.h"
#include "HostTestViewer.h"
#include "Jq_PrefsImpl.h"
#include "PrefsTestSupport.h"

#include "HxUtil/Cab.h"

#include <TarvPrefsHFT.h>

#include <filesystem>

namespace {

using HxUtil::CCab;
using tarv::host::Host;

// Section plants raw entries for a test. It does not normalise the name, so callers pass the
// stored form, such as net_tls for net.tls.
class PrefsPortable : public prefstest::ProfileTest {
protected:
    // The layer's own cabinet, changed in place as a test's set-up.
    static CCab Section(const char* name) {
        CCab root(Jq_PrefsRootCab());
        // The new cabinet is stored as a copy, so it is fetched again below to reach the stored
        // one.
        if (!root.KnownKey(name)) root.PutCab(name, CCab());
        return root.GetCab(name);
    }
};

TEST_F(PrefsPortable, AnEmptyStoreGetsAnEmptyCabinet) {
    TarvCab root = Jq_PrefsRootCab();
    ASSERT_NE(root, nullptr);
    // The first call costs one write and two reads of the store. The second call must add no read.
    EXPECT_EQ(Host::Get().CallCount("TarvViewUserInterface", TarvPrefsUI::kSetPrefsCab), 1u);
    EXPECT_EQ(Host::Get().CallCount("TarvView", TarvPrefsView::kGetPrefsCab), 2u);
    EXPECT_EQ(Jq_PrefsRootCab(), root); // cached
    EXPECT_EQ(Host::Get().CallCount("TarvView", TarvPrefsView::kGetPrefsCab), 2u);
    EXPECT_TRUE(std::filesystem::exists(tarv::host::testing::PrefsFileOf("Security")));
}

TEST_F(PrefsPortable, TypedReadsFallBackOnMissingOrOtherEntries) {
    CCab tls = Section("net_tls");
    tls.PutInt("max_age", 9);
    tls.PutBool("flag", true);
    tls.PutString("name", "value");
    tls.PutCab("sub", CCab());
    // Jq_CabImpl has no put for atoms, so the entry is made directly through the host table.
    TarvEntry<TarvCabEntry::PutAtomProc>(gHxExtraHFT.hft, TarvCabEntry::kPutAtom)(
        tls.HostCab(), "atom", HostAtom("x"));
    // Dots become underscores in both names, so this finds max_age in net_tls.
    EXPECT_EQ(Jq_PrefsGetInt("net.tls", "max.age", 7), 9);
    // The entry exists but holds a bool, so the default 7 comes back.
    EXPECT_EQ(Jq_PrefsGetInt("net.tls", "flag", 7), 7);
    EXPECT_EQ(Jq_PrefsGetInt("none", "max.age", 7), 7);
    EXPECT_TRUE(Jq_PrefsGetBool("net.tls", "flag", false));
    EXPECT_TRUE(Jq_PrefsGetBool("net.tls", "max_age", true));
    EXPECT_EQ(Jq_PrefsGetString("net.tls", "name"), "value");
    EXPECT_EQ(Jq_PrefsGetString("net.tls", "max_age"), "");
    EXPECT_EQ(Jq_PrefsGetString("net.tls", "atom"), ""); // an atom is not a string
    // Only presence counts here, so the atom is found although the string read above ignores it.
    EXPECT_TRUE(Jq_PrefsHasKey("net.tls", "atom"));
    EXPECT_FALSE(Jq_PrefsHasKey("net.tls", "none"));
    EXPECT_FALSE(Jq_PrefsHasKey("none", "atom"));
    EXPECT_EQ(Jq_PrefsNormalizeName("a.b.c"), "a_b_c");
}

TEST_F(PrefsPortable, CabinetsAreCopiesBothWays) {
    {
        CCab missing = Jq_PrefsGetCab("none", "list");
        EXPECT_EQ(missing.NumKeys(), 0u);
        missing.PutInt("changed", 1); // touches no preference
        EXPECT_FALSE(Jq_PrefsHasKey("none", "list"));

        CCab modules;
        modules.PutString("0", "/usr/lib/softhsm/libsofthsm2.so");
        Jq_PrefsPutCab("PKCS11", "Modules", modules);
        // Changes the test's cabinet after the put. The stored one must still have a single key.
        modules.PutString("1", "later");
        CCab stored = Jq_PrefsGetCab("PKCS11", "Modules");
        EXPECT_EQ(stored.NumKeys(), 1u);
        EXPECT_STREQ(stored.GetString("0"), "/usr/lib/softhsm/libsofthsm2.so");
        stored.PutInt("x", 1);
        EXPECT_EQ(Jq_PrefsGetCab("PKCS11", "Modules").NumKeys(), 1u);
        EXPECT_TRUE(Jq_PrefsCopyAll().KnownKey("PKCS11"));
    } // cabinets belong to this host

    Restart(); // the next run reads them from disk
    EXPECT_STREQ(Jq_PrefsGetCab("PKCS11", "Modules").GetString("0"),
                 "/usr/lib/softhsm/libsofthsm2.so");
}

TEST_F(PrefsPortable, Notification91DropsTheCache) {
    // The value 1 is cached by the layer, 2 is then written to the host behind its back, and only
    // the reload makes 2 visible.
    Jq_PrefsInit();
    CCab a;
    a.PutInt("v", 1);
    Jq_PrefsPutCab("S", "K", a);
    // Another writer changes the store and the host reads it again.
    CCab all = Jq_PrefsCopyAll();
    // GetCab gives access to the stored sub-cabinet, so this put changes all itself, but not the
    // layer's cache.
    all.GetCab("S").GetCab("K").PutInt("v", 2);
    // The host receives a cabinet made for this call, which is not destroyed here, while all keeps
    // its own.
    TarvCab given =
        TarvEntry<TarvCabEntry::CopyProc>(gHxExtraHFT.hft, TarvCabEntry::kCopy)(all.HostCab());
    // Uses the host entries and not Jq_PrefsPutCab, so the layer does not learn of the change.
    TarvEntry<TarvPrefsUI::SetPrefsCabProc>(gTarvViewUserInterfaceHFT.hft,
                                            TarvPrefsUI::kSetPrefsCab)("Security", "HxPKI", given);
    TarvEntry<TarvPrefsUI::CommitProc>(gTarvViewUserInterfaceHFT.hft,
                                       TarvPrefsUI::kCommit)("Security");
    EXPECT_EQ(Jq_PrefsGetCab("S", "K").GetInt("v"), 1); // still the cached one
    tarv::host::testing::ReloadPrefs();
    EXPECT_EQ(Jq_PrefsGetCab("S", "K").GetInt("v"), 2);
}

} // namespace
