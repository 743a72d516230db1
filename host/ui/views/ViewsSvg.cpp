// Pictures of the viewer's views (Views.h, Picture): the host's layout of a tree of views
// (ViewsLayout.cpp) drawn in SVG.
#include "ViewMenus.h"
#include "ViewsLayout.h"
#include "ViewsTables.h"

#include "ui/layout/Svg.h"
#include "ui/layout/TextMetrics.h"

#include <algorithm>
#include <sstream>

namespace tarv::host::ui::views {
namespace {

using namespace detail;

// Draws one tree of views as an SVG text. Paint lays the tree out and places the root; Place draws
// a view's group and frame and hands over to Content, which picks the drawing by class, and
// containers call Place again for what they hold. All boxes are in the picture's own coordinates,
// so no group needs a transform. Text and clip numbers accumulate in the object, so each picture
// takes a new Painter.
class Painter {
public:
    std::string Paint(View& root) {
        layout_ = LayOut(root);
        const Size s{layout_.root.w, layout_.root.h};
        out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << s.w << "\" height=\"" << s.h
             << "\" viewBox=\"0 0 " << s.w << " " << s.h
             << "\" " << kPictureFont << ">\n";
        Place(root);
        out_ << "</svg>\n";
        return out_.str();
    }

private:
    // The style goes into the tag as it is, unescaped, so it must be well-formed attributes.
    void Rect(const Box& b, const char* style) {
        out_ << "<rect x=\"" << b.x << "\" y=\"" << b.y << "\" width=\"" << b.w << "\" height=\""
             << b.h << "\" " << style << "/>";
    }
    // The text is escaped, but extra is not: it is set right after the y attribute and must begin
    // with a space.
    void Text(int x, int y, const std::string& text, const char* extra = "") {
        out_ << "<text x=\"" << x << "\" y=\"" << y << "\"" << extra << ">" << XmlEscaped(text)
             << "</text>";
    }

    void Place(View& v) {
        auto at = layout_.boxes.find(&v);
        // A view without a box is not shown; it is left out together with all it holds.
        if (at == layout_.boxes.end()) return;
        const Box b = at->second;
        out_ << "<g class=\"view\" data-class=\"" << NameOf(v.cls) << "\"";
        if (!v.name.empty()) out_ << " data-name=\"" << XmlEscaped(v.name) << "\"";
        if (!v.title.empty()) out_ << " data-title=\"" << XmlEscaped(v.title) << "\"";
        out_ << ">";
        Rect(b, v.cls == Cls::PushButton ? "rx=\"4\" fill=\"#f4f4f4\" stroke=\"#707070\""
                : IsContainer(v)         ? "fill=\"none\" stroke=\"#c8c8c8\" stroke-dasharray=\"2\""
                                         : "fill=\"#ffffff\" stroke=\"#a0a0a0\"");
        // SVG paints in document order, so the content must follow the frame, whose fill would
        // cover it.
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
            // The baseline lies 4 below the middle: a button at y 10 and 20 high has its title at
            // y 24.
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
        // A line is drawn when its top lies above the box's bottom, so the last one may reach past
        // it.
        for (size_t i = 0; i < lines.size() && kLineHeight * static_cast<int>(i) < b.h; ++i)
            Text(b.x, b.y + 12 + kLineHeight * static_cast<int>(i), ToUtf8(lines[i]));
    }

    void Children(View& v, const Box&) {
        for (View* c : v.children)
            Place(*c);
    }

    void Panes(View& v, const Box& b) {
        const std::vector<Box>& p = layout_.panes.at(&v);
        const Box& side = p[0];
        // The bar stands between the side pane and the content. A side pane at x 0 and 170 wide
        // puts it at 170; one at the right, at x 330, puts it at 326, as the bar is 4 wide.
        const int barX = v.sideRight ? side.x - kBar : side.x + side.w;
        Rect({barX, b.y, kBar, b.h}, "class=\"bar\" fill=\"#d0d0d0\"");
        Rect({p[1].x, p[1].y + p[1].h, p[1].w, kBar}, "class=\"bar\" fill=\"#d0d0d0\"");
        // Goes through the panes, not the children: a child set in no pane is not drawn.
        for (View* pane : v.panes)
            if (pane) Place(*pane);
    }

    void Scrolled(View& v, const Box& b) {
        if (!v.content || !v.content->visible) return;
        // Clip paths are referred to by id, so each needs its own within the picture; lists draw
        // from the same counter.
        const std::string id = "clip" + std::to_string(++clips_);
        out_ << "<clipPath id=\"" << id << "\">";
        Rect(b, "");
        out_ << "</clipPath><g clip-path=\"url(#" << id << ")\">";
        // The content keeps its full box, which may be longer than the view; the clip cuts off the
        // rest.
        Place(*v.content);
        out_ << "</g>";
    }

    // Fills the background of a selected row, 1 pixel in from each side. It must come before the
    // row's text, which it would otherwise cover.
    void Row(const Box& b, int y, bool selected) {
        if (selected)
            Rect({b.x + 1, y, b.w - 2, kLineHeight}, "class=\"selected\" fill=\"#3875d7\"");
    }

    void TreeRows(View& v, const Box& b) {
        const auto& selection = v.tree->selection;
        int y = b.y;
        for (auto [node, depth] : ShownNodes(v)) {
            // Only whole rows are drawn, and drawing ends at the first that does not fit or whose
            // node is no longer in the tree.
            if (y + kLineHeight > b.y + b.h || !v.tree->nodes.count(node)) break;
            const bool selected =
                std::find(selection.begin(), selection.end(), node) != selection.end();
            Row(b, y, selected);
            out_ << "<g class=\"node\" data-node=\"" << node << "\">";
            // The label moves in by its level: at depth 2 it starts 4 + 2 * 12 = 28 pixels from
            // the tree's left edge.
            Text(b.x + kCellInset + kIndent * depth, y + 12, ShownLabel(v, node),
                 selected ? " fill=\"#ffffff\"" : "");
            out_ << "</g>";
            y += kLineHeight;
        }
    }

    // A list's header and rows; a cell's text is clipped to its column.
    void ListRows(View& v, const Box& b) {
        const ListShown shown = ShowList(v, b.w);
        std::vector<std::string> clips;
        int x = b.x;
        for (size_t c = 0; c < shown.widths.size(); ++c) {
            clips.push_back("clip" + std::to_string(++clips_));
            out_ << "<clipPath id=\"" << clips.back() << "\">";
            // The column is cut at the list's right edge. In a list 200 wide, columns of 150 and
            // 100 get clips of 150 and 50; a third would start at 250, where the width of -50
            // becomes 0.
            Rect({x, b.y, std::max(0, std::min(shown.widths[c], b.x + b.w - x)), b.h}, "");
            out_ << "</clipPath>";
            out_ << "<g class=\"column\" data-width=\"" << shown.widths[c] << "\" clip-path=\"url(#"
                 << clips.back() << ")\">";
            Text(x + kCellInset, b.y + 12, shown.titles[c], " font-weight=\"bold\"");
            out_ << "</g>";
            x += shown.widths[c];
        }
        const std::vector<size_t> selected = SelectedRows(HandleOf(&v));
        // The first line of the box belongs to the header.
        int y = b.y + kLineHeight;
        size_t i = 0;
        for (const auto& row : shown.rows) {
            if (y + kLineHeight > b.y + b.h) break;
            // The index steps on with each row drawn, to match the row numbers that SelectedRows
            // gives.
            const bool on = std::find(selected.begin(), selected.end(), i++) != selected.end();
            Row(b, y, on);
            x = b.x;
            // A row may have more or fewer cells than there are columns; a cell without a column
            // has no clip and is left out.
            for (size_t c = 0; c < row.size() && c < shown.widths.size(); ++c) {
                out_ << "<g clip-path=\"url(#" << clips[c] << ")\">";
                Text(x + kCellInset, y + 12, row[c], on ? " fill=\"#ffffff\"" : "");
                out_ << "</g>";
                x += shown.widths[c];
            }
            y += kLineHeight;
        }
    }

    // The page's text without its markup.
    void Page(View& v, const Box& b) {
        std::string text;
        bool inTag = false;
        // The flag is set before the copy and cleared after it, so both angle brackets of a tag
        // are dropped: "<b>Hi</b>" gives "Hi".
        for (char c : v.page) {
            if (c == '<') inTag = true;
            if (!inTag) text += c;
            if (c == '>') inTag = false;
        }
        Lines(FromUtf8(text), {b.x + 4, b.y + 2, b.w - 8, b.h - 4});
    }

    void Buttons(View& v, const Box& b) {
        const TarvToolBar bar = reinterpret_cast<TarvToolBar>(v.bar);
        // The boxes stand in the order of the bar's buttons, so one index serves both.
        const std::vector<Box> boxes = ToolButtonBoxes(v, b);
        for (size_t i = 0; i < v.bar->buttons.size(); ++i) {
            ToolButton* button = v.bar->buttons[i];
            const std::string label = button->label.empty() ? button->name : button->label;
            // A button without an execute procedure is drawn as disabled, without asking
            // ButtonEnabled.
            const bool enabled = button->execute && ButtonEnabled(bar, button->name);
            const Box& at = boxes[i];
            const std::string menu = ButtonMenu(bar, button->name);
            out_ << "<g class=\"tool\" data-name=\"" << XmlEscaped(button->name)
                 << "\" data-enabled=\"" << (enabled ? 1 : 0) << "\"";
            if (button->marked && ButtonMarked(bar, button->name)) out_ << " data-marked=\"1\"";
            if (!menu.empty()) out_ << " data-menu=\"" << XmlEscaped(menu) << "\"";
            out_ << ">";
            Rect(at, "rx=\"3\" fill=\"#f4f4f4\" stroke=\"#909090\"");
            Text(at.x + at.w / 2, at.y + 14, label,
                 enabled ? " text-anchor=\"middle\"" : " text-anchor=\"middle\" fill=\"#a0a0a0\"");
            // Menus are matched by name, which NewMenu keeps unique. The drop-down starts 22 below
            // the button's top.
            if (!menu.empty() && OpenMenu() == menu) MenuItemsAt(menu, at.x, at.y + 22);
            out_ << "</g>";
        }
    }

    // The open drop-down under its button: its shown items with their states.
    void MenuItemsAt(const std::string& menu, int x, int y) {
        out_ << "<g class=\"menu\" data-name=\"" << XmlEscaped(menu) << "\">";
        for (const MenuItemShown& item : MenuItems(menu)) {
            // Skipped before y moves on, so a hidden item leaves no gap between its neighbours.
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

    Layout layout_;
    std::ostringstream out_;
    int clips_ = 0;
};

} // namespace

std::string Picture(TarvView root) {
    // Throws std::invalid_argument when the handle is not a live view. The new Painter starts its
    // clip numbers at 1 again.
    return Painter().Paint(Live(root));
}

} // namespace tarv::host::ui::views
