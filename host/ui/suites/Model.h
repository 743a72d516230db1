// The model of the headless dialog manager: dialogs, their tree of items with the items'
// values, lists, tabs and event registrations.  Every item shows two faces: the dialog
// manager's item and, in a converted dialog, the second toolkit's objects.
#pragma once
#include "Objects.h"

#include <TarvDialogNuk.h>
#include <TarvDialogRtk.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarv::host::ui {

struct Rect {
    int top = 0, left = 0, bottom = 0, right = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    Rect Offset(int dx, int dy) const { return {top + dy, left + dx, bottom + dy, right + dx}; }
    bool operator==(const Rect&) const = default;
};
TarvRtkRect ToRtk(const Rect& r);
Rect FromRtk(const TarvRtkRect& r);

struct Item;
struct Dialog;

// One face of an item: the handle of a second-toolkit object.
struct Face : Obj {
    Face(ObjKind kind, Item* owner) : Obj(kind), item(owner) {}
    Item* item;
};

struct DialogFace : Obj {
    DialogFace(ObjKind kind, Dialog* owner) : Obj(kind), dialog(owner) {}
    Dialog* dialog;
};

enum class Kind {
    Root, // a dialog's content: the window's root item
    View,
    Cluster,
    StaticText,
    LinkText,
    EditText,
    Button,
    CheckBox,
    Radio,
    Popup, // the four popup types
    ListBox,
    HierListBox,
    Picture,
    PictureButton,
    Progress,
    TabGroup,
    Tab,
    ListView,
};

struct EntryList;
struct ListItemEntry : Obj {
    explicit ListItemEntry(EntryList* owner) : Obj(ObjKind::Entry), list(owner) {}
    EntryList* list;
    std::u16string text;
    int32_t id = 0;
    void* userData = nullptr;
    bool selected = false;
};

// The entries of a list box or popup ("Rtk List Suite").
struct EntryList : Obj {
    explicit EntryList(Item* owner) : Obj(ObjKind::List), item(owner) {}
    Item* item;
    std::vector<std::unique_ptr<ListItemEntry>> entries;
    ListItemEntry* active = nullptr;
    int IndexOf(const ListItemEntry* e) const;
    void Remove(int index);
};

struct HierLevel;
struct HierEntry : Obj {
    explicit HierEntry(HierLevel* owner) : Obj(ObjKind::HierEntry), level(owner) {}
    HierLevel* level;
    std::u16string text;
    bool expanded = false;
    bool selected = false;
    std::unique_ptr<HierLevel> child;
};

// One level of a hierarchical list.
struct HierLevel : Obj {
    HierLevel(Item* owner, HierEntry* above)
        : Obj(ObjKind::HierLevel), item(owner), parent(above) {}
    Item* item;
    HierEntry* parent;
    uint32_t flags = 0;
    std::vector<std::unique_ptr<HierEntry>> entries;
};

struct ListColumn {
    uint32_t id = 0;
    std::u16string title;
    int32_t width = 0;      // as added or set
    int32_t minimum = 0;    // the least width it is shown at when the columns fit their list
    bool resizable = false;
};
struct ListRow {
    uint32_t id = 0;
    std::map<uint32_t, std::string> cells; // column ID -> 8-bit text
    std::map<uint32_t, int32_t> images;    // column ID -> image number
};
struct ListViewData {
    std::vector<ListColumn> columns;
    std::vector<ListRow> rows;
    uint32_t nextColumn = 1, nextRow = 1;
    uint32_t selected = 0;           // the first of the selection, 0 for none
    std::vector<uint32_t> selection; // the selected rows, in the order selected
    bool multiple = false;
    int32_t rowHeight = 16;
    int32_t imageWidth = 0, imageHeight = 0; // 0: no image set
    std::map<int32_t, std::string> images;   // image number -> icon name
    void Select(std::vector<uint32_t> rows) {
        selection = std::move(rows);
        selected = selection.empty() ? 0 : selection.front();
    }
    bool IsSelected(uint32_t row) const {
        for (uint32_t r : selection)
            if (r == row) return true;
        return false;
    }
};

struct Handler {
    TarvNukRegistration id = 0;
    int32_t kind = 0;
    TarvNukEventProc proc = nullptr;
    void* data = nullptr;
};

struct Item : Obj {
    Item(Dialog* dialog, Kind kind, std::string typeName, int32_t id);
    ~Item() override;

    Face nuk{ObjKind::NukItem, this};
    Face visual{ObjKind::VisualObject, this};
    Face pane{ObjKind::Pane, this};
    Face tab{ObjKind::Tab, this};
    Face tabGroup{ObjKind::TabGroup, this};
    Face picture{ObjKind::Picture, this};
    Face pictureButton{ObjKind::PictureButton, this};
    Face checkBox{ObjKind::CheckBox, this};
    Face listView{ObjKind::ListView, this};

    Dialog* dialog;
    Item* parent = nullptr;
    std::vector<std::unique_ptr<Item>> children;
    Kind kind;
    std::string typeName;
    int32_t id;
    Rect frame; // relative to the parent's top-left corner

    std::u16string text; // label, content, title
    std::map<int32_t, std::u16string> secondaryTexts; // index 0: the tip
    std::string imageName;
    TarvRtkIcon icon = nullptr;
    bool visible = true;
    bool enabled = true;
    int32_t value = 0; // check box, radio button, progress; a three-state box: 2 mixed
    bool triState = false; // a check box that takes the mixed state
    int32_t minimum = 0, maximum = 100;
    uint32_t style = 0;
    int32_t font = 0;
    bool password = false, multiline = false, readonly = false;
    int32_t group = 0; // radio buttons
    int32_t maxLength = 0; // typed text is cut to this many units; 0 no limit
    int32_t mark = 0;      // 1: marked for the user's attention (a field left empty)
    int32_t redraws = 0;   // times the item was marked for redrawing
    int32_t paneStyle = 0; // a pane's look ("Nuk Pane Suite" entry 5)

    void* userData = nullptr;
    TarvRtkItemDrawProc drawProc = nullptr;
    TarvRtkItemTrackProc trackProc = nullptr;
    TarvRtkItemNotifyProc notifyProc = nullptr;
    TarvRtkItemDestroyProc destroyProc = nullptr;

    std::unique_ptr<EntryList> list;
    std::unique_ptr<HierLevel> hier;
    std::unique_ptr<ListViewData> rows;
    Item* selectedTab = nullptr; // tab groups
    std::vector<Handler> handlers;
    bool dying = false;

    bool IsPane() const {
        return kind == Kind::Root || kind == Kind::View || kind == Kind::Cluster ||
               kind == Kind::Tab;
    }
    // Window roots and tabs have no dialog-manager face.
    bool HasRtkFace() const { return kind != Kind::Root && kind != Kind::Tab; }
    bool IsListKind() const { return kind == Kind::Popup || kind == Kind::ListBox; }
    bool IsTextEdit() const {
        return kind == Kind::EditText || typeName == TarvItemType::kTextEditPopup ||
               typeName == TarvItemType::kTextEditScrollingPopup;
    }
    Item* AddChild(std::unique_ptr<Item> child);
    // Takes the child out of this item's children and hands it to the caller (null when it is
    // not one of them).
    std::unique_ptr<Item> TakeChild(Item* child);
};

struct Dialog : Obj {
    Dialog();
    ~Dialog() override;

    DialogFace window{ObjKind::Window, this};
    DialogFace nukWindow{ObjKind::NukWindow, this};

    std::string name; // the name it was run or created under ("" for layout texts)
    std::string resourceType;
    int32_t resourceId = 0;
    TarvPluginRef ref = nullptr;
    std::u16string title;
    int32_t style = 0;
    bool converted = false;
    Rect bounds; // screen coordinates

    void* userData = nullptr;
    TarvRtkDialogDrawProc drawProc = nullptr;
    TarvRtkDialogTrackProc trackProc = nullptr;
    TarvRtkDialogNotifyProc notifyProc = nullptr;
    TarvRtkDialogDestroyProc destroyProc = nullptr;

    int32_t defaultItem = 1;
    int32_t cancelItem = 2;
    int32_t updating = 1;
    int32_t targetId = 0;
    Item* active = nullptr;
    bool modal = false;
    bool ended = false;
    int32_t result = 0;
    bool dying = false;

    std::unique_ptr<Item> root;

    // What the layout check saw when it last judged the dialog: the window's size and the tab
    // chosen in each tab group, with their titles (width -1: not judged yet).
    struct Seen {
        int width = -1, height = -1;
        std::vector<const Item*> tabs;
        std::string titles;
    } layoutSeen;

    // The name by which scripts and messages know the dialog.
    std::string Label() const;
};

// Geometry.
Rect WindowBounds(const Item& item);
void SetWindowBounds(Item& item, const Rect& r);
// Sets a dialog's size (its root's frame follows).
void SetDialogBounds(Dialog& d, const Rect& r);

// Walks, children in order, a node before its children.
void PreOrder(Item& root, const std::function<void(Item&)>& fn);
// The dialog-manager items of a dialog in walk order (no window root, no tabs).
std::vector<Item*> RtkItems(Dialog& d);
Item* FindItem(Dialog& d, int32_t id);
// Shown: visible, inside shown parents, and, inside a tab, on the selected tab.
bool IsShown(const Item& item);
// The dialog's items that the user can reach (shown and enabled, parents enabled).
bool IsUsable(const Item& item);

// Moves an item with its children under a new parent (of this or another dialog).
void Reparent(Item& item, Item& parent);
// The margin a dialog keeps around its content, also when the content grows.
constexpr int kDialogMargin = 10;

// Grows a group to at least the size given: what lies below it in its parent moves down.
void GrowGroup(Item& group, int needW, int needH);
// Grows the item's ancestors (and the dialog) so that they hold their children.
void GrowToFit(Item& item);

// The widths a list shows its columns at: columns that take more than the list's width fit it,
// the resizable ones giving up width, the last first, down to their minimum.
std::vector<int32_t> ShownColumnWidths(const ListViewData& l, int32_t listWidth);

// An item ID as written in scripts and pictures: 'abcd' for four printable characters,
// otherwise the decimal number.
std::string ItemIdText(int32_t id);

} // namespace tarv::host::ui
