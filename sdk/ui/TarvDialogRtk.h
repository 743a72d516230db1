// The dialog manager's suites ("Rtk ..."), acquired through the basic suite (TarvDialogSuites.h).
//
// Coordinates: a dialog's bounds are screen coordinates; an item's bounds (item entries 43, 44)
// are window coordinates, whose origin is the top-left corner of the dialog's content.  In a
// converted dialog, moving an item moves the items it contains; in a dialog that was not
// converted, item entry 43 moves the item alone.
//
// Notifications: an item's notification goes to its notify procedure; the default notification
// (item entry 12) lets a push button whose ID is 1, 2, the default item or the cancel item end
// the modal loop with its ID, then passes the notification to the dialog's notify procedure
// (or the dialog's default, entry 15, which does nothing).
//
// Destruction of a dialog: the dialog's destroy procedure runs first, with every item alive;
// then every item's going-away handlers (second toolkit, event kind 40) and destroy procedures
// run, children before their parents; then the handles die.  Destroying or disposing of what is
// already being destroyed does nothing.
#pragma once
#include "TarvDialogSuites.h"

// Second-toolkit records that dialog-manager entries take or answer (see TarvDialogNuk.h).
struct TarvNukItemRec;
struct TarvNukWindowRec;

// Notifier type names (notifier entry 2).
namespace TarvNotifierType {
inline constexpr const char* kUserChanged = "Rtk User Changed Notifier";
inline constexpr const char* kBoundsChanged = "Rtk Bounds Changed Notifier";
inline constexpr const char* kWindowMovedByDrag = "Rtk Window Moved By Drag";
} // namespace TarvNotifierType

// Item type names (item entry 30, item entry 0, dialog entry 73).
namespace TarvItemType {
inline constexpr const char* kGroup = "Rtk Item Group Type"; // view, button row
inline constexpr const char* kCluster = "Rtk Cluster Type";
inline constexpr const char* kStaticText = "Rtk Static Text Type";
inline constexpr const char* kLinkText = "Rtk Link Text Type";
inline constexpr const char* kTextEdit = "Rtk Text Edit Type";
inline constexpr const char* kTextEditReadOnly = "Rtk Text Edit Read-only Type";
inline constexpr const char* kTextEditMultiLine = "Rtk Text Edit Multi Line Type";
inline constexpr const char* kTextEditMultiLineReadOnly = "Rtk Text Edit Multi Line Read-only Type";
inline constexpr const char* kPassword = "Rtk Password Type";
inline constexpr const char* kPushButton = "Rtk Push Button Type";
inline constexpr const char* kCheckBox = "Rtk Check Box Type";
inline constexpr const char* kRadioButton = "Rtk Radio Button Type";
inline constexpr const char* kPopupList = "Rtk Popup List Type";
inline constexpr const char* kScrollingPopupList = "Rtk Scrolling Popup List Type";
inline constexpr const char* kTextEditPopup = "Rtk Text Edit Popup Type";
inline constexpr const char* kTextEditScrollingPopup = "Rtk Text Edit Scrolling Popup Type";
inline constexpr const char* kListBox = "Rtk List Box Type";
inline constexpr const char* kHierarchyListBox = "Rtk Hierarchy List Box Type";
inline constexpr const char* kPicture = "Rtk Picture Type";
inline constexpr const char* kPicturePushButton = "Rtk Picture Push Button Type";
inline constexpr const char* kProgressBar = "Rtk Progress Bar Type";
inline constexpr const char* kTabGroup = "Rtk Tab Group Type";
inline constexpr const char* kMultiColumnList = "Rtk Multi Column List View Type";
} // namespace TarvItemType

// Tracker of the help key: action and virtual key (tracker entries 1 and 9).
constexpr int32_t kTarvTrackKeyDown = -15;
constexpr int32_t kTarvVirtualKeyHelp = 14;

// List-box style bit: several entries may be selected.
constexpr uint32_t kTarvListStyleMultiple = 0x1;

// "Rtk Dialog Suite" (version 9).
namespace TarvRtkDialogSuite {
enum Entry : unsigned {
    kRunModal = 1,        // (ref, type name, id, style, init, user data, options) -> item ID
    kLastOperation = 3,   // (dialog): nothing further to do in this host
    kDestroy = 4,         // (dialog)
    kSetDrawProc = 5,     // (dialog, proc)
    kDefaultDraw = 7,     // (dialog, drawer)
    kSetTrackProc = 8,    // (dialog, proc)
    kDefaultTrack = 10,   // (dialog, tracker) -> 0
    kSetNotifyProc = 13,  // (dialog, proc)
    kDefaultNotify = 15,  // (dialog, notifier): nothing
    kSetDestroyProc = 19, // (dialog, proc)
    kSetUserData = 23,    // (dialog, data)
    kGetUserData = 24,    // (dialog) -> data
    kGetWindow = 28,      // (dialog) -> window
    kGetStyle = 30,       // (dialog) -> style number
    kEndModal = 31,       // (dialog, item ID): the first end of a loop gives its result
    kGetLocalBounds = 38, // (dialog, out rect): (0, 0, height, width)
    kSetBounds = 39,      // (dialog, rect): screen coordinates
    kGetBounds = 40,      // (dialog, out rect)
    kMoveTo = 41,         // (dialog, left, top)
    kResize = 42,         // (dialog, width, height): the top-left corner stays
    kPanelChanged = 47,   // (dialog): the visible panel changed
    kInvalidate = 48,     // (dialog, rect)
    kSetTitle = 55,       // (dialog, UTF-16)
    kGetItem = 72,        // (dialog, item ID) -> item or null; -1: the first item
    kCreateItemIn = 73,   // (dialog, parent second-toolkit item or null, type, rect, item ID)
                          //   -> item; the rect is relative to the parent
    kNextItem = 75,       // (dialog, item) -> the item after it, or null
    kSetDefaultItem = 77, // (dialog, item ID)
    kSetCancelItem = 79,  // (dialog, item ID)
    kEndModalEx = 81,     // (dialog, result, 0)
    kSetUpdating = 93,    // (dialog, flag): redraw as items change (1 at creation)
    kGetUpdating = 94,    // (dialog) -> flag
};
// The type name of run and create is "Express View Dialog Resource" for texts registered
// through the custom resource suite; any other name (or an empty one) runs the plug-in's
// shipped "Rtk Dialog Resource" of that ID and names the dialog.
using RunModalProc = int32_t (*)(TarvPluginRef ref, const char* typeName, int32_t id, int32_t style,
                                 TarvRtkDialogInitProc init, void* userData, uint32_t options);
using LastOperationProc = int32_t (*)(TarvRtkDialog dialog);
using DestroyProc = void (*)(TarvRtkDialog dialog);
using SetDrawProcProc = void (*)(TarvRtkDialog dialog, TarvRtkDialogDrawProc proc);
using DefaultDrawProc = void (*)(TarvRtkDialog dialog, TarvRtkDrawer drawer);
using SetTrackProcProc = void (*)(TarvRtkDialog dialog, TarvRtkDialogTrackProc proc);
using DefaultTrackProc = TarvBool32 (*)(TarvRtkDialog dialog, TarvRtkTracker tracker);
using SetNotifyProcProc = void (*)(TarvRtkDialog dialog, TarvRtkDialogNotifyProc proc);
using DefaultNotifyProc = void (*)(TarvRtkDialog dialog, TarvRtkNotifier notifier);
using SetDestroyProcProc = void (*)(TarvRtkDialog dialog, TarvRtkDialogDestroyProc proc);
using SetUserDataProc = void (*)(TarvRtkDialog dialog, void* data);
using GetUserDataProc = void* (*)(TarvRtkDialog dialog);
using GetWindowProc = TarvRtkWindow (*)(TarvRtkDialog dialog);
using GetStyleProc = int32_t (*)(TarvRtkDialog dialog);
using EndModalProc = void (*)(TarvRtkDialog dialog, int32_t itemID);
using SetBoundsProc = void (*)(TarvRtkDialog dialog, const TarvRtkRect* rect);
using GetBoundsProc = void (*)(TarvRtkDialog dialog, TarvRtkRect* rect);
using GetLocalBoundsProc = void (*)(TarvRtkDialog dialog, TarvRtkRect* rect);
using MoveToProc = void (*)(TarvRtkDialog dialog, int32_t left, int32_t top);
using ResizeProc = void (*)(TarvRtkDialog dialog, int32_t width, int32_t height);
using PanelChangedProc = void (*)(TarvRtkDialog dialog);
using InvalidateProc = void (*)(TarvRtkDialog dialog, const TarvRtkRect* rect);
using SetTitleProc = void (*)(TarvRtkDialog dialog, const uint16_t* text);
using GetItemProc = TarvRtkItem (*)(TarvRtkDialog dialog, int32_t itemID);
using CreateItemInProc = TarvRtkItem (*)(TarvRtkDialog dialog, struct TarvNukItemRec* parent,
                                         const char* typeName, const TarvRtkRect* rect,
                                         int32_t itemID);
using NextItemProc = TarvRtkItem (*)(TarvRtkDialog dialog, TarvRtkItem item);
using SetDefaultItemProc = void (*)(TarvRtkDialog dialog, int32_t itemID);
using SetCancelItemProc = void (*)(TarvRtkDialog dialog, int32_t itemID);
using EndModalExProc = void (*)(TarvRtkDialog dialog, int32_t result, int32_t extra);
using SetUpdatingProc = void (*)(TarvRtkDialog dialog, int32_t flag);
using GetUpdatingProc = int32_t (*)(TarvRtkDialog dialog);
} // namespace TarvRtkDialogSuite

// "Rtk Item Suite" (version 9).
namespace TarvRtkItemSuite {
enum Entry : unsigned {
    kCreate = 0,          // (dialog, item ID, rect, type name, init, user data, 0) -> item or
                          //   null; made at the top of the dialog, rect in window coordinates
    kDispose = 1,         // (item): the item and what it contains
    kSetDrawProc = 2,     // (item, proc)
    kDefaultDraw = 4,     // (item, drawer)
    kSetTrackProc = 5,    // (item, proc)
    kDefaultTrack = 7,    // (item, tracker) -> 0
    kSetNotifyProc = 10,  // (item, proc)
    kDefaultNotify = 12,  // (item, notifier): see the header comment
    kSetDestroyProc = 16, // (item, proc)
    kSetUserData = 20,    // (item, data)
    kGetUserData = 21,    // (item) -> data
    kGetID = 22,          // (item) -> item ID (0 for items without one)
    kGetDialog = 23,      // (item) -> dialog
    kGetList = 25,        // (item) -> list of a list item, or null
    kGetTypeName = 30,    // (item) -> type name
    kSetStyle = 31,       // (item, style word)
    kGetStyle = 32,       // (item) -> style word
    kShow = 33,           // (item, 1 show / 0 hide)
    kEnable = 35,         // (item, 1 enable / 0 disable)
    kSetActive = 37,      // (item, 1): the item takes the focus
    kGetLocalBounds = 42, // (item, out rect): (0, 0, height, width)
    kSetBounds = 43,      // (item, rect): window coordinates
    kGetBounds = 44,      // (item, out rect)
    kMoveTo = 46,         // (item, left, top): window coordinates; the size stays
    kSetValue = 52,       // (item, value): progress value; any other item is marked for
                          //   redrawing (its draw procedure runs once)
    kRedraw = 54,         // (item)
    kSetPictureName = 57, // (item, 8-bit image name)
    kGetFont = 74,        // (item) -> font number
    kSetText = 76,        // (item, UTF-16)
    kGetText = 78,        // (item, buffer, capacity in units with the terminator) -> units copied
    kGetTextLength = 80,  // (item) -> length in units
    kSetMaxLength = 81,   // (item, units): longer typed text is cut; 0 no limit
    kSetBool = 92,        // (item, value): check box, radio button
    kGetBool = 93,        // (item) -> value
    kSetMinimum = 100,    // (item, value)
    kSetMaximum = 104,    // (item, value)
    kGetHierList = 131,   // (item) -> top level of a hierarchical list item, or null
    // Secondary texts by index (index 0: the tip shown over the item); an unset one is empty.
    kSetSecondaryText = 136, // (item, index, UTF-16)
    kGetSecondaryText = 137, // (item, index, buffer, capacity in units) -> units copied
    kSetMark = 155,          // (item, mark): 1 marks the item for the user's attention, 0 clears it
};
using CreateProc = TarvRtkItem (*)(TarvRtkDialog dialog, int32_t itemID, const TarvRtkRect* rect,
                                   const char* typeName, TarvRtkItemInitProc init, void* userData,
                                   uint32_t flags);
using DisposeProc = void (*)(TarvRtkItem item);
using SetDrawProcProc = void (*)(TarvRtkItem item, TarvRtkItemDrawProc proc);
using DefaultDrawProc = void (*)(TarvRtkItem item, TarvRtkDrawer drawer);
using SetTrackProcProc = void (*)(TarvRtkItem item, TarvRtkItemTrackProc proc);
using DefaultTrackProc = TarvBool32 (*)(TarvRtkItem item, TarvRtkTracker tracker);
using SetNotifyProcProc = void (*)(TarvRtkItem item, TarvRtkItemNotifyProc proc);
using DefaultNotifyProc = void (*)(TarvRtkItem item, TarvRtkNotifier notifier);
using SetDestroyProcProc = void (*)(TarvRtkItem item, TarvRtkItemDestroyProc proc);
using SetUserDataProc = void (*)(TarvRtkItem item, void* data);
using GetUserDataProc = void* (*)(TarvRtkItem item);
using GetIDProc = int32_t (*)(TarvRtkItem item);
using GetDialogProc = TarvRtkDialog (*)(TarvRtkItem item);
using GetListProc = TarvRtkList (*)(TarvRtkItem item);
using GetTypeNameProc = const char* (*)(TarvRtkItem item);
using SetStyleProc = void (*)(TarvRtkItem item, uint32_t style);
using GetStyleProc = uint32_t (*)(TarvRtkItem item);
using ShowProc = void (*)(TarvRtkItem item, int32_t show);
using EnableProc = void (*)(TarvRtkItem item, int32_t enable);
using SetActiveProc = void (*)(TarvRtkItem item, int32_t active);
using GetLocalBoundsProc = void (*)(TarvRtkItem item, TarvRtkRect* rect);
using SetBoundsProc = void (*)(TarvRtkItem item, const TarvRtkRect* rect);
using GetBoundsProc = void (*)(TarvRtkItem item, TarvRtkRect* rect);
using MoveToProc = void (*)(TarvRtkItem item, int32_t left, int32_t top);
using SetValueProc = void (*)(TarvRtkItem item, int32_t value);
using RedrawProc = void (*)(TarvRtkItem item);
using SetPictureNameProc = void (*)(TarvRtkItem item, const char* name);
using GetFontProc = int32_t (*)(TarvRtkItem item);
using SetTextProc = void (*)(TarvRtkItem item, const uint16_t* text);
using GetTextProc = int32_t (*)(TarvRtkItem item, uint16_t* buffer, int32_t capacity);
using GetTextLengthProc = int32_t (*)(TarvRtkItem item);
using SetMaxLengthProc = void (*)(TarvRtkItem item, int32_t units);
using SetBoolProc = void (*)(TarvRtkItem item, int32_t value);
using GetBoolProc = int32_t (*)(TarvRtkItem item);
using SetMinimumProc = void (*)(TarvRtkItem item, int32_t value);
using SetMarkProc = void (*)(TarvRtkItem item, int32_t mark);
using SetMaximumProc = void (*)(TarvRtkItem item, int32_t value);
using GetHierListProc = TarvRtkHierList (*)(TarvRtkItem item);
using SetSecondaryTextProc = void (*)(TarvRtkItem item, int32_t index, const uint16_t* text);
using GetSecondaryTextProc = int32_t (*)(TarvRtkItem item, int32_t index, uint16_t* buffer,
                                         int32_t capacity);
} // namespace TarvRtkItemSuite

// "Rtk List Suite" (version 4): the entries of a list box or popup.
namespace TarvRtkListSuite {
enum Entry : unsigned {
    kGetItem = 2,        // (list) -> item
    kInsert = 21,        // (list, index; -1 appends) -> new entry
    kRemove = 22,        // (list, index)
    kGetEntry = 24,      // (list, index) -> entry or null
    kGetActive = 27,     // (list) -> active entry or null
    kGetSelected = 28,   // (list, n) -> the n-th selected entry or null
    kCount = 29,         // (list) -> number of entries
    kSelectedCount = 30, // (list) -> number of selected entries
};
using GetItemProc = TarvRtkItem (*)(TarvRtkList list);
using InsertProc = TarvRtkEntry (*)(TarvRtkList list, int32_t index);
using RemoveProc = void (*)(TarvRtkList list, int32_t index);
using GetEntryProc = TarvRtkEntry (*)(TarvRtkList list, int32_t index);
using GetActiveProc = TarvRtkEntry (*)(TarvRtkList list);
using GetSelectedProc = TarvRtkEntry (*)(TarvRtkList list, int32_t n);
using CountProc = int32_t (*)(TarvRtkList list);
using SelectedCountProc = int32_t (*)(TarvRtkList list);
} // namespace TarvRtkListSuite

// "Rtk Entry Suite" (version 6).
namespace TarvRtkEntrySuite {
enum Entry : unsigned {
    kGetIndex = 6,       // (entry) -> index
    kGetList = 7,        // (entry) -> list
    kSetUserData = 10,   // (entry, data)
    kGetUserData = 11,   // (entry) -> data
    kSelect = 12,        // (entry, 1 select / 0 deselect); does not touch other entries
    kSetID = 16,         // (entry, ID number)
    kSetActive = 18,     // (entry, 1): the entry a popup shows
    kSetText = 46,       // (entry, UTF-16)
    kGetText = 48,       // (entry, buffer, capacity in units) -> units copied
    kGetTextLength = 50, // (entry) -> length in units
};
using GetIndexProc = int32_t (*)(TarvRtkEntry entry);
using GetListProc = TarvRtkList (*)(TarvRtkEntry entry);
using SetUserDataProc = void (*)(TarvRtkEntry entry, void* data);
using GetUserDataProc = void* (*)(TarvRtkEntry entry);
using SelectProc = void (*)(TarvRtkEntry entry, int32_t select);
using SetIDProc = void (*)(TarvRtkEntry entry, int32_t id);
using SetActiveProc = void (*)(TarvRtkEntry entry, int32_t active);
using SetTextProc = void (*)(TarvRtkEntry entry, const uint16_t* text);
using GetTextProc = int32_t (*)(TarvRtkEntry entry, uint16_t* buffer, int32_t capacity);
using GetTextLengthProc = int32_t (*)(TarvRtkEntry entry);
} // namespace TarvRtkEntrySuite

// "Rtk Hierarchy List Suite" (version 5): one level of a hierarchical list.
namespace TarvRtkHierListSuite {
enum Entry : unsigned {
    kSetFlags = 26, // (level, flags)
    kAppend = 38,   // (level, position; -1 the end) -> new entry
    kRemove = 39,   // (level, index)
    kCount = 50,    // (level) -> number of entries of that level
};
using SetFlagsProc = void (*)(TarvRtkHierList level, uint32_t flags);
using AppendProc = TarvRtkListEntry (*)(TarvRtkHierList level, int32_t position);
using RemoveProc = void (*)(TarvRtkHierList level, int32_t index);
using CountProc = int32_t (*)(TarvRtkHierList level);
} // namespace TarvRtkHierListSuite

// "Rtk List Entry Suite" (version 4): an entry of a hierarchical list.
namespace TarvRtkListEntrySuite {
enum Entry : unsigned {
    kChildLevel = 6,   // (entry) -> the level below the entry (made on first use)
    kSetExpanded = 8,  // (entry, flag)
    kSetSelected = 24, // (entry, flag)
    kIsSelected = 25,  // (entry) -> nonzero when the entry is selected
    kSetText = 51,     // (entry, UTF-16)
};
using ChildLevelProc = TarvRtkHierList (*)(TarvRtkListEntry entry);
using SetExpandedProc = void (*)(TarvRtkListEntry entry, int32_t flag);
using SetSelectedProc = void (*)(TarvRtkListEntry entry, int32_t flag);
using IsSelectedProc = int32_t (*)(TarvRtkListEntry entry);
using SetTextProc = void (*)(TarvRtkListEntry entry, const uint16_t* text);
} // namespace TarvRtkListEntrySuite

// "Rtk Notifier Suite" (version 2) and "Rtk Tracker Suite" (version 1).
namespace TarvRtkNotifierSuite {
enum Entry : unsigned {
    kGetItem = 0, // (notifier) -> the item that sent it, or null for the dialog's own
    kIsType = 2,  // (notifier, type name) -> nonzero when it is of that type
};
using GetItemProc = TarvRtkItem (*)(TarvRtkNotifier notifier);
using IsTypeProc = int32_t (*)(TarvRtkNotifier notifier, const char* typeName);
} // namespace TarvRtkNotifierSuite
namespace TarvRtkTrackerSuite {
enum Entry : unsigned {
    kGetAction = 1,     // (tracker) -> action code
    kGetVirtualKey = 9, // (tracker) -> virtual key
};
using GetActionProc = int32_t (*)(TarvRtkTracker tracker);
using GetVirtualKeyProc = int32_t (*)(TarvRtkTracker tracker);
} // namespace TarvRtkTrackerSuite

// "Rtk Host Suite" (version 6).
namespace TarvRtkHostSuite {
enum Entry : unsigned { kCommitEdits = 21 }; // (): before a dialog's OK action
using CommitEditsProc = void (*)(void);
} // namespace TarvRtkHostSuite

// Text metrics of every font: 7 pixels per UTF-16 unit, 16 pixels per line; texts wrap at
// spaces (host/ui/GRAMMAR.md).
// "Rtk Drawer Suite" (version 5) and "Rtk Image Suite" (version 2).
namespace TarvRtkDrawerSuite {
enum Entry : unsigned {
    kGetPort = 0,        // (drawer) -> port
    kSetFillMode = 17,   // (drawer, mode): 1 fills erase to the background
    kSetFont = 21,       // (drawer, font number)
    kFillRect = 26,      // (drawer, rect): fills the rectangle in the drawer's mode
    kTextWidth = 45,     // (drawer, UTF-16) -> width of the text on one line
    kDrawText = 48,      // (drawer, box, UTF-16): the text on one line in the drawer's font,
                         // its top left corner at the box's, cut at the box's right edge
    kCreate = 59,        // (port, rect, font number) -> drawer
    kDispose = 60,       // (drawer)
    kGetWindowPort = 63, // (window) -> port
    kReleasePort = 64,   // (port)
    kTextHeight = 70,    // (drawer, UTF-16, width) -> height of the text wrapped at the width
};
using GetPortProc = TarvRtkPort (*)(TarvRtkDrawer drawer);
using SetFillModeProc = void (*)(TarvRtkDrawer drawer, int32_t mode);
using SetFontProc = void (*)(TarvRtkDrawer drawer, int32_t font);
using FillRectProc = void (*)(TarvRtkDrawer drawer, const TarvRtkRect* rect);
using TextWidthProc = int32_t (*)(TarvRtkDrawer drawer, const uint16_t* text);
using DrawTextProc = void (*)(TarvRtkDrawer drawer, const TarvRtkRect* box, const uint16_t* text);
using CreateProc = TarvRtkDrawer (*)(TarvRtkPort port, const TarvRtkRect* rect, int32_t font);
using DisposeProc = void (*)(TarvRtkDrawer drawer);
using GetWindowPortProc = TarvRtkPort (*)(TarvRtkWindow window);
using ReleasePortProc = void (*)(TarvRtkPort port);
using TextHeightProc = int32_t (*)(TarvRtkDrawer drawer, const uint16_t* text, int32_t width);
} // namespace TarvRtkDrawerSuite
namespace TarvRtkImageSuite {
enum Entry : unsigned {
    kGetDrawer = 8, // (image) -> a drawer on the image, disposed of with the image
    kDestroy = 9,   // (image)
    kCreate = 15,   // (width, height, depth; 0 the screen's) -> off-screen image
};
using GetDrawerProc = TarvRtkDrawer (*)(TarvRtkImage image);
using DestroyProc = void (*)(TarvRtkImage image);
using CreateProc = TarvRtkImage (*)(int32_t width, int32_t height, int32_t depth);
} // namespace TarvRtkImageSuite

// "Rtk Icon Suite" (version 2): icons live as long as the host; retaining and releasing one
// only checks the handle.
namespace TarvRtkIconSuite {
enum Entry : unsigned {
    kGetWidth = 0,  // (icon) -> width in pixels
    kGetHeight = 2, // (icon) -> height in pixels
    kRetain = 4,    // (icon)
    kRelease = 5,   // (icon)
};
using GetWidthProc = int32_t (*)(TarvRtkIcon icon);
using GetHeightProc = int32_t (*)(TarvRtkIcon icon);
using RetainProc = void (*)(TarvRtkIcon icon);
using ReleaseProc = void (*)(TarvRtkIcon icon);
} // namespace TarvRtkIconSuite

// "Rtk Nuk Conversion Suite" (version 2): between the dialog manager and the second toolkit.
namespace TarvRtkConversionSuite {
enum Entry : unsigned {
    kRtkItemOf = 0,    // (second-toolkit item) -> dialog-manager item, or null (window roots, tabs)
    kNukItemOf = 1,    // (item) -> second-toolkit item, null for a dialog that was not converted
    kCreateDialog = 2, // (ref, type name, id, style, init, user data, 0, 0) -> dialog, not run
    kRunModal = 3,     // (ref, type name, id, style, init, user data, options, 0) -> item ID
    kGetNukWindow = 5, // (dialog) -> second-toolkit window, null when not converted
    kItemInWindow = 6, // (second-toolkit window, item ID) -> dialog-manager item or null
};
using RtkItemOfProc = TarvRtkItem (*)(struct TarvNukItemRec* item);
using NukItemOfProc = struct TarvNukItemRec* (*)(TarvRtkItem item);
using CreateDialogProc = TarvRtkDialog (*)(TarvPluginRef ref, const char* typeName, int32_t id,
                                           int32_t style, TarvRtkDialogInitProc init,
                                           void* userData, uint32_t options, uint32_t reserved);
using RunModalProc = int32_t (*)(TarvPluginRef ref, const char* typeName, int32_t id, int32_t style,
                                 TarvRtkDialogInitProc init, void* userData, uint32_t options,
                                 uint32_t reserved);
using GetNukWindowProc = struct TarvNukWindowRec* (*)(TarvRtkDialog dialog);
using ItemInWindowProc = TarvRtkItem (*)(struct TarvNukWindowRec* window, int32_t itemID);
} // namespace TarvRtkConversionSuite
