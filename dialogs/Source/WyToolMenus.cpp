/*
 * Looks up tool menus and their items by name in the host and creates those that are missing, so a
 * repeated call reuses the first result.
 */
#include "WyToolMenus.h"

#include "WyViewTables.h"

#include <HostAccess.h>

namespace WyToolMenu {
namespace {

namespace M = TarvViewToolMenus;

template <class F> F Menu(unsigned n) {
    return HostEntry<F>(gTarvViewHFT, n);
}

using wyviews::CallbackOf;

} // namespace

// The title counts only for a new menu; one found by name keeps its own.
TarvToolMenu ByName(const char* name, const char* title) {
    if (TarvToolMenu menu = Menu<M::MenuByNameProc>(M::kMenuByName)(name)) return menu;
    return Menu<M::NewMenuProc>(M::kNewMenu)(name, title);
}

// The menu is set on every call, so a button that already existed gets it too.
TarvToolButton EnsureFlyout(TarvToolBar bar, const char* name, TarvText label,
                            const char* iconName, TarvToolMenu menu) {
    const TarvToolButton button = WyToolBar::EnsureButton(bar, name, label, iconName);
    Menu<M::SetFlyoutMenuProc>(M::kSetFlyoutMenu)(button, menu);
    return button;
}

// A new item goes to the end; an existing one keeps its label and place.
TarvToolMenuItem EnsureItem(TarvToolMenu menu, const char* name, TarvText label) {
    if (TarvToolMenuItem item = Menu<M::ItemByNameProc>(M::kItemByName)(menu, name)) return item;
    return Menu<M::AppendItemProc>(M::kAppendItem)(menu, name, label, M::kAtEnd);
}

// Both procedures receive the same client pointer.
void SetItemProcs(TarvToolMenuItem item, TarvToolMenuItemExecuteProc execute,
                  TarvToolMenuItemMarkedProc marked, void* client) {
    Menu<M::SetItemProcProc>(M::kSetItemExecute)(
        item, CallbackOf(reinterpret_cast<TarvProc>(execute)), client);
    Menu<M::SetItemProcProc>(M::kSetItemMarked)(
        item, CallbackOf(reinterpret_cast<TarvProc>(marked)), client);
}

} // namespace WyToolMenu
