// The layout check: the geometry of a dialog's items, or of a window's views, as the host lays
// them out, judged as a person reading the window would.  Each fault is one line naming the
// rule it breaks and the items:
//
// - "overlap": two shown items share pixels, and neither is a group that holds the other;
// - "outside": a shown item reaches past its window, or past the group that holds it, or a
//   pane (a tab group, a cluster) runs to the window's edge, where its frame is not seen;
// - "text": a text does not fit its item at the item's font (texts that wrap must fit their
//   height once wrapped; one-line texts their width);
// - "column": a list's column is narrower than its header, or the columns run past the list
//   (judged at the widths the list shows them, ShownColumnWidths: columns that take more than
//   the list give up width, the last resizable one first, down to their minimum);
// - "fill": a splitter, a pane of a splitter or a window's content leaves part of its window
//   unused (a window that can be resized is filled by its panes);
// - "label": a tree's label runs past the tree;
// - "empty": a hidden item keeps its room: the band it spans across its group stays empty, for
//   more than a line and its spacing, down to what follows it (the toolkit's fitting gives the room up: what lies below moves up,
//   groups and the window shrink);
// - "size": the window's size changed when another tab was chosen (the check keeps, with the
//   dialog, the size and the tabs it saw last);
// - "placeholder": a sentence shows "Not available" in place of a value while a field of the
//   same window shows data;
// - "pane": a button lies inside a tab group or a cluster that does not hold it;
// - "joined": a text runs two sentences together without a space ("self-signed.Problems").
//
// Groups that only arrange items ("Rtk Item Group Type", gaps) are not shown to the user, and
// the toolkit's text fitting moves items across them (it moves items that have an ID, never
// their arranging groups): items are judged against the nearest group the user sees (a
// cluster, a tab, the window).
#pragma once
#include "ui/suites/Model.h"

#include <TarvViewsHFT.h>

#include <string>
#include <vector>

namespace tarv::host::ui {

std::vector<std::string> CheckDialogLayout(Dialog& d);

// The host checks every dialog and window of views the scripted user meets, when it opens and
// after each action, and reports each fault as a failure of the run.  On when the environment
// gives TARVIX_LAYOUT_CHECK a non-empty value, or once turned on here.
void SetLayoutCheck(bool on);
bool LayoutCheckOn();

} // namespace tarv::host::ui

namespace tarv::host::ui::views {

// The views under root, laid out in root's frame (its natural size when the frame is empty).
std::vector<std::string> CheckLayout(TarvView root);

} // namespace tarv::host::ui::views
