// Item utilities every dialog uses: texts, visibility, bounds, second-toolkit counterparts.
// Each does nothing when its handle is null.
#pragma once
#include "ToolkitSuites.h"

#include <TarvDialogNuk.h>
#include <TarvDialogRtk.h>
#include <TarvTextHFT.h>

#include <string>

// The plug-in's reference ("TarvViewQuenbry" entry 2), passed when dialogs are made.
TarvPluginRef DialogPluginRef();
// The dialog's item with an ID, or null.
TarvRtkItem RtkItemByID(TarvRtkDialog dialog, int32_t id);
void SetRtkItemText(TarvRtkItem item, TarvText text);
void SetRtkItemUnits(TarvRtkItem item, const std::u16string& text);
// The text of string id (the plug-in's string table) set on the item.
void SetRtkItemTextFromResource(TarvRtkItem item, int32_t stringID);
std::u16string GetRtkItemUnits(TarvRtkItem item);
// A text read as the toolkits hand them out: its length in units, then the units into a buffer.
template <class H, class LengthF, class GetF>
std::u16string ReadRtkUnits(H handle, LengthF length, GetF get) {
    if (!handle) return {};
    int32_t n = length(handle);
    if (n <= 0) return {};
    std::u16string buf(static_cast<size_t>(n) + 2, u'\0');
    get(handle, reinterpret_cast<uint16_t*>(buf.data()), n + 2);
    buf.resize(static_cast<size_t>(n));
    return buf;
}
void SetRtkDialogText(TarvRtkDialog dialog, TarvText text);
// The dialog's title from string id of the plug-in's string table.
void SetRtkDialogTextFromResource(TarvRtkDialog dialog, int32_t stringID);
// A list entry's and a hierarchical list entry's text (empty for null).
void SetRtkEntryText(TarvRtkEntry entry, TarvText text);
void SetRtkListEntryText(TarvRtkListEntry entry, TarvText text);
// Replaces text by the item's or entry's text; New... answer a new host text the caller owns.
void GetRtkItemText(TarvRtkItem item, TarvText text);
TarvText NewTextFromRtkItem(TarvRtkItem item);
void GetRtkEntryText(TarvRtkEntry entry, TarvText text);
TarvText NewTextFromRtkEntry(TarvRtkEntry entry);
// The selected entry's text; without one, a text-edit popup's typed text, and for the other
// kinds text stays as it was.
void GetSelectedRtkItemText(TarvRtkItem item, TarvText text);
// The top of the item's second-toolkit tree (the item itself when it has no parent).
TarvNukItem GetRootNukItem(TarvNukItem item);
void ShowRtkItem(TarvRtkItem item, bool show);
void EnableRtkItem(TarvRtkItem item, bool enable);
TarvRtkRect GetRtkItemBounds(TarvRtkItem item);
void SetRtkItemBounds(TarvRtkItem item, const TarvRtkRect& r);
// The second-toolkit counterpart of an item (null in a dialog that was not converted).
TarvNukItem NukItemOfRtk(TarvRtkItem item);
// "Rtk Drawer Suite" 26 (fills the rectangle in the drawer's fill mode) and 48 (draws the text
// on one line from the box's top left corner) on a held drawer.
void RtkDrawerCall26(const TarvRtkDrawer* drawer, const TarvRtkRect* rect);
void RtkDrawerCall48(const TarvRtkDrawer* drawer, const TarvRtkRect* box, const uint16_t* text);
// The UTF-16 of a host text (empty for null).
std::u16string UnitsOfText(TarvText text);
std::u16string UnitsOfString(int32_t stringID);
