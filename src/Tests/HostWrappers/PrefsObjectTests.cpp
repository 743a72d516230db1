// Preference objects (CPrefsCab and the sub-plug-ins' classes) over the stand-in host's store.
#include "CHxCab.h"
#include "CPrefsCab.h"
#include "CSubPluginPrefs.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "HostTestRecords.h"
#include "PrefsTestSupport.h"
#include "ValidationTimePolicy.h"

#include <TarvPrefsHFT.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using tarv::host::Host;

// Writes settings through preference objects and checks them both through the same objects and in
// the host's store. A preference name is split into a cabinet name and a key, and the cabinet is
// kept under the object's section. Stored fetches that cabinet without going through the object
// under test, Take frees a text that was handed to the test, and Reads and Writes count the host
// calls made on the way. The last tests cover failing host calls, a second process and the policy
// read from two settings.
class PrefsObjects : public prefstest::ProfileTest {
protected:
    // The cabinet the store holds under (section, name), as a new wrapper.
    static CHxCab Stored(const char* section, const char* name) {
        // The wrapper owns the cabinet it adopts. For a cabinet that does not exist it holds null,
        // which the check before the first write relies on.
        return CHxCab::Adopt(TarvEntry<TarvPrefsView::GetPrefsCabProc>(
            gTarvViewHFT.hft, TarvPrefsView::kGetPrefsCab)(section, name));
    }
    // An owning copy of a text the caller was given, which is destroyed.
    static CHxText Take(TarvText text) {
        // The copy has to come before the destroy call because it reads the original. After the
        // return the argument is a dead handle.
        CHxText copy(text);
        HostEntry<TarvHxText::DestroyProc>(gHxExtraHFT, TarvHxText::kDestroy)(text);
        return copy;
    }
    // Compare differences rather than totals: Stored goes through the same host entry and raises
    // this count too.
    static uint64_t Reads() {
        return Host::Get().CallCount("TarvView", TarvPrefsView::kGetPrefsCab);
    }
    // A change to one key sets its whole cabinet again, so it counts as one call.
    static uint64_t Writes() {
        return Host::Get().CallCount("TarvViewUserInterface", TarvPrefsUI::kSetPrefsCab);
    }
};

TEST_F(PrefsObjects, NamesChooseTheCabinetAndTheKey) {
    // The first colon alone splits the name: "HostedServices:Meeting:URL" gives the key
    // "Meeting:URL" with its colon kept. A name without a colon belongs to "Main", and a trailing
    // colon leaves an empty key.
    const struct {
        const char* name;
        const char* cabinet;
        const char* key;
    } cases[] = {{"RizOre:RandomSeed", "RizOre", "RandomSeed"},
                 {"LastSearchPath", "Main", "LastSearchPath"},
                 {"HostedServices:Meeting:URL", "HostedServices", "Meeting:URL"},
                 {"Empty:", "Empty", ""}};
    for (auto& c : cases) {
        std::string cabinet, key;
        CPrefsCab::SplitPrefName(c.name, cabinet, key);
        EXPECT_EQ(cabinet, c.cabinet) << c.name;
        EXPECT_EQ(key, c.key) << c.name;
    }
    CPrefsCab lockDown("FeatureLockdown");
    lockDown.PutInt("HostedServices:Meeting:URL", 3);
    // Read from the store and not through lockDown, so that a wrong split cannot be hidden by the
    // same split on the way back.
    EXPECT_EQ(Stored("FeatureLockdown", "HostedServices").GetInt("Meeting:URL", 0), 3);
    CPrefsCab security("Security");
    security.PutInt("LastSearchPath", 4);
    EXPECT_EQ(Stored("Security", "Main").GetInt("LastSearchPath", 0), 4);
}

TEST_F(PrefsObjects, AMissingCabinetReadsAsEmptyAndAWriteCreatesIt) {
    CPrefsCab prefs("Security");
    uint64_t reads = Reads();
    EXPECT_FALSE(prefs.GetBool("Rmx:OnePageWatermark", false));
    EXPECT_EQ(Reads(), reads + 1);
    // The one read asks for the section and the cabinet; the key is looked up afterwards in what
    // comes back.
    EXPECT_EQ(Host::Get().CallsTo("TarvView", TarvPrefsView::kGetPrefsCab).back(),
              "(\"Security\", \"Rmx\")");
    // No "RizOre" cabinet exists yet, so the write below has to create it.
    EXPECT_EQ(Stored("Security", "RizOre").Cab(), nullptr);
    prefs.PutInt("RizOre:RandomSeed", 5);
    CHxCab rizore = Stored("Security", "RizOre");
    EXPECT_EQ(rizore.NumKeys(), 1);
    EXPECT_EQ(rizore.GetInt("RandomSeed", 0), 5);
    EXPECT_EQ(prefs.GetInt("RizOre:RandomSeed", 0), 5);
    // The cabinet exists by now but lacks this key, so the caller's default still comes back.
    EXPECT_EQ(prefs.GetInt("RizOre:MaxClockSkew", 65), 65);
}

// Compound keys the settings store keeps as nested cabinets ("HxPKI" > "HxPKI" > "Verify" >
// "ReqRevCheck") read through the one name; an entry stored under the compound key itself wins.
TEST_F(PrefsObjects, CompoundKeysReadThroughNestedCabinets) {
    CPrefsCab prefs("Security");
    // A cabinet "HxPKI" > "Verify" holding the flags, and an integer "Flat" beside "Verify".
    auto nested = [] {
        CHxCab verify, inner;
        verify.PutInt("ReqRevCheck", 0);
        verify.PutBool("ReqSigPropVerification", true);
        // Handover gives the cabinet to inner, so verify no longer owns it when the lambda ends.
        inner.PutCab("Verify", verify.Handover());
        inner.PutInt("Flat", 1);
        return inner;
    };
    CHxCab inner = nested();
    // The name splits into the cabinet "HxPKI" and the key "HxPKI", so the same word names two
    // levels of the store.
    prefs.PutCab("HxPKI:HxPKI", inner);
    CPrefsCab lockDown("FeatureLockdown");
    lockDown.PutInt("HostedServices:Meeting:URL", 3);
    // The default 2 is stored nowhere here, so a 2 means that nothing was found, and the stored 0
    // can be told from a missing entry. In the first case the cabinet is "HxPKI" and the rest,
    // "HxPKI:Verify:ReqRevCheck", is no key as it stands, so it is followed through "HxPKI" and
    // "Verify" down to the 0.
    const struct {
        const CPrefsCab& prefs;
        const char* name;
        int32_t expected;
    } cases[] = {
        {prefs, "HxPKI:HxPKI:Verify:ReqRevCheck", 0},
        {prefs, "HxPKI:HxPKI:Sign:ReqRevCheck", 2},     // no "Sign" cabinet: the default
        {prefs, "HxPKI:HxPKI:Flat:ReqRevCheck", 2},     // "Flat" is no cabinet
        {prefs, "HxPKI:HxPKI:Verify:", 2},              // no entry name
        {prefs, "HxPKI:Verify:ReqRevCheck", 2},         // nested one level too high
        {lockDown, "HostedServices:Meeting:URL", 3},    // the key as it stands
        {lockDown, "HostedServices:Meeting:Other", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.prefs.GetInt(c.name, 2), c.expected) << c.name;
    EXPECT_TRUE(prefs.GetBool("HxPKI:HxPKI:Verify:ReqSigPropVerification", false));

    CHxCab sub = nested();
    prefs.PutCab("Shadow:HxPKI", sub);
    // Both forms now exist under "Shadow": the nested entry holds 0 and this one holds 1, so the
    // value read shows which is looked up first.
    prefs.PutInt("Shadow:HxPKI:Verify:ReqRevCheck", 1);
    // Writing does not follow the nesting. The key is stored with its colons, straight in the
    // "Shadow" cabinet.
    EXPECT_EQ(Stored("Security", "Shadow").GetInt("HxPKI:Verify:ReqRevCheck", 2), 1);
    EXPECT_EQ(prefs.GetInt("Shadow:HxPKI:Verify:ReqRevCheck", 2), 1);
}

TEST_F(PrefsObjects, ValuesOfEveryKind) {
    CQvkHandlerPrefs prefs;
    prefs.PutBool("QvkHandler:ShowAllChains", true);
    prefs.PutAtom("RizOre:SignFormat", HostAtom("orvq.pkcs7.detached"));
    const uint8_t bytes[] = {9, 8, 7};
    prefs.PutBinary("SecurityConsole:Category", HxUtil::CConstMem(bytes, 3));
    CHxCab list;
    list.PutText(0, CHxText("http://tss.example/", TextEncoding::PDFText).Text());
    prefs.PutCab("QvkHandler:TimeStampServers", list.Handover());
    prefs.PutText("RizOre:Location", CHxText("Zurich", TextEncoding::PDFText).Text());

    EXPECT_TRUE(prefs.GetBool("QvkHandler:ShowAllChains", false));
    EXPECT_EQ(prefs.GetAtom("RizOre:SignFormat", kTarvNullAtom), HostAtom("orvq.pkcs7.detached"));
    EXPECT_EQ(prefs.GetBinary("SecurityConsole:Category").Size(), 3u);
    // A missing binary reads as a block of size 0, while a missing cabinet or text below reads as
    // null.
    EXPECT_EQ(prefs.GetBinary("SecurityConsole:None").Size(), 0u);
    // The cabinet returned belongs to the caller, hence the adoption; the list inside counts one
    // text, the one put at index 0.
    CHxCab servers = CHxCab::Adopt(prefs.GetCab("QvkHandler:TimeStampServers"));
    std::vector<CHxText> urls;
    EXPECT_EQ(servers.GetTextList(urls), 1);
    EXPECT_EQ(prefs.GetCab("QvkHandler:None"), nullptr);
    EXPECT_EQ(prefs.LockDown().Section(), std::string("FeatureLockdown"));

    TarvText location = nullptr;
    {
        CRizOrePrefs other; // the same section
        // The text belongs to the caller, so it stays valid after the block ends and has to be
        // freed, which Take does.
        location = other.GetText("RizOre:Location");
    }
    CHxText kept = Take(location); // outlives the object that read it
    EXPECT_EQ(kept.Compare(CHxText("Zurich", TextEncoding::PDFText)), 0);
    EXPECT_EQ(prefs.GetText("RizOre:None"), nullptr);

    uint64_t writes = Writes();
    prefs.PutText("RizOre:Location",
                  CHxText("", TextEncoding::PDFText).Text()); // an empty text removes the key
    EXPECT_EQ(Writes(), writes + 1);
    EXPECT_FALSE(Stored("Security", "RizOre").HasKey("Location"));
}

TEST_F(PrefsObjects, NullNamesTouchNothing) {
    CPrefsCab prefs("Security");
    // Both counts are taken before the first call and compared after the last, so neither the
    // getters nor the setters between them may reach the store.
    uint64_t reads = Reads(), writes = Writes();
    EXPECT_TRUE(prefs.GetBool(nullptr, true));
    EXPECT_EQ(prefs.GetInt(nullptr, 3), 3);
    EXPECT_EQ(prefs.GetText(nullptr), nullptr);
    prefs.PutInt(nullptr, 1);
    // Counted before the cabinet is made, so an equal count at the end shows that PutCab destroyed
    // the cabinet although it had no name to store it under.
    size_t cabs = tarv::host::cab::LiveCabs();
    CHxCab given;
    TarvCab handed = given.Handover();
    prefs.PutCab(nullptr, handed); // given away all the same
    EXPECT_EQ(tarv::host::cab::LiveCabs(), cabs);
    EXPECT_EQ(Reads(), reads);
    EXPECT_EQ(Writes(), writes);
}

TEST_F(PrefsObjects, HostErrorsNameThePreferenceStep) {
    CPrefsCab prefs("Security");
    Host::Get().FailEntry("TarvView", TarvPrefsView::kGetPrefsCab, 0x40000444);
    try {
        prefs.GetInt("RizOre:APIndex", -1);
        // Without this line a call that does not throw would let the test pass.
        FAIL() << "no throw";
    } catch (const asraise_error& e) {
        // The host's code comes through unchanged. The file and line name the failing step and are
        // checked as well, so changing either in CPrefsCab breaks this test.
        EXPECT_EQ(e.Code(), 0x40000444u);
        EXPECT_STREQ(e.File(), "CPrefsCab");
        EXPECT_EQ(e.Line(), 768);
    }
    // Reads have to work again, or PutInt would fail while fetching the cabinet and never reach
    // the write that is set to fail.
    Host::Get().Find("TarvView")->State(TarvPrefsView::kGetPrefsCab).failCode.reset();
    Host::Get().FailEntry("TarvViewUserInterface", TarvPrefsUI::kSetPrefsCab, 0x40000445);
    size_t cabs = tarv::host::cab::LiveCabs();
    EXPECT_THROW(prefs.PutInt("RizOre:APIndex", 1), asraise_error);
    EXPECT_EQ(tarv::host::cab::LiveCabs(), cabs); // the cabinet read was destroyed
}

// A setting committed by one process is read by the next.
TEST_F(PrefsObjects, SettingsReachTheNextProcess) {
    // After the fork the child works on its own copy of the memory, so its settings can reach the
    // parent only through what is stored outside the process.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        tarv::testing::BootHost();
        CHostedServicesPrefs prefs;
        prefs.PutText("Meeting:URL",
                      CHxText("https://meet.example/", TextEncoding::PDFText).Text());
        prefs.PutBool("ProtectPDF:UseEnvelope", false);
        prefs.Commit(true);
        // Put after the commit, so it is lost when the child ends. The last check of the test
        // relies on that.
        prefs.PutInt("Uncommitted:Value", 1);
        // Leaves at once, without running in the child the exit handlers and test teardown that
        // belong to the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent's host was started before the child committed, so it has to start again to see
    // the new settings.
    Restart();
    CHostedServicesPrefs prefs;
    EXPECT_EQ(Take(prefs.GetText("Meeting:URL"))
                  .Compare(CHxText("https://meet.example/", TextEncoding::PDFText)),
              0);
    // The default is the opposite of the stored value, so a lost setting would show.
    EXPECT_FALSE(prefs.GetBool("ProtectPDF:UseEnvelope", true));
    EXPECT_EQ(prefs.GetInt("Uncommitted:Value", 0), 0);
}

} // namespace

// The validation-time policy read from the handler's preferences: each setting, the stored
// validation data (the time it holds) turned off, and nothing stored at all.
TEST_F(PrefsObjects, TheValidationTimePolicyFollowsItsTwoPreferences) {
    // The five flags are the expected answers, in the order of the checks below. A missing setting
    // acts like 2. Setting 1 answers yes both to the time-stamp's time and to letting the
    // verification choose, while 7 answers yes to the second alone. Stored data is used unless the
    // setting is 0 or the ignore flag is on.
    const struct {
        const char* what;
        int32_t setting; // -1: not stored (first only; the later cases overwrite it)
        bool ignoreStored;
        bool current, stated, timeStamp, chooses, stored;
    } cases[] = {
        {"nothing stored: the signing time", -1, false, false, true, false, false, true},
        {"the current time", 0, false, true, false, false, false, false},
        {"the time-stamp's time", 1, false, false, false, true, true, true},
        {"the signing time", 2, false, false, true, false, false, true},
        {"another value: the verification chooses", 7, false, false, false, false, true, true},
        {"the stored time turned off", 1, true, false, false, true, true, false},
        {"the stored time at the current time", 0, true, true, false, false, false, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        CQvkHandlerPrefs prefs;
        if (c.setting >= 0) prefs.PutInt(ValidationTimePolicy::kSettingKey, c.setting);
        // Written in each case, false included, so that a true from an earlier case does not carry
        // over.
        prefs.PutBool(ValidationTimePolicy::kIgnoreStoredKey, c.ignoreStored);
        const ValidationTimePolicy when = ValidationTimePolicy::Read(prefs);
        EXPECT_EQ(when.AtCurrentTime(), c.current);
        EXPECT_EQ(when.AtStatedTime(), c.stated);
        EXPECT_EQ(when.AtTimeStampTime(), c.timeStamp);
        EXPECT_EQ(when.VerificationChooses(), c.chooses);
        EXPECT_EQ(when.UsesStoredValidationData(), c.stored);
    }
}
