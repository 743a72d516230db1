// The counted page handle: uses taken and given back, the forwarding entries, and an empty
// handle that calls nothing; the pages' boxes and contents are read back by pikepdf.
#include "CPDDoc.h"
#include "CPDPage.h"
#include "CQelDoc.h"
#include "HostFrame.h"
#include "HostTestRecords.h"
#include "NewDocTest.h"
#include "miQelUtils.h"

#include <string>
#include <vector>

namespace {

using filetest::RunTool;
using tarv::host::Host;
namespace P = TarvPDModel;

constexpr int32_t kOne = 0x10000;

class PDPage : public filetest::NewDocTest {
protected:
    TarvPDPage NewPage() { return pd.CreatePage(-1, 0, 792 * kOne, 612 * kOne, 0); }
    // The page-use entries called since mark, in order: "+" for 517, "-" for 138.
    std::string Uses(size_t mark) const {
        std::string out;
        const auto& calls = Host::Get().Calls();
        for (size_t i = mark; i < calls.size(); ++i)
            if (calls[i].table == "PDModel" && calls[i].entry == P::kAddRefPage)
                out += "+";
            else if (calls[i].table == "PDModel" && calls[i].entry == P::kReleasePage)
                out += "-";
        return out;
    }
    static size_t Mark() { return Host::Get().Calls().size(); }
};

TEST_F(PDPage, CopiesTakeUsesAndAssignmentGivesOneBackFirst) {
    size_t end = 0;
    {
        size_t m = Mark();
        CPDPage a(NewPage()), b(NewPage());
        EXPECT_EQ(Uses(m), "");
        m = Mark();
        CPDPage c(a);
        EXPECT_EQ(c.Page(), a.Page());
        EXPECT_EQ(Uses(m), "+");
        m = Mark();
        c = b; // gives back a's use, takes one of b
        EXPECT_EQ(c.Page(), b.Page());
        EXPECT_EQ(Uses(m), "-+");
        m = Mark();
        CPDPage& self = c;
        c = self;
        EXPECT_EQ(Uses(m), "");
        m = Mark();
        CPDPage empty;
        c = empty;
        EXPECT_TRUE(c.IsEmpty());
        EXPECT_EQ(Uses(m), "-");
        m = Mark();
        c = empty;
        CPDPage none(empty);
        EXPECT_TRUE(none.IsEmpty());
        EXPECT_EQ(Uses(m), "");
        end = Mark();
    }
    EXPECT_EQ(Uses(end), "--"); // a and b; the empty handles give nothing back
}

TEST_F(PDPage, AReleaseThatFailsIsIgnored) {
    auto page = std::make_unique<CPDPage>(NewPage());
    Host::Get().FailEntry("PDModel", P::kReleasePage, kTarvPDErrBadDoc);
    EXPECT_NO_THROW(page.reset());
    // The use that stayed goes with the document.
}

TEST_F(PDPage, AnEmptyHandleCallsNothing) {
    CPDPage empty;
    CQelDoc doc(pd.GetQelDoc());
    CQelObj stream = miQelUtils::NewStream(doc.Doc(), "q Q", 0, false, nullptr, nullptr);
    size_t m = Mark();
    const TarvFixedRect box{0, kOne, kOne, 0};
    EXPECT_TRUE(empty.hostPDModel_140().IsNull());
    EXPECT_TRUE(empty.hostPDModel_158().IsNull());
    EXPECT_TRUE(empty.hostPDModel_152(0).IsNull());
    empty.hostPDModel_160(stream);
    empty.hostPDModel_145(box);
    empty.hostPDModel_147(box);
    for (size_t i = m; i < Host::Get().Calls().size(); ++i)
        EXPECT_NE(Host::Get().Calls()[i].table, "PDModel") << Host::Get().Calls()[i].entry;
}

// A page sized as the appearance code sizes one, with a content stream handed to it, and a
// second page that inherits its resources from the tree.
TEST_F(PDPage, BoxesContentsAndResourcesOfAPage) {
    CPDPage page(NewPage());
    CQelDoc doc(pd.GetQelDoc());
    const TarvFixedRect box{0, 50 * kOne, 120 * kOne + 0x8000, 0};
    page.hostPDModel_145(box);
    page.hostPDModel_147(box);
    CQelObj dict = page.hostPDModel_140();
    EXPECT_EQ(dict.GetType(), 6);
    EXPECT_TRUE(page.hostPDModel_152(0).IsNull());
    CQelObj first = miQelUtils::NewStream(doc.Doc(), "0 0 m 5 5 l S", 0, false, nullptr, nullptr);
    CQelObj second = miQelUtils::NewStream(doc.Doc(), "1 0 0 RG", 0, false, nullptr, nullptr);
    page.hostPDModel_160(first);
    EXPECT_TRUE(page.hostPDModel_152(0).IsEqual(first));
    EXPECT_TRUE(page.hostPDModel_152(1).IsNull());
    page.hostPDModel_160(second);
    EXPECT_TRUE(page.hostPDModel_152(1).IsEqual(second));
    EXPECT_TRUE(page.hostPDModel_152(-1).IsNull());
    // Resources of the page's own, then of the tree for a page without them.
    CQelObj own = doc.NewDict(1, false);
    own.DictPut(QelAtom("ProcSet"), doc.NewArray(0, false));
    dict.DictPut(QelAtom("Resources"), own);
    EXPECT_TRUE(page.hostPDModel_158().IsEqual(own));
    CPDPage other(pd.CreatePage(0, 0, 10 * kOne, 10 * kOne, 0));
    other.hostPDModel_140().DictRemove(QelAtom("Resources"));
    EXPECT_TRUE(other.hostPDModel_158().IsNull());
    CQelObj tree = doc.GetRoot().Get(QelAtom("Pages"));
    CQelObj shared = doc.NewDict(1, true);
    tree.DictPut(QelAtom("Resources"), shared);
    EXPECT_TRUE(other.hostPDModel_158().IsEqual(shared));
    // A stream that is not indirect, or not a stream, is refused.
    EXPECT_THROW(page.hostPDModel_160(doc.NewDict(1, true)), asraise_error);
    pd.Save(PathOf("page.pdf"), kTarvPDSaveFull);
    int status = 0;
    std::string out =
        RunTool("/usr/bin/python3 -c \"import pikepdf,sys; pdf = pikepdf.open(sys.argv[1]); p = "
                "pdf.pages[0]; "
                "print([float(x) for x in p.MediaBox], [float(x) for x in p.CropBox], "
                "[c.read_bytes() for c in p.Contents])\" '" +
                    Local("page.pdf") + "'",
                &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "[0.0, 0.0, 120.5, 50.0] [0.0, 0.0, 120.5, 50.0] "
                   "[b'0 0 m 5 5 l S', b'1 0 0 RG']\n");
    EXPECT_NE(RunTool("qpdf --check '" + Local("page.pdf") + "'", &status)
                  .find("No syntax or stream encoding errors"),
              std::string::npos);
}

} // namespace
