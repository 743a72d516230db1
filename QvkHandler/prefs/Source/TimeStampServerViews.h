// The views of the time-stamp server list in the console: a container in the list pane with
// the process's one tool bar and the list, the note in an HTML view of the details pane, and
// the map from list rows to positions in the server list.  The host calls the static
// procedures with the list handler as client data; each catches everything.
#pragma once

#include "CaughtFailure.h"
#include <QvkHandler/TimeStampServers.h>

#include "CWyViews.h"
#include "ErrorReport.h"
#include "StringTable.h"

#include <cstddef>
#include <map>
#include <vector>

namespace QvkHandler {

namespace tss {

constexpr const char* kModule = "TimeStampServerViews";

inline CHxText Str(const char* key) {
    return CHxText(static_cast<uint16_t>(StringTableNumber(key)));
}

// Runs body; whatever it throws is reported naming kModule at line and goes no further.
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

} // namespace tss

struct SCTSSListHandler::Views {
    Views(SCTSSListHandler& list, const TSSListServices& services, CWyBaseView& listPane,
          CWyBaseView& detailsPane);
    ~Views();
    // The views of the list that is a host procedure's client data, or null.
    static Views* Of(void* client) {
        return client ? static_cast<SCTSSListHandler*>(client)->views_.get() : nullptr;
    }

    static constexpr const char* kToolBarName = "SCTSSListHandler:ToolBar";

    // Finds or makes the tool bar's buttons and binds them to this list.
    void BindToolBar();
    void FillList();
    void AddRow(size_t position);
    void SetNote();
    // Asks every row's cells again.
    void Refresh();
    // The positions of the selected rows, in selection order.
    std::vector<size_t> Selected();
    int32_t SelectionCount();
    void UpdateFavoriteLabel(size_t position);
    // The Favorite label of the first selected row; the plain label without a selection.
    void LabelSelection();
    bool IsBound() const;

    // The tool bar's actions.
    void OnNew();
    void OnEdit();
    void OnImport();
    void OnExport();
    void OnDelete();
    void OnFavorite();
    // The model's action on the first selected row, then that row's label and every row.
    void OnFirstSelected(void (SCTSSListHandler::*action)(size_t));

    SCTSSListHandler& list;
    TSSListServices services;
    CWyBaseView detailsParent;
    CWyTableContainerView container;
    CWyListBoxView listView;
    CWyToolBarView toolBarView;
    CWyHTMLView details;
    TarvToolButton favorite = nullptr;
    TarvListColumn nameColumn = nullptr;
    TarvListColumn serverColumn = nullptr;
    std::map<TarvListRow, size_t> rows;
};

} // namespace QvkHandler
