// The password dialog under the scripted user: what it shows, what OK hands back (UTF-8, only
// a non-empty password, only once the check accepts it), and what Cancel leaves alone.
#include "PromptTestSupport.h"

#include "QvkHandler/AuthenticateDlg.h"

using namespace prompttest;
using ui::ItemRef;

namespace {

// What the note item shows when the dialog is given an empty note.
const std::string kNoteOfLayout = "Enter the password of the digital ID.";

struct Typed {
    const char* what;
    std::string password; // UTF-8
    size_t units;         // its UTF-16 length: the bullets shown
};

TEST_F(PromptTest, OkHandsBackTheTypedPasswordAsUtf8AndShowsOnlyBullets) {
    // Bytes, characters and bullets differ on purpose. The second password is 9 bytes but 6 UTF-16
    // units. In the third, the first character takes 4 bytes and a surrogate pair, so with "key"
    // it makes 2 + 3 = 5 bullets.
    const Typed cases[] = {
        {"ascii", "user-pass", 9},
        {"latin and euro", "p\xC3\xA4ss \xE2\x82\xAC", 6},
        {"outside the basic plane", "\xF0\x9D\x84\x9Ekey", 5},
        {"blanks kept", "  two  ", 7},
    };
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp has already prepared the first case, which is recognised by its address at the
        // start of the array. Later cases need a new host, as the test expects exactly one picture
        // in each.
        if (&c != cases) Fresh();
        ui::SetScript(ui::Script()
                          .Dialog("Alice Example")
                          .Type(ItemRef::Code("cpwd"), c.password)
                          .Snapshot()
                          .Press(ItemRef::Default()));
        CAuthenticateDlg dialog("Alice Example", "", "Log in to sign.");
        osutil::SecretBytes password;
        ASSERT_TRUE(dialog.DoModal(password)) << Failures();
        EXPECT_EQ(password.View(), c.password);
        EXPECT_EQ(Failures(), "");
        // An answer left over would mean that the dialog closed before the user had done
        // everything in the script.
        EXPECT_TRUE(ui::UnusedAnswers().empty());

        ASSERT_EQ(ui::Snapshots().size(), 1u);
        const std::string& svg = ui::Snapshots()[0].svg;
        EXPECT_EQ(ShownText(svg, "Name"), "(absent)");
        EXPECT_EQ(ShownText(svg, "Note"), "Log in to sign.");
        // One bullet, three bytes in UTF-8, for each UTF-16 unit typed.
        std::string bullets;
        for (size_t i = 0; i < c.units; ++i)
            bullets += "\xE2\x80\xA2";
        EXPECT_EQ(ShownText(svg, "cpwd"), bullets);
        // Beyond the field itself, neither the picture's source nor the user's transcript may
        // contain the typed password.
        EXPECT_EQ(svg.find(c.password), std::string::npos);
        EXPECT_EQ(ui::Transcript().find(c.password), std::string::npos);
    }
}

TEST_F(PromptTest, CancelAnswersFalseAndLeavesThePasswordAlone) {
    for (bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "after typing" : "untouched");
        ui::Script s;
        s.Dialog("Alice Example");
        if (typed) s.Type(ItemRef::Code("cpwd"), "secret");
        s.Press(ItemRef::Cancel());
        ui::SetScript(s);
        CAuthenticateDlg dialog("Alice Example", "", "");
        // Starts with a value of its own, since clearing an empty one could not be noticed.
        osutil::SecretBytes password("kept");
        EXPECT_FALSE(dialog.DoModal(password));
        EXPECT_EQ(password.View(), "kept");
        EXPECT_EQ(Failures(), "");
        EXPECT_TRUE(ui::UnusedAnswers().empty());
    }
}

// Counts the checks and refuses the first ones.
class CheckingDlg : public CAuthenticateDlg {
public:
    using CAuthenticateDlg::CAuthenticateDlg;
    // Records the password before deciding, so refused ones are listed too. Check number n passes
    // when n is greater than refusals: with 1 the first is refused and the second accepted, with 0
    // the first is accepted. The list is not emptied between runs, so the count goes on when the
    // same dialog is run again.
    bool Verify(const osutil::SecretBytes& password, const CUIContext& context) override {
        checked.emplace_back(password.View());
        contexts.push_back(&context);
        return static_cast<int>(checked.size()) > refusals;
    }
    std::vector<std::string> checked;
    // Addresses rather than copies, so that a test can tell whether the caller's own object
    // arrived. They are read after DoModal has returned and so rely on the context still existing
    // then.
    std::vector<const CUIContext*> contexts;
    int refusals = 0;
};

// OK is pressed three times: with the field untouched, after typing an empty text, and with "late"
// in it.
TEST_F(PromptTest, OkWithAnEmptyFieldStaysOpenWithoutAskingTheCheck) {
    // Were the dialog to close at the first OK, the user would fail the run: its actions
    // would be left undone.
    ui::SetScript(ui::Script()
                      .Dialog("Alice Example")
                      .Press(ItemRef::Id(1))
                      .Type(ItemRef::Code("cpwd"), "")
                      .Press(ItemRef::Id(1))
                      .Type(ItemRef::Code("cpwd"), "late")
                      .Press(ItemRef::Id(1)));
    CheckingDlg dialog("Alice Example", "", "");
    osutil::SecretBytes password;
    ASSERT_TRUE(dialog.DoModal(password)) << Failures();
    EXPECT_EQ(password.View(), "late");
    // A single entry shows that neither of the two empty attempts reached Verify.
    EXPECT_EQ(dialog.checked, std::vector<std::string>{"late"});
    EXPECT_EQ(Failures(), "");
}

TEST_F(PromptTest, TheCheckIsAskedWithTheCallersContextOrAnEmptyOne) {
    CUIContext context;
    context.title = CHxText("Signing", TextEncoding::PDFText);
    const CUIContext* const contexts[] = {&context, nullptr};
    for (const CUIContext* given : contexts) {
        SCOPED_TRACE(given ? "the caller's" : "none given");
        if (!given) Fresh();
        ui::SetScript(ui::Script()
                          .Dialog("Alice Example")
                          .Type(ItemRef::Code("cpwd"), "pw")
                          .Press(ItemRef::Default()));
        CheckingDlg dialog("Alice Example", "", "", given);
        osutil::SecretBytes password;
        ASSERT_TRUE(dialog.DoModal(password)) << Failures();
        ASSERT_EQ(dialog.contexts.size(), 1u);
        if (given) {
            // Compares addresses: the check has to receive the caller's object itself, not an
            // equal copy.
            EXPECT_EQ(dialog.contexts[0], given);
        } else {
            // Verify takes a reference, so without a caller's context it still gets a real object,
            // one with no parent and no title.
            EXPECT_EQ(dialog.contexts[0]->parent, nullptr);
            EXPECT_TRUE(dialog.contexts[0]->title.IsEmpty());
        }
    }
}

TEST_F(PromptTest, WithANameOnlyTheDialogIsTheLayoutTextTitledWithTheName) {
    struct Case {
        // An empty title leaves the name as the dialog's title; any other title takes its place.
        const char* title;
        const char* label;
    } cases[] = {{"", "Alice Example"}, {"Unlock", "Unlock"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (&c != cases) Fresh();
        ui::SetScript(ui::Script().Dialog(c.label).Snapshot().Press(ItemRef::Cancel()));
        CAuthenticateDlg dialog("Alice Example", c.title, "");
        osutil::SecretBytes password;
        EXPECT_FALSE(dialog.DoModal(password));
        ASSERT_EQ(ui::Snapshots().size(), 1u) << Failures();
        const std::string& svg = ui::Snapshots()[0].svg;
        EXPECT_FALSE(Shown(svg, "Show")) << "no certificate to show";
        // The name item is missing from the picture altogether, which differs from an item shown
        // without text: ShownText gives "" for that.
        EXPECT_EQ(ShownText(svg, "Name"), "(absent)");
        EXPECT_EQ(ShownText(svg, "Note"), kNoteOfLayout);
        EXPECT_EQ(Failures(), "");
    }
}

TEST_F(PromptTest, ARefusedPasswordEmptiesTheFieldAndTheDialogStaysOpen) {
    ui::SetScript(ui::Script()
                      .Dialog("Alice Example")
                      .Type(ItemRef::Code("cpwd"), "first")
                      .Press(ItemRef::Id(1))
                      .Snapshot()
                      .Type(ItemRef::Code("cpwd"), "second")
                      .Press(ItemRef::Id(1)));
    CheckingDlg dialog("Alice Example", "", "");
    // The first check fails and the second passes, so the picture taken between the two OKs shows
    // the field just after a refusal.
    dialog.refusals = 1;
    osutil::SecretBytes password;
    ASSERT_TRUE(dialog.DoModal(password)) << Failures();
    EXPECT_EQ(password.View(), "second");
    EXPECT_EQ(dialog.checked, (std::vector<std::string>{"first", "second"}));
    ASSERT_EQ(ui::Snapshots().size(), 1u);
    // An empty text, not "(absent)": the field is still shown but holds nothing, so the user
    // starts over instead of adding to the refused password.
    EXPECT_EQ(ShownText(ui::Snapshots()[0].svg, "cpwd"), "") << "the refused password is gone";

    // Refused until the user gives up: Cancel, and the caller's text is untouched.
    ui::SetScript(ui::Script()
                      .Dialog("Alice Example")
                      .Type(ItemRef::Code("cpwd"), "third")
                      .Press(ItemRef::Id(1))
                      .Press(ItemRef::Cancel()));
    // The same dialog has already counted two checks, so "third" is the third. With refusals still
    // at 1 it would be accepted, as 3 > 1; with 100 it is refused.
    dialog.refusals = 100;
    osutil::SecretBytes untouched("kept");
    EXPECT_FALSE(dialog.DoModal(untouched));
    EXPECT_EQ(untouched.View(), "kept");
    EXPECT_EQ(Failures(), "");
}

// Uses the constructor that takes a title and a note but no name. Without a title the user knows
// the dialog by its number, and without a note the layout's own text stays.
TEST_F(PromptTest, WithoutADigitalIDTheDialogIsTheLayoutTextEvenWithATitle) {
    struct Case {
        const char* title;
        const char* note;
        const char* label; // the dialog as the user knows it
        std::string shownNote;
    } cases[] = {
        {"", "", "#20119", kNoteOfLayout},
        {"report.p12", "Enter the password of the digital ID file.", "report.p12",
         "Enter the password of the digital ID file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (&c != cases) Fresh();
        ui::SetScript(ui::Script()
                          .Dialog(c.label)
                          .Type(ItemRef::Code("cpwd"), "pw")
                          .Snapshot()
                          .Press(ItemRef::Default()));
        CAuthenticateDlg dialog(c.title, c.note);
        osutil::SecretBytes password;
        ASSERT_TRUE(dialog.DoModal(password)) << Failures();
        EXPECT_EQ(password.View(), "pw");
        ASSERT_EQ(ui::Snapshots().size(), 1u);
        EXPECT_EQ(ShownText(ui::Snapshots()[0].svg, "Name"), "(absent)");
        EXPECT_EQ(ShownText(ui::Snapshots()[0].svg, "Note"), c.shownNote);
        EXPECT_EQ(ShownText(ui::Snapshots()[0].svg, "cpwd"), "\xE2\x80\xA2\xE2\x80\xA2");
        EXPECT_EQ(Failures(), "");
    }
}

TEST_F(PromptTest, TheNextRunShowsANewNoteAndALongNoteGrowsTheDialog) {
    const std::string longNote =
        "The digital ID could not be authenticated. Check that the password is the one the "
        "file was protected with when it was made, then try once more.";
    // One script serves both runs: the first dialog is cancelled, the second accepted. That puts
    // their pictures at 0 and 1.
    ui::SetScript(ui::Script()
                      .Dialog("Alice Example")
                      .Snapshot()
                      .Press(ItemRef::Cancel())
                      .Dialog("Alice Example")
                      .Snapshot()
                      .Type(ItemRef::Code("cpwd"), "pw")
                      .Press(ItemRef::Default()));
    CAuthenticateDlg dialog("Alice Example", "", "");
    osutil::SecretBytes password;
    EXPECT_FALSE(dialog.DoModal(password));
    // Set between the runs on the same object, so the second run has to take up the new note
    // instead of showing the first one's text again.
    dialog.SetNote(longNote);
    EXPECT_TRUE(dialog.DoModal(password));
    // Has to stop the test when a picture is missing, because the lines below index both.
    ASSERT_EQ(ui::Snapshots().size(), 2u) << Failures();
    const std::string& first = ui::Snapshots()[0].svg;
    const std::string& second = ui::Snapshots()[1].svg;
    EXPECT_EQ(ShownText(first, "Note"), kNoteOfLayout) << "an empty note keeps the layout's";
    EXPECT_EQ(ShownText(second, "Note"), longNote);
    // Only the order of the two heights is checked, so the test does not depend on the exact size
    // of the text.
    EXPECT_GT(PictureHeight(second), PictureHeight(first));
    EXPECT_EQ(Failures(), "");
}

} // namespace
