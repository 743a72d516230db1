// Paths kept in cabinets and preferences.
#include "CHxCab.h"
#include "CHxPathName.h"
#include "CPrefsCab.h"
#include "FileTestSupport.h"
#include "HostAccess.h"
#include "HostTestRecords.h"

namespace {

using tarv::host::Host;

// Stores paths in a cabinet and in a preference section, reads them back and compares them with
// paths built afresh. The first test reuses one cabinet and one output path, so the read of a
// number has to clear the path left by the step before it. The second test reads a preference
// whose missing value is replaced by a folder.
class PathCab : public filetest::FileTest {};

TEST_F(PathCab, PathsGoInAndComeBackOut) {
    CHxCab cab;
    CHxPathName p = PathOf("a.pdf");
    cab.PutPathName("path", p);
    EXPECT_FALSE(p.IsEmpty());
    EXPECT_EQ(cab.GetType("path"), kTarvCabCab);
    CHxPathName out;
    cab.GetPathName("path", out, 1);
    EXPECT_TRUE(out == p);

    CHxPathName given = PathOf("b.pdf");
    // Adopting empties the caller's wrapper, whereas the plain put above leaves it filled.
    cab.PutPathNameAdopt("given", given);
    EXPECT_TRUE(given.IsEmpty());
    cab.GetPathName("given", out, 1);
    EXPECT_TRUE(out == PathOf("b.pdf"));

    // Device-independent paths kept as strings and texts.
    cab.PutString("string", Local("c.pdf").c_str());
    cab.GetPathName("string", out, 1);
    EXPECT_TRUE(out == PathOf("c.pdf"));
    cab.PutText("text", CHxText(Local("d.pdf").c_str(), TextEncoding::PDFText).Text());
    cab.GetPathName("text", out, 1);
    EXPECT_TRUE(out == PathOf("d.pdf"));
    cab.PutInt("number", 3);
    cab.GetPathName("number", out, 1);
    EXPECT_TRUE(out.IsEmpty());
    cab.GetPathName("missing", out, 1);
    EXPECT_TRUE(out.IsEmpty());

    CHxPathName none;
    // Putting an empty path over a stored one removes the key instead of keeping an empty entry.
    cab.PutPathName("path", none);
    EXPECT_FALSE(cab.HasKey("path"));
    CHxCab empty(static_cast<TarvCab>(nullptr));
    // The wrapper starts on a null cabinet. After this put it counts as non-empty although it
    // holds no keys, so the two checks below ask different things.
    empty.PutPathName("x", none);
    EXPECT_FALSE(empty.IsEmpty());
    EXPECT_EQ(empty.NumKeys(), 0);
}

TEST_F(PathCab, PreferencePathsFallBackToAStandardFolder) {
    CHxPathName documents;
    ASSERT_EQ(documents.SetToStandardFolder(0, 4, true), 0);
    CPrefsCab prefs("Security");
    CHxPathName out;
    prefs.GetPathName("RizOre:ExportPath", out, 0, 4);
    EXPECT_FALSE(out.IsEmpty());
    EXPECT_TRUE(out == documents);
    prefs.PutPathName("RizOre:ExportPath", PathOf("export.fdf"));
    prefs.GetPathName("RizOre:ExportPath", out, 0, 4);
    EXPECT_TRUE(out == PathOf("export.fdf"));
    // An empty path clears the stored one, so the next read gives the folder again.
    prefs.PutPathName("RizOre:ExportPath", CHxPathName());
    prefs.GetPathName("RizOre:ExportPath", out, 0, 4);
    EXPECT_TRUE(out == documents);
    EXPECT_EQ(Host::Get().FrameDepth(), 0u);
}

} // namespace
