// The scripted user in windows of views: finds the window's answer, then chooses, expands and
// collapses tree nodes, presses push buttons, tool buttons and the close box, and keeps
// pictures (GRAMMAR.md, "Windows").  A window without an answer, an action that cannot be done
// and a window still open after its actions fail the run; the window is then closed through
// its close box, and its modal loop ends whatever the plug-in does.
#include "ui/layout/LayoutCheck.h"
#include "ui/script/ScriptedUser.h"
#include "ViewMenus.h"
#include "ViewsModel.h"
#include "Windows.h"

#include <fstream>
#include <stdexcept>
#include <utility>

namespace tarv::host::ui {
namespace {

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}
std::string Where(const WindowAction& a) {
    return a.line ? " (script line " + std::to_string(a.line) + ")" : "";
}

// The layout check over the window as it shows now.
void CheckShown(HostWindow& w, const std::string& when) {
    if (!LayoutCheckOn() || !w.root) return;
    for (const std::string& fault : views::CheckLayout(w.root))
        ReportFailure("layout of window " + windows::Describe(w) + " (" + when + "): " + fault);
}

struct ActionFailed {
    std::string what;
};

bool Ended(TarvUiWindow h) {
    return !windows::IsLiveWindow(h) || !windows::InModalLoop(h);
}

// Closes the window as the user would, and ends its loop when the plug-in does not.
void CloseOrEnd(TarvUiWindow h) {
    if (Ended(h)) return;
    windows::PressCloseBox(h);
    if (windows::IsLiveWindow(h) && windows::InModalLoop(h))
        Resolve<HostWindow>(h, ObjKind::HostWindow).endRequested = true;
}

// A shown tree node: its tree and number.
struct NodeRef {
    TarvView tree = nullptr;
    int32_t node = 0;
    bool hasChildren = false;
};

NodeRef FindNode(HostWindow& w, const WindowAction& a) {
    int index = 0;
    for (TarvView tree : views::FindViews(w.root, "tree")) {
        if (!views::IsShown(tree)) continue;
        const auto nodes = views::Nodes(tree);
        for (size_t i = 0; i < nodes.size(); ++i) {
            const bool hit = a.index >= 0 ? index == a.index : nodes[i].text == a.text;
            ++index;
            if (!hit) continue;
            const bool children = i + 1 < nodes.size() && nodes[i + 1].depth > nodes[i].depth;
            return {tree, nodes[i].node, children};
        }
    }
    const std::string what = a.index >= 0 ? "#" + std::to_string(a.index) : Quoted(a.text);
    throw ActionFailed{"window " + windows::Describe(w) + " has no tree node " + what + Where(a)};
}

TarvView FindPushButton(HostWindow& w, const WindowAction& a) {
    for (TarvView b : views::FindViews(w.root, "button")) {
        if (!views::IsShown(b)) continue;
        const auto code = views::Setting(b, views::kPushButtonProcsTable,
                                         TarvViewPushButton::kCreate);
        if (a.code ? code && *code == a.code : views::TitleOf(b) == a.text) return b;
    }
    const std::string what = a.code ? "'" + a.text + "'" : Quoted(a.text);
    throw ActionFailed{"window " + windows::Describe(w) + " has no push button " + what + Where(a)};
}

// The tool menu a window's tool action opened, which its next press chooses from.
std::string& WindowMenu() {
    static std::string menu;
    return menu;
}

void PressTool(HostWindow& w, const WindowAction& a) {
    for (TarvView v : views::FindViews(w.root, "toolbar")) {
        if (!views::IsShown(v)) continue;
        TarvToolBar bar = views::ToolBarOf(v);
        if (!bar || views::FindToolBar(a.text) != bar) continue;
        const auto names = views::ButtonNames(bar);
        if (std::find(names.begin(), names.end(), a.button) == names.end()) break;
        // A button that carries a menu opens it; a "press" after it chooses an item.
        const bool opensMenu = !views::ButtonMenu(bar, a.button).empty();
        if ((!opensMenu && !views::ButtonHasProcs(bar, a.button)) ||
            !views::ButtonEnabled(bar, a.button))
            throw ActionFailed{"tool button " + Quoted(a.button) + " of window " +
                               windows::Describe(w) + " cannot be pressed" + Where(a)};
        detail::SnapshotWindow(w, "tool " + a.button);
        LogEvent("pressed tool button " + Quoted(a.button) + " in window " + windows::Describe(w));
        views::PressButton(bar, a.button);
        if (opensMenu) WindowMenu() = views::OpenMenu();
        return;
    }
    throw ActionFailed{"window " + windows::Describe(w) + " shows no tool button " +
                       Quoted(a.text) + " " + Quoted(a.button) + Where(a)};
}

void Perform(HostWindow& w, const WindowAction& a) {
    using K = WindowAction::Kind;
    switch (a.kind) {
    case K::Select: {
        NodeRef n = FindNode(w, a);
        views::ChooseNode(n.tree, n.node);
        return;
    }
    case K::Expand:
    case K::Collapse: {
        NodeRef n = FindNode(w, a);
        if (a.kind == K::Expand && !n.hasChildren)
            throw ActionFailed{"tree node " + (a.index >= 0 ? "#" + std::to_string(a.index)
                                                            : Quoted(a.text)) +
                               " of window " + windows::Describe(w) +
                               " has no children to expand" + Where(a)};
        views::ExpandNode(n.tree, n.node, a.kind == K::Expand);
        return;
    }
    case K::Press: {
        const std::string menu = std::exchange(WindowMenu(), std::string());
        if (!menu.empty() && views::OpenMenu() == menu && !a.code) {
            bool chosen = false;
            try {
                chosen = views::PressMenuItem(a.text);
            } catch (const std::invalid_argument&) {
            }
            if (!chosen)
                throw ActionFailed{"tool menu item " + Quoted(a.text) + " of window " +
                                   windows::Describe(w) + " cannot be chosen" + Where(a)};
            return;
        }
        TarvView b = FindPushButton(w, a);
        detail::SnapshotWindow(w, "press " + a.text);
        views::PressButtonView(b);
        return;
    }
    case K::Tool:
        PressTool(w, a);
        return;
    case K::Close:
        detail::SnapshotWindow(w, "close");
        windows::PressCloseBox(ToHandle<TarvUiWindow>(static_cast<Obj&>(w)));
        return;
    case K::Snapshot:
        Ui::Get().snapshots.push_back({w.name, views::Picture(w.root)});
        detail::SnapshotWindow(w, "snapshot");
        return;
    }
}

} // namespace

void detail::DriveWindow(HostWindow& w) {
    const TarvUiWindow h = ToHandle<TarvUiWindow>(static_cast<Obj&>(w));
    const WindowAnswer* found = TakeWindowAnswer(w);
    SnapshotWindow(w, "open");
    if (!found) {
        ReportFailure("unexpected window " + windows::Describe(w));
        CloseOrEnd(h);
        return;
    }
    CheckShown(w, "open");
    const WindowAnswer answer = *found; // the script may change while the window runs
    const std::string who = "window " + windows::Describe(w);
    for (const WindowAction& action : answer.actions) {
        if (Ended(h)) {
            ReportFailure(who + " closed before the script was done" + Where(action));
            return;
        }
        try {
            Perform(Resolve<HostWindow>(h, ObjKind::HostWindow), action);
            if (!Ended(h))
                CheckShown(Resolve<HostWindow>(h, ObjKind::HostWindow),
                           "after script line " + std::to_string(action.line));
        } catch (const ActionFailed& f) {
            ReportFailure(f.what);
            CloseOrEnd(h);
            return;
        }
    }
    if (!Ended(h)) {
        ReportFailure(who + " is still open after its script (script line " +
                      std::to_string(answer.line) + ")");
        CloseOrEnd(h);
    }
}

void detail::SnapshotWindow(HostWindow& w, const std::string& when) {
    const std::string path = SnapshotPath(w.name.empty() ? w.title : w.name);
    if (path.empty()) return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << views::Picture(w.root);
    if (!out) {
        LogEvent("could not write the picture " + path);
        return;
    }
    LogEvent("picture of window " + windows::Describe(w) + " (" + when + "): " + path);
}

} // namespace tarv::host::ui
