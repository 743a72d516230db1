// File-dialog answers in the script's file form, and the viewer's FDF import ("TarvView" 485):
// the FDF callbacks of the forms layer in their order, what a file that is no FDF raises, and
// the document closed afterwards.
#include "UiTestSupport.h"

#include "fs/FileSystem.h"
#include "pdf/entries/QelHandles.h"
#include "ui/Ui.h"

#include <TarvFileDialogHFT.h>

#include <osutil/FileError.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace uitest;
namespace ui = tarv::host::ui;

namespace {

TEST(UiFileDialogScript, FileAnswersReadFromTheFileForm) {
    ui::Script s = ui::ParseScript("file \"Import server settings\"\n"
                                   "  choose \"/tmp/a.fdf\"\n"
                                   "  choose \"/tmp/b.fdf\"\n"
                                   "file \"save\" always\n"
                                   "  cancel\n"
                                   "file \"folder\"\n"
                                   "  choose \"/tmp/x\"\n"
                                   "  cancel\n");
    ASSERT_EQ(s.files.size(), 3u);
    EXPECT_EQ(s.files[0].match, "Import server settings");
    EXPECT_FALSE(s.files[0].cancel);
    EXPECT_EQ(s.files[0].paths, (std::vector<std::string>{"/tmp/a.fdf", "/tmp/b.fdf"}));
    EXPECT_EQ(s.files[0].line, 1);
    EXPECT_TRUE(s.files[1].always);
    EXPECT_TRUE(s.files[1].cancel);
    EXPECT_TRUE(s.files[2].cancel); // the later line wins
    EXPECT_TRUE(s.files[2].paths.empty());
}

TEST(UiFileDialogScript, AnUnusedFileAnswerIsListed) {
    Boot(ui::Script().File("open").Choose("/tmp/a").File("save", true).CancelFile());
    EXPECT_EQ(ui::UnusedAnswers(), std::vector<std::string>{"file \"open\""});
}

// What the FDF callbacks saw, in order.
std::vector<std::string> gSeen;
int32_t gAnswer = kTarvFormsFDFUnhandled;

TarvQelObj Root(TarvQelDoc doc) {
    return TarvEntry<TarvQel::GetRootProc>(Host::Get().Find("Qel")->Hft(), TarvQel::kGetRoot)(doc);
}
int32_t TypeOf(TarvQelObj o) {
    return TarvEntry<TarvQel::GetTypeProc>(Host::Get().Find("Qel")->Hft(), TarvQel::kGetType)(o);
}

void Looks(TarvFormsFDFRecord* r) {
    gSeen.push_back("looks at a " + std::to_string(TypeOf(Root(r->fdf))));
}
void Takes(TarvFormsFDFRecord* r) {
    gSeen.push_back("takes");
    r->result = gAnswer;
}
void NeverCalled(TarvFormsFDFRecord*) {
    gSeen.push_back("called for another kind");
}

class FDFImportEntry : public ::testing::Test {
protected:
    void SetUp() override {
        Boot();
        gSeen.clear();
        gAnswer = 3;
        dir = ::testing::TempDir();
    }
    void Register(int32_t kind, void (*proc)(TarvFormsFDFRecord*)) {
        TarvCallback cb = Host::Get().MakeCallback(0, reinterpret_cast<TarvProc>(proc));
        TarvEntry<TarvFormsFDF::RegisterCallbackProc>(
            Host::Get().Find("Forms")->Hft(), TarvFormsFDF::kRegisterCallback)(kind, cb, nullptr,
                                                                               nullptr);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    uint32_t Import(const std::string& path, int32_t* answer) {
        TarvPath p = fs::NewPath(fs::DiskFileSys(), fs::Normalise(path));
        uint32_t code = RaisedBy([&] {
            *answer = TarvEntry<TarvViewFileDialog::ImportFDFProc>(
                Host::Get().Find("TarvView")->Hft(),
                TarvViewFileDialog::kImportFDF)(fs::DiskFileSys(), p, nullptr);
        });
        fs::ReleasePath(p);
        return code;
    }

    std::string dir;
};

const char kFDF[] = "%FDF-1.2\n"
                    "1 0 obj\n<< /FDF << /Qvk << /Type /Qvk >> >> >>\nendobj\n"
                    "trailer\n<< /Root 1 0 R >>\n%%EOF\n";

TEST_F(FDFImportEntry, CallbacksRunInOrderUntilOneTakesTheFDF) {
    Register(kTarvFormsFDFCallbackKind, &Looks);
    Register(7, &NeverCalled);
    Register(kTarvFormsFDFCallbackKind, &Takes);
    Register(kTarvFormsFDFCallbackKind, &Looks);
    int32_t answer = -5;
    EXPECT_EQ(Import(Write("ok.fdf", kFDF), &answer), 0u);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"looks at a 6", "takes"}));
    ASSERT_EQ(ui::Ui::Get().fdfImports.size(), 1u);
    EXPECT_EQ(ui::Ui::Get().fdfImports[0].result, 3);
    EXPECT_EQ(pdf::LiveDocs(), 0u);
}

TEST_F(FDFImportEntry, AFileTheCallbackLetsGoIsRemovedOnceClosedAndOthersStay) {
    Register(kTarvFormsFDFCallbackKind, &Takes);
    int32_t answer = -5;
    const std::string gone = Write("gone.fdf", kFDF);
    EXPECT_EQ(Import(gone, &answer), 0u);
    EXPECT_FALSE(std::filesystem::exists(gone));
    EXPECT_TRUE(ui::Ui::Get().fdfImports.back().removed);
    EXPECT_EQ(pdf::LiveDocs(), 0u);
    gAnswer = kTarvFormsFDFKeep;
    const std::string kept = Write("kept.fdf", kFDF);
    EXPECT_EQ(Import(kept, &answer), 0u);
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_FALSE(ui::Ui::Get().fdfImports.back().removed);
}

TEST_F(FDFImportEntry, AnFDFNobodyTakesAnswersZero) {
    Register(kTarvFormsFDFCallbackKind, &Looks);
    int32_t answer = -5;
    EXPECT_EQ(Import(Write("nobody.fdf", kFDF), &answer), 0u);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(gSeen, std::vector<std::string>{"looks at a 6"});
    EXPECT_EQ(ui::Ui::Get().fdfImports[0].result, kTarvFormsFDFUnhandled);
}

TEST_F(FDFImportEntry, AFileThatIsNoFDFRaisesAndReachesNoCallback) {
    Register(kTarvFormsFDFCallbackKind, &Takes);
    std::string pdf(kFDF);
    pdf.replace(0, 5, "%PDF-");
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t code;
    } cases[] = {
        {"pdf.fdf", pdf, kTarvQelErrHeader},
        {"empty.fdf", "", kTarvQelErrHeader},
        {"garbage.fdf", "%FDF-1.2\n\x01\x02 nothing of a document", kTarvQelErrNoRoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t answer = -5;
        EXPECT_EQ(Import(Write(c.name, c.bytes), &answer), c.code);
        EXPECT_EQ(answer, -5);
    }
    int32_t answer = -5;
    EXPECT_EQ(Import(dir + "/missing.fdf", &answer),
              static_cast<uint32_t>(osutil::FileErrorOf(ENOENT)));
    EXPECT_TRUE(gSeen.empty());
    EXPECT_EQ(pdf::LiveDocs(), 0u);
    EXPECT_EQ(ui::Ui::Get().fdfImports.size(), 4u); // each asked for is recorded
}

} // namespace
