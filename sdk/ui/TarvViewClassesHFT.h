// The viewer's further view classes ("TarvViewUserInterface" entries 165, 190, 191, 209, 210,
// 212, 271 and 541, TarvViewsHFT.h): flip containers, splitters and scroll views, which hold
// other views; trees; push buttons, static icons and static texts, which call the plug-in back;
// and gaps, which keep space free.  The rules of TarvViewsHFT.h hold: element N of a class
// table is entry N, a creation entry makes the view inside its parent (a container of any kind,
// a splitter or a scroll view), releasing a view releases its children first with their
// notifications, and unknown handles raise kTarvViewsErrParameter.  Entries not listed are word
// operations (TarvViewShape::WordProc): the host keeps the value and answers the former one.
#pragma once
#include "TarvViewsHFT.h"

extern "C" {
// Tree callbacks, installed with tree entries 34 and 42; client is the word of entry 88.
// The node's label: a host text that becomes the host's (it destroys it after reading), or null
// for none.
typedef TarvText (*TarvTreeLabelProc)(int32_t node, void* client);
// The user chose the node (or the plug-in selected it through entry 26).
typedef void (*TarvTreeChosenProc)(int32_t node, void* client);

// What a push button, static icon or static text calls: (the view, the client data installed
// with it, the event: 0 for a press or a click); the answer goes back to the host.
typedef int32_t (*TarvViewControlProc)(TarvView view, void* client, int32_t event);
} // extern "C"

// Flip container procedures: a container (the container table applies) that shows one child at
// a time.  A child made visible (base entry 3 with 1, or "TarvViewUserInterface" 521) hides its
// siblings, and so does a child just created in it.
namespace TarvViewFlip {
enum Entry : unsigned {
    kShowChild = 0, // (flip, position) -> the position shown before, -1 for none: shows the child
                    // at position, none when there is no child there
    kCreate = 1,    // (parent, word) -> new flip container inside the parent
    kCount = 2,
};
using CreateProc = TarvView (*)(TarvView parent, int32_t a);
} // namespace TarvViewFlip

// Splitter procedures: three panes, each showing one child of the splitter - the side pane
// (at the left, or at the right when it was set through its right-to-left entry) and the upper
// and lower content panes - and two bars: the vertical bar between side and content, measured
// from the splitter's left edge, and the horizontal bar between the content panes, measured
// from the top.  Both bars start at 170.  Entries 0, 1 and 8 are word operations.
namespace TarvViewSplitter {
enum Entry : unsigned {
    kSetSide = 2,           // (splitter, child) -> 0: the side pane, at the left
    kSetSideRTL = 3,        // (splitter, child) -> 0: the side pane, at the right
    kSetUpperRTL = 4,       // (splitter, child) -> 0: the upper content pane (right to left)
    kSetUpper = 5,          // (splitter, child) -> 0: the upper content pane
    kSetLowerRTL = 6,       // (splitter, child) -> 0: the lower content pane (right to left)
    kSetLower = 7,          // (splitter, child) -> 0: the lower content pane
    kSetVerticalBar = 9,    // (splitter, position) -> the former position
    kSetHorizontalBar = 10, // (splitter, position) -> the former position
    kCreate = 11,           // (parent, word) -> new splitter inside the parent
    kVerticalBar = 12,      // (splitter, 0) -> the vertical bar's position
    kHorizontalBar = 13,    // (splitter, 0) -> the horizontal bar's position
    kCount = 14,
};
using SetPaneProc = int32_t (*)(TarvView splitter, TarvView child);
using CreateProc = TarvView (*)(TarvView parent, int32_t a);
} // namespace TarvViewSplitter

// Scroll view procedures: a view that shows one of its children, its content, scrolled.
// Entries 0 and 1 are word operations.
namespace TarvViewScroll {
enum Entry : unsigned {
    kSetContent = 2, // (scroll, child) -> 0
    kCreate = 3,     // (parent, word) -> new scroll view inside the parent
    kCount = 4,
};
using SetContentProc = int32_t (*)(TarvView scroll, TarvView child);
using CreateProc = TarvView (*)(TarvView parent, int32_t a);
} // namespace TarvViewScroll

// Tree procedures.  Nodes are numbers given out from 1 in the order they are made, 0 standing
// for none; node 1 is the tree's root, made with the tree and never shown: the nodes under it
// are the top level.  A node other than the root starts collapsed and unselected.
namespace TarvViewTree {
enum Entry : unsigned {
    kRoot = 0,            // (tree, 0) -> the root node
    kInsertChild = 8,     // (tree, 1, parent node) -> a new last child of the parent
    kRelative = 10,       // (tree, relation, node) -> its first child (relation 0), next sibling
                          // (1) or parent (2); 0 when it has none
    kSelected = 16,       // (tree) -> the first selected node, 0 when none is
    kSelectedCount = 17,  // (tree) -> the number of selected nodes
    kDelete = 22,         // (tree, node) -> 0: removes the node (not the root) and what it holds
    kExpand = 23,         // (tree, node, 1 expand or 0 collapse, 0) -> 0
    kSelect = 26,         // (tree, node, 1 select or 0 deselect) -> 0: a node that becomes
                          // selected is told to the chosen procedure
    kClearSelection = 33, // (tree, node) -> 0: deselects the node and every node under it
    kSetLabelProc = 34,   // (tree, TarvTreeLabelProc) -> 0
    kSetChosenProc = 42,  // (tree, TarvTreeChosenProc) -> 0
    kSetClient = 88,      // (tree, client data of both procedures) -> 0
    kCreate = 99,         // (parent, word, word) -> new tree inside the parent
    kIsExpanded = 101,    // (tree, node) -> 1 when expanded
    kCount = 115,
};
using RootProc = int32_t (*)(TarvView tree, int32_t value);
using InsertChildProc = int32_t (*)(TarvView tree, int32_t where, int32_t parent);
using RelativeProc = int32_t (*)(TarvView tree, int32_t relation, int32_t node);
using SelectedProc = int32_t (*)(TarvView tree);           // entries 16 and 17
using NodeProc = int32_t (*)(TarvView tree, int32_t node); // entries 22, 33 and 101
using ExpandProc = int32_t (*)(TarvView tree, int32_t node, int32_t expand, int32_t reserved);
using SelectProc = int32_t (*)(TarvView tree, int32_t node, int32_t select);
using SetLabelProcProc = int32_t (*)(TarvView tree, TarvTreeLabelProc proc);
using SetChosenProcProc = int32_t (*)(TarvView tree, TarvTreeChosenProc proc);
using SetClientProc = int32_t (*)(TarvView tree, void* client);
using CreateProc = TarvView (*)(TarvView parent, int32_t a, int32_t b);
} // namespace TarvViewTree

// Push button procedures.  Pressing the button calls its procedure (event 0).
namespace TarvViewPushButton {
enum Entry : unsigned {
    kSetTitle = 0,  // (button, text) -> 0: the title, copied
    kSetProc = 2,   // (button, TarvViewControlProc) -> 0
    kSetClient = 3, // (button, client data) -> 0
    kCreate = 4,    // (parent, four-character command code) -> new push button
    kCount = 5,
};
using CreateProc = TarvView (*)(TarvView parent, int32_t command);
} // namespace TarvViewPushButton

// Static icon and static text procedures: each has three procedure slots, k = 1 to 3, set
// through the entries below (procedure, then client data); clicking the view calls slot 1
// (event 0).
namespace TarvViewStaticIcon {
enum Entry : unsigned {
    kSetIcon = 0, // (view, icon from IconByName or null) -> 0: the icon shown
    kSetProc1 = 4,
    kSetClient1 = 5,
    kSetProc2 = 8,
    kSetClient2 = 9,
    kSetProc3 = 12,
    kSetClient3 = 13,
    kCreate = 17, // (parent, word) -> new static icon
    kCount = 18,
};
using SetIconProc = int32_t (*)(TarvView view, TarvRtkIcon icon);
using CreateProc = TarvView (*)(TarvView parent, int32_t a);
} // namespace TarvViewStaticIcon

namespace TarvViewStaticText {
enum Entry : unsigned {
    kSetText = 0, // (view, text) -> 0: the text shown, copied
    kSetProc1 = 3,
    kSetClient1 = 4,
    kSetProc2 = 7,
    kSetClient2 = 8,
    kSetProc3 = 11,
    kSetClient3 = 12,
    kCreate = 16, // (parent, word) -> new static text
    kCount = 18,
};
using CreateProc = TarvView (*)(TarvView parent, int32_t a);
} // namespace TarvViewStaticText

// Shapes of the control entries above.
namespace TarvViewControl {
using SetTextProc = int32_t (*)(TarvView view, TarvText text);
using SetProcProc = int32_t (*)(TarvView view, TarvViewControlProc proc);
using SetClientProc = int32_t (*)(TarvView view, void* client);
} // namespace TarvViewControl

// Gap procedures: a view that keeps space free, entry 1 wide and entry 2 high (pixels; less
// than 0 counts as 0).  Entries 1 to 10 are word operations.
namespace TarvViewGap {
enum Entry : unsigned {
    kCreate = 0, // (parent, word) -> new gap
    kWidth = 1,
    kHeight = 2,
    kCount = 11,
};
using CreateProc = TarvView (*)(TarvView parent, int32_t a);
} // namespace TarvViewGap
