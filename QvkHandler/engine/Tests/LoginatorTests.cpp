// The Loginator: what it answers for each login state of an object (a scripted double), the
// password asked through the engine's prompt with three attempts at most, the workflows run
// with the recording drivers, and its place in the engine's PKI context, where the PKI
// services find it for a real digital-ID file.
#include "EngineTestSupport.h"

#include "EngineInternal.h"

#include "QvkHandler/Loginator.h"
#include "QvkHandler/WorkflowDrivers.h"

#include <HxUtil/Text.h>

using namespace enginetest;
using namespace QvkHandler;

namespace {

class LoginatorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SetPrompt(&prompt);
        RecordingWorkflowDriver::ClearRuns();
        RecordingWorkflowDriver::SetRunAnswer(2);
    }
    ScriptedPrompt prompt;
    Loginator loginator;
};

TEST_F(LoginatorTest, StatesWithoutAnythingToAskComeBackUnchanged) {
    for (uint32_t state : {2u, 7u, 0u, 9u}) {
        ScriptedLogin object(state);
        EXPECT_EQ(loginator.Login(object, 0), state);
        EXPECT_EQ(object.passwords + object.ownSteps, 0);
    }
    EXPECT_TRUE(prompt.notes.empty());
    EXPECT_TRUE(RecordingWorkflowDriver::Runs().empty());
    // State 4: the object's own step runs and 4 is answered.
    ScriptedLogin own(HxPKI::kNeedsNoPassword);
    EXPECT_EQ(loginator.Login(own, 0), HxPKI::kNeedsNoPassword);
    EXPECT_EQ(own.ownSteps, 1);
}

TEST_F(LoginatorTest, APasswordIsAskedThreeTimesAtMost) {
    const std::string first = ResourceText("IDS_EnterRevCheckPwd");
    const std::string trouble = ResourceText("IDS_CredAuthTrouble");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(trouble.empty());
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        uint32_t state;
        size_t asked;
    };
    const Case cases[] = {
        {"right first", {"right"}, HxPKI::kLoggedIn, 1},
        {"wrong then right", {"wrong", "right"}, HxPKI::kLoggedIn, 2},
        {"three wrong", {"a", "b", "c", "right"}, HxPKI::kNeedsPassword, 3},
        {"cancel", {}, HxPKI::kNeedsPassword, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt = ScriptedPrompt();
        prompt.answers = c.answers;
        ScriptedLogin object(HxPKI::kNeedsPassword);
        EXPECT_EQ(loginator.Login(object, 0), c.state);
        ASSERT_EQ(prompt.notes.size(), c.asked);
        EXPECT_EQ(prompt.notes[0], first);
        for (size_t i = 1; i < c.asked; ++i)
            EXPECT_EQ(prompt.notes[i], trouble);
    }
}

// A Loginator made for a document's window asks over that window, every time.
TEST_F(LoginatorTest, ThePasswordIsAskedOverTheLoginatorsWindow) {
    int window = 0;
    const auto parent = reinterpret_cast<TarvUiWindow>(&window);
    Loginator over(parent);
    prompt.answers = {"wrong", "right"};
    ScriptedLogin object(HxPKI::kNeedsPassword);
    EXPECT_EQ(over.Login(object, 0), HxPKI::kLoggedIn);
    EXPECT_EQ(prompt.parents, (std::vector<TarvUiWindow>{parent, parent}));
    prompt = ScriptedPrompt();
    prompt.answers = {"right"};
    ScriptedLogin alone(HxPKI::kNeedsPassword);
    EXPECT_EQ(loginator.Login(alone, 0), HxPKI::kLoggedIn);
    EXPECT_EQ(prompt.parents, std::vector<TarvUiWindow>{nullptr});
}

TEST_F(LoginatorTest, WorkflowStatesRunTheirDriverTitledForTheLogin) {
    const std::string title = ResourceText("IDS_CDW_AUTHENTICATE_TITLE");
    ASSERT_FALSE(title.empty());
    ScriptedLogin wizard(HxPKI::kNeedsWizard), dialogs(HxPKI::kNeedsDialogs);
    EXPECT_EQ(loginator.Login(wizard, 0), HxPKI::kNeedsWizard) << "the driver cancelled";
    RecordingWorkflowDriver::SetRunAnswer(0);
    EXPECT_EQ(loginator.Login(dialogs, 0), HxPKI::kLoggedIn) << "the new state is answered";
    const auto& runs = RecordingWorkflowDriver::Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].kind, "wizard");
    EXPECT_EQ(runs[1].kind, "dialogs");
    EXPECT_EQ(runs[0].title, title);
    EXPECT_EQ(runs[1].title, title);
    EXPECT_TRUE(prompt.notes.empty());
}

TEST_F(LoginatorTest, TheEngineContextHasOneAndThePKIServicesUseIt) {
    HxPKI::Context& context = engine->Context();
    auto* held = HxPKI::FindLoginator(context);
    ASSERT_NE(dynamic_cast<Loginator*>(held), nullptr);
    Loginator::Detach(context);
    EXPECT_EQ(HxPKI::FindLoginator(context), nullptr);
    Loginator::Attach(context);
    Loginator::Attach(context); // replaces the first
    EXPECT_NE(HxPKI::FindLoginator(context), nullptr);

    // A digital-ID file not open yet: the PKI services hand the login to the Loginator,
    // which asks for the password with the ID's name.
    ASSERT_TRUE(AddFile("user"));
    NewEngine(true);
    HxPKI::Credential user = IDOf("user");
    user.Logout();
    ASSERT_EQ(user.Object().PrepareLogin(false), HxPKI::kNeedsPassword);
    prompt.answers = {"wrong", "user-pass"};
    EXPECT_LE(HxPKI::LoginWithUI(user, 0), HxPKI::kLoggedInAuthorized);
    EXPECT_EQ(prompt.notes.size(), 2u);
    ASSERT_FALSE(prompt.asked.empty());
    EXPECT_EQ(prompt.asked[0], ToUtf8(user.GetDisplayName()));
}

} // namespace
