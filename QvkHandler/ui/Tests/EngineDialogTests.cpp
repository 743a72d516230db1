// The engine dialogs' OK under the scripted user: a check that fails with an exception is
// reported, refuses and keeps the dialog open with what was typed; nothing is committed until
// a check accepts.
#include "PromptTestSupport.h"

#include "CResContext.h"
#include "DialogTexts.h"
#include "EngineDialog.h"

#include <stdexcept>

using namespace prompttest;
using ui::ItemRef;

namespace {

// The scripted user finds the dialog by this name and the field by 'text', the same code Commit
// reads, so the three have to change together.
const char kLayout[] = "dialog(name: 'Checked Entry') {\n"
                       "view(align_children: align_left, alignment: align_fill, width: 300) {\n"
                       "edit_text(alignment: align_fill, item_id: 'text');\n"
                       "ok_cancel();\n"
                       "}\n"
                       "}\n";

// Throws from its check while told to; counts its checks and commits.
class CheckedEntry : public qvkui::EngineDialog {
public:
    // The second argument is the name the test expects in the alert's "Support information" line.
    explicit CheckedEntry(int throwing) : EngineDialog("Dialog:checkedEntry", "EngineDialogTests"),
                                          throwing_(throwing) {}
    int32_t Run() { return RunLayout(kLayout); }

    int checks = 0;
    std::vector<std::string> committed;

private:
    void CreateItems() override {}
    bool Accepts() override {
        // Counted before the throw, so a check that fails with an exception is included.
        ++checks;
        // With 1, the first check sees 1, throws and leaves 0; the second sees 0 and accepts.
        if (throwing_-- > 0) throw std::runtime_error("the check failed");
        return true;
    }
    // Reads the field at the time of the commit, so the test sees what the dialog still held then.
    void Commit() override { committed.push_back(qvkui::ItemUtf8(ItemByID(TarvFourCC("text")))); }

    int throwing_;
};

TEST_F(PromptTest, AnExceptionInTheCheckIsReportedAndKeepsTheDialogOpen) {
    struct Case {
        const char* what;
        int throwing;
        bool cancel; // Cancel after the refused OK, else OK again
        // 1 when the dialog ends by OK, 2 when it ends by Cancel.
        int32_t result;
        int checks;
        std::vector<std::string> committed;
    } cases[] = {
        {"refused, then cancelled", 1, true, 2, 1, {}},
        {"refused, then accepted", 1, false, 1, 2, {"typed"}},
        {"no exception", 0, false, 1, 1, {"typed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Script s;
        s.Dialog("Checked Entry").Type(ItemRef::Code("text"), "typed").Press(ItemRef::Default());
        // The picture is taken after the refused OK and before the next button, which is only
        // possible while the dialog is still open.
        if (c.throwing) s.Snapshot().Press(c.cancel ? ItemRef::Cancel() : ItemRef::Default());
        for (int i = 0; i < c.throwing; ++i)
            s.Alert("Support information: EngineDialogTests").Button(1);
        ui::SetScript(s);
        // The cases share one host, whose records keep growing, so each case compares with the
        // counts from before its own run.
        const size_t alerts = ui::Alerts().size(), shots = ui::Snapshots().size(),
                     failures = ui::Failures().size();
        StRtkResourceContext resources;
        CheckedEntry dialog(c.throwing);
        // The refused-then-accepted case makes two checks but a single commit, and the cancelled
        // one makes one check and commits nothing.
        EXPECT_EQ(dialog.Run(), c.result);
        EXPECT_EQ(ui::Failures().size(), failures) << Failures();
        EXPECT_EQ(dialog.checks, c.checks);
        EXPECT_EQ(dialog.committed, c.committed);
        EXPECT_EQ(ui::Alerts().size(), alerts + static_cast<size_t>(c.throwing))
            << "the failure is reported";
        if (c.throwing) {
            ASSERT_EQ(ui::Snapshots().size(), shots + 1) << "the dialog stayed open";
            EXPECT_EQ(ShownText(ui::Snapshots().back().svg, "text"), "typed");
        }
    }
}

} // namespace
