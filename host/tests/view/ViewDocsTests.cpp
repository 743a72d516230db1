// The viewer's documents and busy cursor ("TarvView" entries 47, 48, 50, 161, 247, 358, 386).
#include "PdfTestSupport.h"

#include "view/ViewerDocs.h"

#include <TarvUiViewer.h>
#include <TarvViewDocHFT.h>
#include <TarvViewNotifyHFT.h>
#include <gtest/gtest.h>

using namespace tarv::testing::pdf;
using tarv::host::Host;
namespace view = tarv::host::view;
namespace V = TarvViewDoc;

namespace {

class ViewDocs : public HostTest {
protected:
    // The new document has no pages, which is why a page count of 0 below still shows a live
    // document: a dead one raises instead.
    static TarvPDDoc NewPD() {
        return Entry<TarvPDModel::NewDocProc>("PDModel", TarvPDModel::kNewDoc)();
    }
};

TEST_F(ViewDocs, AShownDocumentIsItsOwnWindowAndHoldsAUse) {
    TarvPDDoc pd = NewPD();
    // Until it is shown, the document has no viewer document, and the answer is null without
    // raising.
    EXPECT_EQ(Entry<V::ViewerDocProc>("TarvView", V::kViewerDoc)(pd), nullptr);
    TarvWyDoc wy = view::ShowDocument(pd, true);
    // The two entries are each other's inverse: pd leads to wy and wy back to pd.
    EXPECT_EQ(Entry<V::ViewerDocProc>("TarvView", V::kViewerDoc)(pd), wy);
    EXPECT_EQ(Entry<V::PDDocProc>("TarvView", V::kPDDoc)(wy), pd);
    TarvUiWindow parent = Entry<V::DialogParentProc>("TarvView", V::kDialogParent)(wy);
    // The parent window for dialogs is the same pointer as the viewer document, not a separate
    // object.
    EXPECT_EQ(reinterpret_cast<void*>(parent), reinterpret_cast<void*>(wy));
    // Given the viewer document itself, entry 358 answers its window.
    EXPECT_EQ(Entry<V::ViewerDocProc>("TarvView", V::kViewerDoc)(reinterpret_cast<TarvPDDoc>(wy)),
              wy);
    EXPECT_EQ(Entry<V::ViewerStateProc>("TarvView", V::kViewerState)(wy), 1u);
    // The viewer's use keeps the document when its opener closes it.
    Entry<TarvPDModel::CloseProc>("PDModel", TarvPDModel::kClose)(pd);
    EXPECT_EQ(Entry<V::PDDocProc>("TarvView", V::kPDDoc)(wy), pd);
    EXPECT_EQ(Entry<TarvPDModel::GetNumPagesProc>("PDModel", TarvPDModel::kGetNumPages)(pd), 0);
    Entry<V::CloseProc>("TarvView", V::kClose)(wy, 0);
    // Closing the viewer gives up the last use, since the opener's went at the earlier close. Both
    // handles are dead from here on, and each raises its own framework's error.
    EXPECT_EQ(view::OpenViewerDocuments(), 0u);
    EXPECT_EQ(RaisedBy([&] { Entry<V::PDDocProc>("TarvView", V::kPDDoc)(wy); }),
              kTarvViewErrParameter);
    EXPECT_EQ(RaisedBy([&] {
                  Entry<TarvPDModel::GetNumPagesProc>("PDModel", TarvPDModel::kGetNumPages)(pd);
              }),
              kTarvPDErrBadDoc);
    EXPECT_EQ(RaisedBy([&] { Entry<V::CloseProc>("TarvView", V::kClose)(nullptr, 0); }),
              kTarvViewErrParameter);
}

TEST_F(ViewDocs, TheBusyCursorAndTheCurrentCursor) {
    // A fresh host has no current cursor, so null is the answer until one is set.
    EXPECT_EQ(Entry<V::GetCursorProc>("TarvView", V::kGetCursor)(), nullptr);
    TarvUiCursor c =
        Entry<TarvUiView::GetStandardCursorProc>("TarvView", TarvUiView::kGetStandardCursor)(2);
    Entry<TarvUiView::SetCursorProc>("TarvView", TarvUiView::kSetCursor)(c);
    EXPECT_EQ(Entry<V::GetCursorProc>("TarvView", V::kGetCursor)(), c);
    auto busy = Entry<V::BusyCursorProc>("TarvView", V::kBusyCursor);
    busy(1, 0);
    busy(1, 0);
    EXPECT_TRUE(view::BusyCursorOn());
    // The second busy(1) finds the cursor already on and is not counted as a start. Calls do not
    // nest either: the single busy(0) below turns it off after two calls to turn it on.
    EXPECT_EQ(view::BusyCursorStarts(), 1u);
    busy(0, 0);
    EXPECT_FALSE(view::BusyCursorOn());
}

} // namespace
