// Small helpers over the second toolkit's suites, for dialogs run in converted form.
#pragma once
#include "ToolkitSuites.h"

#include <TarvDialogNuk.h>
#include <TarvDialogRtk.h>

#include <string>

TarvNukVisualObject NukVisualOf(TarvNukItem item);
void NukSetTitle(TarvNukItem item, const std::u16string& title);
TarvNukTabGroup NukTabGroupOf(TarvNukItem item);
// A new last tab of the group (null when the host made none).
TarvNukTab NukNewTab(TarvNukTabGroup group);
// The item of a tab's pane.
TarvNukItem NukTabItem(TarvNukTab tab);
TarvNukWindow NukWindowOf(TarvRtkDialog dialog);
// The dialog-manager item with an ID in a converted window, or null.
TarvRtkItem RtkItemInNukWindow(TarvNukWindow window, int32_t itemID);
// Loads the items of a resource into a pane of the dialog; answers whether it worked.
bool NukLoadInto(TarvRtkDialog dialog, TarvNukItem pane, const char* typeName, int32_t id);
void NukRelayout(TarvRtkDialog dialog);
TarvNukRegistration NukAddHandler(TarvNukItem item, int32_t kind, TarvNukEventProc proc,
                                  void* data);
void NukRemoveHandler(TarvNukItem item, TarvNukRegistration reg);
// The client data of an event; with complete set, the event is answered as handled.
void* NukEventData(TarvNukEvent event, bool complete);
// One of an item's rectangle properties: 0 its frame in its parent, 1 its window bounds.
TarvRtkRect NukRect(TarvNukItem item, int which);
void NukSetRect(TarvNukItem item, int which, const TarvRtkRect& r);
