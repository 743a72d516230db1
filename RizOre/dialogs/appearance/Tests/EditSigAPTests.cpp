// The appearance editor in a test host: the preview's size and its builds, what a
// non-editable appearance allows, the graphic choices and their import (a one-page PDF, a file
// that gives no stream), the label flags, the empty name, and the new-appearance command that
// stores on OK only.
#include "RizOreDialogs/EditSigAP.h"

#include "HostTestUser.h"
#include "ScopedEnv.h"
#include "SigTestSupport.h"
#include "ToolkitSuites.h"

#include <RizOre/Appearances/APIconFile.h>
#include <RizOreDialogs/SigningDialogSeams.h>

#include "CHxPathName.h"
#include "StringTable.h"

#include <HxUtil/Base.h>
#include "HostAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace ui = tarv::host::ui;
using ui::ItemRef;

namespace {

// Plays scripted user steps against the editor in a test host and then checks the appearance, the
// preview figures, the alerts and the recorded failures. The script must be set before
// EditAppearance, which runs the dialog to its end; pressing item 1 is OK and item 2 is Cancel.
// The fixture points the profile at the test's own directory and owns the appearance file that the
// data refers to, so that file has to stay acquired while an editor runs. A step the host refuses
// is looked up in ui::Failures().
constexpr const char* kDialog = "rtkEditSigAP";

std::string Utf8(const CHxText& t) {
    int32_t n = 0;
    char* b = t.Text() ? t.GetBytes(&n, TextEncoding::Utf8) : nullptr;
    std::string s = b ? std::string(b, static_cast<size_t>(n)) : std::string();
    // The bytes belong to the caller, so they are freed once the string has copied them.
    HxUtil::HostFree(b);
    return s;
}

class EditSigAP : public sigtest::SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        home_.emplace("TARVIX_HOME", Path("")); // the profile holds the appearance file
        // The new-appearance command writes its file into this folder.
        std::filesystem::create_directories(Path("User/Security"));
        ResetToolkitSuites();
        ui::FailureHandler() = [](const std::string&) {};
    }
    void TearDown() override {
        // Balances the Acquire in Appearance. Tests that loop release and reset the file
        // themselves, so it may be gone by now.
        if (file_) file_->Release();
        file_.reset();
        ui::FailureHandler() = nullptr;
        ResetToolkitSuites();
        home_.reset();
        SigTest::TearDown();
    }
    static std::string Failures() {
        std::string all;
        for (auto& f : ui::Failures())
            all += f + "\n";
        return all;
    }
    // An appearance of an open appearance file (editable), or of none.
    CAPIconData Appearance(bool attached) {
        CAPIconData data;
        data.kind = HostAtom("None");
        if (attached) {
            // The returned data points into file_, so it must not be used with the editor after
            // file_ is reset. A test that calls this again releases the file first.
            file_.emplace(CHxPathName(Path("graphics.tarvdata").c_str(), false));
            EXPECT_TRUE(file_->Acquire(false, true));
            data.file = &*file_;
        }
        return data;
    }
    // Writes a one-page PDF of 120 by 60. With content the page has a stream that fills it with
    // red; without, "/Contents" is removed, so the page has no stream to import.
    void MakePdf(const std::string& name, bool content) {
        std::ofstream(Path("make.py"))
            << "import pikepdf, sys\n"
               "p = pikepdf.new(); p.add_blank_page(page_size=(120, 60))\n"
               "pg = p.pages[0]\n"
               "if sys.argv[2] == '1':\n"
               "    pg.Contents = p.make_stream(b'1 0 0 rg 0 0 120 60 re f')\n"
               "elif '/Contents' in pg.obj:\n"
               "    del pg.obj.Contents\n"
               "p.save(sys.argv[1])\n";
        const std::string cmd = "/usr/bin/python3 " + Path("make.py") + " " + Path(name) + " " +
                                (content ? "1" : "0");
        // A fatal assertion in a helper leaves only the helper, so the calling test goes on after
        // a failure here.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::optional<CAPIconFile> file_;
    std::optional<tarv::testing::ScopedEnv> home_;
};

TEST_F(EditSigAP, APreviewWithoutASizeIs100HighAndAsWideAsThePictureAndBuiltOncePerChange) {
    CAPIconData data = Appearance(true);
    CRtkEditSigAP dialog(data);
    // The first two snapshots have no change between them and so must not add a build; the third
    // follows the untick.
    ui::SetScript(ui::Script()
                      .Dialog(kDialog)
                      .Snapshot()
                      .Snapshot()
                      .Untick(ItemRef::Code("tnam"))
                      .Snapshot()
                      .Press(ItemRef::Id(1)));
    EXPECT_EQ(EditAppearance(dialog, data, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(Failures(), "");
    // No size was given, so the height is 100 and the width follows the picture, whose inner area
    // is twice as wide as it is high.
    EXPECT_EQ(dialog.PreviewWidth(), 200 << 16);
    EXPECT_EQ(dialog.PreviewHeight(), 100 << 16);
    EXPECT_EQ(dialog.PreviewState(), 2);
    // The first drawing builds it, the tick rebuilds it; the redraws only draw.
    EXPECT_EQ(dialog.Builds(), 2);
    ASSERT_EQ(ui::Snapshots().size(), 3u);
    // The drawn picture must hold a form, which shows that the rebuilt preview reached the window.
    EXPECT_NE(ui::Snapshots()[2].svg.find("data-name=\"form "), std::string::npos);

    // A size given by the caller is kept.
    CRtkEditSigAP sized(data);
    ui::SetScript(ui::Script().Dialog(kDialog).Snapshot().Press(ItemRef::Id(1)));
    EXPECT_EQ(EditAppearance(sized, data, 300, 50, nullptr, nullptr), 1);
    EXPECT_EQ(sized.PreviewWidth(), 300 << 16);
    EXPECT_EQ(sized.PreviewHeight(), 50 << 16);
}

TEST_F(EditSigAP, WithoutAGraphicsFileEveryOptionIsDisabledAndTheImportDoesNothing) {
    CAPIconData data = Appearance(false);
    data.kind = HostAtom("Icon"); // "rad2" on: "pdfB" is enabled
    // Each item gets an editor of its own, and its code must turn up in the failures because the
    // host refuses to tick a disabled item.
    for (const char* item : {"tnam", "tdnm", "trea", "tloc", "tdat", "tlab", "logo", "pltr",
                             "rad1", "rad3"}) {
        SCOPED_TRACE(item);
        CRtkEditSigAP dialog(data);
        ui::SetScript(ui::Script().Dialog(kDialog).Tick(ItemRef::Code(item)).Press(ItemRef::Id(1)));
        EditAppearance(dialog, data, 0, 0, nullptr, nullptr);
        EXPECT_NE(Failures().find(item), std::string::npos) << Failures();
    }
    CRtkEditSigAP dialog(data);
    ui::SetScript(ui::Script()
                      .Dialog(kDialog)
                      .Type(ItemRef::Code("apnm"), "x")
                      .Press(ItemRef::Id(1)));
    EditAppearance(dialog, data, 0, 0, nullptr, nullptr);
    EXPECT_NE(Failures().find("apnm"), std::string::npos) << Failures();
    // Counted before the press, because "pdfB" is enabled here and pressing it must add no
    // failure. ImportGraphic returns before it opens a file dialog or raises an alert.
    const size_t failures = ui::Failures().size();
    CRtkEditSigAP pressing(data);
    ui::SetScript(ui::Script().Dialog(kDialog).Press(ItemRef::Code("pdfB")).Press(ItemRef::Id(1)));
    EXPECT_EQ(EditAppearance(pressing, data, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(ui::Failures().size(), failures);
    EXPECT_TRUE(ui::FileDialogs().empty());
    EXPECT_TRUE(ui::Alerts().empty());
    // Without editing, ReadOptions stores 0 and not the 0x30 used when no entry is selected.
    EXPECT_EQ(data.zeroDigit, 0);
}

TEST_F(EditSigAP, TheGraphicChoicesSetThePdfButtonAndTheLabelsTickAllFive) {
    struct Case {
        const char* radio;
        bool importEnabled;
        const char* from;
    };
    // Each choice from a kind whose "pdfB" state it changes.
    const Case cases[] = {{"rad1", false, "Icon"}, {"rad2", true, "None"}, {"rad3", false, "Icon"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        CAPIconData data = Appearance(true);
        data.kind = HostAtom(c.from);
        // Cleared first, so that the "tlab" tick is a real change and flags found on afterwards
        // come from it.
        for (int i = 0; i < kAPItems; ++i)
            data.SetLabel(i, false);
        CRtkEditSigAP dialog(data);
        ui::Script s;
        s.Dialog(kDialog).Tick(ItemRef::Code(c.radio)).Tick(ItemRef::Code("tlab"));
        // Pressed only where it should be disabled; an enabled button would open the file dialog,
        // for which this script has no answer.
        if (!c.importEnabled) s.Press(ItemRef::Code("pdfB"));
        s.Press(ItemRef::Id(1));
        ui::SetScript(std::move(s));
        const size_t failures = ui::Failures().size();
        // A refused press keeps the script from reaching OK, so the editor returns 0 in those
        // cases.
        EXPECT_EQ(EditAppearance(dialog, data, 0, 0, nullptr, nullptr), c.importEnabled ? 1 : 0);
        // The size test comes first, so back() is not called on an empty list.
        const bool refused = ui::Failures().size() > failures &&
                             ui::Failures().back().find("'pdfB'") != std::string::npos &&
                             ui::Failures().back().find("disabled") != std::string::npos;
        EXPECT_EQ(refused, !c.importEnabled) << Failures();
        // Only this case ended with OK, so only here are the final kind and labels checked.
        if (c.importEnabled) {
            EXPECT_EQ(data.kind, HostAtom("Icon"));
            for (int i = 0; i < kAPItems; ++i)
                EXPECT_TRUE(data.GetLabel(i)) << i;
        }
        // Released inside the loop because the next round puts a new file object into file_.
        file_->Release();
        file_.reset();
        // Clears steps that a refused press left unplayed.
        ui::SetScript(ui::Script());
    }
}

TEST_F(EditSigAP, AOnePagePdfImportsAsTheGraphicAndAFileWithoutAStreamChangesNothing) {
    MakePdf("logo.pdf", true);
    MakePdf("blank.pdf", false);
    std::ofstream(Path("notes.txt")) << "no PDF\n";
    // The expected alert text comes from the same string table entry the editor uses, so a changed
    // wording does not break the test.
    const std::string failed = Utf8(CHxText(static_cast<uint16_t>(
        StringTableNumber("IDS_ERR_SIG_APPEARANCE_IMPORT"))));
    struct Case {
        const char* file;
        bool imported;
    };
    // The two failing files differ in kind: one is no PDF at all, the other a valid PDF whose page
    // has no content. Both must end in the same alert.
    for (const Case& c : {Case{"logo.pdf", true}, Case{"notes.txt", false}, Case{"blank.pdf", false}}) {
        SCOPED_TRACE(c.file);
        CAPIconData data = Appearance(true);
        CRtkEditSigAP dialog(data);
        ui::Script s;
        s.Dialog(kDialog).Tick(ItemRef::Code("rad2")).Press(ItemRef::Code("pdfB")).Press(
            ItemRef::Id(1));
        s.File("Select a Picture").Choose(Path(c.file));
        // The alert answer is scripted only for a failing file; an alert after a good import is
        // caught by the count below.
        if (!c.imported) s.Alert(failed).Button(1);
        ui::SetScript(std::move(s));
        const size_t alerts = ui::Alerts().size();
        // A failed import does not end the dialog: OK still closes it and the result is 1.
        EXPECT_EQ(EditAppearance(dialog, data, 0, 0, nullptr, nullptr), 1);
        EXPECT_EQ(Failures(), "");
        // No answer may be left over, which shows that the file dialog, and for a failing file the
        // alert, really came up.
        EXPECT_TRUE(ui::UnusedAnswers().empty());
        if (c.imported) {
            EXPECT_EQ(data.kind, HostAtom("Icon"));
            // The same type ImportGraphic demands before it accepts a graphic.
            EXPECT_EQ(data.graphic.GetType(), 8);
            EXPECT_EQ(ui::Alerts().size(), alerts);
        } else {
            // "rad2" was read as "Icon" before the import; the graphic stays none.
            EXPECT_EQ(data.graphic.GetType(), 0);
            EXPECT_EQ(ui::Alerts().size(), alerts + 1);
        }
        file_->Release();
        file_.reset();
    }
}

TEST_F(EditSigAP, AnEmptyNameBecomesTheCreatedTextWithTheDate) {
    CAPIconData data = Appearance(true);
    // Starts with a name, so that typing the empty text really removes one.
    data.name = CHxText("Old", TextEncoding::Viewer8Bit);
    CRtkEditSigAP dialog(data);
    ui::SetScript(ui::Script().Dialog(kDialog).Type(ItemRef::Code("apnm"), "").Press(ItemRef::Id(1)));
    EXPECT_EQ(EditAppearance(dialog, data, 0, 0, nullptr, nullptr), 1);
    const std::string name = Utf8(data.name);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(name.rfind("Created ", 0), 0u) << name;
    // Something must follow the prefix, which is the date put in for the token.
    EXPECT_GT(name.size(), std::string("Created ").size());
    EXPECT_EQ(name.find("%sDATE%"), std::string::npos);
    EXPECT_EQ(Utf8(data.displayTitle), name);

    // The second editor starts from the generated name and must take a typed one unchanged.
    CRtkEditSigAP named(data);
    ui::SetScript(
        ui::Script().Dialog(kDialog).Type(ItemRef::Code("apnm"), "Round Seal").Press(ItemRef::Id(1)));
    EXPECT_EQ(EditAppearance(named, data, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(Utf8(data.name), "Round Seal");
}

TEST_F(EditSigAP, TheNewAppearanceCommandStoresOnOKOnly) {
    // Registers the command for the whole process; the test takes it out again at its end so that
    // later tests start without it.
    InstallAppearanceEditor();
    ui::SetScript(ui::Script().Dialog(kDialog).Type(ItemRef::Code("apnm"), "First").Press(
        ItemRef::Id(1)));
    EXPECT_TRUE(CreateSavedAppearance(nullptr));
    const std::string path = Path("User/Security/appearances.tarvdata");
    ASSERT_TRUE(std::filesystem::exists(path)) << Failures();
    std::ifstream in(path, std::ios::binary);
    // The file's bytes after the first appearance, to compare with those after the cancelled one.
    const std::string before((std::istreambuf_iterator<char>(in)), {});
    ui::SetScript(ui::Script().Dialog(kDialog).Type(ItemRef::Code("apnm"), "Second").Press(
        ItemRef::Id(2)));
    // Cancel makes EditAppearance return 0, so the command calls neither Store nor Save and the
    // file stays the same to the byte.
    EXPECT_FALSE(CreateSavedAppearance(nullptr));
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before);
    // The stored appearance file is itself a PDF, and its structure must pass the check.
    EXPECT_EQ(std::system(("qpdf --check " + path + " >/dev/null").c_str()), 0);
    SetNewAppearanceEditor(nullptr);
}

} // namespace

TEST_F(EditSigAP, TheDigitListOffersTheKnownDigitSetsAndItsChoiceSetsTheZeroDigit) {
    CAPIconData data = Appearance(true);
    data.zeroDigit = 0x661; // a zero no known set has: the first set is selected
    CRtkEditSigAP dialog(data);
    // The entry is chosen by its text, which is the digit set written out; ZeroAt turns its index
    // into the set's zero, 0x30.
    ui::SetScript(ui::Script()
                      .Dialog(kDialog)
                      .Select(ItemRef::Code("digi"), "0123456789")
                      .Press(ItemRef::Id(1)));
    EXPECT_EQ(EditAppearance(dialog, data, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(data.zeroDigit, 0x30);

    // A set the list does not hold cannot be chosen.
    CRtkEditSigAP other(data);
    ui::SetScript(ui::Script()
                      .Dialog(kDialog)
                      .Select(ItemRef::Code("digi"), "\xd9\xa0\xd9\xa1")
                      .Press(ItemRef::Id(1)));
    EditAppearance(other, data, 0, 0, nullptr, nullptr);
    // The refused selection must name the list, which shows that the step failed there and not at
    // another item.
    EXPECT_NE(Failures().find("digi"), std::string::npos) << Failures();
}
