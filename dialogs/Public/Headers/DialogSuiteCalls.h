// One free function per entry of the dialog manager's and the second toolkit's suites that the
// toolkit's text fitting and the signing and security dialogs call.  Each takes the address of the word holding the host handle
// (or the second-toolkit wrapper holding it), calls its one entry with the remaining arguments
// unchanged and answers the entry's result; none checks, keeps or catches anything.
#pragma once
#include "NukItems.h"
#include "NukListViews.h"
#include "RtkDialog.h"

#include <TarvDialogNuk.h>
#include <TarvDialogRtk.h>
#include <TarvTextHFT.h>

#include <cstdint>

// "Rtk Dialog Suite".
TarvRtkWindow RtkDialogCall28(const TarvRtkDialog* dialog); // the dialog's window
void RtkDialogCall38(const TarvRtkDialog* dialog, TarvRtkRect* rect); // (0, 0, height, width)
void RtkDialogCall42(const TarvRtkDialog* dialog, int32_t width, int32_t height);

// "Rtk Item Suite".
TarvRtkDialog RtkItemCall23(const TarvRtkItem* item);
void RtkItemSuite_Entry33_2(const TarvRtkItem* item, bool show);
void RtkItemSuite_Entry33(const TarvRtkItem* item); // hides
void RtkItemSuite_Entry35(const TarvRtkItem* item, bool enable);
void RtkItemSuite_Entry35_2(const TarvRtkItem* item); // disables
void RtkItemSuite_Entry37(const TarvRtkItem* item, bool active);
void RtkItemSuite_Entry44(const TarvRtkItem* item, TarvRtkRect* rect);
void RtkItemCall46(const TarvRtkItem* item, int32_t horizontal, int32_t vertical);
void RtkItemCall52(const TarvRtkItem* item); // marks the item for redrawing
void RtkItemCall81(const TarvRtkItem* item, int32_t maximumLength);
void RtkItemSuite_Entry92(const TarvRtkItem* item, bool on);
bool RtkItemSuite_Entry93(const TarvRtkItem* item);
void RtkItemCall155(const TarvRtkItem* item, int32_t mark); // 1 marks the item, 0 clears it

// "Rtk List Suite" and "Rtk Hierarchy List Suite".
TarvRtkItem RtkListCall2(const TarvRtkList* list);
// A new entry at index (0 the first row, -1 the end).
TarvRtkListEntry RtkHierarchyListCall38(const TarvRtkHierList* list, int32_t index);
void RtkHierarchyListCall39(const TarvRtkHierList* list, int32_t index);
int32_t RtkHierarchyListCall50(const TarvRtkHierList* list);

// Second toolkit.  The property key is one the item wrapper got from the "Nuk Item Suite".
int32_t NukVisualObjectSuite_Entry5(const CNukItem& item, TarvNukProperty key, TarvRtkRect* rect);
void NukItemCall19(const CNukItem& item, bool show);
// Adds a column titled with a host text; its identifier comes back through column.
void NukMultiColumnListViewCall5(const CNukMultiColumnListView& list, int32_t position,
                                 TarvText title, int32_t firstOption, int32_t width,
                                 int32_t maximumWidth, int32_t minimumWidth, int32_t secondOption,
                                 uint32_t* column);
// Sets one cell's text from a copy of a host text; 0 without calling anything when no copy can
// be made.
int32_t NukMultiColumnListViewCall12(const CNukMultiColumnListView& list, uint32_t column,
                                     uint32_t row, TarvText text);

// Stores the dialog object's host dialog handle into a holder for the wrappers above.
void CopyRtkDialogHandle(const BaseRtkDialog& dialog, TarvRtkDialog* holder);

// The search of the nearest item top below a line: a running minimum and the floor.
struct RtkItemTopSearch {
    int16_t minimum;
    int16_t floor;
};
// One step: an item whose top lies strictly between the floor and the minimum becomes the new
// minimum; an empty handle changes nothing.
void UpdateNextRtkItemTop(RtkItemTopSearch& search, TarvRtkItem item);

// "Rtk Item Suite" 42 (the item's bounds in its own coordinates) and 54 (redraw), "Rtk Drawer
// Suite" 17 (the drawer's fill mode).
void RtkItemCall42(const TarvRtkItem* item, TarvRtkRect* rect);
void RtkItemCall54(const TarvRtkItem* item);
void RtkDrawerCall17(const TarvRtkDrawer* drawer, int32_t value);
