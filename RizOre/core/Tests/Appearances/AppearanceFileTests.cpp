// The saved-appearance file: store, load and delete across hosts, the key strings, the settings
// read back with their defaults, page graphics, two holders of one file, the damaged-file
// offer, a failed save that keeps the file and the changes, and the permission bracket.
#include "AppearanceSupport.h"

#include "RizOre/Appearances/APIconFile.h"
#include "RizOre/Appearances/APSign.h"

#include "ErrorsFile.h"
#include "HostAccess.h"
#include "HostTestCore.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"

#include <TarvPDModelHFT.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace aptest;
namespace ui = tarv::host::ui;

class APFile : public APTest {
protected:
    std::string FilePath() { return Path("User/Security/appearances.tarvdata"); }

    // An appearance with a red 120 by 40 graphic placed away from the origin.
    CAPIconData Graphic(CAPIconFile& file, const char* name) {
        CAPIconData d;
        CQelDoc qel(file.Document().GetQelDoc());
        d.graphic = RedGraphic(qel, 120, 40);
        CQelObj m = qel.NewArray(6, false);
        for (int v : {1, 0, 0, 1, 30, 20})
            m.ArrayPut(m.ArrayLength(), qel.NewInteger(v, false));
        d.graphic.StreamDict().DictPut(QelAtom("Matrix"), m);
        d.kind = HostAtom("Icon");
        d.name = U8(name);
        return d;
    }
};

TEST_F(APFile, StoreLoadAndDeleteAcrossHosts) {
    {
        CAPIconFile file(APIconFilePath());
        ASSERT_TRUE(file.Acquire(true, true));
        EXPECT_EQ(file.Count(), 0);
        CAPIconData a = Graphic(file, "Logo=Mine");
        a.SetShow(kAPDN, false);
        a.SetLabel(kAPName, false);
        a.direction = 1;
        a.zeroDigit = 0x660;
        a.displayTitle = U8("My logo");
        file.Store(0, &a); // index 0 of an empty file appends
        CAPIconData b;
        b.kind = HostAtom("Name");
        b.name = U8("Plain");
        b.logo = 0;
        file.Store(5, &b); // beyond the count: a new last page
        EXPECT_EQ(file.Count(), 2);
        EXPECT_TRUE(file.IsDirty());
        file.Save();
        EXPECT_FALSE(file.IsDirty());
        file.Release();
        EXPECT_FALSE(file.IsOpen());
    }
    ExpectQpdfCheck(FilePath());
    // The first page draws its graphic as "FRM", moved to the origin, from its own resources.
    const std::string check =
        "/usr/bin/python3 -c 'import pikepdf, re, sys\n"
        "d = pikepdf.open(sys.argv[1])\n"
        "p = d.pages[0]\n"
        "c = p.obj.Contents.read_bytes().decode()\n"
        "n = lambda v: v + r\"(\\.0*)? \"\n"
        "ok = re.fullmatch(\"q \" + n(\"1\") + n(\"0\") + n(\"0\") + n(\"1\") + n(\"-30\") +\n"
        "    n(\"-20\") + \"cm /FRM Do Q\", c)\n"
        "sys.exit(0 if ok and \"/FRM\" in p.obj.Resources.XObject else 1)' '" +
        FilePath() + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
    BootWithBundle(); // as in the next run of the viewer
    {
        CAPIconFile file(APIconFilePath());
        ASSERT_TRUE(file.Acquire(true, false));
        ASSERT_EQ(file.Count(), 2);
        EXPECT_EQ(Utf8(file.GetName(0)), "Logo Mine"); // "=" reads back as a blank
        EXPECT_EQ(Utf8(file.GetDisplayTitle(0)), "My logo");
        EXPECT_EQ(Utf8(file.GetDisplayTitle(1)), "Plain");
        CAPIconData a;
        ASSERT_TRUE(file.Load(a, 0));
        EXPECT_TRUE(a.IsAttached());
        EXPECT_EQ(a.kind, HostAtom("Icon"));
        EXPECT_FALSE(a.GetShow(kAPDN));
        EXPECT_TRUE(a.GetShow(kAPName));
        for (int i = 0; i < kAPItems; ++i)
            EXPECT_FALSE(a.GetLabel(i)); // "Label" is the name item's flag for all
        EXPECT_EQ(a.direction, 1);
        EXPECT_EQ(a.zeroDigit, 0x660);
        EXPECT_EQ(a.logo, 1);
        // The stored graphic, moved to the origin: the page is its size.
        ASSERT_EQ(a.graphic.GetType(), 8);
        APBounds bounds = GetXObjectBounds(a.graphic);
        EXPECT_EQ(bounds.x1 - bounds.x0, 120);
        EXPECT_EQ(bounds.y1 - bounds.y0, 40);
        CAPIconData b;
        ASSERT_TRUE(file.Load(b, 1));
        EXPECT_EQ(b.kind, HostAtom("Name"));
        EXPECT_EQ(b.logo, 0);
        EXPECT_FALSE(file.Load(b, 2));
        EXPECT_THROW(file.GetName(2), file_error);
        EXPECT_TRUE(file.Delete(0));
        EXPECT_FALSE(file.Delete(1));
        EXPECT_EQ(file.Count(), 1);
        EXPECT_EQ(Utf8(file.GetName(0)), "Plain");
        file.Save();
        EXPECT_TRUE(file.Delete(0));
        file.Release(); // the last appearance is gone: so is the file
    }
    EXPECT_FALSE(std::filesystem::exists(FilePath()));
}

// An appearance stored over another takes its page at the new graphic's size: both boxes of
// the page follow, as qpdf and pikepdf read them.
TEST_F(APFile, ReplacedAppearanceResizesItsPage) {
    {
        CAPIconFile file(APIconFilePath());
        ASSERT_TRUE(file.Acquire(true, true));
        CAPIconData a = Graphic(file, "First");
        file.Store(0, &a);
        CAPIconData b;
        b.graphic = RedGraphic(CQelDoc(file.Document().GetQelDoc()), 200, 80);
        b.kind = HostAtom("Icon");
        b.name = U8("Second");
        file.Store(0, &b);
        EXPECT_EQ(file.Count(), 1);
        file.Save();
        file.Release();
    }
    ExpectQpdfCheck(FilePath());
    const std::string check =
        "/usr/bin/python3 -c 'import pikepdf, sys\n"
        "d = pikepdf.open(sys.argv[1])\n"
        "p = d.pages[0].obj\n"
        "box = lambda b: [float(v) for v in b]\n"
        "sys.exit(0 if box(p.MediaBox) == [0, 0, 200, 80] and box(p.CropBox) == [0, 0, 200, 80]"
        " else 1)' '" +
        FilePath() + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
}

// A new file's document holds one use of its own from its creation until it closes; one that
// was opened from disk takes none.
TEST_F(APFile, ANewFileHoldsAUseOfItsOwnUntilItCloses) {
    auto& host = tarv::host::Host::Get();
    CAPIconFile file(APIconFilePath());
    ASSERT_TRUE(file.Acquire(true, true));
    const CPDDoc doc = file.Document();
    EXPECT_EQ(host.CallsTo("PDModel", TarvPDModel::kNewDoc).size(), 1u);
    EXPECT_EQ(host.CallsTo("PDModel", TarvPDModel::kAddRef).size(), 1u);
    CAPIconData a;
    a.kind = HostAtom("Name");
    a.name = U8("Plain");
    file.Store(0, &a);
    file.Save();
    EXPECT_TRUE(host.CallsTo("PDModel", TarvPDModel::kDropRef).empty());
    file.Release();
    EXPECT_EQ(host.CallsTo("PDModel", TarvPDModel::kDropRef).size(), 1u);
    EXPECT_EQ(host.CallsTo("PDModel", TarvPDModel::kClose).size(), 1u);

    ASSERT_TRUE(file.Acquire(true, false)); // from disk now
    file.Release();
    EXPECT_EQ(host.CallsTo("PDModel", TarvPDModel::kClose).size(), 2u);
    EXPECT_EQ(host.CallsTo("PDModel", TarvPDModel::kAddRef).size(), 1u);
    EXPECT_EQ(host.CallsTo("PDModel", TarvPDModel::kDropRef).size(), 1u);
    EXPECT_FALSE(doc.IsValid()); // the new document is gone, not left with a use
    // Every page taken for the store and the reads was given back.
    const size_t pages = host.CallsTo("PDModel", TarvPDModel::kCreatePage).size() +
                         host.CallsTo("PDModel", TarvPDModel::kAcquirePage).size() +
                         host.CallsTo("PDModel", TarvPDModel::kAddRefPage).size();
    EXPECT_GT(pages, 0u);
    EXPECT_EQ(host.CallsTo("PDModel", TarvPDModel::kReleasePage).size(), pages);
}

// A file another program wrote (pikepdf, as the end-to-end tests make theirs) reads with its
// names, kinds, settings and graphic.
TEST_F(APFile, FileWrittenElsewhereReads) {
    std::filesystem::create_directories(std::filesystem::path(FilePath()).parent_path());
    const std::filesystem::path script =
        DataDir() / "../../../../tests/e2e/appearance/make-appearances.py";
    RunResult r = Shell("/usr/bin/python3 " + Quote(script.string()) + " " + Quote(FilePath()) +
                        " Plain:None:1 'Sign=er:Name:0:1' Red:Icon:1:2");
    ASSERT_EQ(r.status, 0) << r.out;
    ExpectQpdfCheck(FilePath());
    CAPIconFile file(APIconFilePath());
    ASSERT_TRUE(file.Acquire(false, false));
    ASSERT_EQ(file.Count(), 3);
    struct Case {
        const char* name;
        const char* kind;
        int32_t logo, direction;
        bool graphic;
    } cases[] = {{"Plain", "None", 1, 0, false},
                 {"Sign er", "Name", 0, 1, false},
                 {"Red", "Icon", 1, 2, true}};
    for (int32_t i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(Utf8(file.GetName(i)), c.name);
        CAPIconData d;
        ASSERT_TRUE(file.Load(d, i)) << c.name;
        EXPECT_EQ(d.kind, HostAtom(c.kind)) << c.name;
        EXPECT_EQ(d.logo, c.logo) << c.name;
        EXPECT_EQ(d.direction, c.direction) << c.name;
        EXPECT_EQ(d.zeroDigit, 0x30) << c.name;
        EXPECT_TRUE(d.GetShow(kAPName) && d.GetShow(kAPReason) && d.GetShow(kAPDate)) << c.name;
        EXPECT_FALSE(d.GetShow(kAPDN) || d.GetShow(kAPLocation)) << c.name;
        EXPECT_TRUE(d.GetLabel(kAPDate)) << c.name;
        if (!c.graphic) continue; // a page without drawing reads as an empty page form
        ASSERT_EQ(d.graphic.GetType(), 8);
        APBounds b = GetXObjectBounds(d.graphic);
        EXPECT_EQ(b.x1 - b.x0, 60);
        EXPECT_EQ(b.y1 - b.y0, 30);
    }
    EXPECT_EQ(FindSavedAppearance(file, "Red"), 2);
    file.Release();
}

// Settings missing or of another type read as their defaults.
TEST_F(APFile, MissingSettingsReadAsDefaults) {
    CAPIconFile file(APIconFilePath());
    ASSERT_TRUE(file.Acquire(true, true));
    CAPIconData a = Graphic(file, "x");
    file.Store(0, &a);
    CQelObj page = APPageDict(file.Document(), 0);
    CQelObj s = page.DictGet(QelAtom("ORVQ_Qvkline_IconAP"));
    CQelDoc qel(file.Document().GetQelDoc());
    s.DictRemove(QelAtom("NZD"));
    s.DictRemove(QelAtom("Logo"));
    s.DictPut(QelAtom("Icon"), qel.NewString("Name", 4, false, false));
    s.DictPut(QelAtom("DIR"), qel.NewString("1", 1, false, false));
    CAPIconData b;
    ASSERT_TRUE(file.Load(b, 0));
    EXPECT_EQ(b.zeroDigit, 0x30);
    EXPECT_EQ(b.logo, 0);
    EXPECT_EQ(b.kind, HostAtom("Icon")); // a string is not a kind
    EXPECT_EQ(b.direction, 0);
    EXPECT_EQ(Utf8(b.displayTitle), "");
    EXPECT_EQ(Utf8(file.GetDisplayTitle(0)), "x");
    file.Release();
}

// Page graphics: the page's own XObject for a content that only draws it, else the page.
TEST_F(APFile, PageGraphicTakesTheDrawnXObjectOnly) {
    MakeWidgetDoc(100, 50, 0, 0, 10, 10);
    TarvPDPage p = pd.AcquirePage(0);
    CQelObj page(HostEntry<TarvPDModel::PageObjProc>(gPDModelHFT, TarvPDModel::kPageObj)(p));
    HostEntry<TarvPDModel::ReleasePageProc>(gPDModelHFT, TarvPDModel::kReleasePage)(p);
    CQelObj frm = RedGraphic(qel, 70, 30);
    CQelObj res = qel.NewDict(1, false), xo = qel.NewDict(1, false);
    xo.DictPut(QelAtom("FRM"), frm);
    res.DictPut(QelAtom("XObject"), xo);
    page.DictPut(QelAtom("Resources"), res);
    struct Case {
        std::string content;
        bool own;
    } cases[] = {
        {"q 1 0 0 1 0 0 cm /FRM Do Q\n", true},
        {"  q\t1 0 0 1 5 5 cm\r/FRM Do Q \f", true},
        {"q 1 0 0 1 0 0 cm /FRM Do Q 0 g", false},
        {"q 1 0 0 1 0 0 cm /Other Do Q", false},
        {"q 1 0 0 1 0 0 cm /FRM Do Q" + std::string(240, ' '), false}, // 254 bytes or more
    };
    for (const Case& c : cases) {
        CHxStm in(c.content.data(), static_cast<int32_t>(c.content.size()));
        CQelObj stream =
            qel.NewStream(in, CQelObj(), CQelObj(), 0, static_cast<int32_t>(c.content.size()), 0);
        in.Close();
        page.DictPut(QelAtom("Contents"), stream);
        CQelObj g = GetPageGraphic(pd, 0);
        ASSERT_EQ(g.GetType(), 8);
        APBounds b = GetXObjectBounds(g);
        CQelObj dict = g.StreamDict();
        if (c.own) {
            EXPECT_EQ(b.x1, 70) << c.content;
            EXPECT_FALSE(dict.DictKnown(QelAtom("Subtype")));
            EXPECT_FALSE(dict.DictKnown(QelAtom("Type")));
        } else {
            EXPECT_EQ(b.x1, 100) << c.content; // the page's media box
            EXPECT_TRUE(dict.DictKnown(QelAtom("Resources")));
        }
    }
    EXPECT_TRUE(GetPageGraphic(CPDDoc(), 0).IsNull());
}

// A graphic copied into another document brings the objects it refers to, each once, a cycle
// of references included; the copy draws in a file qpdf and pikepdf read.
TEST_F(APFile, GraphicCopiesIntoAnotherDocumentWithWhatItRefersTo) {
    MakeWidgetDoc(100, 100, 0, 0, 10, 10);
    CQelDoc source = qel;
    CQelObj outer = RedGraphic(source, 50, 50), inner = RedGraphic(source, 10, 10);
    auto resources = [&](CQelObj form, const char* key, CQelObj target) {
        CQelObj res = source.NewDict(1, false), xo = source.NewDict(1, false);
        xo.DictPut(QelAtom(key), target);
        res.DictPut(QelAtom("XObject"), xo);
        form.StreamDict().DictPut(QelAtom("Resources"), res);
    };
    resources(outer, "In", inner);
    resources(inner, "Back", outer); // a cycle
    CPDDoc other;
    other.Create();
    CQelDoc target(other.GetQelDoc());
    CQelObj copy = APCopyObject(outer, target);
    EXPECT_EQ(CQelDoc(copy).Doc(), target.Doc());
    CQelObj in = copy.StreamDict()
                     .DictGet(QelAtom("Resources"))
                     .DictGet(QelAtom("XObject"))
                     .DictGet(QelAtom("In"));
    ASSERT_EQ(in.GetType(), 8);
    CQelObj back = in.StreamDict()
                       .DictGet(QelAtom("Resources"))
                       .DictGet(QelAtom("XObject"))
                       .DictGet(QelAtom("Back"));
    EXPECT_TRUE(back.IsEqual(copy)); // the cycle closes on the copy
    EXPECT_EQ(APStreamBytes(copy, kTarvQelStreamDecoded, SIZE_MAX), "1 0 0 rg 0 0 50 50 re f");
    TarvPDPage p = other.CreatePage(-1, 0, 100 * kAPFixedOne, 100 * kAPFixedOne, 0);
    CQelObj page(HostEntry<TarvPDModel::PageObjProc>(gPDModelHFT, TarvPDModel::kPageObj)(p));
    HostEntry<TarvPDModel::ReleasePageProc>(gPDModelHFT, TarvPDModel::kReleasePage)(p);
    CQelObj res = target.NewDict(1, false), xo = target.NewDict(1, false);
    xo.DictPut(QelAtom("G"), copy);
    res.DictPut(QelAtom("XObject"), xo);
    page.DictPut(QelAtom("Resources"), res);
    std::string content = "/G Do";
    CHxStm data(content.data(), static_cast<int32_t>(content.size()));
    page.DictPut(QelAtom("Contents"), target.NewStream(data, CQelObj(), CQelObj(), 0,
                                                       static_cast<int32_t>(content.size()), 0));
    data.Close();
    std::string path = Path("copied.pdf");
    other.Save(CHxPathName(path.c_str(), false), kTarvPDSaveFull);
    other.Close();
    ExpectQpdfCheck(path);
    RunResult r = Shell("/usr/bin/python3 -c " +
                        Quote("import pikepdf,sys; p=pikepdf.open(sys.argv[1]); "
                              "g=p.pages[0].Resources.XObject.G; "
                              "print(g.Resources.XObject.In.Resources.XObject.Back.objgen == "
                              "g.objgen, len([o for o in p.objects if isinstance(o, "
                              "pikepdf.Stream)]))") +
                        " " + Quote(path));
    EXPECT_EQ(r.out, "True 3\n") << r.out;
}

// Two holders in one host: a change saved by one is seen by the other at its next first open,
// not while it holds the file; the data channel's use count follows the holders.
TEST_F(APFile, SecondHolderSeesSavedChangesAtItsNextFirstOpen) {
    CAPIconFile a(APIconFilePath()), b(APIconFilePath());
    auto uses = [] { return tarv::host::sig::CounterUses("CDataSync_APIconFile"); };
    ASSERT_TRUE(a.Acquire(true, true));
    EXPECT_EQ(uses(), 1);
    CAPIconData one = Graphic(a, "one");
    a.Store(0, &one);
    a.Save();
    ASSERT_TRUE(b.Acquire(true, false));
    EXPECT_EQ(b.Count(), 1);
    EXPECT_EQ(uses(), 2);
    ASSERT_TRUE(b.Acquire(true, false)); // nested: only counts
    EXPECT_EQ(b.Users(), 2);
    EXPECT_EQ(uses(), 2);
    CAPIconData two = Graphic(a, "two");
    a.Store(1, &two);
    a.Save();
    EXPECT_TRUE(b.IsStale());
    EXPECT_EQ(b.Count(), 1); // held: not reread
    b.Release();
    EXPECT_TRUE(b.IsOpen());
    ASSERT_TRUE(b.Acquire(true, false));
    EXPECT_EQ(b.Count(), 1); // still held: the nested open only counts
    b.Release();
    b.Release();
    EXPECT_FALSE(b.IsOpen());
    ASSERT_TRUE(b.Acquire(true, false));
    EXPECT_EQ(b.Count(), 2);
    EXPECT_EQ(Utf8(b.GetName(1)), "two");
    EXPECT_FALSE(a.IsStale()); // its own save leaves the holder current
    // A save with nothing changed announces nothing.
    b.Save();
    EXPECT_FALSE(a.IsStale());
    b.Release();
    a.Release();
    EXPECT_EQ(uses(), 0); // the last close gives the lock back
}

// A file that cannot be read whole offers to delete it: declined, the open fails and the file
// stays; accepted and confirmed, a fresh file is made.
TEST_F(APFile, DamagedFileOffersItsDeletion) {
    {
        CAPIconFile file(APIconFilePath());
        ASSERT_TRUE(file.Acquire(true, true));
        CAPIconData a = Graphic(file, "a");
        file.Store(0, &a);
        file.Save();
        file.Release();
    }
    std::string bytes = ReadFile(FilePath());
    WriteFile(FilePath(), bytes.substr(0, bytes.size() / 2));
    {
        ui::SetScript(ui::Script().Alert("damaged").Button(1));
        CAPIconFile file(APIconFilePath());
        EXPECT_FALSE(file.Acquire(true, true));
        ASSERT_EQ(ui::Alerts().size(), 1u);
        EXPECT_NE(ui::Alerts()[0].message.find("The signature appearance file is damaged."),
                  std::string::npos);
        EXPECT_EQ(ui::Alerts()[0].buttons, (std::vector<std::string>{"OK", "Delete File", ""}));
        EXPECT_TRUE(std::filesystem::exists(FilePath()));
        EXPECT_THROW(file.Acquire(false, true), HxUtil::CErr); // without recovery it throws
    }
    {
        ui::SetScript(ui::Script()
                          .Alert("damaged")
                          .Button("Delete File")
                          .Alert("Delete the signature appearance file \"appearances.tarvdata\"?")
                          .Button("Yes"));
        CAPIconFile file(APIconFilePath());
        ASSERT_TRUE(file.Acquire(true, true));
        EXPECT_EQ(file.Count(), 0);
        EXPECT_TRUE(ui::Failures().empty());
        file.Release();
    }
}

// The folder made read-only (immutable for root, which permissions do not stop); given back
// writable when it goes.
struct ReadOnlyFolder {
    explicit ReadOnlyFolder(std::string f) : folder(std::move(f)) {
        if (geteuid() == 0)
            made = Shell("chattr +i " + Quote(folder) + " 2>&1").status == 0;
        else
            made = chmod(folder.c_str(), 0555) == 0;
    }
    ~ReadOnlyFolder() {
        if (!made) return;
        if (geteuid() == 0)
            Shell("chattr -i " + Quote(folder));
        else
            chmod(folder.c_str(), 0700);
    }
    std::string folder;
    bool made = false;
};

void FailSaves(bool on) {
    if (on)
        tarv::host::Host::Get().FailEntry("CoreTool", TarvPDSave::kSave, 0x40040009);
    else
        tarv::host::Host::Get().Find("CoreTool")->State(TarvPDSave::kSave).failCode.reset();
}

// A save that fails, because the host's save fails or the folder refuses new files, reports
// "The file could not be saved." and keeps the file on disk and the changes in memory; there
// is no offer to delete the file.  The next save that works writes them.
TEST_F(APFile, FailedSaveKeepsFileAndChanges) {
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only folder" : "failing save");
        std::filesystem::remove(FilePath());
        size_t alerts = ui::Alerts().size();
        CAPIconFile file(APIconFilePath());
        ASSERT_TRUE(file.Acquire(true, true));
        CAPIconData a = Graphic(file, "a");
        file.Store(0, &a);
        file.Save();
        std::string before = ReadFile(FilePath());
        CAPIconData b = Graphic(file, "b");
        file.Store(1, &b);
        ui::SetScript(ui::Script().Alert("could not be saved").Button(1));
        {
            std::optional<ReadOnlyFolder> ro;
            if (readOnly) ro.emplace(Path("User/Security"));
            // A file system that cannot make the folder immutable for root gets the host's
            // failing save in its place.
            FailSaves(!readOnly || !ro->made);
            file.Save();
            FailSaves(false);
        }
        ASSERT_EQ(ui::Alerts().size(), alerts + 1);
        EXPECT_NE(ui::Alerts().back().message.find("could not be saved"), std::string::npos);
        EXPECT_EQ(ReadFile(FilePath()), before);
        EXPECT_TRUE(file.IsDirty());
        EXPECT_EQ(file.Count(), 2);
        file.Save();
        EXPECT_FALSE(file.IsDirty());
        EXPECT_EQ(ui::Alerts().size(), alerts + 1);
        file.Release();
        CAPIconFile again(APIconFilePath());
        ASSERT_TRUE(again.Acquire(false, false));
        EXPECT_EQ(again.Count(), 2);
        again.Release();
    }
}

// The bracket takes no grant when the host permits the change.
TEST_F(APFile, PermissionBracketTakesNoGrantWhenPermitted) {
    MakeWidgetDoc(100, 100, 0, 0, 10, 10);
    CDocPermBracket bracket(pd.Doc(), 2, 1);
    EXPECT_FALSE(bracket.TookFirst());
    EXPECT_FALSE(bracket.TookSecond());
}

TEST_F(APFile, ClosedFileAnswersQuietlyOrThrows) {
    CAPIconFile file(APIconFilePath());
    EXPECT_EQ(file.Count(), 0);
    EXPECT_FALSE(file.Delete(0));
    EXPECT_THROW(file.GetName(0), file_error);
    CAPIconData d;
    EXPECT_FALSE(file.Load(d, 0));
    EXPECT_EQ(d.file, &file);
    EXPECT_THROW(file.Acquire(false, false), file_error); // no file, none made
}

} // namespace
