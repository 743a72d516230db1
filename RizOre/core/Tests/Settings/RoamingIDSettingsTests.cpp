// The roaming-ID sections: accounts merged by name into the list the roaming-credential code
// shares, their other keys kept, and the two forms of "AuthMechanisms".
#include "SectionTestSupport.h"

#include "RizOre/Settings/RoamingIDSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace settingstest;
// The section bit for roaming IDs, used for the import as well as for loading.
constexpr uint32_t kRoam = 0x40;

class RoamingIDSettings : public SectionTest {
protected:
    // Stored accounts "A", "B", "C" under "0", "1", "2" (or under names), each with a key of the
    // roaming-credential code.
    void StoreAccounts(const char* const keys[3]) {
        // Filled from the inside out, because Handover gives each inner cabinet away to the one
        // that holds it.
        CHxCab qvk, rcv2, accounts;
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i) {
            CHxCab account;
            account.PutText("FriendlyName", T(names[i]).Text());
            account.PutText("ServerURL", T(std::string("https://") + names[i] + ".old/").Text());
            // A key that the imported file does not mention; Accounts shows it as "+", which tells
            // whether a merge kept it.
            account.PutString("UserName", "kept");
            accounts.PutCab(keys[i], account.Handover());
        }
        rcv2.PutCab("Accounts", accounts.Handover());
        qvk.PutCab("RCV2", rcv2.Handover());
        PutSecurityPref("QvkHandler", qvk);
    }
    // A key as the roaming-credential code makes one: eight upper-case hexadecimal digits.
    static bool IsHexKey(const std::string& k) {
        return k.size() == 8 && k.find_first_not_of("0123456789ABCDEF") == std::string::npos;
    }
    // The stored accounts by key, a new account's key shown as "HEX".
    std::string Accounts() {
        CHxCab accounts = CopySubCab(PrefSub("QvkHandler", "RCV2"), "Accounts");
        // Sorted by key, so the expected text does not depend on the host's key order; "HEX" comes
        // after digits and before lower-case names.
        std::map<std::string, std::string> byKey;
        // A missing list is empty, so the loop does not run and the result is an empty string.
        for (int32_t i = 0; !accounts.IsEmpty() && i < accounts.NumKeys(); ++i) {
            const char* k = accounts.GetKeyAt(i);
            CHxCab a = CopySubCab(accounts, k);
            // A generated key cannot be predicted, so it is reduced to "HEX". Two new accounts
            // would fall together under it; the cases here add at most one.
            byKey[IsHexKey(k) ? "HEX" : k] = TextAt(a, "FriendlyName") + "@" +
                                              TextAt(a, "ServerURL") +
                                              (a.HasKey("UserName") ? "+" : "");
        }
        std::string out;
        for (auto& [k, v] : byKey)
            out += (out.empty() ? "" : " ") + k + "=" + v;
        return out;
    }
};

TEST_F(RoamingIDSettings, AccountsMergeByName) {
    const char* decimal[] = {"0", "1", "2"};
    const char* named[] = {"x", "y", "z"};
    // Action 1 leaves an existing name untouched and adds an unknown one under a generated key.
    // Action 2 replaces the URL but keeps the other keys. Action 3 removes the account: decimal
    // keys close the gap, so C moves from "2" to "1", while other keys stay as they are, so y and
    // z remain.
    const struct {
        const char* const* keys;
        const char* action;
        const char* name;
        const char* after;
    } cases[] = {
        {decimal, "1", "B", "0=A@https://A.old/+ 1=B@https://B.old/+ 2=C@https://C.old/+"},
        {decimal, "2", "B", "0=A@https://A.old/+ 1=B@https://new/ 2=C@https://C.old/+"},
        {decimal, "3", "B", "0=A@https://A.old/+ 1=C@https://C.old/+"},
        {decimal, "1", "D",
         "0=A@https://A.old/+ 1=B@https://B.old/+ 2=C@https://C.old/+ HEX=D@https://new/"},
        {named, "1", "D",
         "HEX=D@https://new/ x=A@https://A.old/+ y=B@https://B.old/+ z=C@https://C.old/+"},
        {named, "3", "A", "y=B@https://B.old/+ z=C@https://C.old/+"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.name + " over " + c.keys[0]);
        // Stores the three accounts afresh, so a case does not build on what the one before added
        // or removed.
        StoreAccounts(c.keys);
        ASSERT_TRUE(Import(File(std::string("<RoamingIDs><Accounts><Account><ImportAction>") +
                                c.action + "</ImportAction><Name>" + c.name +
                                "</Name><URL>https://new/</URL></Account></Accounts></RoamingIDs>"),
                           kRoam));
        EXPECT_EQ(Accounts(), c.after);
    }
}

TEST_F(RoamingIDSettings, AuthMechanismsAsTheChoiceOrTheList) {
    // One preference key holds either an integer (the choice) or a cabinet (the list of names), so
    // in each row exactly one of the two members loads. The rows share their preferences and their
    // order matters: the last one finds the list that the second stored.
    const struct {
        const char* general;
        const char* stored;
        bool choiceLoads, listLoads;
    } cases[] = {
        {"<AuthMechanisms><UseRegisteredProviders>2</UseRegisteredProviders></AuthMechanisms>",
         "int 2", true, false},
        {"<AuthMechanisms><UseRegisteredProviders>1</UseRegisteredProviders><Providers>"
         "<Provider>Tqrv-QnA</Provider></Providers></AuthMechanisms>",
         "cab 1", false, true},
        // No names: what was stored stays.
        {"<Kerberos>HTTP@k.example</Kerberos><AuthMechanisms><Providers/></AuthMechanisms>",
         "cab 1", false, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.general);
        ASSERT_TRUE(Import(File(std::string("<RoamingIDs><General>") + c.general +
                                "</General></RoamingIDs>"), kRoam));
        EXPECT_EQ(Describe("HxPKI", "SPIs/AuthMechanisms"), c.stored);
        Jq_PrefsRelease();
        // A new object, so isSet tells what was read from the preferences and not what the import
        // had in memory.
        CabSecuritySettings loaded(kRoam);
        loaded.loadFromPreferences();
        EXPECT_EQ(loaded.getRoamingIDsGeneral()->getUseRegProvider()->isSet(), c.choiceLoads);
        EXPECT_EQ(loaded.getRoamingIDsGeneral()->getProviders()->isSet(), c.listLoads);
    }
    // Comes from the last row: the Kerberos name has its own place and is saved even though that
    // row's provider list is empty.
    EXPECT_EQ(Describe("HxPKI", "Kerberos_AuthMechanism/ServiceName"), "string HTTP@k.example");
}

} // namespace
