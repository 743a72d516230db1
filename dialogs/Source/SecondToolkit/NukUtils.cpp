/*
 * Wraps the host's item, tab, window and event suites in free functions that take and return plain
 * handles. Calls that concern a title or rectangle first turn the item into its visual object and
 * then name a property from the list held by CNukVisualObject. Calls that start from a dialog go
 * through the conversion suite to reach the window behind it. A null item or dialog is answered
 * with null, zero, false or no action, so results can be passed from one function to the next.
 */
#include "NukUtils.h"

#include "NukItems.h"
#include "RtkUtils.h"

#include <TarvResourceHFT.h>

namespace {

// The shared identifiers, asked of the host once.
TarvNukProperty TitleProperty() {
    // The property identifiers must have been requested before the array is read, so this call has
    // to stay first.
    CNukVisualObject::ensureProperties();
    return CNukVisualObject::properties()[0];
}

// Selects one of two rectangle properties: 0 gives index 1, and any other value gives index 2.
// Index 0 is the title.
TarvNukProperty RectProperty(int which) {
    CNukVisualObject::ensureProperties();
    return CNukVisualObject::properties()[which == 0 ? 1 : 2];
}

} // namespace

TarvNukVisualObject NukVisualOf(TarvNukItem item) {
    TarvNukVisualObject v = nullptr;
    if (item)
        NukItemSuiteEntry<TarvNukItemSuite::GetVisualObjectProc>(
            TarvNukItemSuite::kGetVisualObject)(item, &v);
    return v;
}

void NukSetTitle(TarvNukItem item, const std::u16string& title) {
    if (TarvNukVisualObject v = NukVisualOf(item))
        SuiteEntry<TarvNukVisualObjectSuite::SetTitleProc>(GetNukVisualObjectSuite(),
                                                           TarvNukVisualObjectSuite::kSetTitle)(
            v, TitleProperty(), reinterpret_cast<const uint16_t*>(title.c_str()));
}

TarvNukTabGroup NukTabGroupOf(TarvNukItem item) {
    TarvNukTabGroup g = nullptr;
    if (item)
        SuiteEntry<TarvNukTabGroupSuite::TabGroupOfProc>(
            GetNukTabGroupSuite(), TarvNukTabGroupSuite::kTabGroupOf)(item, &g);
    return g;
}

// A nonzero status from the host counts as failure and gives null, whatever was written to t.
TarvNukTab NukNewTab(TarvNukTabGroup group) {
    TarvNukTab t = nullptr;
    if (group && SuiteEntry<TarvNukTabSuite::CreateProc>(GetNukTabSuite(),
                                                         TarvNukTabSuite::kCreate)(group, &t))
        return nullptr;
    return t;
}

// Takes two steps, with the inner call running first: the tab gives its pane, and the pane gives
// the item that content can be loaded into.
TarvNukItem NukTabItem(TarvNukTab tab) {
    if (!tab) return nullptr;
    return SuiteEntry<TarvNukPaneSuite::GetItemProc>(GetNukPaneSuite(), TarvNukPaneSuite::kGetItem)(
        SuiteEntry<TarvNukTabSuite::GetPaneProc>(GetNukTabSuite(), TarvNukTabSuite::kGetPane)(tab));
}

// The conversion suite is tested along with the dialog, so null also means that the suite could
// not be had.
TarvNukWindow NukWindowOf(TarvRtkDialog dialog) {
    TarvSuite conv = GetRtkNukConversionSuite();
    if (!dialog || !conv) return nullptr;
    // The conversion suite's header names the window type inside its own namespace.
    return reinterpret_cast<TarvNukWindow>(SuiteEntry<TarvRtkConversionSuite::GetNukWindowProc>(
        conv, TarvRtkConversionSuite::kGetNukWindow)(dialog));
}

TarvRtkItem RtkItemInNukWindow(TarvNukWindow window, int32_t itemID) {
    TarvSuite conv = GetRtkNukConversionSuite();
    if (!window || !conv) return nullptr;
    return SuiteEntry<TarvRtkConversionSuite::ItemInWindowProc>(
        conv, TarvRtkConversionSuite::kItemInWindow)(reinterpret_cast<TarvNukWindowRec*>(window),
                                                     itemID);
}

// True only if the host reports status 0. The test on w covers a null dialog and an absent
// conversion suite too, as NukWindowOf returns null for both.
bool NukLoadInto(TarvRtkDialog dialog, TarvNukItem pane, const char* typeName, int32_t id) {
    TarvNukWindow w = NukWindowOf(dialog);
    TarvSuite ws = GetNukWindowSuite();
    if (!w || !ws || !pane) return false;
    TarvPluginRef ref = DialogPluginRef();
    return SuiteEntry<TarvNukWindowSuite::LoadResourceProc>(ws, TarvNukWindowSuite::kLoadResource)(
               w, ref, pane, typeName, id, 0) == 0;
}

void NukRelayout(TarvRtkDialog dialog) {
    if (TarvNukWindow w = NukWindowOf(dialog))
        SuiteEntry<TarvNukWindowSuite::RedrawProc>(GetNukWindowSuite(),
                                                   TarvNukWindowSuite::kRedraw)(w);
}

// Returns 0 when there is no item. NukRemoveHandler treats 0 as nothing registered, so the result
// can be stored and handed back without a check.
TarvNukRegistration NukAddHandler(TarvNukItem item, int32_t kind, TarvNukEventProc proc,
                                  void* data) {
    TarvNukRegistration reg = 0;
    if (item)
        NukItemSuiteEntry<TarvNukItemSuite::AddHandlerProc>(TarvNukItemSuite::kAddHandler)(
            item, kind, proc, data, &reg);
    return reg;
}

void NukRemoveHandler(TarvNukItem item, TarvNukRegistration reg) {
    if (item && reg)
        NukItemSuiteEntry<TarvNukItemSuite::RemoveHandlerProc>(TarvNukItemSuite::kRemoveHandler)(
            item, reg);
}

// The client data is read while the event is still open; completing it comes last and only on
// request.
void* NukEventData(TarvNukEvent event, bool complete) {
    void* data = nullptr;
    TarvSuite s = GetNukEventSuite();
    SuiteEntry<TarvNukEventSuite::GetClientDataProc>(s, TarvNukEventSuite::kGetClientData)(event,
                                                                                           &data);
    if (complete)
        SuiteEntry<TarvNukEventSuite::CompleteProc>(s, TarvNukEventSuite::kComplete)(event, 0);
    return data;
}

// Stays all zero when the item has no visual object. The which argument chooses the property as in
// RectProperty, so the same value must be used to read a rectangle and to write it back with
// NukSetRect.
TarvRtkRect NukRect(TarvNukItem item, int which) {
    TarvRtkRect r{0, 0, 0, 0};
    if (TarvNukVisualObject v = NukVisualOf(item))
        SuiteEntry<TarvNukVisualObjectSuite::GetPropertyProc>(
            GetNukVisualObjectSuite(),
            TarvNukVisualObjectSuite::kGetProperty)(v, RectProperty(which), &r);
    return r;
}

void NukSetRect(TarvNukItem item, int which, const TarvRtkRect& r) {
    if (TarvNukVisualObject v = NukVisualOf(item))
        SuiteEntry<TarvNukVisualObjectSuite::SetPropertyProc>(
            GetNukVisualObjectSuite(),
            TarvNukVisualObjectSuite::kSetProperty)(v, RectProperty(which), &r);
}
