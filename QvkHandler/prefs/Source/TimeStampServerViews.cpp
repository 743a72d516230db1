// The time-stamp server list in the console: its views, its tool bar and the host's
// callbacks.  The model (load, save, default server, actions on positions) is
// TimeStampServers.cpp; this file maps rows to positions and keeps the views in step.
#include "TimeStampServerViews.h"

#include "CaughtFailure.h"
#include "CUtil.h"
#include "CabAccess.h"
#include "Errors.h"
#include "IconDrawer.h"

#include <array>
#include <string>
#include <utility>

namespace QvkHandler {

using tss::Reported;
using tss::Str;

namespace {

// The list handler the one tool bar of the process acts on: the newest one built or shown.
// A button's client data that is not this list (one since destroyed) is ignored.
SCTSSListHandler* gBound = nullptr;

// Says how many selected rows a button needs: any number, exactly one, or at least one.
enum class When { kAlways, kOne, kSome };

struct Button {
    const char* name;
    const char* label;
    const char* icon;
    // The action is a member of Views, so ExecuteProc can run it on whichever list is bound at the
    // moment of the click.
    void (SCTSSListHandler::Views::*action)();
    When enabled;
};

// Index of the Favorite button in kButtons; BindToolBar uses it to remember that button, so it
// must change with the order of the table.
constexpr size_t kFavorite = 5;
const std::array<Button, 6> kButtons = {{
    {"SCTSSListHandler:New", "IDS_SC_NewServerButton", "A_AddServer_Lg_N.png",
     &SCTSSListHandler::Views::OnNew, When::kAlways},
    {"SCTSSListHandler:Edit", "IDS_SC_EditServerButton", "A_EditServer_Lg_N.png",
     &SCTSSListHandler::Views::OnEdit, When::kOne},
    {"SCTSSListHandler:Import", "IDS_SC_ImportServerButton", "A_ImportCertificate_Lg_N.png",
     &SCTSSListHandler::Views::OnImport, When::kAlways},
    {"SCTSSListHandler:Export", "IDS_SC_ExportServerButton", "A_ExportCertificate_Lg_N.png",
     &SCTSSListHandler::Views::OnExport, When::kSome},
    {"SCTSSListHandler:Delete", "IDS_SC_RemoveServerButton", "A_Delete_Lg_N.png",
     &SCTSSListHandler::Views::OnDelete, When::kOne},
    {"SCTSSListHandler:Favorite", "IDS_SC_FavoriteServerButton", "A_SetDefaultServer_Lg_N.png",
     &SCTSSListHandler::Views::OnFavorite, When::kOne},
}};

SCTSSListHandler::Views* BoundViews(void* client) {
    // The pointer is compared before it is used, so client data left over from a destroyed list is
    // never followed.
    return client && client == gBound ? SCTSSListHandler::Views::Of(client) : nullptr;
}

// The host's procedure receives only the button and the client data, not an index. Hence there is
// one instance per table row, with the index fixed at compile time.
template <size_t I> void ExecuteProc(TarvToolButton, void* client) {
    Reported(__LINE__, [&] {
        if (SCTSSListHandler::Views* views = BoundViews(client)) (views->*kButtons[I].action)();
    });
}

template <size_t I> TarvBool32 EnabledProc(TarvToolButton, void* client) {
    // Starts as false, so a button whose list is no longer bound shows as disabled.
    bool enabled = false;
    Reported(__LINE__, [&] {
        SCTSSListHandler::Views* views = BoundViews(client);
        if (!views) return;
        switch (kButtons[I].enabled) {
        case When::kAlways:
            enabled = true;
            break;
        case When::kOne:
            enabled = views->SelectionCount() == 1;
            break;
        case When::kSome:
            enabled = views->SelectionCount() >= 1;
            break;
        }
    });
    return enabled ? 1 : 0;
}

template <size_t... I>
constexpr std::array<TarvToolButtonExecuteProc, sizeof...(I)>
ExecuteProcs(std::index_sequence<I...>) {
    return {&ExecuteProc<I>...};
}
template <size_t... I>
constexpr std::array<TarvToolButtonEnabledProc, sizeof...(I)>
EnabledProcs(std::index_sequence<I...>) {
    return {&EnabledProc<I>...};
}
// Both arrays are built over the indexes of kButtons, so element i belongs to button i, and a
// button added to the table gets its procedures without further changes.
constexpr auto kExecute = ExecuteProcs(std::make_index_sequence<kButtons.size()>());
constexpr auto kEnabled = EnabledProcs(std::make_index_sequence<kButtons.size()>());

void CellTextProc(TarvView, TarvListRow row, TarvListColumn column, TarvText text, void* client) {
    Reported(__LINE__, [&] {
        SCTSSListHandler::Views* views = SCTSSListHandler::Views::Of(client);
        if (!views || !text) return;
        const auto found = views->rows.find(row);
        // A row that is not in the map leaves the text as the host passed it.
        if (found == views->rows.end()) return;
        const CHxText value = views->list.CellText(found->second, column == views->serverColumn
                                                                      ? SCTSSListHandler::kServer
                                                                      : SCTSSListHandler::kName);
        // The text belongs to the host, so it is borrowed and refilled in place instead of being
        // replaced.
        CHxText cell = CHxText::Borrow(text);
        cell.MakeEmpty();
        cell.Append(value.Text());
    });
}

TarvRtkIcon CellIconProc(TarvView, TarvListRow row, TarvListColumn column, void* client) {
    TarvRtkIcon icon = nullptr;
    Reported(__LINE__, [&] {
        SCTSSListHandler::Views* views = SCTSSListHandler::Views::Of(client);
        // Icons appear in the name column alone; other columns, unknown rows and an empty icon
        // name give null.
        if (!views || column != views->nameColumn) return;
        const auto found = views->rows.find(row);
        if (found == views->rows.end()) return;
        const std::string name = views->list.CellIcon(found->second, SCTSSListHandler::kName);
        if (!name.empty()) icon = HostIconByName(name.c_str());
    });
    return icon;
}

void SelectionProc(TarvView, TarvListRow row, int32_t count, void* client) {
    Reported(__LINE__, [&] {
        SCTSSListHandler::Views* views = SCTSSListHandler::Views::Of(client);
        if (!views) return;
        const auto found = views->rows.find(row);
        // With a known selected row the Favorite label is brought up to date, which redraws the
        // bar as well. Otherwise the bar is just redrawn, and only when it acts on this list.
        if (count > 0 && found != views->rows.end())
            views->UpdateFavoriteLabel(found->second);
        else if (views->IsBound())
            WyToolBar::Redraw(WyToolBar::ByName(SCTSSListHandler::Views::kToolBarName));
    });
}

} // namespace

// The order matters: the bar gets its buttons before the view on it is made, and the columns exist
// before the procedures that compare against them are set. No rows are made here; the list calls
// FillList once it holds these views and its servers.
SCTSSListHandler::Views::Views(SCTSSListHandler& owner, const TSSListServices& given,
                               CWyBaseView& listPane, CWyBaseView& detailsPane)
    : list(owner), services(given), detailsParent(detailsPane) {
    container.attachHandle(CWyTableContainerView::create1(listPane.getHandle(), 0, 0));
    container.containerProc6(3);
    container.containerProc7(3);
    container.containerProc18(1);
    container.containerProc19(1);
    BindToolBar();
    toolBarView.attachHandle(
        CWyToolBarView::create(container.getHandle(), WyToolBar::ByName(kToolBarName)));
    listView.attachHandle(CWyListBoxView::create(container.getHandle(), 0, 0));
    nameColumn = listView.listProc0(Str("IDS_SC_DirMCLV_Name").Text());
    serverColumn = listView.listProc2(nameColumn, 0, Str("IDS_SC_ServerMCLV_Type").Text(), 0);
    listView.listProc7(&CellTextProc, &list);
    listView.listProc8(&CellIconProc, &list);
    listView.listProc9(&SelectionProc, &list);
}

SCTSSListHandler::Views::~Views() {
    // Cleared only when it is this list's binding; a list bound later keeps the tool bar.
    if (gBound == &list) gBound = nullptr;
    // The host keeps the views: they must not call back into this list any more.
    try {
        listView.listProc7(nullptr, nullptr);
        listView.listProc8(nullptr, nullptr);
        listView.listProc9(nullptr, nullptr);
        container.viewProc3(0);
        details.viewProc3(0);
    } catch (...) {
        LogCaughtFailure("TimeStampServerViews", __LINE__, "detaching the views");
    }
}

bool SCTSSListHandler::Views::IsBound() const {
    return gBound == &list;
}

// Runs again on every Show, because one tool bar is shared by all lists. It points all buttons at
// this list and then sets gBound; the two must agree, or BoundViews ignores the clicks.
void SCTSSListHandler::Views::BindToolBar() {
    const TarvToolBar bar = WyToolBar::ByName(kToolBarName);
    for (size_t i = 0; i < kButtons.size(); ++i) {
        const Button& b = kButtons[i];
        const TarvToolButton button =
            WyToolBar::EnsureButton(bar, b.name, Str(b.label).Text(), b.icon);
        WyToolBar::SetProcs(button, kExecute[i], kEnabled[i], &list);
        if (i == kFavorite) favorite = button;
    }
    gBound = &list;
}

void SCTSSListHandler::Views::FillList() {
    // The old rows are dealt with before the map is cleared, since the map holds their handles.
    for (const auto& [row, position] : rows)
        listView.listProc4(row);
    rows.clear();
    for (size_t i = 0; i < list.Count(); ++i)
        AddRow(i);
    listView.listProc15(nameColumn);
    listView.listProc15(serverColumn);
    // Selecting a row of its own calls no selection procedure: the label follows here.
    LabelSelection();
}

void SCTSSListHandler::Views::LabelSelection() {
    const std::vector<size_t> selected = Selected();
    // With several rows selected the first one decides the label. With none the general text is
    // set, but only while the bar belongs to this list.
    if (!selected.empty())
        UpdateFavoriteLabel(selected.front());
    else if (IsBound() && favorite)
        WyToolBar::SetLabel(favorite, Str("IDS_SC_FavoriteServerButton").Text());
}

void SCTSSListHandler::Views::AddRow(size_t position) {
    const TarvListRow row = listView.listProc3();
    // The position is entered before the row is selected, so a procedure called for the row can
    // already find it.
    rows[row] = position;
    // A row is selected only when nothing else is. After a refill this is the first row, while a
    // server added later leaves the user's selection alone.
    if (SelectionCount() == 0) listView.listProc6(row);
}

void SCTSSListHandler::Views::SetNote() {
    // The view is made on the first call and reused afterwards, when only its page is replaced.
    if (!details.isBound()) details.attachHandle(CWyHTMLView::create(detailsParent.getHandle(), 0));
    std::string page = IsRightToLeftUI() ? "<html dir=RTL>" : "<html>";
    page += "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">"
            "</head><body>";
    page += QvkPrefs::UTF8(Str("IDS_SC_TimestampNote"));
    page += "</body></html>";
    details.setPageUTF8(page);
}

// Works on the rows that exist and leaves the map alone, so FillList must run first when positions
// have shifted.
void SCTSSListHandler::Views::Refresh() {
    for (const auto& [row, position] : rows)
        listView.listProc12(row);
    ReapplyViewBounds(listView);
}

int32_t SCTSSListHandler::Views::SelectionCount() {
    TarvListRow* selected = nullptr;
    const int32_t count = listView.listProc5(&selected);
    // The array of rows is allocated by the view and has to be given back, even where just the
    // count is wanted.
    freeViewMemory(selected);
    return count;
}

std::vector<size_t> SCTSSListHandler::Views::Selected() {
    TarvListRow* selected = nullptr;
    const int32_t count = listView.listProc5(&selected);
    std::vector<size_t> positions;
    for (int32_t i = 0; i < count && selected; ++i) {
        const auto found = rows.find(selected[i]);
        // Rows missing from the map are left out, so the result can be shorter than
        // SelectionCount().
        if (found != rows.end()) positions.push_back(found->second);
    }
    freeViewMemory(selected);
    return positions;
}

void SCTSSListHandler::Views::UpdateFavoriteLabel(size_t position) {
    // While another list is bound the label is that list's, so nothing is changed.
    if (!IsBound() || !favorite) return;
    WyToolBar::SetLabel(favorite, list.FavoriteLabel(position).Text());
    WyToolBar::Redraw(WyToolBar::ByName(kToolBarName));
}

void SCTSSListHandler::Views::OnNew() {
    const size_t before = list.Count();
    list.New();
    // A larger count shows that a server was really added; it is taken to be the last one. If the
    // user cancelled, no row is made.
    if (list.Count() > before) AddRow(list.Count() - 1);
    Refresh();
}

// The position is used again after the action, so an action passed here must not remove or reorder
// servers. Deleting therefore has its own method.
void SCTSSListHandler::Views::OnFirstSelected(void (SCTSSListHandler::*action)(size_t)) {
    const std::vector<size_t> selected = Selected();
    if (selected.empty()) return;
    (list.*action)(selected.front());
    UpdateFavoriteLabel(selected.front());
    Refresh();
}

void SCTSSListHandler::Views::OnEdit() {
    OnFirstSelected(&SCTSSListHandler::Edit);
}

void SCTSSListHandler::Views::OnImport() {
    // Import reads the list again once the host imported a chosen file; the rows are made
    // anew when the count changed, and the positions stay valid otherwise.
    const size_t before = list.Count();
    list.Import();
    if (list.Count() != before) FillList();
    Refresh();
}

void SCTSSListHandler::Views::OnExport() {
    std::vector<CHxCab> chosen;
    for (size_t position : Selected())
        chosen.push_back(list.Server(position));
    // Tested before the wizard, so an empty selection ends quietly instead of raising the error
    // for a missing wizard.
    if (chosen.empty()) return;
    if (!services.exportWizard)
        throw general_error(static_cast<uint32_t>(StringTableNumber("IDS_ErrFeatureNotSupported")),
                            tss::kModule, __LINE__);
    // The client lives on the stack until this method returns, so the wizard must be finished with
    // it when the call comes back.
    TSSExportClient client(std::move(chosen));
    services.exportWizard(client);
}

void SCTSSListHandler::Views::OnDelete() {
    const std::vector<size_t> selected = Selected();
    if (selected.empty()) return;
    // The list is refilled only when the user said yes: a refill selects the first row.
    const size_t before = list.Count();
    // The positions go in one call because they index the list as it is now; removing one at a
    // time would shift those after it.
    list.Delete(selected);
    if (list.Count() == before) return;
    FillList();
    Refresh();
}

void SCTSSListHandler::Views::OnFavorite() {
    OnFirstSelected(&SCTSSListHandler::Favorite);
}

SCTSSListHandler::SCTSSListHandler(CPrefsCab& prefs, const TSSListServices& services,
                                   CWyBaseView& listPane, CWyBaseView& detailsPane)
    : prefs_(prefs), editor_(services.editor), parent_(nullptr) {
    // The views come first, without rows; then the servers are loaded, and FillList makes a row
    // for each. Filling before loading would leave the list empty.
    views_ = std::make_unique<Views>(*this, services, listPane, detailsPane);
    LoadServers();
    views_->FillList();
    views_->SetNote();
}

// Defined here, where Views is a complete type, as the unique_ptr needs that to delete it.
SCTSSListHandler::~SCTSSListHandler() = default;

void SCTSSListHandler::Show() {
    if (!views_) return;
    WyShowView(views_->container.getHandle());
    // Another list may have taken the tool bar since, so it is bound again. LabelSelection has to
    // follow, because it changes the label only for the bound list.
    views_->BindToolBar();
    views_->LabelSelection();
    WyShowView(views_->details.getHandle());
}

} // namespace QvkHandler
