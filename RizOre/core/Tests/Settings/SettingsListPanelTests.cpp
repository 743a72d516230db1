// The list panel under the stand-in views: rows and cell texts per handler, the first row
// selected and previewed when the panel shows, Include and Exclude pressed through the
// host's tool bar, a second console finding the tool bar by name, a trusted identity whose
// certificate does not decode, and the panel made once however often it is shown.
#include "SectionTestSupport.h"

#include "RizOre/Settings/SettingsHandlers.h"
#include "RizOre/Settings/SettingsSections.h"

#include "HostTestCore.h"
#include "HostTestUser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace settingstest;
namespace views = tarv::host::ui::views;

class SettingsListPanel : public SectionTest {
protected:
    // A console's two panes: the list pane and the preview, an HTML view in its own pane.
    struct Console {
        TarvView listPane = views::NewPane("list pane"), previewPane = views::NewPane("preview pane");
        CWyBaseView container{listPane};
        CWyHTMLView preview;
        Console() { preview.attachHandle(CWyHTMLView::create(previewPane, 0)); }
        TarvView List() {
            const std::vector<TarvView> lists = views::FindViews(listPane, "list");
            return lists.empty() ? nullptr : lists.front();
        }
        std::string Page() { return views::PageOf(preview.getHandle()); }
    };
    std::vector<std::string> Column(TarvView list, size_t column) {
        std::vector<std::string> out;
        for (const views::RowCells& row : views::Rows(list)) out.push_back(row.texts.at(column));
        return out;
    }
};

TEST_F(SettingsListPanel, RowsSelectionPreviewAndTheToolBar) {
    BasicContainerSetting<IOrvaneAutoUpdateSettings> orvane;
    BasicContainerSetting<ICustomAutoUpdateSettings> custom;
    orvane.getLoad()->setValue(1);
    custom.getURL()->setValue(T("https://c.example/"));
    AutomaticUpdateSettingsHandler handler(1, nullptr);
    std::unique_ptr<SecuritySettingsItem> a(CreateSettingsItem(&orvane)), b(CreateSettingsItem(&custom));
    handler.addItem(a.get());
    Console console;
    EXPECT_EQ(handler.showList(console.container, console.preview), 1);
    handler.addItem(b.get()); // a row for an item added later
    TarvView list = console.List();
    ASSERT_TRUE(list);
    // The security-settings list is made with its own creation word, unlike the ID lists.
    EXPECT_EQ(views::Setting(list, views::kListProcsTable, TarvViewList::kCreate), 5);
    EXPECT_EQ(views::ColumnTitles(list), (std::vector<std::string>{settings::StringText("IDS_Description"),
                                                                    settings::StringText("IDS_Included")}));
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{settings::StringText("IDS_AutoUpdateOrvane"),
                                                         settings::StringText("IDS_AutoUpdateCustom")}));
    EXPECT_EQ(views::SelectedRows(list), std::vector<size_t>{0});
    EXPECT_EQ(console.Page(), U8(HtmlDocument(*a)));
    views::SelectRows(list, {1});
    EXPECT_EQ(console.Page(), U8(HtmlDocument(*b)));
    // The list's own procedures reached through the list table.
    EXPECT_EQ(CWyListBoxView::callListProc(TarvViewList::kRowCount, list, 0), 2);
    // Exclude and Include through the host's tool bar act on the selected item.
    TarvToolBar bar = views::FindToolBar("AutoUpdate:Toolbar");
    ASSERT_TRUE(bar);
    // Each button's state answers what the selected item may do next.
    auto marks = [&] {
        return std::vector<bool>{views::ButtonMarked(bar, "AutoUpdate:Include"),
                                 views::ButtonMarked(bar, "AutoUpdate:Exclude")};
    };
    EXPECT_EQ(marks(), (std::vector<bool>{false, true}));
    EXPECT_TRUE(views::PressButton(bar, "AutoUpdate:Exclude"));
    EXPECT_EQ(custom.state, settings::kUnset);
    EXPECT_EQ(Column(list, 1).at(1), settings::StringText("IDS_Excluded"));
    EXPECT_EQ(marks(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(views::PressButton(bar, "AutoUpdate:Include"));
    EXPECT_EQ(custom.state, settings::kSet);
    EXPECT_EQ(Column(list, 1).at(1), settings::StringText("IDS_Included"));
    EXPECT_EQ(marks(), (std::vector<bool>{false, true}));
    // A second console of the same handler finds the tool bar and its buttons by name.
    AutomaticUpdateSettingsHandler again(1, nullptr);
    again.addItem(a.get());
    Console second;
    again.showList(second.container, second.preview);
    EXPECT_EQ(views::FindToolBar("AutoUpdate:Toolbar"), bar);
    EXPECT_EQ(views::ButtonNames(bar), (std::vector<std::string>{"AutoUpdate:Include", "AutoUpdate:Exclude"}));
    EXPECT_TRUE(views::PressButton(bar, "AutoUpdate:Exclude")); // now the newest panel's
    EXPECT_EQ(orvane.state, settings::kUnset);
}

TEST_F(SettingsListPanel, AnEmptyHandlerLeavesThePreviewAlone) {
    SigningPreferenceSettingsHandler handler(0, nullptr);
    Console console;
    console.preview.setPageUTF8("<html>before</html>");
    EXPECT_EQ(handler.showList(console.container, console.preview), 1);
    EXPECT_EQ(views::RowCount(console.List()), 0u);
    EXPECT_EQ(CWyListBoxView::callListProc(TarvViewList::kRowCount, console.List(), 0), 0);
    EXPECT_EQ(console.Page(), "<html>before</html>");
    EXPECT_EQ(views::FindViews(console.listPane, "toolbar").size(), 0u); // import: no tool bar
}

TEST_F(SettingsListPanel, AnIdentityWhoseCertificateDoesNotDecode) {
    BasicContainerSetting<ITrustedIdentity> identity;
    const std::string junk = "not a certificate";
    identity.getCertFile()->setValue(HxUtil::CMemBlob(junk.data(), static_cast<uint32_t>(junk.size())));
    identity.getTrustForSign()->setValue(1);
    TrustSettingsHandler handler(1, nullptr);
    std::unique_ptr<SecuritySettingsItem> item(CreateSettingsItem(&identity));
    handler.addItem(item.get());
    Console console;
    // Showing passes the preview's failure to the console; through the host's callbacks it is
    // reported there and goes no further, and the description is empty.
    EXPECT_ANY_THROW(handler.showList(console.container, console.preview));
    EXPECT_NO_THROW(views::SelectRows(console.List(), {0}));
    EXPECT_EQ(Column(console.List(), 0), std::vector<std::string>{""});
    EXPECT_EQ(Column(console.List(), 1), std::vector<std::string>{settings::StringText("IDS_InstallActionAdd")});
}

// The panel is made once and shown each time; a creation that answers null is asked again.
class CountingHandler : public TimestampServerSettingsHandler {
public:
    using TimestampServerSettingsHandler::TimestampServerSettingsHandler;
    SecuritySettingsListHandler* createListHandler(CWyBaseView& c, CWyHTMLView& p) override {
        ++made;
        return refuse ? nullptr : TimestampServerSettingsHandler::createListHandler(c, p);
    }
    int made = 0;
    bool refuse = false;
};

TEST_F(SettingsListPanel, ThePanelIsMadeOnceAndShownEachTime) {
    CountingHandler handler(0, nullptr);
    Console console;
    handler.refuse = true;
    EXPECT_EQ(handler.showList(console.container, console.preview), 0);
    EXPECT_EQ(handler.showList(console.container, console.preview), 0);
    EXPECT_EQ(handler.made, 2);
    handler.refuse = false;
    EXPECT_EQ(handler.showList(console.container, console.preview), 1);
    EXPECT_EQ(handler.showList(console.container, console.preview), 1);
    EXPECT_EQ(handler.made, 3);
    EXPECT_EQ(views::FindViews(console.listPane, "list").size(), 1u);
}

TEST_F(SettingsListPanel, ASummaryListsItsCategoriesInCreationOrder) {
    SummaryHandler summary;
    Console console;
    summary.showList(console.container, console.preview);
    SigningPreferenceSettingsHandler first(0, &summary);
    RoamingIDSettingsHandler second(0, &summary);
    TrustSettingsHandler alone(0, nullptr);
    EXPECT_EQ(first.toolbarOptions, 0u); // mode 0 keeps the flag 0
    EXPECT_EQ(Column(console.List(), 0),
              (std::vector<std::string>{settings::StringText("IDS_SettingsSummary"),
                                        settings::StringText("IDS_SigningPreferences"),
                                        settings::StringText("IDS_RoamingIDs")}));
}

TEST_F(SettingsListPanel, AListBoxWrapperWithoutAViewGoesWithoutAHostCall) {
    auto& host = tarv::host::Host::Get();
    const size_t detaches = host.CallsTo("TarvViewUserInterface", 488).size();
    {
        CWyListBoxView never;
    }
    auto* deleted = new CWyListBoxView();
    delete deleted; // the deleting form frees it through the host's allocator
    EXPECT_EQ(host.CallsTo("TarvViewUserInterface", 488).size(), detaches);
}

} // namespace

namespace {

// The install-action menu of a list handler, through the host's tool bar and menu: Delete
// marks the item and its export carries "ImportAction" "3".
TEST_F(SettingsListPanel, TheInstallActionMenuSetsTheExportedAction) {
    CSecuritySettingsStore store;
    ASSERT_TRUE(store.Merge(File("<KvtServers><Servers><Server><ImportAction>1</ImportAction>"
                                 "<Name>K</Name><URL>https://k/</URL></Server></Servers></KvtServers>"),
                            0x80));
    IArraySetting* servers = store.merged().getOrvanePolicyServers();
    SolvaneServerSettingsHandler handler(1, nullptr);
    std::unique_ptr<SecuritySettingsItem> item(CreateSettingsItem(servers->at(0)));
    handler.addItem(item.get());
    Console console;
    handler.showList(console.container, console.preview);
    TarvToolBar bar = views::FindToolBar("SolvaneServers:Toolbar");
    ASSERT_TRUE(bar);
    const std::string flyout = "SolvaneServers:InstallActionFlyoutButton";
    const std::string menu = "SolvaneServers:InstallActionMenu";
    EXPECT_EQ(views::ButtonMenu(bar, flyout), menu);
    auto items = [&] {
        std::vector<std::string> names, marked;
        for (const views::MenuItemShown& i : views::MenuItems(menu)) {
            names.push_back(i.name);
            if (i.marked) marked.push_back(i.name);
        }
        return std::make_pair(names, marked);
    };
    EXPECT_EQ(items().first, (std::vector<std::string>{"SolvaneServers:Add", "SolvaneServers:Replace",
                                                        "SolvaneServers:Delete"}));
    EXPECT_EQ(items().second, std::vector<std::string>{"SolvaneServers:Add"});
    EXPECT_EQ(views::OpenButtonMenu(bar, flyout), menu);
    EXPECT_TRUE(views::PressMenuItem("SolvaneServers:Delete"));
    EXPECT_EQ(items().second, std::vector<std::string>{"SolvaneServers:Delete"});
    EXPECT_EQ(Column(console.List(), 2), std::vector<std::string>{settings::StringText("IDS_InstallActionDelete")});
    XMLSecuritySettings file(0x80);
    file.mergeFrom(store.merged());
    std::string out;
    WriteXMLDocument(file, out);
    EXPECT_NE(out.find("<Server><ImportAction>3</ImportAction><Name>K</Name>"), std::string::npos) << out;
    // A second console finds the menu and its items by name.
    SolvaneServerSettingsHandler again(1, nullptr);
    again.addItem(item.get());
    Console second;
    again.showList(second.container, second.preview);
    EXPECT_EQ(views::ButtonMenu(views::FindToolBar("SolvaneServers:Toolbar"), flyout), menu);
    EXPECT_EQ(views::MenuItems(menu).size(), 3u);
}

} // namespace
