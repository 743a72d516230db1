// The engine's password prompt answered through the password dialog, over a PKCS#12 file made
// by openssl: at most three dialogs, the trouble note from the second on, Cancel ends at once;
// and the prompt put in force for the handler's engines and taken away at its shut-down.
#include "PromptTestSupport.h"

#include "QvkHandler/AuthenticateDlg.h"
#include "QvkHandler/AuthenticatePrompt.h"
#include "QvkHandler/CertViewer.h"
#include "QvkHandler/Engine.h"
#include "QvkHandler/EngineGlobal.h"

#include "HandlerRecords.h"
#include "Jq_PrefsImpl.h"
#include "QvkHandlerEngine.h"

#include <optional>
#include <stdexcept>

using namespace prompttest;
using ui::ItemRef;

namespace {

// The password the PKCS#12 file is made with, so a script that types it logs in and other text
// counts as a failed attempt.
constexpr const char* kRight = "right-pass";

// Gives each test a new openssl-made file holding one ID, an engine that lists that ID, and the
// password prompt already in force.
class EnginePrompt : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        ResetHandlerRecords();
        p12 = Path("id.p12");
        // The two parts of this subject are what the tests look for in the dialog's 'Name' field,
        // so a change here has to be made there too.
        ASSERT_EQ(MakeP12("id", "/O=Prompt Tests/CN=Prompt Tester", "Prompt Tester", kRight), "");
        engine = std::make_unique<CQvkHandlerEngineImpl>(1);
        // Adding the file takes its right password. LockedID() later puts the ID back into the
        // state where a login has to ask.
        ASSERT_TRUE(QvkHandler::AddDigitalIDFile(p12, osutil::SecretBytes(std::string(kRight))));
        // The global setting keeps the address of a fixture member, so it must be cleared before
        // the fixture goes away.
        QvkHandler::SetPrompt(&prompt);
    }
    void TearDown() override {
        // Cleared first, so that nothing in the rest of the tear-down can reach a prompt that is
        // about to be destroyed with the fixture.
        QvkHandler::SetPrompt(nullptr);
        engine.reset();
        QvkHandler::ShutdownProviders();
        QvkHandler::ForgetDigitalIDFiles();
        Jq_PrefsRelease();
        PromptTest::TearDown();
    }
    // The file's ID, needing its password again.
    HxPKI::Credential LockedID() {
        std::vector<HxPKI::Credential> ids = engine->DigitalIDs();
        EXPECT_EQ(ids.size(), 1u);
        // EXPECT_EQ does not end the function, so at(0) is used: an empty list throws here instead
        // of being read out of range.
        HxPKI::Credential id = ids.at(0);
        // The state is kept by the object behind the returned handle. The test of the record's
        // login drops the handle and still expects the ID to ask for its password.
        id.Object().PrepareLogin(true);
        return id;
    }

    std::string p12;
    std::unique_ptr<CQvkHandlerEngineImpl> engine;
    QvkHandler::AuthenticatePrompt prompt;
};

// One run of the prompt. More answers than dialogs are scripted on purpose, and what is left over
// shows that the prompt stopped in time.
struct Attempts {
    const char* what;
    std::vector<std::optional<std::string>> answers; // nothing: Cancel
    size_t shown;                                    // dialogs the user saw
    bool loggedIn;
};

TEST_F(EnginePrompt, AtMostThreeDialogsWithTheTroubleNoteAfterAFailure) {
    const Attempts cases[] = {
        {"three wrong, a right one offered", {"a", "b", "c", kRight}, 3, false},
        {"wrong, then right", {"wrong", kRight}, 2, true},
        {"right at once", {kRight}, 1, true},
        {"cancel at once", {std::nullopt, kRight}, 1, false},
        {"wrong, then cancel", {"wrong", std::nullopt, kRight}, 2, false},
    };
    const std::string trouble = BundleString("IDS_CredAuthTrouble");
    // The element must be taken by reference: the comparison of &c with the array below finds the
    // first case by its address, and a copy would never match.
    for (const Attempts& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case uses the state SetUp() left. Each later one starts anew, because the
        // dialog and snapshot counts below are exact and must not include an earlier case.
        if (&c != cases) Fresh();
        ui::Script script;
        for (const std::optional<std::string>& answer : c.answers) {
            // The snapshot is taken before anything is typed and once per dialog, so snapshot i
            // shows dialog i + 1 as it opened.
            script.Dialog("Log In").Snapshot();
            // A missing value means Cancel, which keeps it distinct from a typed empty password.
            if (answer)
                script.Type(ItemRef::Code("cpwd"), *answer).Press(ItemRef::Default());
            else
                script.Press(ItemRef::Cancel());
        }
        ui::SetScript(script);
        HxPKI::Credential id = LockedID();
        const uint32_t state = engine->PromptForPassword(id, "Log in to sign.");

        EXPECT_EQ(Opened("Log In"), c.shown);
        // The subtraction is unsigned, so a case must never list fewer answers than dialogs. Three
        // wrong passwords and a right one are four answers for three dialogs, which leaves one
        // unused.
        EXPECT_EQ(ui::UnusedAnswers().size(), c.answers.size() - c.shown)
            << "no dialog beyond the last attempt";
        EXPECT_EQ(Failures(), "");
        // More than one state counts as logged in, so the check is an upper bound and relies on
        // the numeric order of the state values.
        if (c.loggedIn)
            EXPECT_LE(state, static_cast<uint32_t>(HxPKI::kLoggedInAuthorized));
        else
            EXPECT_EQ(state, static_cast<uint32_t>(HxPKI::kNeedsPassword));
        // Stops the test on a wrong count, since the loop below indexes the snapshots up to
        // c.shown.
        ASSERT_EQ(ui::Snapshots().size(), c.shown);
        for (size_t i = 0; i < c.shown; ++i) {
            SCOPED_TRACE("dialog " + std::to_string(i + 1));
            const std::string& svg = ui::Snapshots()[i].svg;
            // The engine's question carries the ID: its subject is shown, 'Show' is offered.
            const std::string name = ShownText(svg, "Name");
            EXPECT_NE(name.find("cn=Prompt Tester"), std::string::npos) << name;
            EXPECT_NE(name.find("o=Prompt Tests"), std::string::npos) << name;
            EXPECT_FALSE(Disabled(svg, "Show"));
            // For "wrong, then right" the first dialog shows the caller's own text and the second
            // shows the trouble note in its place.
            EXPECT_EQ(ShownText(svg, "Note"), i == 0 ? "Log in to sign." : trouble);
        }
    }
}

// Built for the ID itself: its certificate's subject in 'Name', and 'Show' opens the viewer on
// that certificate without closing the dialog.
TEST_F(EnginePrompt, ForTheIDTheNameIsItsSubjectAndShowOpensTheViewer) {
    // Drops certificates recorded earlier, so the count of one below belongs to this test's press
    // of 'Show'.
    ForgetShownCertificates();
    // Answers are grouped by dialog, not by time: the viewer opens in the middle of the login
    // dialog, yet its answers come after. The snapshot follows 'Show', so it also proves that the
    // login dialog is still there.
    ui::SetScript(ui::Script()
                      .Dialog("Log In")
                      .Press(ItemRef::Code("Show"))
                      .Snapshot()
                      .Type(ItemRef::Code("cpwd"), kRight)
                      .Press(ItemRef::Default())
                      .Dialog("Certificate Viewer")
                      .Press(ItemRef::Id(2)));
    // Declared outside the block so that the typed password outlives the dialog that hands it
    // back.
    osutil::SecretBytes password;
    {
        CAuthenticateDlg dialog(LockedID(), "", "");
        ASSERT_TRUE(dialog.DoModal(password)) << Failures();
    }
    EXPECT_EQ(password.View(), kRight);
    ASSERT_EQ(ShownCertificates().size(), 1u);
    const std::string name = ShownText(ui::Snapshots().at(0).svg, "Name");
    // The field must show exactly the text recorded for the viewer's certificate; the two searches
    // below then tie that text to the subject given to openssl.
    EXPECT_EQ(name, ShownCertificates()[0]);
    EXPECT_NE(name.find("Prompt Tester"), std::string::npos) << name;
    EXPECT_NE(name.find("Prompt Tests"), std::string::npos) << name;
    EXPECT_FALSE(Disabled(ui::Snapshots()[0].svg, "Show"));
    EXPECT_EQ(Failures(), "");

    // A viewer that fails leaves the dialog open: the report is shown, the user goes on.
    Fresh();
    // The exception starts inside the handling of the 'Show' button and must not get out of
    // DoModal(), or the Cancel scripted next would never be pressed.
    SetCertViewer([](const CUIContext&, const HxCrypt::CCert&) { throw std::runtime_error("x"); });
    ui::SetScript(ui::Script()
                      .Dialog("Log In")
                      .Press(ItemRef::Code("Show"))
                      .Press(ItemRef::Cancel())
                      .Alert("CRtkAuthenticate")
                      .Button(1));
    bool ended;
    {
        CAuthenticateDlg again(LockedID(), "", "");
        ended = again.DoModal(password);
    }
    // Takes the throwing viewer out again before the checks, so it cannot reach a later test.
    SetCertViewer(nullptr);
    EXPECT_FALSE(ended);
    EXPECT_EQ(ui::Alerts().size(), 1u) << "the failure is reported once";
    EXPECT_EQ(Failures(), "") << "the dialog stayed open for Cancel";
}

// The record's login with user interface reaches the dialog; without it nothing is shown.
TEST_F(EnginePrompt, TheRecordsLoginAsksThroughTheDialogOnlyWithUserInterface) {
    // Value initialisation leaves the record's callbacks null until they are filled in below.
    TarvSecurityHandlerRec rec{};
    rec.size = sizeof rec;
    rec.engine = engine.get();
    FillQvkHandlerCallbacks(rec);
    auto login = TarvCallbackProc<TarvHandlerLoginProc>(rec.login);
    // Called only for its effect: the ID needs its password again, so both logins below start from
    // a locked ID.
    LockedID();

    // Set before the silent login on purpose. If that login opened a dialog, it would use up this
    // script and be counted; otherwise the script is still whole for the second login.
    ui::SetScript(ui::Script()
                      .Dialog("Log In")
                      .Snapshot()
                      .Type(ItemRef::Code("cpwd"), kRight)
                      .Press(ItemRef::Default()));
    CHxCab silent;
    silent.PutText("cDIPath", CHxText(p12.c_str(), TextEncoding::PDFText).Text());
    // The last argument is the user-interface flag, and 1 is the result for success. With 0 the
    // locked ID cannot be opened and the call has to fail without asking.
    EXPECT_NE(login(engine.get(), 1, silent.Cab(), 0), 1) << "no password and no interface";
    EXPECT_EQ(Opened("Log In"), 0u);

    CHxCab asking;
    asking.PutText("cDIPath", CHxText(p12.c_str(), TextEncoding::PDFText).Text());
    EXPECT_EQ(login(engine.get(), 1, asking.Cab(), 1), 1) << Failures();
    EXPECT_EQ(Opened("Log In"), 1u);
    ASSERT_EQ(ui::Snapshots().size(), 1u);
    // The record's login passes no message of its own, so the note is the general text instead of
    // a caller's.
    EXPECT_EQ(ShownText(ui::Snapshots()[0].svg, "Note"), BundleString("IDS_LOGIN_ASK_GENERAL"));
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    EXPECT_EQ(Failures(), "");
}

} // namespace

namespace {

CQvkHandlerEngine* gMade = nullptr;
// Counts over the whole process and is not reset, so the totals of 1 and 2 below hold only if
// nothing ran this hook before.
int gShutdowns = 0;
CQvkHandlerEngine* CountingFactory(int32_t) {
    // Built on the first call and kept until the program ends, so each call returns the same
    // address and the test can compare pointers.
    static CQvkHandlerBasicEngine engine(1);
    gMade = &engine;
    return &engine;
}
void CountingShutdown() {
    ++gShutdowns;
}

// Answers nothing; stands for a prompt someone else installed.
class OtherPrompt : public QvkHandler::IPrompt {
public:
    std::optional<osutil::SecretBytes> AskPassword(const std::string&,
                                                   const std::string&) override {
        return std::nullopt;
    }
};

TEST_F(PromptTest, ThePromptIsInForceForEachNewEngineAndGoneAtShutDown) {
    // The factory and the hook must be set before the install, which wraps those it finds in
    // force.
    SetQvkHandlerEngineFactory(&CountingFactory);
    SetQvkHandlerShutdownHook(&CountingShutdown);
    QvkHandler::SetPrompt(nullptr);
    QvkHandler::InstallAuthenticatePrompt();
    QvkHandler::InstallAuthenticatePrompt(); // a second call wraps nothing twice

    // EXPECT_EQ takes gMade by reference, so it is read only after the factory call has set it,
    // although it starts as null.
    EXPECT_EQ(GetQvkHandlerEngineFactory()(1), gMade) << "the earlier factory makes the engine";
    QvkHandler::IPrompt* installed = QvkHandler::Prompt();
    ASSERT_NE(installed, nullptr);
    EXPECT_NE(dynamic_cast<QvkHandler::AuthenticatePrompt*>(installed), nullptr);
    GetQvkHandlerShutdownHook()();
    EXPECT_EQ(QvkHandler::Prompt(), nullptr);
    EXPECT_EQ(gShutdowns, 1) << "the earlier hook still runs, once";

    // A start after the shut-down has it again; a prompt put in force by another stays.
    GetQvkHandlerEngineFactory()(1);
    // The same address as before: the prompt object is reused and not made anew for each start.
    EXPECT_EQ(QvkHandler::Prompt(), installed);
    OtherPrompt other;
    QvkHandler::SetPrompt(&other);
    GetQvkHandlerEngineFactory()(1);
    EXPECT_EQ(QvkHandler::Prompt(), &other);
    GetQvkHandlerShutdownHook()();
    // The shut-down removes only the handler's own prompt, while the earlier hook is still called,
    // which brings the count to 2.
    EXPECT_EQ(QvkHandler::Prompt(), &other);
    EXPECT_EQ(gShutdowns, 2);
    // The setting still points at the local object above and must be cleared before that goes out
    // of scope.
    QvkHandler::SetPrompt(nullptr);
}

} // namespace
