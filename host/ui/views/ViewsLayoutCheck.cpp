// The layout check of a tree of views (LayoutCheck.h), over the host's layout (ViewsLayout.h).
#include "ui/layout/LayoutCheck.h"

#include "ViewsLayout.h"
#include "ViewsTables.h"

#include "ui/layout/TextMetrics.h"

namespace tarv::host::ui::views {
namespace {

using namespace detail;

// Edges may touch: an inner box at x 60 and 40 wide is inside an outer one at x 0 and 100 wide,
// since 60 + 40 <= 100; at 41 wide it is not.
bool Inside(const Box& outer, const Box& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}
// The comparisons are strict, so boxes that only share an edge do not intersect: one from 0 to 50
// and the next from 50 on stand apart.
bool Intersects(const Box& a, const Box& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool Empty(const Box& b) {
    return b.w <= 0 || b.h <= 0;
}
std::string BoxText(const Box& b) {
    return "(" + std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) +
           "x" + std::to_string(b.h) + ")";
}

// Judges one layout, taken once at construction. Run walks the laid-out views in order, asks
// Placed how each stands to its parent and siblings and Fits whether its own content has room, and
// ends with Window for the root. Faults gather as "rule: what" texts and are moved out by Run, so
// a Checker serves for one run.
class Checker {
public:
    explicit Checker(View& root) : root_(root), l_(LayOut(root)) {}

    std::vector<std::string> Run() {
        for (const View* cv : l_.order) {
            // The layout keeps const pointers, but ShownNodes, ShowList and ToolButtonBoxes take a
            // mutable View.
            View& v = const_cast<View&>(*cv);
            const Box& b = l_.boxes.at(&v);
            Placed(v, b);
            Fits(v, b);
        }
        Window();
        return std::move(faults_);
    }

private:
    // The view must have a box in the layout, as at() throws otherwise; callers pass views from
    // the walk order or look the box up first.
    std::string Name(const View& v) {
        std::string s = NameOf(v.cls);
        if (!v.name.empty()) s += " \"" + v.name + "\"";
        if (!v.title.empty()) s += " \"" + v.title + "\"";
        return s + " " + BoxText(l_.boxes.at(&v));
    }
    void Fault(const std::string& rule, const std::string& what) {
        faults_.push_back(rule + ": " + what);
    }

    // Inside its parent, apart from its siblings; what a splitter or a window holds fills it.
    void Placed(View& v, const Box& b) {
        // The root is judged by Window instead, even when it has a parent above the tree laid out.
        if (&v == &root_) return;
        const View* p = v.parent;
        if (!p || !l_.boxes.count(p)) return;
        const Box& pb = l_.boxes.at(p);
        // A scroll view's content may be longer than the view: it scrolls.
        if (p->cls != Cls::Scroll && !Empty(b) && !Inside(pb, b))
            Fault("outside", Name(v) + " reaches past " + Name(*p));
        // The layout's pane boxes use the same indices as View::panes: side, upper, lower.
        if (p->cls == Cls::Splitter) {
            for (int i = 0; i < 3; ++i)
                if (p->panes[i] == &v && !SameBox(b, l_.panes.at(p)[i]))
                    Fault("fill", Name(v) + " does not fill its pane of " + Name(*p));
        }
        if (IsContainer(*p)) {
            for (View* s : p->children) {
                // Stopping at the view itself compares it with earlier siblings only, so an
                // overlapping pair is reported once, by the later of the two. Hidden siblings have
                // no box and are passed over.
                if (s == &v) break;
                auto sb = l_.boxes.find(s);
                if (sb != l_.boxes.end() && !Empty(b) && Intersects(b, sb->second))
                    Fault("overlap", Name(v) + " and " + Name(*s));
            }
        }
        if (v.cls == Cls::Splitter) Fills(v, b, *p);
    }

    // A window's content fills the window.
    void Window() {
        auto in = l_.inner.find(&root_);
        // Without a frame of positive width and height the root has its natural size, and there is
        // no given window to fill.
        if (in == l_.inner.end() || !Framed()) return;
        const Box span = Span(root_);
        if (!Empty(span) && !SameBox(span, in->second))
            Fault("fill", "the window's content " + BoxText(span) + " leaves part of " +
                              BoxText(in->second) + " unused");
    }
    bool Framed() const {
        return root_.frame.right > root_.frame.left && root_.frame.bottom > root_.frame.top;
    }

    static bool SameBox(const Box& a, const Box& b) {
        return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
    }

    // The box that the root's shown children take together.
    Box Span(const View& p) {
        // Starts from the first shown child, not from the zero box, which would stretch the span
        // to the origin. Boxes (10,10 50x20) and (10,30 80x20) give (10,10 80x40). Gaps between
        // children do not show in it.
        Box span{};
        bool first = true;
        for (View* c : p.children) {
            auto it = l_.boxes.find(c);
            if (it == l_.boxes.end()) continue;
            const Box& b = it->second;
            if (first) {
                span = b;
                first = false;
                continue;
            }
            // Right and bottom are taken before x and y move, since they are computed from the old
            // corner.
            const int right = std::max(span.x + span.w, b.x + b.w);
            const int bottom = std::max(span.y + span.h, b.y + b.h);
            span.x = std::min(span.x, b.x);
            span.y = std::min(span.y, b.y);
            span.w = right - span.x;
            span.h = bottom - span.y;
        }
        return span;
    }

    // A splitter takes its container's width, and the container's shown children together
    // reach the end of its inside.
    void Fills(View& v, const Box& b, const View& p) {
        auto in = l_.inner.find(&p);
        if (in == l_.inner.end()) return;
        const Box& inner = in->second;
        const Box span = Span(p);
        // Matching either dimension is enough: inside 400x300 a splitter of 400x200 passes here,
        // one of 390x200 does not. The test after it then wants the siblings to take up the
        // remaining 100.
        if (b.w != inner.w && b.h != inner.h)
            Fault("fill", Name(v) + " does not span " + Name(p));
        if (!SameBox(span, inner))
            Fault("fill", Name(v) + " and its siblings leave part of " + Name(p) + " unused");
    }

    void Fits(View& v, const Box& b) {
        switch (v.cls) {
        case Cls::Tree: {
            for (auto [node, depth] : ShownNodes(v))
                if (LabelWidth(v, node, depth) > b.w)
                    Fault("label", Name(v) + ": \"" + LabelOf(v, node) + "\" needs " +
                                       std::to_string(LabelWidth(v, node, depth)) + " pixels");
            break;
        }
        case Cls::List: {
            const ListShown s = ShowList(v, b.w);
            int sum = 0;
            for (size_t c = 0; c < s.widths.size(); ++c) {
                // The inset counts on both sides of the title, so a title 40 pixels wide needs a
                // column of 48.
                if (TextWidth(FromUtf8(s.titles[c])) + 2 * kCellInset > s.widths[c])
                    Fault("column", Name(v) + ": column \"" + s.titles[c] + "\" is " +
                                        std::to_string(s.widths[c]) + " wide");
                sum += s.widths[c];
            }
            if (sum > b.w)
                Fault("column", Name(v) + ": its columns take " + std::to_string(sum) +
                                    " pixels");
            break;
        }
        case Cls::PushButton:
            if (TextWidth(FromUtf8(v.title)) + 8 > b.w || b.h < kLineHeight)
                Fault("text", Name(v) + " is too small for its title");
            break;
        case Cls::StaticText:
            // The wrapping width is kept at 1 or more for a box that has no width.
            if (TextHeight(FromUtf8(v.title), std::max(1, b.w)) > b.h)
                Fault("text", Name(v) + " needs more height once wrapped");
            break;
        case Cls::ToolBar:
            for (const Box& button : ToolButtonBoxes(v, b))
                if (!Inside(b, button)) {
                    Fault("text", Name(v) + " is too small for its buttons");
                    // Leaves the loop over the buttons, not the switch, so that a bar gives one
                    // fault however many buttons stand outside.
                    break;
                }
            break;
        default:
            break;
        }
    }

    View& root_;
    Layout l_;
    std::vector<std::string> faults_;
};

} // namespace

std::vector<std::string> CheckLayout(TarvView root) {
    return Checker(Live(root)).Run();
}

} // namespace tarv::host::ui::views
