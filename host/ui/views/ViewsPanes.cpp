// Views that hold other views in panes: flip containers, splitters and scroll views
// ("TarvViewUserInterface" 165, 541 and 271), and what tests read of them (Views.h).
#include "ViewsTables.h"

#include "core/Host.h"

namespace tarv::host::ui::views {
namespace {

using namespace detail;

// Flip containers.
int32_t ShowChild(TarvView h, int32_t position) {
    // Shows the child at a position and returns the position shown before, or -1 when none was.
    // With child 0 of three showing, position 2 returns 0 and shows the last; position -1 then
    // returns 2 and hides them all.
    View& v = Of(h, kFlip);
    int32_t former = -1;
    for (size_t i = 0; i < v.children.size(); ++i)
        if (v.children[i]->visible) former = static_cast<int32_t>(i);
    // The sign is tested before the cast, which would turn a negative position into a huge one.
    if (position >= 0 && static_cast<size_t>(position) < v.children.size())
        MakeVisible(*v.children[position]);
    else
        for (View* c : v.children)
            c->visible = false;
    return former;
}
TarvView CreateFlip(TarvView parent, int32_t a) {
    return HandleOf(&Create(Cls::Flip, parent, kFlip, TarvViewFlip::kCreate, a));
}

// Splitters: pane 0 is the side pane, 1 the upper and 2 the lower content pane.
template <int Pane, bool RightToLeft> int32_t SetPane(TarvView h, TarvView child) {
    View& v = Of(h, kSplitter);
    // Only the pane's pointer changes; a view that held the pane before remains among the
    // splitter's children.
    v.panes[Pane] = &ChildOf(v, child);
    // The side pane alone decides the side. The upper and lower panes have right-to-left entries
    // too, but these set the pane just as their counterparts do.
    if (Pane == 0) v.sideRight = RightToLeft;
    return 0;
}
template <int Bar> int32_t SetBar(TarvView h, int32_t position) {
    View& v = Of(h, kSplitter);
    // Read before it is overwritten, as the caller gets the former position: setting 200 on a new
    // splitter returns 170.
    int32_t former = v.bars[Bar];
    v.bars[Bar] = position;
    return former;
}
template <int Bar> int32_t BarOf(TarvView h, int32_t) {
    return Of(h, kSplitter).bars[Bar];
}
TarvView CreateSplitter(TarvView parent, int32_t a) {
    return HandleOf(&Create(Cls::Splitter, parent, kSplitter, TarvViewSplitter::kCreate, a));
}

// Scroll views.
int32_t SetContent(TarvView h, TarvView child) {
    View& v = Of(h, kScroll);
    // Replaces the former content, which stays a child of the scroll view.
    v.content = &ChildOf(v, child);
    return 0;
}
TarvView CreateScroll(TarvView parent, int32_t a) {
    return HandleOf(&Create(Cls::Scroll, parent, kScroll, TarvViewScroll::kCreate, a));
}

Table* FlipTable() {
    Table* t = NewWordTable<kFlip, TarvViewFlip::kCount>();
    t->Set<&ShowChild>(TarvViewFlip::kShowChild);
    t->Set<&CreateFlip>(TarvViewFlip::kCreate);
    return t;
}

Table* SplitterTable() {
    namespace S = TarvViewSplitter;
    Table* t = NewWordTable<kSplitter, S::kCount>();
    // Six entries lead to three panes, one pair for each; within a pair only the template's
    // direction differs.
    t->Set<&SetPane<0, false>>(S::kSetSide);
    t->Set<&SetPane<0, true>>(S::kSetSideRTL);
    t->Set<&SetPane<1, true>>(S::kSetUpperRTL);
    t->Set<&SetPane<1, false>>(S::kSetUpper);
    t->Set<&SetPane<2, true>>(S::kSetLowerRTL);
    t->Set<&SetPane<2, false>>(S::kSetLower);
    t->Set<&SetBar<0>>(S::kSetVerticalBar);
    t->Set<&SetBar<1>>(S::kSetHorizontalBar);
    t->Set<&BarOf<0>>(S::kVerticalBar);
    t->Set<&BarOf<1>>(S::kHorizontalBar);
    t->Set<&CreateSplitter>(S::kCreate);
    return t;
}

Table* ScrollTable() {
    Table* t = NewWordTable<kScroll, TarvViewScroll::kCount>();
    t->Set<&SetContent>(TarvViewScroll::kSetContent);
    t->Set<&CreateScroll>(TarvViewScroll::kCreate);
    return t;
}

void Install(Host& h) {
    DefineProcs<&FlipTable>(h, TarvViewUI::kFlipProcs);
    DefineProcs<&SplitterTable>(h, TarvViewUI::kSplitterProcs);
    DefineProcs<&ScrollTable>(h, TarvViewUI::kScrollProcs);
}

// A namespace-scope object, so it is constructed with Install at program start without a call from
// elsewhere.
const HostModule module("ui pane views", &Install);

} // namespace

// Null when every child is hidden, as after ShowChild with a position out of range.
TarvView ShownChild(TarvView flip) {
    for (View* c : LiveOf(flip, Cls::Flip).children)
        if (c->visible) return HandleOf(c);
    return nullptr;
}

SplitterPanes PanesOf(TarvView splitter) {
    // Throws when the handle is not a live splitter. Panes not yet set come back as null handles.
    View& v = LiveOf(splitter, Cls::Splitter);
    // The values are matched by position, so their order must follow the fields of SplitterPanes.
    return {HandleOf(v.panes[0]),
            HandleOf(v.panes[1]),
            HandleOf(v.panes[2]),
            v.sideRight,
            v.bars[0],
            v.bars[1]};
}

TarvView ContentOf(TarvView scroll) {
    return HandleOf(LiveOf(scroll, Cls::Scroll).content);
}

} // namespace tarv::host::ui::views
