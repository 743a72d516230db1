// The objects behind view, tool-bar and tool-button handles, shared by the view entries and
// the test interface (Views.h).
#pragma once
#include "Views.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarv::host {
class Host;
}

namespace tarv::host::ui::views::detail {

enum class Cls {
    Pane,
    Table,
    List,
    HTML,
    ToolBar,
    Flip,
    Splitter,
    Scroll,
    Tree,
    PushButton,
    StaticIcon,
    StaticText,
    Gap
};
const char* NameOf(Cls c);

struct ToolBar;

struct ToolButton {
    std::string name, label, icon, tip;
    int32_t labelWidth = 0;
    int32_t helpKind = 0;
    int32_t values[3] = {0, 0, 0}; // as created
    TarvCallback execute = nullptr;
    void* executeClient = nullptr;
    TarvCallback enabled = nullptr;
    void* enabledClient = nullptr;
    TarvCallback marked = nullptr;
    void* markedClient = nullptr;
    ToolBar* bar = nullptr;
    struct ToolMenu* menu = nullptr; // the drop-down it opens instead of executing
    bool viewers = false; // the viewer's own: its procedures are the host's, kept across hosts
};

struct ToolBar {
    std::string name, title;
    std::vector<ToolButton*> buttons;
    int redraws = 0;
};

struct Column {
    std::string title;
    int32_t width = 0; // characters, as last fitted (list entry 15); 0 when never
};
struct Row {
    int redraws = 0;
};

struct Notification {
    uint64_t id;
    int32_t selector;
    TarvViewNotifyProc proc;
    void* client;
};

// A procedure a push button, static icon or static text calls, with its client data.
struct Slot {
    TarvViewControlProc proc = nullptr;
    void* client = nullptr;
};

struct TreeNode {
    int32_t parent = 0; // 0 for the root
    std::vector<int32_t> children;
    bool expanded = false;
};

struct Tree {
    std::map<int32_t, TreeNode> nodes; // by number, from 1; node 1 is the root
    int32_t next = 1;
    std::vector<int32_t> selection; // in the order of selection
    TarvTreeLabelProc label = nullptr;
    TarvTreeChosenProc chosen = nullptr;
    void* client = nullptr;
};

struct View {
    Cls cls;
    std::string name;
    View* parent = nullptr;
    std::vector<View*> children;
    bool visible = true;
    TarvViewRect frame{0, 0, 0, 0};
    size_t frameSets = 0; // times the plug-in set the frame (the view lays out anew each time)
    int32_t margins[4] = {0, 0, 0, 0};
    int32_t stretch[2] = {0, 0};                                  // across, down
    std::map<std::pair<std::string, unsigned>, int32_t> settings; // (table, entry) -> word
    std::map<int32_t, int32_t> keyed;                             // base entries 20, 25-27
    std::vector<Notification> notifications;

    // List boxes.
    std::vector<std::unique_ptr<Column>> columns;
    std::vector<std::unique_ptr<Row>> rows;
    std::vector<Row*> selection;
    TarvListCellTextProc cellText = nullptr;
    void* cellTextClient = nullptr;
    TarvListCellIconProc cellIcon = nullptr;
    void* cellIconClient = nullptr;
    TarvListSelectionProc selectionChanged = nullptr;
    void* selectionClient = nullptr;
    TarvListDoubleClickProc doubleClick = nullptr;
    void* doubleClickClient = nullptr;

    std::string page;       // HTML views, UTF-8
    ToolBar* bar = nullptr; // tool-bar views

    std::string title;            // push buttons and static texts, UTF-8
    std::string icon;             // static icons: the icon's name
    Slot slots[3];                // push buttons use the first
    View* panes[3] = {};          // splitters: side, upper and lower content
    bool sideRight = false;       // splitters: the side pane stands at the right
    int32_t bars[2] = {170, 170}; // splitters: vertical and horizontal bar
    View* content = nullptr;      // scroll views
    std::unique_ptr<Tree> tree;   // tree views
};

// Views of the current host.
std::map<View*, std::unique_ptr<View>>& Views();
// Tool bars and buttons of the process.
std::map<std::string, std::unique_ptr<ToolBar>, std::less<>>& ToolBars();
std::vector<std::unique_ptr<ToolButton>>& Buttons();

// The live view of a handle, or null.
View* Find(TarvView h);
// The live view of a handle (of the class) for the test interface; throws
// std::invalid_argument else.
View& Live(TarvView h);
View& LiveOf(TarvView h, Cls cls);
inline TarvView HandleOf(View* v) {
    return reinterpret_cast<TarvView>(v);
}
View& NewView(Cls cls, View* parent, std::string name = {});
// Makes the view visible; in a flip container its siblings are hidden.
void MakeVisible(View& v);
// Releases the view and its children, sending the release notifications.
void Release(View& v);
// Index of a row or column of a list; -1 when it is not one.
int IndexOf(const View& list, TarvListRow row);
int IndexOf(const View& list, TarvListColumn column);
inline TarvListRow HandleOf(Row* r) {
    return reinterpret_cast<TarvListRow>(r);
}
inline TarvListColumn HandleOf(Column* c) {
    return reinterpret_cast<TarvListColumn>(c);
}

ToolBar* FindBar(TarvToolBar h);
ToolButton* FindButton(TarvToolButton h);

// Defines the tool-bar entries of "TarvView".
void InstallToolEntries(Host& h);
// Defines the tool-button menu entries of "TarvView"; forgets the menus' procedures.
void InstallMenuEntries(Host& h);
// The user pressed a button that carries a menu: the menu is open.
void OpenMenuOf(ToolButton& button);

// The UTF-8 characters of a host text; null gives "".
std::string Utf8Of(TarvText text);
// The text a list's cell-text procedure gives a cell ("" without one).
std::string CellTextOf(View& list, TarvListRow row, TarvListColumn column);
// A tree node's label as the plug-in's label procedure gives it ("" without one).
std::string LabelOf(View& tree, int32_t node);

} // namespace tarv::host::ui::views::detail
