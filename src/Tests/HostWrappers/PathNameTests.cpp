// The host path-name wrapper: ownership, equality, names and extensions, PDF and FDF files,
// and folder enumeration.
#include "CHxPathName.h"
#include "CHxText.h"
#include "FileTestSupport.h"
#include "HostAccess.h"
#include "HostTestRecords.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using tarv::host::Host;

// Exercises the path wrapper on files under the fixture's root folder: comparisons, names, header
// checks and folder walks. Display turns a path into plain bytes so that it can be compared with a
// local string. For the walks, Visit is handed to the folder iterator and a Visits object carries
// the names seen and the stopping point from call to call. Three tests also compare the host's
// live counts, to catch a path, file or iteration left behind.
class PathName : public filetest::FileTest {
protected:
    static std::string Display(const CHxPathName& p, int32_t kind = 1) {
        // The bytes are copied into the result while the adopted text is still alive. A missing
        // text and missing bytes both give an empty string.
        CHxText t = CHxText::Adopt(p.GetText(kind));
        if (!t.Text()) return {};
        int32_t n = 0;
        const char* bytes = t.GetBytesRef(&n, TextEncoding::Platform);
        return bytes ? std::string(bytes, static_cast<size_t>(n)) : std::string();
    }
};

TEST_F(PathName, EmptyWrappersAndEquality) {
    CHxPathName a, b;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.FileSys(), DefaultFileSys());
    CHxPathName c = PathOf("x.pdf");
    EXPECT_FALSE(a == c);
    EXPECT_FALSE(c == a);
    EXPECT_TRUE(c == PathOf("x.pdf"));
    EXPECT_FALSE(c == PathOf("y.pdf"));
    a.Release();
    EXPECT_EQ(a.FileSys(), DefaultFileSys());
    size_t paths = tarv::host::fs::LivePaths();
    // An empty string and a null pointer both give an empty wrapper, and the unchanged live count
    // shows that no host path was made for either.
    CHxPathName none("", true), null(nullptr, false);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(null.IsEmpty());
    EXPECT_EQ(tarv::host::fs::LivePaths(), paths);
    EXPECT_EQ(none.GetName(), "");
    EXPECT_EQ(c.GetText(7), nullptr);
    // The same file seen through the host's second file system.
    CHxPathName alt;
    TarvFileSys altFs =
        HostEntry<TarvFiles::AltFileSysProc>(gTarvSupportHFT, TarvFiles::kAltFileSys)();
    // Attached with no path first, so that the string is resolved in the second file system.
    // Equality is then checked from both sides, as the operands belong to different systems.
    alt.Attach(nullptr, altFs);
    alt.SetFromString(Local("x.pdf").c_str(), true);
    EXPECT_TRUE(alt == c);
    EXPECT_TRUE(c == alt);
}

TEST_F(PathName, AppendAndReplaceNames) {
    CHxPathName folder(root.c_str(), true);
    CHxPathName p = folder;
    p.AppendName("report", ".pdf");
    // As a C string the extension gets a dot of its own, so ".pdf" yields two. The overload taking
    // a text, used next, adds none.
    EXPECT_EQ(p.GetName(), "report..pdf");
    p = folder;
    p.AppendName(CHxText("report", TextEncoding::PDFText).Text(), ".pdf");
    EXPECT_EQ(p.GetName(), "report.pdf");

    WriteLocal("a.fdf", "x");
    WriteLocal("plain", "x");
    // A null name or extension keeps that part: "a.fdf" with the name "b" becomes "b.fdf", and
    // with the extension "pdf" it becomes "a.pdf". An empty start stands for the folder itself,
    // where an extension alone gives "*.pdf".
    const struct {
        const char* start;
        const char* name;
        const char* ext;
        std::string expected;
    } cases[] = {{"a.fdf", "b", nullptr, Local("b.fdf")},
                 {"a.fdf", nullptr, "pdf", Local("a.pdf")},
                 {"a.fdf", nullptr, nullptr, Local("a.fdf")},
                 {"plain", "b", nullptr, Local("b")},
                 {"", nullptr, "pdf", Local("*.pdf")}};
    for (auto& c : cases) {
        CHxPathName q = *c.start ? PathOf(c.start) : folder;
        q.ReplaceName(c.name, c.ext);
        EXPECT_EQ(Display(q), c.expected) << c.start;
    }
    EXPECT_EQ(PathOf("a.fdf").GetExtension(), "fdf");
    EXPECT_EQ(Display(PathOf("a.fdf"), 6), "fdf");
    EXPECT_EQ(Display(PathOf("a.fdf"), 5), "a");
    EXPECT_EQ(Display(PathOf("a.fdf").GetParent()), root);
}

TEST_F(PathName, PDFAndFDFByNameAndHeader) {
    WriteLocal("doc.PDF", "%FDF-1.2\n");
    WriteLocal("real.pdf", "junk%PDF-1.7\n");
    // The bare marker with nothing after it, which the header check below turns down.
    WriteLocal("five.pdf", "%PDF-");
    EXPECT_TRUE(PathOf("doc.PDF").IsPDFOrFDF(false, 0));
    // With the header check on, the content must match as well. This file is named as a PDF but
    // begins as FDF, so 0 refuses it and 2 accepts it.
    EXPECT_FALSE(PathOf("doc.PDF").IsPDFOrFDF(true, 0));
    EXPECT_TRUE(PathOf("doc.PDF").IsPDFOrFDF(true, 2));
    EXPECT_FALSE(PathOf("gone.pdf").IsPDFOrFDF(true, 0));
    // The marker need not stand at the very start: four bytes of junk come before it here.
    EXPECT_TRUE(PathOf("real.pdf").IsPDFOrFDF(true, 0));
    EXPECT_FALSE(PathOf("five.pdf").IsPDFOrFDF(true, 0));
    EXPECT_FALSE(PathOf("real.pdf").IsPDFOrFDF(false, 3));
    EXPECT_TRUE(PathOf("real.pdf").IsFile());
    EXPECT_TRUE(CHxPathName(root.c_str(), true).IsFolder());
    EXPECT_EQ(tarv::host::fs::LiveFiles(), 0u);
}

struct Visits {
    std::vector<std::string> names;
    // Number of visits after which Visit asks to stop. A count never equals -1, so the default
    // lets the walk run to its end.
    int stopAt = -1;
};

// Answers 0 to go on and 5 to stop. The state comes through an untyped pointer, so the caller must
// pass the address of a Visits.
int32_t Visit(TarvFileSys fs, TarvPath item, const TarvItemProps*, void* data) {
    auto& v = *static_cast<Visits*>(data);
    CHxPathName p(item, fs);
    v.names.push_back(p.GetName());
    return static_cast<int>(v.names.size()) == v.stopAt ? 5 : 0;
}

TEST_F(PathName, EnumerationStopsAtTheFirstAnswerAndVisitsFoldersFirst) {
    std::filesystem::create_directory(Local("d"));
    WriteLocal("d/inner", "x");
    WriteLocal("e1", "x");
    WriteLocal("e2", "x");
    CHxPathName folder(root.c_str(), true);
    Visits all;
    CHxFolderIterator it;
    // With the last argument true the walk enters "d", so the four names are "d", "inner", "e1"
    // and "e2".
    EXPECT_EQ(it.Enumerate(nullptr, folder.Path(), &Visit, &all, true), 0);
    ASSERT_EQ(all.names.size(), 4u);
    for (size_t i = 0; i < all.names.size(); ++i)
        if (all.names[i] == "d") {
            EXPECT_EQ(all.names[i + 1], "inner");
        }
    Visits some;
    some.stopAt = 3;
    // Without entering "d" the folder has three items, so the third visit is also the last, and
    // its answer 5 becomes the result.
    EXPECT_EQ(it.Enumerate(nullptr, folder.Path(), &Visit, &some, false), 5);
    EXPECT_EQ(some.names.size(), 3u);
    // The iterator is still in scope, so it has to let go of its iteration here before the live
    // count is read.
    it.Reset();
    EXPECT_EQ(tarv::host::fs::LiveIterations(), 0u);
}

TEST_F(PathName, StandardFoldersAndTemporaryFiles) {
    CHxPathName security;
    EXPECT_EQ(security.SetToStandardFolder(0, 17, true), 0);
    EXPECT_TRUE(security.IsFolder());
    CHxPathName logo;
    EXPECT_EQ(logo.SetToFileInStandardFolder(0, 17, "SignatureLogo.pdf"), 0);
    EXPECT_EQ(logo.GetName(), "SignatureLogo.pdf");
    CHxPathName temp;
    EXPECT_TRUE(temp.SetToTempPath());
    EXPECT_TRUE(temp.IsFile());
    // SetToTempPath leaves a real file on disk, so the test removes it itself.
    temp.Remove();
    EXPECT_FALSE(temp.IsFile());
    CHxPathName sub = PathOf("made");
    EXPECT_TRUE(sub.CreateFolder(0));
    EXPECT_TRUE(sub.IsFolder());
    EXPECT_TRUE(sub.IsOnDiskFileSystem());
}

} // namespace
