// The viewer's views: the class procedure tables ("TarvViewUserInterface" 158, 159, 160, 501,
// 504, 542), release notifications (487, 488) and showing a view (520).
#include "ViewsModel.h"

#include "Install.h"
#include "Ui.h"
#include "core/Host.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <algorithm>
#include <utility>

namespace tarv::host::ui::views {
namespace detail {

const char* NameOf(Cls c) {
    switch (c) {
    case Cls::Pane: return "pane";
    case Cls::Table: return "table";
    case Cls::List: return "list";
    case Cls::HTML: return "html";
    case Cls::ToolBar: return "toolbar";
    }
    return "";
}

std::map<View*, std::unique_ptr<View>>& Views() {
    static std::map<View*, std::unique_ptr<View>> views;
    return views;
}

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
    return *raw;
}

void Release(View& v) {
    for (View* child : std::vector<View*>(v.children))
        if (Views().count(child)) Release(*child);
    // A procedure may detach itself (or another) while this runs: each is looked up again.
    std::vector<Notification> due;
    for (auto& n : v.notifications)
        if (n.selector == TarvViewUI::kReleaseSelector) due.push_back(n);
    for (auto& n : due) {
        auto still = std::find_if(v.notifications.begin(), v.notifications.end(),
                                  [&](const Notification& x) { return x.id == n.id; });
        if (still != v.notifications.end()) n.proc(nullptr, HandleOf(&v), n.client);
    }
    if (v.parent) {
        auto& siblings = v.parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &v), siblings.end());
    }
    Views().erase(&v);
}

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
    if (!text::IsText(t)) Host::Get().Raise(kTarvViewsErrParameter);
    return text::ToUTF8(text::Units(t));
}

} // namespace detail

namespace {

using namespace detail;

[[noreturn]] void Bad() {
    Host::Get().Raise(kTarvViewsErrParameter);
}

// Which class tables apply to which views.
enum Tab { kBase, kContainer, kTable, kList, kHTML, kToolBarV, kTabCount };
constexpr const char* kTabNames[kTabCount] = {kBaseProcsTable, kContainerProcsTable,
                                              kTableProcsTable, kListProcsTable,
                                              kHTMLProcsTable, kToolBarProcsTable};

bool Applies(Tab t, Cls c) {
    switch (t) {
    case kBase: return true;
    case kContainer: return c == Cls::Pane || c == Cls::Table;
    case kTable: return c == Cls::Table;
    case kList: return c == Cls::List;
    case kHTML: return c == Cls::HTML;
    case kToolBarV: return c == Cls::ToolBar;
    default: return false;
    }
}

View& Of(TarvView h, Tab t) {
    View* v = Find(h);
    if (!v || !Applies(t, v->cls)) Bad();
    return *v;
}

View& ContainerOf(TarvView h) {
    return Of(h, kContainer);
}

int32_t Store(View& v, Tab t, unsigned n, int32_t value) {
    auto key = std::make_pair(std::string(kTabNames[t]), n);
    auto it = v.settings.find(key);
    int32_t former = it == v.settings.end() ? 0 : it->second;
    v.settings[key] = value;
    return former;
}

// A word operation: keeps the value, answers the former one; the entries with a meaning of
// their own answer it instead.
template <int T, unsigned N> int32_t WordEntry(TarvView h, int32_t value) {
    constexpr Tab tab = static_cast<Tab>(T);
    View& v = Of(h, tab);
    if constexpr (tab == kBase && N == TarvViewBase::kSetVisible) {
        int32_t former = v.visible ? 1 : 0;
        v.visible = value != 0;
        Store(v, tab, N, value);
        return former;
    } else if constexpr (tab == kBase && N == TarvViewBase::kIsVisible) {
        return v.visible ? 1 : 0;
    } else if constexpr (tab == kContainer && N == TarvViewContainer::kChildCount) {
        return static_cast<int32_t>(v.children.size());
    } else if constexpr (tab == kContainer && N >= TarvViewContainer::kMarginTop &&
                         N <= TarvViewContainer::kMarginRight) {
        v.margins[N - 1] = value;
        return Store(v, tab, N, value);
    } else if constexpr (tab == kList && N == TarvViewList::kRowCount) {
        return static_cast<int32_t>(v.rows.size());
    } else if constexpr (tab == kHTML && N == TarvViewHTML::kFits) {
        return 1;
    } else {
        return Store(v, tab, N, value);
    }
}

template <int T, unsigned... N>
void SetWords(Table& t, std::integer_sequence<unsigned, N...>) {
    (t.Set<&WordEntry<T, N>>(N), ...);
}

// Base view.
int32_t SetFrame(TarvView h, const TarvViewRect* rect) {
    View& v = Of(h, kBase);
    if (!rect) Bad();
    v.frame = *rect;
    return 0;
}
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
void Content(TarvViewRect* out, TarvView h) {
    View& v = Of(h, kBase);
    if (!out) Bad();
    *out = {v.margins[0], v.margins[1], v.frame.bottom - v.frame.top - v.margins[2],
            v.frame.right - v.frame.left - v.margins[3]};
}
int32_t SetStretch(TarvView h, int32_t across, int32_t down) {
    View& v = Of(h, kBase);
    Store(v, kBase, TarvViewBase::kSetStretch, across);
    v.stretch[0] = across;
    v.stretch[1] = down;
    return 0;
}
void FirstOf(int32_t key, TarvView h, int32_t value) {
    Of(h, kBase).keyed[key] = value;
}
int32_t WordOf(int32_t key, TarvView h) {
    View& v = Of(h, kBase);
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
    return ContainerOf(h).margins;
}
TarvView CreateTable1(TarvView parent, int32_t a, int32_t b) {
    View& v = NewView(Cls::Table, &ContainerOf(parent));
    Store(v, kTable, TarvViewTable::kCreate1, a);
    (void)b;
    return HandleOf(&v);
}
TarvView CreateTable2(TarvView parent, int32_t a) {
    View& v = NewView(Cls::Table, &ContainerOf(parent));
    Store(v, kTable, TarvViewTable::kCreate2, a);
    return HandleOf(&v);
}

// List boxes.
View& ListOf(TarvView h) {
    return Of(h, kList);
}
Row* RowOf(View& list, TarvListRow row) {
    int i = IndexOf(list, row);
    if (i < 0) Bad();
    return list.rows[i].get();
}
TarvListColumn AddFirstColumn(TarvView h, TarvText title, int32_t) {
    View& v = ListOf(h);
    auto c = std::make_unique<Column>(Column{Utf8Of(title)});
    Column* raw = c.get();
    v.columns.insert(v.columns.begin(), std::move(c));
    return HandleOf(raw);
}
TarvListColumn AddColumnAfter(TarvView h, TarvListColumn after, int32_t, TarvText title,
                              int32_t) {
    View& v = ListOf(h);
    int i = IndexOf(v, after);
    if (i < 0) Bad();
    auto c = std::make_unique<Column>(Column{Utf8Of(title)});
    Column* raw = c.get();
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
    v.selection.erase(std::remove(v.selection.begin(), v.selection.end(), r), v.selection.end());
    if (v.revealed == r) v.revealed = nullptr;
    v.rows.erase(v.rows.begin() + IndexOf(v, row));
}
int32_t Selection(TarvView h, TarvListRow** out) {
    View& v = ListOf(h);
    if (!out) Bad();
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
    if (std::find(v.selection.begin(), v.selection.end(), r) == v.selection.end())
        v.selection.push_back(r);
}
// Installs one of the list's procedures with its client data (entries 7 to 10).
template <class P, P View::*Proc, void* View::*Client>
void SetListProc(TarvView h, P proc, void* client) {
    View& v = ListOf(h);
    v.*Proc = proc;
    v.*Client = client;
}
TarvView CreateList(TarvView parent, int32_t a, int32_t b) {
    View& v = NewView(Cls::List, &ContainerOf(parent));
    Store(v, kList, TarvViewList::kCreate, a);
    (void)b;
    return HandleOf(&v);
}
void RedrawRow(TarvView h, TarvListRow row) {
    View& v = ListOf(h);
    ++RowOf(v, row)->redraws;
}
void RevealRow(TarvView h, TarvListRow row) {
    View& v = ListOf(h);
    v.revealed = RowOf(v, row);
}

// HTML views.
int32_t SetPage(TarvView h, TarvText page) {
    View& v = Of(h, kHTML);
    v.page = Utf8Of(page);
    return 0;
}
TarvView CreateHTML(TarvView parent, int32_t a) {
    View& v = NewView(Cls::HTML, &ContainerOf(parent));
    Store(v, kHTML, TarvViewHTML::kCreate, a);
    return HandleOf(&v);
}

// Tool-bar views.
TarvView CreateToolBarView(TarvView parent, TarvToolBar bar, int32_t a, int32_t, int32_t,
                           int32_t) {
    View& container = ContainerOf(parent);
    ToolBar* b = FindBar(bar);
    if (!b) Bad();
    View& v = NewView(Cls::ToolBar, &container);
    v.bar = b;
    Store(v, kToolBarV, TarvViewToolBar::kCreate, a);
    return HandleOf(&v);
}

// The class tables live for the process: the plug-in keeps them once fetched.
struct ClassTables {
    Table base{kBaseProcsTable, 0, 0, 32};
    Table container{kContainerProcsTable, 0, 0, TarvViewContainer::kCount};
    Table table{kTableProcsTable, 0, 0, TarvViewTable::kCount};
    Table list{kListProcsTable, 0, 0, TarvViewList::kCount};
    Table html{kHTMLProcsTable, 0, 0, TarvViewHTML::kCount};
    Table toolBar{kToolBarProcsTable, 0, 0, TarvViewToolBar::kCount};

    ClassTables() {
        SetWords<kBase>(base, std::make_integer_sequence<unsigned, 32>());
        base.Set<&SetFrame>(TarvViewBase::kSetFrame);
        base.Set<&Bounds>(TarvViewBase::kBounds);
        base.Set<&Frame>(TarvViewBase::kFrame);
        base.Set<&SetStretch>(TarvViewBase::kSetStretch);
        base.Set<&FirstOf>(TarvViewBase::kFirstOf);
        base.Set<&Content>(TarvViewBase::kContent);
        base.Set<&WordOf>(TarvViewBase::kWordOf);
        base.Set<&ClearOf>(TarvViewBase::kClearOf);
        base.Set<&PairOf>(TarvViewBase::kPairOf);
        base.SetRaw(19, nullptr);

        SetWords<kContainer>(container,
                             std::make_integer_sequence<unsigned, TarvViewContainer::kCount>());
        container.Set<&Margins>(TarvViewContainer::kMargins);

        SetWords<kTable>(table, std::make_integer_sequence<unsigned, TarvViewTable::kCount>());
        table.Set<&CreateTable1>(TarvViewTable::kCreate1);
        table.Set<&CreateTable2>(TarvViewTable::kCreate2);

        namespace L = TarvViewList;
        SetWords<kList>(list, std::make_integer_sequence<unsigned, L::kCount>());
        list.Set<&AddFirstColumn>(L::kAddFirstColumn);
        list.Set<&AddColumnAfter>(L::kAddColumnAfter);
        list.Set<&AppendRow>(L::kAppendRow);
        list.Set<&RemoveRow>(L::kRemoveRow);
        list.Set<&Selection>(L::kSelection);
        list.Set<&SelectRow>(L::kSelectRow);
        list.Set<&SetListProc<TarvListCellTextProc, &View::cellText, &View::cellTextClient>>(
            L::kSetCellTextProc);
        list.Set<&SetListProc<TarvListCellIconProc, &View::cellIcon, &View::cellIconClient>>(
            L::kSetCellIconProc);
        list.Set<&SetListProc<TarvListSelectionProc, &View::selectionChanged,
                              &View::selectionClient>>(L::kSetSelectionProc);
        list.Set<&SetListProc<TarvListDoubleClickProc, &View::doubleClick,
                              &View::doubleClickClient>>(L::kSetDoubleClickProc);
        list.Set<&CreateList>(L::kCreate);
        list.Set<&RedrawRow>(L::kRedrawRow);
        list.Set<&RevealRow>(L::kRevealRow);

        SetWords<kHTML>(html, std::make_integer_sequence<unsigned, TarvViewHTML::kCount>());
        html.Set<&SetPage>(TarvViewHTML::kSetPage);
        html.Set<&CreateHTML>(TarvViewHTML::kCreate);

        SetWords<kToolBarV>(toolBar,
                            std::make_integer_sequence<unsigned, TarvViewToolBar::kCount>());
        toolBar.Set<&CreateToolBarView>(TarvViewToolBar::kCreate);
    }
};

ClassTables& Tables() {
    static ClassTables* tables = new ClassTables(); // never destroyed: the plug-in holds them
    return *tables;
}

TarvViewProcs BaseProcs() {
    return Tables().base.Hft();
}
TarvViewProcs ContainerProcs() {
    return Tables().container.Hft();
}
TarvViewProcs TableProcs() {
    return Tables().table.Hft();
}
TarvViewProcs ListProcs() {
    return Tables().list.Hft();
}
TarvViewProcs HTMLProcs() {
    return Tables().html.Hft();
}
TarvViewProcs ToolBarViewProcs() {
    return Tables().toolBar.Hft();
}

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
    if (it != list.end()) list.erase(it);
}
void ShowView(TarvView h) {
    View* v = Find(h);
    if (!v) Bad();
    for (; v; v = v->parent)
        v->visible = true;
}

void Install(Host& h) {
    Views().clear(); // a new host starts without views; nobody is notified
    gNextNotification = 1;
    Tables();
    using namespace TarvViewUI;
    const char* u = "TarvViewUserInterface";
    h.Define<&BaseProcs>(u, kBaseProcs);
    h.Define<&ContainerProcs>(u, kContainerProcs);
    h.Define<&TableProcs>(u, kTableProcs);
    h.Define<&ListProcs>(u, kListBoxProcs);
    h.Define<&HTMLProcs>(u, kHTMLProcs);
    h.Define<&ToolBarViewProcs>(u, kToolBarViewProcs);
    h.Define<&AttachNotify>(u, kAttachNotify);
    h.Define<&DetachNotify>(u, kDetachNotify);
    h.Define<&ShowView>(u, kShowView);
    InstallToolEntries(h);
}

const HostModule module("ui views", &Install);

} // namespace
} // namespace tarv::host::ui::views
