// What the class procedure tables share (ViewsTables.h).
#include "ViewsTables.h"

namespace tarv::host::ui::views::detail {

// The list follows the order of Tab, since the value is the index: kTable is 2 and takes the third
// name. A new table needs its name at the same position, or later names shift and the last slot is
// null. These names also key the settings that Store keeps.
const char* TabName(Tab t) {
    static constexpr const char* kNames[kTabCount] = {
        kBaseProcsTable,       kContainerProcsTable, kTableProcsTable,      kListProcsTable,
        kHTMLProcsTable,       kToolBarProcsTable,   kFlipProcsTable,       kSplitterProcsTable,
        kScrollProcsTable,     kTreeProcsTable,      kPushButtonProcsTable, kStaticIconProcsTable,
        kStaticTextProcsTable, kGapProcsTable};
    return t < kTabCount ? kNames[t] : "";
}

// Several tables can serve one view: a Table view answers to kBase, kContainer and kTable, a List
// view to kBase and kList.
bool Applies(Tab t, Cls c) {
    switch (t) {
    case kBase:
        return true;
    case kContainer:
        return c == Cls::Pane || c == Cls::Table || c == Cls::Flip;
    case kTable:
        return c == Cls::Table;
    case kList:
        return c == Cls::List;
    case kHTML:
        return c == Cls::HTML;
    case kToolBarV:
        return c == Cls::ToolBar;
    case kFlip:
        return c == Cls::Flip;
    case kSplitter:
        return c == Cls::Splitter;
    case kScroll:
        return c == Cls::Scroll;
    case kTree:
        return c == Cls::Tree;
    case kPushButton:
        return c == Cls::PushButton;
    case kStaticIcon:
        return c == Cls::StaticIcon;
    case kStaticText:
        return c == Cls::StaticText;
    case kGap:
        return c == Cls::Gap;
    default:
        return false;
    }
}

void Bad() {
    Host::Get().Raise(kTarvViewsErrParameter);
}

View& Of(TarvView h, Tab t) {
    View* v = Find(h);
    if (!v || !Applies(t, v->cls)) Bad();
    return *v;
}

// Only a direct child passes; a grandchild raises like a dead handle.
View& ChildOf(View& parent, TarvView h) {
    View* v = Find(h);
    if (!v || v->parent != &parent) Bad();
    return *v;
}

int32_t Store(View& v, Tab t, unsigned n, int32_t value) {
    // The table name is part of the key, so entry 3 of two tables holds two separate words.
    auto key = std::make_pair(std::string(TabName(t)), n);
    auto it = v.settings.find(key);
    int32_t former = it == v.settings.end() ? 0 : it->second;
    v.settings[key] = value;
    return former;
}

int32_t Word(View& v, Tab t, unsigned n, int32_t value) {
    if (t == kBase && n == TarvViewBase::kSetVisible) {
        // Read before the change, because the former state is the answer.
        int32_t former = v.visible ? 1 : 0;
        if (value)
            MakeVisible(v);
        else
            v.visible = false;
        Store(v, t, n, value);
        return former;
    }
    if (t == kBase && n == TarvViewBase::kIsVisible) return v.visible ? 1 : 0;
    if (t == kContainer && n == TarvViewContainer::kChildCount)
        return static_cast<int32_t>(v.children.size());
    // Margins also fall through to Store, which keeps the word and supplies the former value.
    if (t == kContainer && n >= TarvViewContainer::kMarginTop &&
        n <= TarvViewContainer::kMarginRight)
        v.margins[n - 1] = value;
    if (t == kList && n == TarvViewList::kRowCount) return static_cast<int32_t>(v.rows.size());
    if (t == kHTML && n == TarvViewHTML::kFits) return 1;
    return Store(v, t, n, value);
}

View& Create(Cls cls, TarvView parent, Tab t, unsigned n, int32_t word) {
    View* p = Find(parent);
    // Splitter and scroll views take children although the container table does not serve them,
    // hence the tests beside Applies.
    if (!p || !(Applies(kContainer, p->cls) || p->cls == Cls::Splitter || p->cls == Cls::Scroll))
        Bad();
    View& v = NewView(cls, p);
    Store(v, t, n, word);
    return v;
}

} // namespace tarv::host::ui::views::detail
