// The PD document wrapper and the viewer's cursor and document wrappers.
#include "CHxText.h"
#include "CPDDoc.h"
#include "CWyDoc.h"
#include "FileTestSupport.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "HostTestViewer.h"

#include <string>

namespace {

using filetest::RunTool;
using tarv::host::Host;
namespace view = tarv::host::view;

// The value of a "Key:   value" line of pdfinfo's output; "-" when there is none.
std::string InfoValue(const std::string& out, const std::string& key) {
    // The newline in front limits the match to the start of a line, so a key inside some value is
    // not taken.
    size_t at = out.rfind("\n" + key + ":", out.size());
    // The first line has no newline before it and is tested apart. Searching back from position 0
    // can match only at the very start.
    if (out.rfind(key + ":", 0) == 0)
        at = 0;
    else if (at == std::string::npos)
        return "-";
    else
        ++at;
    // Skips the key, its colon and the padding: for "Title:   abc" the search starts at offset 6
    // and finds the value at 9.
    size_t start = out.find_first_not_of(' ', at + key.size() + 1);
    return out.substr(start, out.find('\n', start) - start);
}

class DocWrapper : public filetest::FileTest {
protected:
    static uint64_t Calls(const char* table, unsigned entry) {
        return Host::Get().CallCount(table, entry);
    }
    static CPDDoc NewDocWithPage() {
        CPDDoc doc;
        doc.Create();
        EXPECT_EQ(doc.GetNumPages(), 0);
        // The sides are in 16.16 fixed point, so 792 << 16 is 51904512 and stands for 792. The
        // page goes into an empty document, at the front.
        TarvPDPage page = doc.CreatePage(-1, 0, 792 << 16, 612 << 16, 0);
        // The page is released at once; the count below shows that the document keeps it.
        HostEntry<TarvPDModel::ReleasePageProc>(gPDModelHFT, TarvPDModel::kReleasePage)(page);
        EXPECT_EQ(doc.GetNumPages(), 1);
        return doc;
    }
};

TEST_F(DocWrapper, InfoEntriesReadBackInPdfinfo) {
    CPDDoc doc = NewDocWithPage();
    // The literal is split because a hex escape takes as many hex digits as follow: without the
    // break, the letter e would be read as part of \x9F.
    const char grusse[] = "Gr\xC3\xBC\xC3\x9F"
                          "e \xE2\x82\xAC";
    // sizeof counts the terminator, so 12 - 1 gives the 11 bytes of text.
    CHxText title(grusse, static_cast<int32_t>(sizeof grusse - 1), TextEncoding::Utf8);
    doc.SetInfo("Title", title.Text());
    doc.SetInfo("Author", CHxText("Ann Author", TextEncoding::PDFText).Text());
    doc.SetInfo("Subject", CHxText("gone", TextEncoding::PDFText).Text());
    // A null text removes the entry set on the line before; pdfinfo must then show no Subject line
    // at all.
    doc.SetInfo("Subject", static_cast<TarvText>(nullptr));
    doc.SetInfo("Producer", "qvkline", 7);
    doc.Save(PathOf("info.pdf"), kTarvPDSaveFull);
    doc.Close();
    int status = 0;
    // The output is asked for in UTF-8 so that the title can be compared with its source bytes.
    std::string out = RunTool("pdfinfo -enc UTF-8 '" + Local("info.pdf") + "'", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(InfoValue(out, "Title"), grusse) << out;
    EXPECT_EQ(InfoValue(out, "Author"), "Ann Author") << out;
    EXPECT_EQ(InfoValue(out, "Producer"), "qvkline") << out;
    EXPECT_EQ(out.find("Subject:"), std::string::npos) << out;
    out = RunTool("qpdf --check '" + Local("info.pdf") + "'", &status);
    EXPECT_EQ(status, 0) << out;
}

TEST_F(DocWrapper, EmptyAndStaleDocuments) {
    CPDDoc empty;
    // The counts are taken first, to show that closing an empty wrapper makes no call to the host.
    uint64_t closes = Calls("PDModel", TarvPDModel::kClose);
    uint64_t adds = Calls("PDModel", TarvPDModel::kAddRef);
    empty.Close();
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(Calls("PDModel", TarvPDModel::kClose), closes);
    EXPECT_EQ(Calls("PDModel", TarvPDModel::kAddRef), adds);
    CPDDoc doc = NewDocWithPage();
    EXPECT_TRUE(doc.IsValid());
    // A copy refers to the same document: once doc closes it, the copy has to notice that it is no
    // longer valid.
    CPDDoc stale = doc;
    doc.Close();
    EXPECT_FALSE(stale.IsValid());
    EXPECT_EQ(Host::Get().FrameDepth(), 0u);
    CPDDoc missing;
    EXPECT_THROW(missing.Open(PathOf("none.pdf"), 0, nullptr), asraise_error);
    // A failed Open leaves the wrapper empty, with nothing to close.
    EXPECT_TRUE(missing.IsEmpty());
}

TEST_F(DocWrapper, ViewerDocumentsLeadBackToTheirPDDocument) {
    CPDDoc doc = NewDocWithPage();
    // No viewer window shows the document yet, so there is no viewer document to find.
    EXPECT_TRUE(doc.GetWyDoc().IsEmpty());
    TarvWyDoc shown = view::ShowDocument(doc.Doc(), true);
    CWyDoc wy = doc.GetWyDoc();
    EXPECT_EQ(wy.Doc(), shown);
    EXPECT_EQ(wy.GetPDDoc(), doc.Doc());
    EXPECT_NE(wy.GetDialogParent(), nullptr);
    EXPECT_TRUE(wy.QueryViewerState());
    EXPECT_FALSE(wy.QueryFixedState());
    wy.Close(0);
    EXPECT_TRUE(wy.IsEmpty());
    EXPECT_EQ(view::OpenViewerDocuments(), 0u);
    EXPECT_TRUE(doc.IsValid()); // the viewer gave its use back; ours is left
    doc.Close();

    CWyDoc none;
    // As with CPDDoc, closing an empty wrapper must not reach the host.
    uint64_t closes = Calls("TarvView", TarvViewDoc::kClose);
    none.Close(0);
    EXPECT_EQ(Calls("TarvView", TarvViewDoc::kClose), closes);
    EXPECT_EQ(none.GetPDDoc(), nullptr);
    EXPECT_FALSE(none.QueryViewerState());
}

TEST_F(DocWrapper, TheBusyCursorComesAndGoes) {
    auto standard =
        HostEntry<TarvUiView::GetStandardCursorProc>(gTarvViewHFT, TarvUiView::kGetStandardCursor);
    auto current = HostEntry<TarvViewDoc::GetCursorProc>(gTarvViewHFT, TarvViewDoc::kGetCursor);
    ASSERT_EQ(current(), nullptr);
    {
        CWyCursor busy;
        EXPECT_TRUE(view::BusyCursorOn());
        uint64_t before = Calls("TarvView", TarvViewDoc::kBusyCursor);
        // The constructor has already started the cursor, so a second Start makes no further host
        // call.
        busy.Start();
        EXPECT_EQ(Calls("TarvView", TarvViewDoc::kBusyCursor), before);
        busy.Stop();
        EXPECT_FALSE(view::BusyCursorOn());
        // No cursor was set before, so there is none to restore and the standard cursor 0 takes
        // its place.
        EXPECT_EQ(current(), standard(0));
    }
    EXPECT_EQ(view::BusyCursorStarts(), 1u);
    {
        // A cursor other than the fallback 0, so that a real restore can be told from the
        // fallback.
        HostEntry<TarvUiView::SetCursorProc>(gTarvViewHFT, TarvUiView::kSetCursor)(standard(4));
        CWyCursor outer;
        { CWyCursor inner; }
        // The inner cursor has ended and the outer is still alive: cursor 4 is back already, and
        // the outer's end leaves it in place.
        EXPECT_EQ(current(), standard(4));
    }
    EXPECT_EQ(current(), standard(4));
    // A failure while putting the cursor back does not leave the destructor.
    EXPECT_NO_THROW({
        CWyCursor busy;
        Host::Get().FailEntry("TarvView", TarvViewDoc::kBusyCursor, 0x40000001);
    });
    // The failed restore must also leave no error frame behind on the host's stack.
    EXPECT_EQ(Host::Get().FrameDepth(), 0u);
}

} // namespace
