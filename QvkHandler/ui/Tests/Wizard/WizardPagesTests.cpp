// The wizard's pages under the scripted user, read from the pictures the user kept: the
// opening page's choices (roaming offered as finding is, the self-signed choice
// off by preference, the short reason once), an existing file found with its password after a
// wrong one, and the identity page's checks of e-mail addresses and names.
#include "WizardTestSupport.h"

#include "DialogTexts.h"
#include "WorkflowDrivers.h"

#include "CSubPluginPrefs.h"
#include "CHxPathName.h"
#include "CUtil.h"


#include <HxPKI/Discovery.h>
#include <HxUtil/Text.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>

using namespace enginetest;
using namespace sigtest;
using namespace wizardtest;
using ui::ItemRef;

namespace {

bool Disabled(const std::string& svg, const std::string& code) {
    return ItemIn(svg, code).find("data-disabled") != std::string::npos;
}
bool Shows(const std::string& svg, const std::string& code, const std::string& text) {
    return ItemIn(svg, code).find(text) != std::string::npos;
}

class WizardPages : public WizardTest {
protected:
    // The status of a discovery wizard run; found gets the IDs found.
    int32_t Run(ui::Script script, size_t* found = nullptr) {
        ui::SetScript(std::move(script));
        WizardWorkflowDriver driver(&engine->Context(), "IDS_CDW_WIZARD_TITLE");
        driver.put("USE_COMPACT_REASON", new HxUtil::CText(""));
        HxPKI::StartDiscoveryWorkflow(driver, true);
        const int32_t status = driver.run();
        auto results = driver.take<HxPKI::CredDiscoveryResults>(HxPKI::kCredDiscoveryResultsKey);
        if (found) *found = results ? results->size() : 0;
        return status;
    }
    static std::string Shot(size_t i) {
        return i < ui::Snapshots().size() ? ui::Snapshots()[i].svg : "";
    }
    // Through the opening and identity pages of a new self-signed ID to its file page, with
    // the file typed in "path".
    static ui::Script& ToNewFilePage(ui::Script& s, const std::string& file) {
        return s.Dialog("#20142")
            .Tick(ItemRef::Code("_ss_"))
            .Press(ItemRef::Code("wzNX"))
            .Type(ItemRef::Code("Name"), "Ann")
            .Type(ItemRef::Code("Emal"), "ann@example.com")
            .Press(ItemRef::Code("wzNX"))
            .Type(ItemRef::Code("path"), file);
    }
    static bool Alerted(const std::string& text) {
        for (const ui::AlertShown& a : ui::Alerts())
            if (a.message.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(WizardPages, TheOpeningPageOffersWhatTheProvidersAndPreferencesAllow) {
    const std::string compact = "Add a digital ID that you can use to sign";
    const std::string verbose = "A digital ID is needed to sign documents";
    // The roaming provider is registered: "roam" follows "slex" as "find" does.
    ui::Script s;
    s.Dialog("#20142")
        .Snapshot()
        .Tick(ItemRef::Code("_ss_"))
        .Snapshot()
        .Tick(ItemRef::Code("slex"))
        .Snapshot()
        .Press(ItemRef::Code("wzNX"))
        .Press(ItemRef::Code("wzBK"))
        .Snapshot()
        .Press(ItemRef::Code("wzCN"));
    EXPECT_EQ(Run(s), 2);
    EXPECT_EQ(Failures(), "");
    ASSERT_EQ(ui::Snapshots().size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Disabled(Shot(i), "roam"), Disabled(Shot(i), "find")) << i;
    EXPECT_FALSE(Disabled(Shot(0), "find"));
    EXPECT_TRUE(Disabled(Shot(1), "find")) << "the ways to an existing ID follow slex";
    EXPECT_TRUE(Disabled(Shot(1), "refr"));
    EXPECT_FALSE(Disabled(Shot(2), "find"));
    EXPECT_FALSE(Disabled(Shot(0), "_ss_"));
    // The short reason once; back on the page the long one.
    EXPECT_TRUE(Shows(Shot(0), "reas", compact)) << ItemIn(Shot(0), "reas");
    EXPECT_TRUE(Shows(Shot(3), "reas", verbose)) << ItemIn(Shot(3), "reas");

    // Self-signed IDs switched off by preference.
    {
        CQvkHandlerPrefs prefs;
        prefs.PutBool("RizOre:SelfSignCertGen", false);
        prefs.Commit(true);
    }
    ui::Script off;
    off.Dialog("#20142").Snapshot().Press(ItemRef::Code("wzCN"));
    EXPECT_EQ(Run(off), 2);
    ASSERT_EQ(ui::Snapshots().size(), 5u);
    EXPECT_TRUE(Disabled(Shot(4), "_ss_"));
}

// A context without providers, the roaming one among them: "roam" is shown disabled while
// "slex" is on and the refresh it enables is not ("_ss_" is disabled too: slex stays on).
TEST_F(WizardPages, WithoutTheRoamingProviderRoamStaysDisabled) {
    HxPKI::Context bare;
    ui::Script s;
    s.Dialog("#20142")
        .Snapshot()
        .Tick(ItemRef::Code("slex"))
        .Snapshot()
        .Tick(ItemRef::Code("refr"))
        .Snapshot()
        .Press(ItemRef::Code("wzCN"));
    ui::SetScript(std::move(s));
    WizardWorkflowDriver driver(&bare, "IDS_CDW_WIZARD_TITLE");
    HxPKI::StartDiscoveryWorkflow(driver, true);
    EXPECT_EQ(driver.run(), 2);
    EXPECT_EQ(Failures(), "");
    ASSERT_EQ(ui::Snapshots().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(Disabled(Shot(i), "roam")) << i;
        EXPECT_FALSE(ItemIn(Shot(i), "roam").empty()) << "the choice is shown";
    }
    EXPECT_FALSE(Disabled(Shot(2), "refr")) << "slex on enables the refresh";
    EXPECT_TRUE(Disabled(Shot(0), "_ss_"));
}

TEST_F(WizardPages, AnExistingFileOpensWithItsPasswordAfterAWrongOne) {
    ui::Script s;
    s.Dialog("#20142")
        .Press(ItemRef::Code("wzNX"))
        .Snapshot()
        .Type(ItemRef::Code("path"), ids.Path("user.p12"))
        .Type(ItemRef::Code("pwd_"), "not-the-password")
        .Press(ItemRef::Code("wzNX"))
        .Type(ItemRef::Code("pwd_"), "user-pass")
        .Press(ItemRef::Code("wzNX"))
        .Snapshot()
        .Press(ItemRef::Code("wzNX"));
    s.Alert("could not be opened");
    size_t found = 0;
    RecordCalls();
    EXPECT_EQ(Run(s, &found), 0) << Failures();
    EXPECT_EQ(SecretsSeen({"not-the-password", "user-pass"}), "");
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(found, 1u);
    EXPECT_TRUE(Alerted("could not be opened"));
    ASSERT_EQ(ui::Snapshots().size(), 2u);
    // The file location is the only one: its page follows the opening page at once.
    EXPECT_TRUE(Shows(Shot(0), "note", "Choose the digital ID file")) << Shot(0);
    EXPECT_NE(Shot(1).find("Engine Test User"), std::string::npos) << "the finish page lists it";
}

// The identity page: which e-mail addresses pass, and the name checks.
TEST_F(WizardPages, TheIdentityPageChecksAddressesAndNames) {
    struct Case {
        const char* what;
        std::string name, org, mail;
        std::vector<std::string> alerts; // in order; empty: the save page follows
        std::vector<int> buttons;        // the answers to the alerts, 1 without
    } cases[] = {
        {"three characters", "Ann", "", "a@b", {}, {}},
        {"no address", "Ann", "", "", {"The e-mail address is not valid."}, {1}},
        {"a dot before the at sign", "Ann", "", "ann.@example.com", {"not valid"}, {1}},
        {"a dot after the at sign", "Ann", "", "ann@.example.com", {"not valid"}, {1}},
        {"a plus", "Ann", "", "ann+x@example.com", {"E-mail address contains a character"}, {1}},
        {"no name", "", "", "ann@example.com", {"Please enter a name."}, {1}},
        {"an accented organisation: the question, then no, then the error", "Ann", "Caf\xC3\xA9",
         "a@b", {"Your identity", "The field Organization"}, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Script s;
        s.Dialog("#20142").Tick(ItemRef::Code("_ss_")).Press(ItemRef::Code("wzNX"));
        if (!c.name.empty()) s.Type(ItemRef::Code("Name"), c.name);
        if (!c.org.empty()) s.Type(ItemRef::Code("Org "), c.org);
        if (!c.mail.empty()) s.Type(ItemRef::Code("Emal"), c.mail);
        s.Press(ItemRef::Code("wzNX")).Snapshot().Press(ItemRef::Code("wzCN"));
        for (size_t i = 0; i < c.buttons.size(); ++i)
            s.Alert(i < c.alerts.size() ? c.alerts[i] : "").Button(c.buttons[i]);
        const size_t shots = ui::Snapshots().size(), alerts = ui::Alerts().size();
        EXPECT_EQ(Run(s), 2);
        EXPECT_EQ(Failures(), "");
        ASSERT_EQ(ui::Snapshots().size(), shots + 1);
        const std::string shot = Shot(shots);
        const bool saved = !ItemIn(shot, "pwd_").empty();
        EXPECT_EQ(saved, c.alerts.empty()) << "the save page follows only a passing page";
        ASSERT_EQ(ui::Alerts().size() - alerts, c.alerts.size());
    }
    // The suggested file name follows the common name, in the folder of the last file.
    {
        CQvkHandlerPrefs prefs;
        prefs.PutPathName("RizOre:ProfilePath", CHxPathName(Path("").c_str(), false));
        prefs.Commit(true);
    }
    ui::Script s;
    s.Dialog("#20142")
        .Tick(ItemRef::Code("_ss_"))
        .Press(ItemRef::Code("wzNX"))
        .Type(ItemRef::Code("Name"), "Ann. Lee/Co")
        .Type(ItemRef::Code("Emal"), "ann@example.com")
        .Press(ItemRef::Code("wzNX"))
        .Snapshot()
        .Press(ItemRef::Code("wzCN"));
    const size_t shots = ui::Snapshots().size();
    EXPECT_EQ(Run(s), 2);
    EXPECT_NE(ItemIn(Shot(shots), "path").find(Path("Ann_Lee_Co.p12")), std::string::npos)
        << ItemIn(Shot(shots), "path");
}

// A path typed by hand after Browse is the one used.
TEST_F(WizardPages, APathTypedAfterBrowseIsTheOneUsed) {
    ui::Script s;
    s.Dialog("#20142")
        .Press(ItemRef::Code("wzNX"))
        .Press(ItemRef::Code("brws"))
        .Snapshot()
        .Type(ItemRef::Code("path"), ids.Path("stranger.p12"))
        .Type(ItemRef::Code("pwd_"), "stranger-pass")
        .Press(ItemRef::Code("wzNX"))
        .Snapshot()
        .Press(ItemRef::Code("wzNX"));
    s.File("open").Choose(ids.Path("user.p12"));
    size_t found = 0;
    EXPECT_EQ(Run(s, &found), 0) << Failures();
    EXPECT_EQ(Failures(), "");
    ASSERT_EQ(ui::Snapshots().size(), 2u);
    EXPECT_NE(ItemIn(Shot(0), "path").find(ids.Path("user.p12")), std::string::npos)
        << "Browse put its choice in the field";
    EXPECT_NE(Shot(1).find("Engine Stranger"), std::string::npos) << "the typed file was opened";
    EXPECT_EQ(Shot(1).find("Engine Test User"), std::string::npos);
    ASSERT_FALSE(ui::FileDialogs().empty());
    EXPECT_FALSE(ui::FileDialogs().front().folder.empty()) << "Browse starts in a folder";
}

// Saving onto an existing file asks once for the path, also after a refused password.
TEST_F(WizardPages, OverwritingAFileIsAskedOnce) {
    const std::string file = Path("old.p12");
    WriteFile(file, "old bytes");
    ui::Script s;
    ToNewFilePage(s, file)
        .Type(ItemRef::Code("pwd_"), "secret-pass")
        .Type(ItemRef::Code("cpet"), "other-pass")
        .Press(ItemRef::Code("wzNX"))
        .Type(ItemRef::Code("pwd_"), "secret-pass")
        .Type(ItemRef::Code("cpet"), "secret-pass")
        .Press(ItemRef::Code("wzNX"));
    s.Alert("already exists").Button(1).Alert("do not match");
    EXPECT_EQ(Run(s), 0) << Failures();
    EXPECT_EQ(Failures(), "");
    size_t asked = 0;
    for (const ui::AlertShown& a : ui::Alerts())
        asked += a.message.find("already exists") != std::string::npos;
    EXPECT_EQ(asked, 1u);
    EXPECT_EQ(Shell("openssl pkcs12 -in " + Quote(file) +
                    " -legacy -passin pass:secret-pass -nokeys >/dev/null 2>&1")
                  .status,
              0)
        << "the file holds the new ID";
}

// An existing file that cannot be written is refused after the overwrite question, with an
// error that names it; the file stays as it was.
TEST_F(WizardPages, AReadOnlyFileIsRefusedByName) {
    const std::string file = Path("locked.p12");
    WriteFile(file, "old bytes");
    // Root writes through file modes: the file is made immutable instead.
    const bool root = geteuid() == 0;
    ASSERT_EQ(root ? Shell("chattr +i " + Quote(file) + " 2>&1").status : chmod(file.c_str(), 0444),
              0);
    ui::Script s;
    ToNewFilePage(s, file)
        .Type(ItemRef::Code("pwd_"), "secret-pass")
        .Type(ItemRef::Code("cpet"), "secret-pass")
        .Press(ItemRef::Code("wzNX"))
        .Press(ItemRef::Code("wzCN"));
    s.Alert("already exists").Button(1).Alert("read-only");
    const int32_t status = Run(s);
    if (root)
        Shell("chattr -i " + Quote(file));
    else
        chmod(file.c_str(), 0600);
    EXPECT_EQ(status, 2) << Failures();
    EXPECT_EQ(Failures(), "");
    bool named = false;
    for (const ui::AlertShown& a : ui::Alerts())
        named = named || (a.message.find("read-only") != std::string::npos &&
                          a.message.find("locked.p12") != std::string::npos);
    EXPECT_TRUE(named) << "the refusal names the file";
    EXPECT_EQ(ReadFile(file), "old bytes");
}

// The offer of the Unicode fields: asked once, re-armed by turning "asci" on and off; an
// accented name of the user's identity opens the page with them.
TEST_F(WizardPages, TheUnicodeQuestionIsAskedOnceUntilTheBoxIsTurnedOff) {
    ui::Script s;
    s.Dialog("#20142")
        .Tick(ItemRef::Code("_ss_"))
        .Press(ItemRef::Code("wzNX"))
        .Type(ItemRef::Code("Name"), "Ann")
        .Type(ItemRef::Code("Org "), "Caf\xC3\xA9")
        .Type(ItemRef::Code("Emal"), "ann@example.com")
        .Press(ItemRef::Code("wzNX"))
        .Press(ItemRef::Code("wzNX"))
        .Tick(ItemRef::Code("asci"))
        .Untick(ItemRef::Code("asci"))
        .Press(ItemRef::Code("wzNX"))
        .Press(ItemRef::Code("wzCN"));
    for (const char* a : {"Your identity", "The field Organization", "The field Organization",
                          "Your identity", "The field Organization"})
        s.Alert(a).Button(std::string(a) == "Your identity" ? 2 : 1);
    EXPECT_EQ(Run(s), 2);
    EXPECT_EQ(Failures(), "");
    std::vector<std::string> kinds;
    for (const ui::AlertShown& a : ui::Alerts())
        kinds.push_back(a.message.find("Your identity") == 0 ? "question" : "error");
    EXPECT_EQ(kinds, (std::vector<std::string>{"question", "error", "error", "question", "error"}));

    ASSERT_TRUE(CUtil::SetIdentity(1, qvkui::Utf8Text("Zo\xC3\xAB"), false));
    ui::Script accented;
    accented.Dialog("#20142")
        .Tick(ItemRef::Code("_ss_"))
        .Press(ItemRef::Code("wzNX"))
        .Snapshot()
        .Press(ItemRef::Code("wzNX"))
        .Press(ItemRef::Code("wzCN"));
    accented.Alert("Please enter a name.");
    const size_t shots = ui::Snapshots().size();
    EXPECT_EQ(Run(accented), 2);
    EXPECT_EQ(Failures(), "");
    const std::string shot = Shot(shots);
    EXPECT_NE(ItemIn(shot, "ascN").find("Zo\xC3\xAB"), std::string::npos) << ItemIn(shot, "ascN");
    EXPECT_EQ(ItemIn(shot, "Name").find("Zo"), std::string::npos);
    EXPECT_FALSE(ItemIn(shot, "Uhdr").empty()) << "the Unicode fields are shown";
}

// The top of the item's bounds in a picture; -1 when it is not drawn.
int TopIn(const std::string& svg, const std::string& code) {
    const std::string item = ItemIn(svg, code);
    const size_t at = item.find(" y=\"");
    return at == std::string::npos ? -1 : std::atoi(item.c_str() + at + 4);
}

// The Unicode headers have a row of their own: turned off, the box gives the row up and the
// fields below move up; turned on, they move back.  The wizard's buttons stay.
TEST_F(WizardPages, TheUnicodeHeadersGiveUpTheirRowWhenTurnedOff) {
    ui::SetLayoutCheck(true);
    ui::Script s;
    s.Dialog("#20142")
        .Tick(ItemRef::Code("_ss_"))
        .Press(ItemRef::Code("wzNX"))
        .Snapshot()
        .Tick(ItemRef::Code("asci"))
        .Snapshot()
        .Untick(ItemRef::Code("asci"))
        .Snapshot()
        .Press(ItemRef::Code("wzCN"));
    const size_t shots = ui::Snapshots().size();
    EXPECT_EQ(Run(s), 2);
    ui::SetLayoutCheck(false);
    EXPECT_EQ(Failures(), "");
    ASSERT_EQ(ui::Snapshots().size(), shots + 3);
    const std::string off = Shot(shots), on = Shot(shots + 1), again = Shot(shots + 2);
    EXPECT_TRUE(ItemIn(off, "Ahdr").empty());
    ASSERT_FALSE(ItemIn(on, "Ahdr").empty());
    EXPECT_GE(TopIn(on, "Name"), TopIn(on, "Ahdr") + 16);
    EXPECT_EQ(TopIn(off, "Name"), TopIn(on, "Ahdr"));
    EXPECT_EQ(TopIn(again, "Name"), TopIn(off, "Name"));
    for (const char* frame : {"wzNX", "wzCN"}) {
        EXPECT_EQ(TopIn(on, frame), TopIn(off, frame)) << frame;
        EXPECT_EQ(TopIn(again, frame), TopIn(off, frame)) << frame;
    }
}

// With "RizOre:ProfilePath" empty (as a fresh profile has it, and as a stored empty path) and
// an empty "path", Browse starts in the host's default folder: the profile's security folder.
TEST_F(WizardPages, AnEmptyProfilePathStartsBrowseInTheHostsFolder) {
    const char* home = std::getenv("TARVIX_HOME");
    ASSERT_NE(home, nullptr);
    const std::string expected = std::string(home) + "/User/Security";
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "a stored empty path" : "no path stored");
        if (stored) {
            CQvkHandlerPrefs prefs;
            prefs.PutPathName("RizOre:ProfilePath", CHxPathName());
            prefs.Commit(true);
        }
        ui::Script s;
        s.Dialog("#20142").Press(ItemRef::Code("wzNX")).Press(ItemRef::Code("brws")).Press(
            ItemRef::Code("wzCN"));
        s.File("open").CancelFile();
        const size_t before = ui::FileDialogs().size();
        EXPECT_EQ(Run(s), 2);
        EXPECT_EQ(Failures(), "");
        ASSERT_EQ(ui::FileDialogs().size(), before + 1);
        std::string folder = ui::FileDialogs().back().folder;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        EXPECT_EQ(folder, expected);
    }
}

// The identity page's Validate first empties the step's specification: a refused page leaves
// it empty (whatever it held before), and a later accepted one writes every key again.
TEST_F(WizardPages, ARefusedIdentityPageLeavesTheSpecificationEmpty) {
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "refused, then accepted" : "refused");
        WizardWorkflowDriver driver(&engine->Context(), "IDS_CDW_WIZARD_TITLE");
        auto* old = new HxUtil::CCab;
        HxUtil::CCab rdn;
        rdn.PutText("cn", HxUtil::CText("Old Name"));
        old->PutCab("oRDN", rdn);
        old->PutInt("certspec:keysize", 2048);
        driver.put(HxPKI::kCertSpecKey, new HxPKI::CertSpecHolder(old));
        auto step = std::make_unique<HxPKI::CollectSelfSignedAttributesStep>();
        HxPKI::CollectSelfSignedAttributesStep* attributes = step.get();
        HxUtil::AppendStep(driver, std::move(step));
        ui::Script s;
        auto& page = s.Dialog("#20142")
                         .Type(ItemRef::Code("Name"), "")
                         .Type(ItemRef::Code("Emal"), "ann@example.com")
                         .Press(ItemRef::Code("wzNX"));
        if (accept)
            page.Type(ItemRef::Code("Name"), "Ann").Press(ItemRef::Code("wzNX"));
        else
            page.Press(ItemRef::Code("wzCN"));
        s.Alert("Please enter a name.");
        ui::SetScript(std::move(s));
        EXPECT_EQ(driver.run(), accept ? 0 : 2);
        EXPECT_EQ(Failures(), "");
        if (!accept) {
            ASSERT_NE(attributes->GetCertSpec(), nullptr);
            EXPECT_EQ(attributes->GetCertSpec()->NumKeys(), 0u);
            continue;
        }
        auto* held = dynamic_cast<HxPKI::CertSpecHolder*>(driver.find(HxPKI::kCertSpecKey));
        ASSERT_TRUE(held && held->get());
        const HxUtil::CCab& spec = *held->get();
        for (const char* key : {"oRDN", "certspec:keysize", "certspec:signing", "certspec:encrypt"})
            EXPECT_TRUE(spec.KnownKey(key)) << key;
        EXPECT_STREQ(HxUtil::ToString(spec.GetCab("oRDN").GetText("cn")).c_str(), "Ann");
    }
}

} // namespace
