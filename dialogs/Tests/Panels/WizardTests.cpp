// The wizard frame under a scripted user: history, growth, step lists, erase; and the
// single-panel dialog.
#include "CHxText.h"
#include "DialogTestSupport.h"
#include "PluginWizard.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "StringTable.h"

#include "HostTestUser.h"

#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

using namespace dlgtest;
using ui::ItemRef;

namespace {

// Shared by the pages of a test in the order of their calls, so one comparison checks the sequence
// across pages. SetUp empties it.
std::vector<std::string> gLog;

// Narrows each UTF-16 unit to one char, which is right for ASCII alone; the titles and labels read
// here are ASCII.
std::string Utf8(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

class Page : public IRtkPluginPanel {
public:
    // title_ reads name_, not the moved-from parameter. This works because name_ is declared
    // before title_, and members are initialised in the order of their declaration.
    explicit Page(std::string name, int32_t width = 200, int32_t height = 100)
        : name_(std::move(name)), title_(name_.c_str(), TextEncoding::PDFText) {
        // Kept in a member because getLayoutText hands out a pointer into it. The size of the root
        // view is what the wizard's panel area grows by.
        text_ = "dialog() { view(item_id: 'root', width: " + std::to_string(width) +
                ", height: " + std::to_string(height) + ") { static_text(name: '" + name_ +
                "'); } }";
    }
    void setContainer(IRtkPluginPanelContainer* c) override { container = c; }
    const char* getLayoutText() override { return text_.c_str(); }
    TarvText getTitle() override { return title_.Text(); }
    void createItems(CTarvRtkDialog& d) override {
        // The caption of the Next button is read at the moment the page is shown, so the log also
        // tells whether the wizard offered "Next >" or "Finish".
        std::string next = Utf8(GetRtkItemUnits(RtkItemByID(d.Dialog(), TarvFourCC("wzNX"))));
        gLog.push_back("show " + name_ + " [" + next + "]");
        if (onShow) onShow(d);
    }
    bool validate(CTarvRtkDialog& d) override {
        // Logged before the hook runs, so a refused validation appears in the log as well.
        gLog.push_back("validate " + name_);
        return onValidate ? onValidate(d) : true;
    }
    void commit(CTarvRtkDialog&) override { gLog.push_back("commit " + name_); }
    void destroyItems(CTarvRtkDialog&) override {}
    bool hasFollowingPanels() override { return following; }
    bool keepInHistory() override { return keep; }

    IRtkPluginPanelContainer* container = nullptr;
    // A page with keep set to false is dropped from the wizard's list when the user goes back past
    // it.
    bool keep = true, following = false;
    std::function<void(CTarvRtkDialog&)> onShow;
    std::function<bool(CTarvRtkDialog&)> onValidate;

private:
    std::string name_;
    CHxText title_;
    std::string text_;
};

CRtkPluginWizard::Labels WizardLabels() {
    // The order is that of the fields: close, back, next, finish.
    return {StringTableNumber("IDS_WIZARD_CLOSE"), StringTableNumber("IDS_WIZARD_BACK"),
            StringTableNumber("IDS_WIZARD_NEXT"), StringTableNumber("IDS_WIZARD_FINISH")};
}

struct Wizard : DialogTest {
    // Texts belong to the host of the test, made afresh by each SetUp.
    void SetUp() override {
        // The texts are emplaced after the base SetUp so that they belong to the new host. Some
        // tests call SetUp again halfway to get a fresh host and an empty log.
        DialogTest::SetUp();
        gLog.clear();
        title.emplace("Test Wizard", TextEncoding::PDFText);
        stepsTitle.emplace("Steps", TextEncoding::PDFText);
    }
    std::optional<CHxText> title, stepsTitle;
    std::unique_ptr<CRtkPluginWizard> Make(int32_t steps = 0, bool fixed = false, int32_t w = 400,
                                           int32_t h = 375) {
        std::optional<CRtkPluginWizard::Steps> s;
        // Zero steps means that no Steps value is passed at all, and the wizard has no step list.
        if (steps) s = CRtkPluginWizard::Steps{stepsTitle->Text(), 200, steps};
        return std::make_unique<CRtkPluginWizard>(title->Text(), WizardLabels(), s, w, h, nullptr,
                                                  fixed, -1);
    }
    static ui::Script Press(ui::Script s, std::initializer_list<const char*> codes) {
        for (const char* c : codes)
            s.Press(ItemRef::Code(c));
        return s;
    }
    // Reads the host's own item, so its text and visibility can be checked directly. The answer is
    // null when the dialog has no such item.
    static tarv::host::ui::Item* ItemOf(CRtkPluginWizard& w, const char* code) {
        return tarv::host::ui::FindItem(tarv::host::ui::DialogOf(w.Frame().Dialog()),
                                        TarvFourCC(*reinterpret_cast<const char(*)[5]>(code)));
    }
};

TEST_F(Wizard, BackDropsPagesNotKeptInHistoryAndFinishEndsWithOne) {
    auto w = Make();
    Page p1("P1"), p2("P2"), p3("P3");
    p2.keep = false;
    for (Page* p : {&p1, &p2, &p3})
        AppendPanel(*w, p);
    EXPECT_EQ(p1.container, w.get());
    // Back on P3 validates nothing and skips P2, landing on P1. P2 leaves the list at that point,
    // so the next press goes from P1 straight to P3, now the last page, and the final press
    // finishes.
    Script(Press(ui::Script().Dialog("Test Wizard"), {"wzNX", "wzNX", "wzBK", "wzNX", "wzNX"}));
    // run answers 1 when the wizard is finished and 2 when it is cancelled.
    EXPECT_EQ(w->run(nullptr), 1);
    EXPECT_EQ(Failures(), "");
    std::vector<std::string> want = {"show P1 [Next >]", "validate P1",      "commit P1",
                                     "show P2 [Next >]", "validate P2",      "commit P2",
                                     "show P3 [Finish]", "show P1 [Next >]", "validate P1",
                                     "commit P1",        "show P3 [Finish]", "validate P3",
                                     "commit P3"};
    EXPECT_EQ(gLog, want);
    int n = 0;
    for (auto it = w->begin(); !(it == w->end()); ++it)
        ++n;
    EXPECT_EQ(n, 2); // P2 left the list
}

TEST_F(Wizard, ARefusingPageStaysAndCancelCommitsNothing) {
    auto w = Make();
    Page p1("P1"), p2("P2");
    p1.onValidate = [](CTarvRtkDialog&) { return false; };
    p2.following = true;
    AppendPanel(*w, &p1);
    AppendPanel(*w, &p2);
    Script(Press(ui::Script().Dialog("Test Wizard"), {"wzNX", "wzCN"}));
    EXPECT_EQ(w->run(nullptr), 2);
    EXPECT_EQ(Failures(), "");
    // The refusing page is not shown a second time: its items stay as they are, and there is no
    // second "show P1" and no commit.
    std::vector<std::string> want = {"show P1 [Next >]", "validate P1"};
    EXPECT_EQ(gLog, want);
}

TEST_F(Wizard, AWizardWithoutPanelsOffersOnlyCancel) {
    auto w = Make();
    // Next is disabled without panels, so the press is recorded as a failure of the script and the
    // run still ends as cancelled.
    Script(Press(ui::Script().Dialog("Test Wizard"), {"wzNX"}));
    EXPECT_EQ(w->run(nullptr), 2);
    ASSERT_EQ(ui::Failures().size(), 1u);
    EXPECT_NE(ui::Failures()[0].find("disabled"), std::string::npos) << Failures();
    // Makes a fresh host, so the failure provoked above does not count in the second half.
    SetUp();
    w = Make();
    Script(Press(ui::Script().Dialog("Test Wizard"), {"wzCN"}));
    EXPECT_EQ(w->run(nullptr), 2);
    EXPECT_EQ(Failures(), "");
}

TEST_F(Wizard, InsertedPanelsGrowTheAreaUpTo800By600UnlessFixed) {
    auto w = Make();
    Page small("S", 300, 200), big("B", 900, 700);
    AppendPanel(*w, &small);
    // The area starts at 400 by 375 and does not shrink for the 300 by 200 page. The 900 by 700
    // page then raises it to the limit in both directions, 800 by 600.
    EXPECT_EQ(w->getPanelWidth(), 400);
    EXPECT_EQ(w->getPanelHeight(), 375);
    AppendPanel(*w, &big);
    EXPECT_EQ(w->getPanelWidth(), 800);
    EXPECT_EQ(w->getPanelHeight(), 600);
    // A fixed wizard keeps its size even for the page that is too large for it.
    auto fixed = Make(0, true);
    AppendPanel(*fixed, &big);
    EXPECT_EQ(fixed->getPanelWidth(), 400);
    EXPECT_EQ(fixed->getPanelHeight(), 375);
    EXPECT_NE(w->LayoutText().find("view(item_id: 'wzPN', width: 800, height: 600)\n{\n}\n"),
              std::string::npos);
}

TEST_F(Wizard, TheStepListShowsTheFirstTitlesAndHidesUnusedSteps) {
    // Four panels fill four of the six steps and leave the last two hidden. Eight panels fill all
    // six, and the last two titles have no step.
    for (int panels : {4, 8}) {
        SetUp();
        auto w = Make(6);
        std::vector<std::unique_ptr<Page>> pages;
        for (int i = 0; i < panels; ++i) {
            pages.push_back(std::make_unique<Page>("Step" + std::to_string(i)));
            AppendPanel(*w, pages.back().get());
        }
        std::vector<std::string> titles;
        std::vector<bool> shown;
        // Read once the frame is complete (the step list follows the first page).
        pages[0]->onValidate = [&](CTarvRtkDialog&) {
            for (int i = 0; i < 6; ++i) {
                std::string t = "wzT" + std::to_string(i);
                auto* item = ItemOf(*w, t.c_str());
                if (!item) {
                    ADD_FAILURE() << t;
                    return false;
                }
                titles.push_back(Utf8(item->text));
                shown.push_back(item->visible);
            }
            // Refusing keeps the wizard on the first page, where the script then cancels.
            return false;
        };
        Script(Press(ui::Script().Dialog("Test Wizard"), {"wzNX", "wzCN"}));
        EXPECT_EQ(w->run(nullptr), 2);
        EXPECT_EQ(Failures(), "");
        // Six entries show that the hook ran once to its end, and they make the indexing below
        // valid.
        ASSERT_EQ(shown.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(shown[i], i < panels) << panels << "/" << i;
            if (i < panels) {
                EXPECT_EQ(titles[i], "Step" + std::to_string(i));
            }
        }
    }
}

TEST_F(Wizard, ErasingTheFirstPageWhileTheLastIsShownMovesBack) {
    auto w = Make();
    Page p1("P1"), p2("P2"), p3("P3");
    int asked = 0;
    p3.onValidate = [&](CTarvRtkDialog&) {
        // The first request on P3 erases P1 and refuses; the second one accepts. After the erase
        // the wizard shows P2, the page before the current one, so the script needs two more
        // presses to finish.
        if (asked++ == 0) {
            w->erase(w->begin());
            return false;
        }
        return true;
    };
    for (Page* p : {&p1, &p2, &p3})
        AppendPanel(*w, p);
    Script(Press(ui::Script().Dialog("Test Wizard"), {"wzNX", "wzNX", "wzNX", "wzNX", "wzNX"}));
    EXPECT_EQ(w->run(nullptr), 1);
    EXPECT_EQ(Failures(), "");
    std::vector<std::string> want = {
        "show P1 [Next >]", "validate P1",      "commit P1",   "show P2 [Next >]", "validate P2",
        "commit P2",        "show P3 [Finish]", "validate P3", "show P2 [Next >]", "validate P2",
        "commit P2",        "show P3 [Finish]", "validate P3", "commit P3"};
    EXPECT_EQ(gLog, want);
}

// Outside a run the position is kept, but never on an erased node: erasing the page the last
// run ended on, then the first, leaves a wizard that runs again from its first page.
TEST_F(Wizard, ErasingOutsideARunNeverLeavesTheCurrentPageDangling) {
    auto w = Make();
    Page p1("P1"), p2("P2"), p3("P3");
    for (Page* p : {&p1, &p2, &p3})
        AppendPanel(*w, p);
    Script(Press(ui::Script().Dialog("Test Wizard"), {"wzNX", "wzNX", "wzNX"}));
    ASSERT_EQ(w->run(nullptr), 1);
    // Two steps from the first page reach P3, the third and last one.
    auto last = w->begin();
    ++last;
    ++last;
    w->erase(last); // the page the run ended on
    w->erase(w->begin());
    gLog.clear();
    Script(Press(ui::Script().Dialog("Test Wizard"), {"wzNX"}));
    EXPECT_EQ(w->run(nullptr), 1);
    EXPECT_EQ(Failures(), "");
    // P2 is now both the first and the last page, so it offers Finish at once and a single press
    // ends the run.
    std::vector<std::string> want = {"show P2 [Finish]", "validate P2", "commit P2"};
    EXPECT_EQ(gLog, want);
}

TEST_F(Wizard, ButtonsTakeTheWidestLabelPlusTwentyAndAtLeast64) {
    // (next label, the buttons' width): short labels get the minimum; a long one its width
    // (7 pixels a character in the stand-in's fonts) plus 20, so no label touches its border.
    const std::vector<std::pair<const char*, int32_t>> cases = {
        {"IDS_WIZARD_NEXT", 64},                   // "Next >": 42 + 20 = 62
        {"IDS_SECUREDDOC_DMB_PROPS", 19 * 7 + 20}, // "Security Properties"
    };
    for (auto& [next, width] : cases) {
        CRtkPluginWizard::Labels labels = WizardLabels();
        labels.next = StringTableNumber(next);
        CRtkPluginWizard w(title->Text(), labels, std::nullopt, 400, 375, nullptr, false, -1);
        // A named string, because the match object keeps iterators into the text it searched.
        const std::string text = w.LayoutText();
        for (const char* code : {"wzCN", "wzBK", "wzNX"}) {
            std::smatch m;
            ASSERT_TRUE(std::regex_search(
                text, m, std::regex(std::string("item_id: '") + code + "', width: (\\d+)")))
                << code;
            // The three buttons share one width, taken from the widest label. The long Next label
            // therefore makes Cancel and Back 19 * 7 + 20 = 153 wide as well.
            EXPECT_EQ(std::stoi(m[1]), width) << next << " " << code;
        }
    }
}

// A page whose note is set to a long text, fitted as the policy pages fit theirs.
class NotePage : public Page {
public:
    // The base still supplies the title and the log entries; its own layout text is not used,
    // since getLayoutText is overridden.
    NotePage() : Page("Notes") {}
    const char* getLayoutText() override {
        return "dialog() { view(item_id: 'root', width: 200, height: 100) "
               "{ static_text(item_id: 'note', width: 120); } }";
    }
};

TEST_F(Wizard, APagesTextFitLeavesTheStepListWhereItIs) {
    auto w = Make(3);
    NotePage notes;
    Page p2("P2"), p3("P3");
    for (Page* p : std::initializer_list<Page*>{&notes, &p2, &p3})
        AppendPanel(*w, p);
    std::vector<int16_t> before, after;
    // Collects the top edges of four step list items in a fixed order, so the two vectors can be
    // compared element by element.
    auto tops = [](CTarvRtkDialog& d, std::vector<int16_t>& out) {
        for (int32_t id :
             {TarvFourCC("wzT1"), TarvFourCC("wzT2"), TarvFourCC("wzI1"), TarvFourCC("wzI2")})
            out.push_back(GetRtkItemBounds(RtkItemByID(d.Dialog(), id)).top);
    };
    notes.onShow = [&](CTarvRtkDialog& d) {
        tops(d, before);
        CHxText text("A note long enough to take several lines of its narrow item, and more.",
                     TextEncoding::PDFText);
        // The narrow item has to grow for this text. The frame's ids go along with the call, and
        // the equal tops below show that the step list does not move with the page's items.
        SetRtkItemTextAndFit(RtkItemByID(d.Dialog(), TarvFourCC("note")), text.Text(),
                             CRtkPluginWizard::FrameItemIDs(), false, false);
        tops(d, after);
    };
    Script(Press(ui::Script().Dialog("Test Wizard"), {"wzCN"}));
    EXPECT_EQ(w->run(nullptr), 2);
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(after, before);
}

TEST_F(Wizard, AnIteratorOfAnotherContainerIsRefused) {
    auto a = Make(), b = Make();
    Page p("P");
    // Both wizards have the same type, so the check is on the container the iterator came from. It
    // applies to an end iterator too, which points at no panel.
    EXPECT_THROW(a->insert(b->end(), &p), std::bad_cast);
}

TEST_F(Wizard, ASinglePanelDialogRunsItsPanelWithOkAndCancel) {
    auto* page = new Page("Only", 250, 120);
    int validations = 0;
    // The first Ok is refused and the second accepted, which is why the script presses item 1
    // twice.
    page->onValidate = [&](CTarvRtkDialog&) { return ++validations > 1; };
    CHxText t("One Page", TextEncoding::PDFText);
    // The height comes before the width here, unlike in Page: 250, 400 gives a view of width 400
    // and height 250.
    CRtkSinglePanelDlg d(t.Text(), 250, 400, page);
    EXPECT_NE(d.LayoutText().find("view(item_id: 'wzPN', width: 400, height: 250)\n{\n}\n"),
              std::string::npos);
    auto it = d.begin();
    EXPECT_EQ(*it, page);
    ++it;
    EXPECT_TRUE(it == d.end());
    Page other("X");
    // The dialog holds exactly one panel; an insert adds nothing and answers the end iterator.
    EXPECT_TRUE(d.insert(d.begin(), &other) == d.end());
    Script(ui::Script().Dialog("One Page").Press(ItemRef::Id(1)).Press(ItemRef::Id(1)));
    EXPECT_EQ(d.run(nullptr), 1);
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(validations, 2);
    EXPECT_EQ(gLog.back(), "commit Only");
}

} // namespace
