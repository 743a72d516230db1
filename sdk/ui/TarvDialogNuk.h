// The second toolkit's suites ("Nuk ..."), acquired through the basic suite.  A dialog run or
// created in converted form (conversion suite entries 2 and 3) shows its items also as
// second-toolkit objects: every item has a visual object, containers have a pane, and tab
// groups, tabs, pictures, check boxes and multi-column lists have their own handles.
//
// Status results: 0 is success, nonzero a failure (the out value is then null).
//
// Rectangle properties (visual-object entries 1 and 5, value: an 8-byte TarvRtkRect): the item
// table (item entry 2) names two of them.  The first is the item's frame relative to its
// parent; the second is the item's bounds in window coordinates.  The visual-object table
// (visual-object entry 0) names the title text (entry 2).
//
// Events: a handler registered for a kind gets an event handle; it answers through event entry
// 0: 1 lets the host go on with its default handling, 0 completes the event (kinds below).
// Handlers run in the order of their registration; one that completes the event stops the
// default handling but not the handlers after it.
#pragma once
#include "TarvDialogSuites.h"

extern "C" {
typedef struct TarvNukVisualObjectRec* TarvNukVisualObject;
typedef struct TarvNukItemRec* TarvNukItem;
typedef struct TarvNukPaneRec* TarvNukPane;
typedef struct TarvNukTabRec* TarvNukTab;
typedef struct TarvNukTabGroupRec* TarvNukTabGroup;
typedef struct TarvNukPictureRec* TarvNukPicture;
typedef struct TarvNukPictureButtonRec* TarvNukPictureButton;
typedef struct TarvNukCheckBoxRec* TarvNukCheckBox;
typedef struct TarvNukListViewRec* TarvNukListView;
typedef struct TarvNukWindowRec* TarvNukWindow;
typedef struct TarvNukEventRec* TarvNukEvent;
typedef uint32_t TarvNukRegistration; // 0: none
typedef uint32_t TarvNukProperty;
typedef void (*TarvNukEventProc)(TarvNukEvent event);
}

enum TarvNukEventKind : int32_t {
    kTarvNukEventClick = 5,       // a button, link, check box or radio button was clicked
    kTarvNukEventChanged = 12,    // the user changed a text or a selection
    kTarvNukEventRowsSelected = 20, // the selected rows of a multi-column list changed
    kTarvNukEventDoubleClick = 22,  // a row of a multi-column list was double-clicked
    kTarvNukEventTabChanged = 32, // a tab group's selected tab changed (already selected)
    kTarvNukEventGoingAway = 40,  // the item is being destroyed
    kTarvNukEventDraw = 60,       // a picture is drawn: the event gives a drawing context
};

// "Nuk VisualObject Suite" (version 1).
namespace TarvNukVisualObjectSuite {
enum Entry : unsigned {
    kInitProperties = 0, // (table, 1, table size in bytes): fills the table's identifiers
    kSetProperty = 1,    // (object, property, value) -> status
    kSetTitle = 2,       // (object, property, UTF-16) -> status
    kShow = 4,           // (object, 1 show / 0 hide)
    kGetProperty = 5,    // (object, property, out value) -> status
};
using InitPropertiesProc = int32_t (*)(TarvNukProperty* table, int32_t version, int32_t bytes);
using SetPropertyProc = int32_t (*)(TarvNukVisualObject object, TarvNukProperty property,
                                    const void* value);
using SetTitleProc = int32_t (*)(TarvNukVisualObject object, TarvNukProperty property,
                                 const uint16_t* text);
using ShowProc = void (*)(TarvNukVisualObject object, int32_t show);
using GetPropertyProc = int32_t (*)(TarvNukVisualObject object, TarvNukProperty property,
                                    void* value);
} // namespace TarvNukVisualObjectSuite

// "Nuk Item Suite" (version 3).
namespace TarvNukItemSuite {
enum Entry : unsigned {
    kGetVisualObject = 0, // (item, out object) -> status
    kInitProperties = 2,  // (table, 1, table size in bytes): first and second rectangle
    kReparent = 3,        // (item, new parent) -> status; the frame relative to the parent stays
    kAddHandler = 5,    // (item, kind, procedure, client data, out registration or null) -> status
    kRemoveHandler = 6, // (item, registration) -> status
    kGetParent = 9,     // (item) -> parent, null for a window's root
    kChildCount = 12,   // (item) -> number of children
    kChildAt = 13,      // (item, index) -> child or null
    kShow = 19,         // (item, 1 show / 0 hide)
    kMeasureText = 22,  // (item, UTF-16, in width, out height) -> status
};
using GetVisualObjectProc = int32_t (*)(TarvNukItem item, TarvNukVisualObject* out);
using InitPropertiesProc = int32_t (*)(TarvNukProperty* table, int32_t version, int32_t bytes);
using ReparentProc = int32_t (*)(TarvNukItem item, TarvNukItem parent);
using AddHandlerProc = int32_t (*)(TarvNukItem item, int32_t kind, TarvNukEventProc proc,
                                   void* data, TarvNukRegistration* out);
using RemoveHandlerProc = int32_t (*)(TarvNukItem item, TarvNukRegistration registration);
using GetParentProc = TarvNukItem (*)(TarvNukItem item);
using ChildCountProc = int32_t (*)(TarvNukItem item);
using ChildAtProc = TarvNukItem (*)(TarvNukItem item, int32_t index);
using ShowProc = void (*)(TarvNukItem item, int32_t show);
using MeasureTextProc = int32_t (*)(TarvNukItem item, const uint16_t* text, const int32_t* width,
                                    int32_t* height);
} // namespace TarvNukItemSuite

// "Nuk Event Suite" (version 2).  An event handle lives while its handler runs.
namespace TarvNukEventSuite {
enum Entry : unsigned {
    kComplete = 0,          // (event, 1 go on with the default / 0 done)
    kGetKind = 1,           // (event) -> kind
    kGetItem = 2,           // (event) -> item
    kGetClientData = 3,     // (event, out data) -> status
    kGetDrawingContext = 8, // (event, out port) -> status; only for kind 60
};
using CompleteProc = void (*)(TarvNukEvent event, int32_t goOn);
using GetKindProc = int32_t (*)(TarvNukEvent event);
using GetItemProc = TarvNukItem (*)(TarvNukEvent event);
using GetClientDataProc = int32_t (*)(TarvNukEvent event, void** out);
using GetDrawingContextProc = int32_t (*)(TarvNukEvent event, TarvRtkPort* out);
} // namespace TarvNukEventSuite

// "Nuk Pane Suite" (version 2), "Nuk Tab Suite" (version 2), "Nuk TabGroup Suite" (version 2).
// Views, clusters, tabs and window roots are panes.
namespace TarvNukPaneSuite {
enum Entry : unsigned {
    kGetItem = 0, // (pane) -> item
    kPaneOf = 1,  // (item, out pane) -> status
    // (pane, style, 0, 0) -> status: the pane's look; style 18 is the band of a page's
    // header or footer, 0 the plain pane.
    kSetStyle = 5,
};
using GetItemProc = TarvNukItem (*)(TarvNukPane pane);
using PaneOfProc = int32_t (*)(TarvNukItem item, TarvNukPane* out);
using SetStyleProc = int32_t (*)(TarvNukPane pane, int32_t style, int32_t, int32_t);
} // namespace TarvNukPaneSuite
namespace TarvNukTabSuite {
enum Entry : unsigned {
    kGetPane = 0, // (tab) -> pane
    kTabOf = 1,   // (item, out tab) -> status
    kCreate = 2,  // (tab group, out tab) -> status; the new tab is last, its title empty
};
using GetPaneProc = TarvNukPane (*)(TarvNukTab tab);
using TabOfProc = int32_t (*)(TarvNukItem item, TarvNukTab* out);
using CreateProc = int32_t (*)(TarvNukTabGroup group, TarvNukTab* out);
} // namespace TarvNukTabSuite
namespace TarvNukTabGroupSuite {
enum Entry : unsigned {
    kTabGroupOf = 1,  // (item, out group) -> status
    kSelect = 4,      // (group, tab, 0) -> status; no event is sent
    kGetSelected = 6, // (group, out tab) -> status; nonzero when no tab is selected
};
using TabGroupOfProc = int32_t (*)(TarvNukItem item, TarvNukTabGroup* out);
using SelectProc = int32_t (*)(TarvNukTabGroup group, TarvNukTab tab, int32_t flags);
using GetSelectedProc = int32_t (*)(TarvNukTabGroup group, TarvNukTab* out);
} // namespace TarvNukTabGroupSuite

// "Nuk Window Suite" (version 3).
namespace TarvNukWindowSuite {
enum Entry : unsigned {
    kRedraw = 14,       // (window)
    kLoadResource = 15, // (window, ref, parent item, type name, resource ID, 0) -> status: the
                        //   resource's items become the parent's children, laid out inside it;
                        //   the parent and its ancestors grow to hold them
};
using RedrawProc = void (*)(TarvNukWindow window);
using LoadResourceProc = int32_t (*)(TarvNukWindow window, TarvPluginRef ref, TarvNukItem parent,
                                     const char* typeName, int32_t id, int32_t itemID);
} // namespace TarvNukWindowSuite

// "Nuk PictureStatic Suite" (version 2) and "Nuk PicturePushButton Suite" (version 3).
namespace TarvNukPictureSuite {
enum Entry : unsigned {
    kPictureOf = 1,         // (item, out picture) -> status
    kAddDrawHandler = 4,    // (picture, kind, procedure, data, out registration) -> status
    kRemoveDrawHandler = 5, // (picture, registration) -> status
    kSetOffscreen = 6,      // (picture, mode, width, height, depth) -> status
    kSetIcon = 7,           // (picture, 1, icon or null) -> status
    kSetAutoDraw = 8,       // (picture, flag) -> status
    kInvalidate = 10,       // (picture): static pictures
    kInvalidateButton = 12, // (button, 0): picture push buttons
};
using PictureOfProc = int32_t (*)(TarvNukItem item, TarvNukPicture* out);
using AddDrawHandlerProc = int32_t (*)(TarvNukPicture picture, int32_t kind, TarvNukEventProc proc,
                                       void* data, TarvNukRegistration* out);
using RemoveDrawHandlerProc = int32_t (*)(TarvNukPicture picture, TarvNukRegistration registration);
using SetOffscreenProc = int32_t (*)(TarvNukPicture picture, int32_t mode, int32_t width,
                                     int32_t height, int32_t depth);
using SetIconProc = int32_t (*)(TarvNukPicture picture, int32_t mode, TarvRtkIcon icon);
using SetAutoDrawProc = int32_t (*)(TarvNukPicture picture, int32_t flag);
using InvalidateProc = void (*)(TarvNukPicture picture);
using InvalidateButtonProc = void (*)(TarvNukPicture button, int32_t flags);
} // namespace TarvNukPictureSuite

// "Nuk CheckBox Suite" (version 3).  Values: 0 off, 1 on, 2 mixed (three-state boxes only).
// A user's click turns a mixed or unticked box on and a ticked one off, before the click event
// is sent.  The title lives at entry 7 (entries 4 to 6 are the three-state entries).
namespace TarvNukCheckBoxSuite {
enum Entry : unsigned {
    kCheckBoxOf = 1,    // (item, out check box) -> status
    kSetTriState = 4,   // (check box, 1 three states / 0 two) -> status; a mixed box of two
                        //   states becomes off
    kSetValue = 5,      // (check box, value) -> status; 2 on a box of two states is a bad
                        //   argument
    kGetValue = 6,      // (check box, out value) -> status
    kSetTitle = 7,      // (check box, UTF-16)
};
constexpr int32_t kOff = 0, kOn = 1, kMixed = 2;
using CheckBoxOfProc = int32_t (*)(TarvNukItem item, TarvNukCheckBox* out);
using SetTriStateProc = int32_t (*)(TarvNukCheckBox box, int32_t flag);
using SetValueProc = int32_t (*)(TarvNukCheckBox box, int32_t value);
using GetValueProc = int32_t (*)(TarvNukCheckBox box, int32_t* out);
using SetTitleProc = void (*)(TarvNukCheckBox box, const uint16_t* text);
} // namespace TarvNukCheckBoxSuite

// "Nuk Multi Column List View Suite" (version 3).  Column and row IDs count from 1.
namespace TarvNukListViewSuite {
enum Entry : unsigned {
    kListViewOf = 1, // (item, out list) -> status
    kAddColumn =
        5, // (list, index, UTF-16 title, 0, width, maximum, minimum, 1, out column) -> status
    kRemoveColumn = 6,   // (list, column) -> status: the column and its cells
    kSetColumnWidth = 7, // (list, column, width) -> status
    kAddRow = 10,      // (list, out row) -> status
    kRemoveRow = 11,   // (list, row) -> status
    kSetCellText = 12, // (list, column, row, 8-bit text in the UI encoding) -> status
    kSetMultiple = 13, // (list, flag): several rows may be selected -> status
    kSelectedCount = 14, // (list, out count) -> status
    kSelectedRowAt = 15, // (list, n from 0, out row) -> status: rows in the order selected
    kSelectRow = 19,   // (list, row; 0 none) -> status: that row alone
    kSetImageSize = 20,  // (list, width, height) -> status: prepares the rows' image set
    kAddImage = 21,      // (list, number, icon) -> status
    kSetCellImage = 22,  // (list, column, row, image number; 0 none) -> status
    kGetRowHeight = 23,  // (list, out height) -> status
    kSetRowHeight = 24,  // (list, height) -> status
};
using ListViewOfProc = int32_t (*)(TarvNukItem item, TarvNukListView* out);
using AddColumnProc = int32_t (*)(TarvNukListView list, int32_t index, const uint16_t* title,
                                  int32_t flags, int32_t width, int32_t maximum, int32_t minimum,
                                  int32_t resizable, uint32_t* out);
using RemoveColumnProc = int32_t (*)(TarvNukListView list, uint32_t column);
using SetColumnWidthProc = int32_t (*)(TarvNukListView list, uint32_t column, int32_t width);
using AddRowProc = int32_t (*)(TarvNukListView list, uint32_t* out);
using RemoveRowProc = int32_t (*)(TarvNukListView list, uint32_t row);
using SetCellTextProc = int32_t (*)(TarvNukListView list, uint32_t column, uint32_t row,
                                    const char* text);
using SelectRowProc = int32_t (*)(TarvNukListView list, uint32_t row);
using SetMultipleProc = int32_t (*)(TarvNukListView list, int32_t flag);
using SelectedCountProc = int32_t (*)(TarvNukListView list, int32_t* out);
using SelectedRowAtProc = int32_t (*)(TarvNukListView list, int32_t n, uint32_t* out);
using SetImageSizeProc = int32_t (*)(TarvNukListView list, int32_t width, int32_t height);
using AddImageProc = int32_t (*)(TarvNukListView list, int32_t number, TarvRtkIcon icon);
using SetCellImageProc = int32_t (*)(TarvNukListView list, uint32_t column, uint32_t row,
                                     int32_t number);
using GetRowHeightProc = int32_t (*)(TarvNukListView list, int32_t* out);
using SetRowHeightProc = int32_t (*)(TarvNukListView list, int32_t height);
} // namespace TarvNukListViewSuite
