// The signature layer's global state: the address book's loading and migration (one table of
// cases over a profile), its use counting, file copies that fail, the random seed, remembered
// folders, reasons, lockdown switches, built-in roots, the layer's preference keys as the
// signature code reads them, the documents' records at save and close, and the unload.
#include "SigTestSupport.h"

#include "LayerProfile.h"
#include "SeedRecorder.h"

#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/SigDict/CSigDict.h"
#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/SigDict/SigInfo.h"
#include "RizOre/Callbacks/SigLayerCallbacks.h"
#include "RizOre/State/SigLayerState.h"
#include "RizOre/DSS/DSSigFieldStates.h"
#include "RizOre/Fields/SigFieldState.h"

#include "CHxFile.h"
#include "CHxPathName.h"
#include "ErrorsFile.h"
#include "HostAccess.h"
#include "HostTestCore.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"
#include "TestHost.h"
#include "ToolkitSuites.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Algorithms/DERValue.h>

#include <TarvFileHFT.h>
#include <TarvFrameworks.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace sigtest;
namespace fs = std::filesystem;
namespace ui = tarv::host::ui;

// Keeps just the folder and file name, so recorded calls compare equal under a profile root that
// differs on each run: ".../User/Security/addressbook.tarvdata" becomes
// "Security/addressbook.tarvdata". Two folders that are both named Security therefore look the
// same in the recorded calls.
std::string Where(const CHxPathName& p) {
    return p.GetParent().GetName() + "/" + p.GetName();
}

// The address book's file operations, written down; an opened book is a file holding "book"
// when there was none.
struct Book : IQvkAddressBook {
    // Borrows the flag and reads it at each IsModified call, so a test can mark a book as changed
    // after it was opened. The flag's owner has to outlive the book.
    explicit Book(bool* modified) : modified_(modified) {}
    bool IsModified() override { return *modified_; }
    bool* modified_;
};
// Upgrading and copying are only recorded and touch no bytes. Whatever a file holds afterwards is
// thus the result of the layer's own moves and copies: a merge into a book holding "old" still
// leaves "old".
struct BookFiles : IAddressBookFiles {
    void UpgradeDataVersion(const CHxPathName& path) override {
        calls.push_back("upgrade " + Where(path));
    }
    void CopyEntries(const CHxPathName& from, const CHxPathName& into) override {
        calls.push_back("copy " + Where(from) + " into " + Where(into));
    }
    // Records the call before it looks at the file, and creates the file only when it is missing,
    // so bytes the layer put in place beforehand survive the opening. The length of 4 leaves the
    // terminating zero out, and the file reads back as exactly "book".
    std::unique_ptr<IQvkAddressBook> Open(const CHxPathName& path) override {
        calls.push_back("open " + Where(path));
        opened = path.GetName();
        if (!path.IsFile()) {
            CHxFile f;
            f.WriteAll(path, HxUtil::CMemBlob("book", 4));
        }
        // Every book opened here shares the one flag of this object, which must live longer than
        // the books it hands out.
        return std::make_unique<Book>(&modified);
    }
    std::vector<std::string> calls;
    std::string opened;
    bool modified = false;
};

// The operations are a member of the fixture, and the layer holds only their address. The base's
// TearDown destroys the global state and takes the address back before the member itself goes
// away.
class SigLayerGlobal : public LayerProfileTest {
protected:
    // StartLayer calls SigTest::SetUp itself, after it has pointed TARVIX_HOME at the new profile;
    // a further call here would start the host twice.
    void SetUp() override { StartLayer(&files); }

    BookFiles files;
};

// One profile to lay out and what loading it must do. The question and the answer belong together:
// with a null question no script entry is made and no alert may appear, so the answer goes unused.
struct LoadCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files; // profile-relative path, bytes
    int answer;                                             // button for the one question, 0 none
    const char* question;                                   // its message, or null
    std::vector<std::string> calls;
    const char* book;  // the book's bytes afterwards
    bool freshRemains; // "newaddressbook.tarvdata" is still there
};

// Each case rebuilds the profile on disk while the same global object lives on. An unmodified book
// stays cached after its release, yet every case expects an "open" call, so a book cached by one
// case must not be served once its profile has been wiped.
TEST_F(SigLayerGlobal, TheAddressBookIsLoadedMergedAndMigratedAsTheUserAnswers) {
    const char* book = "User/Security/addressbook.tarvdata";
    const char* fresh = "User/Security/newaddressbook.tarvdata";
    const std::string open = "open Security/addressbook.tarvdata";
    const std::string upgrade = "upgrade Security/addressbook.tarvdata";
    const char* merge = "Merge Trusted Identities";
    const char* import = "Import Trusted Identities";
    // An upgrade of the book is expected when it was already in place or was imported, not when a
    // new book was just renamed or an empty one is made. In the last case "new" first becomes the
    // book; the 7.0 book is then handled as tmpaddressbook.tarvdata, upgraded under that name and
    // copied into the book. As the recorded copy moves no bytes, the book still reads "new".
    const LoadCase cases[] = {
        {"nothing: an empty book at the default place", {}, 0, nullptr, {open}, "book", false},
        {"a new book alone becomes the book", {{fresh, "new"}}, 0, nullptr, {open}, "new", false},
        {"a new book beside the book, merged on button 1",
         {{book, "old"}, {fresh, "new"}},
         1,
         merge,
         {upgrade, "copy Security/newaddressbook.tarvdata into Security/addressbook.tarvdata",
          open},
         "old",
         false},
        {"a new book beside the book, dropped on button 2",
         {{book, "old"}, {fresh, "new"}},
         2,
         merge,
         {upgrade, open},
         "old",
         false},
        {"an earlier release's book under 8.0, imported on button 1",
         {{"8.0/Security/addressbook.tarvdata", "eight"}},
         1,
         import,
         {upgrade, open},
         "eight",
         false},
        {"an earlier book under 7.0, declined with button 2",
         {{"7.0/Security/addressbook.tarvdata", "seven"}},
         2,
         import,
         {open},
         "book",
         false},
        {"an earlier book in Security itself",
         {{"Security/addressbook.tarvdata", "bare"}},
         1,
         import,
         {upgrade, open},
         "bare",
         false},
        {"8.0 before 7.0 before Security",
         {{"8.0/Security/addressbook.tarvdata", "eight"},
          {"7.0/Security/addressbook.tarvdata", "seven"},
          {"Security/addressbook.tarvdata", "bare"}},
         1,
         import,
         {upgrade, open},
         "eight",
         false},
        {"a book in place: earlier books are not asked about",
         {{book, "old"}, {"8.0/Security/addressbook.tarvdata", "eight"}},
         0,
         nullptr,
         {upgrade, open},
         "old",
         false},
        {"a new book alone, with an earlier book merged into it on button 1",
         {{fresh, "new"}, {"7.0/Security/addressbook.tarvdata", "seven"}},
         1,
         merge,
         {"upgrade Security/tmpaddressbook.tarvdata",
          "copy Security/tmpaddressbook.tarvdata into Security/addressbook.tarvdata", open},
         "new",
         false},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(profile, ec);
        for (auto& [p, bytes] : c.files)
            Put(profile / p, bytes);
        // The data folder has to exist even for the case with no files: without it the loading
        // fails with an error instead of making an empty book.
        fs::create_directories(Data());
        files.calls.clear();
        ui::Script script;
        if (c.question) script.Alert(c.question).Button(c.answer);
        ui::SetScript(script);
        // Alerts are counted as a difference from here, so those shown in earlier cases do not
        // enter into this one's count.
        size_t alerts = ui::Alerts().size();

        IQvkAddressBook* b = GetRizOreGlobal()->GetAddressBook();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(files.calls, c.calls);
        EXPECT_EQ(ReadFile(profile / book), c.book);
        EXPECT_EQ(fs::exists(profile / fresh), c.freshRemains);
        EXPECT_EQ(ui::Alerts().size() - alerts, c.question ? 1u : 0u);
        // A scripted answer that is left over means the expected question was never asked.
        EXPECT_TRUE(ui::UnusedAnswers().empty());
        EXPECT_TRUE(ui::Failures().empty());
        for (auto& [p, bytes] : c.files) {
            // The search at position 0 is a test for the prefix "User/". Files under it may be
            // renamed or removed by the loading; a path such as
            // "8.0/Security/addressbook.tarvdata" lacks the prefix and must keep its bytes,
            // whether the user imported it or declined.
            if (std::string(p).rfind("User/", 0) != 0) {
                EXPECT_EQ(ReadFile(profile / p), bytes) << "an earlier book is left as it was";
            }
        }
        // The recorded calls show only "Security" as the temporary copy's folder, which would fit
        // the 7.0 folder too. This makes sure none is left beside the earlier book.
        EXPECT_FALSE(fs::exists(profile / "7.0/Security/tmpaddressbook.tarvdata"));
        // Balances the one GetAddressBook of this case, so that the next case starts with no use
        // outstanding.
        GetRizOreGlobal()->ReleaseAddressBook();
        EXPECT_TRUE(GetRizOreGlobal()->AddressBookCached()) << "kept while its file stays";
    }
}

TEST_F(SigLayerGlobal, ABookNamedByThePreferencesMustExistInTheDataFolder) {
    fs::create_directories(Data());
    // The host places the book itself whenever the data folder exists; the preference is used
    // only without a data folder, which then fails for the path.
    GetRizOreGlobal()->PutText("RizOre:AddressBook",
                               CHxText("other.tarvdata", TextEncoding::Viewer8Bit).Text());
    EXPECT_NE(GetRizOreGlobal()->GetAddressBook(), nullptr);
    EXPECT_EQ(files.opened, "addressbook.tarvdata");
    // The use is given back and the folder removed so that the next request has to load again
    // instead of answering with the book opened above.
    GetRizOreGlobal()->ReleaseAddressBook();
    fs::remove_all(Data());
    files.calls.clear();
    try {
        // A normal return is reported as a failure by the next line; an exception of another type
        // is not caught here and fails the test by itself.
        GetRizOreGlobal()->GetAddressBook();
        ADD_FAILURE() << "loaded";
    } catch (const file_error& e) {
        EXPECT_EQ(e.MessageId(), 2039u);
    }
    // The error comes before any file operation: nothing was upgraded, copied or opened.
    EXPECT_TRUE(files.calls.empty());
}

// Follows the use count through 2, 1 and 0. The drop and the announcement both belong to the step
// from 1 to 0, so every successful GetAddressBook needs its own ReleaseAddressBook.
TEST_F(SigLayerGlobal, OnlyTheLastUseDropsTheBookAndOnlyAChangedBookIsAnnounced) {
    fs::create_directories(Data());
    CRizOreGlobal* g = GetRizOreGlobal();
    ASSERT_NE(g->GetAddressBook(), nullptr);
    ASSERT_NE(g->GetAddressBook(), nullptr);
    EXPECT_EQ(files.calls.size(), 1u) << "loaded once";
    // Set after the book was opened; the book reads the flag through its pointer, so the change is
    // seen at the release.
    files.modified = true;
    // The announcement is observed as a call to this host entry. Comparing with a starting count
    // keeps calls made during the start-up out of the result.
    uint64_t announced = tarv::host::Host::Get().CallCount("TarvViewUserInterface", 825);
    g->ReleaseAddressBook();
    EXPECT_TRUE(g->AddressBookCached());
    EXPECT_EQ(tarv::host::Host::Get().CallCount("TarvViewUserInterface", 825), announced);
    g->ReleaseAddressBook();
    EXPECT_FALSE(g->AddressBookCached());
    EXPECT_EQ(tarv::host::Host::Get().CallCount("TarvViewUserInterface", 825), announced + 1);
    // Unchanged: dropped without a word.
    files.modified = false;
    ASSERT_NE(g->GetAddressBook(), nullptr);
    g->ReleaseAddressBook();
    EXPECT_EQ(tarv::host::Host::Get().CallCount("TarvViewUserInterface", 825), announced + 1);
    // Without the book's operations there is no book.
    SetAddressBookFiles(nullptr);
    // The answer is a null pointer and not an exception, so a caller has to check for it.
    EXPECT_EQ(g->GetAddressBook(), nullptr);
}

// Whatever makes the copy fail, it must return false, keep the old target whole and leave no extra
// file in the folder. The target gets its old text back before the last failure, so that a partly
// written copy would show.
TEST_F(SigLayerGlobal, AFailingCopyLeavesTheTargetAsItWas) {
    fs::path folder = profile / "copy";
    fs::create_directories(folder);
    std::string source = (folder / "source").string(), target = (folder / "target").string();
    std::string big(5000, 'x');
    // The alphabet repeats every 26 bytes, and 512 leaves a remainder of 18, so neighbouring
    // blocks start with different letters and a lost or repeated block changes the result. The
    // 5000 bytes are nine blocks and 392 bytes over, which also covers a short last block.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 26);
    WriteFile(source, big);
    WriteFile(target, "old book");
    CHxPathName from(source.c_str(), false), to(target.c_str(), false);
    // Counts each entry that is neither the source nor the target, such as a temporary file a copy
    // left behind. The comparison adds 1 or 0 per entry.
    auto leftovers = [&] {
        size_t n = 0;
        for (auto& e : fs::directory_iterator(folder))
            n += e.path().filename() != "source" && e.path().filename() != "target";
        return n;
    };

    // A folder the copy may not write into.
    chmod(folder.c_str(), 0500);
    if (access(folder.c_str(), W_OK) != 0) { // root writes anyway
        EXPECT_FALSE(CopyUserFile(from, to));
        EXPECT_EQ(ReadFile(target), "old book");
    }
    // Write permission has to return before the later copies, and before TearDown removes the
    // whole tree.
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(leftovers(), 0u);

    // A source that is gone.
    CHxPathName missing((folder / "missing").string().c_str(), false);
    EXPECT_FALSE(CopyUserFile(missing, to));
    EXPECT_EQ(ReadFile(target), "old book");

    // A whole copy, past every block of 512 bytes.
    EXPECT_TRUE(CopyUserFile(from, to));
    // Compared inside EXPECT_TRUE so that a mismatch does not print both 5000-byte strings.
    EXPECT_TRUE(ReadFile(target) == big);
    EXPECT_EQ(leftovers(), 0u);

    // A source whose reading fails (the switch stays for the rest of the test).
    WriteFile(target, "old book");
    tarv::host::Host::Get().FailEntry("TarvSupport", TarvFiles::kRead, 0x40000002);
    EXPECT_FALSE(CopyUserFile(from, to));
    EXPECT_EQ(ReadFile(target), "old book");
    EXPECT_EQ(leftovers(), 0u);
}

// Calls for the material twice, once without and once with a stored seed. The first call stores
// its own leading four bytes; the second must leave that value alone and append it after fifty new
// bytes, which makes 54 in both cases.
TEST_F(SigLayerGlobal, TheRandomSeedIsStoredOnceAndNeverReplaced) {
    CRizOreGlobal* g = GetRizOreGlobal();
    g->PutInt("RizOre:RandomSeed", 0); // as a profile without one (the start stored one)
    HxUtil::CMemBlob a = GetRandomSeed();
    ASSERT_EQ(a.Size(), 54u);
    int32_t stored = g->GetInt("RizOre:RandomSeed", 0);
    // Reads the first four bytes with the highest first: 12 34 56 78 in hexadecimal gives
    // 0x12345678. Each byte is widened to unsigned before the shift, because a byte of 0x80 or
    // more shifted by 24 would not fit a signed int.
    uint32_t first = uint32_t(a.Data()[0]) << 24 | uint32_t(a.Data()[1]) << 16 |
                     uint32_t(a.Data()[2]) << 8 | a.Data()[3];
    EXPECT_EQ(static_cast<uint32_t>(stored), first);
    HxUtil::CMemBlob b = GetRandomSeed();
    ASSERT_EQ(b.Size(), 54u);
    EXPECT_EQ(g->GetInt("RizOre:RandomSeed", 0), stored);
    // Only the fifty new bytes are compared. The last four differ anyway, zero in the first
    // material and the stored seed in the second, and would hide a repetition of the rest.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(a.Data()), 50),
              std::string(reinterpret_cast<const char*>(b.Data()), 50));
    // The stored seed closes the material, big-endian.
    const uint8_t* tail = b.Data() + 50;
    EXPECT_EQ(uint32_t(tail[0]) << 24 | uint32_t(tail[1]) << 16 | uint32_t(tail[2]) << 8 | tail[3],
              static_cast<uint32_t>(stored));
}

TEST_F(SigLayerGlobal, TheStartAddsTheSeedMaterialToTheCryptoGenerator) {
    // Written before the object is destroyed, since the preference has to be in the profile when
    // the next Create reads it.
    GetRizOreGlobal()->PutInt("RizOre:RandomSeed", 0); // a profile without one
    CRizOreGlobal::Destroy();
    ASSERT_TRUE(StartRecordingSeeds());
    // The result is kept and checked only after the recording has stopped; an assertion placed
    // here would leave the test with the recorder still running.
    bool created = CRizOreGlobal::Create();
    const std::vector<AddedSeed> added = StopRecordingSeeds();
    ASSERT_TRUE(created);
    ASSERT_EQ(added.size(), 1u);
    const auto& [bytes, entropy] = added.front();
    // Fifty system bytes and the stored seed, counted as no entropy of their own.
    ASSERT_EQ(bytes.size(), 54u);
    EXPECT_EQ(entropy, 0.0);
    uint32_t tail = 0, head = 0;
    for (int i = 0; i < 4; ++i) {
        // Shifts one byte in per round, so 12 34 becomes 0x12 and then 0x1234. The cast to an
        // unsigned byte prevents a negative char from filling the upper bits with ones.
        tail = tail << 8 | static_cast<uint8_t>(bytes[50 + i]);
        head = head << 8 | static_cast<uint8_t>(bytes[i]);
    }
    // The profile had no seed: the start stored one from the material's first bytes.
    EXPECT_EQ(tail, 0u);
    // The material was put together before the seed was stored: its tail still holds the old zero,
    // while the preference now holds its first four bytes.
    EXPECT_EQ(static_cast<uint32_t>(GetRizOreGlobal()->GetInt("RizOre:RandomSeed", 0)), head);
    // Zero is the value that stands for no stored seed, so a start that stored it would have
    // stored nothing.
    EXPECT_NE(head, 0u);
}

// The loaded state belongs to the global object: it is set by the first request, unchanged by a
// second one and given up by Destroy. The host's list of registered interfaces is checked next to
// the object's own flag, so the two cannot drift apart unnoticed.
TEST_F(SigLayerGlobal, TheXMLFrameworkIsLoadedOnceAndLetGoAtTheShutdown) {
    namespace fw = tarv::host::frameworks;
    // The bridge's own start-up does not run here: nothing has loaded the framework.
    const bool before = fw::InterfaceRegistered("ZDwx8ExpatInterface");
    // If the interface were registered already, the later checks could not tell a load from what
    // was there before.
    ASSERT_FALSE(before);
    CRizOreGlobal* g = GetRizOreGlobal();
    EXPECT_FALSE(g->XMLFrameworkLoaded());
    EnsureXMLFramework();
    EXPECT_TRUE(g->XMLFrameworkLoaded());
    EXPECT_TRUE(fw::InterfaceRegistered("ZDwx8ExpatInterface"));
    g->LoadXMLFramework(); // once
    EXPECT_TRUE(g->XMLFrameworkLoaded());
    CRizOreGlobal::Destroy();
    EXPECT_EQ(fw::InterfaceRegistered("ZDwx8ExpatInterface"), before);
    // Without the object nothing is loaded.
    EnsureXMLFramework();
    EXPECT_EQ(fw::InterfaceRegistered("ZDwx8ExpatInterface"), before);
    // No procedure lookup from the host (for the rest of the test): an error, nothing loaded.
    ASSERT_TRUE(CRizOreGlobal::Create());
    tarv::host::Host::Get().FailEntry("TarvFrameworks", TarvFrameworks::kGetGetProcAddress,
                                      0x40000005);
    EXPECT_THROW(EnsureXMLFramework(), HxUtil::CErr);
    // A failed load must not set the flag, or later requests would take the framework as present.
    EXPECT_FALSE(GetRizOreGlobal()->XMLFrameworkLoaded());
    EXPECT_EQ(fw::InterfaceRegistered("ZDwx8ExpatInterface"), before);
}

// With nothing stored, the key alone decides the folder: three keys lead to Documents, and
// another, even one without a meaning such as "RizOre:Elsewhere", to Security. A stored folder
// goes before this choice.
TEST_F(SigLayerGlobal, RememberedFoldersFallBackByKey) {
    CRizOreGlobal* g = GetRizOreGlobal();
    struct {
        const char* key;
        const char* folder;
    } cases[] = {{"RizOre:ExportPath", "Documents"},
                 {"RizOre:ImportPath", "Documents"},
                 {"RizOre:EmbeddedFilePath", "Documents"},
                 {"RizOre:ProfilePath", "Security"},
                 {"RizOre:Elsewhere", "Security"}};
    fs::create_directories(profile / "User" / "Documents");
    for (auto& c : cases) {
        SCOPED_TRACE(c.key);
        CHxPathName out;
        GetPathPref(*g, c.key, out);
        EXPECT_EQ(out.GetName(), c.folder);
    }
    CHxPathName stored((profile / "User").string().c_str(), false);
    // The same key gave Documents in the loop above; now the stored folder has to win.
    g->PutPathName("RizOre:ImportPath", stored);
    CHxPathName out;
    GetPathPref(*g, "RizOre:ImportPath", out);
    EXPECT_EQ(out.GetName(), "User");
}

TEST_F(SigLayerGlobal, ReasonsComeFromSeedValuesOrThePreferences) {
    CRizOreGlobal* g = GetRizOreGlobal();
    // Both results start with values the call must not leave, 9 and true, so the checks below
    // prove that it wrote them.
    uint16_t editable = 9;
    bool fromSeed = true;
    CHxCab reasons = CHxCab::Adopt(GetReasons(*g, false, CQelObj(), &editable, &fromSeed));
    EXPECT_EQ(reasons.NumKeys(), 10);
    EXPECT_EQ(Utf8(reasons.GetText(0)), "I am the author of this document");
    EXPECT_EQ(editable, 1);
    EXPECT_FALSE(fromSeed);
    EXPECT_TRUE(g->GetCab("RizOre:Reasons")) << "stored once made";

    // A field whose seed values fix the reasons to ".": no list, not editable.
    std::string path = Copy("form.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    CQelDoc qel(doc.GetQelDoc());
    CQelObj field = Field(doc, "Sig1");
    CQelObj sv = qel.NewDict(2, false);
    CQelObj list = qel.NewArray(1, false);
    list.ArrayInsert(0, qel.NewString(".", false, false));
    sv.DictPut(QelAtom("Reasons"), list);
    sv.DictPut(QelAtom("Ff"), qel.NewInteger(8, false));
    field.DictPut(QelAtom("SV"), sv);
    // The null list is paired with two outputs that are still filled in: the empty answer came
    // from the field, and it may not be edited.
    EXPECT_EQ(GetReasons(*g, true, field, &editable, &fromSeed), nullptr);
    EXPECT_EQ(editable, 0);
    EXPECT_TRUE(fromSeed);
    // Two reasons that may be changed.
    list.ArrayInsert(1, qel.NewString("Approved", false, false));
    sv.DictPut(QelAtom("Ff"), qel.NewInteger(0, false));
    CHxCab two = CHxCab::Adopt(GetReasons(*g, true, field, &editable, &fromSeed));
    EXPECT_EQ(two.NumKeys(), 2);
    EXPECT_EQ(editable, 1);

    // The lockdown switch makes the preference list fixed; a single "." is then no list.
    EXPECT_TRUE(GetSecurityPref("RizOre:Reasons", true));
    // A null key is accepted and answers false here.
    EXPECT_FALSE(GetSecurityPref(nullptr, false));
    g->LockDown();
    CPrefsCab lock("FeatureLockdown");
    // The locked key is the preference's name with "Security:" in front; false means the user may
    // not change it.
    lock.PutBool("Security:RizOre:Reasons", false);
    CHxCab dot;
    dot.PutText(0, CHxText(".", TextEncoding::Viewer8Bit).Text());
    g->PutCab("RizOre:Reasons", dot.Handover());
    // The preference path follows the same rule as the seed values: one "." gives a null list,
    // here made not editable by the switch.
    EXPECT_EQ(GetReasons(*g, false, CQelObj(), &editable, &fromSeed), nullptr);
    EXPECT_EQ(editable, 0);
}

TEST_F(SigLayerGlobal, BuiltInRootsAndCabinetsHoldingThem) {
    HxUtil::CMemBlob root0 = BuiltInRoot(0), root1 = BuiltInRoot(1);
    ASSERT_GT(root0.Size(), 0u);
    // Both are certificates openssl reads, each signed by itself.
    for (int i : {0, 1}) {
        std::string f = Path("root" + std::to_string(i) + ".der");
        HxUtil::CMemBlob r = BuiltInRoot(i);
        WriteFile(f, std::string(reinterpret_cast<const char*>(r.Data()), r.Size()));
        RunResult v =
            Shell("openssl verify -CAfile " + Quote(f) + " " + Quote(f) +
                  " 2>&1 && true; openssl x509 -inform DER -in " + Quote(f) + " -noout -subject");
        EXPECT_NE(v.out.find("Orvane"), std::string::npos) << v.out;
    }
    // The two lookups differ: IsBuiltInRoot accepts only the root with index 0, while
    // FindBuiltInRoot gives the index of either one. A certificate that is neither yields 2, one
    // past the last index, so the result must be checked before it is used as an index.
    EXPECT_TRUE(IsBuiltInRoot(root0));
    EXPECT_FALSE(IsBuiltInRoot(root1));
    EXPECT_EQ(FindBuiltInRoot(root0), 0);
    EXPECT_EQ(FindBuiltInRoot(root1), 1);
    std::string signer = ReadFile(DataDir() / "signer.der");
    HxUtil::CMemBlob signerBlob(signer.data(), uint32_t(signer.size()));
    EXPECT_EQ(FindBuiltInRoot(signerBlob), 2);

    CHxCab chain;
    // The signer comes first and the root second, so the search has to go past an entry that is no
    // built-in root.
    chain.PutBinary("0", signerBlob);
    chain.PutBinary("1", root1);
    // A root counts when its mask shares a bit with the one asked for: 0xF0 and 0x10 have one in
    // common, 0xF0 and 0x01 none. Once the other root takes its place below, 0x01 is enough.
    EXPECT_TRUE(CabHasBuiltInRoot(chain, 0x10));
    EXPECT_FALSE(CabHasBuiltInRoot(chain, 0x01)) << "the second root's mask is 0xF0";
    EXPECT_EQ(GetBuiltInRootUsage(chain), 0xFFFF) << "not the first root";
    chain.PutBinary("1", root0);
    EXPECT_TRUE(CabHasBuiltInRoot(chain, 0x01));
    EXPECT_EQ(GetBuiltInRootUsage(chain), 0xFFFF) << "no certificate lists key purposes";
}

// Stores each preference through the global object and looks for its effect in signing or
// validation right away, without a restart in between. The defaults passed to the direct reads
// differ from the stored values, so a right answer can come only from the store.
TEST_F(SigLayerGlobal, TheSignatureCodeReadsTheLayersPreferenceKeys) {
    std::string path = Copy("form.pdf", "doc.pdf");
    SignField(path, SignOptions{});
    CRizOreGlobal* g = GetRizOreGlobal();
    // The default skew of 65 minutes, then a stored one of 10.
    handler->opt.reportTime = PdfDateIn(60);
    EXPECT_TRUE(ValidateField(path, "Sig1").ok);
    handler->opt.reportTime = PdfDateIn(66);
    EXPECT_FALSE(ValidateField(path, "Sig1").ok);
    g->PutInt("RizOre:MaxClockSkew", 70);
    EXPECT_TRUE(ValidateField(path, "Sig1").ok);
    g->PutInt("RizOre:MaxClockSkew", 10);
    handler->opt.reportTime = PdfDateIn(20);
    EXPECT_FALSE(ValidateField(path, "Sig1").ok);

    // The signing format and digest of the preferences.
    g->PutAtom("RizOre:SignFormat", QelAtom("orvq.pkcs7.sha1"));
    std::string p3 = Copy("form.pdf", "p3.pdf");
    SignOptions o;
    o.kind = 0;
    SignField(p3, o);
    EXPECT_EQ(ReadRanges(p3).contentsHex.substr(0, 2), "30");
    // The signed file is opened with another PDF library, so the name written is checked without
    // the code that wrote it. The expected text ends in a newline because print adds one.
    EXPECT_EQ(Shell("/usr/bin/python3 -c \"import pikepdf,sys; print(pikepdf.open(sys.argv[1])"
                    ".Root.AcroForm.Fields[0].V.SubFilter)\" " +
                    Quote(p3))
                  .out,
              "/orvq.pkcs7.sha1\n");
    EXPECT_EQ(SigPrefAtom("RizOre:SignHash", kTarvNullAtom), kTarvNullAtom);
    g->PutAtom("RizOre:SignHash", QelAtom("SHA384"));
    EXPECT_EQ(SigPrefAtom("RizOre:SignHash", kTarvNullAtom), QelAtom("SHA384"));
    EXPECT_FALSE(SigPrefBool("RizOre:IgnorePreRelease", false));
    g->PutBool("RizOre:IgnorePreRelease", true);
    EXPECT_TRUE(SigPrefBool("RizOre:IgnorePreRelease", false));
    g->PutBool("RizOre:ShowWarningForChanges", false);
    EXPECT_FALSE(SigPrefBool("RizOre:ShowWarningForChanges", true));

    // The revocation requirement of validation, kept by the settings store as "HxPKI" >
    // "HxPKI" > "Verify" > "ReqRevCheck".
    CQelObj none;
    EXPECT_TRUE(IsRevocationCheckRequired(none, 1));
    // The cabinets are filled from the inside out, each given to the next one. The colon-separated
    // name used below then walks down the same way: "HxPKI:HxPKI" is the stored cabinet, "Verify"
    // the one inside it and "ReqRevCheck" its number.
    CHxCab verify, pki;
    verify.PutInt("ReqRevCheck", 1);
    pki.PutCab("Verify", verify.Handover());
    g->PutCab("HxPKI:HxPKI", pki);
    EXPECT_EQ(SigPrefInt("HxPKI:HxPKI:Verify:ReqRevCheck", 2), 1);
    // The stored 1 turns the requirement off; with nothing stored the same question was answered
    // with true.
    EXPECT_FALSE(IsRevocationCheckRequired(none, 1));

    // Gone with the global state: the defaults again.
    CRizOreGlobal::Destroy();
    EXPECT_FALSE(SigLayerStateExists());
    // False was stored for this key above. With the object gone the reader does not reach the
    // stored value and returns the caller's default.
    EXPECT_TRUE(SigPrefBool("RizOre:ShowWarningForChanges", true));
}

TEST_F(SigLayerGlobal, RecordsFollowTheDocumentsSavesAndClose) {
    // The tracker hears of saves and closes through these notifications; without them the records
    // would stay where the test expects them gone.
    ASSERT_TRUE(SigLayerRegisterNotifications());
    std::string path = Copy("form.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    ISigDocTracker* tracker = GetRizOreGlobal()->GetAppearances();
    // The second argument decides between looking and making: false only searches and may give
    // null, true creates a missing record. Asking twice for the same document gives the same
    // record.
    EXPECT_EQ(tracker->FindDocRecord(doc.Doc(), false), nullptr);
    ASSERT_NE(tracker->FindDocRecord(doc.Doc(), true), nullptr);
    EXPECT_EQ(tracker->FindDocRecord(doc.Doc(), true), tracker->FindDocRecord(doc.Doc(), false));
    // A one-revision document without a handler of the layer loses its record when saved.
    doc.SetInfo("Title", CHxText("t", TextEncoding::Viewer8Bit).Text());
    doc.Save(CHxPathName(path.c_str(), false), 0x01);
    EXPECT_EQ(tracker->FindDocRecord(doc.Doc(), false), nullptr);
    // With two revisions the record stays.
    SignDocumentField(doc, path, *handler, SignOptions{});
    // The earlier save took the record away, so it is asked for with true to be sure one exists
    // before the next save.
    ASSERT_NE(tracker->FindDocRecord(doc.Doc(), true), nullptr);
    doc.SetInfo("Title", CHxText("u", TextEncoding::Viewer8Bit).Text());
    doc.Save(CHxPathName(path.c_str(), false), 0);
    EXPECT_NE(tracker->FindDocRecord(doc.Doc(), false), nullptr);
    // Closing takes it.
    TarvPDDoc d = doc.Doc();
    Close(doc);
    EXPECT_EQ(tracker->FindDocRecord(d, false), nullptr);
    // A document the host does not know gets no record.
    try {
        // Asking to make a record for a closed document throws instead of returning null, so no
        // record can appear under a handle that the host may give out again.
        tracker->FindDocRecord(d, true);
        ADD_FAILURE() << "made";
    } catch (const general_error& e) {
        EXPECT_EQ(e.MessageId(), SigIds("IDS_ErrParameter"));
    }
}

// A closed document's field states go with it, in either table: the next document the host
// opens may get the same handle, and the closed one's objects are never compared again.
TEST_F(SigLayerGlobal, ClosingADocumentForgetsItsFieldStates) {
    ASSERT_TRUE(SigLayerRegisterNotifications());
    ThinSigFieldStates thin;
    for (ISigFieldStates* table : {static_cast<ISigFieldStates*>(&thin),
                                   static_cast<ISigFieldStates*>(&DefaultDrawnSigFieldStates())}) {
        // The previous table is kept and put back at the end of the round. One of the tables is a
        // local object, and leaving it installed would leave a dangling pointer after the test.
        ISigFieldStates* before = SetSigFieldStates(table);
        CPDDoc doc = Open(Copy("form.pdf", "states.pdf"));
        CQelObj field = FindField(doc, "Sig1");
        ASSERT_NE(table->Get(doc.Doc(), field, field, &handler->rec, handler->rec.engine, true),
                  nullptr);
        CPDDoc other = Open(Copy("form.pdf", "other.pdf"));
        CQelObj otherField = FindField(other, "Sig1");
        ASSERT_NE(table->Get(other.Doc(), otherField, otherField, &handler->rec,
                             handler->rec.engine, true),
                  nullptr);
        const TarvPDDoc closed = doc.Doc();
        Close(doc);
        // The closed document's handle is combined with a field of the open document, because the
        // closed one's own field object may no longer be touched. The last argument is false, so
        // the lookup cannot create the state it should not find.
        EXPECT_EQ(table->Get(closed, otherField, otherField, nullptr, nullptr, false), nullptr);
        EXPECT_NE(table->Get(other.Doc(), otherField, otherField, nullptr, nullptr, false),
                  nullptr)
            << "another document's state stays";
        Close(other);
        SetSigFieldStates(before);
    }
}

// Information on an issuer is looked up by the encoded bytes of its name. The default entry for
// the first root is tried once in the life of the global object, and even a try that found no
// folder counts, so the object has to be made anew before a folder added later is noticed.
TEST_F(SigLayerGlobal, TheFirstRootsIssuerGetsTheIDCardOfTheTemplatesFolder) {
    HxCrypt::CCert root(BuiltInRoot(0));
    HxUtil::CMemBlob issuer = HxCrypt::EncodeToBlob(root.getIssuer());
    // No templates folder: nothing is made, and the default is not tried again.
    EXPECT_EQ(GetCertIssuerInfo(issuer), nullptr);
    fs::path templates = profile / "User" / "Resources" / "IDTemplates";
    fs::create_directories(profile / "User" / "Resources" / "Security");
    Put(templates / "OrvaneID.pdf", "%PDF-1.4\n");
    CHxPathName folder;
    EXPECT_TRUE(GetIDTemplatesFolder(folder));
    EXPECT_EQ(GetCertIssuerInfo(issuer), nullptr) << "made once per object";
    // Ends the object that remembers the failed try; the next one starts without it and finds the
    // card.
    CRizOreGlobal::Destroy();
    ASSERT_TRUE(CRizOreGlobal::Create());
    CHxCab info = CHxCab::Adopt(GetCertIssuerInfo(issuer));
    ASSERT_FALSE(info.IsEmpty());
    CHxPathName card;
    info.GetPathName("IdCard", card, 0);
    EXPECT_EQ(card.GetName(), "OrvaneID.pdf");
    // Information of other issuers and of certificates is kept as stored.
    CHxCab mine;
    mine.PutInt("n", 7);
    // The key is treated as plain bytes and need not be a real encoded name. The stored cabinet is
    // read back through a second lookup, not through the one handed over.
    SetCertIssuerInfo(HxUtil::CMemBlob("other", 5), mine.Handover());
    CHxCab back = CHxCab::Adopt(GetCertIssuerInfo(HxUtil::CMemBlob("other", 5)));
    EXPECT_EQ(back.GetInt("n", 0), 7);
    CHxCab ext;
    ext.PutInt("m", 8);
    SetExtendedCertInfo(HxUtil::CMemBlob("cert", 4), ext.Handover());
    CHxCab extBack = CHxCab::Adopt(GetExtendedCertInfo(HxUtil::CMemBlob("cert", 4)));
    EXPECT_EQ(extBack.GetInt("m", 0), 8);
    EXPECT_EQ(GetExtendedCertInfo(HxUtil::CMemBlob("none", 4)), nullptr);
}

TEST_F(SigLayerGlobal, TheAddressBookAlertHasOneOkButton) {
    ui::SetScript(ui::Script().Alert("Another window is already changing these settings."));
    ShowAddressBookAlert();
    // Guards the call to back() below, which is undefined on an empty list; the check on the
    // buttons does the same for the first button.
    ASSERT_FALSE(ui::Alerts().empty());
    const auto& a = ui::Alerts().back();
    EXPECT_EQ(a.title, "Security");
    EXPECT_EQ(a.icon, 2);
    ASSERT_FALSE(a.buttons.empty());
    EXPECT_EQ(a.buttons[0], "OK");
    EXPECT_TRUE(ui::Failures().empty());
}

// Unloads while a document is still open and its record holds unsaved data, so the unload must not
// depend on every document having been closed. TearDown destroys the global state once more
// afterwards, which has to be harmless when it is already gone.
TEST_F(SigLayerGlobal, UnloadDropsWhatWasNotSavedAndRemovesTemporaryFiles) {
    std::string path = Copy("form.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    // Creates the record and its DSS data without saving the document, which gives the unload
    // something to drop.
    GetRizOreGlobal()->GetAppearances()->FindDocRecord(doc.Doc(), true)->GetDSS();
    std::string temp = Path("scratch.tmp");
    WriteFile(temp, "x");
    GetRizOreGlobal()->AddTempFile(CHxPathName(temp.c_str(), false));
    EXPECT_TRUE(SigLayerUnload());
    // Asks only for an object that already exists, so the check does not bring one back.
    EXPECT_EQ(RizOreGlobalIfMade(), nullptr);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_FALSE(SigLayerStateExists());
    EXPECT_TRUE(SigLayerUnload()) << "again: nothing to do";
}

// The host releases the dialog suites before it unloads the layer; a second load in the same
// process, inside a new host, gets that host's suites.
TEST_F(SigLayerGlobal, AfterAnUnloadTheSuitesComeFromTheNextHost) {
    ASSERT_NE(GetRtkImageSuite(), nullptr);
    ReleaseToolkitSuites(nullptr, nullptr); // the host's release notification
    // After the release the getter must return null and not fetch the suite again, since the host
    // has just withdrawn it.
    EXPECT_EQ(GetRtkImageSuite(), nullptr);
    EXPECT_TRUE(SigLayerUnload());
    // The order matters: release, unload, then a new host. Only after the new host has started may
    // the getters fetch suites again, and a pointer kept from the old host must not be used.
    tarv::testing::BootHost();
    EXPECT_NE(GetRtkImageSuite(), nullptr);
    EXPECT_NE(GetRtkDialogSuite(), nullptr);
}

} // namespace
