// The wizard and dialog-sequence drivers over scripted fake steps: what is shown in which
// order, where appended pages go, what Back discards and Next rebuilds, cancels, failures in
// prepare, silent steps, steps without a page, nested drivers and the store.
#include "PromptTestSupport.h"

#include "DialogTexts.h"
#include "NukEventHandlers.h"
#include "WorkflowDrivers.h"

#include <HxPKI/PropAttributes.h>
#include <HxUtil/Exception.h>

#include <map>
#include <sstream>

using namespace prompttest;
using ui::ItemRef;

namespace {

// Runs the wizard and dialog-sequence drivers over fake steps and pages that write to one shared
// log, so a run is judged by the exact order of its lines, its status and whether an error was
// shown. A step finds its behaviour by name in a shared table of plans, and completing it can
// append further steps while the run goes on. The fixture registers the function that makes pages
// for these steps and clears the shared state before each test. A plan's following steps must be
// in the table before the step is constructed, because the constructor copies them; the other
// settings are read at each call.
std::vector<std::string> gLog;

// What a fake step does, by its name.
struct Plan {
    // False lets the dialog sequence complete the step without a dialog, provided ready is not 0;
    // with ready 0 the dialog is still expected.
    bool interactive = true;
    int32_t ready = 1;
    int prepareThrows = 0; // 1 the user's cancel, 2 another error
    bool valid = true;
    // Makes MakeFakePage answer null, which the drivers report as an error and end with status 2.
    bool noPage = false;
    std::vector<std::string> next; // the steps complete appends
};
// Looked up with operator[], so a name without a plan gets the defaults: interactive, ready,
// valid, with a page and no following steps.
std::map<std::string, Plan> gPlans;

class FakeStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    // Steps constructed minus steps destroyed. Back to 0 once the driver is gone, it shows that
    // appended and discarded steps were freed too.
    static inline int live = 0;
    // The plan is looked up through this->name because the parameter of the same name has already
    // been moved from. This relies on name being declared before next, so that it is initialised
    // first.
    explicit FakeStep(std::string name) : name(std::move(name)), next(gPlans[this->name].next) {
        ++live;
    }
    ~FakeStep() override { --live; }
    void Accept(HxUtil::BaseVisitor& v) override { HxUtil::AcceptAs<FakeStep>(*this, v); }
    void Accept(HxUtil::BaseVisitor& v) const override {
        HxUtil::AcceptAs<const FakeStep>(*this, v);
    }
    // Assigning gPlans anew can invalidate the reference, so callers use it at once and do not
    // keep it.
    const Plan& plan() const { return gPlans[name]; }
    bool isValid(HxUtil::Workflow&) override { return plan().valid; }
    void prepare(HxUtil::Workflow&) override {
        // Logged before the throw, so a case whose prepare fails still expects "prepare A" in its
        // log.
        gLog.push_back("prepare " + name);
        // In the dialog sequence a cancel ends the run with 2 and no dialog, while the other error
        // is shown as an alert and the step's dialog still opens.
        if (plan().prepareThrows == 1) throw HxPKI::CancelException(__FILE__, __LINE__);
        if (plan().prepareThrows == 2) throw HxUtil::CErr(__FILE__, __LINE__);
    }
    bool requiresInteraction() override { return plan().interactive; }
    HxUtil::StepValidation validate(HxUtil::Workflow&) override {
        HxUtil::StepValidation v;
        v.flag = plan().ready;
        return v;
    }
    void complete(HxUtil::Workflow& w) override {
        gLog.push_back("complete " + name);
        // The names' order becomes the steps' order, ahead of those already pending: A with {B, C}
        // before a pending Z gives A, B, C, Z. If B then appends D, the order is A, B, D, C, Z.
        for (const std::string& n : next)
            HxUtil::AppendStep(w, std::make_unique<FakeStep>(n));
    }
    std::string name;
    std::vector<std::string> next;
};

// Shows the step's name; a text typed into 'next' (names separated by blanks) replaces the
// steps it appends; the button 'push' logs its presses.
class FakePage : public UIWorkflowStepOf<FakeStep> {
public:
    using UIWorkflowStepOf::UIWorkflowStepOf;
    const char* getLayoutText() override {
        return "dialog() { view(item_id: 'root') { static_text(item_id: 'name', width: 300); "
               "edit_text(item_id: 'next'); button(item_id: 'push', name: 'Push'); } }";
    }
    void createItems(CTarvRtkDialog& d) override {
        // Logged at each showing, so a page reached again by Back gives a second "show" line.
        gLog.push_back("show " + TheStep().name);
        SetItemTextAndFit(d.ItemByID(TarvFourCC("name")),
                          qvkui::Utf8Text(TheStep().name).Text());
        handlers_.Add(this, d.Dialog(), TarvFourCC("push"), 5, &FakePage::OnPush);
    }
    // The typed names must reach the step before commit, whose complete reads next. Empty or blank
    // text leaves the list as it was, so a step's followers can be replaced but not removed by
    // typing.
    bool validate(CTarvRtkDialog& d) override {
        std::istringstream typed(qvkui::ItemUtf8(d.ItemByID(TarvFourCC("next"))));
        std::vector<std::string> names;
        for (std::string n; typed >> n;)
            names.push_back(n);
        if (!names.empty()) TheStep().next = names;
        return TheStep().validate(GetWorkflow()).flag != 0;
    }
    void commit(CTarvRtkDialog&) override { TheStep().complete(GetWorkflow()); }
    // The handlers are added again each time the items are created. Without this, a press after
    // several Backs could reach more than one handler and log "push A" more than once.
    void destroyItems(CTarvRtkDialog&) override { handlers_.Clear(); }
    void OnPush() { gLog.push_back("push " + TheStep().name); }

private:
    CNukEventHandlersEx<FakePage> handlers_;
};

// For a step of another type, or one planned without a page, the answer is null and step stays
// with the caller; otherwise the page takes it over and step is left empty.
std::unique_ptr<UIWorkflowStep> MakeFakePage(HxUtil::Workflow& w,
                                             std::unique_ptr<HxUtil::IWorkflowStep>& step) {
    auto* fake = dynamic_cast<FakeStep*>(step.get());
    if (!fake || fake->plan().noPage) return nullptr;
    return MakePageFor<FakeStep, FakePage>(w, step);
}

// A store entry that is not a CText, used to ask for an entry under the wrong type.
struct Counted : HxUtil::CBase, HxUtil::VirtualDestructor {};

enum class Kind { Wizard, Dialogs };

struct Case {
    const char* what;
    Kind kind;
    std::map<std::string, Plan> plans;
    std::vector<std::string> first; // the steps given before the run
    // The scripted user: one line per dialog, "#20142" for the wizard, the title otherwise;
    // then its actions: >name types into 'next', N Next, B Back, X cancel, O OK, P push.
    std::vector<std::pair<std::string, std::string>> script;
    // 0 when the steps were all completed, 2 after a cancel or when a step has no page.
    int32_t status;
    std::vector<std::string> log;
    bool alert = false; // an error was shown
};

// X depends on the dialog: the wizard has its own cancel button, other dialogs use item 2. An
// action that matches none of the known ones is skipped without a message, so a typing slip in a
// case shows only through its results.
void Act(ui::Script& s, const std::string& dialog, const std::string& actions) {
    s.Dialog(dialog);
    std::istringstream in(actions);
    // Blanks separate the actions, so one > action types a single name: "N B >E N" is Next, Back,
    // the text E, Next.
    for (std::string a; in >> a;) {
        if (a[0] == '>')
            s.Type(ItemRef::Code("next"), a.substr(1));
        else if (a == "N")
            s.Press(ItemRef::Code("wzNX"));
        else if (a == "B")
            s.Press(ItemRef::Code("wzBK"));
        else if (a == "X")
            s.Press(dialog == "#20142" ? ItemRef::Code("wzCN") : ItemRef::Id(2));
        else if (a == "O")
            s.Press(ItemRef::Id(1));
        else if (a == "P")
            s.Press(ItemRef::Code("push"));
    }
}

// The sequence cases find their dialogs by this title, so it has to agree with the text of
// IDS_CDW_WIZARD_TITLE, which the drivers are given.
const char* const kTitle = "Add Digital ID";

struct WorkflowDriver : PromptTest {
    void SetUp() override {
        PromptTest::SetUp();
        gLog.clear();
        gPlans.clear();
        FakeStep::live = 0;
        AddPageMaker(&MakeFakePage);
    }
    void TearDown() override {
        RemovePageMaker(&MakeFakePage);
        // Drivers and pages are locals of the test body and are gone by now, so a count other than
        // 0 means a step leaked or was freed twice.
        EXPECT_EQ(FakeStep::live, 0);
        PromptTest::TearDown();
    }
};

TEST_F(WorkflowDriver, WizardAndDialogSequenceUnderTheScriptedUser) {
    // In the Back case, A first adds B and C before Z. Back from B discards both and prepares A
    // again; with E typed, A then adds only E, so the run goes on with E and Z. In the case of
    // three Backs, A's items are created four times, yet one press must log "push A" once.
    const std::vector<Case> cases = {
        {"finishing the last page gives 0", Kind::Wizard, {}, {"A", "B"},
         {{"#20142", "N N"}}, 0,
         {"prepare A", "show A", "complete A", "prepare B", "show B", "complete B"}},
        {"the close button gives 2 and completes nothing", Kind::Wizard, {}, {"A"},
         {{"#20142", "X"}}, 2, {"prepare A", "show A"}},
        {"a page's steps follow it, and the second page's come before the first page's later "
         "ones",
         Kind::Wizard, {{"A", {.next = {"B", "C"}}}, {"B", {.next = {"D"}}}}, {"A", "Z"},
         {{"#20142", "N N N N N"}}, 0,
         {"prepare A", "show A", "complete A", "prepare B", "show B", "complete B", "prepare D",
          "show D", "complete D", "prepare C", "show C", "complete C", "prepare Z", "show Z",
          "complete Z"}},
        {"Back to a page discards what its choice added and Next rebuilds it", Kind::Wizard,
         {{"A", {.next = {"B", "C"}}}}, {"A", "Z"},
         {{"#20142", "N B >E N N N"}}, 0,
         {"prepare A", "show A", "complete A", "prepare B", "show B", "prepare A", "show A",
          "complete A", "prepare E", "show E", "complete E", "prepare Z", "show Z",
          "complete Z"}},
        {"a page whose step no longer applies is dropped when an earlier one shows",
         Kind::Wizard, {{"A", {.next = {"B"}}}, {"Z", {.valid = false}}}, {"A", "Z"},
         {{"#20142", "N B N N"}}, 0,
         {"prepare A", "show A", "complete A", "prepare B", "show B", "prepare A", "show A",
          "complete A", "prepare B", "show B", "complete B"}},
        {"three Backs leave one handler per item", Kind::Wizard, {}, {"A", "B"},
         {{"#20142", "N B N B N B P N N"}}, 0,
         {"prepare A", "show A", "complete A", "prepare B", "show B", "prepare A", "show A",
          "complete A", "prepare B", "show B", "prepare A", "show A", "complete A", "prepare B",
          "show B", "prepare A", "show A", "push A", "complete A", "prepare B", "show B",
          "complete B"}},
        {"a wizard step without a page: reported, the run gives 2", Kind::Wizard,
         {{"B", {.noPage = true}}}, {"A", "B"}, {}, 2, {}, true},
        {"a page appending a step without a page ends the run with 2", Kind::Wizard,
         {{"A", {.next = {"B"}}}, {"B", {.noPage = true}}}, {"A", "C"},
         {{"#20142", "N"}}, 2, {"prepare A", "show A", "complete A"}, true},
        {"dialogs: all silent steps give 0 without a dialog", Kind::Dialogs,
         {{"A", {.interactive = false, .next = {"B"}}}, {"B", {.interactive = false}}}, {"A"},
         {}, 0, {"prepare A", "complete A", "prepare B", "complete B"}},
        {"dialogs: OK on each, appended steps before the pending ones", Kind::Dialogs,
         {{"A", {.next = {"B", "C"}}}}, {"A", "Z"},
         {{kTitle, "O"}, {kTitle, "O"}, {kTitle, "O"}, {kTitle, "O"}}, 0,
         {"prepare A", "show A", "complete A", "prepare B", "show B", "complete B", "prepare C",
          "show C", "complete C", "prepare Z", "show Z", "complete Z"}},
        {"dialogs: cancel gives 2", Kind::Dialogs, {}, {"A", "B"}, {{kTitle, "X"}}, 2,
         {"prepare A", "show A"}},
        {"dialogs: a silent step that is not ready is shown", Kind::Dialogs,
         {{"A", {.interactive = false, .ready = 0}}}, {"A"}, {{kTitle, "X"}}, 2,
         {"prepare A", "show A"}},
        {"dialogs: a cancel in prepare gives 2 without a dialog", Kind::Dialogs,
         {{"A", {.prepareThrows = 1}}}, {"A", "B"}, {}, 2, {"prepare A"}},
        {"dialogs: another error in prepare is shown, then the step's dialog", Kind::Dialogs,
         {{"A", {.prepareThrows = 2}}}, {"A"}, {{kTitle, "O"}}, 0,
         {"prepare A", "show A", "complete A"}, true},
        {"dialogs: a step without a page gives 2", Kind::Dialogs,
         {{"A", {.noPage = true}}}, {"A", "B"}, {}, 2, {"prepare A"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        gLog.clear();
        // Set before the steps are made below, since each copies its followers from here when
        // constructed.
        gPlans = c.plans;
        AddPageMaker(&MakeFakePage);
        ui::Script s;
        for (auto& [dialog, actions] : c.script)
            Act(s, dialog, actions);
        // Scripted for cases with and without an expected error alike; the check of ui::Alerts
        // below decides whether one should have appeared.
        s.Alert("error", true);
        ui::SetScript(std::move(s));
        std::unique_ptr<UIWorkflowDriver> driver;
        if (c.kind == Kind::Wizard)
            driver = std::make_unique<WizardWorkflowDriver>(nullptr, "IDS_CDW_WIZARD_TITLE");
        else
            driver =
                std::make_unique<DialogSequenceWorkflowDriver>(nullptr, "IDS_CDW_WIZARD_TITLE");
        for (const std::string& n : c.first)
            HxUtil::AppendStep(*driver, std::make_unique<FakeStep>(n));
        EXPECT_EQ(driver->run(), c.status);
        EXPECT_EQ(driver->GetStatus(), c.status);
        EXPECT_EQ(gLog, c.log);
        EXPECT_EQ(Failures(), "");
        EXPECT_EQ(!ui::Alerts().empty(), c.alert);
        // The driver owns the steps it was given, so it has to go before they are counted.
        driver.reset();
        EXPECT_EQ(FakeStep::live, 0);
    }
}

// The exact name "Tqrv-QnA" gives a wizard with the pickup title under either parent. The
// comparison minds case: "tqrv-qna" is treated like no mechanism, and the nested driver is then of
// the parent's kind with the plain title.
TEST_F(WorkflowDriver, NestedDriversByMechanism) {
    WizardWorkflowDriver wizard(nullptr, "IDS_CDW_WIZARD_TITLE");
    DialogSequenceWorkflowDriver dialogs(nullptr, "IDS_CDW_WIZARD_TITLE");
    struct Nested {
        HxUtil::Workflow* parent;
        const char* mechanism;
        bool wizard;
        const char* title;
    };
    for (const Nested& n : std::vector<Nested>{
             {&wizard, "Tqrv-QnA", true, "IDS_CDW_ARCOT_PICKUP_NESTED_WIZARD_TITLE"},
             {&wizard, "PLAIN", true, "IDS_CDW_NESTED_WIZARD_TITLE"},
             {&wizard, nullptr, true, "IDS_CDW_NESTED_WIZARD_TITLE"},
             {&dialogs, "Tqrv-QnA", true, "IDS_CDW_ARCOT_PICKUP_NESTED_WIZARD_TITLE"},
             {&dialogs, "tqrv-qna", false, "IDS_CDW_NESTED_WIZARD_TITLE"},
             {&dialogs, nullptr, false, "IDS_CDW_NESTED_WIZARD_TITLE"}}) {
        SCOPED_TRACE(n.mechanism ? n.mechanism : "(null)");
        // The caller owns the driver returned.
        std::unique_ptr<HxUtil::Workflow> nested(n.parent->createNestedDriver(n.mechanism));
        ASSERT_TRUE(nested);
        if (n.wizard) {
            auto* w = dynamic_cast<WizardWorkflowDriver*>(nested.get());
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->Title(), n.title);
        } else {
            auto* d = dynamic_cast<DialogSequenceWorkflowDriver*>(nested.get());
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->Title(), n.title);
        }
    }
}

TEST_F(WorkflowDriver, StoreSinkOrderAndTextsWithoutADialog) {
    DialogSequenceWorkflowDriver d(nullptr, "IDS_CDW_WIZARD_TITLE");
    // Before the run, steps keep the order they are given in, whatever the sink.
    HxUtil::AppendStep(d, std::make_unique<FakeStep>("Z"));
    {
        auto sink = d.getStepSink();
        sink->Put(new FakeStep("A"));
        sink->Put(new FakeStep("B"));
    }
    EXPECT_EQ(d.PendingCount(), 3u);
    // Takes effect although the steps already exist, because requiresInteraction reads the plan at
    // each call. The run then needs no script, as no dialog opens.
    gPlans["A"].interactive = gPlans["B"].interactive = gPlans["Z"].interactive = false;
    EXPECT_EQ(d.run(), 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"prepare Z", "complete Z", "prepare A",
                                              "complete A", "prepare B", "complete B"}));
    // No dialog shown: fitting a text does nothing.
    d.SetItemTextAndFit(reinterpret_cast<TarvRtkItem>(&d), nullptr, nullptr, 1);
    // take of another type keeps the entry.
    d.put("USE_COMPACT_REASON", new Counted);
    EXPECT_EQ(d.take<HxUtil::CText>("USE_COMPACT_REASON"), nullptr);
    EXPECT_NE(d.find("USE_COMPACT_REASON"), nullptr);
    // An entry of another type is answered like a missing one, although find has just shown that
    // it is there.
    EXPECT_EQ(d.findText("USE_COMPACT_REASON"), nullptr);
}

TEST_F(WorkflowDriver, CreatePageTwiceGivesTwoPagesAndAnUnknownStepNone) {
    // Declared before the pages, so it is destroyed after them; they refer to it as their
    // workflow.
    WizardWorkflowDriver w(nullptr, "IDS_CDW_WIZARD_TITLE");
    std::unique_ptr<HxUtil::IWorkflowStep> a = std::make_unique<FakeStep>("A");
    std::unique_ptr<HxUtil::IWorkflowStep> b = std::make_unique<FakeStep>("B");
    auto pa = CreatePage(w, a), pb = CreatePage(w, b);
    ASSERT_TRUE(pa && pb);
    EXPECT_NE(pa.get(), pb.get());
    EXPECT_FALSE(a);
    // The step lives on inside its page, and the default plan makes it valid.
    EXPECT_EQ(pa->GetStep()->isValid(w), true);
    // With its maker gone no page can be made for a FakeStep, so the next call must answer null
    // and leave c with its owner.
    RemovePageMaker(&MakeFakePage);
    std::unique_ptr<HxUtil::IWorkflowStep> c = std::make_unique<FakeStep>("C");
    EXPECT_EQ(CreatePage(w, c), nullptr);
    EXPECT_TRUE(c); // the caller keeps it
}

} // namespace
