// A document's save and close notifications (56 before a save writes, 33 once the saved file is
// in place, 77 before the last use ends) and the version a document declares it needs.
#include "PdfTestSupport.h"

#include "ClassicPdf.h"
#include "core/Host.h"

#include <sys/stat.h>

#include <TarvCoreHFT.h>
#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvPrefsHFT.h>
#include <TarvQelHFT.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarv::testing::pdf;
namespace P = TarvPDModel;
namespace Q = TarvQel;
namespace F = TarvFiles;

namespace {

// One notification as it arrived. The file's size is taken at that moment, since afterwards it
// could no longer be told whether the file had been there.
struct Seen {
    uint32_t number;
    TarvPDDoc doc;
    int64_t fileSize; // the target's size when the notification came, -1 when absent
};
std::vector<Seen> gSeen;
// The path whose size each notification records. It is not cleared between tests, so a test that
// looks at fileSize must set it before saving.
std::string gTarget;
// Something a 56 handler writes into the document, as a store of validation data does.
bool gWriteAtWillSave = false;

// Answers -1 for a missing file, which keeps it apart from an empty one of size 0.
int64_t SizeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The arguments carry only the document, so the number is a template parameter and each
// notification gets a function of its own.
template <uint32_t N> void Note(void* args, void*) {
    auto* pd = static_cast<TarvPDDoc>(args);
    // Recorded before the handler writes anything, so the size shows the file as the host left it.
    gSeen.push_back({N, pd, SizeOf(gTarget)});
    if (N == 56 && gWriteAtWillSave) {
        auto* host = tarv::host::Host::Get().Find("PDModel");
        TarvQelDoc qel = TarvEntry<P::GetQelDocProc>(host->Hft(), P::kGetQelDoc)(pd);
        auto& qt = *tarv::host::Host::Get().Find("Qel");
        // The new dictionary is hung on the catalogue, so it is reachable from the document's root
        // and belongs in the save that is about to run.
        TarvQelObj root = TarvEntry<Q::GetRootProc>(qt.Hft(), Q::kGetRoot)(qel);
        TarvQelObj d = TarvEntry<Q::NewDictProc>(qt.Hft(), Q::kNewDict)(qel, 1, 1);
        TarvEntry<Q::DictPutProc>(qt.Hft(), Q::kDictPut)(root, tarv::host::Host::Get().Atom("DSS"),
                                                         d);
    }
}

class DocNotifications : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // These are globals, so what an earlier test recorded or switched on has to be cleared
        // first.
        gSeen.clear();
        gWriteAtWillSave = false;
        auto reg = Entry<TarvNotify::RegisterProc>("TarvView", TarvNotify::kRegister);
        auto cb = Entry<TarvCore::AllocateCallbackProc>("Core", TarvCore::kAllocateCallback);
        reg(56, 0, cb(0, reinterpret_cast<TarvProc>(&Note<56>)), nullptr);
        reg(33, 0, cb(0, reinterpret_cast<TarvProc>(&Note<33>)), nullptr);
        reg(77, 0, cb(0, reinterpret_cast<TarvProc>(&Note<77>)), nullptr);
    }
    void Save(TarvPDDoc pd, const std::string& path, uint32_t flags) {
        TarvPath p = PathOf(path);
        Entry<TarvPDSave::SaveProc>("CoreTool", TarvPDSave::kSave)(pd, flags, p, nullptr, nullptr,
                                                                   nullptr);
        Entry<F::ReleasePathProc>("TarvSupport", F::kReleasePath)(nullptr, p);
    }
    // Unlike a guarded open, this lets an error escape to the test, which counts on the file being
    // readable.
    TarvPDDoc Open(const std::string& path) {
        TarvPath p = PathOf(path);
        TarvPDDoc pd = Entry<P::OpenDocProc>("PDModel", P::kOpenDoc)(p, nullptr, nullptr, 0);
        Entry<F::ReleasePathProc>("TarvSupport", F::kReleasePath)(nullptr, p);
        return pd;
    }
    // The numbers in order of arrival, so comparing the list checks order and count together.
    std::vector<uint32_t> Numbers() const {
        std::vector<uint32_t> out;
        for (const Seen& s : gSeen)
            out.push_back(s.number);
        return out;
    }

    TempDir tmp;
};

TEST_F(DocNotifications, SavesAndTheLastCloseAreAnnounced) {
    gTarget = tmp / "doc.pdf";
    TarvPDDoc pd = Entry<P::NewDocProc>("PDModel", P::kNewDoc)();
    Save(pd, gTarget, kTarvPDSaveFull);
    // Exactly two, in this order: a repeated or early notification would fail as well.
    ASSERT_EQ(Numbers(), (std::vector<uint32_t>{56, 33}));
    EXPECT_EQ(gSeen[0].doc, pd);
    EXPECT_EQ(gSeen[0].fileSize, -1) << "56 comes before anything is written";
    EXPECT_EQ(gSeen[1].fileSize, SizeOf(gTarget)) << "33 comes with the file in place";

    // A copy saved elsewhere leaves the document where it is: nothing is in place for it.
    gSeen.clear();
    Save(pd, tmp / "copy.pdf", kTarvPDSaveFull | kTarvPDSaveCopy);
    EXPECT_EQ(Numbers(), (std::vector<uint32_t>{56}));

    // A further use closed announces nothing; the last one does, while the document lives.
    gSeen.clear();
    // Adds a second use, so the first close below only gives that one back and the document stays
    // open.
    Entry<P::AddRefProc>("PDModel", P::kAddRef)(pd);
    Entry<P::CloseProc>("PDModel", P::kClose)(pd);
    EXPECT_TRUE(gSeen.empty());
    Entry<P::CloseProc>("PDModel", P::kClose)(pd);
    EXPECT_EQ(Numbers(), (std::vector<uint32_t>{77}));
    // After the last close the handle must be refused with an error and not be taken for a living
    // document.
    EXPECT_EQ(RaisedBy([&] { Entry<P::AddRefProc>("PDModel", P::kAddRef)(pd); }), kTarvPDErrBadDoc);
}

TEST_F(DocNotifications, WhatAWillSaveHandlerAddsIsInThatSave) {
    gTarget = tmp / "doc.pdf";
    TarvPDDoc pd = Entry<P::NewDocProc>("PDModel", P::kNewDoc)();
    Save(pd, gTarget, kTarvPDSaveFull);
    // Closing and reopening makes the next save an update of an existing file, with the bytes just
    // read as its fixed beginning.
    Entry<P::CloseProc>("PDModel", P::kClose)(pd);
    std::string before = ReadFile(gTarget);
    pd = Open(gTarget);
    gWriteAtWillSave = true;
    Save(pd, gTarget, 0);
    std::string after = ReadFile(gTarget);
    // Compares the old length only: the update must leave each earlier byte as it was.
    EXPECT_EQ(after.compare(0, before.size(), before), 0);
    // The search starts where the old file ended, so only the appended part can satisfy it.
    EXPECT_NE(after.find("/DSS", before.size()), std::string::npos);
    auto check = Shell("qpdf --check " + gTarget);
    EXPECT_EQ(check.status, 0) << check.out;
    Entry<P::CloseProc>("PDModel", P::kClose)(pd);
}

TEST_F(DocNotifications, AVersionDeclarationRaisesOnlyALowerVersion) {
    // The version in force is the higher of the header's and the catalogue's, and a new one is
    // written only when it is higher still. The parts compare as numbers: 1.10 is above 1.3,
    // although as text it would sort below it.
    struct Case {
        const char* header;
        const char* catalogVersion; // null: none
        const char* wanted;
        const char* after; // the catalogue's /Version afterwards, "" for none
    } cases[] = {
        {"%PDF-1.4", nullptr, "1.7", "/1.7"}, {"%PDF-1.4", "1.6", "1.7", "/1.7"},
        {"%PDF-1.4", "2.0", "1.7", "/2.0"},   {"%PDF-1.7", nullptr, "1.7", ""},
        {"%PDF-2.0", nullptr, "1.7", ""},     {"%PDF-1.3", nullptr, "1.10", "/1.10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.header) + " " + (c.catalogVersion ? c.catalogVersion : "-"));
        std::string path = tmp / "v.pdf";
        std::string catalog = "<< /Type /Catalog /Pages 2 0 R";
        if (c.catalogVersion) catalog += std::string(" /Version /") + c.catalogVersion;
        catalog += " >>";
        std::string file =
            tarv::testing::ClassicPdf({"1 0 obj " + catalog + " endobj\n",
                                       "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"});
        // Each header has 8 characters, the length of the one it replaces.
        file.replace(0, 8, c.header); // same length: the offsets hold
        WriteFile(path, file);
        TarvPDDoc pd = Open(path);
        TarvQelDoc qel = Entry<P::GetQelDocProc>("PDModel", P::kGetQelDoc)(pd);
        TarvQelObj name = Entry<Q::NewNameProc>("Qel", Q::kNewName)(qel, 0, Atom(c.wanted));
        Entry<TarvQelTool::DeclareVersionProc>("CoreTool", TarvQelTool::kDeclareVersion)(qel, name,
                                                                                         5);
        // Flags of 0 append an update; in the rows that need no new version the declaration has
        // changed nothing, and the file must still come out valid.
        Save(pd, path, 0);
        Entry<P::CloseProc>("PDModel", P::kClose)(pd);
        std::string v =
            Shell("/usr/bin/python3 -c \"import pikepdf,sys; p=pikepdf.open(sys.argv[1]);"
                  " print(p.Root.get('/Version', '')); print('/Extensions' in p.Root)\" " +
                  path)
                .out;
        // The first printed line is the version name with its slash, or empty when there is none.
        // False then says that the declaration added no /Extensions.
        EXPECT_EQ(v, std::string(c.after) + "\nFalse\n");
        auto check = Shell("qpdf --check " + path);
        EXPECT_EQ(check.status, 0) << check.out; // an update that changes nothing too
    }
    // Not a name, or not a version: refused, nothing changed.
    TarvPDDoc pd = Entry<P::NewDocProc>("PDModel", P::kNewDoc)();
    TarvQelDoc qel = Entry<P::GetQelDocProc>("PDModel", P::kGetQelDoc)(pd);
    auto declare = Entry<TarvQelTool::DeclareVersionProc>("CoreTool", TarvQelTool::kDeclareVersion);
    // The two refusals differ: an integer is the wrong type, while the name x has the right type
    // but does not read as a version.
    EXPECT_EQ(RaisedBy([&] {
                  declare(qel, Entry<Q::NewIntegerProc>("Qel", Q::kNewInteger)(qel, 0, 2), 5);
              }),
              kTarvQelErrType);
    EXPECT_EQ(RaisedBy([&] {
                  declare(qel, Entry<Q::NewNameProc>("Qel", Q::kNewName)(qel, 0, Atom("x")), 5);
              }),
              kTarvQelErrParameter);
    Entry<P::CloseProc>("PDModel", P::kClose)(pd);
}

} // namespace
