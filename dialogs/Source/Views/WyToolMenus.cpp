// The drop-down menus of the viewer's tool buttons.
#include "WyToolMenus.h"

#include "CWyViews.h"

#include <HostAccess.h>
#include <TarvUiViewer.h>

namespace WyToolMenu {
namespace {

namespace M = TarvToolMenus;

template <class F> F Menus(unsigned n) {
    return HostEntry<F>(gTarvViewHFT, n);
}

template <class P> TarvCallback Callback(P proc) {
    return WyToolBar::CallbackOf(reinterpret_cast<TarvProc>(proc));
}

} // namespace

TarvToolMenu ByName(const char* name) {
    if (TarvToolMenu menu = Menus<M::MenuByNameProc>(M::kMenuByName)(name)) return menu;
    return Menus<M::NewMenuProc>(M::kNewMenu)(name, gExtensionID);
}

TarvToolMenuItem EnsureItem(TarvToolMenu menu, const char* name, TarvText label,
                            const char* iconName) {
    if (TarvToolMenuItem item = Menus<M::ItemByNameProc>(M::kItemByName)(menu, name)) return item;
    TarvRtkIcon icon = nullptr;
    if (iconName)
        icon = HostEntry<TarvUiUserInterface::IconByNameProc>(gTarvViewUserInterfaceHFT,
                                                              TarvUiUserInterface::kIconByName)(iconName);
    TarvToolMenuItem item = Menus<M::NewItemProc>(M::kNewItem)(name, label, icon);
    Menus<M::AppendItemProc>(M::kAppendItem)(menu, item);
    return item;
}

void SetProcs(TarvToolMenuItem item, TarvToolMenuItemExecuteProc execute,
              TarvToolMenuItemStateProc marked, TarvToolMenuItemStateProc shown,
              TarvToolMenuItemStateProc enabled, void* client) {
    auto set = Menus<M::SetItemProcProc>(M::kSetItemProc);
    set(item, M::kExecute, Callback(execute), client);
    set(item, M::kMarked, Callback(marked), client);
    set(item, M::kShown, Callback(shown), client);
    set(item, M::kEnabled, Callback(enabled), client);
}

void SetButtonMenu(TarvToolButton button, TarvToolMenu menu) {
    Menus<M::SetButtonMenuProc>(M::kSetButtonMenu)(button, menu);
}

TarvToolButton EnsureFlyout(TarvToolBar bar, const char* name, TarvText label,
                            const char* iconName, TarvToolMenu menu) {
    const TarvToolButton button = WyToolBar::EnsureButton(bar, name, label, iconName);
    SetButtonMenu(button, menu);
    return button;
}

} // namespace WyToolMenu
