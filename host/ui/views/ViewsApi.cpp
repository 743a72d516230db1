// What tests and the scripted user do with the viewer's views and tool bars (Views.h).
#include "ViewsModel.h"

#include "ui/Ui.h"
#include "text/HostTexts.h"

#include <algorithm>
#include <stdexcept>

namespace tarv::host::ui::views {

detail::View& detail::Live(TarvView h) {
    View* v = Find(h);
    if (!v) throw std::invalid_argument("not a live view");
    return *v;
}
detail::View& detail::LiveOf(TarvView h, detail::Cls cls) {
    View& v = Live(h);
    if (v.cls != cls)
        throw std::invalid_argument(std::string("not a view of class ") + NameOf(cls));
    return v;
}

namespace {

using namespace detail;

ToolBar& BarOf(TarvToolBar h) {
    ToolBar* b = FindBar(h);
    if (!b) throw std::invalid_argument("not a tool bar");
    return *b;
}
ToolButton& ButtonOf(TarvToolBar h, const std::string& name) {
    for (ToolButton* b : BarOf(h).buttons)
        if (b->name == name) return *b;
    throw std::invalid_argument("no tool button " + name);
}
Row* RowAt(View& list, size_t position) {
    if (position >= list.rows.size())
        throw std::invalid_argument("no row " + std::to_string(position));
    return list.rows[position].get();
}
size_t PositionOf(View& list, Row* r) {
    return static_cast<size_t>(IndexOf(list, HandleOf(r)));
}

void Collect(View& v, const std::string& cls, std::vector<TarvView>& out) {
    if (NameOf(v.cls) == cls) out.push_back(HandleOf(&v));
    for (View* child : v.children)
        Collect(*child, cls, out);
}

} // namespace

TarvView NewPane(const std::string& name) {
    return HandleOf(&NewView(Cls::Pane, nullptr, name));
}

void ReleaseView(TarvView view) {
    Release(Live(view));
}

bool IsLiveView(TarvView view) {
    return Find(view) != nullptr;
}

std::string ClassOf(TarvView view) {
    View* v = Find(view);
    return v ? NameOf(v->cls) : "";
}

TarvView ParentOf(TarvView view) {
    return HandleOf(Live(view).parent);
}

std::vector<TarvView> ChildrenOf(TarvView view) {
    std::vector<TarvView> out;
    for (View* c : Live(view).children)
        out.push_back(HandleOf(c));
    return out;
}

std::vector<TarvView> FindViews(TarvView root, const std::string& cls) {
    std::vector<TarvView> out;
    Collect(Live(root), cls, out);
    return out;
}

bool IsVisible(TarvView view) {
    return Live(view).visible;
}

bool IsShown(TarvView view) {
    for (View* v = &Live(view); v; v = v->parent)
        if (!v->visible) return false;
    return true;
}

TarvViewRect FrameOf(TarvView view) {
    return Live(view).frame;
}

size_t FrameSets(TarvView view) {
    return Live(view).frameSets;
}

std::optional<int32_t> Setting(TarvView view, const std::string& table, unsigned entry) {
    View& v = Live(view);
    auto it = v.settings.find({table, entry});
    if (it == v.settings.end()) return std::nullopt;
    return it->second;
}

size_t NotificationCount(TarvView view) {
    return Live(view).notifications.size();
}

size_t LiveViews() {
    return Views().size();
}

std::vector<std::string> ColumnTitles(TarvView list) {
    std::vector<std::string> out;
    for (auto& c : LiveOf(list, Cls::List).columns)
        out.push_back(c->title);
    return out;
}

size_t RowCount(TarvView list) {
    return LiveOf(list, Cls::List).rows.size();
}

std::vector<RowCells> Rows(TarvView list) {
    View& v = LiveOf(list, Cls::List);
    std::vector<RowCells> out;
    // The procedures may change the list (a redraw request, say): walk copies of the handles.
    std::vector<TarvListRow> rows;
    for (auto& r : v.rows)
        rows.push_back(HandleOf(r.get()));
    std::vector<TarvListColumn> columns;
    for (auto& c : v.columns)
        columns.push_back(HandleOf(c.get()));
    for (TarvListRow row : rows) {
        RowCells cells;
        for (TarvListColumn column : columns) {
            std::string textOut = CellTextOf(v, row, column), iconOut;
            if (v.cellIcon) {
                TarvRtkIcon icon = v.cellIcon(list, row, column, v.cellIconClient);
                if (icon) iconOut = Resolve<Icon>(icon, ObjKind::Icon).name;
            }
            cells.texts.push_back(std::move(textOut));
            cells.icons.push_back(std::move(iconOut));
        }
        out.push_back(std::move(cells));
    }
    return out;
}

void SelectRows(TarvView list, const std::vector<size_t>& positions) {
    View& v = LiveOf(list, Cls::List);
    std::vector<Row*> chosen;
    for (size_t p : positions) {
        Row* r = RowAt(v, p);
        if (std::find(chosen.begin(), chosen.end(), r) == chosen.end()) chosen.push_back(r);
    }
    v.selection = chosen;
    LogEvent("list rows selected: " + std::to_string(chosen.size()));
    if (v.selectionChanged)
        v.selectionChanged(list, chosen.empty() ? nullptr : HandleOf(chosen.front()),
                           static_cast<int32_t>(chosen.size()), v.selectionClient);
}

std::vector<size_t> SelectedRows(TarvView list) {
    View& v = LiveOf(list, Cls::List);
    std::vector<size_t> out;
    for (Row* r : v.selection)
        out.push_back(PositionOf(v, r));
    return out;
}

void DoubleClickRow(TarvView list, size_t position) {
    View& v = LiveOf(list, Cls::List);
    Row* r = RowAt(v, position);
    LogEvent("list row double-clicked: " + std::to_string(position));
    if (v.doubleClick) v.doubleClick(list, HandleOf(r), v.doubleClickClient);
}

int RedrawsOf(TarvView list, size_t position) {
    View& v = LiveOf(list, Cls::List);
    return RowAt(v, position)->redraws;
}

std::vector<int32_t> ColumnWidths(TarvView list) {
    std::vector<int32_t> out;
    for (auto& c : LiveOf(list, Cls::List).columns)
        out.push_back(c->width);
    return out;
}

std::string PageOf(TarvView html) {
    return LiveOf(html, Cls::HTML).page;
}

TarvToolBar FindToolBar(const std::string& name) {
    auto it = ToolBars().find(name);
    return it == ToolBars().end() ? nullptr : reinterpret_cast<TarvToolBar>(it->second.get());
}

TarvToolBar ToolBarOf(TarvView view) {
    return reinterpret_cast<TarvToolBar>(LiveOf(view, Cls::ToolBar).bar);
}

std::vector<std::string> ButtonNames(TarvToolBar bar) {
    std::vector<std::string> out;
    for (ToolButton* b : BarOf(bar).buttons)
        out.push_back(b->name);
    return out;
}

std::string ButtonLabel(TarvToolBar bar, const std::string& button) {
    return ButtonOf(bar, button).label;
}

std::string ButtonTip(TarvToolBar bar, const std::string& button) {
    return ButtonOf(bar, button).tip;
}

std::string ButtonIcon(TarvToolBar bar, const std::string& button) {
    return ButtonOf(bar, button).icon;
}

bool ButtonHasProcs(TarvToolBar bar, const std::string& button) {
    ToolButton& b = ButtonOf(bar, button);
    return b.execute && b.enabled;
}

bool ButtonEnabled(TarvToolBar bar, const std::string& button) {
    ToolButton& b = ButtonOf(bar, button);
    if (!b.enabled) return true;
    return TarvCallbackProc<TarvToolButtonEnabledProc>(b.enabled)(
               reinterpret_cast<TarvToolButton>(&b), b.enabledClient) != 0;
}

bool ButtonMarked(TarvToolBar bar, const std::string& button) {
    ToolButton& b = ButtonOf(bar, button);
    if (!b.marked) return false;
    return TarvCallbackProc<TarvToolButtonMarkedProc>(b.marked)(
               reinterpret_cast<TarvToolButton>(&b), b.markedClient) != 0;
}

bool PressButton(TarvToolBar bar, const std::string& button) {
    ToolButton& b = ButtonOf(bar, button);
    if ((!b.execute && !b.menu) || !ButtonEnabled(bar, button)) {
        LogEvent("tool button not pressed (disabled): " + button);
        return false;
    }
    LogEvent("tool button pressed: " + button);
    if (b.menu) {
        OpenMenuOf(b);
        return true;
    }
    TarvCallbackProc<TarvToolButtonExecuteProc>(b.execute)(reinterpret_cast<TarvToolButton>(&b),
                                                           b.executeClient);
    return true;
}

int RedrawsOf(TarvToolBar bar) {
    return BarOf(bar).redraws;
}

} // namespace tarv::host::ui::views
