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
