// Pictures of the viewer's views (Views.h, Picture): the host's layout of a tree of views, and
// its drawing in SVG.
//
// The layout: a leaf takes its natural size (a push button its title plus 20, at least 64 x 20;
// a static text its lines; a static icon 32 x 32; a gap the width and height it was given; a
// tree 150 wide and a line per shown node, at least 96 high; a list box 150 x 96, 100 per
// column when wider; an HTML view 200 x 100; a tool-bar view its buttons). A container (pane,
// table, flip) stacks its shown children down, or across when a table's direction (entry 0)
// is 2, inside its margins and spacing (container entry 15); a child fills the container's
// width across a column (height down a row) when the container's placement (entries 6 and 7)
// is 3, and the last child takes what is left along the stack. A flip container gives its shown
// child the whole inside. A splitter puts its side pane beside its vertical bar and its upper
// and lower content panes on either side of its horizontal bar (bars 4 wide); a scroll view
// shows its content from the top, as wide as itself, clipped.
#include "ViewMenus.h"
#include "ViewsTables.h"

#include "Svg.h"
#include "TextMetrics.h"

#include <algorithm>
#include <sstream>

namespace tarv::host::ui::views {
namespace {

using namespace detail;

struct Size {
    int w = 0, h = 0;
};
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

constexpr int kBar = 4;

int32_t SettingOr(const View& v, Tab t, unsigned n, int32_t fallback) {
    auto it = v.settings.find({TabName(t), n});
    return it == v.settings.end() ? fallback : it->second;
}

bool IsContainer(const View& v) {
    return Applies(kContainer, v.cls);
}
bool Across(const View& v) {
    return v.cls == Cls::Table && SettingOr(v, kTable, TarvViewTable::kDirection, 1) == 2;
}
int Spacing(const View& v) {
    return std::max(0, SettingOr(v, kContainer, TarvViewContainer::kSpacing, 0));
}
int ButtonWidth(const std::string& label) {
    return std::max(64, TextWidth(FromUtf8(label)) + 20);
}

// The shown tree nodes, depth first: the children of expanded nodes only.
void ShownNodes(View& tree, int32_t node, int depth, std::vector<std::pair<int32_t, int>>& out) {
    for (int32_t c : tree.tree->nodes.at(node).children) {
        out.push_back({c, depth});
        if (tree.tree->nodes.at(c).expanded) ShownNodes(tree, c, depth + 1, out);
    }
}

Size Natural(View& v);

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

Size Natural(View& v) {
    switch (v.cls) {
    case Cls::Pane:
    case Cls::Table:
    case Cls::Flip:
        return Stacked(v);
    case Cls::Splitter: {
        Size side = v.panes[0] ? Natural(*v.panes[0]) : Size{};
        Size lower = v.panes[2] ? Natural(*v.panes[2]) : Size{};
        return {v.bars[0] + kBar + std::max(100, lower.w),
                std::max({side.h, v.bars[1] + kBar + lower.h, 100})};
    }
    case Cls::Scroll:
        return v.content ? Natural(*v.content) : Size{50, 50};
    case Cls::Tree: {
        std::vector<std::pair<int32_t, int>> rows;
        ShownNodes(v, 1, 0, rows);
        return {150, std::max(96, kLineHeight * static_cast<int>(rows.size()))};
    }
    case Cls::List:
        return {std::max(150, 100 * static_cast<int>(v.columns.size())), 96};
    case Cls::HTML:
        return {200, 100};
    case Cls::ToolBar: {
        int w = 0;
        for (ToolButton* b : v.bar->buttons)
            w += ButtonWidth(b->label.empty() ? b->name : b->label) + 4;
        return {w, 24};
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

class Painter {
public:
    std::string Paint(View& root) {
        Size s = Natural(root);
        if (root.frame.right > root.frame.left && root.frame.bottom > root.frame.top)
            s = {root.frame.right - root.frame.left, root.frame.bottom - root.frame.top};
        out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << s.w << "\" height=\"" << s.h
             << "\" viewBox=\"0 0 " << s.w << " " << s.h
             << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
        Place(root, {0, 0, s.w, s.h});
        out_ << "</svg>\n";
        return out_.str();
    }

private:
    void Rect(const Box& b, const char* style) {
        out_ << "<rect x=\"" << b.x << "\" y=\"" << b.y << "\" width=\"" << b.w << "\" height=\""
             << b.h << "\" " << style << "/>";
    }
    void Text(int x, int y, const std::string& text, const char* extra = "") {
        out_ << "<text x=\"" << x << "\" y=\"" << y << "\"" << extra << ">" << XmlEscaped(text)
             << "</text>";
    }

    void Place(View& v, const Box& b) {
        out_ << "<g class=\"view\" data-class=\"" << NameOf(v.cls) << "\"";
        if (!v.name.empty()) out_ << " data-name=\"" << XmlEscaped(v.name) << "\"";
        if (!v.title.empty()) out_ << " data-title=\"" << XmlEscaped(v.title) << "\"";
        out_ << ">";
        Rect(b, v.cls == Cls::PushButton ? "rx=\"4\" fill=\"#f4f4f4\" stroke=\"#707070\""
                : IsContainer(v)         ? "fill=\"none\" stroke=\"#c8c8c8\" stroke-dasharray=\"2\""
                                         : "fill=\"#ffffff\" stroke=\"#a0a0a0\"");
        Content(v, b);
        out_ << "</g>\n";
    }

    void Content(View& v, const Box& b) {
        switch (v.cls) {
        case Cls::Pane:
        case Cls::Table:
        case Cls::Flip:
            return Children(v, b);
        case Cls::Splitter:
            return Panes(v, b);
        case Cls::Scroll:
            return Scrolled(v, b);
        case Cls::Tree:
            return TreeRows(v, b);
        case Cls::List:
            return ListRows(v, b);
        case Cls::HTML:
            return Page(v, b);
        case Cls::ToolBar:
            return Buttons(v, b);
        case Cls::PushButton:
            return Text(b.x + b.w / 2, b.y + b.h / 2 + 4, v.title, " text-anchor=\"middle\"");
        case Cls::StaticIcon:
            return Text(b.x + 2, b.y + 12, v.icon, " font-size=\"8\"");
        case Cls::StaticText:
            return Lines(FromUtf8(v.title), b);
        case Cls::Gap:
            return;
        }
    }

    void Lines(std::u16string_view text, const Box& b) {
        auto lines = WrapText(text, std::max(1, b.w));
        for (size_t i = 0; i < lines.size() && kLineHeight * static_cast<int>(i) < b.h; ++i)
            Text(b.x, b.y + 12 + kLineHeight * static_cast<int>(i), ToUtf8(lines[i]));
    }

    void Children(View& v, const Box& b) {
        Box inner{b.x + v.margins[1], b.y + v.margins[0], b.w - v.margins[1] - v.margins[3],
                  b.h - v.margins[0] - v.margins[2]};
        std::vector<View*> shown;
        for (View* c : v.children)
            if (c->visible) shown.push_back(c);
        if (v.cls == Cls::Flip) {
            if (!shown.empty()) Place(*shown.front(), inner);
            return;
        }
        const bool across = Across(v);
        const bool fillCross =
            SettingOr(v, kContainer,
                      across ? TarvViewContainer::kAlignDown : TarvViewContainer::kAlignAcross,
                      1) == 3;
        const bool fillAlong =
            SettingOr(v, kContainer,
                      across ? TarvViewContainer::kAlignAcross : TarvViewContainer::kAlignDown,
                      1) == 3;
        int at = across ? inner.x : inner.y;
        for (size_t i = 0; i < shown.size(); ++i) {
            Size n = Natural(*shown[i]);
            const int end = across ? inner.x + inner.w : inner.y + inner.h;
            int along = across ? n.w : n.h;
            if (fillAlong && i + 1 == shown.size()) along = std::max(along, end - at);
            const int cross = fillCross ? (across ? inner.h : inner.w) : (across ? n.h : n.w);
            Place(*shown[i],
                  across ? Box{at, inner.y, along, cross} : Box{inner.x, at, cross, along});
            at += along + Spacing(v);
        }
    }

    void Panes(View& v, const Box& b) {
        const int bar = std::clamp(v.bars[0], 0, std::max(0, b.w - kBar));
        const int sideX = v.sideRight ? b.x + bar + kBar : b.x;
        const int sideW = v.sideRight ? b.w - bar - kBar : bar;
        const int contentX = v.sideRight ? b.x : b.x + bar + kBar;
        const int contentW = v.sideRight ? bar : b.w - bar - kBar;
        const int split = std::clamp(v.bars[1], 0, std::max(0, b.h - kBar));
        Rect({b.x + bar, b.y, kBar, b.h}, "class=\"bar\" fill=\"#d0d0d0\"");
        Rect({contentX, b.y + split, contentW, kBar}, "class=\"bar\" fill=\"#d0d0d0\"");
        const Box boxes[3] = {{sideX, b.y, sideW, b.h},
                              {contentX, b.y, contentW, split},
                              {contentX, b.y + split + kBar, contentW, b.h - split - kBar}};
        for (int i = 0; i < 3; ++i)
            if (v.panes[i] && v.panes[i]->visible) Place(*v.panes[i], boxes[i]);
    }

    void Scrolled(View& v, const Box& b) {
        if (!v.content || !v.content->visible) return;
        const std::string id = "clip" + std::to_string(++clips_);
        out_ << "<clipPath id=\"" << id << "\">";
        Rect(b, "");
        out_ << "</clipPath><g clip-path=\"url(#" << id << ")\">";
        Place(*v.content, {b.x, b.y, b.w, std::max(b.h, Natural(*v.content).h)});
        out_ << "</g>";
    }

    void Row(const Box& b, int y, bool selected) {
        if (selected)
            Rect({b.x + 1, y, b.w - 2, kLineHeight}, "class=\"selected\" fill=\"#3875d7\"");
    }

    void TreeRows(View& v, const Box& b) {
        std::vector<std::pair<int32_t, int>> rows;
        ShownNodes(v, 1, 0, rows);
        const auto& selection = v.tree->selection;
        int y = b.y;
        for (auto [node, depth] : rows) {
            if (y + kLineHeight > b.y + b.h || !v.tree->nodes.count(node)) break;
            const bool selected =
                std::find(selection.begin(), selection.end(), node) != selection.end();
            Row(b, y, selected);
            const TreeNode& n = v.tree->nodes.at(node);
            const std::string mark = n.children.empty() ? "  " : n.expanded ? "\u25BE " : "\u25B8 ";
            out_ << "<g class=\"node\" data-node=\"" << node << "\">";
            Text(b.x + 4 + 12 * depth, y + 12, mark + LabelOf(v, node),
                 selected ? " fill=\"#ffffff\"" : "");
            out_ << "</g>";
            y += kLineHeight;
        }
    }

    void ListRows(View& v, const Box& b) {
        const TarvView h = HandleOf(&v);
        const int columns = std::max<int>(1, static_cast<int>(v.columns.size()));
        const int width = b.w / columns;
        int x = b.x;
        for (const std::string& title : ColumnTitles(h)) {
            Text(x + 4, b.y + 12, title, " font-weight=\"bold\"");
            x += width;
        }
        const std::vector<size_t> selected = SelectedRows(h);
        int y = b.y + kLineHeight;
        size_t i = 0;
        for (const RowCells& row : Rows(h)) {
            if (y + kLineHeight > b.y + b.h) break;
            const bool on = std::find(selected.begin(), selected.end(), i++) != selected.end();
            Row(b, y, on);
            for (size_t c = 0; c < row.texts.size(); ++c)
                Text(b.x + 4 + width * static_cast<int>(c), y + 12, row.texts[c],
                     on ? " fill=\"#ffffff\"" : "");
            y += kLineHeight;
        }
    }

    // The page's text without its markup.
    void Page(View& v, const Box& b) {
        std::string text;
        bool inTag = false;
        for (char c : v.page) {
            if (c == '<') inTag = true;
            if (!inTag) text += c;
            if (c == '>') inTag = false;
        }
        Lines(FromUtf8(text), {b.x + 4, b.y + 2, b.w - 8, b.h - 4});
    }

    void Buttons(View& v, const Box& b) {
        int x = b.x + 2;
        const TarvToolBar bar = reinterpret_cast<TarvToolBar>(v.bar);
        for (ToolButton* button : v.bar->buttons) {
            const std::string label = button->label.empty() ? button->name : button->label;
            const bool enabled = button->execute && ButtonEnabled(bar, button->name);
            const int w = ButtonWidth(label);
            const std::string menu = ButtonMenu(bar, button->name);
            out_ << "<g class=\"tool\" data-name=\"" << XmlEscaped(button->name)
                 << "\" data-enabled=\"" << (enabled ? 1 : 0) << "\"";
            if (!menu.empty()) out_ << " data-menu=\"" << XmlEscaped(menu) << "\"";
            out_ << ">";
            Rect({x, b.y + 2, w, 20}, "rx=\"3\" fill=\"#f4f4f4\" stroke=\"#909090\"");
            Text(x + w / 2, b.y + 16, label,
                 enabled ? " text-anchor=\"middle\"" : " text-anchor=\"middle\" fill=\"#a0a0a0\"");
            if (!menu.empty() && OpenMenu() == menu) MenuItemsAt(menu, x, b.y + 24);
            out_ << "</g>";
            x += w + 4;
        }
    }

    // The open drop-down under its button: its shown items with their states.
    void MenuItemsAt(const std::string& menu, int x, int y) {
        out_ << "<g class=\"menu\" data-name=\"" << XmlEscaped(menu) << "\">";
        for (const MenuItemShown& item : MenuItems(menu)) {
            if (!item.shown) continue;
            const std::string label = (item.marked ? "\u2713 " : "") + item.label;
            out_ << "<g class=\"menu-item\" data-name=\"" << XmlEscaped(item.name)
                 << "\" data-enabled=\"" << (item.enabled ? 1 : 0) << "\" data-marked=\""
                 << (item.marked ? 1 : 0) << "\">";
            Rect({x, y, 200, 20}, "fill=\"#ffffff\" stroke=\"#909090\"");
            Text(x + 6, y + 14, label, item.enabled ? "" : " fill=\"#a0a0a0\"");
            out_ << "</g>";
            y += 20;
        }
        out_ << "</g>";
    }

    std::ostringstream out_;
    int clips_ = 0;
};

} // namespace

std::string Picture(TarvView root) {
    return Painter().Paint(Live(root));
}

} // namespace tarv::host::ui::views
