// What the consoles' windows share: string texts by name, and the row of the Close button.
#pragma once
#include "CWyTreeView.h"
#include "CWyViewClasses.h"

#include <CHxText.h>
#include <TarvViewsHFT.h>

namespace consoles {

constexpr int32_t kClose = TarvFourCC("clse");

// The plug-in's string of that name (empty when there is none).
CHxText StringNamed(const char* name);
// A one-column row with margins of 20 inside table holding the Close button ("clse") titled
// "IDS_BUTTON_Close" without its "&" marks.
void AddCloseRow(TarvView table);
// The tree in the splitter's side pane, at the right when right to left.
void PlaceTree(CWySplitterView& splitter, CWyTreeViewClass& tree, bool rtl);
// The tree's client data, label and chosen procedures, then entry 91 with 0.
void InstallTreeProcs(CWyTreeViewClass& tree, void* client, TarvTreeLabelProc label,
                      TarvTreeChosenProc chosen);
// The top pane in the upper content pane and the bottom pane inside a scroll view in the
// lower one (spacing 3 and 3 each), with the summary view in the bottom pane when one is
// given; both panes shown.
void PlaceContentPanes(CWySplitterView& splitter, CWyFlipContainerView& top,
                       CWyFlipContainerView& bottom, bool rtl, CWyHTMLView* summary = nullptr);

} // namespace consoles
