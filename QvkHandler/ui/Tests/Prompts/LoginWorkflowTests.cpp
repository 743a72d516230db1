// The settings' logins under the scripted user: a digital-ID file added with its password
// (openssl pkcs12 -export -legacy files of the engine tests), a locked file unlocked, a token
// login over a scripted conversation; three attempts at most, Cancel at once.  And the
// engine's interactive choice through the chooser dialog.
#include "EngineTestSupport.h"
#include "PromptTestSupport.h"

#include "QvkHandler/DigitalIDCollections.h"
#include "QvkHandler/CredConstraints.h"
#include "QvkHandler/LoginWorkflows.h"
#include "QvkHandler/WorkflowDialogs.h"
#include "QvkHandler/WorkflowDrivers.h"

#include "HostTestViewer.h"
#include "UiTexts.h"

#include <HxPKI/Providers/FileCredentialProvider.h>

using namespace enginetest;
using namespace QvkHandler;
namespace ui = tarv::host::ui;
using ui::ItemRef;

namespace {

// The scripted user's answers: a password typed and OK, or Cancel ("" below).
ui::Script Answers(const std::string& dialog, const std::vector<std::string>& answers) {
    // Builds one dialog per answer, since these logins open a new dialog for each attempt. As an
    // empty string means Cancel, an empty password cannot be scripted this way.
    ui::Script s;
    for (const std::string& a : answers) {
        s.Dialog(dialog);
        if (a.empty())
            s.Press(ItemRef::Cancel());
        else
            s.Type(ItemRef::Code("cpwd"), a).Press(ItemRef::Default());
    }
    return s;
}

// The answers must not be empty: the tests read answers[0] to tell a cancelled case from the
// others.
struct Case {
    const char* name;
    std::vector<std::string> answers;
    bool result;
    size_t dialogs;
};

class LoginWorkflows : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ResetToolkitSuites(); // the dialog toolkit's tables are this host's
        // An empty handler, so a failure of the scripted host does not end or fail a test by
        // itself; a test that cares reads ui::Failures().
        ui::FailureHandler() = [](const std::string&) {};
    }
    void TearDown() override {
        ui::FailureHandler() = nullptr;
        ResetToolkitSuites();
        EngineTest::TearDown();
    }
    // Counts over all events recorded so far, which is why callers take the number before a step
    // and subtract it afterwards.
    static size_t Opened(const std::string& label) {
        const std::string line = "dialog \"" + label + "\" opens";
        return static_cast<size_t>(std::count(ui::Events().begin(), ui::Events().end(), line));
    }
};

TEST_F(LoginWorkflows, ATokenLogsInWithinThreeAttempts) {
    const Case cases[] = {{"right", {"right"}, true, 1},
                          {"wrong then right", {"wrong", "right"}, true, 2},
                          {"three wrong", {"a", "b", "c", "right"}, false, 3},
                          {"cancel", {""}, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A token known by its name only: the dialog is titled with that name.
        const size_t before = Opened("Token One");
        ui::SetScript(Answers("Token One", c.answers));
        ScriptedLogin token(HxPKI::kNeedsPassword);
        EXPECT_EQ(QvkHandlerWorkflows_LoginCredential(token, "Token One"), c.result);
        EXPECT_EQ(Opened("Token One") - before, c.dialogs);
        // Each confirmed dialog passes on one password and Cancel passes none. In "three wrong"
        // three dialogs give three passwords, and the fourth answer, though right, is never used.
        EXPECT_EQ(static_cast<size_t>(token.passwords), c.answers[0].empty() ? 0u : c.dialogs);
    }
    // Needs no password, so the login succeeds at once and no script is set for it.
    ScriptedLogin own(HxPKI::kNeedsNoPassword);
    EXPECT_TRUE(QvkHandlerWorkflows_LoginCredential(own, "Token Two"));
}

TEST_F(LoginWorkflows, AFileIsAddedWithItsPasswordAndUnlockedLater) {
    auto& provider = HxCrypt::FileCredentialProvider::FindProvider(engine->Context());
    // Counts by walking the provider's files, so each call gives the present number.
    auto count = [&] {
        size_t n = 0;
        for (auto it = provider.FilesBegin(engine->Context()), end = provider.FilesEnd(engine->Context());
             !(it == end); ++it)
            ++n;
        return n;
    };
    const std::string path = ids.Path("stranger.p12");
    // The order matters: the cases that fail run first, while the file is still unknown, and the
    // last one leaves it added for the unlocking below.
    const Case cases[] = {{"cancel", {""}, false, 1},
                          {"three wrong", {"a", "b", "c", "stranger-pass"}, false, 3},
                          {"wrong then right", {"wrong", "stranger-pass"}, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = ui::Events().size(), files = count();
        ui::SetScript(Answers("stranger.p12", c.answers));
        EXPECT_EQ(SCCredPropHandler_AddDigitalID(path, *engine), c.result);
        // Only events from index 'before' onward are searched, so dialogs of earlier cases under
        // the same file name are not counted again.
        const size_t opened = static_cast<size_t>(
            std::count(ui::Events().begin() + static_cast<std::ptrdiff_t>(before), ui::Events().end(),
                       std::string("dialog \"stranger.p12\" opens")));
        EXPECT_EQ(opened, c.dialogs);
        // A cancelled or failed login must leave no file behind; only the successful case raises
        // the number by one.
        EXPECT_EQ(count(), files + (c.result ? 1 : 0));
    }

    // The file, locked again, unlocks with its password under its name.
    HxCrypt::ICredentialFile* added = nullptr;
    // Finds the added file by its path and keeps the address of the provider's own entry, so the
    // logout and unlocking below act on the file that was added.
    for (auto it = provider.FilesBegin(engine->Context()), end = provider.FilesEnd(engine->Context());
         !(it == end); ++it)
        if (HxUtil::EqualText(it->getAccessor()->GetPathText(), HxUtil::CText(path.c_str())))
            added = &*it;
    ASSERT_NE(added, nullptr);
    // Adding left the file open with its password, so it is locked first; otherwise the unlocking
    // would have nothing to ask.
    added->logout();
    ASSERT_FALSE(added->isLoggedIn());
    ui::SetScript(Answers("stranger.p12", {"wrong", "stranger-pass"}));
    EXPECT_TRUE(QvkHandlerWorkflows_UnlockCredentialFile(*added));
    EXPECT_TRUE(added->isLoggedIn());
    ui::SetScript(Answers("stranger.p12", {""}));
    // Locked once more after the successful unlocking, so that Cancel meets a file that really
    // needs its password.
    added->logout();
    EXPECT_FALSE(QvkHandlerWorkflows_UnlockCredentialFile(*added));
}

} // namespace

namespace {

// The interactive choice over two usable IDs opens the chooser dialog; the row the user
// picks is the choice, and Cancel chooses nothing.
TEST_F(LoginWorkflows, TheInteractiveChoiceAsksTheChooserDialog) {
    ASSERT_TRUE(AddFile("user"));
    ASSERT_TRUE(AddFile("stranger"));
    NewEngine(true);
    // Cleared before the install, so the assertion below proves that the install itself put the
    // chooser in force.
    SetCredentialChooser(nullptr);
    InstallWorkflowDialogs();
    ASSERT_NE(CredentialChooser(), nullptr);
    // This local name hides the fixture's ids, which the file test uses to build paths.
    DirectDigitalIDs ids(*engine, true);
    ui::SetScript(ui::Script()
                      .Dialog("Select a Digital ID")
                      .Select(ItemRef::Code("cred"), "Engine Stranger")
                      .Press(ItemRef::Default()));
    auto chosen = QvkHandlerWorkflows_ChooseOneCredential(
        ids, kUseSign, CCredConstraints(), QvkHandlerWorkflows_UIContextNoView(), true, "", "");
    ASSERT_TRUE(chosen) << ui::Failures().size();
    EXPECT_EQ(IDName(*chosen), "stranger");
    // A choice is remembered together with its use, here signing, and both calls that follow
    // depend on that.
    EXPECT_TRUE(engine->IsLastUsedCredential(*chosen, kUseSign));

    // Now the last used: taken without the dialog.
    const size_t events = ui::Events().size();
    chosen = QvkHandlerWorkflows_ChooseOneCredential(
        ids, kUseSign, CCredConstraints(), QvkHandlerWorkflows_UIContextNoView(), true, "", "");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(IDName(*chosen), "stranger");
    EXPECT_EQ(ui::Events().size(), events);

    // The ID was remembered for signing only, so a choice for encryption has to ask again, and
    // Cancel can be tested.
    ui::SetScript(ui::Script().Dialog("Select a Digital ID").Press(ItemRef::Cancel()));
    EXPECT_FALSE(QvkHandlerWorkflows_ChooseOneCredential(ids, kUseEncrypt, CCredConstraints(),
                                                         QvkHandlerWorkflows_UIContextNoView(),
                                                         true, "", ""));
    // Takes the dialog chooser out of the global setting, so it does not carry over to another
    // test.
    SetCredentialChooser(nullptr);
}

TEST_F(LoginWorkflows, AnAccountLogsInByItsStateWithinThreePasswords) {
    const Case cases[] = {{"right", {"right"}, true, 1},
                          {"wrong then right", {"wrong", "right"}, true, 2},
                          {"three wrong", {"a", "b", "c", "right"}, false, 3},
                          {"cancel", {""}, false, 1}};
    CUIContext context;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = Opened("Account Login");
        ui::SetScript(Answers("Account Login", c.answers));
        ScriptedLogin account(HxPKI::kNeedsPassword);
        // The counter only grows, so its value before the login is kept and compared with the one
        // after.
        const unsigned busy = tarv::host::view::BusyCursorStarts();
        const uint32_t state = QvkHandlerWorkflows_LoginAccount(&engine->Context(), account,
                                                                "Account Login", "Password:", context);
        // The result is a state and not a yes or no, so every outcome other than kLoggedIn counts
        // as a failed login here.
        EXPECT_EQ(state == HxPKI::kLoggedIn, c.result);
        EXPECT_EQ(Opened("Account Login") - before, c.dialogs);
        EXPECT_EQ(static_cast<size_t>(account.passwords), c.answers[0].empty() ? 0u : c.dialogs);
        // The busy cursor is expected at least once in each case, even when the user cancels and
        // no password is tried.
        EXPECT_GT(tarv::host::view::BusyCursorStarts(), busy);
    }
    // Logged in already (with or without an authorization): nothing asked, the state kept.
    for (uint32_t done : {HxPKI::kLoggedIn, HxPKI::kLoggedInAuthorized}) {
        const size_t events = ui::Events().size();
        ScriptedLogin account(done);
        // An account that is logged in already returns before anything is asked, so a null context
        // and empty texts are enough.
        EXPECT_EQ(QvkHandlerWorkflows_LoginAccount(nullptr, account, "", "", context), done);
        EXPECT_EQ(ui::Events().size(), events);
    }
    // States 5 and 6: the wizard and the dialog sequence, titled for authentication (the
    // recording drivers in place of the dialog layer's).
    SetLoginDriverMaker(nullptr);
    RecordingWorkflowDriver::ClearRuns();
    // With 0 as the answer of a driver's run, both the wizard and the dialog sequence must end as
    // logged in.
    RecordingWorkflowDriver::SetRunAnswer(0);
    for (uint32_t state : {HxPKI::kNeedsWizard, HxPKI::kNeedsDialogs}) {
        ScriptedLogin account(state);
        EXPECT_EQ(QvkHandlerWorkflows_LoginAccount(&engine->Context(), account, "", "", context),
                  HxPKI::kLoggedIn);
    }
    // Set before the assertions, so that a test that stops at one of them does not leave the
    // answer 0 to later tests.
    RecordingWorkflowDriver::SetRunAnswer(2);
    const auto& runs = RecordingWorkflowDriver::Runs();
    // One run for each of the two states, in the order of the loop: the wizard first, then the
    // dialog sequence.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].kind, "wizard");
    EXPECT_EQ(runs[1].kind, "dialogs");
    for (const auto& run : runs)
        EXPECT_EQ(run.title, uitext::Str("IDS_CDW_AUTHENTICATE_TITLE"));
    RecordingWorkflowDriver::ClearRuns();
}

// The change-password workflow: the new password once the current one is right; nothing after
// Cancel.
TEST_F(LoginWorkflows, ThePasswordChangeAnswersTheNewPasswordOrNothing) {
    // Only compares and shows no alert, so the scripts below need no answer to one.
    struct Current : PasswordPredicate {
        bool operator()(const CUIContext&, const CHxText& typed) const override {
            return ToUtf8(typed) == "old-secret";
        }
    } current;
    CUIContext context;
    // The script finds the dialog as "#20115" and not by the title "Change It" that the call
    // passes.
    ui::SetScript(ui::Script()
                      .Dialog("#20115")
                      .Type(ItemRef::Code("pold"), "old-secret")
                      .Type(ItemRef::Code("pnew"), "new-secret")
                      .Type(ItemRef::Code("pcon"), "new-secret")
                      .Press(ItemRef::Default()));
    osutil::SecretBytes fresh;
    ASSERT_TRUE(QvkHandlerWorkflows_ChangePassword(context, "Change It", current,
                                                   PasswordQualifier(), fresh));
    EXPECT_EQ(std::string(fresh.begin(), fresh.end()), "new-secret");
    ui::SetScript(ui::Script().Dialog("#20115").Press(ItemRef::Cancel()));
    // A separate buffer that starts empty, so the check after Cancel cannot be misled by the
    // password the first run handed back.
    osutil::SecretBytes kept;
    EXPECT_FALSE(QvkHandlerWorkflows_ChangePassword(context, "Change It", current,
                                                    PasswordQualifier(), kept));
    EXPECT_TRUE(kept.empty());
    EXPECT_TRUE(ui::Failures().empty());
}

} // namespace
