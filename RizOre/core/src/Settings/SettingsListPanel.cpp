#include "RizOre/Settings/SettingsListPanel.h"

#include "CaughtFailure.h"
#include "RizOre/Settings/SettingsHandlers.h"
#include "RizOre/Settings/SettingsText.h"

#include "ErrorReport.h"
#include "IconDrawer.h"
#include "WyToolMenus.h"

#include <set>

namespace {

constexpr const char* kModule = "SettingsListPanel";

// The panels alive: a procedure whose client data is no longer one of them does nothing.
std::set<SecuritySettingsListHandler*>& Live() {
    static std::set<SecuritySettingsListHandler*> live;
    return live;
}
SecuritySettingsListHandler* PanelOf(void* client) {
    auto* panel = static_cast<SecuritySettingsListHandler*>(client);
    return panel && Live().count(panel) ? panel : nullptr;
}

template <class Body> void Reported(int32_t line, Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        try {
            CQvkError::Report(line, kModule);
        } catch (...) {
            LogCaughtFailure(kModule, __LINE__, "reporting an error");
        }
    }
}

CHxText StringOf(const std::string& name) {
    return settings::UTF8Text(settings::StringText(name.c_str()));
}

void CellTextProc(TarvView, TarvListRow row, TarvListColumn column, TarvText text, void* client) {
    Reported(__LINE__, [&] {
        SecuritySettingsListHandler* panel = PanelOf(client);
        if (!panel || !text) return;
        const auto at = panel->rowOf.find(row);
        const auto col = panel->columns.find(column);
        if (at == panel->rowOf.end() || col == panel->columns.end()) return;
        CHxText cell = CHxText::Borrow(text);
        cell.MakeEmpty();
        const CHxText value = ItemColumnText(*panel->rows[at->second], col->second);
        cell.Append(value.Text());
    });
}

TarvRtkIcon CellIconProc(TarvView, TarvListRow row, TarvListColumn column, void* client) {
    TarvRtkIcon icon = nullptr;
    Reported(__LINE__, [&] {
        SecuritySettingsListHandler* panel = PanelOf(client);
        if (!panel) return;
        const auto at = panel->rowOf.find(row);
        const auto col = panel->columns.find(column);
        if (at == panel->rowOf.end() || col == panel->columns.end()) return;
        const std::string name = panel->rows[at->second]->columnIcon(col->second);
        if (!name.empty()) icon = HostIconByName(name.c_str());
    });
    return icon;
}

void SelectionProc(TarvView, TarvListRow row, int32_t count, void* client) {
    Reported(__LINE__, [&] {
        SecuritySettingsListHandler* panel = PanelOf(client);
        if (!panel || count <= 0) return;
        const auto at = panel->rowOf.find(row);
        if (at != panel->rowOf.end()) panel->select(at->second);
    });
}

void IncludeProc(TarvToolButton, void* client) {
    Reported(__LINE__, [&] {
        SecuritySettingsListHandler* panel = PanelOf(client);
        SecuritySettingsItem* item = panel ? panel->selectedItem() : nullptr;
        if (!item) return;
        item->include();
        panel->redrawList();
    });
}

void ExcludeProc(TarvToolButton, void* client) {
    Reported(__LINE__, [&] {
        SecuritySettingsListHandler* panel = PanelOf(client);
        SecuritySettingsItem* item = panel ? panel->selectedItem() : nullptr;
        if (!item) return;
        item->exclude();
        panel->redrawList();
    });
}

TarvBool32 AlwaysProc(TarvToolButton, void*) {
    return 1;
}

// Include shows marked while the selected item can be included, Exclude while it can be
// excluded; without a selection only Exclude does.
template <bool Include> TarvBool32 IncludeStateProc(TarvToolButton, void* client) {
    bool marked = !Include;
    Reported(__LINE__, [&] {
        SecuritySettingsListHandler* panel = PanelOf(client);
        if (SecuritySettingsItem* item = panel ? panel->selectedItem() : nullptr)
            marked = Include ? item->canInclude() : item->canExclude();
    });
    return marked ? 1 : 0;
}

// The install-action menu's items: the selected item's state word.
template <uint32_t Action> void InstallActionProc(TarvToolMenuItem, void* client) {
    Reported(__LINE__, [&] {
        SecuritySettingsListHandler* panel = PanelOf(client);
        SecuritySettingsItem* item = panel ? panel->selectedItem() : nullptr;
        if (!item) return;
        item->setInstallAction(Action);
        panel->redrawList();
    });
}
template <uint32_t Action> TarvBool32 InstallActionMarkedProc(TarvToolMenuItem, void* client) {
    bool marked = false;
    Reported(__LINE__, [&] {
        SecuritySettingsListHandler* panel = PanelOf(client);
        SecuritySettingsItem* item = panel ? panel->selectedItem() : nullptr;
        marked = item && item->getInstallAction() == Action;
    });
    return marked ? 1 : 0;
}

} // namespace

TarvToolBar BuildSettingsToolbar(const std::string& name, SecuritySettingsListHandler& panel,
                                 uint32_t options) {
    const TarvToolBar bar = WyToolBar::ByName((name + ":Toolbar").c_str());
    if (options & SecuritySettingsHandler::kIncludeButtons) {
        const struct {
            const char* suffix;
            const char* label;
            const char* icon;
            TarvToolButtonExecuteProc execute;
            TarvToolButtonMarkedProc marked;
        } buttons[] = {{":Include", "IDS_Include", "A_Accept_Sm_N.png", &IncludeProc,
                        &IncludeStateProc<true>},
                       {":Exclude", "IDS_Exclude", "A_Reject_Sm_N.png", &ExcludeProc,
                        &IncludeStateProc<false>}};
        for (auto& b : buttons) {
            const TarvToolButton button = WyToolBar::EnsureButton(
                bar, (name + b.suffix).c_str(), StringOf(b.label).Text(), b.icon);
            WyToolBar::SetProcs(button, b.execute, &AlwaysProc, &panel);
            WyToolBar::SetMarkedProc(button, b.marked, &panel);
        }
    }
    if (options & SecuritySettingsHandler::kInstallActionMenu) {
        const TarvToolMenu menu =
            WyToolMenu::ByName((name + ":InstallActionMenu").c_str());
        WyToolMenu::EnsureFlyout(bar, (name + ":InstallActionFlyoutButton").c_str(),
                                 StringOf("IDS_InstallAction").Text(),
                                 "A_ImportCertificate_Lg_N.png", menu);
        const struct {
            const char* suffix;
            const char* label;
            TarvToolMenuItemExecuteProc execute;
            TarvToolMenuItemStateProc marked;
        } items[] = {
            {":Add", "IDS_InstallActionAdd", &InstallActionProc<settings::kSet>,
             &InstallActionMarkedProc<settings::kSet>},
            {":Replace", "IDS_InstallActionAddReplace", &InstallActionProc<settings::kReplace>,
             &InstallActionMarkedProc<settings::kReplace>},
            {":Delete", "IDS_InstallActionDelete", &InstallActionProc<settings::kDelete>,
             &InstallActionMarkedProc<settings::kDelete>},
        };
        for (auto& i : items)
            WyToolMenu::SetProcs(WyToolMenu::EnsureItem(menu, (name + i.suffix).c_str(),
                                                         StringOf(i.label).Text(), nullptr),
                                 i.execute, i.marked, nullptr, nullptr, &panel);
    }
    return bar;
}

SecuritySettingsListHandler::SecuritySettingsListHandler(SecuritySettingsHandler& handler,
                                                         CWyBaseView& container,
                                                         CWyHTMLView& previewView)
    : preview(previewView), handler(handler) {
    Live().insert(this);
    panel.attachHandle(CWyTableContainerView::create1(container.getHandle(), 0, 0));
    panel.containerProc6(3);
    panel.containerProc7(3);
    panel.containerProc18(1);
    panel.containerProc19(1);
    if (handler.toolbarOptions != 0) {
        handler.toolbar = BuildSettingsToolbar(handler.name, *this, handler.toolbarOptions);
        toolbarView.attachHandle(CWyToolBarView::create(panel.getHandle(), handler.toolbar));
    }
    list.attachHandle(CWyListBoxView::create(panel.getHandle(), 5, 0));
    TarvListColumn last = nullptr;
    for (const std::string& c : handler.columns) {
        const CHxText title = StringOf(c);
        last = last ? list.listProc2(last, 0, title.Text(), 0) : list.listProc0(title.Text());
        columns[last] = c;
    }
    list.listProc7(&CellTextProc, this);
    list.listProc8(&CellIconProc, this);
    list.listProc9(&SelectionProc, this);
    for (auto it = handler.itemsBegin(); it != handler.itemsEnd(); ++it)
        addRow(*it);
}

SecuritySettingsListHandler::~SecuritySettingsListHandler() {
    Live().erase(this);
    // The host keeps the views: they must not call back into this panel any more.
    try {
        list.listProc7(nullptr, nullptr);
        list.listProc8(nullptr, nullptr);
        list.listProc9(nullptr, nullptr);
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "detaching the list views");
    }
}

SecuritySettingsItem* SecuritySettingsListHandler::selectedItem() {
    const auto at = rows.find(currentRow);
    return at == rows.end() ? nullptr : at->second;
}

void SecuritySettingsListHandler::select(int32_t row) {
    currentRow = row;
    refreshPreview();
}

void SecuritySettingsListHandler::redrawList() {
    for (auto& [handle, index] : rowOf)
        list.listProc12(handle);
}

void SecuritySettingsListHandler::refreshPreview() {
    redrawList();
    if (SecuritySettingsItem* item = selectedItem()) {
        preview.setPageUTF8(settings::TextUTF8(HtmlDocument(*item)));
        return;
    }
    if (rows.empty()) return;
    const int32_t first = rows.begin()->first;
    for (auto& [handle, index] : rowOf)
        if (index == first) list.listProc6(handle); // the host's own selecting calls no procedure
    select(first);
}

int32_t SecuritySettingsListHandler::show() {
    WyShowView(panel.getHandle());
    refreshPreview();
    return 1;
}

void SecuritySettingsListHandler::addRow(SecuritySettingsItem* item) {
    if (!item) return;
    // The new row's index is the list's row count before it is appended.
    const int32_t index = CWyListBoxView::callListProc(TarvViewList::kRowCount, list.getHandle(), 0);
    rows[index] = item;
    rowOf[list.listProc3()] = index;
}
