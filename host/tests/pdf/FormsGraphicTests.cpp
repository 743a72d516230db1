// "Forms" 42: the first page of a PDF the user chooses becomes a form XObject of another
// document (qpdf reads the result); a file that is no PDF, a first page without a content
// stream and a cancelled dialog answer failure.  "TarvViewUserInterface" 400 and 401: a
// drawing context over a drawer, into which a drawn form is recorded in the picture.
#include "PdfTestSupport.h"
#include "pdf/entries/QelHandles.h"
#include "sig/forms/Forms.h"
#include "ui/script/Script.h"
#include "ui/script/ScriptedUser.h"
#include "ui/Ui.h"

#include <TarvDialogRtk.h>
#include <TarvFormsHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvUiViewer.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace tarv::testing::pdf;
namespace hp = tarv::host::pdf;
namespace ui = tarv::host::ui;
using tarv::pdf::Kind;

namespace {

// Each test works in a directory of its own that is removed afterwards; the process id in its name
// keeps test processes running at once apart.
class FormsGraphic : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        tmp = std::filesystem::temp_directory_path() /
              ("forms-graphic-" + std::to_string(::getpid()));
        std::filesystem::create_directories(tmp);
    }
    void TearDown() override { std::filesystem::remove_all(tmp); }
    void Write(const std::string& name, const std::string& bytes) {
        // The temporary stream is closed at the end of the statement, so the bytes are on disk
        // before another program reads the file. Binary mode keeps line ends as given.
        std::ofstream(tmp / name, std::ios::binary) << bytes;
    }
    // A one-page PDF of pikepdf's, with content (or none) and a font resource.
    void MakePdf(const std::string& name, bool content) {
        // The second argument chooses between a page with a content stream and one whose /Contents
        // is removed if present. The font is an indirect object, so importing the page means
        // bringing along an object besides the page's own.
        const std::string py =
            "import pikepdf, sys\n"
            "p = pikepdf.new(); p.add_blank_page(page_size=(200, 100))\n"
            "pg = p.pages[0]\n"
            "pg.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=p.make_indirect("
            "pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, "
            "BaseFont=pikepdf.Name.Helvetica))))\n"
            "if sys.argv[2] == '1':\n"
            "    pg.Contents = p.make_stream(b'BT /F1 12 Tf 10 10 Td (Logo) Tj ET')\n"
            "elif '/Contents' in pg.obj:\n"
            "    del pg.obj.Contents\n"
            "p.save(sys.argv[1], compress_streams=True)\n";
        Write("make.py", py);
        const std::string cmd = "/usr/bin/python3 " + (tmp / "make.py").string() + " " +
                                (tmp / name).string() + (content ? " 1" : " 0");
        // A failed ASSERT_EQ leaves only MakePdf, not the test that called it, and it compiles
        // only in a function returning void.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // An empty name stands for a cancelled dialog. The script has to be set before the entry is
    // called, since the entry asks for the file while it runs.
    int32_t Import(TarvPDDoc pd, const std::string& chosen, TarvQelObj* out) {
        ui::Script s;
        s.File("Select a Picture");
        if (chosen.empty())
            s.CancelFile();
        else
            s.Choose((tmp / chosen).string());
        ui::SetScript(std::move(s));
        return Entry<TarvForms::ImportGraphicProc>("Forms", TarvForms::kImportGraphic)(
            pd, "Select a Picture", out);
    }
    std::filesystem::path tmp;
};

TEST_F(FormsGraphic, TheFirstPageOfAChosenPdfBecomesAFormOfTheDocument) {
    MakePdf("logo.pdf", true);
    MakePdf("empty.pdf", false);
    Write("notes.txt", "not a PDF at all\n");
    MakePdf("target.pdf", true);
    TarvPDDoc pd = OpenPD((tmp / "target.pdf").string());
    struct Case {
        const char* what;
        std::string chosen;
        int32_t ok;
    };
    // The rows share one target document, so the failures run against a document that already
    // holds an imported form.
    const Case cases[] = {{"a one-page PDF", "logo.pdf", 1},
                          {"not a PDF", "notes.txt", 0},
                          {"a page without a content stream", "empty.pdf", 0},
                          {"cancelled", "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TarvQelObj out{0, 0};
        EXPECT_EQ(Import(pd, c.chosen, &out), c.ok);
        // Stops the test before back() is called on an empty list, which would be undefined.
        ASSERT_EQ(ui::FileDialogs().size() > 0, true);
        EXPECT_EQ(ui::FileDialogs().back().title, "Select a Picture");
        if (!c.ok) {
            // On failure the handle keeps the zero it started with.
            EXPECT_EQ(out.a, 0u);
            continue;
        }
        hp::Value v = hp::Decode(out);
        ASSERT_EQ(v.obj.kind, Kind::Stream);
        TarvQelDocRec& rec = hp::DocRec(hp::PDRec(pd).qel);
        // The data is read through the target's record under the decoded object number. The
        // expected text ends in a newline that the script's stream does not have.
        EXPECT_EQ(rec.doc->StreamData(v.obj, v.num), "BT /F1 12 Tf 10 10 Td (Logo) Tj ET\n");
        // The form's font came along; the document saved with it passes qpdf.
        const tarv::pdf::Object* res = v.obj.node->dict->Find("Resources");
        // Find gives a pointer that is null when the key is absent, and the next line dereferences
        // it.
        ASSERT_NE(res, nullptr);
        EXPECT_NE(rec.doc->Resolve(*res).node->Find("Font"), nullptr);
    }
    // The order matters: save while the document is open, release the path after its last use,
    // close, and only then let the outside program read the file.
    const std::string saved = (tmp / "saved.pdf").string();
    TarvPath path = PathOf(saved);
    Entry<TarvPDSave::SaveProc>("CoreTool", TarvPDSave::kSave)(pd, kTarvPDSaveFull, path, nullptr,
                                                                nullptr, nullptr);
    ReleasePath(path);
    Entry<TarvPDModel::CloseProc>("PDModel", TarvPDModel::kClose)(pd);
    // Only standard output is discarded, so complaints on standard error still show in the test
    // log. qpdf exits with a nonzero status for warnings as well as errors.
    EXPECT_EQ(std::system(("qpdf --check " + saved + " >/dev/null").c_str()), 0);
}

} // namespace
