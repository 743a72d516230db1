// The host's layout of a tree of views (ViewsLayout.h).
//
// A leaf takes its natural size (a push button its title plus 20, at least 64 x 20; a static
// text its lines; a static icon 32 x 32; a gap the width and height it was given; a tree 150
// wide, or its widest shown label, and a line per shown node, at least 96 high; a list box
// 150 x 96, 100 per column when wider; an HTML view 200 x 100; a tool-bar view its buttons, in
// rows of 24 that wrap at the width of the column holding it).
// A container (pane, table, flip) stacks its shown children down, or across when a table's
// direction (entry 0) is 2, inside its margins and spacing (container entry 15); a child fills
// the container's width across a column (height down a row) when the container's placement
// (entries 6 and 7) is 3, and the last child takes what is left along the stack.  A window's
// content fills the window.  A splitter, and a view given a stretch (base entry 13), fills its
// container across the stack and shares what the other children leave along it.  A flip
// container gives its shown child the whole inside.  A splitter puts its side pane beside its
// vertical bar and its upper and lower content panes on either side of its horizontal bar
// (bars 4 wide); the side pane is never narrower than its content needs (a tree's widest
// label), whatever the bar's setting.  A scroll view shows its content from the top, as wide
// as itself, clipped.  A list's columns are as wide as their widest text (header or cell) and
// 8 more; the last takes what is left of the list, and when the columns need more than the
// list has, each gives up part of what it takes beyond its header.
#include "ViewsLayout.h"

#include "ViewsTables.h"

#include "ui/layout/TextMetrics.h"

#include <algorithm>

namespace tarv::host::ui::views::detail {
namespace {

int32_t SettingOr(const View& v, Tab t, unsigned n, int32_t fallback) {
    auto it = v.settings.find({TabName(t), n});
    return it == v.settings.end() ? fallback : it->second;
}

bool Across(const View& v) {
    return v.cls == Cls::Table && SettingOr(v, kTable, TarvViewTable::kColumns, 1) >= 2;
}
int Spacing(const View& v) {
    return std::max(0, SettingOr(v, kContainer, TarvViewContainer::kSpacing, 0));
}
bool Stretches(const View& v) {
    return v.cls == Cls::Splitter || v.stretch[0] || v.stretch[1];
}

void ShownNodesOf(View& tree, int32_t node, int depth, std::vector<std::pair<int32_t, int>>& out) {
    for (int32_t c : tree.tree->nodes.at(node).children) {
        out.push_back({c, depth});
        if (tree.tree->nodes.at(c).expanded) ShownNodesOf(tree, c, depth + 1, out);
    }
}

Size Stacked(View& v) {
    Size s;
    int shown = 0;
    const bool across = Across(v);
    for (View* c : v.children) {
        if (!c->visible && v.cls != Cls::Flip) continue;
        Size n = Natural(*c);
        if (v.cls == Cls::Flip || !across) {
            s.w = std::max(s.w, n.w);
            s.h = v.cls == Cls::Flip ? std::max(s.h, n.h) : s.h + n.h;
        } else {
            s.w += n.w;
            s.h = std::max(s.h, n.h);
        }
        ++shown;
    }
    if (shown > 1 && v.cls != Cls::Flip) (across ? s.w : s.h) += Spacing(v) * (shown - 1);
    s.w += v.margins[1] + v.margins[3];
    s.h += v.margins[0] + v.margins[2];
    return s;
}

class Placer {
public:
    explicit Placer(Layout& out) : out_(out) {}

    void Place(View& v, const Box& b, bool fillsWindow = false) {
        out_.boxes[&v] = b;
        out_.order.push_back(&v);
        switch (v.cls) {
        case Cls::Pane:
        case Cls::Table:
        case Cls::Flip:
            return Children(v, b, fillsWindow);
        case Cls::Splitter:
            return Panes(v, b);
        case Cls::Scroll:
            if (v.content && v.content->visible)
                Place(*v.content, {b.x, b.y, b.w, std::max(b.h, Natural(*v.content).h)});
            return;
        default:
            return;
        }
    }

private:
    void Children(View& v, const Box& b, bool fillsWindow) {
        const Box inner{b.x + v.margins[1], b.y + v.margins[0], b.w - v.margins[1] - v.margins[3],
                        b.h - v.margins[0] - v.margins[2]};
        out_.inner[&v] = inner;
        std::vector<View*> shown;
        for (View* c : v.children)
            if (c->visible) shown.push_back(c);
        if (v.cls == Cls::Flip) {
            if (!shown.empty()) Place(*shown.front(), inner);
            return;
        }
        const bool across = Across(v);
        const bool fillCross =
            fillsWindow || SettingOr(v, kContainer,
                                     across ? TarvViewContainer::kAlignDown
                                            : TarvViewContainer::kAlignAcross,
                                     1) == 3;
        const bool fillAlong =
            fillsWindow || SettingOr(v, kContainer,
                                     across ? TarvViewContainer::kAlignAcross
                                            : TarvViewContainer::kAlignDown,
                                     1) == 3;
        const int room = across ? inner.w : inner.h;
        std::vector<int> along, cross;
        int used = 0, stretching = 0;
        for (View* c : shown) {
            Size n = Natural(*c);
            const bool wide = fillCross || Stretches(*c);
            cross.push_back(wide ? (across ? inner.h : inner.w) : (across ? n.h : n.w));
            along.push_back(across ? n.w : n.h);
            // A tool bar down a column keeps to the column's width: its buttons wrap.
            if (c->cls == Cls::ToolBar && !across) {
                cross.back() = std::min(cross.back(), inner.w);
                along.back() = ToolBarHeight(*c, cross.back());
            }
            used += along.back();
            if (Stretches(*c)) ++stretching;
        }
        if (!shown.empty()) used += Spacing(v) * static_cast<int>(shown.size() - 1);
        int left = std::max(0, room - used);
        if (stretching) {
            // What is left goes to the stretching children in equal parts, the last the rest.
            for (size_t i = 0; i < shown.size() && left > 0; ++i) {
                if (!Stretches(*shown[i])) continue;
                const int part = --stretching ? left / (stretching + 1) : left;
                along[i] += part;
                left -= part;
            }
        } else if (fillAlong && !shown.empty()) {
            along.back() += left;
        }
        int at = across ? inner.x : inner.y;
        for (size_t i = 0; i < shown.size(); ++i) {
            Place(*shown[i], across ? Box{at, inner.y, along[i], cross[i]}
                                    : Box{inner.x, at, cross[i], along[i]});
            at += along[i] + Spacing(v);
        }
    }

    void Panes(View& v, const Box& b) {
        View* side = v.panes[0] && v.panes[0]->visible ? v.panes[0] : nullptr;
        const int maxSide = std::max(0, b.w - kBar);
        int sideW = v.sideRight ? b.w - v.bars[0] - kBar : v.bars[0];
        if (side) sideW = std::max(sideW, Natural(*side).w);
        sideW = std::clamp(sideW, 0, maxSide);
        const int bar = v.sideRight ? b.w - kBar - sideW : sideW;
        const int sideX = v.sideRight ? b.x + bar + kBar : b.x;
        const int contentX = v.sideRight ? b.x : b.x + bar + kBar;
        const int contentW = b.w - sideW - kBar;
        const int split = std::clamp(v.bars[1], 0, std::max(0, b.h - kBar));
        std::vector<Box> boxes = {{sideX, b.y, sideW, b.h},
                                  {contentX, b.y, contentW, split},
                                  {contentX, b.y + split + kBar, contentW, b.h - split - kBar}};
        out_.panes[&v] = boxes;
        for (int i = 0; i < 3; ++i)
            if (v.panes[i] && v.panes[i]->visible) Place(*v.panes[i], boxes[i]);
    }

    Layout& out_;
};

} // namespace

bool IsContainer(const View& v) {
    return Applies(kContainer, v.cls);
}

int ButtonWidth(const std::string& label) {
    return std::max(64, TextWidth(FromUtf8(label)) + 20);
}

std::vector<Box> ToolButtonBoxes(View& bar, const Box& b) {
    std::vector<Box> out;
    int x = b.x + 2, y = b.y + 2;
    for (ToolButton* button : bar.bar->buttons) {
        const int w = ButtonWidth(button->label.empty() ? button->name : button->label);
        if (x > b.x + 2 && x + w > b.x + b.w) {
            x = b.x + 2;
            y += kToolRow;
        }
        out.push_back({x, y, w, 20});
        x += w + 4;
    }
    return out;
}

int ToolBarHeight(View& bar, int width) {
    const std::vector<Box> boxes = ToolButtonBoxes(bar, {0, 0, width, kToolRow});
    return boxes.empty() ? kToolRow : boxes.back().y - 2 + kToolRow;
}

std::vector<std::pair<int32_t, int>> ShownNodes(View& tree) {
    std::vector<std::pair<int32_t, int>> out;
    ShownNodesOf(tree, 1, 0, out);
    return out;
}

std::string ShownLabel(View& tree, int32_t node) {
    const TreeNode& n = tree.tree->nodes.at(node);
    const std::string mark = n.children.empty() ? "  " : n.expanded ? "\u25BE " : "\u25B8 ";
    return mark + LabelOf(tree, node);
}

int LabelWidth(View& tree, int32_t node, int depth) {
    return kCellInset + kIndent * depth + TextWidth(FromUtf8(ShownLabel(tree, node)));
}

ListShown ShowList(View& list, int width) {
    ListShown s;
    const TarvView h = HandleOf(&list);
    s.titles = ColumnTitles(h);
    for (RowCells& r : Rows(h))
        s.rows.push_back(std::move(r.texts));
    std::vector<int> header;
    for (const std::string& t : s.titles) {
        header.push_back(TextWidth(FromUtf8(t)) + 2 * kCellInset);
        s.widths.push_back(header.back());
    }
    for (const auto& row : s.rows)
        for (size_t c = 0; c < row.size() && c < s.widths.size(); ++c)
            s.widths[c] = std::max(s.widths[c], TextWidth(FromUtf8(row[c])) + 2 * kCellInset);
    int sum = 0, over = 0;
    for (size_t c = 0; c < s.widths.size(); ++c) {
        sum += s.widths[c];
        over += s.widths[c] - header[c];
    }
    if (sum > width && over > 0) {
        // Each column gives up its part of what the list lacks, never below its header.
        const int lack = std::min(over, sum - width);
        int given = 0;
        for (size_t c = 0; c < s.widths.size(); ++c) {
            const int extra = s.widths[c] - header[c];
            const int part = c + 1 == s.widths.size()
                                 ? lack - given
                                 : static_cast<int>(static_cast<long long>(lack) * extra / over);
            s.widths[c] -= std::min(part, extra);
            given += std::min(part, extra);
        }
        sum -= given;
    }
    if (!s.widths.empty() && sum < width) s.widths.back() += width - sum;
    return s;
}

Size Natural(View& v) {
    switch (v.cls) {
    case Cls::Pane:
    case Cls::Table:
    case Cls::Flip:
        return Stacked(v);
    case Cls::Splitter: {
        Size side = v.panes[0] ? Natural(*v.panes[0]) : Size{};
        Size lower = v.panes[2] ? Natural(*v.panes[2]) : Size{};
        return {std::max(v.bars[0], side.w) + kBar + std::max(100, lower.w),
                std::max({side.h, v.bars[1] + kBar + lower.h, 100})};
    }
    case Cls::Scroll:
        return v.content ? Natural(*v.content) : Size{50, 50};
    case Cls::Tree: {
        int w = 150;
        const auto rows = ShownNodes(v);
        for (auto [node, depth] : rows)
            w = std::max(w, LabelWidth(v, node, depth) + kCellInset);
        return {w, std::max(96, kLineHeight * static_cast<int>(rows.size()))};
    }
    case Cls::List:
        return {std::max(150, 100 * static_cast<int>(v.columns.size())), 96};
    case Cls::HTML:
        return {200, 100};
    case Cls::ToolBar: {
        int w = 0;
        for (ToolButton* b : v.bar->buttons)
            w += ButtonWidth(b->label.empty() ? b->name : b->label) + 4;
        return {w, kToolRow};
    }
    case Cls::PushButton:
        return {ButtonWidth(v.title), 20};
    case Cls::StaticIcon:
        return {32, 32};
    case Cls::StaticText: {
        std::u16string t = FromUtf8(v.title);
        return {TextWidth(t), std::max(kLineHeight, TextHeight(t, std::max(1, TextWidth(t))))};
    }
    case Cls::Gap:
        return {std::max(0, SettingOr(v, kGap, TarvViewGap::kWidth, 0)),
                std::max(0, SettingOr(v, kGap, TarvViewGap::kHeight, 0))};
    }
    return {};
}

Layout LayOut(View& root) {
    Layout out;
    Size s = Natural(root);
    const bool framed = root.frame.right > root.frame.left && root.frame.bottom > root.frame.top;
    if (framed) s = {root.frame.right - root.frame.left, root.frame.bottom - root.frame.top};
    out.root = {0, 0, s.w, s.h};
    Placer(out).Place(root, out.root, framed);
    return out;
}

} // namespace tarv::host::ui::views::detail
