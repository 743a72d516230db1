// The exported table's saved-appearance entries called through the host as a sibling plug-in
// calls them, over the user's "appearances.tarvdata": opening with a use count, a graphic
// stored and duplicated, names, deletion, and the file as qpdf and pikepdf read it after the
// last use ended.
#include "AppearanceSupport.h"

#include "RizOre/Appearances/APIconFile.h"
#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/Callbacks/ExportedTables.h"

#include "HostAccess.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"
#include "RizOre/DSS/DSSig.h"

#include <TarvRizOreHFT.h>

#include <filesystem>

extern "C" TarvBool32 PluginExportTables();

namespace {

using namespace aptest;
namespace R = TarvRizOreEx;
namespace ui = tarv::host::ui;

// The saved appearances as pikepdf reads them: the page count, then the names of the name
// tree (what follows the key's "="), one a line.
const char* const kReadFile = R"PY(
import sys, pikepdf
p = pikepdf.open(sys.argv[1])
print(len(p.pages))
names = p.Root.Names.Pages.Names
for i in range(0, len(names), 2):
    print(str(names[i]).split('=', 1)[1])
)PY";

class ExportedAppearanceEntries : public APTest {
protected:
    void SetUp() override {
        APTest::SetUp();
        InstallSigLayerTables();
        ASSERT_EQ(PluginExportTables(), 1u);
        rizore = HostGetTable(HostAtom("RizOreHFT"), 0x10000);
        ASSERT_NE(rizore, nullptr);
        ASSERT_TRUE(CRizOreGlobal::Create());
        WriteFile(Path("read.py"), kReadFile);
    }
    void TearDown() override {
        CRizOreGlobal::Destroy();
        if (!scratch.IsEmpty() && scratch.IsValid()) scratch.Close();
        APTest::TearDown();
    }
    template <class F> F R_(unsigned n) { return TarvEntry<F>(rizore, n); }

    std::string FilePath() { return Path("User/Security/appearances.tarvdata"); }
    std::string ReadFileNames() {
        ExpectQpdfCheck(FilePath());
        RunResult r = Shell("/usr/bin/python3 " + Quote(Path("read.py")) + " " + Quote(FilePath()));
        EXPECT_EQ(r.status, 0) << r.out;
        return r.out;
    }
    std::string NameAt(int32_t index) {
        TarvText t = R_<R::AppearanceNameAtProc>(R::kAppearanceNameAt)(index);
        if (!t) return "(none)";
        CHxText name = CHxText::Adopt(t);
        return Utf8(name);
    }
    int32_t Count() { return R_<R::CountAppearancesProc>(R::kCountAppearances)(); }
    TarvBool32 Store(TarvQelObj graphic, const char* name, int32_t index) {
        CHxText text = U8(name);
        uintptr_t request[9] = {
            0, 0, reinterpret_cast<uintptr_t>(text.Text()), 0, 0, 0, graphic.a, graphic.b, 0};
        return R_<R::StoreGraphicAppearanceProc>(R::kStoreGraphicAppearance)(request, index);
    }
    void Close() { R_<R::VoidProc>(R::kCloseAppearanceFile)(); }

    TarvHFT rizore = nullptr;
    CPDDoc scratch;
};

// Entries 3 and 4 with a client: the documents opened on its behalf, counted as modified or
// without changes, and closed; another client has none, and a widget the registry does not
// know is not refreshed (entry 5).
TEST_F(ExportedAppearanceEntries, TheTrackerCountsAndClosesTheDocumentsOpenedForAClient) {
    int client = 0, other = 0;
    scratch.Create();
    DSNoteOpenedDoc(scratch.Doc(), &client);
    tarv::host::view::ShowDocument(scratch.Doc());
    ASSERT_EQ(tarv::host::view::OpenViewerDocuments(), 1u);
    auto count = R_<R::CountTrackedSignaturesProc>(R::kCountTrackedSignatures);
    auto release = R_<R::ReleaseTrackedSignaturesProc>(R::kReleaseTrackedSignatures);
    auto asDoc = [](void* p) { return static_cast<TarvPDDoc>(p); };
    struct Case {
        const char* what;
        uint32_t needsSave;
        uint32_t modified, unchanged;
    } cases[] = {{"without changes", 0, 0, 1}, {"modified", kTarvPDDocNeedsSave, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch.SetFlags((scratch.GetFlags() & ~kTarvPDDocNeedsSave) | c.needsSave);
        uint32_t modified = 9, unchanged = 9;
        count(asDoc(&client), &modified, &unchanged);
        EXPECT_EQ(modified, c.modified);
        EXPECT_EQ(unchanged, c.unchanged);
        count(asDoc(&other), &modified, &unchanged);
        EXPECT_EQ(modified + unchanged, 0u);
    }
    count(asDoc(&client), nullptr, nullptr);
    scratch.SetFlags(scratch.GetFlags() & ~kTarvPDDocNeedsSave);
    EXPECT_EQ(release(asDoc(&other)), 1u);
    EXPECT_EQ(tarv::host::view::OpenViewerDocuments(), 1u);
    EXPECT_EQ(release(asDoc(&client)), 1u);
    EXPECT_EQ(tarv::host::view::OpenViewerDocuments(), 0u);
    uintptr_t refresh[7] = {0, 0, reinterpret_cast<uintptr_t>(scratch.Doc()), 0, 0, 0, 0};
    EXPECT_EQ(R_<R::RefreshSigAppearanceProc>(R::kRefreshSigAppearance)(refresh), 0u);
    DSForgetOpener(&client);
    DSRemoveDoc(scratch.Doc());
}

TEST_F(ExportedAppearanceEntries, AGraphicStoredDuplicatedAndDeletedThroughTheTable) {
    auto open = R_<R::OpenAppearanceFileProc>(R::kOpenAppearanceFile);
    auto isIndex = R_<R::IndexProc>(R::kIsAppearanceIndex);
    // Without a file and without leave to make one, nothing opens.
    EXPECT_EQ(open(0, 0), 0u);
    ASSERT_EQ(open(0, 1), 1u);
    EXPECT_EQ(Count(), 0);
    scratch.Create();
    CQelDoc qel(scratch.GetQelDoc());
    CQelObj graphic = RedGraphic(qel, 120, 40);
    struct Case {
        const char* name;
        TarvQelObj graphic;
        int32_t index;
        TarvBool32 result;
        int32_t count;
    };
    const Case cases[] = {
        {"appended past the end", graphic.Value(), 5, 1, 1},
        {"a negative index stores nothing", graphic.Value(), -1, 0, 1},
        {"no graphic is not stored", TarvQelObj{0, 0}, 1, 0, 1},
        {"appended at the count", graphic.Value(), 1, 1, 2},
    };
    const char* names[] = {"Red box", "Never", "Nothing", "Second box"};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Store(c.graphic, names[n++], c.index), c.result);
        EXPECT_EQ(Count(), c.count);
    }
    EXPECT_EQ(NameAt(0), "Red box");
    EXPECT_EQ(NameAt(1), "Second box");
    EXPECT_EQ(NameAt(2), "(none)");
    EXPECT_EQ(NameAt(-1), "Text appearance");
    EXPECT_EQ(isIndex(1), 1u);
    EXPECT_EQ(isIndex(2), 0u);
    EXPECT_EQ(isIndex(-1), 0u);
    EXPECT_EQ(R_<R::IndexProc>(R::kDuplicateAppearance)(0), 1u);
    EXPECT_EQ(R_<R::IndexProc>(R::kDuplicateAppearance)(3), 0u);
    EXPECT_EQ(R_<R::IndexProc>(R::kDuplicateAppearance)(-1), 0u);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(NameAt(2), "Copy of Red box");
    // Replaced in place.
    EXPECT_EQ(Store(graphic.Value(), "Second box again", 1), 1u);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(NameAt(1), "Second box") << "a loaded appearance keeps its name";

    // A second use: the first close leaves the file open.
    ASSERT_EQ(open(0, 0), 1u);
    Close();
    EXPECT_EQ(Count(), 3);
    Close(); // the last use: written and let go
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(isIndex(0), 0u);
    EXPECT_EQ(ReadFileNames(), "3\nRed box\nSecond box\nCopy of Red box\n");

    // Opened again from the file: a deletion, refused indexes, a save while open.
    ASSERT_EQ(open(0, 0), 1u);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(R_<R::IndexProc>(R::kDeleteAppearance)(3), 0u);
    EXPECT_EQ(R_<R::IndexProc>(R::kDeleteAppearance)(-1), 0u);
    EXPECT_EQ(R_<R::IndexProc>(R::kDeleteAppearance)(0), 1u);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(NameAt(0), "Second box");
    EXPECT_EQ(NameAt(1), "Copy of Red box");
    R_<R::VoidProc>(R::kSaveAppearanceFile)();
    EXPECT_EQ(ReadFileNames(), "2\nSecond box\nCopy of Red box\n");
    Close();
    // Closing more often than opened changes nothing.
    Close();
    EXPECT_EQ(ReadFileNames(), "2\nSecond box\nCopy of Red box\n");
}

TEST_F(ExportedAppearanceEntries, ASaveThatFailsIsShownAndTheChangeKeptForTheNextSave) {
    ASSERT_EQ(R_<R::OpenAppearanceFileProc>(R::kOpenAppearanceFile)(0, 1), 1u);
    // A folder (not empty) where the file goes: no rename can replace it, whoever runs.
    std::filesystem::remove(FilePath());
    std::filesystem::create_directories(FilePath());
    WriteFile(FilePath() + "/inside", "x");
    scratch.Create();
    CQelDoc qel(scratch.GetQelDoc());
    ui::SetScript(ui::Script().Alert("could not be saved.", true).Button(1));
    Store(RedGraphic(qel, 120, 40).Value(), "Kept box", 0);
    const size_t shown = ui::Alerts().size();
    EXPECT_EQ(shown, 1u) << "the store's own save";
    R_<R::VoidProc>(R::kSaveAppearanceFile)();
    EXPECT_EQ(ui::Alerts().size(), shown + 1) << "the entry's save is shown too";
    EXPECT_TRUE(ui::Failures().empty());
    EXPECT_TRUE(std::filesystem::is_directory(FilePath()));
    // Once the way is clear the entry writes the appearance kept in memory.
    std::filesystem::remove_all(FilePath());
    R_<R::VoidProc>(R::kSaveAppearanceFile)();
    EXPECT_EQ(ReadFileNames(), "1\nKept box\n");
    Close();
}

TEST_F(ExportedAppearanceEntries, ADamagedFileIsNeitherOpenedNorReplacedWithoutTheUser) {
    std::filesystem::create_directories(Path("User/Security"));
    WriteFile(FilePath(), "not a document");
    EXPECT_EQ(R_<R::OpenAppearanceFileProc>(R::kOpenAppearanceFile)(0, 1), 0u);
    EXPECT_EQ(Count(), 0);
    CHxText text = U8("Lost");
    uintptr_t request[9] = {0, 0, reinterpret_cast<uintptr_t>(text.Text()), 0, 0, 0, 0, 0, 0};
    // Storing reports why it could not.
    ui::SetScript(ui::Script().Alert("could not be opened").Button(1));
    EXPECT_EQ(R_<R::StoreGraphicAppearanceProc>(R::kStoreGraphicAppearance)(request, 0), 0u);
    ASSERT_EQ(ui::Alerts().size(), 1u);
    EXPECT_NE(ui::Alerts()[0].message.find(FilePath()), std::string::npos);
    Close();
    EXPECT_EQ(ReadFile(FilePath()), "not a document");
    // Asked, the user may keep it (the open fails) or delete it (a fresh file opens).
    auto open = R_<R::OpenAppearanceFileProc>(R::kOpenAppearanceFile);
    ui::SetScript(ui::Script().Alert("damaged").Button(1));
    EXPECT_EQ(open(1, 1), 0u);
    EXPECT_EQ(ReadFile(FilePath()), "not a document");
    ui::SetScript(ui::Script()
                      .Alert("damaged")
                      .Button("Delete File")
                      .Alert("Delete the signature appearance file \"appearances.tarvdata\"?")
                      .Button("Yes"));
    ASSERT_EQ(open(1, 1), 1u);
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(ui::Failures().empty());
    Close();
}

} // namespace
