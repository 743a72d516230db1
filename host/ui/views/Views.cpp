// The viewer's views: the model, the class procedure tables of the base view, containers, list
// boxes, HTML and tool-bar views ("TarvViewUserInterface" 158, 159, 160, 501, 504, 542),
// release notifications (487, 488) and showing a view (521).
#include "ViewsTables.h"

#include "ui/Install.h"
#include "ui/Ui.h"
#include "core/Host.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <algorithm>
#include <utility>

namespace tarv::host::ui::views {
namespace detail {

const char* NameOf(Cls c) {
    switch (c) {
    case Cls::Pane:
        return "pane";
    case Cls::Table:
        return "table";
    case Cls::List:
        return "list";
    case Cls::HTML:
        return "html";
    case Cls::ToolBar:
        return "toolbar";
    case Cls::Flip:
        return "flip";
    case Cls::Splitter:
        return "splitter";
    case Cls::Scroll:
        return "scroll";
    case Cls::Tree:
        return "tree";
    case Cls::PushButton:
        return "button";
    case Cls::StaticIcon:
        return "icon";
    case Cls::StaticText:
        return "text";
    case Cls::Gap:
        return "gap";
    }
    return "";
}

// Owns the views and doubles as the register of live ones, keyed by each view's own address. The
// parent, children, panes and content members are plain pointers to views owned here, so a view
// must be unlinked from them before its entry goes.
std::map<View*, std::unique_ptr<View>>& Views() {
    static std::map<View*, std::unique_ptr<View>> views;
    return views;
}

// The handle is only compared as an address until the map confirms it, so a handle to a released
// view is never dereferenced here.
View* Find(TarvView h) {
    auto* v = reinterpret_cast<View*>(h);
    return v && Views().count(v) ? v : nullptr;
}

View& NewView(Cls cls, View* parent, std::string name) {
    auto v = std::make_unique<View>();
    v->cls = cls;
    v->name = std::move(name);
    v->parent = parent;
    v->visible = parent != nullptr; // panes start hidden, children shown in their parent
    View* raw = v.get();
    Views().emplace(raw, std::move(v));
    if (parent) parent->children.push_back(raw);
    // In a flip container the newest child is the one shown: after adding A, B and C, only C is
    // visible.
    if (parent && parent->cls == Cls::Flip) MakeVisible(*raw);
    return *raw;
}

// Keeps the rule that a flip container shows at most one child. The parent's own flag is not
// touched; ShowView walks up for that.
void MakeVisible(View& v) {
    v.visible = true;
    if (v.parent && v.parent->cls == Cls::Flip)
        for (View* sibling : v.parent->children)
            if (sibling != &v) sibling->visible = false;
}

// Tears a view down in a fixed order: children, release procedures, links from the parent, then
// the view itself. The procedures therefore still get a live handle, but find the children gone.
void Release(View& v) {
    // Each child's Release removes it from v.children, so the loop walks a copy. The lookup covers
    // a child that a release procedure of one of its siblings has already released.
    for (View* child : std::vector<View*>(v.children))
        if (Views().count(child)) Release(*child);
    // A procedure may detach itself (or another) while this runs: each is looked up again.
    std::vector<Notification> due;
    for (auto& n : v.notifications)
        if (n.selector == TarvViewUI::kReleaseSelector) due.push_back(n);
    // Walking the copy keeps the loop valid when a procedure attaches or detaches, and one
    // attached meanwhile is not called. If 4 and 5 are due and the procedure of 4 detaches 5, the
    // lookup by id fails and 5 is skipped.
    for (auto& n : due) {
        auto still = std::find_if(v.notifications.begin(), v.notifications.end(),
                                  [&](const Notification& x) { return x.id == n.id; });
        if (still != v.notifications.end()) n.proc(nullptr, HandleOf(&v), n.client);
    }
    if (View* p = v.parent) {
        auto& siblings = p->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &v), siblings.end());
        // A pane's entry is set to null rather than removed, so the other panes keep their
        // positions.
        for (View*& pane : p->panes)
            if (pane == &v) pane = nullptr;
        if (p->content == &v) p->content = nullptr;
    }
    // This destroys v, so nothing may use it or its handle afterwards.
    Views().erase(&v);
}

// Compares handles only, so a removed row or one from another list simply gives -1 and is never
// dereferenced.
int IndexOf(const View& list, TarvListRow row) {
    for (size_t i = 0; i < list.rows.size(); ++i)
        if (HandleOf(list.rows[i].get()) == row) return static_cast<int>(i);
    return -1;
}

int IndexOf(const View& list, TarvListColumn column) {
    for (size_t i = 0; i < list.columns.size(); ++i)
        if (HandleOf(list.columns[i].get()) == column) return static_cast<int>(i);
    return -1;
}

std::string Utf8Of(TarvText t) {
    if (!t) return {};
    // A null text reads as empty, but a non-null handle that is not a text is an error of the
    // caller.
    if (!text::IsText(t)) Host::Get().Raise(kTarvViewsErrParameter);
    return text::ToUTF8(text::Units(t));
}

// Renders one cell by lending the list's cell-text procedure a fresh text to fill. Without a
// procedure the cell is empty.
std::string CellTextOf(View& list, TarvListRow row, TarvListColumn column) {
    if (!list.cellText) return {};
    TarvText t = text::NewText();
    list.cellText(HandleOf(&list), row, column, t, list.cellTextClient);
    std::string out;
    // The procedure had the handle and may have destroyed the text, so it is checked again before
    // it is read and destroyed here.
    if (text::IsText(t)) {
        out = Utf8Of(t);
        text::DestroyText(t);
    }
    return out;
}

} // namespace detail

namespace {

using namespace detail;

View& ContainerOf(TarvView h) {
    return Of(h, kContainer);
}

// Base view.
int32_t SetFrame(TarvView h, const TarvViewRect* rect) {
    View& v = Of(h, kBase);
    if (!rect) Bad();
    v.frame = *rect;
    // Counts calls, not changes: setting the same frame twice adds 2.
    ++v.frameSets;
    return 0;
}
// Gives the view's size in its own coordinates, with the origin at 0, 0. A frame of top 10, left
// 20, bottom 110, right 220 becomes 0, 0, 100, 200.
void Bounds(TarvViewRect* out, TarvView h) {
    View& v = Of(h, kBase);
    if (!out) Bad();
    *out = {0, 0, v.frame.bottom - v.frame.top, v.frame.right - v.frame.left};
}
void Frame(TarvViewRect* out, TarvView h) {
    View& v = Of(h, kBase);
    if (!out) Bad();
    *out = v.frame;
}
// The bounds less the margins, which are kept as top, left, bottom, right. For a view 100 high and
// 200 wide with margins 5, 6, 7, 8 the answer is 5, 6, 93, 192.
void Content(TarvViewRect* out, TarvView h) {
    View& v = Of(h, kBase);
    if (!out) Bad();
    *out = {v.margins[0], v.margins[1], v.frame.bottom - v.frame.top - v.margins[2],
            v.frame.right - v.frame.left - v.margins[3]};
}
int32_t SetStretch(TarvView h, int32_t across, int32_t down) {
    View& v = Of(h, kBase);
    // The recorded setting holds only the across value; down is kept in stretch alone.
    Store(v, kBase, TarvViewBase::kSetStretch, across);
    v.stretch[0] = across;
    v.stretch[1] = down;
    return 0;
}
// Does the same as PairOf with the arguments in another order. Both write the map that WordOf
// reads and ClearOf trims, so a later write to a key replaces the earlier one through either
// entry.
void FirstOf(int32_t key, TarvView h, int32_t value) {
    Of(h, kBase).keyed[key] = value;
}
int32_t WordOf(int32_t key, TarvView h) {
    View& v = Of(h, kBase);
    // Uses find rather than [], so that reading adds no key. A key never set and a key set to 0
    // both answer 0.
    auto it = v.keyed.find(key);
    return it == v.keyed.end() ? 0 : it->second;
}
void ClearOf(int32_t key, TarvView h) {
    Of(h, kBase).keyed.erase(key);
}
void PairOf(int32_t key, int32_t value, TarvView h) {
    Of(h, kBase).keyed[key] = value;
}

// Containers.
const int32_t* Margins(TarvView h) {
    // The caller gets a pointer to the view's own margins, so it must not be used once the view is
    // released.
    return ContainerOf(h).margins;
}
TarvView CreateTable1(TarvView parent, int32_t a, int32_t b) {
    (void)b;
    return HandleOf(&Create(Cls::Table, parent, kTable, TarvViewTable::kCreate1, a));
}
TarvView CreateTable2(TarvView parent, int32_t a) {
    return HandleOf(&Create(Cls::Table, parent, kTable, TarvViewTable::kCreate2, a));
}

// List boxes.
View& ListOf(TarvView h) {
    return Of(h, kList);
}
Row* RowOf(View& list, TarvListRow row) {
    int i = IndexOf(list, row);
    // The lookup below relies on Bad() not returning, since the index would be -1.
    if (i < 0) Bad();
    return list.rows[i].get();
}
TarvListColumn AddFirstColumn(TarvView h, TarvText title, int32_t) {
    View& v = ListOf(h);
    auto c = std::make_unique<Column>(Column{Utf8Of(title)});
    Column* raw = c.get();
    // Inserts at the front even when columns exist, so a second call puts its column before the
    // first. Columns are held by pointer, which keeps handles valid while positions shift.
    v.columns.insert(v.columns.begin(), std::move(c));
    return HandleOf(raw);
}
TarvListColumn AddColumnAfter(TarvView h, TarvListColumn after, int32_t, TarvText title, int32_t) {
    View& v = ListOf(h);
    int i = IndexOf(v, after);
    if (i < 0) Bad();
    auto c = std::make_unique<Column>(Column{Utf8Of(title)});
    Column* raw = c.get();
    // With columns A and B, adding C after A gives A, C, B.
    v.columns.insert(v.columns.begin() + i + 1, std::move(c));
    return HandleOf(raw);
}
TarvListRow AppendRow(TarvView h) {
    View& v = ListOf(h);
    v.rows.push_back(std::make_unique<Row>());
    return HandleOf(v.rows.back().get());
}
void RemoveRow(TarvView h, TarvListRow row) {
    View& v = ListOf(h);
    Row* r = RowOf(v, row);
    // The selection holds plain pointers to rows, so the row leaves it before the erase below
    // destroys the row.
    v.selection.erase(std::remove(v.selection.begin(), v.selection.end(), r), v.selection.end());
    v.rows.erase(v.rows.begin() + IndexOf(v, row));
}
int32_t Selection(TarvView h, TarvListRow** out) {
    View& v = ListOf(h);
    if (!out) Bad();
    // An empty selection allocates nothing and leaves *out as it was, so the caller must look at
    // the count before using the pointer.
    if (v.selection.empty()) return 0;
    auto* rows = static_cast<TarvListRow*>(
        Host::Get().Alloc(static_cast<uint32_t>(v.selection.size() * sizeof(TarvListRow))));
    if (!rows) Bad();
    for (size_t i = 0; i < v.selection.size(); ++i)
        rows[i] = HandleOf(v.selection[i]);
    *out = rows;
    return static_cast<int32_t>(v.selection.size());
}
void SelectRow(TarvView h, TarvListRow row) {
    View& v = ListOf(h);
    Row* r = RowOf(v, row);
    // A row is in the selection at most once, and the order is that of selecting.
    if (std::find(v.selection.begin(), v.selection.end(), r) == v.selection.end())
        v.selection.push_back(r);
}
// Installs one of the list's procedures with its client data (entries 7 to 10).
template <class P, P View::*Proc, void* View::*Client>
void SetListProc(TarvView h, P proc, void* client) {
    View& v = ListOf(h);
    // The members are template arguments, not parameters, so each pair makes a function of its own
    // with the signature that a table slot needs.
    v.*Proc = proc;
    v.*Client = client;
}
TarvView CreateList(TarvView parent, int32_t a, int32_t b) {
    (void)b;
    return HandleOf(&Create(Cls::List, parent, kList, TarvViewList::kCreate, a));
}
void RedrawRow(TarvView h, TarvListRow row) {
    View& v = ListOf(h);
    ++RowOf(v, row)->redraws;
}
// The widest of the title and the column's cells, in characters.
void FitColumn(TarvView h, TarvListColumn column) {
    View& v = ListOf(h);
    const int i = IndexOf(v, column);
    if (i < 0) Bad();
    // Counts code points, not bytes: "é" takes two bytes in UTF-8 but counts as 1.
    auto chars = [](const std::string& utf8) {
        return static_cast<int32_t>(text::CodePoints(text::FromUTF8(utf8)).size());
    };
    int32_t width = chars(v.columns[i]->title);
    // The cell-text procedure may change the list: walk copies of the row handles.
    std::vector<TarvListRow> rows;
    for (auto& r : v.rows)
        rows.push_back(HandleOf(r.get()));
    for (TarvListRow row : rows)
        width = std::max(width, chars(CellTextOf(v, row, column)));
    // The procedure may have added columns, so the index found at the start can be out of date: a
    // column put in front moves this one from 0 to 1. Looking it up again stores the width in the
    // right column.
    if (IndexOf(v, column) >= 0) v.columns[IndexOf(v, column)]->width = width;
}

// HTML views.
int32_t SetPage(TarvView h, TarvText page) {
    View& v = Of(h, kHTML);
    v.page = Utf8Of(page);
    return 0;
}
TarvView CreateHTML(TarvView parent, int32_t a) {
    return HandleOf(&Create(Cls::HTML, parent, kHTML, TarvViewHTML::kCreate, a));
}

// Tool-bar views.
TarvView CreateToolBarView(TarvView parent, TarvToolBar bar, int32_t a, int32_t, int32_t, int32_t) {
    ToolBar* b = FindBar(bar);
    // The bar is checked before Create, so an unknown bar leaves no half-made view behind.
    if (!b) Bad();
    View& v = Create(Cls::ToolBar, parent, kToolBarV, TarvViewToolBar::kCreate, a);
    v.bar = b;
    return HandleOf(&v);
}

Table* BaseTable() {
    Table* t = NewWordTable<kBase, 32>();
    t->Set<&SetFrame>(TarvViewBase::kSetFrame);
    t->Set<&Bounds>(TarvViewBase::kBounds);
    t->Set<&Frame>(TarvViewBase::kFrame);
    t->Set<&SetStretch>(TarvViewBase::kSetStretch);
    t->Set<&FirstOf>(TarvViewBase::kFirstOf);
    t->Set<&Content>(TarvViewBase::kContent);
    t->Set<&WordOf>(TarvViewBase::kWordOf);
    t->Set<&ClearOf>(TarvViewBase::kClearOf);
    t->Set<&PairOf>(TarvViewBase::kPairOf);
    t->SetRaw(19, nullptr);
    return t;
}

Table* ContainerTable() {
    Table* t = NewWordTable<kContainer, TarvViewContainer::kCount>();
    t->Set<&Margins>(TarvViewContainer::kMargins);
    return t;
}

Table* TableTable() {
    Table* t = NewWordTable<kTable, TarvViewTable::kCount>();
    t->Set<&CreateTable1>(TarvViewTable::kCreate1);
    t->Set<&CreateTable2>(TarvViewTable::kCreate2);
    return t;
}

Table* ListTable() {
    namespace L = TarvViewList;
    Table* t = NewWordTable<kList, L::kCount>();
    t->Set<&AddFirstColumn>(L::kAddFirstColumn);
    t->Set<&AddColumnAfter>(L::kAddColumnAfter);
    t->Set<&AppendRow>(L::kAppendRow);
    t->Set<&RemoveRow>(L::kRemoveRow);
    t->Set<&Selection>(L::kSelection);
    t->Set<&SelectRow>(L::kSelectRow);
    // The two members of each pair must belong together. The compiler checks the procedure's type,
    // but the client members are all void*, so a mixed-up one would compile and hand a procedure
    // another one's data.
    t->Set<&SetListProc<TarvListCellTextProc, &View::cellText, &View::cellTextClient>>(
        L::kSetCellTextProc);
    t->Set<&SetListProc<TarvListCellIconProc, &View::cellIcon, &View::cellIconClient>>(
        L::kSetCellIconProc);
    t->Set<&SetListProc<TarvListSelectionProc, &View::selectionChanged, &View::selectionClient>>(
        L::kSetSelectionProc);
    t->Set<&SetListProc<TarvListDoubleClickProc, &View::doubleClick, &View::doubleClickClient>>(
        L::kSetDoubleClickProc);
    t->Set<&CreateList>(L::kCreate);
    t->Set<&RedrawRow>(L::kRedrawRow);
    t->Set<&FitColumn>(L::kFitColumn);
    return t;
}

Table* HTMLTable() {
    Table* t = NewWordTable<kHTML, TarvViewHTML::kCount>();
    t->Set<&SetPage>(TarvViewHTML::kSetPage);
    t->Set<&CreateHTML>(TarvViewHTML::kCreate);
    return t;
}

Table* ToolBarTable() {
    Table* t = NewWordTable<kToolBarV, TarvViewToolBar::kCount>();
    t->Set<&CreateToolBarView>(TarvViewToolBar::kCreate);
    return t;
}

// Ids only grow while a host lives, so Release can tell two attachments with the same procedure
// and client apart.
uint64_t gNextNotification = 1;

void AttachNotify(TarvView h, int32_t selector, TarvViewNotifyProc proc, void* client) {
    View* v = Find(h);
    if (!v || !proc) Bad();
    v->notifications.push_back({gNextNotification++, selector, proc, client});
}
// A view that is gone has nothing attached any more: detaching from it does nothing.
void DetachNotify(TarvView h, int32_t selector, TarvViewNotifyProc proc, void* client) {
    View* v = Find(h);
    if (!v) return;
    auto& list = v->notifications;
    auto it = std::find_if(list.begin(), list.end(), [&](const Notification& n) {
        return n.selector == selector && n.proc == proc && n.client == client;
    });
    // Removes the first match only; a procedure attached twice with the same selector and client
    // must be detached twice.
    if (it != list.end()) list.erase(it);
}
void ShowView(TarvView h) {
    View* v = Find(h);
    if (!v) Bad();
    // Walks up to the top-level pane, since a view shows only when its parents do. In each flip
    // container on the way, the branch holding the view replaces the child shown before.
    for (; v; v = v->parent)
        MakeVisible(*v);
}

void Install(Host& h) {
    Views().clear(); // a new host starts without views; nobody is notified
    gNextNotification = 1;
    using namespace TarvViewUI;
    const char* u = "TarvViewUserInterface";
    DefineProcs<&BaseTable>(h, kBaseProcs);
    DefineProcs<&ContainerTable>(h, kContainerProcs);
    DefineProcs<&TableTable>(h, kTableProcs);
    DefineProcs<&ListTable>(h, kListBoxProcs);
    DefineProcs<&HTMLTable>(h, kHTMLProcs);
    DefineProcs<&ToolBarTable>(h, kToolBarViewProcs);
    h.Define<&AttachNotify>(u, kAttachNotify);
    h.Define<&DetachNotify>(u, kDetachNotify);
    h.Define<&ShowView>(u, kShowView);
    InstallToolEntries(h);
}

// Constructed at start-up, this object hands Install over to the host; nothing else here calls it.
const HostModule module("ui views", &Install);

} // namespace
} // namespace tarv::host::ui::views
