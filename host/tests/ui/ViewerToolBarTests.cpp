// The viewer's own tool bar: "Viewer:Close" closes the front document window and only while one
// is open, in every host.
#include "PdfTestSupport.h"

#include "ui/views/Views.h"
#include "view/ViewerDocs.h"

#include <TarvViewDocHFT.h>
#include <gtest/gtest.h>

using namespace tarv::testing::pdf;
namespace view = tarv::host::view;
namespace views = tarv::host::ui::views;

namespace {

class ViewerToolBar : public HostTest {
protected:
    static TarvWyDoc Show() {
        TarvPDDoc pd = Entry<TarvPDModel::NewDocProc>("PDModel", TarvPDModel::kNewDoc)();
        TarvWyDoc wy = view::ShowDocument(pd);
        Entry<TarvPDModel::CloseProc>("PDModel", TarvPDModel::kClose)(pd); // the window's use stays
        return wy;
    }
};

TEST_F(ViewerToolBar, CloseTakesTheFrontWindowAndIsDisabledWithoutOne) {
    TarvToolBar bar = views::FindToolBar("Viewer:File");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(views::ButtonNames(bar), std::vector<std::string>{"Viewer:Close"});
    EXPECT_EQ(views::ButtonLabel(bar, "Viewer:Close"), "Close");
    EXPECT_FALSE(views::ButtonEnabled(bar, "Viewer:Close"));
    EXPECT_FALSE(views::PressButton(bar, "Viewer:Close"));

    TarvWyDoc first = Show();
    TarvWyDoc second = Show();
    EXPECT_EQ(view::FrontDocument(), second);
    EXPECT_TRUE(views::PressButton(bar, "Viewer:Close"));
    EXPECT_EQ(view::FrontDocument(), first);
    EXPECT_EQ(view::OpenViewerDocuments(), 1u);
    // A window closed by other means is no longer the front one.
    TarvWyDoc third = Show();
    Entry<TarvViewDoc::CloseProc>("TarvView", TarvViewDoc::kClose)(third, 0);
    EXPECT_EQ(view::FrontDocument(), first);
    EXPECT_TRUE(views::PressButton(bar, "Viewer:Close"));
    EXPECT_EQ(view::FrontDocument(), nullptr);
    EXPECT_FALSE(views::ButtonEnabled(bar, "Viewer:Close"));

    // A new host keeps the viewer's procedures, unlike a plug-in's.
    frame.reset();
    tarv::host::Host::Reset();
    frame.emplace();
    EXPECT_TRUE(views::ButtonHasProcs(bar, "Viewer:Close"));
    Show();
    EXPECT_TRUE(views::PressButton(bar, "Viewer:Close"));
    EXPECT_EQ(view::OpenViewerDocuments(), 0u);
}

} // namespace
