// The viewer's views as tests and the scripted user drive and read them: panes that a console
// gives the plug-in, the tree of views the plug-in builds in them (containers, list boxes,
// HTML views, tool-bar views), and the viewer's tool bars and their buttons.  Headless: views
// have rectangles and settings but nothing is drawn.
//
// Views belong to the current host and die with it.  Tool bars and buttons live for the
// process, as the plug-in keeps their handles in statics; a new host forgets their
// procedures and client data but keeps names, labels, icons and order.
//
// Handles that are dead, of the wrong class, or positions out of range given to these
// functions throw std::invalid_argument.
//
// The procedure tables of the view classes record their calls in the host's call log under
// the names below (Host::CallsTo(kListProcsTable, 5), ...).
#pragma once
#include <TarvViewClassesHFT.h>
#include <TarvViewsHFT.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarv::host::ui::views {

inline constexpr const char* kBaseProcsTable = "ViewProcs";
inline constexpr const char* kContainerProcsTable = "ContainerViewProcs";
inline constexpr const char* kTableProcsTable = "TableViewProcs";
inline constexpr const char* kListProcsTable = "ListBoxViewProcs";
inline constexpr const char* kHTMLProcsTable = "HTMLViewProcs";
inline constexpr const char* kToolBarProcsTable = "ToolBarViewProcs";
inline constexpr const char* kFlipProcsTable = "FlipContainerViewProcs";
inline constexpr const char* kSplitterProcsTable = "SplitterViewProcs";
inline constexpr const char* kScrollProcsTable = "ScrollViewProcs";
inline constexpr const char* kTreeProcsTable = "TreeViewProcs";
inline constexpr const char* kPushButtonProcsTable = "PushButtonViewProcs";
inline constexpr const char* kStaticIconProcsTable = "StaticIconViewProcs";
inline constexpr const char* kStaticTextProcsTable = "StaticTextViewProcs";
inline constexpr const char* kGapProcsTable = "GapViewProcs";

// Views.

// A new top-level pane (a container the console gives the plug-in), hidden.
TarvView NewPane(const std::string& name);
// Releases the view: its children first, then its own release notifications.
void ReleaseView(TarvView view);
bool IsLiveView(TarvView view);
// "pane", "table", "list", "html", "toolbar", "flip", "splitter", "scroll", "tree", "button",
// "icon", "text" or "gap"; empty for a dead handle.
std::string ClassOf(TarvView view);
TarvView ParentOf(TarvView view);
std::vector<TarvView> ChildrenOf(TarvView view);
// The live views of a class under root (root included), depth first in creation order.
std::vector<TarvView> FindViews(TarvView root, const std::string& cls);
// The view's own flag, and whether it and every parent are visible.
bool IsVisible(TarvView view);
bool IsShown(TarvView view);
TarvViewRect FrameOf(TarvView view);
// How many times the plug-in set the view's frame (base entry 0).
size_t FrameSets(TarvView view);
// The last word the plug-in set through entry n of the named class table; none when never.
std::optional<int32_t> Setting(TarvView view, const std::string& table, unsigned entry);
// Release notifications attached to the view now.
size_t NotificationCount(TarvView view);
size_t LiveViews();

// List boxes.

std::vector<std::string> ColumnTitles(TarvView list);
size_t RowCount(TarvView list);
// A row as the plug-in's procedures render it: a text per column (empty without a cell-text
// procedure) and an icon name per column (empty for none).
struct RowCells {
    std::vector<std::string> texts;
    std::vector<std::string> icons;
};
std::vector<RowCells> Rows(TarvView list);
// Selects the rows at these positions (in this order), as the user does, and calls the
// selection-changed procedure once.  (The plug-in's own selecting, list entry 6, calls no
// procedure.)
void SelectRows(TarvView list, const std::vector<size_t>& positions);
std::vector<size_t> SelectedRows(TarvView list);
// The user double-clicks the row at position; calls the double-click procedure.
void DoubleClickRow(TarvView list, size_t position);
// Times the plug-in asked to redraw the row at position.
int RedrawsOf(TarvView list, size_t position);
// Each column's width in characters as the plug-in last had it fitted (0 when never).
std::vector<int32_t> ColumnWidths(TarvView list);

// HTML views: the page last given, as UTF-8.
std::string PageOf(TarvView html);

// Flip containers: the child shown (null when none is).
TarvView ShownChild(TarvView flip);
// Splitters: the child each pane shows (null for none), where the side pane stands and the
// bars' positions.
struct SplitterPanes {
    TarvView side = nullptr, upper = nullptr, lower = nullptr;
    bool sideRight = false;
    int32_t vertical = 0, horizontal = 0;
};
SplitterPanes PanesOf(TarvView splitter);
// Scroll views: the content (null when none is set).
TarvView ContentOf(TarvView scroll);

// Trees: the nodes under the root, depth first in order, each with its label as the plug-in's
// label procedure gives it (empty without one).
struct TreeNodeShown {
    int32_t node = 0;
    int depth = 0; // 0 for the top level
    std::string text;
    bool expanded = false, selected = false;
};
std::vector<TreeNodeShown> Nodes(TarvView tree);
// The user chooses the first node with that label: it alone is selected, and the chosen
// procedure hears of it once.  Throws std::invalid_argument when no node has the label.
void SelectNode(TarvView tree, const std::string& text);
std::vector<int32_t> SelectedNodes(TarvView tree);
// The user chooses the node: it alone is selected and the chosen procedure hears of it once.
void ChooseNode(TarvView tree, int32_t node);
// The user expands or collapses the node.
void ExpandNode(TarvView tree, int32_t node, bool expand);

// Push buttons and static texts: the text shown; static icons: the icon's name.
std::string TitleOf(TarvView view);
std::string IconOf(TarvView icon);
// Calls the procedure of slot 1 to 3 of a push button (slot 1 only), static icon or static text
// with the view, its client data and event; answers its answer.  Throws std::invalid_argument
// when the slot holds no procedure.
int32_t CallBack(TarvView view, int slot, int32_t event = 0);
// The user presses the first shown push button under root titled label; answers whether a
// procedure ran (a button without one does nothing).  Throws std::invalid_argument when no
// shown push button has that title.
bool PressPushButton(TarvView root, const std::string& label);
// The user presses the push button: its procedure runs; a button without one sends a command
// event of its command code to the views around it (windows::SendCommand).  Answers whether a
// procedure ran or a view handled the command.
bool PressButtonView(TarvView button);

// A picture of the views under root as the host lays them out, in SVG: every shown view is a
// group <g class="view" data-class=CLASS> whose first child is a <rect> with its place in the
// picture's coordinates, then what it shows (titles, tree labels, list cells, buttons).  root
// takes its frame's size, or its natural size when the frame is empty.
std::string Picture(TarvView root);

// Tool bars.

TarvToolBar FindToolBar(const std::string& name); // null when there is none
// The tool bar a tool-bar view shows.
TarvToolBar ToolBarOf(TarvView view);
std::vector<std::string> ButtonNames(TarvToolBar bar);
// A button of the bar by name.
std::string ButtonLabel(TarvToolBar bar, const std::string& button);
std::string ButtonIcon(TarvToolBar bar, const std::string& button);
std::string ButtonTip(TarvToolBar bar, const std::string& button);
bool ButtonHasProcs(TarvToolBar bar, const std::string& button);
// The answer of the button's enabled procedure (enabled when it has none).
bool ButtonEnabled(TarvToolBar bar, const std::string& button);
// The answer of the button's marked procedure (unmarked when it has none).
bool ButtonMarked(TarvToolBar bar, const std::string& button);
// Presses the button: runs its execute procedure only when it is enabled and has one;
// answers whether it ran.
bool PressButton(TarvToolBar bar, const std::string& button);
int RedrawsOf(TarvToolBar bar);

} // namespace tarv::host::ui::views
