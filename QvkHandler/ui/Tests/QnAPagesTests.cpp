// The question-and-answer pages over steps of the test's own: fixed questions sent at once
// and "MORE" bringing the next, at most three rows, an empty footer as one blank, empty
// answers refused; the enrolment choice with its address and mechanism query, the browser
// asked only after the alert closed, the address shown instead inside another application.
#include "PromptTestSupport.h"
#include "WizardTestSupport.h"

#include "RoamingSteps.h"
#include "WorkflowDrivers.h"

#include <HostTestViewer.h>

#include <deque>

using namespace prompttest;
using wizardtest::ItemIn;
using ui::ItemRef;

namespace {

// Runs the question and enrolment pages in a dialog sequence over small steps defined here, and
// checks the driver's result, the pictures and the web links opened. Question and Questions write
// each stored answer and each validation to this shared log, so its order shows what the page did
// and when. The log outlives a single test, which is why SetUp clears it.
std::vector<std::string> gLog;

class Question : public HxAuth::OneQnA {
public:
    Question(std::string q, bool fixed, std::string answer = "")
        : q_(std::move(q)), fixed_(fixed), answer_(std::move(answer)) {}
    HxUtil::CText getQuestion() const override { return HxUtil::CText(q_.c_str()); }
    bool isFixed() const override { return fixed_; }
    // Logs the question with its new answer, as in "City=Oslo". An answer given to the constructor
    // is not logged until the page stores it again.
    void setAnswer(const HxUtil::IConstText& a) override {
        answer_ = HxUtil::ToString(a).c_str();
        gLog.push_back(q_ + "=" + answer_);
    }
    HxUtil::CText getAnswer() const override { return HxUtil::CText(answer_.c_str()); }

private:
    std::string q_;
    bool fixed_;
    std::string answer_;
};

// Question sets in turn; validate answers "MORE" while sets are left.
class Questions : public HxAuth::QnAWorkflowStep {
public:
    explicit Questions(std::deque<std::vector<Question>> sets, std::string footer = "")
        : sets_(std::move(sets)), footer_(std::move(footer)) {}
    std::string getHeader() const override { return "Answer these"; }
    std::string getFooter() const override { return footer_; }
    // The pointers lead into the front set and are valid only until clearQuestions removes it.
    std::vector<HxAuth::OneQnA*> getQuestions() override {
        std::vector<HxAuth::OneQnA*> out;
        if (!sets_.empty())
            for (Question& q : sets_.front())
                out.push_back(&q);
        return out;
    }
    // Destroys the questions last handed out, and needs at least one set to be left.
    void clearQuestions() override { sets_.pop_front(); }
    HxUtil::StepValidation validate(HxUtil::Workflow&) override {
        gLog.push_back("sent");
        HxUtil::StepValidation v;
        // The current set is still counted here: with two sets the first validation answers
        // "MORE", and after clearQuestions the second leaves the reason empty.
        if (sets_.size() > 1) v.reason = HxUtil::CText("MORE");
        return v;
    }

private:
    std::deque<std::vector<Question>> sets_;
    std::string footer_;
};

// Adds nothing of its own, so the pages meet the base step's behaviour unchanged.
class Choice : public HxAuth::QnAEnrollChoiceWorkflowStep {};

const char* const kTitle = "Log In";

struct QnAPages : PromptTest {
    void SetUp() override {
        PromptTest::SetUp();
        gLog.clear();
    }
    // Returns the driver's result: 0 when the pages are completed, 2 when the user cancels. Only a
    // case with an enrolment address gets an exchange, which has to be in the driver before the
    // step is run.
    int32_t Run(ui::Script s, std::unique_ptr<HxUtil::IWorkflowStep> step,
                const std::string& enrollment = "") {
        ui::SetScript(std::move(s));
        DialogSequenceWorkflowDriver driver(nullptr, "IDS_CDW_AUTHENTICATE_TITLE");
        if (!enrollment.empty()) {
            auto exchange = std::make_unique<HxAuth::SASLExchange>();
            auto* info = HxUtil::HostNew<RC::AuthExtraInfo>();
            info->enrollmentURL = HxUtil::CText(enrollment.c_str());
            exchange->Properties().PutCustom(
                RC::kAuthExtraInfoKey, new HxUtil::CCab::CustomCabEntry<RC::AuthExtraInfo>(info));
            exchange->Properties().PutText("PickupURL", HxUtil::CText("https://pickup.example"));
            // release() gives the exchange up to the driver; the local unique_ptr no longer frees
            // it.
            driver.put("HXAUTH_SASL_EXCHANGE", exchange.release());
        }
        HxUtil::AppendStep(driver, std::move(step));
        return driver.run();
    }
    // Without a snapshot this is an empty string, because back() may not be called on an empty
    // vector.
    static std::string Shot() { return ui::Snapshots().empty() ? "" : ui::Snapshots().back().svg; }
};

TEST_F(QnAPages, FixedQuestionsGoAtOnceAndRowsStopAtThree) {
    // All fixed: sent when the page is built; "MORE" brings four questions, three shown.
    std::deque<std::vector<Question>> sets;
    sets.push_back({Question("Pet", true, "Rex")});
    sets.push_back({Question("City", false), Question("Fixed", true, "Yes"), Question("Colour", false),
                    Question("Fourth", false)});
    ui::Script s;
    s.Dialog(kTitle)
        .Snapshot()
        .Type(ItemRef::Code("qnA1"), "Oslo")
        .Type(ItemRef::Code("qnA3"), "Blue")
        .Press(ItemRef::Id(1));
    EXPECT_EQ(Run(s, std::make_unique<Questions>(std::move(sets))), 0);
    EXPECT_EQ(Failures(), "");
    // The first "sent" is the fixed "Pet" set, which goes without a stored answer. The second set
    // is stored row by row, the fixed one included, and then sent; "Fourth" has no row and so
    // never appears.
    EXPECT_EQ(gLog, (std::vector<std::string>{"sent", "City=Oslo", "Fixed=Yes", "Colour=Blue",
                                              "sent"}));
    const std::string shot = Shot();
    EXPECT_NE(ItemIn(shot, "Qna1").find("City"), std::string::npos);
    EXPECT_NE(ItemIn(shot, "qnA2").find("data-disabled"), std::string::npos) << "fixed: disabled";
    EXPECT_NE(ItemIn(shot, "qnA1").find("data-active"), std::string::npos) << "focus on row 1";
    EXPECT_EQ(shot.find("Fourth"), std::string::npos);
    // An empty footer is one blank: the item stays (an empty text would hide it).
    EXPECT_FALSE(ItemIn(shot, "foot").empty());
}

TEST_F(QnAPages, AnEmptyAnswerIsRefused) {
    std::deque<std::vector<Question>> sets;
    sets.push_back({Question("City", false)});
    ui::Script s;
    // The first press is refused and leaves the page open, so the second is needed to cancel it,
    // hence the result 2.
    s.Dialog(kTitle).Press(ItemRef::Id(1)).Press(ItemRef::Id(2));
    s.Alert("Please answer every question.");
    EXPECT_EQ(Run(s, std::make_unique<Questions>(std::move(sets), "Footer")), 2);
    EXPECT_EQ(Failures(), "");
    // Neither an answer was stored nor a validation run: the refusal comes before the step is
    // touched.
    EXPECT_TRUE(gLog.empty());
}

TEST_F(QnAPages, EnrolmentOpensTheBrowserAfterTheAlertWithTheMechanism) {
    struct Case {
        // The mechanism is joined with "?" when the address has no query yet and with "&" when it
        // has one. An empty second value means that no link may be opened.
        std::string enrollment, opened;
    } cases[] = {{"https://enroll.example/start", "https://enroll.example/start?mechinprogress=Tqrv-QnA"},
                 {"https://enroll.example/start?lang=en",
                  "https://enroll.example/start?lang=en&mechinprogress=Tqrv-QnA"},
                 {"file:///etc/passwd", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enrollment);
        Fresh();
        // Links are judged by how many this case adds, so it does not matter what earlier ones
        // opened.
        const size_t before = tarv::host::view::WebLinksOpened().size();
        ui::Script s;
        s.Dialog(kTitle).Snapshot().Tick(ItemRef::Code("rad1")).Press(ItemRef::Id(1));
        // The script lists this alert for the file address as well, although nothing is opened
        // there.
        s.Alert("opened in your web browser");
        EXPECT_EQ(Run(s, std::make_unique<Choice>(), c.enrollment), 0);
        EXPECT_EQ(Failures(), "");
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
    // Inside another application the address is shown, not opened.
    Fresh();
    // Taking this number out of the main bundle is what makes the page believe it runs inside
    // another application.
    tarv::host::view::SetMainBundleNumber("PDFViewerVersion", std::nullopt);
    const size_t before = tarv::host::view::WebLinksOpened().size();
    ui::Script s;
    s.Dialog(kTitle).Tick(ItemRef::Code("rad1")).Press(ItemRef::Id(1));
    // The address dialog takes the place of the browser and its alert, so the script answers a
    // second dialog here.
    s.Dialog("Dialog:urldisplay").Press(ItemRef::Default());
    Run(s, std::make_unique<Choice>(), "https://enroll.example/");
    EXPECT_EQ(tarv::host::view::WebLinksOpened().size(), before);
    EXPECT_TRUE(ui::Alerts().empty()) << "no alert of a browser";
}

} // namespace
