// The file dialogs through the viewer: what the host is handed (title, starting folder, filters
// and their extensions, flags), the paths the scripted user chooses, cancelling, the host's
// paths and memory given back, and a host raise.
#include "CUIOpenDlg.h"
#include "Errors.h"
#include "HostFrame.h"
#include "ResTestSupport.h"
#include "StringTable.h"

#include "HostTestCore.h"
#include "HostTestRecords.h"
#include "HostTestUser.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace ui = tarv::host::ui;
namespace fs = tarv::host::fs;
using tarv::host::Host;

uint16_t Number(const char* key) {
    return static_cast<uint16_t>(StringTableNumber(key));
}

// Gives the tests a real folder to name in dialogs and gathers the scripted user's complaints in
// failures, so a test can expect none or look for a particular one.
class FileDialog : public restest::ResHost {
protected:
    void SetUp() override {
        ResHost::SetUp();
        // The path is normalized because tests compare it as plain text with the folder the host
        // was shown.
        folder = (std::filesystem::path(::testing::TempDir()) / "filedlg").lexically_normal();
        std::filesystem::create_directories(folder);
        ui::FailureHandler() = [this](const std::string& f) { failures += f + "\n"; };
    }
    void TearDown() override {
        // The handler captures this, so it must be gone before the fixture object is.
        ui::FailureHandler() = nullptr;
        ResHost::TearDown();
    }
    static std::string PathText(const CHxPathName& p) {
        if (p.IsEmpty()) return {};
        // Adopt makes t the owner of the new text, which frees it on return; the bytes borrowed
        // from t are therefore copied into the result first.
        CHxText t = CHxText::Adopt(p.GetText(3));
        int32_t n = 0;
        const char* bytes = t.GetBytesRef(&n, TextEncoding::Platform);
        return bytes ? std::string(bytes, static_cast<size_t>(n)) : std::string();
    }
    CHxPathName Folder() const { return CHxPathName(folder.c_str(), false); }
    // The string table's text for a key, in UTF-8. Tests pass it to the script, which recognizes a
    // dialog by its title.
    static std::string English(const char* key) {
        CHxText t(Number(key));
        return Utf8(t.Text());
    }

    std::string folder, failures;
};

TEST_F(FileDialog, AnOpenDialogShowsItsTitleFolderAndFilterAndGivesTheChosenFile) {
    ui::SetScript(ui::Script().File(English("IDS_IMPORT_SERVER_INFO")).Choose(folder + "/a.fdf"));
    CUIOpenFileDlg dlg(1, 1);
    dlg.flags = 4 | 0x100; // only the five low bits reach the host
    dlg.SetStartingPath(Folder(), nullptr);
    dlg.SetTitle(Number("IDS_IMPORT_SERVER_INFO"));
    ASSERT_TRUE(dlg.AddFilter(Number("IDS_FileType_FDFServerSettings"), "fdf", 0, 0));
    ASSERT_TRUE(dlg.Run());
    // A dialog that the script did not expect would have left its message here.
    EXPECT_EQ(failures, "");
    ASSERT_EQ(dlg.PathCount(), 1u);
    EXPECT_EQ(PathText(dlg.GetPath(0)), folder + "/a.fdf");
    // An index outside the results gives an empty path, not an error.
    EXPECT_TRUE(dlg.GetPath(-1).IsEmpty());
    EXPECT_TRUE(dlg.GetPath(1).IsEmpty());

    ASSERT_EQ(ui::FileDialogs().size(), 1u);
    const ui::FileDialogShown& shown = ui::FileDialogs()[0];
    EXPECT_EQ(shown.mode, 0);
    EXPECT_EQ(shown.title, "Import server settings");
    EXPECT_EQ(shown.folder, folder);
    EXPECT_EQ(shown.fileName, "");
    EXPECT_EQ(shown.second, "");
    // 0x104 with only the five low bits kept is 4.
    EXPECT_EQ(shown.flags, 4u);
    ASSERT_EQ(shown.filters.size(), 1u);
    EXPECT_EQ(shown.filters[0].first, "Server Settings Files");
    EXPECT_EQ(shown.filters[0].second, std::vector<std::string>{"fdf"});
}

TEST_F(FileDialog, CancellingAnswersFalseAndEmptiesTheResultsOfTheRunBefore) {
    // Two answers, used up in order: the first run gets a file, the second is cancelled. A dialog
    // without a title goes by its kind, "open".
    ui::SetScript(ui::Script().File("open").Choose(folder + "/a.fdf").File("open").CancelFile());
    CUIOpenFileDlg dlg(1, 1);
    ASSERT_TRUE(dlg.Run());
    EXPECT_EQ(dlg.PathCount(), 1u);
    EXPECT_FALSE(dlg.Run());
    EXPECT_EQ(dlg.PathCount(), 0u);
    EXPECT_EQ(failures, "");
    // Without filters the host is told of none.
    ASSERT_EQ(ui::FileDialogs().size(), 2u);
    EXPECT_TRUE(ui::FileDialogs()[1].filters.empty());
    EXPECT_TRUE(ui::FileDialogs()[1].chosen.empty());
}

// For modes 3 and -1 the script stays empty. A dialog that ran anyway would be reported in
// failures, so the empty string checked at the end of the loop shows that the host was not asked.
TEST_F(FileDialog, EachModeRunsItsOwnDialogAndAnUnknownModeRunsNone) {
    struct Case {
        int32_t mode;
        const char* answer; // the script's name of the dialog; null: none runs
    } cases[] = {{0, "open"}, {1, "save"}, {2, "folder"}, {3, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ui::Script s;
        if (c.answer) s.File(c.answer).Choose(folder + "/x");
        ui::SetScript(s);
        const size_t before = ui::FileDialogs().size();
        CUIOpenDlg dlg(c.mode, 1, 1);
        EXPECT_EQ(dlg.Run(), c.answer != nullptr);
        EXPECT_EQ(dlg.PathCount(), c.answer ? 1u : 0u);
        ASSERT_EQ(ui::FileDialogs().size(), before + (c.answer ? 1 : 0));
        if (c.answer) {
            EXPECT_EQ(ui::FileDialogs().back().mode, c.mode);
        }
        EXPECT_EQ(failures, "");
    }
}

TEST_F(FileDialog, AnUnexpectedDialogOrTwoPathsForASaveDialogFailTheRunAndCancel) {
    CUIOpenFileDlg open(1, 1);
    // The script expects no dialog here, so the host complains and answers as if the user had
    // cancelled. The quotes in the message are empty because no title was set.
    EXPECT_FALSE(open.Run());
    EXPECT_NE(failures.find("open file dialog \"\" that the script does not expect"),
              std::string::npos)
        << failures;
    // Cleared so that the next check sees the save dialog's complaint alone.
    failures.clear();
    ui::SetScript(ui::Script().File("save").Choose(folder + "/a").Choose(folder + "/b"));
    CUISaveFileDlg save(1, 1);
    EXPECT_FALSE(save.Run());
    EXPECT_NE(failures.find("takes one path, the script chooses 2"), std::string::npos) << failures;
}

// Stands for the host's open dialog: three slots, the middle one null.
int32_t ThreeSlots(const TarvFileDialogParams*, TarvFileSys* fs, TarvPath** paths, uint16_t* count,
                   int16_t* filter) {
    // The array has to come from the host's allocator, since the dialog gives it back there once
    // it has read the paths.
    auto* a = static_cast<TarvPath*>(Host::Get().Alloc(3 * sizeof(TarvPath)));
    // Detach takes the path out of the temporary, which would otherwise release it at the end of
    // this statement.
    a[0] = CHxPathName("/tmp/one", false).Detach();
    a[1] = nullptr;
    a[2] = CHxPathName("/tmp/three", false).Detach();
    *fs = fs::DiskFileSys();
    *paths = a;
    *count = 3;
    *filter = 2;
    // A nonzero answer means the user chose; the paths, count and filter set above are then read.
    return 1;
}

TEST_F(FileDialog, NullSlotsOfTheHostAreSkippedAndItsPathsAndArrayAreGivenBack) {
    // Replaces the host's open entry itself, so no script is needed for this run.
    Host::Get().Find("TarvView")->Set<&ThreeSlots>(TarvViewFileDialog::kOpen);
    // Counted before the dialog exists and compared after its scope ends, so the array, both paths
    // and the dialog's own blocks must all be released by then.
    const size_t blocks = Host::Get().LiveBlocks(), paths = fs::LivePaths();
    {
        CUIOpenFileDlg dlg(3, 2);
        ASSERT_TRUE(dlg.Run());
        // The host reports three slots but the results close the gap: index 1 is the host's third
        // slot.
        ASSERT_EQ(dlg.PathCount(), 2u);
        EXPECT_EQ(PathText(dlg.GetPath(0)), "/tmp/one");
        EXPECT_EQ(PathText(dlg.GetPath(1)), "/tmp/three");
        EXPECT_EQ(dlg.chosenFilter, 2);
    }
    EXPECT_EQ(Host::Get().LiveBlocks(), blocks);
    EXPECT_EQ(fs::LivePaths(), paths);
}

TEST_F(FileDialog, FiltersAndTypesStayWithinTheirCapacities) {
    CUIOpenFileDlg dlg(2, 2);
    EXPECT_FALSE(dlg.AddFileType("pdf", 0, 0)); // no filter yet
    ASSERT_TRUE(dlg.AddFilter(Number("IDS_FileType_FDFServerSettings")));
    EXPECT_TRUE(dlg.AddFileType("fdf", TarvFourCC("FDF "), TarvFourCC("CARO")));
    // A null extension is accepted and takes up a slot, stored as an empty string, so the filter
    // is full after it.
    EXPECT_TRUE(dlg.AddFileType(nullptr, 0, 0));
    EXPECT_FALSE(dlg.AddFileType("xfdf", 0, 0)); // the third type of two
    ASSERT_TRUE(dlg.AddFilter(Number("IDS_FileType_FDFServerSettings")));
    // 31 characters and the terminator fit; 32 do not.
    const std::string fits(31, 'e'), long_(32, 'e');
    // The refused extension takes no slot: the one that fits is accepted next, and this filter
    // ends with a count of 1.
    EXPECT_FALSE(dlg.AddFileType(long_.c_str(), 0, 0));
    EXPECT_TRUE(dlg.AddFileType(fits.c_str(), 0, 0));
    EXPECT_FALSE(dlg.AddFilter(Number("IDS_FileType_FDFServerSettings"))); // a third of two
    EXPECT_EQ(dlg.FilterCount(), 2);
    const TarvFileDialogFilter* first = dlg.Filter(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->count, 2);
    EXPECT_STREQ(first->types[0].extension, "fdf");
    EXPECT_EQ(first->types[0].type, static_cast<uint32_t>(TarvFourCC("FDF ")));
    EXPECT_EQ(first->types[0].creator, static_cast<uint32_t>(TarvFourCC("CARO")));
    EXPECT_EQ(first->types[1].extension[0], '\0');
    EXPECT_EQ(dlg.Filter(1)->count, 1);
    EXPECT_EQ(std::string(dlg.Filter(1)->types[0].extension), fits);
    EXPECT_EQ(dlg.Filter(2), nullptr);
    EXPECT_EQ(dlg.Filter(-1), nullptr);
}

TEST_F(FileDialog, AUtf16ExtensionIsCopiedWithItsTwoByteTerminator) {
    // The mark, three units and a zero unit make 2 + 6 + 2 = 10 bytes. A copy that stopped at the
    // first zero byte would keep just the mark, and one that ran on would bring in the 7F bytes.
    static const char kUtf16[] = "\xFE\xFF\0f\0d\0f\0\0\x7F\x7F";
    ui::SetScript(ui::Script().File("open").CancelFile());
    CUIOpenFileDlg dlg(1, 1);
    ASSERT_TRUE(dlg.AddFilter(Number("IDS_FileType_FDFServerSettings"), kUtf16, 0, 0));
    const char* stored = dlg.Filter(0)->types[0].extension;
    EXPECT_EQ(std::memcmp(stored, kUtf16, 10), 0);
    EXPECT_EQ(stored[10], '\0'); // what follows the terminator is not copied
    EXPECT_FALSE(dlg.Run());
    ASSERT_EQ(ui::FileDialogs().size(), 1u);
    EXPECT_EQ(ui::FileDialogs()[0].filters[0].second, std::vector<std::string>{"fdf"});
}

TEST_F(FileDialog, ASecondTitleReplacesTheFirstAndANumberRefillsIt) {
    // The one scripted answer serves all three runs below.
    ui::SetScript(ui::Script().File("open", true).CancelFile());
    CUIOpenFileDlg dlg(1, 1);
    dlg.SetTitle(NewText(u"First"));
    dlg.SetTitle(NewText(u"Second"));
    // The handle is kept to show that setting a title by number refills the existing text and does
    // not make another.
    TarvText second = dlg.Title();
    dlg.Run();
    dlg.SetTitle(Number("IDS_IMPORT_SERVER_INFO"));
    EXPECT_EQ(dlg.Title(), second); // the same text, refilled
    dlg.Run();
    // A null text takes the title away, and the host then sees an empty one.
    dlg.SetTitle(static_cast<TarvText>(nullptr));
    dlg.Run();
    ASSERT_EQ(ui::FileDialogs().size(), 3u);
    EXPECT_EQ(ui::FileDialogs()[0].title, "Second");
    EXPECT_EQ(ui::FileDialogs()[1].title, "Import server settings");
    EXPECT_EQ(ui::FileDialogs()[2].title, "");
}

TEST_F(FileDialog, AHostRaiseBecomesAnErrorOfTheDialogAndKeepsTheResults) {
    ui::SetScript(ui::Script().File("open").Choose(folder + "/kept"));
    CUIOpenFileDlg dlg(1, 1);
    ASSERT_TRUE(dlg.Run());
    // From here the host's open entry raises this code, and Run must turn it into an asraise_error
    // with the same code.
    Host::Get().FailEntry("TarvView", TarvViewFileDialog::kOpen, 0x40000001);
    try {
        dlg.Run();
        ADD_FAILURE() << "no raise";
    } catch (const asraise_error& e) {
        EXPECT_EQ(e.Code(), 0x40000001u);
        EXPECT_STREQ(e.File(), "CUIOpenDlg");
    }
    // Unlike a cancelled run, which empties the results, a raise leaves those of the previous run
    // in place.
    ASSERT_EQ(dlg.PathCount(), 1u);
    EXPECT_EQ(PathText(dlg.GetPath(0)), folder + "/kept");
}

TEST_F(FileDialog, TheDialogGivesBackEveryTextAndBlockItMade) {
    // Made before the texts are counted, so the equal count at the end requires that the dialog
    // does not free the caller's text.
    TarvText name = NewText(u"name.fdf");
    const size_t blocks = Host::Get().LiveBlocks(), texts = tarv::host::text::LiveTexts();
    {
        CUIOpenFileDlg dlg(5, 6);
        dlg.SetTitle(Number("IDS_IMPORT_SERVER_INFO"));
        dlg.SetStartingPath(Folder(), name);
        for (int i = 0; i < 5; ++i)
            dlg.AddFilter(Number("IDS_FileType_FDFServerSettings"), "fdf", 0, 0);
        // Shows that the dialog does hold texts of its own at this point; without it the equal
        // counts below could pass for a dialog that made none.
        EXPECT_GT(tarv::host::text::LiveTexts(), texts);
    }
    EXPECT_EQ(Host::Get().LiveBlocks(), blocks);
    EXPECT_EQ(tarv::host::text::LiveTexts(), texts);
}

// Stands for the host's allocator: gives no memory at the call numbered gNoMemoryAt.
int gNoMemoryAt = -1;
void* Rationed(uint32_t size) {
    // Tests the counter and then lowers it. From 2, the calls see 2, 1 and 0, and the third gets
    // null; after that the counter is negative and calls succeed again. The start value -1 refuses
    // nothing.
    return gNoMemoryAt-- == 0 ? nullptr : Host::Get().Alloc(size);
}

// Two filters of two types take five blocks; whichever the host refuses, those already given
// go back.
TEST_F(FileDialog, MemoryRefusedWhileTheFiltersAreMadeIsGivenBack) {
    const size_t blocks = Host::Get().LiveBlocks();
    Host::Get().Find("TarvSupport")->Set<&Rationed>(TarvSupport::kMalloc);
    // Each pass refuses a different one of the five blocks, so the constructor is broken off after
    // 0, 1, 2, 3 and 4 successful allocations.
    for (int refused = 0; refused < 5; ++refused) {
        SCOPED_TRACE(refused);
        gNoMemoryAt = refused;
        try {
            CUIOpenFileDlg dlg(2, 2);
            ADD_FAILURE() << "made without memory";
        } catch (const HxUtil::SimpleException& e) {
            // A null from the allocator surfaces as this exception. The destructor of a half-made
            // dialog does not run, so the constructor's own cleanup has to return the earlier
            // blocks.
            EXPECT_EQ(e.Code(), 0x10000002u);
        }
        EXPECT_EQ(Host::Get().LiveBlocks(), blocks);
    }
    // With 5 a sixth allocation would be refused. Success here, together with the failures above,
    // pins the number of blocks at exactly five.
    gNoMemoryAt = 5;
    { CUIOpenFileDlg enough(2, 2); }
    EXPECT_EQ(Host::Get().LiveBlocks(), blocks);
    // A raise of the host's allocator becomes the runtime's out-of-memory exception.
    Host::Get().FailEntry("TarvSupport", TarvSupport::kMalloc, 0x40000001);
    // The same shortage told in another way: a raise gives std::bad_alloc, where the null above
    // gave a SimpleException.
    EXPECT_THROW(CUIOpenFileDlg(2, 2), std::bad_alloc);
}

TEST_F(FileDialog, TheFileOpenWrapperRunsOneFilterOfOneType) {
    ui::SetScript(ui::Script().File("open").Choose(folder + "/id.acrodata"));
    FileOpenDialog dlg;
    dlg.SetStartingFolder(Folder());
    dlg.SetTitle(Number("IDS_IMPORT_SERVER_INFO"));
    EXPECT_TRUE(dlg.AddFileType(Number("IDS_FileType_FDFServerSettings"), "acrodata"));
    // The wrapper has room for a single filter, so a second type is refused and the first stays in
    // use.
    EXPECT_FALSE(dlg.AddFileType(Number("IDS_FileType_FDFServerSettings"), "fdf"));
    ASSERT_TRUE(dlg.Run());
    EXPECT_EQ(PathText(dlg.GetPath()), folder + "/id.acrodata");
    // The test sets no flags; the 4 comes from the wrapper itself.
    EXPECT_EQ(ui::FileDialogs()[0].flags, 4u);
    EXPECT_EQ(ui::FileDialogs()[0].folder, folder);
}

} // namespace
