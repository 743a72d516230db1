// Lists in the host's preferences: numbered lists, sets merged by import state, policy lists
// over an in-memory policy store, and enumerations.
#include "MemorySecPolicyStore.h"
#include "SettingsTestSupport.h"

#include "RizOre/Settings/CabArrays.h"
#include "RizOre/Settings/CabSecuritySettings.h"
#include "RizOre/Settings/SettingsError.h"
#include "RizOre/Settings/SettingsSections.h"

#include "HostFrame.h"
#include "StringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace settingstest;

// A list item with a name: the server entries' shape.
class CabServer : public IKvtServerSettings, public CabSetting {
public:
    explicit CabServer(const std::string& key) : CabSetting(key) {
        settings::AddCabMember(*this, "Name", "Name", *this);
        settings::AddCabMember(*this, "URL", "URL", *this);
    }
};
using ServerSet = CabTypedSetSetting<CabServer, IKvtServerSettings>;

// A password policy with the members the policy list reads.
class CabPolicy : public ISecurityPolicyPassword, public CabSetting {
public:
    explicit CabPolicy(const std::string& key) : CabSetting(key) {
        settings::AddCabMember(*this, "Name", "SP_Name", *this);
        settings::AddCabMember(*this, "Handler", "SP_Handler", *this);
        settings::AddCabMember(*this, "Fav", "Fav", *this);
        settings::AddCabMember(*this, "Desc", "SP_Desc", *this);
    }
};
using PolicyList = CabSecurityPolicyArray<CabPolicy, ISecurityPolicyPassword>;

std::string Text(IContainerSetting* c, const char* member) {
    return U8(c->getMember(member)->toText());
}

class CabLists : public SettingsTest {
protected:
    // A parent cabinet whose "Servers" holds {key: name}, each entry with a URL.
    static CHxCab Stored(std::vector<std::pair<std::string, std::string>> entries) {
        CHxCab parent, list;
        list.EnsureCab();
        for (auto& [key, name] : entries) {
            CHxCab e;
            e.PutText("Name", T(name).Text());
            e.PutText("URL", T("old:" + name).Text());
            list.PutCab(key.c_str(), e.Handover());
        }
        parent.PutCab("Servers", list.Handover());
        return parent;
    }
    // key=name:url of every stored entry, in the cabinet's order.
    static std::vector<std::string> Listed(const CHxCab& parent) {
        std::vector<std::string> out;
        CHxCab list = parent.GetCab("Servers");
        for (int32_t i = 0; i < list.NumKeys(); ++i) {
            const char* k = list.GetKeyAt(i);
            CHxCab e = list.GetCab(k);
            // Borrowed texts: the stored entries keep them.
            CHxText name = e.GetText("Name"), url = e.GetText("URL");
            out.push_back(std::string(k) + "=" + U8(name) + ":" + U8(url));
        }
        return out;
    }
    static void Add(ServerSet& set, const char* name, uint32_t state, const char* url = nullptr) {
        auto* s = static_cast<IKvtServerSettings*>(set.appendNew());
        dynamic_cast<TextSetting*>(s->getMember("Name"))->setValue(T(name));
        if (url) dynamic_cast<TextSetting*>(s->getMember("URL"))->setValue(T(url));
        s->state = state;
    }
};

TEST_F(CabLists, NumberedListsLeaveNoGapsAndKeepAStoredListWhenNothingIsSet) {
    CHxCab parent;
    CabTypedArraySetting<CabStringSetting, StringSetting> list("Reasons");
    for (const char* s : {"first", static_cast<const char*>(nullptr), "third"}) {
        auto* e = static_cast<StringSetting*>(list.appendNew());
        if (s) e->setValue(s);
    }
    list.save(parent, {});
    CHxCab stored = parent.GetCab("Reasons");
    ASSERT_EQ(stored.NumKeys(), 2);
    EXPECT_STREQ(stored.GetString("0"), "first");
    EXPECT_STREQ(stored.GetString("1"), "third");
    CabTypedArraySetting<CabStringSetting, StringSetting> back("Reasons");
    back.load(parent);
    back.load(parent); // loading twice gives every element twice
    ASSERT_EQ(back.count(), 4u);
    EXPECT_EQ(static_cast<StringSetting*>(back.at(1))->getValue(), "third");
    CabTypedArraySetting<CabStringSetting, StringSetting> unset("Reasons");
    unset.appendNew();
    unset.save(parent, {});
    CHxCab kept = parent.GetCab("Reasons");
    EXPECT_EQ(kept.NumKeys(), 2);
}

struct SetCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> stored;
    std::vector<std::pair<std::string, uint32_t>> items; // name, state
    std::vector<std::string> after;
};

TEST_F(CabLists, SetsMergeByImportState) {
    const SetCase cases[] = {
        {"delete the last", {{"0", "A"}, {"1", "B"}}, {{"B", 4}}, {"0=A:old:A"}},
        {"delete the first renumbers", {{"0", "A"}, {"1", "B"}}, {{"A", 4}}, {"0=B:old:B"}},
        {"replace keeps the key", {{"0", "A"}, {"1", "B"}}, {{"A", 2}}, {"1=B:old:B", "0=A:new"}},
        {"add of a stored one keeps it", {{"0", "A"}, {"1", "B"}}, {{"A", 1}},
         {"0=A:old:A", "1=B:old:B"}},
        {"add of a new one", {{"0", "A"}, {"1", "B"}}, {{"Z", 1}},
         {"0=A:old:A", "1=B:old:B", "2=Z:new"}},
        {"delete of nothing", {{"0", "A"}}, {{"Q", 4}}, {"0=A:old:A"}},
        {"non-decimal keys stay", {{"x", "A"}, {"y", "B"}}, {{"A", 4}, {"N", 1}},
         {"y=B:old:B", "1=N:new"}},
        {"deleting every entry empties the list", {{"0", "A"}}, {{"A", 4}}, {}},
        {"three keys, the middle deleted", {{"0", "A"}, {"1", "B"}, {"2", "C"}}, {{"B", 4}},
         {"0=A:old:A", "1=C:old:C"}},
        {"a taken count key is not lost", {{"1", "A"}}, {{"N", 1}},
         {"1=A:old:A", "0=N:new"}},
    };
    for (const SetCase& c : cases) {
        CHxCab parent = Stored(c.stored);
        ServerSet set("Servers", "Name", "Name");
        for (auto& [name, state] : c.items)
            Add(set, name.c_str(), state, "new");
        set.save(parent, {});
        EXPECT_EQ(Listed(parent), c.after) << c.what;
        EXPECT_EQ(parent.GetType("Servers"), 8) << c.what;
    }
}

// A stored list keeps its place among its parent's keys; a new one goes last.
TEST_F(CabLists, ASetIsMergedWhereItIsStored) {
    CHxCab parent = Stored({{"0", "A"}});
    parent.PutInt("After", 1);
    ServerSet set("Servers", "Name", "Name");
    Add(set, "Z", 1, "new");
    set.save(parent, {});
    ASSERT_EQ(parent.NumKeys(), 2);
    EXPECT_STREQ(parent.GetKeyAt(0), "Servers");
    EXPECT_STREQ(parent.GetKeyAt(1), "After");
    EXPECT_EQ(Listed(parent), (std::vector<std::string>{"0=A:old:A", "1=Z:new"}));

    CHxCab other;
    other.PutInt("Before", 1);
    ServerSet fresh("Servers", "Name", "Name");
    Add(fresh, "Y", 1, "new");
    fresh.save(other, {});
    ASSERT_EQ(other.NumKeys(), 2);
    EXPECT_STREQ(other.GetKeyAt(1), "Servers");
    EXPECT_EQ(Listed(other), (std::vector<std::string>{"0=Y:new"}));
}

// A long list (past the host's key index) merged with every action: each name ends once with
// the right URL, the keys are "0" to n - 1 again, the untouched entries keep their order, and a
// new load finds every entry under its key.
TEST_F(CabLists, ALongSetMergesEveryEntry) {
    constexpr int kStored = 600, kNew = 150;
    std::vector<std::pair<std::string, std::string>> stored;
    for (int i = 0; i < kStored; ++i) stored.emplace_back(std::to_string(i), "S" + std::to_string(i));
    CHxCab parent = Stored(stored);
    ServerSet set("Servers", "Name", "Name");
    std::map<std::string, std::string> want; // name: URL
    for (int i = 0; i < kStored; ++i) {
        const std::string name = "S" + std::to_string(i);
        switch (i % 3) {
        case 0: Add(set, name.c_str(), 4, "new"); break;
        case 1: Add(set, name.c_str(), 2, ("new:" + name).c_str()); want[name] = "new:" + name; break;
        default: Add(set, name.c_str(), 1, "ignored"); want[name] = "old:" + name; break;
        }
        if (i < kNew) {
            const std::string added = "N" + std::to_string(i);
            Add(set, added.c_str(), 1, ("new:" + added).c_str());
            want[added] = "new:" + added;
        }
    }
    set.save(parent, {});
    std::map<std::string, std::string> got;
    std::set<std::string> keys;
    std::vector<int> untouched;
    for (const std::string& line : Listed(parent)) {
        const size_t eq = line.find('='), colon = line.find(':');
        const std::string key = line.substr(0, eq), name = line.substr(eq + 1, colon - eq - 1);
        EXPECT_TRUE(got.emplace(name, line.substr(colon + 1)).second) << "twice: " << name;
        keys.insert(key);
        if (name[0] == 'S' && std::stoi(name.substr(1)) % 3 == 2)
            untouched.push_back(std::stoi(key) * 10000 + std::stoi(name.substr(1)));
    }
    EXPECT_EQ(got, want);
    ASSERT_EQ(keys.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(keys.count(std::to_string(i)), 1u) << i;
    std::sort(untouched.begin(), untouched.end());
    for (size_t i = 1; i < untouched.size(); ++i)
        EXPECT_LT(untouched[i - 1] % 10000, untouched[i] % 10000) << "order lost at " << i;

    ServerSet back("Servers", "Name", "Name");
    back.load(parent);
    ASSERT_EQ(back.count(), want.size());
    for (size_t i = 0; i < back.count(); ++i) {
        auto* e = static_cast<IContainerSetting*>(back.at(i));
        EXPECT_EQ(want[Text(e, "Name")], Text(e, "URL")) << dynamic_cast<CabKey*>(back.at(i))->key;
    }
}

TEST_F(CabLists, KeysAreRenamedInPlace) {
    CHxCab cab;
    cab.PutInt("a", 1);
    cab.PutInt("b", 2);
    cab.PutInt("c", 3);
    cab.RenameKey("b", "z");
    EXPECT_STREQ(cab.GetKeyAt(1), "z");
    EXPECT_EQ(cab.GetInt("z", 0), 2);
    for (auto [from, to] : {std::pair{"missing", "y"}, std::pair{"a", "c"}}) {
        try {
            cab.RenameKey(from, to);
            ADD_FAILURE() << from << " to " << to;
        } catch (const asraise_error& e) {
            EXPECT_EQ(e.Code(), kTarvCabErrParameter);
        }
    }
    EXPECT_EQ(cab.NumKeys(), 3);
}

TEST_F(CabLists, SetLoadKeepsStoredKeyNames) {
    CHxCab parent = Stored({{"x", "A"}, {"7", "B"}});
    ServerSet set("Servers", "Name", "Name");
    set.load(parent);
    ASSERT_EQ(set.count(), 2u);
    EXPECT_EQ(dynamic_cast<CabKey*>(set.at(0))->key, "x");
    EXPECT_EQ(Text(static_cast<IContainerSetting*>(set.at(1)), "Name"), "B");
}

class PolicyLists : public CabLists {
protected:
    void SetUp() override {
        CabLists::SetUp();
        old = SetSecPolicyStore(&store);
        standard = HostAtom("Standard");
        Seed();
    }
    // The store holds the one policy "P" (id SP1) of the standard handler.
    void Seed() {
        store.policies.clear();
        store.made = 0;
        CHxCab kept;
        kept.PutText("SP_Name", T("P").Text());
        kept.PutAtom("SP_Handler", standard);
        kept.PutInt("SP_Category", 2);
        kept.PutText("SP_Desc", T("stored").Text());
        store.SecPolicy_CreatePolicy(kept, nullptr);
        store.calls.clear();
    }
    void TearDown() override {
        SetSecPolicyStore(old);
        CabLists::TearDown();
    }
    void Add(PolicyList& list, const char* name, uint32_t state, int fav = -1) {
        auto* p = static_cast<IContainerSetting*>(list.appendNew());
        dynamic_cast<TextSetting*>(p->getMember("Name"))->setValue(T(name));
        dynamic_cast<HxAtomSetting*>(p->getMember("Handler"))->setValue(standard);
        dynamic_cast<TextSetting*>(p->getMember("Desc"))->setValue(T("imported"));
        if (fav >= 0) dynamic_cast<BoolSetting*>(p->getMember("Fav"))->setValue(fav);
        p->state = state;
    }
    MemorySecPolicyStore store;
    ISecPolicyStore* old = nullptr;
    TarvAtom standard = kTarvNullAtom;
};

TEST_F(PolicyLists, ImportStatesDecideWhatTheStoreDoes) {
    struct Case {
        uint32_t state;
        std::vector<std::string> calls;
        const char* desc; // of the policy "P" afterwards, "" when gone
    } cases[] = {
        {1, {}, "stored"},
        {2, {"delete SP1", "create SP2"}, "imported"},
        {4, {"delete SP1"}, ""},
    };
    for (const Case& c : cases) {
        Seed();
        PolicyList list("PasswordPolicies", standard, 2);
        Add(list, "P", c.state);
        CHxCab parent = CHxCab::Adopt(nullptr);
        list.save(parent, {});
        EXPECT_EQ(store.calls, c.calls) << c.state;
        std::string id;
        const bool exists = store.SecPolicy_NameExists(standard, T("P"), &id);
        EXPECT_EQ(exists, *c.desc != 0) << c.state;
        for (auto& p : store.policies)
            if (p.id == id) {
                EXPECT_EQ(U8(p.data.GetText("SP_Desc")), c.desc);
                EXPECT_EQ(p.data.GetInt("SP_Category", 0), 2);
                if (c.state == 2) {
                    EXPECT_TRUE(p.data.HasKey("SP_ModifiedDate"));
                }
            }
    }
}

TEST_F(PolicyLists, AFailingPolicyDoesNotStopTheOthersAndIsNamed) {
    PolicyList list("PasswordPolicies", standard, 2);
    Add(list, "refused", 1);
    Add(list, "fresh", 1, 1);
    list.appendNew(); // unset: never reaches the store
    CHxCab parent = CHxCab::Adopt(nullptr);
    try {
        list.save(parent, {});
        FAIL() << "no error";
    } catch (const SettingsSaveError& e) {
        EXPECT_NE(std::string(e.what()).find("\"refused\""), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("fresh"), std::string::npos);
    }
    EXPECT_EQ(store.calls, (std::vector<std::string>{"create SP2", "favorite SP2 1"}));
    PolicyList loaded("PasswordPolicies", standard, 2);
    loaded.load(parent);
    ASSERT_EQ(loaded.count(), 2u);
    EXPECT_EQ(Text(static_cast<IContainerSetting*>(loaded.at(1)), "Name"), "fresh");
}

class Enums : public SettingsTest {};

// An enumeration whose tokens have letters, for the exact comparison of tokens.
class LetteredEnum : public EnumSetting<ReqRevCheck> {
public:
    LetteredEnum() { table = settings::MakeEnumTable({{0, "IDS_No", "Off"}, {1, "IDS_Yes", "On"}}); }
};

TEST_F(Enums, TokensCompareExactly) {
    for (const char* token : {"on", "ON", "On ", " On", "Onn"}) {
        LetteredEnum e;
        e.parseValue(token);
        EXPECT_FALSE(e.isSet()) << token;
    }
    LetteredEnum on;
    on.parseValue("On");
    EXPECT_EQ(on.getValue(), 1);
}

TEST_F(Enums, TablesTokensAndNumbers) {
    ChangePermissionsEnumSetting changes;
    struct TokenCase {
        const char* token;
        bool sets;
        int32_t value;
    } tokens[] = {{"4", true, 24}, {"5", true, 16}, {"0", true, 0}, {" 1", false, 0},
                  {"01", false, 0}, {"6", false, 0}, {"", false, 0}};
    for (const TokenCase& t : tokens) {
        ChangePermissionsEnumSetting e;
        e.parseValue(t.token);
        EXPECT_EQ(e.isSet(), t.sets) << t.token;
        if (t.sets) {
            EXPECT_EQ(e.getValue(), t.value) << t.token;
        }
    }
    changes.setValue(24);
    EXPECT_EQ(changes.token(), "4");
    changes.setValue(16);
    EXPECT_EQ(changes.token(), "5");

    CHxCab cab;
    CabEnumSetting<ChangePermissionsEnumSetting> stored("Changes");
    stored.setValue(16);
    stored.save(cab, {});
    EXPECT_EQ(cab.GetInt("Changes", 0), 16);
    CabEnumSetting<TSHashEnumSetting> hash("Hash");
    cab.PutInt("Hash", 7);
    hash.load(cab);
    EXPECT_FALSE(hash.isSet());
    cab.PutInt("Hash", 2);
    hash.load(cab);
    ASSERT_TRUE(hash.isSet());
    EXPECT_EQ(U8(hash.toText()),
              U8(CHxText(uint16_t(StringTableNumber("IDS_ServerConnectionTimeStampHashNameSHA256")))));
    CabEnumSetting<TSHashEnumSetting> unset("Hash");
    unset.save(cab, {});
    EXPECT_EQ(cab.GetInt("Hash", 0), 2);
    CabEnumSetting<UseRegProviderEnumSetting> nine("P");
    cab.PutInt("P", 9);
    nine.load(cab);
    EXPECT_FALSE(nine.isSet());

    TimeForValidationEnumSetting time, unsetTime;
    time.setValue(5);
    EXPECT_EQ(U8(time.toText()), U8(CHxText(uint16_t(582))));
    EXPECT_EQ(time.token(), "");
    time.setValue(1);
    time.assignFrom(unsetTime);
    EXPECT_EQ(time.getValue(), 1);
}

} // namespace
