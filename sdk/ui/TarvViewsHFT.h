// The viewer's views: host view objects known to a plug-in by opaque handles, each class with
// its own procedure table ("TarvViewUserInterface" entries 158 to 542), their release
// notification (487, 488), showing a view, and the viewer's tool bars and tool buttons
// ("TarvView").  The containers, splitters and scroll views hold other views; trees, push
// buttons, static icons and static texts call the plug-in back (TarvViewClassesHFT.h).
//
// A view class's procedure table is an array of procedures whose element N is the class's
// entry N (element 0 is entry 0, unlike a host function table).  Every view belongs to the
// host: a view created with a parent lives in the parent's tree until the host releases it,
// and releasing a view releases its children first.  When a view is released the host calls
// each notification procedure attached to it for selector 1 once, with (null, view, client
// data); the view's handle is dead afterwards.  A procedure may detach itself while it runs.
// Unknown handles given to a view procedure raise kTarvViewsErrParameter.
#pragma once
#include "TarvBase.h"
#include "TarvDialogSuites.h"
#include "TarvTextHFT.h"

constexpr uint32_t kTarvViewsErrParameter = 0x40000011;

extern "C" {
typedef struct TarvViewRec* TarvView;             // a host view
typedef struct TarvListRowRec* TarvListRow;       // a row of a list box
typedef struct TarvListColumnRec* TarvListColumn; // a column of a list box
typedef struct TarvToolBarRec* TarvToolBar;       // a tool bar of the viewer, by name
typedef struct TarvToolButtonRec* TarvToolButton; // a button of a tool bar

// A view's rectangle: four 32-bit values {top, left, bottom, right}.
struct TarvViewRect {
    int32_t top, left, bottom, right;
};

// Release notification: (notification data, view, client data).
typedef void (*TarvViewNotifyProc)(void* data, TarvView view, void* client);

// List-box procedures, installed with list entries 7 to 10.
// Writes the text of the cell (row, column) into text.
typedef void (*TarvListCellTextProc)(TarvView list, TarvListRow row, TarvListColumn column,
                                     TarvText text, void* client);
// The icon of the cell (IconByName, "TarvViewUserInterface" 340), or null for none.
typedef TarvRtkIcon (*TarvListCellIconProc)(TarvView list, TarvListRow row,
                                            TarvListColumn column, void* client);
// The selection changed; row is the first selected row (null when none is selected) and
// count the number of selected rows.
typedef void (*TarvListSelectionProc)(TarvView list, TarvListRow row, int32_t count,
                                      void* client);
// The user double-clicked a row.
typedef void (*TarvListDoubleClickProc)(TarvView list, TarvListRow row, void* client);

// Tool-button procedures (host callbacks, Core entry 8, of these procedures).
typedef void (*TarvToolButtonExecuteProc)(TarvToolButton button, void* client);
// Nonzero when the button may be pressed now.
typedef TarvBool32 (*TarvToolButtonEnabledProc)(TarvToolButton button, void* client);
// Nonzero when the button shows as marked (pressed in, as a check box).
typedef TarvBool32 (*TarvToolButtonMarkedProc)(TarvToolButton button, void* client);
} // extern "C"

// A class procedure table as handed out by the table entries below.
typedef const TarvProc* TarvViewProcs;

// Entry n of a class procedure table as a procedure of type F.
template <class F> inline F TarvViewEntry(TarvViewProcs procs, unsigned n) {
    return reinterpret_cast<F>(procs[n]);
}

// "TarvViewUserInterface".
namespace TarvViewUI {
enum Entry : unsigned {
    kBaseProcs = 158,          // () -> base view procedures (every view)
    kContainerProcs = 159,     // () -> container procedures (containers of every kind)
    kTableProcs = 160,         // () -> table container procedures
    kListBoxProcs = 501,       // () -> list-box procedures
    kHTMLProcs = 504,          // () -> HTML view procedures
    kToolBarViewProcs = 542,   // () -> tool-bar view procedures
    kFlipProcs = 165,          // () -> flip container procedures (TarvViewClassesHFT.h)
    kTreeProcs = 190,          // () -> tree procedures
    kGapProcs = 191,           // () -> gap procedures
    kStaticTextProcs = 209,    // () -> static text procedures
    kPushButtonProcs = 210,    // () -> push button procedures
    kStaticIconProcs = 212,    // () -> static icon procedures
    kScrollProcs = 271,        // () -> scroll view procedures
    kSplitterProcs = 541,      // () -> splitter procedures
    kAttachNotify = 487,       // (view, selector, procedure, client data)
    kDetachNotify = 488,       // (view, selector, procedure, client data): the first match;
                               // nothing for a view that is gone
    kShowView = 521,           // (view): the view and its parents become visible
};
constexpr int32_t kReleaseSelector = 1; // the selector of the release notification
using ProcsProc = TarvViewProcs (*)(void);
using AttachNotifyProc = void (*)(TarvView view, int32_t selector, TarvViewNotifyProc proc,
                                  void* client);
using DetachNotifyProc = void (*)(TarvView view, int32_t selector, TarvViewNotifyProc proc,
                                  void* client);
using ShowViewProc = void (*)(TarvView view);
} // namespace TarvViewUI

// Shapes shared by the class tables.  A word operation takes the view first and one word
// (0 when the caller has none) and answers a word; the host keeps the value of a setting.
namespace TarvViewShape {
using WordProc = int32_t (*)(TarvView view, int32_t value);
using RectProc = void (*)(TarvViewRect* out, TarvView view); // writes the rectangle
} // namespace TarvViewShape

// Base view procedures (every view).  Entries not listed are word operations: 4 to 12,
// 14 to 18, 22 to 24, 28 to 31.  Entry 19 is unused.
namespace TarvViewBase {
enum Entry : unsigned {
    kSetFrame = 0,     // (view, rectangle) -> 0: places the view in its parent
    kBounds = 1,       // rectangle: the frame moved to 0, 0
    kFrame = 2,        // rectangle: the view's place in its parent
    kSetVisible = 3,   // (view, 1 shown or 0 hidden) -> the former value
    kIsVisible = 4,    // (view, 0) -> 1 when shown
    kSetStretch = 13,  // (view, across, down) -> 0: how the view grows with its parent
    kFirstOf = 20,     // (word, view, word): a setting keyed by the first word
    kContent = 21,     // rectangle: the part inside the view's margins
    kWordOf = 25,      // (word, view) -> the setting keyed by the word
    kClearOf = 26,     // (word, view): forgets the setting keyed by the word
    kPairOf = 27,      // (word, word, view): a setting keyed by the first word
};
using SetFrameProc = int32_t (*)(TarvView view, const TarvViewRect* rect);
using SetStretchProc = int32_t (*)(TarvView view, int32_t across, int32_t down);
using FirstOfProc = void (*)(int32_t key, TarvView view, int32_t value);
using WordOfProc = int32_t (*)(int32_t key, TarvView view);
using ClearOfProc = void (*)(int32_t key, TarvView view);
using PairOfProc = void (*)(int32_t key, int32_t value, TarvView view);
} // namespace TarvViewBase

// Container procedures (entries 0 to 26).  Word operations, except 10.
// Layout values the plug-in sets: 1 to 4 margins (top, left, bottom, right), 6 horizontal
// and 7 vertical placement of the children (1 start, 2 centre, 3 fill), 15 spacing,
// 18 and 19 whether the container grows across and down.
namespace TarvViewContainer {
enum Entry : unsigned {
    kChildCount = 0,  // (view, 0) -> number of children
    kMarginTop = 1,
    kMarginLeft = 2,
    kMarginBottom = 3,
    kMarginRight = 4,
    kAlignAcross = 6,
    kAlignDown = 7,
    kMargins = 10,    // (view) -> the four margins, in entry order (valid until they change)
    kSpacing = 15,
    kGrowAcross = 18,
    kGrowDown = 19,
    kCount = 27,
};
using MarginsProc = const int32_t* (*)(TarvView view);
} // namespace TarvViewContainer

// Table container procedures.  Entries 0, 3 and 4 are word operations (0: the number of
// columns; with one the children follow each other down, with more across).
namespace TarvViewTable {
enum Entry : unsigned {
    kColumns = 0,
    kCreate1 = 1, // (parent, word, word) -> new table container inside the parent
    kCreate2 = 2, // (parent, word) -> new table container inside the parent
    kCount = 5,
};
using Create1Proc = TarvView (*)(TarvView parent, int32_t a, int32_t b);
using Create2Proc = TarvView (*)(TarvView parent, int32_t a);
} // namespace TarvViewTable

// List-box procedures.  Entries 1, 13, 14 and 16 are word operations (1: the number of rows).
namespace TarvViewList {
enum Entry : unsigned {
    kAddFirstColumn = 0,  // (list, title, 0) -> the first column
    kRowCount = 1,        // (list, 0) -> number of rows
    kAddColumnAfter = 2,  // (list, after, 0, title, 0) -> new column after the given one
    kAppendRow = 3,       // (list) -> new last row
    kRemoveRow = 4,       // (list, row)
    kSelection = 5,       // (list, out array) -> count of selected rows; the array, in the
                          // order of selection, is host memory that the caller frees
                          // (TarvSupport entry 3); nothing is stored when the count is 0
    kSelectRow = 6,       // (list, row): adds the row to the selection (no procedure runs:
                          // the selection procedure hears of the user's selections only)
    kSetCellTextProc = 7, // (list, procedure, client data)
    kSetCellIconProc = 8,
    kSetSelectionProc = 9,
    kSetDoubleClickProc = 10,
    kCreate = 11,         // (parent, word, word) -> new list box inside the parent
    kRedrawRow = 12,      // (list, row): asks the row's cells again
    kFitColumn = 15,      // (list, column): fits the column's width to its title and cells
    kCount = 17,
};
using AddFirstColumnProc = TarvListColumn (*)(TarvView list, TarvText title, int32_t flags);
using AddColumnAfterProc = TarvListColumn (*)(TarvView list, TarvListColumn after, int32_t a,
                                              TarvText title, int32_t b);
using AppendRowProc = TarvListRow (*)(TarvView list);
using RowProc = void (*)(TarvView list, TarvListRow row); // entries 4, 6, 12
using ColumnProc = void (*)(TarvView list, TarvListColumn column); // entry 15
using SelectionProc = int32_t (*)(TarvView list, TarvListRow** rows);
using SetCellTextProcProc = void (*)(TarvView list, TarvListCellTextProc proc, void* client);
using SetCellIconProcProc = void (*)(TarvView list, TarvListCellIconProc proc, void* client);
using SetSelectionProcProc = void (*)(TarvView list, TarvListSelectionProc proc, void* client);
using SetDoubleClickProcProc = void (*)(TarvView list, TarvListDoubleClickProc proc,
                                        void* client);
using CreateProc = TarvView (*)(TarvView parent, int32_t a, int32_t b);
} // namespace TarvViewList

// HTML view procedures.  Entries 0, 1, 2, 5, 6, 7 and 8 are word operations (7: 1 when the
// page is shown whole, without scrolling).
namespace TarvViewHTML {
enum Entry : unsigned {
    kSetPage = 3, // (view, text of the whole page) -> 0; the host keeps a copy
    kCreate = 4,  // (parent, word) -> new HTML view inside the parent
    kFits = 7,
    kCount = 9,
};
using SetPageProc = int32_t (*)(TarvView view, TarvText page);
using CreateProc = TarvView (*)(TarvView parent, int32_t a);
} // namespace TarvViewHTML

// Tool-bar view procedures: a view that shows a viewer tool bar.  Entries 0 and 2 to 7 are
// word operations.
namespace TarvViewToolBar {
enum Entry : unsigned {
    kCreate = 1, // (parent, tool bar, word, word, word, word) -> new tool-bar view
    kCount = 8,
};
using CreateProc = TarvView (*)(TarvView parent, TarvToolBar bar, int32_t a, int32_t b,
                                int32_t c, int32_t d);
} // namespace TarvViewToolBar

// Tool bars and tool buttons ("TarvView").  A tool bar has a unique name; its buttons stand
// in the order they were added.  A button's name is unique in the viewer.  Null or unknown
// handles raise kTarvViewsErrParameter.
namespace TarvViewTools {
enum Entry : unsigned {
    kToolBarByName = 170,    // (8-bit name) -> tool bar, or null when there is none
    kNewToolBar = 171,       // (8-bit name) -> the new tool bar (raises if the name exists)
    kButtonByName = 172,     // (tool bar, 8-bit name) -> its button, or null
    kNewButton = 173,        // (8-bit name, word, 1, word) -> new button, on no tool bar
    kAddButton = 174,        // (tool bar, button, word, word): appends the button
    kSetExecuteProc = 175,   // (button, host callback of the execute procedure, client)
    kSetEnabledProc = 176,   // (button, host callback of the enabled procedure, client)
    kSetButtonIcon = 177,    // (button, icon from IconByName)
    kRedrawToolBar = 178,    // (tool bar): asks its buttons' states again
    kSetMarkedProc = 179,    // (button, host callback of the marked procedure, client)
    kSetButtonLabel = 516,   // (button, text, width): the label, copied
};
constexpr int32_t kLabelWidth = 1000;
using ToolBarByNameProc = TarvToolBar (*)(const char* name);
using NewToolBarProc = TarvToolBar (*)(const char* name);
using ButtonByNameProc = TarvToolButton (*)(TarvToolBar bar, const char* name);
using NewButtonProc = TarvToolButton (*)(const char* name, int32_t a, int32_t b, int32_t c);
using AddButtonProc = void (*)(TarvToolBar bar, TarvToolButton button, int32_t a, int32_t b);
using SetProcProc = void (*)(TarvToolButton button, TarvCallback proc, void* client);
using SetButtonIconProc = void (*)(TarvToolButton button, TarvRtkIcon icon);
using RedrawToolBarProc = void (*)(TarvToolBar bar);
using SetButtonLabelProc = void (*)(TarvToolButton button, TarvText label, int32_t width);
} // namespace TarvViewTools

// The same tool bars and buttons through the viewer's other entries ("TarvView"): tool bars
// made with a title, buttons named by an atom, their test procedure, tip and help kind.
namespace TarvViewToolsEx {
enum Entry : unsigned {
    kNewTitledToolBar = 348, // (8-bit name, title text or null) -> the new tool bar (as 171)
    kNewAtomButton = 169,    // (name atom, word, word, word) -> new button (as 173)
    kAddButtonTo = 165,      // (tool bar, button, word, word): appends the button (as 174)
    kSetTestProc = 532,      // (button, host callback of the enabled procedure, client) (as 176)
    kSetButtonTip = 214,     // (button, 8-bit tip in the user-interface encoding): copied
    kSetButtonHelpKind = 231,// (button, kind)
};
using NewTitledToolBarProc = TarvToolBar (*)(const char* name, TarvText title);
using NewAtomButtonProc = TarvToolButton (*)(TarvAtom name, int32_t a, int32_t b, int32_t c);
using SetButtonTipProc = void (*)(TarvToolButton button, const char* tip);
using SetButtonHelpKindProc = void (*)(TarvToolButton button, int32_t kind);
} // namespace TarvViewToolsEx
