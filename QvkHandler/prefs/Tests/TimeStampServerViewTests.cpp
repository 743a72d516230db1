// The time-stamp servers category in the console, driven through the host's views as the user
// drives them: the panes come from the test, the tool bar's buttons are pressed, rows are
// selected, and the rendered rows, labels and pages are read back from the host.
#include "HandlerTestSupport.h"

#include <QvkHandler/TSSCategoryHandler.h>

#include "CSubPluginPrefs.h"
#include "ScopedEnv.h"
#include "CUtil.h"
#include "CWyViews.h"

#include <HxPKI/PrefContext.h>
#include <HxPKI/Providers/ProviderPrefs.h>
#include <Jq_PrefsImpl.h>
#include <MSKeyItem.h>

#include <TarvCabHFT.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace handlertest;
using QvkHandler::SCTSSListHandler;
using QvkHandler::TSSExportClient;
namespace views = tarv::host::ui::views;

namespace {

// Shows the time-stamp servers category in panes of a test host and works it as a user would, by
// selecting rows and pressing tool bar buttons, then compares the rendered rows, the button states
// and the saved preferences. Seed writes a list before Open, which makes a category and activates
// it in two new panes. The editor and the export wizard are replaced by Edit and Export of the
// fixture, which read the fixture's fields at the moment of the press. The tool bar is found by
// its name and outlives the categories, so several tests check which list it is bound to.
constexpr const char* kBar = "SCTSSListHandler:ToolBar";
// The order is part of the test: Enabled gives its digits in this order, and the bar itself is
// compared with it.
const std::vector<std::string> kButtonNames = {
    "SCTSSListHandler:New",    "SCTSSListHandler:Edit",   "SCTSSListHandler:Import",
    "SCTSSListHandler:Export", "SCTSSListHandler:Delete", "SCTSSListHandler:Favorite"};

// Name and address only; the login keys of an entry play no part in these tests.
struct Server {
    std::string name, url;
};

// What the export wizard was handed.
struct Exported {
    std::string content;
    std::vector<std::string> names, urls;
};

class TimeStampServerViews : public HandlerTest {
protected:
    void SetUp() override {
        // A profile of the test's own, also when the whole program runs in one process.
        home_.emplace("TARVIX_HOME", (Folder() / "profile").string());
        HandlerTest::SetUp();
        MSSetKeyItemStore(nullptr);
        // Done before and after each test, since one of them switches the interface to
        // right-to-left and the next must not see that.
        ForgetRightToLeftUI();
        // The callbacks capture the fixture, so edits and the two throw flags can be changed after
        // Open and still count at the next press.
        services.editor = [this](CHxCab& server) { return Edit(server); };
        services.exportWizard = [this](const TSSExportClient& client) { Export(client); };
    }
    void TearDown() override {
        // The categories go first, while their panes, the preferences and the host are still
        // there. The environment is put back last.
        categories.clear();
        panes.clear();
        ForgetRightToLeftUI();
        Jq_PrefsRelease();
        HandlerTest::TearDown();
        home_.reset();
    }
    std::optional<tarv::testing::ScopedEnv> home_;

    // The saved list, as the settings store writes it.
    void Seed(const std::vector<Server>& servers) {
        CHxCab list;
        // Makes the list a cabinet even when no entry follows, as with an empty seed.
        list.EnsureCab();
        for (size_t i = 0; i < servers.size(); ++i) {
            CHxCab entry;
            entry.PutText("Name", CHxText(servers[i].name.c_str(), TextEncoding::PDFText).Text());
            entry.PutText("Server", CHxText(servers[i].url.c_str(), TextEncoding::PDFText).Text());
            entry.EnsureCab();
            // Entries are stored under 0, 1, 2 and so on without a gap; reading stops at the first
            // missing key.
            list.PutCab(static_cast<int32_t>(i), entry.Handover());
        }
        prefs.PutCab(SCTSSListHandler::kListName, list);
    }
    std::vector<Server> Saved() {
        std::vector<Server> out;
        CHxCab list = CHxCab::Adopt(prefs.GetCab(SCTSSListHandler::kListName));
        for (int32_t i = 0; list.HasKey(i); ++i) {
            CHxCab entry = list.GetCab(i);
            CHxText name = entry.GetText("Name"), url = entry.GetText("Server");
            out.push_back({Str(name), Str(url)});
        }
        return out;
    }
    // Looks at the provider's cabinet itself, so a leftover key of any name would count as a
    // provider.
    bool HasProvider() {
        const CHxCab provider = CHxCab::Adopt(prefs.GetCab(SCTSSListHandler::kProviderName));
        return !provider.IsEmpty();
    }
    std::string ProviderURL() {
        HxPKI::DefaultPrefContext pki;
        return HxCrypt::ProviderPrefs::GetTSPURL(pki).c_str();
    }

    // A category shown in two new panes, as the console shows it; the newest is Open(0).
    struct Shown {
        // The plain view handles are kept beside the wrappers, so a test can look into a pane, or
        // release its view, independently of them.
        TarvView list, details;
        std::unique_ptr<CWyBaseView> listPane, detailsPane;
    };
    // Both vectors grow at the end, so index 0 is the first one opened and the newest pane is at
    // panes.size() - 1. Clearing categories leaves panes as it is, so after that the two indexes
    // no longer match.
    TSSCategoryHandler& Open() {
        Shown s;
        s.list = views::NewPane("list pane");
        s.details = views::NewPane("details pane");
        s.listPane = std::make_unique<CWyBaseView>(s.list);
        s.detailsPane = std::make_unique<CWyBaseView>(s.details);
        categories.push_back(std::make_unique<TSSCategoryHandler>(prefs, services));
        categories.back()->activate(*s.listPane, *s.detailsPane);
        // Only the pointers move here; the two wrappers that activate was given keep their
        // addresses.
        panes.push_back(std::move(s));
        return *categories.back();
    }
    // The list box of the i-th category opened.
    TarvView List(size_t i = 0) {
        // A pane has to hold exactly one list box. With none, the failure is recorded and null
        // returned instead of reading an empty vector.
        const std::vector<TarvView> lists = views::FindViews(panes.at(i).list, "list");
        EXPECT_EQ(lists.size(), 1u);
        return lists.empty() ? nullptr : lists.front();
    }
    static TarvToolBar Bar() { return views::FindToolBar(kBar); }
    // "name|server|icon of the Name column" per row, as rendered.
    std::vector<std::string> Rows(size_t i = 0) {
        std::vector<std::string> out;
        for (const views::RowCells& row : views::Rows(List(i))) {
            EXPECT_EQ(row.texts.size(), 2u);
            EXPECT_EQ(row.icons.size(), 2u);
            EXPECT_EQ(row.icons.at(1), "") << "no icon in the Server column";
            out.push_back(row.texts.at(0) + "|" + row.texts.at(1) + "|" + row.icons.at(0));
        }
        return out;
    }
    // One digit per button in table order: 1 enabled, 0 not.
    static std::string Enabled() {
        std::string out;
        for (const std::string& name : kButtonNames)
            out += views::ButtonEnabled(Bar(), name) ? '1' : '0';
        return out;
    }
    // The result tells whether the button ran: a disabled one gives false and its action is not
    // called.
    static bool Press(const std::string& button) {
        return views::PressButton(Bar(), "SCTSSListHandler:" + button);
    }
    static std::string FavoriteLabel() {
        return views::ButtonLabel(Bar(), "SCTSSListHandler:Favorite");
    }
    // The order of rows is handed on as given, which the export test relies on.
    void Select(const std::vector<size_t>& rows, size_t i = 0) { views::SelectRows(List(i), rows); }

    static std::string Joined(const char* a, const char* b) { return Text(a) + Text(b); }
    // Answers a single question, so it has to be scripted again before each press that asks.
    static ui::Script AnswerFavorite(const char* button) {
        return ui::Script()
            .Alert(Joined("IDS_SC_FavoriteConfirm", "IDS_SC_FavoriteTSSNote"))
            .Button(button);
    }
    static ui::Script AnswerDelete(const char* button) {
        return ui::Script()
            .Alert(Joined("IDS_SC_DeleteConfirm", "IDS_SC_DeleteTSSNote"))
            .Button(button);
    }

    bool Edit(CHxCab& server) {
        // Thrown before anything is taken from edits or written to the entry.
        if (editorThrows) throw std::runtime_error("editor failed");
        // An empty queue stands for Cancel, so a test that sets one edit can press New again to
        // try a cancelled editor.
        if (edits.empty()) return false;
        const Server next = edits.front();
        edits.erase(edits.begin());
        server.PutText("Name", CHxText(next.name.c_str(), TextEncoding::PDFText).Text());
        server.PutText("Server", CHxText(next.url.c_str(), TextEncoding::PDFText).Text());
        return true;
    }
    void Export(const TSSExportClient& client) {
        if (wizardThrows) throw std::runtime_error("wizard failed");
        Exported e;
        // The text and the data are both taken from the client, so a test can check that they name
        // the same servers in the same order.
        e.content = Str(client.getContentText());
        const CHxCab data = client.writeFDFData();
        for (int32_t i = 0; data.HasKey(i); ++i) {
            CHxCab entry = data.GetCab(i);
            CHxText name = entry.GetText("Name");
            CHxCab attr = entry.GetCab("Attr");
            CHxText url = attr.GetText("URL");
            e.names.push_back(Str(name));
            e.urls.push_back(Str(url));
        }
        exported.push_back(e);
    }

    CQvkHandlerPrefs prefs;
    QvkHandler::TSSListServices services;
    std::vector<Server> edits;
    bool editorThrows = false, wizardThrows = false;
    std::vector<Exported> exported;
    std::vector<Shown> panes;
    // Declared after the preferences, services and panes, so it is destroyed before them also
    // without the clearing in TearDown.
    std::vector<std::unique_ptr<TSSCategoryHandler>> categories;
};

// Three different addresses, so at most one of these rows can show the star.
const std::vector<Server> kThree = {
    {"Alpha TSA", "http://a.tsa/"}, {"Beta TSA", "http://b.tsa/"}, {"Gamma TSA", "http://c.tsa/"}};

TEST_F(TimeStampServerViews, FrameToolBarColumnsAndNote) {
    Open();
    const TarvView pane = panes[0].list;
    const std::vector<TarvView> tables = views::FindViews(pane, "table");
    ASSERT_EQ(tables.size(), 1u);
    const TarvView container = tables[0];
    // The container must be a direct child of the pane; FindViews alone does not show that.
    EXPECT_EQ(views::ParentOf(container), pane);
    for (unsigned entry : {6u, 7u})
        EXPECT_EQ(views::Setting(container, views::kContainerProcsTable, entry), 3) << entry;
    for (unsigned entry : {18u, 19u})
        EXPECT_EQ(views::Setting(container, views::kContainerProcsTable, entry), 1) << entry;
    // The tool bar first, then the list, both inside the container.
    std::vector<std::string> classes;
    for (TarvView child : views::ChildrenOf(container))
        classes.push_back(views::ClassOf(child));
    // Compared as a whole, so an additional child or a changed order fails as well.
    EXPECT_EQ(classes, (std::vector<std::string>{"toolbar", "list"}));
    EXPECT_EQ(views::ToolBarOf(views::ChildrenOf(container).at(0)), Bar());
    EXPECT_TRUE(views::IsShown(container));

    ASSERT_NE(Bar(), nullptr);
    // Checked before the loop, which looks the buttons up by name and would not notice an extra
    // one or another order.
    EXPECT_EQ(views::ButtonNames(Bar()), kButtonNames);
    const struct {
        const char* button;
        const char* label;
        const char* icon;
    } buttons[] = {
        {"New", "IDS_SC_NewServerButton", "A_AddServer_Lg_N.png"},
        {"Edit", "IDS_SC_EditServerButton", "A_EditServer_Lg_N.png"},
        {"Import", "IDS_SC_ImportServerButton", "A_ImportCertificate_Lg_N.png"},
        {"Export", "IDS_SC_ExportServerButton", "A_ExportCertificate_Lg_N.png"},
        {"Delete", "IDS_SC_RemoveServerButton", "A_Delete_Lg_N.png"},
        {"Favorite", "IDS_SC_FavoriteServerButton", "A_SetDefaultServer_Lg_N.png"},
    };
    for (const auto& b : buttons) {
        const std::string name = std::string("SCTSSListHandler:") + b.button;
        EXPECT_EQ(views::ButtonLabel(Bar(), name), Text(b.label)) << name;
        EXPECT_EQ(views::ButtonIcon(Bar(), name), b.icon) << name;
        EXPECT_TRUE(views::ButtonHasProcs(Bar(), name)) << name;
    }

    EXPECT_EQ(
        views::ColumnTitles(List()),
        (std::vector<std::string>{Text("IDS_SC_DirMCLV_Name"), Text("IDS_SC_ServerMCLV_Type")}));
    const std::vector<TarvView> notes = views::FindViews(panes[0].details, "html");
    ASSERT_EQ(notes.size(), 1u);
    // The page is compared character for character, so a change to the surrounding markup needs a
    // change here.
    EXPECT_EQ(views::PageOf(notes[0]),
              "<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
              "charset=utf-8\"></head><body>" +
                  Text("IDS_SC_TimestampNote") + "</body></html>");
    EXPECT_TRUE(views::IsShown(notes[0]));
    EXPECT_EQ(Failures(), "");
}

TEST_F(TimeStampServerViews, NoteRunsRightToLeftWhenTheUserInterfaceDoes) {
    // Set before Open, because the note's page is put together when the category is shown.
    ui::SetRightToLeft(true);
    Open();
    const std::vector<TarvView> notes = views::FindViews(panes[0].details, "html");
    ASSERT_EQ(notes.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the page and leaves its rest open.
    EXPECT_EQ(views::PageOf(notes[0]).rfind("<html dir=RTL><head><meta ", 0), 0u)
        << views::PageOf(notes[0]);
}

TEST_F(TimeStampServerViews, EmptyListThenNewGivesOneRowAndOneSavedEntry) {
    Open();
    EXPECT_EQ(views::RowCount(List()), 0u);
    // New and Import need no row, so they alone are enabled on an empty list.
    EXPECT_EQ(Enabled(), "101000");
    // One edit for two presses of New: the first takes it, and the second finds the queue empty
    // and counts as cancelled.
    edits = {{"First TSA", "http://first.tsa/"}};
    EXPECT_TRUE(Press("New"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"First TSA|http://first.tsa/|"}));
    const std::vector<Server> saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "First TSA");
    EXPECT_EQ(saved[0].url, "http://first.tsa/");
    // The new row is selected, as the list had no selection.
    EXPECT_EQ(views::SelectedRows(List()), (std::vector<size_t>{0}));
    EXPECT_EQ(Enabled(), "111111");
    // A cancelled editor adds nothing.
    EXPECT_TRUE(Press("New"));
    EXPECT_EQ(views::RowCount(List()), 1u);
    EXPECT_EQ(Saved().size(), 1u);
    EXPECT_EQ(Failures(), "");
}

// Each change sets the list's frame again where the list stands, so that it lays itself out
// anew; its place in the container stays.
TEST_F(TimeStampServerViews, AChangeLaysTheListOutAgainWhereItStands) {
    Open();
    const TarvViewRect placed{30, 5, 200, 300};
    // Gives the list a place of its own first, so the check below can tell a frame set where the
    // list stands from one set anywhere else.
    CWyBaseView(List()).viewProc0(&placed);
    // Counted after the placing above, so the difference is only what New caused: exactly one
    // more.
    const size_t before = views::FrameSets(List());
    edits = {{"First TSA", "http://first.tsa/"}};
    EXPECT_TRUE(Press("New"));
    EXPECT_EQ(views::FrameSets(List()), before + 1);
    const TarvViewRect frame = views::FrameOf(List());
    EXPECT_EQ(std::vector<int32_t>({frame.top, frame.left, frame.bottom, frame.right}),
              std::vector<int32_t>({30, 5, 200, 300}));
    EXPECT_EQ(Failures(), "");
}

TEST_F(TimeStampServerViews, EmptyNameOrServerShowsUnknown) {
    // One entry lacks the name and the other the address, so each column is tried separately while
    // its neighbour shows its own text.
    Seed({{"", "http://nameless.tsa/"}, {"No URL", ""}});
    Open();
    const std::string unknown = Text("IDS_UNKNOWN");
    EXPECT_EQ(Rows(), (std::vector<std::string>{unknown + "|http://nameless.tsa/|",
                                                "No URL|" + unknown + "|"}));
}

TEST_F(TimeStampServerViews, ButtonsFollowTheSelectionCount) {
    Seed(kThree);
    Open();
    // A filled list starts with its first row selected.
    EXPECT_EQ(views::SelectedRows(List()), (std::vector<size_t>{0}));
    // Export works on one or more rows, while Edit, Delete and Favorite need exactly one. Two rows
    // therefore give 101100: New, Import and Export.
    const struct {
        std::vector<size_t> rows;
        const char* enabled; // New Edit Import Export Delete Favorite
    } cases[] = {
        {{}, "101000"}, {{1}, "111111"}, {{2, 0}, "101100"}, {{0, 1, 2}, "101100"}, {{2}, "111111"},
    };
    for (const auto& c : cases) {
        Select(c.rows);
        EXPECT_EQ(Enabled(), c.enabled) << c.rows.size() << " rows";
    }
    // A button that is not enabled does not run.
    Select({});
    // No answer is scripted, as the press must end before any question; the saved list still has
    // its three entries.
    EXPECT_FALSE(Press("Delete"));
    EXPECT_EQ(Saved().size(), 3u);
}

TEST_F(TimeStampServerViews, StarAndFavoriteLabelFollowTheDefault) {
    // Two entries share an address, as the default is matched by address and not by row.
    Seed({{"Alpha TSA", "http://a.tsa/"},
          {"Beta TSA", "http://b.tsa/"},
          {"Beta again", "http://b.tsa/"}});
    Open();
    const std::string star = "C_Favorite_Sm_N.png";
    EXPECT_EQ(FavoriteLabel(), Text("IDS_SC_FavoriteServerButton"));
    Select({1});
    Script(AnswerFavorite("Yes"));
    EXPECT_TRUE(Press("Favorite"));
    EXPECT_EQ(ProviderURL(), "http://b.tsa/");
    // Both servers of that URL carry the star.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha TSA|http://a.tsa/|",
                                                "Beta TSA|http://b.tsa/|" + star,
                                                "Beta again|http://b.tsa/|" + star}));
    EXPECT_EQ(FavoriteLabel(), Text("IDS_SC_Default_Clear"));
    // No default changes here, only the selection: the label belongs to the selected row, so it
    // switches back and forth with it.
    Select({0});
    EXPECT_EQ(FavoriteLabel(), Text("IDS_SC_FavoriteServerButton"));
    Select({2});
    EXPECT_EQ(FavoriteLabel(), Text("IDS_SC_Default_Clear"));
    // Cleared through the other server of that URL, it is cleared for both, without asking.
    size_t asked = ui::Alerts().size();
    EXPECT_TRUE(Press("Favorite"));
    EXPECT_EQ(ui::Alerts().size(), asked);
    EXPECT_FALSE(HasProvider());
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"Alpha TSA|http://a.tsa/|", "Beta TSA|http://b.tsa/|",
                                        "Beta again|http://b.tsa/|"}));
    EXPECT_EQ(FavoriteLabel(), Text("IDS_SC_FavoriteServerButton"));

    // The star moves.
    Select({0});
    Script(AnswerFavorite("Yes"));
    EXPECT_TRUE(Press("Favorite"));
    EXPECT_EQ(ProviderURL(), "http://a.tsa/");
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"Alpha TSA|http://a.tsa/|" + star,
                                        "Beta TSA|http://b.tsa/|", "Beta again|http://b.tsa/|"}));
    EXPECT_EQ(FavoriteLabel(), Text("IDS_SC_Default_Clear"));

    // Pressed on the default it clears it without asking.
    asked = ui::Alerts().size();
    EXPECT_TRUE(Press("Favorite"));
    EXPECT_EQ(ui::Alerts().size(), asked);
    EXPECT_FALSE(HasProvider());
    EXPECT_EQ(Rows()[0], "Alpha TSA|http://a.tsa/|");
    EXPECT_EQ(FavoriteLabel(), Text("IDS_SC_FavoriteServerButton"));

    // Answered no, nothing changes.
    Script(AnswerFavorite("No"));
    EXPECT_TRUE(Press("Favorite"));
    EXPECT_FALSE(HasProvider());
    EXPECT_EQ(FavoriteLabel(), Text("IDS_SC_FavoriteServerButton"));
    EXPECT_EQ(Failures(), "");
}

TEST_F(TimeStampServerViews, ANewListLabelsTheBarForItsOwnSelection) {
    Seed(kThree);
    Open();
    Script(AnswerFavorite("Yes"));
    // Alpha is selected by the filling of the list, so it becomes the default. That is stored
    // apart from the list, so the seeds below do not remove it.
    EXPECT_TRUE(Press("Favorite"));
    ASSERT_EQ(FavoriteLabel(), Text("IDS_SC_Default_Clear"));
    // The bar outlives the list: an empty list does not keep the last list's label ...
    categories.clear();
    Seed({});
    Open();
    // Alpha's address is still the default, but the empty list has no row to compare with it.
    EXPECT_EQ(FavoriteLabel(), Text("IDS_SC_FavoriteServerButton"));
    // ... and a list whose first row is the default labels it so, though the host calls no
    // selection procedure for the list's own selecting.
    categories.clear();
    Seed(kThree);
    Open();
    // The panes of the earlier categories are still in the vector, so the newest list is the last
    // one and not List().
    EXPECT_EQ(views::SelectedRows(List(panes.size() - 1)), (std::vector<size_t>{0}));
    EXPECT_EQ(FavoriteLabel(), Text("IDS_SC_Default_Clear"));
    EXPECT_EQ(Failures(), "");
}

// The list fits both columns to what they show each time it is filled, so that a deleted long
// entry gives its width back.
TEST_F(TimeStampServerViews, ARefilledListFitsItsColumnsToTheRowsLeft) {
    const std::string longName = "A time-stamp authority with a long name";
    const std::string longURL = "http://a-long-host-name.example/timestamp/rfc3161";
    Seed({{"Short TSA", "http://s.tsa/"}, {longName, longURL}});
    Open();
    // The host gives widths in characters, so the length of a title can be compared with them
    // directly.
    const int32_t nameTitle = static_cast<int32_t>(Text("IDS_SC_DirMCLV_Name").size());
    const int32_t serverTitle = static_cast<int32_t>(Text("IDS_SC_ServerMCLV_Type").size());
    EXPECT_EQ(views::ColumnWidths(List()),
              (std::vector<int32_t>{static_cast<int32_t>(longName.size()),
                                    static_cast<int32_t>(longURL.size())}));
    Select({1});
    Script(AnswerDelete("Yes"));
    EXPECT_TRUE(Press("Delete"));
    // A column is as wide as its title or its longest cell, whichever is longer. The row left has
    // Short TSA with 9 characters and its address with 13.
    EXPECT_EQ(views::ColumnWidths(List()),
              (std::vector<int32_t>{std::max<int32_t>(nameTitle, 9),
                                    std::max<int32_t>(serverTitle, 13)}));
    EXPECT_EQ(Failures(), "");
}

TEST_F(TimeStampServerViews, DeletingTheDefaultRemovesTheProvidersCabinet) {
    Seed(kThree);
    Open();
    Select({1});
    Script(AnswerFavorite("Yes"));
    EXPECT_TRUE(Press("Favorite"));
    ASSERT_TRUE(HasProvider());
    // The same press twice, refused and then accepted, so the difference between the two results
    // comes from the answer alone.
    Script(AnswerDelete("No"));
    EXPECT_TRUE(Press("Delete"));
    EXPECT_EQ(views::RowCount(List()), 3u);
    EXPECT_TRUE(HasProvider());
    // Answered no, the selection stays where the user put it.
    EXPECT_EQ(views::SelectedRows(List()), (std::vector<size_t>{1}));

    Script(AnswerDelete("Yes"));
    EXPECT_TRUE(Press("Delete"));
    EXPECT_FALSE(HasProvider());
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"Alpha TSA|http://a.tsa/|", "Gamma TSA|http://c.tsa/|"}));
    const std::vector<Server> saved = Saved();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].name, "Alpha TSA");
    EXPECT_EQ(saved[1].name, "Gamma TSA");
    // The refilled list selects its first row, and the label is that row's, not the deleted
    // default's.
    EXPECT_EQ(views::SelectedRows(List()), (std::vector<size_t>{0}));
    // Shows that the label was worked out again after the refill; Beta, the deleted default, had
    // the label for clearing.
    EXPECT_EQ(FavoriteLabel(), Text("IDS_SC_FavoriteServerButton"));
    EXPECT_EQ(Failures(), "");
}

TEST_F(TimeStampServerViews, EditChangesTheRowAndMovesTheDefaultsURL) {
    Seed(kThree);
    Open();
    Select({2});
    Script(AnswerFavorite("Yes"));
    EXPECT_TRUE(Press("Favorite"));
    // The edit is queued after Favorite and taken by the press of Edit. No answer is scripted for
    // it, as moving the default's address asks nothing.
    edits = {{"Gamma moved", "http://moved.tsa/"}};
    EXPECT_TRUE(Press("Edit"));
    EXPECT_EQ(Rows()[2], "Gamma moved|http://moved.tsa/|C_Favorite_Sm_N.png");
    EXPECT_EQ(ProviderURL(), "http://moved.tsa/");
    EXPECT_EQ(Saved().at(2).url, "http://moved.tsa/");
    EXPECT_EQ(Failures(), "");
}

TEST_F(TimeStampServerViews, ExportHandsTheSelectedServersInSelectionOrder) {
    Seed(kThree);
    Open();
    // Chosen against the order of the rows, so that an export in row order would fail.
    Select({2, 0});
    EXPECT_TRUE(Press("Export"));
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported[0].content, "Gamma TSA (http://c.tsa/)\rAlpha TSA (http://a.tsa/)\r");
    EXPECT_EQ(exported[0].names, (std::vector<std::string>{"Gamma TSA", "Alpha TSA"}));
    EXPECT_EQ(exported[0].urls, (std::vector<std::string>{"http://c.tsa/", "http://a.tsa/"}));
    EXPECT_EQ(Failures(), "");
}

TEST_F(TimeStampServerViews, ImportReadsTheListAgainOnlyWhenAFileWasChosen) {
    Seed(kThree);
    Open();
    // Not the first row, which a refill would select. Finding row 2 still selected after the
    // cancelled dialog shows that the list was not filled again.
    Select({2});
    // What an import client stores while the host imports the file.
    std::vector<Server> imported = kThree;
    imported.push_back({"Delta TSA", "http://d.tsa/"});
    // Changes the stored list behind the open one, which shows its three rows until it reads
    // again.
    Seed(imported);

    Script(ui::Script().File(Text("IDS_IMPORT_SERVER_INFO")).CancelFile());
    EXPECT_TRUE(Press("Import"));
    ASSERT_EQ(ui::FileDialogs().size(), 1u);
    EXPECT_EQ(views::RowCount(List()), 3u);
    EXPECT_EQ(views::SelectedRows(List()), (std::vector<size_t>{2}));

    const std::string fdf = Path("servers.fdf");
    // This file holds no servers. The fourth row comes from the seed above, so what is tested is
    // the reading after the import and not the import itself.
    tarv::testing::WriteFile(fdf, "%FDF-1.2\n1 0 obj\n<< /FDF << >> >>\nendobj\n"
                                  "trailer\n<< /Root 1 0 R >>\n%%EOF\n");
    Script(ui::Script().File(Text("IDS_IMPORT_SERVER_INFO")).Choose(fdf));
    EXPECT_TRUE(Press("Import"));
    ASSERT_EQ(ui::FDFImports().size(), 1u);
    EXPECT_EQ(ui::FDFImports()[0].path, fdf);
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"Alpha TSA|http://a.tsa/|", "Beta TSA|http://b.tsa/|",
                                        "Gamma TSA|http://c.tsa/|", "Delta TSA|http://d.tsa/|"}));
    EXPECT_EQ(Failures(), "");
}

TEST_F(TimeStampServerViews, AFailingActionIsReportedAndTheListStaysAsItWas) {
    // The alert only has to contain this text; what else the message says is left open.
    const std::string reported = "TimeStampServerViews";
    const struct {
        const char* what;
        const char* button;
        bool editorThrows, wizardThrows, noWizard;
        std::string alert;
    } cases[] = {
        {"editor of New", "New", true, false, false, reported},
        {"editor of Edit", "Edit", true, false, false, reported},
        {"export wizard", "Export", false, true, false, reported},
        {"no export wizard", "Export", false, false, true, Text("IDS_ErrFeatureNotSupported")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with the old category gone, the list stored afresh and the flags set,
        // so no case depends on the one before.
        categories.clear();
        Seed(kThree);
        editorThrows = c.editorThrows;
        wizardThrows = c.wizardThrows;
        // An empty callback instead of a failing one: the press then answers with the text for an
        // unsupported feature. It is set before Open, which passes the services to the category.
        if (c.noWizard) services.exportWizard = nullptr;
        Open();
        Select({1});
        // Never taken when the editor throws. If an editor went through all the same, the name
        // Changed would show up in the rows or the saved list.
        edits = {{"Changed", "http://changed.tsa/"}};
        Script(ui::Script().Alert(c.alert).Button(1));
        const size_t before = ui::Alerts().size();
        EXPECT_TRUE(Press(c.button));
        // Asserted, because the next line reads the last alert.
        ASSERT_EQ(ui::Alerts().size(), before + 1);
        EXPECT_NE(ui::Alerts().back().message.find(c.alert), std::string::npos)
            << ui::Alerts().back().message;
        EXPECT_EQ(Rows(panes.size() - 1),
                  (std::vector<std::string>{"Alpha TSA|http://a.tsa/|", "Beta TSA|http://b.tsa/|",
                                            "Gamma TSA|http://c.tsa/|"}));
        // The saved entries are checked besides the rows, since a failed action must change
        // neither the view nor the preferences.
        EXPECT_EQ(Saved().size(), 3u);
        EXPECT_EQ(Saved().at(1).name, "Beta TSA");
        EXPECT_TRUE(exported.empty());
        // Puts the wizard back that the last case takes away.
        services.exportWizard = [this](const TSSExportClient& client) { Export(client); };
    }
    EXPECT_EQ(Failures(), "");
}

TEST_F(TimeStampServerViews, OneToolBarActsOnTheNewestList) {
    Seed({{"Alpha TSA", "http://a.tsa/"}});
    Open();
    const TarvToolBar bar = Bar();
    Open();
    // The second category finds the existing bar by its name and uses it, without a second bar or
    // doubled buttons.
    EXPECT_EQ(Bar(), bar);
    EXPECT_EQ(views::ButtonNames(bar), kButtonNames);
    // Both lists' tool-bar views show the one bar.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(views::ToolBarOf(views::FindViews(panes[i].list, "toolbar").at(0)), bar);

    edits = {{"Beta TSA", "http://b.tsa/"}};
    EXPECT_TRUE(Press("New"));
    EXPECT_EQ(views::RowCount(List(1)), 2u);
    // The older list is not told of the change; it goes on showing what it had.
    EXPECT_EQ(views::RowCount(List(0)), 1u);

    // Showing the first again binds the bar to it.
    CWyBaseView listPane(panes[0].list), detailsPane(panes[0].details);
    // The wrappers are new but stand for the same host views, so this shows the first category
    // again and makes no new list.
    categories[0]->activate(listPane, detailsPane);
    edits = {{"Gamma TSA", "http://c.tsa/"}};
    EXPECT_TRUE(Press("New"));
    // The first list adds to its own rows, so Beta, which was added through the other list, is not
    // among them.
    EXPECT_EQ(Rows(0),
              (std::vector<std::string>{"Alpha TSA|http://a.tsa/|", "Gamma TSA|http://c.tsa/|"}));
    EXPECT_EQ(views::RowCount(List(1)), 2u);
    EXPECT_EQ(Failures(), "");
}

TEST_F(TimeStampServerViews, ABarWhoseListIsGoneDoesNothing) {
    Seed(kThree);
    Open();
    // Destroys the category and its handler while the panes and the host's list box stay.
    categories.clear();
    // The buttons stay, bound to nothing: disabled, and pressing them changes nothing.
    EXPECT_EQ(views::ButtonNames(Bar()), kButtonNames);
    EXPECT_EQ(Enabled(), "000000");
    edits = {{"Delta TSA", "http://d.tsa/"}};
    // The queued edit would add a fourth entry if the press still reached the handler.
    EXPECT_FALSE(Press("New"));
    EXPECT_EQ(Saved().size(), 3u);
    // The host's list stays; it asks nothing of the list handler any more.
    for (const views::RowCells& row : views::Rows(List()))
        EXPECT_EQ(row.texts, (std::vector<std::string>{"", ""}));
    // A new category takes the bar over.
    Open();
    // The three seeded servers are still stored and the first is selected, so one row is active
    // and each button is enabled.
    EXPECT_EQ(Enabled(), "111111");
    EXPECT_EQ(Failures(), "");
}

TEST_F(TimeStampServerViews, PanesReleasedBeforeTheCategory) {
    Seed(kThree);
    Open();
    // The host takes its views back first, which is the reverse of the order in the other tests.
    views::ReleaseView(panes[0].list);
    views::ReleaseView(panes[0].details);
    // Shown again over views the host has taken back, the list asks nothing of them.
    CWyBaseView listPane(views::NewPane("list pane")), detailsPane(views::NewPane("details"));
    categories[0]->activate(listPane, detailsPane);
    // Three servers are stored, but the list's view is gone and gives no selection, so only New
    // and Import are enabled.
    EXPECT_EQ(Enabled(), "101000");
    categories.clear();
    EXPECT_EQ(Failures(), "");
}

TEST_F(TimeStampServerViews, CategoryAnswersAndMakesItsListOnce) {
    TSSCategoryHandler& category = Open();
    EXPECT_EQ(Str(category.getTitle()), Text("IDS_SC_Category_TimeStampServers"));
    EXPECT_EQ(Bytes(category.getIdentifier()), "TimeStampServers");
    // The category has no children: both ends of the range are null and equal, so a loop over them
    // ends at once.
    EXPECT_EQ(category.beginChildren().Get(), nullptr);
    EXPECT_EQ(category.endChildren().Get(), nullptr);
    EXPECT_TRUE(category.beginChildren() == category.endChildren());
    SCTSSListHandler* list = category.ListHandler();
    ASSERT_NE(list, nullptr);
    CWyBaseView listPane(panes[0].list), detailsPane(panes[0].details);
    // A second activate in the same panes must reuse the handler and the views. The pointer stays
    // the same, and there is still one table and one note.
    category.activate(listPane, detailsPane);
    EXPECT_EQ(category.ListHandler(), list);
    EXPECT_EQ(views::FindViews(panes[0].list, "table").size(), 1u);
    EXPECT_EQ(views::FindViews(panes[0].details, "html").size(), 1u);

    // The factory puts one new category into the console's sink.
    std::vector<SCCategoryHandler*> made;
    HxUtil::CVirtualInserter<SCCategoryHandler*, std::vector<SCCategoryHandler*>> sink(made);
    TSSCategoryHandler_Factory(sink);
    ASSERT_EQ(made.size(), 1u);
    // The factory hands out a plain pointer, and the test takes ownership of it so that the
    // category is deleted at the end.
    std::unique_ptr<SCCategoryHandler> owned(made[0]);
    EXPECT_NE(dynamic_cast<TSSCategoryHandler*>(owned.get()), nullptr);
    EXPECT_EQ(Bytes(owned->getIdentifier()), "TimeStampServers");
}

} // namespace
