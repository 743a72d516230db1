// The question-and-answer steps, driven as the wizard's pages drive them: prepare on entry,
// validate on Next, complete when the page is left.
#include "AuthTestSupport.h"

#include <HxAuth/QnASteps.h>
#include <RC/AuthExtraInfo.h>
#include <RC/SoapErrors.h>

#include <WorkflowTestDriver.h>

namespace {

using namespace authtest;

// QIDs and texts are pasted in unescaped, so they must not contain markup characters.
std::string Challenge(const std::vector<std::pair<std::string, std::string>>& questions) {
    std::string xml = "<tqrv:QnAChallenge xmlns:tqrv=\"urn:orvane:names:tarvix:tqrv\">";
    for (auto& [qid, text] : questions) xml += "<tqrv:Question QID=\"" + qid + "\">" + text + "</tqrv:Question>";
    return xml + "</tqrv:QnAChallenge>";
}

// One question's answer text and whether the step marked it as filled in by itself, 1 or 0.
struct Filled {
    std::string answer;
    uint32_t automatic;
};

// Keyed by QID, so the order of the questions is lost and a repeated QID would keep only its last
// entry.
std::map<std::string, Filled> Answers(HxAuth::QnAWorkflowStepImpl& step) {
    std::map<std::string, Filled> out;
    for (auto it = step.QnAsBegin(); it != step.QnAsEnd(); ++it)
        out[it->GetQID().ToStd()] = {it->GetAnswer().ToStd(), it->IsAutoAnswered()};
    return out;
}

// Runs the steps against scripted answers with no server. The PKI library has to be initialized
// before the context is made.
class QnAScripted : public ::testing::Test {
protected:
    void SetUp() override {
        tarv::testing::BootHost();
        HxPKI::Initialize();
        pki = std::make_unique<HxPKI::Context>();
    }
    void TearDown() override {
        // The context must be released while the library is still initialized, so this comes
        // before Terminate.
        pki.reset();
        HxPKI::Terminate();
    }
    std::unique_ptr<HxPKI::Context> pki;
    HxAuth::QnAAuthMechanism qna;
};

// The remembered principal is split at its first slash into the Identity and Organization answers,
// and other questions stay empty.
TEST_F(QnAScripted, TheRememberedPrincipalPrefillsTheSpecialQuestions) {
    struct Row {
        const char* principal;
        std::vector<std::pair<std::string, std::string>> questions;
        std::map<std::string, Filled> expected;
    };
    const std::vector<std::pair<std::string, std::string>> both = {
        {"Identity", "Who?"}, {"Organization", "Where?"}, {"q3", "Pet?"}};
    // "a/b/c" gives "a" and "b/c", since only the first slash divides. An empty half is not marked
    // automatic, and the QID match is case-sensitive: "identity" gets nothing.
    const Row rows[] = {
        {"alice/Example Org", both, {{"Identity", {"alice", 1}}, {"Organization", {"Example Org", 1}}, {"q3", {"", 0}}}},
        {"alice", both, {{"Identity", {"alice", 1}}, {"Organization", {"", 0}}, {"q3", {"", 0}}}},
        {"/Example Org", both, {{"Identity", {"", 0}}, {"Organization", {"Example Org", 1}}, {"q3", {"", 0}}}},
        {"a/b/c", both, {{"Identity", {"a", 1}}, {"Organization", {"b/c", 1}}, {"q3", {"", 0}}}},
        {"alice/Org", {{"identity", "who?"}}, {{"identity", {"", 0}}}},
        {nullptr, both, {{"Identity", {"", 0}}, {"Organization", {"", 0}}, {"q3", {"", 0}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.principal ? row.principal : "(none)");
        ScriptedExchange x;
        x.answers = {ScriptedExchange::Answer(HxAuth::Continue, {"Tqrv-QnA"}, Challenge(row.questions))};
        x.SetMechanism(&qna);
        // Fetches the scripted challenge, so the first prepare finds questions already waiting.
        x.Restart();
        workflowtest::TestDriver driver(pki.get());
        // The null row leaves the key out of the cab, which is a different case from an empty
        // principal.
        if (row.principal) driver.put("principal", new HxUtil::CText(row.principal));
        ASSERT_TRUE(qna.CreateSteps(x, driver));
        auto* step = driver.firstOf<HxAuth::QnAWorkflowStepImpl>();
        ASSERT_NE(step, nullptr);
        EXPECT_TRUE(step->isValid(driver));
        step->prepare(driver);
        auto got = Answers(*step);
        // The lookups below use operator[], which would add an empty entry for an unknown QID, so
        // the sizes are compared before that can happen.
        ASSERT_EQ(got.size(), row.expected.size());
        for (auto& [qid, filled] : row.expected) {
            EXPECT_EQ(got[qid].answer, filled.answer) << qid;
            EXPECT_EQ(got[qid].automatic, filled.automatic) << qid;
        }
        // Entering again: the exchange is restarted and the answers are filled but not automatic.
        size_t before = x.requests.size();
        // Keeps the prefilled text but clears the automatic mark, so each answer is as before
        // while each flag becomes 0.
        step->SetNoAutoAnswer(1);
        step->prepare(driver);
        // Exactly one request more: the second entry does not reuse the old challenge.
        EXPECT_EQ(x.requests.size(), before + 1) << "a new challenge is asked for";
        for (auto& [qid, filled] : Answers(*step)) {
            EXPECT_EQ(filled.answer, row.expected.at(qid).answer) << qid;
            EXPECT_EQ(filled.automatic, 0u) << qid;
        }
    }
}

// Both failures come from prepare, but with different codes: the first when the exchange holds no
// challenge, the second when two questions share a QID.
TEST_F(QnAScripted, PrepareRefusesAMissingChallengeAndARepeatedQID) {
    ScriptedExchange x;
    HxAuth::QnAWorkflowStepImpl step(&x);
    workflowtest::TestDriver driver(pki.get());
    try {
        step.prepare(driver);
        // Reached only if prepare returns normally; without it the test would pass when nothing is
        // thrown.
        ADD_FAILURE() << "no exception";
    } catch (const HxAuth::AuthException& e) {
        EXPECT_EQ(e.GetCode(), 0x11000003u);
        EXPECT_EQ(HxUtil::ToString(e.GetMessage()), "QnA mechanism message missing challenge");
    }
    // "q1" appears first and last with another question between, so comparing neighbours would not
    // find it. The exception's message is the repeated QID.
    x.answers = {ScriptedExchange::Answer(HxAuth::Continue, {"Tqrv-QnA"}, Challenge({{"q1", "a"}, {"q2", "b"}, {"q1", "c"}}))};
    x.SetMechanism(&qna);
    x.Restart();
    try {
        step.prepare(driver);
        ADD_FAILURE() << "no exception";
    } catch (const HxAuth::AuthException& e) {
        EXPECT_EQ(e.GetCode(), 0x22000002u);
        EXPECT_EQ(HxUtil::ToString(e.GetMessage()), "q1");
    }
}

TEST_F(QnAScripted, LeavingRecordsThePrincipal) {
    struct Row {
        std::vector<std::pair<const char*, const char*>> special;
        const char* principal;
    };
    // Every row fits one rule: join Identity, a slash and Organization, then drop trailing
    // slashes. "alice" alone gives "alice/" and so "alice"; nothing at all gives "/" and so "";
    // "Org" alone keeps its leading slash as "/Org".
    const Row rows[] = {
        {{{"Identity", "alice"}}, "alice"},
        {{{"Organization", "Org"}}, "/Org"},
        {{{"Identity", "alice"}, {"Organization", "Org"}}, "alice/Org"},
        {{}, ""},
        {{{"Identity", "alice"}, {"Organization", "Org//"}}, "alice/Org"},
        {{{"Identity", "alice/"}}, "alice"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.principal);
        HxUtil::CCab cab, special;
        RecordOther(cab);
        for (auto [k, v] : row.special) special.PutText(k, HxUtil::CText(v));
        // Puts the special answers where earlier pages would have left them; this has to happen
        // before the exchange is made from the cab.
        cab.PutCab("qna_special_answers", special);
        ScriptedExchange x(cab);
        x.answers = {ScriptedExchange::Answer(HxAuth::OK, {"Tqrv-QnA"})};
        // An empty request is enough to take the scripted OK, so the exchange is complete before
        // the step is made.
        x.Step(HxAuth::SASLStepRequest());
        HxAuth::QnAWorkflowStepImpl step(&x);
        workflowtest::TestDriver driver(pki.get());
        EXPECT_EQ(HxUtil::ToString(step.validate(driver).reason), "OK") << "complete: nothing sent";
        // The one request is the Step call above; validate added none.
        EXPECT_EQ(x.requests.size(), 1u);
        // Writes the record when the page is left, replacing the other mechanism's record put in
        // at the start.
        step.complete(driver);
        HxUtil::CCab record = x.Properties().GetCab("principal");
        EXPECT_EQ(HxUtil::ToString(record.GetText("mechanism")), "Tqrv-QnA");
        EXPECT_EQ(HxUtil::ToString(record.GetText("principal")), row.principal);
    }
}

TEST_F(QnAScripted, TheEnrolmentChoiceIsOfferedByTheExtraInfoAndTheSwitch) {
    struct Row {
        const char* url; // null: no extra information
        const char* show; // null: no switch
        bool offered;
    };
    // The choice needs an enrolment url that is not empty, and only an exact "N" switches it off:
    // "n", "Y" and no switch all leave it on.
    const Row rows[] = {
        {"https://enrol/", nullptr, true}, {"https://enrol/", "N", false}, {"https://enrol/", "n", true},
        {"https://enrol/", "Y", true},     {"", nullptr, false},           {nullptr, nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.url ? row.url : "(none)") + " " + (row.show ? row.show : "(absent)"));
        HxUtil::CCab cab;
        if (row.url) {
            auto* info = HxUtil::HostNew<RC::AuthExtraInfo>();
            info->enrollmentURL = HxUtil::CText(row.url);
            RC::PutAuthExtraInfo(cab, RC::kAuthExtraInfoKey, info);
        }
        ScriptedExchange x(cab);
        workflowtest::TestDriver driver(pki.get());
        if (row.show) driver.put("showEnrollmentPage", new HxUtil::CText(row.show));
        qna.CreateSteps(x, driver);
        // One step is waiting either way, the choice page or directly the question page.
        ASSERT_EQ(driver.pending(), 1u);
        auto* choice = driver.firstOf<HxAuth::QnAEnrollChoiceWorkflowStepImpl>();
        EXPECT_EQ(choice != nullptr, row.offered);
        if (choice) {
            HxUtil::StepValidation v = choice->validate(driver);
            EXPECT_EQ(v.flag, 1);
            EXPECT_EQ(HxUtil::ToString(v.reason), "OK");
            // Leaving the choice page adds the question page, so the driver now counts 2 and the
            // new one can be found by type.
            choice->complete(driver);
            EXPECT_EQ(driver.pending(), 2u);
            EXPECT_NE(driver.firstOf<HxAuth::QnAWorkflowStepImpl>(), nullptr);
        }
    }
}

// Runs the same steps against the test peer, so the requests that really went out can be examined.
class QnAPeer : public LoginPeerTest {
protected:
    // An exchange that holds the server's first challenge.
    std::unique_ptr<RC::RCSASLExchange> Started() {
        auto x = Exchange();
        // The mechanism is set first because Restart then asks the server for that mechanism's
        // challenge.
        x->SetMechanism(&qna);
        x->Restart();
        return x;
    }
    // A fixture member, so it outlives the exchanges that Started hands to the tests while they
    // still point at it.
    HxAuth::QnAAuthMechanism qna;
};

// A three-question page is answered, the server asks one question more, and the token follows.
// That takes three requests: one for the challenge and one for each page.
TEST_F(QnAPeer, AnswersTravelInOrderAndMoreQuestionsFollow) {
    Replies(R"([{"kind": "sasl", "qna": {"header": "H", "questions": [["Identity", "Who?"], ["Organization", "Where?"], ["pet", "Pet?"]]}},)"
            R"( {"kind": "sasl", "qna": {"questions": [["colour", "Colour?"]]}},)"
            R"( {"kind": "sasl", "status": "OK", "token": true}])");
    auto x = Started();
    // Called for the follow-up page as well, so its answer also derives from its QID.
    workflowtest::TestDriver driver(pki.get(), [&](HxUtil::IWorkflowStep& s) {
        auto& step = dynamic_cast<HxAuth::QnAWorkflowStepImpl&>(s);
        for (auto it = step.QnAsBegin(); it != step.QnAsEnd(); ++it)
            it->SetAnswer(RC::RCString("answer-" + it->GetQID().ToStd()));
    });
    qna.CreateSteps(*x, driver);
    EXPECT_EQ(driver.run(), 0);
    EXPECT_EQ(driver.ran.size(), 2u) << "the follow-up page ran";
    EXPECT_TRUE(x->IsComplete());
    std::vector<std::string> log = Requests();
    ASSERT_EQ(log.size(), 3u);
    // RequestBody counts from 1, unlike the log vector, so 2 is the request that carries the first
    // page's answers.
    EXPECT_EQ(JudgeXml(RequestBody(2), {{"count(//tqrv:QnACredential/tqrv:Answer)", "3"},
                                        {"//tqrv:QnACredential/tqrv:Answer[1]/@QID", "Identity"},
                                        {"//tqrv:QnACredential/tqrv:Answer[1]", "answer-Identity"},
                                        {"//tqrv:QnACredential/tqrv:Answer[2]/@QID", "Organization"},
                                        {"//tqrv:QnACredential/tqrv:Answer[3]/@QID", "pet"},
                                        {"//tqrv:QnACredential/tqrv:Answer[3]", "answer-pet"}}),
              "");
    HxUtil::CCab special = x->Properties().GetCab("qna_special_answers");
    EXPECT_EQ(HxUtil::ToString(special.GetText("Identity")), "answer-Identity");
    EXPECT_EQ(HxUtil::ToString(special.GetText("Organization")), "answer-Organization");
    HxUtil::CCab record = x->Properties().GetCab("principal");
    // The second page has no special question, yet the principal is still built from the first
    // page's answers, because they were kept in the exchange's properties.
    EXPECT_EQ(HxUtil::ToString(record.GetText("principal")), "answer-Identity/answer-Organization");
}

TEST_F(QnAPeer, FinishAnswersMoreOnContinue) {
    Replies(R"([{"kind": "sasl", "qna": {"questions": [["Identity", "Who?"]]}}, {"kind": "sasl", "qna": {"questions": [["x", "X?"]]}}])");
    auto x = Started();
    HxAuth::QnAWorkflowStepImpl step(x.get());
    workflowtest::TestDriver driver(pki.get());
    // The step is built by hand and not by CreateSteps, so the test puts the exchange into the
    // driver's cab itself.
    HxAuth::SASLExchange::StoreInCab(driver, *x);
    step.prepare(driver);
    step.QnAsBegin()->SetAnswer("alice");
    HxUtil::StepValidation v = step.validate(driver);
    EXPECT_EQ(v.flag, 1);
    // The flag is 1 although the login is not finished: the page was accepted, and "MORE" says
    // that further questions wait.
    EXPECT_EQ(HxUtil::ToString(v.reason), "MORE");
    // validate has already stored the special answer; complete has not been called.
    EXPECT_EQ(HxUtil::ToString(x->Properties().GetCab("qna_special_answers").GetText("Identity")), "alice");
}

// A challenge may hold only a header. The page then has nothing to answer, but the conversation
// goes on only if a credential is sent, so an element without answers travels.
TEST_F(QnAPeer, AnEmptyPageSendsAnEmptyCredential) {
    Replies(R"([{"kind": "sasl", "qna": {"header": "only a header"}}, {"kind": "sasl", "status": "OK", "token": true}])");
    auto x = Started();
    HxAuth::QnAWorkflowStepImpl step(x.get());
    workflowtest::TestDriver driver(pki.get());
    step.prepare(driver);
    EXPECT_EQ(step.QuestionCount(), 0u);
    EXPECT_EQ(step.GetHeader().ToStd(), "only a header");
    EXPECT_EQ(HxUtil::ToString(step.validate(driver).reason), "OK");
    EXPECT_EQ(JudgeXml(RequestBody(2), {{"count(//tqrv:SASLCredentials/tqrv:xml/tqrv:QnACredential)", "1"},
                                        {"count(//tqrv:QnACredential/*)", "0"}}),
              "");
}

// Two of three questions are answered. The exception's value is the index of the unanswered one
// counted from 0, so 2 means the third.
TEST_F(QnAPeer, AnEmptyAnswerSendsNothing) {
    Replies(R"([{"kind": "sasl", "qna": {"questions": [["a", "A?"], ["b", "B?"], ["c", "C?"]]}}])");
    auto x = Started();
    HxAuth::QnAWorkflowStepImpl step(x.get());
    workflowtest::TestDriver driver(pki.get());
    step.prepare(driver);
    auto it = step.QnAsBegin();
    it->SetAnswer("1");
    ++it;
    it->SetAnswer("2");
    try {
        step.validate(driver);
        ADD_FAILURE() << "no exception";
    } catch (const HxAuth::AuthException& e) {
        EXPECT_EQ(e.GetCode(), 0x22000001u);
        EXPECT_EQ(e.GetValue(), 2);
    }
    // The single request is the one that fetched the challenge; the answers are checked before
    // anything is sent.
    EXPECT_EQ(Requests().size(), 1u);
}

// After a refusal the step restarts the exchange before it throws, so the user can try again at
// once. The third scripted reply serves that restart.
TEST_F(QnAPeer, AnAbortRestartsAndThrowsTheServerFault) {
    Replies(R"([{"kind": "sasl", "qna": {"questions": [["a", "A?"]]}}, {"kind": "sasl", "status": "Abort", "error": {"code": "Tqrv:InvalidCredentials", "reason": "no"}}, {"kind": "sasl", "qna": {"questions": [["a", "A?"]]}}])");
    auto x = Started();
    HxAuth::QnAWorkflowStepImpl step(x.get());
    workflowtest::TestDriver driver(pki.get());
    step.prepare(driver);
    step.QnAsBegin()->SetAnswer("wrong");
    try {
        step.validate(driver);
        ADD_FAILURE() << "no exception";
    } catch (const RC::RCServerException& e) {
        // Two numberings are in use: this exception gives 6 for the fault, while the exchange's
        // own error.code for the same name is 3.
        EXPECT_EQ(e.GetCode(), 6); // "Tqrv:InvalidCredentials" in the server's list
        EXPECT_EQ(HxUtil::ToString(e.GetReason()), "no");
    }
    ASSERT_EQ(Requests().size(), 3u) << "restarted: a new challenge was asked for";
    // The restart opens a new conversation and does not name the one that was aborted.
    EXPECT_EQ(Field(Requests()[2], "session"), "null");
    ASSERT_NE(x->CurrentStep(), nullptr);
    // The new challenge is already in place when the exception arrives, so the page can be entered
    // again.
    EXPECT_GT(x->CurrentStep()->challenge.Size(), 0u);
}

} // namespace
