// The question-and-answer login pages: the server's questions with their answers (fixed
// ones sent at once), and the choice between enrolling on the server's web page and going on.
#include "RoamingPages.h"

#include "EngineDialog.h"
#include "HostAccess.h"
#include "QvkHandler/Utf8Texts.h"
#include "HostFrame.h"
#include "IconDrawer.h"
#include "CResContext.h"
#include "StringTable.h"

#include <QvkHandler/Workflows.h>

#include <HxUtil/HolderPtr.h>
#include <HxUtil/SecretBytes.h>

#include <TarvDialogRtk.h>
#include <TarvViewAfterAlertHFT.h>

#include <algorithm>
#include <array>

using namespace qvkui;
using namespace wizardpages;

namespace {

constexpr const char* kSource = "CDW_RCQnADlg";
constexpr int32_t kHead = TarvFourCC("head"), kFoot = TarvFourCC("foot"),
                  kAuthURL = TarvFourCC("aurl"), kInfoIcon = TarvFourCC("lblb"),
                  kEnroll = TarvFourCC("rad1"), kEnrollText = TarvFourCC("enrl"),
                  kStart = TarvFourCC("rad2"), kStartText = TarvFourCC("pkup");
constexpr std::array<int32_t, 3> kQuestions = {TarvFourCC("Qna1"), TarvFourCC("Qna2"),
                                               TarvFourCC("Qna3")};
constexpr std::array<int32_t, 3> kAnswers = {TarvFourCC("qnA1"), TarvFourCC("qnA2"),
                                             TarvFourCC("qnA3")};

// A dialog of a sequence opens a fifth of the previous one's size below and right of it.
void Cascade(HxUtil::Workflow& workflow, CTarvRtkDialog& dialog) {
    std::unique_ptr<HxUtil::VirtualDestructor> held = workflow.takeUntyped("BoundsRect");
    auto* rect = dynamic_cast<HxUtil::VirtualHolderPtr<TarvRtkRect>*>(held.get());
    if (!rect || !rect->get()) return;
    const TarvRtkRect& previous = **rect;
    const auto dy = static_cast<int16_t>((previous.bottom - previous.top) / 5);
    const auto dx = static_cast<int16_t>((previous.right - previous.left) / 5);
    TarvRtkRect b{};
    TarvSuite s = GetRtkDialogSuite();
    SuiteEntry<TarvRtkDialogSuite::GetBoundsProc>(s, TarvRtkDialogSuite::kGetBounds)(dialog.Dialog(), &b);
    b.top = static_cast<int16_t>(b.top + dy);
    b.bottom = static_cast<int16_t>(b.bottom + dy);
    b.left = static_cast<int16_t>(b.left + dx);
    b.right = static_cast<int16_t>(b.right + dx);
    SuiteEntry<TarvRtkDialogSuite::SetBoundsProc>(s, TarvRtkDialogSuite::kSetBounds)(dialog.Dialog(), &b);
}

// The exchange's "PickupURL", empty without one.
std::string PickupURL(HxUtil::Workflow& workflow) {
    HxAuth::SASLExchange* exchange = HxAuth::SASLExchange::FromCab(workflow);
    if (!exchange || !exchange->Properties().KnownKey("PickupURL")) return "";
    return ToUtf8(exchange->Properties().GetText("PickupURL"));
}

std::string StoredText(HxUtil::Workflow& workflow, const char* name) {
    const HxUtil::CText* text = workflow.findText(name);
    return text ? ToUtf8(*text) : "";
}

// The step's questions in order; they stay the step's.
std::vector<HxAuth::OneQnA*> QuestionsOf(HxAuth::QnAWorkflowStep& step) {
    std::vector<HxAuth::OneQnA*> out;
    for (auto it = step.QnAsBegin(); it != step.QnAsEnd(); ++it)
        out.push_back(&*it);
    return out;
}

bool IsFixed(const HxAuth::OneQnA& question) {
    return question.IsAutoAnswered() != 0;
}

// Overwrites the characters of a text the page made of a secret.
void Wipe(const HxUtil::STLBasicString& text) {
    auto& chars = const_cast<HxUtil::STLBasicString&>(text);
    HxUtil::Cleanse(chars.data(), chars.size());
}

// Gives the question the typed answer; the page's copies of it are overwritten.
void GiveAnswer(HxAuth::OneQnA& question, const osutil::SecretBytes& typed) {
    HxUtil::STLBasicString plain(reinterpret_cast<const char*>(typed.data()), typed.size());
    const RC::RCString answer(plain);
    Wipe(plain);
    struct WipeAnswer {
        const RC::RCString& text;
        ~WipeAnswer() { Wipe(text.Str()); }
    } wipeAnswer{answer};
    question.SetAnswer(answer);
}

class UIRCQnAAuthStep : public UIWorkflowPage<UIRCQnAAuthStep, HxAuth::QnAWorkflowStep> {
public:
    using UIWorkflowPage::UIWorkflowPage;
    static constexpr const char* kPageSource = kSource;
    int32_t getResourceID() override { return 20140; }
    bool hasFollowingPanels() override { return true; }

    void createItems(CTarvRtkDialog& dialog) override {
        try {
            Cascade(GetWorkflow(), dialog);
            Keep(dialog);
            AnswerFixedQuestions();
            const std::string header = TheStep().GetHeader().ToStd(),
                              footer = TheStep().GetFooter().ToStd();
            // Without a header its line is given up, not left blank above the questions.
            if (header.empty())
                HideItemsAndFit({Item(kHead)});
            else
                SetItemTextAndFit(Item(kHead), Utf8Text(header).Text(), nullptr, true);
            SetItemTextAndFit(Item(kFoot), Utf8Text(footer.empty() ? " " : footer).Text(), nullptr,
                              true);
            const std::vector<HxAuth::OneQnA*> questions = QuestionsOf(TheStep());
            // The rows past the last question go, and what follows them moves up.
            std::vector<TarvRtkItem> unused;
            for (size_t row = questions.size(); row < kQuestions.size(); ++row) {
                unused.push_back(Item(kQuestions[row]));
                unused.push_back(Item(kAnswers[row]));
            }
            if (!unused.empty()) HideItemsAndFit(unused);
            bool focused = false;
            for (size_t row = 0; row < kQuestions.size() && row < questions.size(); ++row) {
                TarvRtkItem question = Item(kQuestions[row]), answer = Item(kAnswers[row]);
                const HxAuth::OneQnA& q = *questions[row];
                SetItemTextAndFit(question, Utf8Text(q.GetQuestion().ToStd()).Text(), nullptr, true);
                const std::string known = q.GetAnswer().ToStd();
                if (!known.empty()) SetItemUtf8(answer, known);
                EnableRtkItem(answer, known.empty() || !IsFixed(q));
                if (!focused && !IsFixed(q)) {
                    FocusItem(answer);
                    focused = true;
                }
            }
            const std::string pickup = PickupURL(GetWorkflow());
            if (!pickup.empty() || HasExtraInfo(GetWorkflow())) {
                SetItemUtf8(Item(kAuthURL), pickup.empty()
                                                ? ToUtf8(ExtraInfoOf(GetWorkflow()).authServerBase)
                                                : pickup);
                icon_ = std::make_unique<CRtkIconDrawer>(Item(kInfoIcon));
                icon_->SetBundleImage("C_Info_Xl_N.png", false);
            }
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }

    bool validate(CTarvRtkDialog&) override {
        try {
            const std::vector<HxAuth::OneQnA*> questions = QuestionsOf(TheStep());
            for (size_t row = 0; row < questions.size() && row < kAnswers.size(); ++row) {
                osutil::SecretBytes answer;
                ReadSecret(Item(kAnswers[row]), answer);
                if (answer.empty()) return Refuse("IDS_ErrAnswerNotProvided");
                GiveAnswer(*questions[row], answer);
            }
            if (StepReady()) return true;
            return Refuse("IDS_CDW_RCQnATrouble");
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
            return false;
        }
    }
    void destroyItems(CTarvRtkDialog&) override {
        DropHandlers();
        icon_.reset();
    }

private:
    // One to three questions, all fixed, go to the server at once; "MORE" brings the next.
    // When the server turns them down, the page asks again with the answers pre-filled for
    // the user to confirm.
    void AnswerFixedQuestions() {
        const std::vector<HxAuth::OneQnA*> questions = QuestionsOf(TheStep());
        size_t fixed = 0;
        while (fixed < questions.size() && fixed < 3 && IsFixed(*questions[fixed]))
            ++fixed;
        if (fixed == 0 || fixed != questions.size()) return;
        bool more = false;
        try {
            const HxUtil::StepValidation v = TheStep().validate(GetWorkflow());
            more = v.flag && ToUtf8(v.reason) == HxAuth::kReasonMore;
        } catch (...) {
            TheStep().SetNoAutoAnswer(1);
            more = true;
        }
        if (more) {
            TheStep().ClearQnAs();
            TheStep().prepare(GetWorkflow());
        }
    }

    std::unique_ptr<CRtkIconDrawer> icon_;
};

// The enrolment address opened once the alert that tells of it has closed.
struct DeferredOpen {
    TarvCallback callback = nullptr;
    std::string url;
};

void OpenAfterAlert(void* data) {
    std::unique_ptr<DeferredOpen> open(static_cast<DeferredOpen*>(data));
    try {
        if (OpensAsLink(open->url))
            QvkHandler::OpenURLInBrowser(QvkHandler::QvkHandlerWorkflows_UIContextNoView(),
                                         open->url);
    } catch (...) {
        ReportQuietly(__LINE__, kSource);
    }
    HostDestroyCallback(open->callback);
}

// Whether the viewer runs inside another application: its main bundle tells no version.
bool HostEmbedded() {
    int32_t version = 0;
    return HX_HOST_CALL(kSource, (HostEntry<TarvViewAfterAlert::MainBundleNumberProc>(
                                     gTarvViewHFT, TarvViewAfterAlert::kMainBundleNumber)(
                                     "PDFViewerVersion", &version))) == 0;
}

struct ChoiceTexts {
    const char *header, *enrollShort, *enrollLong, *startShort, *startLong;
};
constexpr ChoiceTexts kQnATexts = {"IDS_CDW_RCQnA_ChoiceHdr", "IDS_CDW_RCQnA_EnrollChoice_Short",
                                   "IDS_CDW_RCQnA_EnrollChoice_Long",
                                   "IDS_CDW_RCQnA_StartChoice_Short",
                                   "IDS_CDW_RCQnA_StartChoice_Long"};
constexpr ChoiceTexts kArcotTexts = {
    "IDS_CDW_RCArcotID_ChoiceHdr", "IDS_CDW_RCArcotID_EnrollChoice_Short",
    "IDS_CDW_RCArcotID_EnrollChoice_Long", "IDS_CDW_RCArcotID_PickupChoice_Short",
    "IDS_CDW_RCArcotID_PickupChoice_Long"};

class UIRCQnAEnrollChoiceStep
    : public UIWorkflowPage<UIRCQnAEnrollChoiceStep, HxAuth::QnAEnrollChoiceWorkflowStep> {
public:
    using UIWorkflowPage::UIWorkflowPage;
    static constexpr const char* kPageSource = kSource;
    int32_t getResourceID() override { return 20139; }
    bool hasFollowingPanels() override { return true; }

    void createItems(CTarvRtkDialog& dialog) override {
        try {
            Cascade(GetWorkflow(), dialog);
            Keep(dialog);
            TheStep().prepare(GetWorkflow());
            const bool arcot = StoredText(GetWorkflow(), "parentMechanism") == "Tqrv-ArcotID";
            const RC::AuthExtraInfo info = ExtraInfoOf(GetWorkflow());
            const std::string base = ToUtf8(info.enrollmentURL);
            enrollment_ = base.empty() ? base
                                       : base + (base.find('?') == std::string::npos ? "?" : "&") +
                                             "mechinprogress=" + (arcot ? "Tqrv-ArcotID" : "Tqrv-QnA");
            std::string pickup = PickupURL(GetWorkflow());
            if (pickup.empty()) pickup = ToUtf8(info.authServerBase);
            const std::string principal = StoredText(GetWorkflow(), "ArcotIDPrincipal");
            if (arcot && GetWorkflow().findText("ArcotIDPrincipal")) {
                const std::string reason = StoredText(GetWorkflow(), "Reason");
                SetItemTextAndFit(Item(kStartText),
                                  reason.empty() ? BundleText("IDS_CDW_RCQnA_PickupStart_Head").Text()
                                                 : Utf8Text(reason).Text(),
                                  nullptr, true);
                CHxText note = BundleText("IDS_CDW_RCQnA_PickupStart_Note");
                note.ReplaceToken("%prin%", Utf8Text(principal));
                SetItemTextAndFit(Item(kEnrollText), note.Text(), nullptr, true);
                SetItemOn(Item(kEnroll), false);
                SetItemOn(Item(kStart), true);
                // The header and the options give up their lines; each is a band of its own,
                // the notes between them stay.
                HideItemsAndFit({Item(kHead), Item(kEnroll)});
                HideItemsAndFit({Item(kStart)});
                return;
            }
            const ChoiceTexts& t = arcot ? kArcotTexts : kQnATexts;
            Fit(kHead, t.header);
            Fit(kEnroll, t.enrollShort);
            SetItemOn(Item(kEnroll), choice_ == 0);
            CHxText enroll = BundleText(t.enrollLong);
            enroll.ReplaceToken("%URL%", Utf8Text(base));
            SetItemTextAndFit(Item(kEnrollText), enroll.Text(), nullptr, true);
            Fit(kStart, t.startShort);
            SetItemOn(Item(kStart), choice_ == 1);
            CHxText start = BundleText(t.startLong);
            start.ReplaceToken("%URL%", Utf8Text(pickup));
            SetItemTextAndFit(Item(kStartText), start.Text(), nullptr, true);
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }

    bool validate(CTarvRtkDialog&) override {
        try {
            const bool start = ItemOn(Item(kStart)), enroll = ItemOn(Item(kEnroll));
            choice_ = start ? 1 : 0;
            if (!start && !enroll) {
                CHxText text = BundleText("IDS_CDW_RCArcotID_ChoiceTrouble");
                text.ReplaceToken("%URL%", Utf8Text(enrollment_));
                AlertText(text);
                return false;
            }
            if (enroll) OfferEnrollment();
            return StepReady();
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
            return false;
        }
    }
    void destroyItems(CTarvRtkDialog&) override {}

private:
    // The browser opens the enrolment page once the user has read that it will; a viewer
    // inside another application shows the address instead.
    void OfferEnrollment() {
        if (HostEmbedded()) {
            LameEnrollmentPromptDlg(enrollment_).Run();
            return;
        }
        auto open = std::make_unique<DeferredOpen>();
        open->url = enrollment_;
        open->callback = HostCallback(reinterpret_cast<TarvProc>(&OpenAfterAlert));
        DeferredOpen* data = open.release();
        HX_HOST_CALL(kSource, (HostEntry<TarvViewAfterAlert::RunAfterAlertProc>(
                                   gTarvViewHFT, TarvViewAfterAlert::kRunAfterAlert)(
                                   data->callback, data),
                               0));
        Ask("IDS_CDW_RC_WaitForEnroll_Title", {"IDS_CDW_RC_WebBrowserOpened"}, 0, "IDS_BUTTON_OK",
            nullptr);
    }

    // Inside another application the enrolment address is shown for the user to open.
    class LameEnrollmentPromptDlg : public EngineDialog {
    public:
        explicit LameEnrollmentPromptDlg(const std::string& address)
            : EngineDialog("Dialog:enrollurldisplay", kSource), address_(address) {}
        void Run() {
            StRtkResourceContext resources;
            RunLayout(kLayout);
        }
        void CreateItems() override {
            SetItemUtf8(ItemByID(TarvFourCC("url ")), address_);
            CHxText note = BundleText("IDS_CDW_RC_WebBrowserOpened");
            note.ReplaceToken("...\r\n\r\n", CHxText());
            FitText(TarvFourCC("enrn"), note);
        }

    private:
        static constexpr const char* kLayout =
            "dialog(name: '$$$IDS_CDW_RC_WaitForEnroll_Title') {\n"
            "view(align_children: align_left, alignment: align_fill, width: 420) {\n"
            "static_text(alignment: align_fill, name: '$$$/Dialogs/SafariURLBailout');\n"
            "edit_text(alignment: align_fill, item_id: 'url ', multiline: true, "
            "readonly: true, height: gEditTextHeight * 2);\n"
            "static_text(alignment: align_fill, item_id: 'enrn');\n"
            "ok();\n"
            "}\n"
            "}\n";
        std::string address_;
    };

    int32_t choice_ = 1;
    std::string enrollment_;
};

} // namespace

WorkflowPagePtr MakeQnAPage(HxUtil::Workflow& w, std::unique_ptr<HxAuth::QnAWorkflowStep> s) {
    return std::make_unique<UIRCQnAAuthStep>(w, std::move(s));
}
WorkflowPagePtr MakeEnrollChoicePage(HxUtil::Workflow& w,
                                     std::unique_ptr<HxAuth::QnAEnrollChoiceWorkflowStep> s) {
    return std::make_unique<UIRCQnAEnrollChoiceStep>(w, std::move(s));
}
