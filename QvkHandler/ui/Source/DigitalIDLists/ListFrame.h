// What every list of the digital-ID settings shares: a container in the list pane holding the
// kind's one tool bar and a list view, a details view made on demand in the details pane, the
// selection read from the host, and host procedures that catch everything.  A list handler is
// the client data of its procedures; a procedure whose client is no live list does nothing.
#pragma once
#include "CaughtFailure.h"
#include "CHxText.h"
#include "CWyViews.h"
#include "ErrorReport.h"
#include "WyToolMenus.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QvkHandler::lists {

constexpr const char* kModule = "CredentialViews";

// Runs body; what it throws is reported to the user naming kModule at line.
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
// Runs body; what it throws is dropped (state queries and cells answer nothing then).
template <class Body> void Quietly(Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        LogCaughtFailure("ListFrame", __LINE__, "answering the list");
    }
}

// Lists alive now: the client data the host's procedures may act on.
void Register(const void* list);
void Unregister(const void* list);
bool IsLive(const void* list);

// The plug-in's string of that name as a new host text.
CHxText Str(const char* key);
// Puts the UTF-8 text into the host text a cell procedure is given.
void FillCell(TarvText cell, const std::string& utf8);
// Runs body under the host's busy cursor.
void Busy(const std::function<void()>& body);
// The note of that key as a page of the details pane.
std::string NotePage(const char* key);

// Host procedures over a list of class T (the client data): buttons and menu items run an
// operation (reported when it throws), state queries answer false when they throw.
template <class T, void (T::*Op)()> void Execute(TarvToolButton, void* client) {
    Reported(__LINE__, [&] {
        if (IsLive(client)) (static_cast<T*>(client)->*Op)();
    });
}
template <class T, bool (T::*Op)()> TarvBool32 Enabled(TarvToolButton, void* client) {
    bool on = false;
    Quietly([&] { on = IsLive(client) && (static_cast<T*>(client)->*Op)(); });
    return on ? 1 : 0;
}
template <class T, void (T::*Op)()> void ItemExecute(TarvToolMenuItem, void* client) {
    Reported(__LINE__, [&] {
        if (IsLive(client)) (static_cast<T*>(client)->*Op)();
    });
}
template <class T, bool (T::*Op)()> TarvBool32 ItemState(TarvToolMenuItem, void* client) {
    bool on = false;
    Quietly([&] { on = IsLive(client) && (static_cast<T*>(client)->*Op)(); });
    return on ? 1 : 0;
}
// Does nothing: the button opens its menu.
inline void OpensMenu(TarvToolButton, void*) {}

struct ButtonSpec {
    const char* name;
    const char* label;
    const char* icon; // null: none
};

// A button of a kind's tool bar with its procedures.
struct ButtonDef {
    ButtonSpec spec;
    TarvToolButtonExecuteProc execute;
    TarvToolButtonEnabledProc enabled;
};

class ListFrame {
public:
    ListFrame(CWyBaseView& listPane, CWyBaseView& detailsPane, const char* toolBarName);
    ~ListFrame();
    ListFrame(const ListFrame&) = delete;
    ListFrame& operator=(const ListFrame&) = delete;

    TarvToolBar Bar() const;
    // Finds or makes the bar's button and binds it to client.
    TarvToolButton Bind(const ButtonSpec& spec, TarvToolButtonExecuteProc execute,
                        TarvToolButtonEnabledProc enabled, void* client) const;
    // Binds every button of the kind, in order, to client.
    template <size_t N> void BindAll(const std::array<ButtonDef, N>& buttons, void* client) const {
        for (const ButtonDef& b : buttons)
            Bind(b.spec, b.execute, b.enabled, client);
    }
    // The selected rows, first row first.
    std::vector<TarvListRow> Selection();
    int32_t SelectionCount() { return static_cast<int32_t>(Selection().size()); }
    TarvListRow FirstSelected();
    // Appends a row, selected when nothing is.
    TarvListRow AppendRow();
    // The note page, made and filled on first use, then shown.
    void ShowNote(const std::string& page);
    // The details view with this page, shown.
    void ShowPage(const std::string& page);
    void ShowContainer();
    void RedrawBar() const;

    CWyBaseView detailsParent;
    CWyTableContainerView container;
    CWyToolBarView toolBarView;
    CWyListBoxView list;
    CWyHTMLView details;

private:
    const char* barName_;
    bool noteSet_ = false;
};

} // namespace QvkHandler::lists
