// The layout check of dialogs (LayoutCheck.h); the views' half is in ViewsLayoutCheck.cpp.
#include "LayoutCheck.h"

#include "TextMetrics.h"

#include <cstdlib>

namespace tarv::host::ui {
namespace {

bool Intersects(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
bool Contains(const Rect& outer, const Rect& inner) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}
bool Empty(const Rect& r) {
    return r.Width() <= 0 || r.Height() <= 0;
}

std::string RectText(const Rect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
           std::to_string(r.Width()) + "x" + std::to_string(r.Height()) + ")";
}

// An item as the fault names it: its ID, else its type, and the start of its label (what was
// typed into a field is never written).
std::string Name(const Item& i) {
    std::string s = i.id ? ItemIdText(i.id) : i.kind == Kind::Tab ? "tab" : i.typeName;
    if (!i.text.empty() && !i.IsTextEdit()) {
        std::string t = ToUtf8(i.text.substr(0, 32));
        s += " \"" + t + (i.text.size() > 32 ? "...\"" : "\"");
    }
    return s + " " + RectText(WindowBounds(i));
}

// A group that only arranges its items ("Rtk Item Group Type") is never shown, and the
// toolkit's text fitting moves items across it: it moves the items that have an ID, never their
// arranging groups.  Items are judged against the groups the user sees.
bool Arranging(const Item& i) {
    return i.kind == Kind::View;
}
bool IsGroup(const Item& i) {
    return i.kind == Kind::Root || i.kind == Kind::View || i.kind == Kind::Cluster ||
           i.kind == Kind::Tab || i.kind == Kind::TabGroup;
}
bool IsAncestor(const Item& a, const Item& b) {
    for (const Item* p = b.parent; p; p = p->parent)
        if (p == &a) return true;
    return false;
}

// The group whose bounds hold the item for the user.
const Item* HoldingGroup(const Item& i) {
    const Item* p = i.parent;
    while (p && p->kind != Kind::Root && Arranging(*p))
        p = p->parent;
    return p;
}

// The spacing a layout keeps between neighbours, and the widest margin it keeps between an
// item and what follows it: the dialog's (GRAMMAR.md).
constexpr int kSpacing = 8;
constexpr int kMargin = 10;

class Checker {
public:
    explicit Checker(Dialog& d) : d_(d) {}

    std::vector<std::string> Run() {
        window_ = {0, 0, d_.root->frame.Height(), d_.root->frame.Width()};
        PreOrder(*d_.root, [&](Item& i) {
            if (&i == d_.root.get() || !IsShown(i) || Arranging(i)) return;
            shown_.push_back(&i);
        });
        for (Item* i : shown_) {
            const Rect r = WindowBounds(*i);
            if (Empty(r)) continue;
            Inside(*i, r);
            Fits(*i, r);
            Joined(*i);
        }
        Overlaps();
        Rooms();
        Panes();
        Placeholders();
        Size();
        return std::move(faults_);
    }

private:
    void Fault(const std::string& rule, const std::string& what) {
        faults_.push_back(rule + ": " + what);
    }

    void Inside(const Item& i, const Rect& r) {
        if (!Contains(window_, r)) {
            Fault("outside", Name(i) + " reaches past the window " + RectText(window_));
            return;
        }
        // A pane's frame on the window's edge is drawn past it: the window keeps a margin.
        if ((i.kind == Kind::TabGroup || i.kind == Kind::Cluster) &&
            (r.left <= window_.left || r.top <= window_.top || r.right >= window_.right ||
             r.bottom >= window_.bottom))
            Fault("outside", Name(i) + " runs to the edge of the window " + RectText(window_));
        const Item* g = HoldingGroup(i);
        if (!g || g->kind == Kind::Root) return;
        const Rect gr = WindowBounds(*g);
        if (!Empty(gr) && !Contains(gr, r))
            Fault("outside", Name(i) + " reaches past its group " + Name(*g));
    }

    // A text's room, by the way the item shows it (Svg.cpp draws them so).
    void Fits(const Item& i, const Rect& r) {
        const int tw = TextWidth(i.text);
        switch (i.kind) {
        case Kind::StaticText:
        case Kind::LinkText:
            if (!i.text.empty() && TextHeight(i.text, r.Width()) > r.Height())
                Fault("text", Name(i) + " needs " +
                                  std::to_string(TextHeight(i.text, r.Width())) +
                                  " pixels of height once wrapped");
            break;
        case Kind::Button:
            if (tw + 8 > r.Width() || r.Height() < kLineHeight)
                Fault("text", Name(i) + " is too small for its title (" + std::to_string(tw) +
                                  " wide)");
            break;
        case Kind::CheckBox:
        case Kind::Radio:
            if (!i.text.empty() && (18 + tw > r.Width() || r.Height() < kLineHeight - 2))
                Fault("text", Name(i) + " is too small for its label (" + std::to_string(tw) +
                                  " wide)");
            break;
        case Kind::Popup: {
            // What a text-edit pop-up holds was typed, or edited: it scrolls like a field.
            if (i.IsTextEdit()) break;
            const std::u16string& shown =
                i.list && i.list->active ? i.list->active->text : i.text;
            if (TextWidth(shown) + 22 > r.Width())
                Fault("text", Name(i) + " is too narrow for its choice \"" + ToUtf8(shown) + "\"");
            break;
        }
        case Kind::Cluster:
            if (!i.text.empty() && tw + 16 > r.Width())
                Fault("text", Name(i) + " is too narrow for its title");
            break;
        case Kind::TabGroup: {
            int strip = 0;
            for (auto& t : i.children)
                if (t->kind == Kind::Tab && t->visible) strip += TextWidth(t->text) + 16;
            if (strip > r.Width())
                Fault("text", Name(i) + " is too narrow for its tabs' titles (" +
                                  std::to_string(strip) + " wide)");
            break;
        }
        case Kind::ListView:
            Columns(i, r);
            break;
        default:
            break;
        }
    }

    void Columns(const Item& i, const Rect& r) {
        // The widths the list shows, once its columns fit it.
        const std::vector<int32_t> widths = ShownColumnWidths(*i.rows, r.Width());
        int x = 0;
        for (size_t k = 0; k < widths.size(); ++k) {
            const ListColumn& c = i.rows->columns[k];
            if (TextWidth(c.title) + 6 > widths[k])
                Fault("column", Name(i) + ": column \"" + ToUtf8(c.title) + "\" is " +
                                    std::to_string(widths[k]) + " wide, narrower than its header");
            x += widths[k];
        }
        if (x > r.Width())
            Fault("column", Name(i) + ": its columns take " + std::to_string(x) + " pixels");
    }

    void Overlaps() {
        for (size_t a = 0; a < shown_.size(); ++a) {
            const Item& ia = *shown_[a];
            // A tab shows nothing of its own but what it holds.
            if (ia.kind == Kind::Tab) continue;
            const Rect ra = WindowBounds(ia);
            if (Empty(ra)) continue;
            for (size_t b = a + 1; b < shown_.size(); ++b) {
                const Item& ib = *shown_[b];
                if (ib.kind == Kind::Tab) continue;
                const Rect rb = WindowBounds(ib);
                if (Empty(rb) || !Intersects(ra, rb)) continue;
                if (IsAncestor(ia, ib) || IsAncestor(ib, ia)) continue;
                if ((IsGroup(ia) && Contains(ra, rb)) || (IsGroup(ib) && Contains(rb, ra)))
                    continue;
                Fault("overlap", Name(ia) + " and " + Name(ib));
            }
        }
    }

    // A button that lies in a tab group or a cluster that does not hold it reads as one of
    // that pane's own controls (the window's OK drawn on a tab's page).
    void Panes() {
        for (const Item* b : shown_) {
            if (b->kind != Kind::Button) continue;
            const Rect r = WindowBounds(*b);
            if (Empty(r)) continue;
            for (const Item* g : shown_) {
                if ((g->kind != Kind::TabGroup && g->kind != Kind::Cluster) || IsAncestor(*g, *b))
                    continue;
                const Rect gr = WindowBounds(*g);
                if (!Empty(gr) && Contains(gr, r))
                    Fault("pane", Name(*b) + " lies in " + Name(*g) + ", which does not hold it");
            }
        }
    }

    // Whether the word that ends at the stop reads as a sentence's last word: it starts in lower
    // case (a dotted name, "Tarvix.Sibling", starts in upper case) and holds only letters and
    // hyphens (a path, "/tmp/tmp.Hz3D", an address or a number is no sentence).
    static bool SentenceWord(const std::u16string& t, size_t stop) {
        size_t start = stop;
        while (start > 0 && t[start - 1] != u' ' && t[start - 1] != u'(' && t[start - 1] != u'\r' &&
               t[start - 1] != u'\n')
            --start;
        for (size_t k = start; k < stop; ++k) {
            const char16_t c = t[k];
            if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-')) return false;
        }
        return t[start] >= u'a' && t[start] <= u'z';
    }

    // Two sentences run together: a word's last letter, the full stop, and the next sentence's
    // first word with no space between ("self-signed.Problems").  Typed texts are not judged.
    void Joined(const Item& i) {
        if (i.IsTextEdit() && !i.readonly) return;
        const std::u16string& t = i.text;
        for (size_t k = 1; k + 2 < t.size(); ++k) {
            const char16_t before = t[k - 1], stop = t[k], first = t[k + 1], next = t[k + 2];
            if ((stop == u'.' || stop == u'!' || stop == u'?') && before >= u'a' &&
                before <= u'z' && first >= u'A' && first <= u'Z' && next >= u'a' && next <= u'z' &&
                SentenceWord(t, k)) {
                Fault("joined", Name(i) + " runs two sentences together at \"" +
                                    ToUtf8(t.substr(k > 12 ? k - 12 : 0, 24)) + "\"");
                return;
            }
        }
    }

    // The text the dialogs show for a value they do not have.  A sentence that names it in
    // place of a value while a field of the same window shows data was made before the data
    // was taken where the field takes it ("by Not available" above a "Signed by" field that
    // shows the name).
    void Placeholders() {
        static const std::u16string kPlaceholder = u"Not available";
        const Item* data = nullptr;
        for (const Item* f : shown_)
            if (f->kind == Kind::EditText && !f->password && !f->text.empty() &&
                f->text.find(kPlaceholder) == std::u16string::npos) {
                data = f;
                break;
            }
        if (!data) return;
        for (const Item* i : shown_) {
            if (i->kind != Kind::StaticText && i->kind != Kind::LinkText) continue;
            if (i->text.size() > kPlaceholder.size() &&
                i->text.find(kPlaceholder) != std::u16string::npos)
                Fault("placeholder", Name(*i) + " says \"" + ToUtf8(kPlaceholder) +
                                         "\" while " + Name(*data) + " shows data");
        }
    }

    // A window keeps its size whichever tab is chosen: the toolkit sizes a tab group for its
    // largest page.  The size and the tabs seen last stay with the dialog for the next check.
    void Size() {
        std::vector<const Item*> tabs;
        std::string titles;
        PreOrder(*d_.root, [&](Item& g) {
            if (g.kind != Kind::TabGroup) return;
            tabs.push_back(g.selectedTab);
            titles += (titles.empty() ? "\"" : ", \"") +
                      (g.selectedTab ? ToUtf8(g.selectedTab->text) : std::string()) + "\"";
        });
        Dialog::Seen& seen = d_.layoutSeen;
        const int w = window_.Width(), h = window_.Height();
        if (seen.width >= 0 && seen.tabs != tabs && (seen.width != w || seen.height != h))
            Fault("size", "the window is " + std::to_string(w) + "x" + std::to_string(h) +
                              " on tab " + titles + " and " + std::to_string(seen.width) + "x" +
                              std::to_string(seen.height) + " on tab " + seen.titles);
        seen = {w, h, std::move(tabs), std::move(titles)};
    }

    // The room of a hidden item: the band its bounds span across the group that holds it.  The
    // toolkit's fitting gives it up - what lies below moves up to the hidden item's top, a group
    // and the window shrink - so that what stays shown keeps the spacing of its layout.  A band
    // that stays empty for more than a line and its spacing is a fault when what follows it in
    // the layout (the next shown item of the group, or the group's or window's bottom edge)
    // follows it directly or across other hidden items' bands: the gap came from hiding, not
    // from an area the layout keeps (a wizard's page, a frame's column).
    void Rooms() {
        std::vector<Rect> hidden;
        PreOrder(*d_.root, [&](Item& h) {
            if (!h.visible && h.parent && IsShown(*h.parent)) hidden.push_back(WindowBounds(h));
        });
        PreOrder(*d_.root, [&](Item& h) {
            if (h.visible || !h.parent || !IsShown(*h.parent) || h.kind == Kind::Tab ||
                h.parent->kind == Kind::TabGroup)
                return;
            const Rect r = WindowBounds(h);
            if (Empty(r)) return;
            const Item* g = HoldingGroup(h);
            const bool inWindow = !g || g->kind == Kind::Root;
            const Rect gr = inWindow ? window_ : WindowBounds(*g);
            if (r.top >= gr.bottom) return;
            int below = gr.bottom;
            const Item* next = nullptr;
            for (const Item* s : shown_) {
                if (s->kind == Kind::Tab || IsAncestor(*s, h) || (!inWindow && !IsAncestor(*g, *s)))
                    continue;
                const Rect sr = WindowBounds(*s);
                if (Empty(sr)) continue;
                if (sr.top < r.bottom && sr.bottom > r.top) return; // the band is in use
                if (sr.top >= r.bottom && sr.top < below) {
                    below = sr.top;
                    next = s;
                }
            }
            // A tab keeps its group's content area, which its tallest sibling sets.
            if (!next && g && g->kind == Kind::Tab) return;
            if (below - r.top <= kLineHeight + kSpacing) return;
            if (!Follows(r.bottom, below, hidden)) return;
            Fault("empty", "hidden " + Name(h) + " leaves " + std::to_string(below - r.top) +
                               " pixels empty above " +
                               (next       ? Name(*next)
                                : inWindow ? std::string("the window's bottom")
                                           : "the bottom of " + Name(*g)));
        });
    }

    // Whether the edge at y follows from the one at from within a margin, or across the bands
    // of hidden items that lie one after the other.
    static bool Follows(int from, int y, const std::vector<Rect>& hidden) {
        for (;;) {
            if (y - from <= kMargin) return true;
            int further = from;
            for (const Rect& h : hidden)
                if (h.top >= from && h.top - from <= kMargin && h.bottom > further)
                    further = h.bottom;
            if (further == from || further >= y) return further >= y;
            from = further;
        }
    }

    Dialog& d_;
    Rect window_;
    std::vector<Item*> shown_;
    std::vector<std::string> faults_;
};

bool& CheckFlag() {
    static bool on = [] {
        const char* v = std::getenv("TARVIX_LAYOUT_CHECK");
        return v && *v;
    }();
    return on;
}

} // namespace

std::vector<std::string> CheckDialogLayout(Dialog& d) {
    if (!d.root) return {};
    return Checker(d).Run();
}

void SetLayoutCheck(bool on) {
    CheckFlag() = on;
}
bool LayoutCheckOn() {
    return CheckFlag();
}

} // namespace tarv::host::ui
