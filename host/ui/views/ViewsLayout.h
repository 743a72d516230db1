// The host's layout of a tree of views: where each shown view stands, as the pictures draw it
// and the layout check judges it (ViewsLayout.cpp tells the rules).
#pragma once
#include "ViewsModel.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tarv::host::ui::views::detail {

struct Size {
    int w = 0, h = 0;
};
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

constexpr int kBar = 4;       // a splitter's bars
constexpr int kCellInset = 4; // a list's cell text and a tree's label from their left edge
constexpr int kIndent = 12;   // a tree's label per level

constexpr int kToolRow = 24;   // a tool bar's row of buttons

bool IsContainer(const View& v);
int ButtonWidth(const std::string& label);
Size Natural(View& v);

// Where a tool bar's buttons stand in its box (they wrap onto further rows), and the height
// its buttons take at a width.
std::vector<Box> ToolButtonBoxes(View& bar, const Box& b);
int ToolBarHeight(View& bar, int width);

// The shown tree nodes, depth first: the children of expanded nodes only.
std::vector<std::pair<int32_t, int>> ShownNodes(View& tree);
// A node's label as shown, with its mark, and the width it takes from the tree's left edge.
std::string ShownLabel(View& tree, int32_t node);
int LabelWidth(View& tree, int32_t node, int depth);

// The cells of a list as its procedures give them, and its columns' widths.
struct ListShown {
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> rows;
    std::vector<int> widths;
};
ListShown ShowList(View& list, int width);

struct Layout {
    Box root;
    std::map<const View*, Box> boxes; // the shown views
    std::vector<const View*> order;   // in walk order, a view before its children
    // The splitters' panes, side, upper and lower.
    std::map<const View*, std::vector<Box>> panes;
    // The inside of each container, within its margins.
    std::map<const View*, Box> inner;
};
// Lays out the views under root in its frame (its natural size when the frame is empty).
Layout LayOut(View& root);

} // namespace tarv::host::ui::views::detail
