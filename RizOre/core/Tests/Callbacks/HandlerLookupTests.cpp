// Finding and choosing registered security handlers: names and aliases under both naming
// keys, the newest registration first, directory handlers in list order, and the choice for
// an operation by the caller's choice, the stored preference, the only capable handler or the
// list the user picks from (remembered only when asked).
#include "RizOre/Callbacks/CSignCallbacks.h"
#include "RizOre/Callbacks/ChooseSecurityHandler.h"
#include "RizOre/State/SigLayerState.h"

#include "SigTestSupport.h"

#include "SecurityHandler.h"
#include "SecurityHandlerLookup.h"

#include "CQelObj.h"

#include <cstring>
#include <map>
#include <set>

namespace {

// Name queries come with a null engine, so each record has procedures of its own: slot N reads
// the table's entry N.
struct Entry {
    std::map<std::string, std::string> names; // naming key -> name
    std::set<std::string> supports;
    bool directories = false;
};
Entry gEntries[4];

template <int N> TarvAtom NameOf(void*, const char* key) {
    auto it = gEntries[N].names.find(key);
    return it == gEntries[N].names.end() ? kTarvNullAtom : QelAtom(it->second.c_str());
}
template <int N> TarvBool32 Supports(void*, const char* op, TarvBool32 def) {
    return gEntries[N].supports.count(op) ? 1 : def;
}
extern "C" int32_t NoInt(void*, const char*, int32_t def) {
    return def;
}
extern "C" const char* NoText(void*, const char*, int32_t) {
    return nullptr;
}
extern "C" int32_t NoOp() {
    return 0;
}

struct Prefs : ISigLayerPrefs, ISigLayerPrefsWriter {
    std::map<std::string, TarvAtom> atoms;
    std::map<std::string, bool> bools;
    int commits = 0;
    bool GetInt(const char*, int32_t*) override { return false; }
    bool GetBool(const char* k, bool* v) override {
        auto it = bools.find(k);
        if (it == bools.end()) return false;
        *v = it->second;
        return true;
    }
    bool GetAtom(const char* k, TarvAtom* v) override {
        auto it = atoms.find(k);
        if (it == atoms.end()) return false;
        *v = it->second;
        return true;
    }
    void PutAtom(const char* k, TarvAtom v) override { atoms[k] = v; }
    void Commit() override { ++commits; }
};

struct Dialog : IHandlerChoiceDialog {
    int32_t answer = 0;
    bool remember = false;
    int shown = 0;
    std::string text;
    std::vector<TarvSecurityHandlerRec*> listed;
    int32_t Choose(const std::string& t, const std::vector<TarvSecurityHandlerRec*>& h,
                   bool& r) override {
        ++shown;
        text = t;
        listed = h;
        r = remember;
        return answer;
    }
};

class HandlerLookup : public sigtest::SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        ResetSecurityHandlerState();
        for (auto& e : gEntries)
            e = Entry{};
    }
    void TearDown() override {
        SetSigLayerPrefs(nullptr);
        SetHandlerChoiceDialog(nullptr);
        ResetSecurityHandlerState();
        SigTest::TearDown();
    }
    template <int N> TarvSecurityHandlerRec& Make() {
        TarvSecurityHandlerRec& r = recs_[N];
        r = TarvSecurityHandlerRec{};
        r.size = sizeof r;
        r.engine = &gEntries[N];
        auto cb = [](auto f) { return reinterpret_cast<TarvCallback>(f); };
        r.getBoolProperty = cb(&Supports<N>);
        r.getAtomProperty = cb(&NameOf<N>);
        r.getInt32Property = cb(&NoInt);
        r.getTextProperty = cb(&NoText);
        r.selectCredential = r.performOperation = r.isOperationAvailable = cb(&NoOp);
        if (gEntries[N].directories) r.directory[0] = cb(&NoOp);
        EXPECT_TRUE(RegisterSecurityHandler(1, &r));
        return r;
    }
    static TarvAtom A(const char* name) { return QelAtom(name); }
    TarvSecurityHandlerRec recs_[4];
};

TEST_F(HandlerLookup, ByNameAndAliasTheNewestRegistrationFirst) {
    gEntries[0].names = {{"TelvorHandlerName", "Same"}, {"RizOreHandlerName", "R0"}};
    gEntries[1].names = {{"TelvorHandlerName", "Same"}, {"TelvorHandlerAlias", "Nick"}};
    gEntries[2].names = {{"RizOreHandlerAlias", "RAlias"}, {"OtherKey", "Other"}};
    auto& r0 = Make<0>();
    auto& r1 = Make<1>();
    auto& r2 = Make<2>();
    struct Case {
        const char* name;
        const char* key;
        TarvSecurityHandlerRec* found;
    } cases[] = {
        {"Same", "TelvorHandlerName", &r1},  // both match: the one registered last
        {"Nick", "TelvorHandlerName", &r1},  // by the alias of the key
        {"Nick", "TelvorHandlerAlias", &r1}, // the alias key itself
        {"R0", "RizOreHandlerName", &r0},
        {"RAlias", "RizOreHandlerName", &r2}, // alias of the other pair
        {"RAlias", "TelvorHandlerName", nullptr},
        {"Other", "OtherKey", &r2},           // a key without alias
        {"R0", "TelvorHandlerName", nullptr}, // a name under another key
        {"Nobody", "TelvorHandlerName", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.key);
        EXPECT_EQ(FindSecurityHandler(A(c.name), c.key), c.found);
    }
    // "No name" is never a name, though a record without an alias answers 0xFFFF for it.
    EXPECT_EQ(FindSecurityHandler(kTarvNullAtom, "TelvorHandlerName"), nullptr);
    EXPECT_EQ(NextSecurityHandler(nullptr), &r2);
    EXPECT_EQ(NextSecurityHandler(&r2), &r1);
    EXPECT_EQ(NextSecurityHandler(&r1), &r0);
    EXPECT_EQ(NextSecurityHandler(&r0), nullptr);
}

TEST_F(HandlerLookup, RecordsWithoutANameQueryAreNeverFoundAndDirectoriesComeInListOrder) {
    gEntries[0].directories = true;
    gEntries[2].directories = true;
    gEntries[1].names = {{"TelvorHandlerName", "B"}};
    auto& r0 = Make<0>();
    auto& r1 = Make<1>();
    auto& r2 = Make<2>();
    std::vector<TarvSecurityHandlerRec*> dirs{&r1}; // appended to what is there
    ListDirectoryHandlers(dirs);
    EXPECT_EQ(dirs, (std::vector<TarvSecurityHandlerRec*>{&r1, &r2, &r0}));
    r1.getAtomProperty = nullptr;
    EXPECT_EQ(FindSecurityHandler(A("B"), "TelvorHandlerName"), nullptr);
    EXPECT_EQ(SecurityHandlerName(&r1, "TelvorHandlerName"), kTarvNullAtom);
    r1.getBoolProperty = nullptr;
    EXPECT_FALSE(SecurityHandlerSupports(&r1, "signFDF"));
}

TEST_F(HandlerLookup, ChoosingAHandler) {
    Prefs prefs;
    Dialog dialog;
    gEntries[0].names = {{"RizOreHandlerName", "First"}};
    gEntries[1].names = {{"RizOreHandlerName", "Second"}};
    gEntries[2].names = {{"RizOreHandlerName", "Third"}};
    gEntries[0].supports = {"signFDF"};
    auto& r0 = Make<0>();
    auto& r1 = Make<1>();
    auto& r2 = Make<2>();
    SetHandlerChoiceDialog(&dialog);

    // One capable handler, no preference: it, even when the caller named another one, and even
    // without the global state.
    EXPECT_EQ(ChooseSecurityHandler("signFDF", nullptr, "", true, "always", A("Second"),
                                    "RizOreHandlerName"),
              &r0);
    SetSigLayerPrefs(&prefs);
    EXPECT_EQ(ChooseSecurityHandler("signFDF", nullptr, "", true, "always", A("Second"),
                                    "RizOreHandlerName"),
              &r0);
    EXPECT_EQ(
        ChooseSecurityHandler("validateFDF", nullptr, "", true, nullptr, kTarvNullAtom, nullptr),
        nullptr);
    EXPECT_EQ(dialog.shown, 0);

    // Two capable, no preference, not interactive: none, and no dialog.
    gEntries[2].supports = {"signFDF"};
    EXPECT_EQ(ChooseSecurityHandler("signFDF", nullptr, "", false, nullptr, kTarvNullAtom, nullptr),
              nullptr);
    EXPECT_EQ(dialog.shown, 0);

    // The caller's choice when it is capable and "always" is not set; skipped when it is.
    EXPECT_EQ(ChooseSecurityHandler("signFDF", nullptr, "", false, "always", A("First"),
                                    "RizOreHandlerName"),
              &r0);
    prefs.bools["always"] = true;
    EXPECT_EQ(ChooseSecurityHandler("signFDF", nullptr, "", false, "always", A("First"),
                                    "RizOreHandlerName"),
              nullptr);

    // The stored preference, under the preference key or else the operation's name.
    prefs.atoms["signFDF"] = A("Third");
    EXPECT_EQ(ChooseSecurityHandler("signFDF", nullptr, "", false, nullptr, kTarvNullAtom, nullptr),
              &r2);
    prefs.atoms["pk"] = A("First");
    EXPECT_EQ(ChooseSecurityHandler("signFDF", "pk", "", false, nullptr, kTarvNullAtom, nullptr),
              &r0);
    // A stored handler that cannot do the operation is passed over.
    prefs.atoms["pk"] = A("Second");
    EXPECT_EQ(ChooseSecurityHandler("signFDF", "pk", "", false, nullptr, kTarvNullAtom, nullptr),
              nullptr);

    // The dialog lists the capable handlers in list order; without "remember" nothing is kept.
    dialog.answer = 1;
    EXPECT_EQ(ChooseSecurityHandler("signFDF", "pk", "", true, nullptr, kTarvNullAtom, nullptr),
              &r0);
    EXPECT_EQ(dialog.listed, (std::vector<TarvSecurityHandlerRec*>{&r2, &r0}));
    EXPECT_EQ(dialog.text, "signFDF");
    EXPECT_EQ(prefs.atoms["pk"], A("Second"));
    EXPECT_EQ(prefs.commits, 0);
    // Remembered: stored under the preference key and committed.
    dialog.remember = true;
    dialog.answer = 0;
    EXPECT_EQ(
        ChooseSecurityHandler("signFDF", "pk", "Pick one", true, nullptr, kTarvNullAtom, nullptr),
        &r2);
    EXPECT_EQ(dialog.text, "Pick one");
    EXPECT_EQ(prefs.atoms["pk"], A("Third"));
    EXPECT_EQ(prefs.commits, 1);
    // Cancelled: none.
    prefs.atoms["pk"] = A("Second");
    dialog.answer = -1;
    EXPECT_EQ(ChooseSecurityHandler("signFDF", "pk", "", true, nullptr, kTarvNullAtom, nullptr),
              nullptr);
    (void)r1;
}

TEST_F(HandlerLookup, CanSignAsksTheHandlersPropertiesWithoutAnEngine) {
    gEntries[0].names = {{"TelvorHandlerName", "Signer"}};
    gEntries[0].supports = {"signVisible"};
    gEntries[1].names = {{"TelvorHandlerName", "Author"}};
    gEntries[1].supports = {"signAuthor"};
    Make<0>();
    Make<1>();
    const struct {
        const char* name;
        int32_t kind;
        TarvBool32 answer;
    } rows[] = {
        {"Signer", 1, 1}, {"Signer", 0, 0}, {"Author", 0, 1}, {"Author", 1, 0},
        {"Nobody", 2, 1}, // kind 2 is always possible
        {"Nobody", 0, 0}, {"Nobody", 1, 0}, {"Signer", 3, 0}, {"Signer", -1, 0},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.kind));
        EXPECT_EQ(CSign_CanSign(A(r.name), r.kind), r.answer);
    }
    EXPECT_EQ(CSign_CanSign(kTarvNullAtom, 2), 1);
}

} // namespace
