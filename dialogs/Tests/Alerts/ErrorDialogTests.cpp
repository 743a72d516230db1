// The error dialog: its message, and Details folding and unfolding the tabs.
#include "DialogTestSupport.h"
#include "ErrorCab.h"
#include "ErrorDialog.h"
#include "ErrorReport.h"
#include "IconImages.h"
#include "RtkUtils.h"

#include "HostTestDialogs.h"
#include "HostTestUser.h"

#include <TarvUiViewer.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace dlgtest;
using ui::ItemRef;

namespace {

// Copies each 16-bit unit into one char without encoding it, which is right for ASCII only. The
// texts compared in these tests are ASCII.
std::string Utf8(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

// An errors cabinet with one error whose chain has the given links, each of one entry.
CHxCab Errors(const std::vector<std::pair<const char*, const char*>>& links) {
    CHxCab chain;
    // The keys 0, 1, ... keep the order of the chain. Two links give errors{0: chain{0: link, 1:
    // link}}, and the message the dialog shows starts from link 0.
    for (size_t i = 0; i < links.size(); ++i) {
        CHxCab link;
        AddErrorEntry(link, CHxText(links[i].first, TextEncoding::PDFText),
                      CHxText(links[i].second, TextEncoding::PDFText));
        chain.PutCab(static_cast<int32_t>(i), CHxCab(link).Cab());
    }
    CHxCab errors;
    errors.PutCab(0, CHxCab(chain).Cab());
    return errors;
}

// The alert image as a picture shows it drawn: its digest.
std::string AlertImage() {
    TarvRtkIcon icon = LoadIconImage("A_Alert2_Lg_N.png");
    // This text is not a digest attribute, so a test that looks for the image in a picture fails
    // when the icon cannot be loaded.
    if (!icon) return "no alert image";
    return "data-sha256=\"" + ui::NormalImageDigest(ui::Resolve<ui::Icon>(icon, ui::ObjKind::Icon)) +
           "\"";
}

// What the dialog looks like at one moment. An item that is not found leaves its defaults, so it
// reads as not shown and without text.
struct State {
    TarvRtkRect bounds{};
    bool tabsShown = false, detailsShown = false;
    std::string details, message;
    // Negative while the tabs are folded away; its size is the height that unfolding adds.
    int32_t fold = 0;
};

// Reads the dialog from inside its own callbacks, because the items can be looked at only while
// Run is going on. The test compares the two states after Run has returned.
class Probe : public BetterErrorDialog {
public:
    using BetterErrorDialog::BetterErrorDialog;
    State Read() {
        State s;
        // The bounds come from the host and not from the dialog object, so they show what resizing
        // really did.
        SuiteEntry<TarvRtkDialogSuite::GetBoundsProc>(
            GetRtkDialogSuite(), TarvRtkDialogSuite::kGetBounds)(Dialog(), &s.bounds);
        auto& d = tarv::host::ui::DialogOf(Dialog());
        if (auto* t = tarv::host::ui::FindItem(d, TarvFourCC("Tabs"))) s.tabsShown = t->visible;
        if (auto* b = tarv::host::ui::FindItem(d, TarvFourCC("dtls"))) {
            s.detailsShown = b->visible;
            s.details = Utf8(b->text);
        }
        s.message = Utf8(GetRtkItemUnits(ItemByID(TarvFourCC("mesg"))));
        s.fold = FoldDistance();
        return s;
    }
    // The base class has to run first: it makes the items and sets the opening layout that is read
    // here.
    void CreateItems() override {
        BetterErrorDialog::CreateItems();
        opened = Read();
    }
    // Reached when OK is pressed, after the scripted presses on Details and with the items still
    // alive. Returning true lets OK end the dialog.
    bool Validate() override {
        closed = Read();
        return true;
    }
    State opened, closed;
};

struct ErrorDialog : DialogTest {
    // Presses Details the given number of times and then OK. Details(0) presses OK only.
    static ui::Script Details(int presses) {
        ui::Script s;
        s.Dialog("Error");
        for (int i = 0; i < presses; ++i)
            s.Press(ItemRef::Code("dtls"));
        s.Press(ItemRef::Id(1));
        return s;
    }
};

TEST_F(ErrorDialog, OpensFoldedAndDetailsUnfoldsAndFoldsBackExactly) {
    for (int presses : {1, 2}) {
        // Starts each case on a fresh host, so that scripts, alerts and failures of the case
        // before do not count.
        SetUp();
        Probe d(Errors({{"Signing failed", "code 7"}, {"Cause", "disk full"}}), nullptr, true);
        Script(Details(presses));
        EXPECT_EQ(d.Run(true), 1);
        EXPECT_EQ(Failures(), "");
        EXPECT_FALSE(d.opened.tabsShown);
        EXPECT_TRUE(d.opened.detailsShown);
        EXPECT_EQ(d.opened.details, "More >>");
        EXPECT_LT(d.opened.fold, 0);
        EXPECT_NE(d.opened.message.find("Signing failed: code 7"), std::string::npos)
            << d.opened.message;
        // Heights are compared, as the position may change between the two readings.
        int16_t folded = d.opened.bounds.bottom - d.opened.bounds.top;
        int16_t now = d.closed.bounds.bottom - d.closed.bounds.top;
        if (presses == 1) {
            EXPECT_TRUE(d.closed.tabsShown);
            EXPECT_EQ(d.closed.details, "<< Less");
            // The distance is negative, so subtracting it adds height: a folded height of 200 with
            // a distance of -150 unfolds to 350.
            EXPECT_EQ(now, folded - d.opened.fold);
        } else {
            EXPECT_FALSE(d.closed.tabsShown);
            EXPECT_EQ(d.closed.details, "More >>");
            EXPECT_EQ(now, folded); // the dialog is centred after its items, so only sizes compare
        }
    }
}

// The layout as the host holds it: the dialog's height, the lowest bottom of a shown item
// (in window coordinates), and OK's place against its row's.
struct Layout {
    int height = 0, lowest = 0;
    tarv::host::ui::Rect ok, row;
};
Layout LayoutOf(TarvRtkDialog dialog) {
    namespace hu = tarv::host::ui;
    hu::Dialog& d = hu::DialogOf(dialog);
    Layout l;
    l.height = d.bounds.Height();
    // A std::function, since the lambda has to call itself for the children.
    std::function<void(hu::Item&, bool)> walk = [&](hu::Item& i, bool shown) {
        // An item counts as shown only if all its parents are. The contents of the folded tabs
        // drop out this way even where their own flag says visible.
        shown = shown && i.visible;
        if (!shown) return;
        // Only items without children count, and never the root, so the rectangle of a group
        // cannot decide the lowest edge by itself.
        if (i.parent && i.children.empty())
            l.lowest = std::max(l.lowest, hu::WindowBounds(i).bottom);
        for (auto& c : i.children)
            walk(*c, shown);
    };
    walk(*d.root, true);
    // Neither the item nor its parent is tested for null: the dialog must have an OK item, with
    // the id 1, inside a row.
    hu::Item* ok = hu::FindItem(d, 1);
    l.ok = hu::WindowBounds(*ok);
    l.row = hu::WindowBounds(*ok->parent);
    return l;
}

TEST_F(ErrorDialog, FoldedOrNotTheWindowEndsBelowItsLowestShownItemWithOkInItsRow) {
    // Records the layout twice per run, on opening and on OK. The case {2, 1} thus checks the
    // folded and the unfolded window in a single run.
    struct Laid : Probe {
        using Probe::Probe;
        std::vector<Layout> seen;
        void CreateItems() override {
            Probe::CreateItems();
            seen.push_back(LayoutOf(Dialog()));
        }
        bool Validate() override {
            seen.push_back(LayoutOf(Dialog()));
            return true;
        }
    };
    // (links of the chain, presses on Details): one link has no details to unfold.
    const std::vector<std::pair<size_t, int>> cases = {{2, 0}, {2, 1}, {2, 2}, {1, 0}};
    for (auto& [links, presses] : cases) {
        SetUp();
        std::vector<std::pair<const char*, const char*>> chain = {{"Signing failed", "code 7"},
                                                                  {"Cause", "disk full"}};
        // Cuts the chain to its first links; with 1 only "Signing failed" is left.
        chain.resize(links);
        Laid d(Errors(chain), nullptr, true);
        Script(Details(presses));
        EXPECT_EQ(d.Run(true), 1);
        EXPECT_EQ(Failures(), "");
        for (const Layout& l : d.seen) {
            // With the lowest shown item ending at 190, the dialog has to be 200 high.
            EXPECT_EQ(l.height, l.lowest + 10) << presses; // the dialog's margin below
            EXPECT_GE(l.ok.top, l.row.top) << presses;
            EXPECT_LE(l.ok.bottom, l.row.bottom) << presses;
            EXPECT_EQ(l.row.bottom, l.lowest) << presses << ": the OK row is lowest";
        }
    }
}

TEST_F(ErrorDialog, TheTabsHoldTheChainAsTextAndTree) {
    std::string text;
    size_t treeEntries = 0;
    // A local class cannot use the variables of the test function, so it writes its findings
    // through pointers.
    struct Reader : Probe {
        using Probe::Probe;
        std::string* text;
        size_t* entries;
        bool Validate() override {
            *text = Utf8(GetRtkItemUnits(ItemByID(TarvFourCC("ExTx"))));
            auto* tree =
                tarv::host::ui::FindItem(tarv::host::ui::DialogOf(Dialog()), TarvFourCC("ExTr"));
            *entries = tree ? 1 : 0;
            return true;
        }
    } r(Errors({{"Signing failed", "code 7"}, {"Cause", "disk full"}}), nullptr, true);
    // Both pointers must be set before Run, as Validate writes through them without a test.
    r.text = &text;
    r.entries = &treeEntries;
    Script(Details(1));
    EXPECT_EQ(r.Run(true), 1);
    EXPECT_EQ(Failures(), "");
    EXPECT_NE(text.find("disk full"), std::string::npos) << text;
    // The count is 1 when the tree item exists and 0 when it does not; it says nothing about the
    // nodes in the tree.
    EXPECT_EQ(treeEntries, 1u);
}

TEST_F(ErrorDialog, TheAlertIconIsDrawnIntoItsPicture) {
    Probe d(Errors({{"Only link", "x"}}), nullptr, true);
    Script(ui::Script().Dialog("Error").Snapshot().Press(ItemRef::Id(1)));
    EXPECT_EQ(d.Run(true), 1);
    EXPECT_EQ(Failures(), "");
    ASSERT_FALSE(ui::Snapshots().empty());
    // The image is recognised by the digest of its content, so an empty picture item or a
    // different icon would not match.
    EXPECT_NE(ui::Snapshots().back().svg.find(AlertImage()), std::string::npos);
    // An icon drawer on the picture draws it, through the viewer's icon entry.
    EXPECT_GE(tarv::host::Host::Get()
                  .CallsTo("TarvViewUserInterface", TarvUiUserInterface::kDrawIcon)
                  .size(),
              1u);
}

TEST_F(ErrorDialog, OneLinkHasNoDetailsAndAGivenMessageIsShownAsItIs) {
    // The given text replaces the message that would be made from the chain, so "Only link" must
    // not appear in it.
    CHxText given("Nothing to sign.", TextEncoding::PDFText);
    Probe d(Errors({{"Only link", "x"}}), given.Text(), true);
    Script(ui::Script().Dialog("Error").Press(ItemRef::Id(1)));
    EXPECT_EQ(d.Run(true), 1);
    EXPECT_EQ(Failures(), "");
    EXPECT_FALSE(d.opened.detailsShown);
    EXPECT_EQ(d.opened.message, "Nothing to sign.");
}

TEST_F(ErrorDialog, AChainWithoutTextShowsTheUnknownErrorText) {
    CHxCab errors;
    // Error 0 exists, but its chain is empty, so there is no link to take a message from.
    errors.PutCab(0, CHxCab().Cab());
    Probe d(errors, nullptr, true);
    Script(ui::Script().Dialog("Error").Press(ItemRef::Id(1)));
    EXPECT_EQ(d.Run(true), 1);
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(d.opened.message, "An unknown error occurred.");
}

} // namespace

// The reporter hands its errors to the toolkit's dialog once the presenter is installed, as
// the bundle does when it is loaded: one error in the full layout, several in the short one.
struct ReportedError : ErrorDialog {
    // The presenter is global to the process. It is installed once the host is up and taken out
    // again before the host goes, so it does not reach other tests.
    void SetUp() override {
        ErrorDialog::SetUp();
        SetErrorDialogPresenter(&PresentErrorDialog);
    }
    void TearDown() override {
        SetErrorDialogPresenter(nullptr);
        ErrorDialog::TearDown();
    }
    // The texts of the picture taken when the dialog opened.
    static std::string Opened() {
        // The first picture is the one taken before any press. Without a picture the text is
        // empty, and every search for an expected part fails.
        return ui::Snapshots().empty() ? std::string() : ui::Snapshots().front().svg;
    }
};

TEST_F(ReportedError, OneErrorOpensTheDialogInTheFullLayout) {
    // The error and its cause make a chain of two links, which is what gives the dialog its
    // Details button.
    general_error top(1990u, "CSub", 1);
    top.SetCause(HxUtil::CErr("CCause.cpp", 7));
    Script(
        ui::Script().Dialog("Error").Snapshot().Press(ItemRef::Code("dtls")).Press(ItemRef::Id(1)));
    ShowException(top);
    EXPECT_EQ(Failures(), "");
    EXPECT_TRUE(ui::Alerts().empty());
    std::string svg = Opened();
    EXPECT_NE(svg.find("The security component could not be started."), std::string::npos) << svg;
    EXPECT_NE(svg.find(AlertImage()), std::string::npos);
    // The picture is XML, so the quotes around the item code appear as &apos;, and the >> of the
    // label below as &gt;&gt;.
    EXPECT_NE(svg.find("data-id=\"&apos;dtls&apos;\""), std::string::npos);
    // Still the folded label: the picture was taken before the script pressed Details.
    EXPECT_NE(svg.find("More &gt;&gt;"), std::string::npos);
}

TEST_F(ReportedError, SeveralErrorsOpenTheShortLayout) {
    HxUtil::CErr a("CA.cpp", 1), b("CB.cpp", 2);
    Script(ui::Script()
               .Dialog("Error")
               .Snapshot()
               .Tab(ItemRef::Code("Tabs"), "Text")
               .Press(ItemRef::Id(1)));
    // Two separate errors, not one with a cause. The script turns to the Text tab without pressing
    // Details, so the tabs must be open from the start.
    ShowErrorListDialog({&a, &b}, nullptr);
    EXPECT_EQ(Failures(), "");
    EXPECT_TRUE(ui::Alerts().empty());
    std::string svg = Opened();
    EXPECT_EQ(svg.find(AlertImage()), std::string::npos) << svg; // no icon, no Details
    EXPECT_EQ(svg.find("data-id=\"&apos;dtls&apos;\""), std::string::npos);
    EXPECT_NE(svg.find("Error chain"), std::string::npos);
}

TEST_F(ReportedError, ADialogThatCannotBeShownEndsInTheSimpleAlert) {
    ResetToolkitSuites();
    tarv::host::Host::Get().FailEntry("TarvViewQuenbry", 1, 0x40000001); // no basic suite
    // Only an alert is scripted, so a dialog that opened after all would be reported as a failure.
    Script(ui::Script().Alert("CErr::alert error").Button(1));
    ShowException(HxUtil::CErr("CA.cpp", 1));
    EXPECT_EQ(Failures(), "");
    ASSERT_EQ(ui::Alerts().size(), 1u);
    EXPECT_EQ(ui::Alerts()[0].message, "CErr::alert error");
}

namespace {

// The tab group is empty: the panes ExTx and ExTr have to come from FillErrorTabsFromList itself.
const char kTabsOnly[] = "dialog() { tab_group(item_id: 'Tabs', width: 500, height: 250) { } }";

struct ErrorTabsFromList : CreatedDialogTest {
    ErrorTabsFromList() : CreatedDialogTest(kTabsOnly) {}
    std::string Text() { return Utf8(GetRtkItemUnits(Item("ExTx"))); }
    static std::string Expected(const std::vector<const HxUtil::CErr*>& list) {
        std::string all;
        for (size_t i = 0; i < list.size(); ++i) {
            // The rule of 60 underscores stands between errors only, so three errors have two
            // rules and a single error has none.
            if (i > 0) all += std::string(60, '_') + "\r\r";
            // Adopt takes over the text that FormatExceptionText returns, so it is released with t
            // at the end of each round.
            CHxText t = CHxText::Adopt(FormatExceptionText(*list[i], false));
            all += Utf8(UnitsOfText(t.Text()));
        }
        return all;
    }
};

TEST_F(ErrorTabsFromList, EachElementBecomesOneErrorInListOrder) {
    HxUtil::CErr a("CFirst.cpp", 11), b("CSecond.cpp", 22);
    general_error c(1990u, "CThird", 33);
    // The cause belongs to the third element and is not an element of its own, so the expected
    // text still has just two rules.
    c.SetCause(HxUtil::CErr("CInner.cpp", 44));
    std::vector<const HxUtil::CErr*> pointers{&a, &b, &c};
    FillErrorTabsFromList(d, TarvFourCC("Tabs"), pointers.begin(), pointers.end());
    std::string text = Text();
    EXPECT_EQ(text, Expected(pointers));
    EXPECT_LT(text.find("CFirst"), text.find("CSecond"));
    // CInner is found through the cause of the third error, which shows that causes are written
    // with their error.
    EXPECT_LT(text.find("CSecond"), text.find("CInner"));
    EXPECT_NE(Item("ExTr"), nullptr);
}

TEST_F(ErrorTabsFromList, AListOfErrorsByValueFillsTheSameAsPointers) {
    std::vector<HxUtil::CErr> values{HxUtil::CErr("COnly.cpp", 5)};
    FillErrorTabsFromList(d, TarvFourCC("Tabs"), values.begin(), values.end());
    // Expected takes pointers, so it gets the address of the element in the vector, and both sides
    // format the same object.
    EXPECT_EQ(Text(), Expected({&values[0]}));
    EXPECT_EQ(Text().find(std::string(60, '_')), std::string::npos);
}

TEST_F(ErrorTabsFromList, AnEmptyListAddsThePanesWithoutText) {
    std::vector<HxUtil::CErr> none;
    FillErrorTabsFromList(d, TarvFourCC("Tabs"), none.begin(), none.end());
    // The text pane must exist even so; the empty text checked next then belongs to a real item.
    EXPECT_NE(Item("ExTx"), nullptr);
    EXPECT_EQ(Text(), "");
}

} // namespace
