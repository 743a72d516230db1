// Tabbed dialogs: pages built on first choice, the current page's veto on a change of tab and
// on OK, and commits in page order.
#include "DialogTestSupport.h"
#include "NukUtils.h"
#include "StringTable.h"
#include "TabbedDialog.h"

#include <deque>
#include <string>
#include <vector>

using namespace dlgtest;
using ui::ItemRef;

namespace {

// Runs tabbed dialogs against a scripted user and compares the exact order in which the dialog
// calls its page handlers. The pages append a line to one shared log for each callback, and a
// page's validation can be told in advance to refuse. A test sets its script before Run and reads
// the log after Run has returned, so the log also covers the teardown of the pages.
constexpr int32_t kMultiPanel = 20100; // bundle/Resources/dialogs/20100.evdr

// Outlives a single test and is written by every page, so SetUp empties it; entries left from an
// earlier test would break the whole-list comparisons.
std::vector<std::string> gLog;

class Page : public CTabPanelHandler {
public:
    Page(std::string name, const char* titleName, int32_t resource, std::deque<bool> answers = {})
        : CTabPanelHandler(StringTableNumber(titleName), resource), name_(std::move(name)),
          answers_(std::move(answers)) {}
    void Ready() override { gLog.push_back("build " + name_); }
    bool Validate() override {
        bool ok = true;
        // Answers are used up front to back, and an empty queue accepts. With {false, true} the
        // first call refuses, the second accepts, and so would any later one.
        if (!answers_.empty()) {
            ok = answers_.front();
            answers_.pop_front();
        }
        gLog.push_back("validate " + name_ + (ok ? "" : " (refused)"));
        return ok;
    }
    void Commit() override { gLog.push_back("commit " + name_); }
    void Destroyed() override { gLog.push_back("destroyed " + name_); }

    const std::string& Name() const { return name_; }

private:
    std::string name_;
    std::deque<bool> answers_;
};

struct Tabbed : DialogTest {
    void SetUp() override {
        DialogTest::SetUp();
        gLog.clear();
        // Added after the base SetUp, which boots the host and resets the resource state. The
        // numbers are the ones the tests hand to their pages.
        ui::AddDialogResource(7201, "dialog() { edit_text(item_id: 'fldA', width: 200); }");
        ui::AddDialogResource(7202, "dialog() { check_box(item_id: 'chkB', name: 'Keep'); }");
        ui::AddDialogResource(7203, "dialog() { static_text(name: 'Third'); }");
    }
};

TEST_F(Tabbed, TheCurrentPageVetoesTabChangesAndOkAndBuiltPagesCommitInPageOrder) {
    Page a("A", "IDS_BED_Chain", 7201, {false, true});
    Page b("B", "IDS_BED_Text", 7202, {false, true});
    Page c("C", "IDS_BED_Title", 7203);
    CTabPanelHandler* pages[] = {&a, &b, &c};
    // Each action comes twice because the current page refuses it the first time. A refused Tab
    // leaves page A current, and a refused OK leaves the dialog open for the second press.
    Script(ui::Script()
               .Dialog("rtkMultiPanelDlg")
               .Tab(ItemRef::Code("Tabs"), "Text")
               .Tab(ItemRef::Code("Tabs"), "Text")
               .Press(ItemRef::Id(1))
               .Press(ItemRef::Id(1)));
    CTabbedDialog d;
    EXPECT_TRUE(d.Run(kMultiPanel, pages, 3, 0));
    EXPECT_EQ(Failures(), "");
    // OK asks only the current page B; A was last validated when its tab was left. Page C is never
    // chosen, so it is never built and gets neither a commit nor a destroyed call.
    std::vector<std::string> want = {"build A",
                                     "validate A (refused)",
                                     "validate A",
                                     "build B",
                                     "validate B (refused)",
                                     "validate B",
                                     "commit A",
                                     "commit B",
                                     "destroyed A",
                                     "destroyed B"};
    EXPECT_EQ(gLog, want);
}

TEST_F(Tabbed, ASinglePageIsSelectedAtOnceAndCommittedOnOk) {
    Page a("A", "IDS_BED_Chain", 7201);
    CTabPanelHandler* pages[] = {&a};
    // There is no Tab step: typing into fldA relies on the only page having been built without a
    // choice by the user.
    Script(ui::Script()
               .Dialog("rtkMultiPanelDlg")
               .Type(ItemRef::Code("fldA"), "x")
               .Press(ItemRef::Id(1)));
    CTabbedDialog d;
    EXPECT_TRUE(d.Run(kMultiPanel, pages, 1, 0));
    EXPECT_EQ(Failures(), "");
    std::vector<std::string> want = {"build A", "validate A", "commit A", "destroyed A"};
    EXPECT_EQ(gLog, want);
    EXPECT_STREQ(a.Title(), "Error chain");
}

TEST_F(Tabbed, CancelCommitsNothing) {
    Page a("A", "IDS_BED_Chain", 7201);
    CTabPanelHandler* pages[] = {&a};
    Script(ui::Script().Dialog("rtkMultiPanelDlg").Press(ItemRef::Id(2)));
    CTabbedDialog d;
    EXPECT_FALSE(d.Run(kMultiPanel, pages, 1, 0));
    // Cancel does not ask the page to validate, but a built page still gets its destroyed call.
    std::vector<std::string> want = {"build A", "destroyed A"};
    EXPECT_EQ(gLog, want);
}

// Each page is one group of items under its tab: every tab's group is shown when the tabs are
// made (the tab group shows the chosen one), and a built page's group is hidden when the
// dialog goes.
TEST_F(Tabbed, PagesAreShownWithTheirTabsAndHiddenWhenTheDialogGoes) {
    struct Watched : Page {
        using Page::Page;
        // Lets a callback on one page look at the groups of all pages. It must be set before Run,
        // since Visible dereferences it without a check.
        std::vector<Watched*>* all = nullptr;
        std::string Visible() const {
            std::string seen;
            for (Watched* p : *all)
                if (p->Tab() && tarv::host::ui::NukItemOf(NukTabItem(p->Tab())).visible)
                    seen += " " + p->Name();
            return seen;
        }
        // Page itself does not override Shown, which is why the logs of the other tests have no
        // shown lines.
        void Shown() override { gLog.push_back("shown " + Name() + ":" + Visible()); }
        void Destroyed() override { gLog.push_back("destroyed " + Name() + ":" + Visible()); }
    };
    Watched a("A", "IDS_BED_Chain", 7201), b("B", "IDS_BED_Text", 7202);
    std::vector<Watched*> all = {&a, &b};
    a.all = b.all = &all;
    CTabPanelHandler* pages[] = {&a, &b};
    Script(ui::Script().Dialog("rtkMultiPanelDlg").Press(ItemRef::Id(2)));
    CTabbedDialog d;
    EXPECT_FALSE(d.Run(kMultiPanel, pages, 2, 0));
    // B is never built and so logs nothing itself, yet its group counts as visible both times. A's
    // group is already hidden when its Destroyed runs, which leaves only B in the last entry.
    std::vector<std::string> want = {"build A", "shown A: A B", "destroyed A: B"};
    EXPECT_EQ(gLog, want);
}

} // namespace
