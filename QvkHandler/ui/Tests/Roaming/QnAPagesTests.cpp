// The question-and-answer pages over the login library's steps and an exchange whose answers
// the test scripts: answers known in advance sent at once and "MORE" bringing the next
// questions, or left for the user to confirm when the server turns them down; at most three
// rows, an empty footer as one blank, empty answers refused; the enrolment choice with its
// address and mechanism query, the browser asked only after the alert closed, the address
// shown instead inside another application, and the question page that follows it; and both
// pages in each of their states, in either driver, under the layout check.
#include "PromptTestSupport.h"
#include "WizardTestSupport.h"

#include "RoamingSteps.h"
#include "RoamingTestSupport.h"
#include "WorkflowDrivers.h"

#include <HostTestViewer.h>

using namespace prompttest;
using roamingtest::QnAChallenge;
using roamingtest::ScriptedExchange;
using wizardtest::ItemIn;
using ui::ItemRef;

namespace {

const char* const kTitle = "Log In";

struct QnAPages : PromptTest {
    // The exchange's cabinet belongs to the host of the case.
    void TearDown() override {
        exchange.reset();
        PromptTest::TearDown();
    }
    // The enrolment choice over an exchange whose extra info offers enrolment there.
    std::unique_ptr<HxUtil::IWorkflowStep> Choice(const std::string& enrollment) {
        Start({ScriptedExchange::Answer(HxAuth::Continue, QnAChallenge({{"City", "City?"}}))});
        auto* info = HxUtil::HostNew<RC::AuthExtraInfo>();
        info->enrollmentURL = HxUtil::CText(enrollment.c_str());
        RC::PutAuthExtraInfo(exchange->Properties(), RC::kAuthExtraInfoKey, info);
        exchange->Properties().PutText("PickupURL", HxUtil::CText("https://pickup.example"));
        return std::make_unique<HxAuth::QnAEnrollChoiceWorkflowStepImpl>(exchange.get());
    }
    // The exchange asked for its first challenge, which is the first answer.
    void Start(std::vector<HxAuth::SASLStepResult> answers) {
        exchange = std::make_unique<ScriptedExchange>();
        exchange->answers = std::move(answers);
        exchange->SetMechanism(&qna);
        exchange->Restart();
    }
    // The step runs in a dialog sequence over the exchange; principal, when given, is the
    // workflow's remembered "principal".
    int32_t Run(ui::Script s, std::unique_ptr<HxUtil::IWorkflowStep> step,
                const char* principal = nullptr) {
        DialogSequenceWorkflowDriver driver(nullptr, "IDS_CDW_AUTHENTICATE_TITLE");
        return RunIn(driver, std::move(s), std::move(step), principal);
    }
    int32_t RunIn(UIWorkflowDriver& driver, ui::Script s,
                  std::unique_ptr<HxUtil::IWorkflowStep> step, const char* principal = nullptr) {
        ui::SetScript(std::move(s));
        HxAuth::SASLExchange::StoreInCab(driver, *exchange);
        if (principal) driver.put("principal", new HxUtil::CText(principal));
        HxUtil::AppendStep(driver, std::move(step));
        return driver.run();
    }
    std::unique_ptr<HxUtil::IWorkflowStep> Questions() {
        return std::make_unique<HxAuth::QnAWorkflowStepImpl>(exchange.get());
    }
    // The positions of the texts in the data of step n: each after the one before, or npos.
    size_t InOrder(size_t n, std::initializer_list<const char*> texts) const {
        const std::string& data = exchange->sent.at(n);
        size_t at = 0;
        for (const char* t : texts) {
            at = data.find(t, at);
            if (at == std::string::npos) return at;
        }
        return at;
    }
    static std::string Shot() { return ui::Snapshots().empty() ? "" : ui::Snapshots().back().svg; }

    HxAuth::QnAAuthMechanism qna;
    std::unique_ptr<ScriptedExchange> exchange;
};

TEST_F(QnAPages, AnswersKnownInAdvanceGoAtOnceAndMoreBringsTheNext) {
    // The remembered principal answers both questions of the first challenge: they are sent
    // when the page is built, and the server's next questions are shown.
    Start({ScriptedExchange::Answer(HxAuth::Continue,
                                    QnAChallenge({{"Identity", "Who?"}, {"Organization", "Where?"}})),
           ScriptedExchange::Answer(HxAuth::Continue,
                                    QnAChallenge({{"City", "City?"}, {"Identity", "Who again?"},
                                                  {"Colour", "Colour?"}})),
           ScriptedExchange::Answer(HxAuth::OK)});
    ui::Script s;
    s.Dialog(kTitle)
        .Snapshot()
        .Type(ItemRef::Code("qnA1"), "Oslo")
        .Type(ItemRef::Code("qnA3"), "Blue")
        .Press(ItemRef::Id(1));
    EXPECT_EQ(Run(s, Questions(), "ann/Acme"), 0);
    EXPECT_EQ(Failures(), "");
    ASSERT_EQ(exchange->sent.size(), 3u) << "the challenge, the automatic answers, the user's";
    EXPECT_NE(InOrder(1, {"\"Identity\"", "ann", "\"Organization\"", "Acme"}), std::string::npos);
    EXPECT_NE(InOrder(2, {"\"City\"", "Oslo", "\"Identity\"", "ann", "\"Colour\"", "Blue"}),
              std::string::npos);
    EXPECT_TRUE(exchange->IsComplete());
    const std::string shot = Shot();
    EXPECT_NE(ItemIn(shot, "Qna1").find("City?"), std::string::npos);
    EXPECT_NE(ItemIn(shot, "qnA2").find("data-disabled"), std::string::npos) << "fixed: disabled";
    EXPECT_NE(ItemIn(shot, "qnA1").find("data-active"), std::string::npos) << "focus on row 1";
    EXPECT_EQ(shot.find("Where?"), std::string::npos) << "the first questions are gone";
    // An empty footer is one blank: the item stays (an empty text would hide it).
    EXPECT_FALSE(ItemIn(shot, "foot").empty());
    // Leaving the page records the principal of the answers sent.
    HxUtil::CCab record = exchange->Properties().GetCab("principal");
    EXPECT_EQ(HxUtil::ToString(record.GetText("mechanism")), "Tqrv-QnA");
    EXPECT_EQ(HxUtil::ToString(record.GetText("principal")), "ann/Acme");
}

TEST_F(QnAPages, AnswersKnownInAdvanceTurnedDownWaitForTheUser) {
    // The server refuses the remembered answers: the page asks again with them pre-filled,
    // no longer fixed, for the user to confirm.
    const std::string challenge = QnAChallenge({{"Identity", "Who?"}, {"Organization", "Where?"}});
    Start({ScriptedExchange::Answer(HxAuth::Continue, challenge),
           ScriptedExchange::Answer(HxAuth::Abort),
           ScriptedExchange::Answer(HxAuth::Continue, challenge)});
    ui::Script s;
    s.Dialog(kTitle).Snapshot().Press(ItemRef::Id(2));
    EXPECT_EQ(Run(s, Questions(), "ann/Acme"), 2);
    EXPECT_EQ(Failures(), "");
    const std::string shot = Shot();
    for (const char* row : {"qnA1", "qnA2"})
        EXPECT_EQ(ItemIn(shot, row).find("data-disabled"), std::string::npos) << row << ": open";
    EXPECT_NE(ItemIn(shot, "qnA1").find("ann"), std::string::npos) << shot;
    EXPECT_NE(ItemIn(shot, "qnA2").find("Acme"), std::string::npos);
}

TEST_F(QnAPages, OnlyThreeRowsAndAnAnswerMissingSendsNothing) {
    // A fourth question has no row; the step wants its answer too, so nothing is sent.
    Start({ScriptedExchange::Answer(HxAuth::Continue,
                                    QnAChallenge({{"a", "First?"}, {"b", "Second?"}, {"c", "Third?"},
                                                  {"d", "Fourth?"}}))});
    ui::Script s;
    s.Dialog(kTitle)
        .Snapshot()
        .Type(ItemRef::Code("qnA1"), "1")
        .Type(ItemRef::Code("qnA2"), "2")
        .Type(ItemRef::Code("qnA3"), "3")
        .Press(ItemRef::Id(1))
        .Press(ItemRef::Id(2));
    s.Alert("An answer to a security question is missing.");
    EXPECT_EQ(Run(s, Questions()), 2);
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(ui::Alerts().size(), 1u) << "the refusal is told";
    EXPECT_EQ(exchange->sent.size(), 1u);
    const std::string shot = Shot();
    EXPECT_NE(ItemIn(shot, "Qna3").find("Third?"), std::string::npos);
    EXPECT_EQ(shot.find("Fourth?"), std::string::npos);
}

TEST_F(QnAPages, AnEmptyAnswerIsRefused) {
    Start({ScriptedExchange::Answer(HxAuth::Continue, QnAChallenge({{"City", "City?"}}))});
    ui::Script s;
    s.Dialog(kTitle).Press(ItemRef::Id(1)).Press(ItemRef::Id(2));
    s.Alert("Please answer every question.");
    EXPECT_EQ(Run(s, Questions()), 2);
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(exchange->sent.size(), 1u) << "only the request for the challenge";
}

TEST_F(QnAPages, EnrolmentOpensTheBrowserAfterTheAlertWithTheMechanism) {
    struct Case {
        std::string enrollment, opened;
    } cases[] = {{"https://enroll.example/start", "https://enroll.example/start?mechinprogress=Tqrv-QnA"},
                 {"https://enroll.example/start?lang=en",
                  "https://enroll.example/start?lang=en&mechinprogress=Tqrv-QnA"},
                 {"file:///etc/passwd", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enrollment);
        Fresh();
        const size_t before = tarv::host::view::WebLinksOpened().size();
        ui::Script s;
        s.Dialog(kTitle).Snapshot().Tick(ItemRef::Code("rad1")).Press(ItemRef::Id(1));
        s.Alert("opened in your web browser");
        // Leaving the choice adds the question page, which the user cancels.
        s.Dialog(kTitle).Press(ItemRef::Id(2));
        EXPECT_EQ(Run(s, Choice(c.enrollment)), 2);
        EXPECT_EQ(Failures(), "");
        EXPECT_EQ(Opened(kTitle), 2u);
        EXPECT_NE(ItemIn(Shot(), "pkup").find("Answer your security questions."), std::string::npos);
        const auto& opened = tarv::host::view::WebLinksOpened();
        if (c.opened.empty()) {
            EXPECT_EQ(opened.size(), before) << "only web addresses open";
            continue;
        }
        ASSERT_EQ(opened.size(), before + 1);
        EXPECT_EQ(opened.back().url, c.opened);
        EXPECT_EQ(opened.back().target, "_blank");
    }
    // Inside another application the address is shown, not opened: the enrolment prompt
    // under its own title, the address with the mechanism, the note without its first break.
    Fresh();
    tarv::host::view::SetMainBundleNumber("PDFViewerVersion", std::nullopt);
    const size_t before = tarv::host::view::WebLinksOpened().size();
    ui::SetLayoutCheck(true);
    ui::Script s;
    s.Dialog(kTitle).Tick(ItemRef::Code("rad1")).Press(ItemRef::Id(1));
    s.Dialog("Waiting for Enrollment").Snapshot().Press(ItemRef::Default());
    s.Dialog(kTitle).Press(ItemRef::Id(2));
    Run(s, Choice("https://enroll.example/"));
    ui::SetLayoutCheck(false);
    EXPECT_EQ(Failures(), "") << "the prompt and the pages around it hold their shape";
    EXPECT_EQ(tarv::host::view::WebLinksOpened().size(), before);
    EXPECT_TRUE(ui::Alerts().empty()) << "no alert of a browser";
    const std::string prompt = Shot();
    EXPECT_NE(ItemIn(prompt, "url ").find("https://enroll.example/?mechinprogress=Tqrv-QnA"),
              std::string::npos);
    const std::string note = ItemIn(prompt, "enrn");
    EXPECT_NE(note.find("complete the enrollment there, then click OK to go on."), std::string::npos)
        << note;
    EXPECT_EQ(note.find("..."), std::string::npos) << note;
}

// The pages as the user meets them in either driver, under the layout check: every label
// whole, nothing overlapping, and hidden rows giving up their room.
struct PageLayout {
    const char* what;
    bool wizard;
    std::unique_ptr<UIWorkflowDriver> Driver() const {
        if (wizard)
            return std::make_unique<WizardWorkflowDriver>(nullptr, "IDS_CDW_AUTHENTICATE_TITLE");
        return std::make_unique<DialogSequenceWorkflowDriver>(nullptr,
                                                              "IDS_CDW_AUTHENTICATE_TITLE");
    }
    // A picture of the page, then cancel.
    ui::Script LookAndCancel() const {
        ui::Script s;
        s.Dialog(wizard ? "#20142" : kTitle)
            .Snapshot()
            .Press(wizard ? ItemRef::Code("wzCN") : ItemRef::Id(2));
        return s;
    }
};
const PageLayout kDrivers[] = {{"dialogs", false}, {"wizard", true}};

TEST_F(QnAPages, TheQuestionPageHoldsItsShapeForOneToThreeQuestions) {
    const std::string longQuestion =
        "What was the name of the street you lived on when you first went to school, and in "
        "which town did it lie?";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> questions;
        std::string header, footer;
        bool pickup;
    } cases[] = {
        {"three questions, a footer and the server",
         {{"a", "First pet?"}, {"b", longQuestion}, {"c", "City?"}},
         "Answer these",
         "The answers are checked by the server.",
         true},
        {"two questions", {{"a", "First pet?"}, {"b", "Colour?"}}, "Answer these", "", true},
        {"one question without a header", {{"a", "First pet?"}}, "", "", false},
    };
    for (const PageLayout& d : kDrivers)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(d.what) + ": " + c.what);
            Fresh();
            Start({ScriptedExchange::Answer(HxAuth::Continue,
                                            QnAChallenge(c.questions, c.header, c.footer))});
            if (c.pickup)
                exchange->Properties().PutText("PickupURL",
                                               HxUtil::CText("https://pickup.example/qna"));
            ui::SetLayoutCheck(true);
            std::unique_ptr<UIWorkflowDriver> driver = d.Driver();
            EXPECT_EQ(RunIn(*driver, d.LookAndCancel(), Questions()), 2);
            ui::SetLayoutCheck(false);
            EXPECT_EQ(Failures(), "");
            const std::string shot = Shot();
            for (size_t row = 0; row < 3; ++row) {
                const std::string question = ItemIn(shot, "Qna" + std::to_string(row + 1));
                if (row < c.questions.size())
                    EXPECT_NE(question.find(c.questions[row].second.substr(0, 40)),
                              std::string::npos)
                        << question;
                else
                    EXPECT_EQ(question, "") << "row " << row + 1 << " is hidden";
            }
            if (!c.header.empty()) {
                EXPECT_NE(ItemIn(shot, "head").find(c.header), std::string::npos);
            }
            if (!c.footer.empty()) {
                EXPECT_NE(ItemIn(shot, "foot").find(c.footer), std::string::npos);
            }
            if (c.pickup) {
                EXPECT_NE(ItemIn(shot, "aurl").find("https://pickup.example/qna"),
                          std::string::npos);
            }
        }
}

TEST_F(QnAPages, TheEnrolmentChoiceHoldsItsShapeForEachMechanism) {
    struct Case {
        const char* what;
        const char* parent;                                     // "parentMechanism", or none
        const char* principal;                                  // "ArcotIDPrincipal", or none
        std::vector<std::pair<const char*, const char*>> shown; // item, a text it shows
        std::vector<const char*> hidden;
    } cases[] = {
        {"questions",
         nullptr,
         nullptr,
         {{"head", "How do you want to continue?"},
          {"rad1", "Enroll"},
          {"enrl", "Enroll with security questions."},
          {"rad2", "Answer"},
          {"pkup", "Answer your security questions."}},
         {}},
        {"ArcotID",
         "Tqrv-ArcotID",
         nullptr,
         {{"rad1", "Enroll"},
          {"enrl", "Enroll for a new ArcotID."},
          {"rad2", "Pick up"},
          {"pkup", "Pick up an ArcotID you have already enrolled for."}},
         {}},
        {"ArcotID pickup",
         "Tqrv-ArcotID",
         "ann",
         {{"pkup", "Pick up the digital ID"},
          {"enrl", "Answer the questions to pick up the digital ID of ann."}},
         {"head", "rad1", "rad2"}},
    };
    for (const PageLayout& d : kDrivers)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(d.what) + ": " + c.what);
            Fresh();
            std::unique_ptr<HxUtil::IWorkflowStep> step = Choice("https://enroll.example/start");
            std::unique_ptr<UIWorkflowDriver> driver = d.Driver();
            if (c.parent) driver->put("parentMechanism", new HxUtil::CText(c.parent));
            if (c.principal) driver->put("ArcotIDPrincipal", new HxUtil::CText(c.principal));
            ui::SetLayoutCheck(true);
            EXPECT_EQ(RunIn(*driver, d.LookAndCancel(), std::move(step)), 2);
            ui::SetLayoutCheck(false);
            EXPECT_EQ(Failures(), "");
            const std::string shot = Shot();
            for (const auto& [item, text] : c.shown)
                EXPECT_NE(ItemIn(shot, item).find(text), std::string::npos)
                    << item << ": " << ItemIn(shot, item);
            for (const char* item : c.hidden)
                EXPECT_EQ(ItemIn(shot, item), "") << item << " is hidden";
        }
}

} // namespace
