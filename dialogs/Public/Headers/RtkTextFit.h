// Re-laying out a dialog when a text item grows or shrinks to fit its text: the items below
// it move by the change (except those named), and the dialog may grow or shrink with them.
#pragma once
#include <TarvDialogRtk.h>
#include <TarvTextHFT.h>

#include <vector>

// Gives the item the height its text needs at its current width.
void FitRtkItemHeightToText(TarvRtkItem item, TarvText text);
// Sets the item's text and fits it; an empty text hides the item and closes its gap.  Items
// whose IDs are in excluded do not move; a shrink happens only with allowShrink; the dialog's
// bottom follows with growDialog.
void SetRtkItemTextAndFit(TarvRtkItem item, TarvText text, const std::vector<int32_t>& excluded,
                          bool allowShrink, bool growDialog);
// Hides the items and gives up the band they span: what lies below moves up to the band's top
// (a group that holds the band keeps its margin), the dialog's bottom too with growDialog.
// Returns the room given up, for ShowRtkItemsAndFit.
int32_t HideRtkItemsAndFit(const std::vector<TarvRtkItem>& items,
                           const std::vector<int32_t>& excluded, bool growDialog);
// Shows the items again and takes back the room their hiding gave up (in a dialog that was not
// converted, items that moved into the band's bounds stay there).
void ShowRtkItemsAndFit(const std::vector<TarvRtkItem>& items, int32_t room,
                        const std::vector<int32_t>& excluded, bool growDialog);
