// The tool-bar view wrapper and the viewer's tool bars.
#include "CWyViews.h"
#include "WyViewTables.h"

#include <HostAccess.h>
#include <TarvUiViewer.h>

#include <map>

using namespace wyviews;
namespace T = TarvViewTools;

TarvViewProcs CWyToolBarView::toolBarProcs() {
    return Fetch(Slots().toolBar, TarvViewUI::kToolBarViewProcs);
}

CWyToolBarView::CWyToolBarView() {
    toolBarProcs();
}
CWyToolBarView::CWyToolBarView(TarvView view) : CWyBaseView(view) {
    toolBarProcs();
}
CWyToolBarView::~CWyToolBarView() = default;

TarvView CWyToolBarView::create(TarvView parent, TarvToolBar bar, int32_t a, int32_t b,
                                int32_t c, int32_t d) {
    auto proc = EntryOf<TarvViewToolBar::CreateProc>(toolBarProcs(), TarvViewToolBar::kCreate);
    return proc ? proc(parent, bar, a, b, c, d) : nullptr;
}

int32_t CWyToolBarView::word(unsigned entry, int32_t value) {
    return Word(Slots().toolBar, getHandle(), entry, value);
}

int32_t CWyToolBarView::toolBarProc0(int32_t v) {
    return word(0, v);
}
int32_t CWyToolBarView::toolBarProc2(int32_t v) {
    return word(2, v);
}
int32_t CWyToolBarView::toolBarProc3(int32_t v) {
    return word(3, v);
}
int32_t CWyToolBarView::toolBarProc4(int32_t v) {
    return word(4, v);
}
int32_t CWyToolBarView::toolBarProc5(int32_t v) {
    return word(5, v);
}
int32_t CWyToolBarView::toolBarProc6(int32_t v) {
    return word(6, v);
}
int32_t CWyToolBarView::toolBarProc7(int32_t v) {
    return word(7, v);
}

namespace WyToolBar {
namespace {

template <class F> F Tool(unsigned n) {
    return HostEntry<F>(gTarvViewHFT, n);
}

} // namespace

// One host callback per procedure, made on first use and kept: the buttons of a kind are
// rebound to the same static procedures again and again.
TarvCallback CallbackOf(TarvProc proc) {
    if (!proc) return nullptr;
    static std::map<TarvProc, TarvCallback> made;
    auto& cb = made[proc];
    if (!cb) cb = HostCallback(proc);
    return cb;
}

TarvToolBar ByName(const char* name) {
    if (TarvToolBar bar = Tool<T::ToolBarByNameProc>(T::kToolBarByName)(name)) return bar;
    return Tool<T::NewToolBarProc>(T::kNewToolBar)(name);
}

TarvToolButton FindButton(TarvToolBar bar, const char* name) {
    return Tool<T::ButtonByNameProc>(T::kButtonByName)(bar, name);
}

TarvToolButton EnsureButton(TarvToolBar bar, const char* name, TarvText label,
                            const char* iconName, bool* created) {
    TarvToolButton button = FindButton(bar, name);
    if (created) *created = !button;
    if (button) return button;
    button = Tool<T::NewButtonProc>(T::kNewButton)(name, 0, 1, 0);
    if (label) SetLabel(button, label);
    if (iconName) {
        TarvRtkIcon icon = HostEntry<TarvUiUserInterface::IconByNameProc>(
            gTarvViewUserInterfaceHFT, TarvUiUserInterface::kIconByName)(iconName);
        Tool<T::SetButtonIconProc>(T::kSetButtonIcon)(button, icon);
    }
    Tool<T::AddButtonProc>(T::kAddButton)(bar, button, 0, 0);
    return button;
}

void SetProcs(TarvToolButton button, TarvToolButtonExecuteProc execute,
              TarvToolButtonEnabledProc enabled, void* client) {
    Tool<T::SetProcProc>(T::kSetExecuteProc)(
        button, CallbackOf(reinterpret_cast<TarvProc>(execute)), client);
    Tool<T::SetProcProc>(T::kSetEnabledProc)(
        button, CallbackOf(reinterpret_cast<TarvProc>(enabled)), client);
}

void SetMarkedProc(TarvToolButton button, TarvToolButtonMarkedProc marked, void* client) {
    Tool<T::SetProcProc>(T::kSetMarkedProc)(
        button, CallbackOf(reinterpret_cast<TarvProc>(marked)), client);
}

void SetLabel(TarvToolButton button, TarvText label) {
    Tool<T::SetButtonLabelProc>(T::kSetButtonLabel)(button, label, T::kLabelWidth);
}

void Redraw(TarvToolBar bar) {
    Tool<T::RedrawToolBarProc>(T::kRedrawToolBar)(bar);
}

} // namespace WyToolBar
