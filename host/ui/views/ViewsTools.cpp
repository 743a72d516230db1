// The viewer's tool bars and tool buttons ("TarvView" 170 to 178 and 516).  They live for
// the process; a new host forgets their procedures and client data.
#include "ViewsModel.h"

#include "ui/Ui.h"
#include "core/Host.h"

#include <algorithm>

namespace tarv::host::ui::views {
namespace detail {

// The bars are allocated once and not destroyed, so a handle, which is the bar's address, stays
// valid across hosts. The transparent comparison lets a C string be looked up directly.
std::map<std::string, std::unique_ptr<ToolBar>, std::less<>>& ToolBars() {
    static auto* bars = new std::map<std::string, std::unique_ptr<ToolBar>, std::less<>>();
    return *bars;
}

// Holding each button by pointer keeps its address, and so its handle, unchanged when the vector
// grows.
std::vector<std::unique_ptr<ToolButton>>& Buttons() {
    static auto* buttons = new std::vector<std::unique_ptr<ToolButton>>();
    return *buttons;
}

// The handle is only compared with the addresses of known bars and not dereferenced, so a stale or
// foreign value gives null.
ToolBar* FindBar(TarvToolBar h) {
    auto* b = reinterpret_cast<ToolBar*>(h);
    for (auto& [name, bar] : ToolBars())
        if (bar.get() == b) return b;
    return nullptr;
}

ToolButton* FindButton(TarvToolButton h) {
    auto* b = reinterpret_cast<ToolButton*>(h);
    for (auto& button : Buttons())
        if (button.get() == b) return b;
    return nullptr;
}

} // namespace detail

namespace {

using namespace detail;

[[noreturn]] void Bad() {
    Host::Get().Raise(kTarvViewsErrParameter);
}

// Entries that take a bar go through here, and those that take a button through ButtonOf, so an
// unknown handle raises before anything is changed.
ToolBar& BarOf(TarvToolBar h) {
    ToolBar* b = FindBar(h);
    if (!b) Bad();
    return *b;
}
ToolButton& ButtonOf(TarvToolButton h) {
    ToolButton* b = FindButton(h);
    if (!b) Bad();
    return *b;
}
TarvToolBar HandleOf(ToolBar* b) {
    return reinterpret_cast<TarvToolBar>(b);
}
TarvToolButton HandleOf(ToolButton* b) {
    return reinterpret_cast<TarvToolButton>(b);
}

// An unknown name is an ordinary answer, null; only a null name raises.
TarvToolBar ToolBarByName(const char* name) {
    if (!name) Bad();
    auto it = ToolBars().find(name);
    return it == ToolBars().end() ? nullptr : HandleOf(it->second.get());
}
// Names are the keys of the map, so an empty name or one already taken raises instead of replacing
// a bar to which others may hold handles.
TarvToolBar NewToolBar(const char* name) {
    if (!name || !*name || ToolBars().count(name)) Bad();
    auto bar = std::make_unique<ToolBar>();
    bar->name = name;
    // The address is taken before the move, which leaves bar empty.
    ToolBar* raw = bar.get();
    ToolBars().emplace(name, std::move(bar));
    return HandleOf(raw);
}
TarvToolButton ButtonByName(TarvToolBar h, const char* name) {
    ToolBar& bar = BarOf(h);
    if (!name) Bad();
    for (ToolButton* b : bar.buttons)
        if (b->name == name) return HandleOf(b);
    return nullptr;
}
// The new button stands on no bar until AddButton places it. Its name need not be unique here; a
// clash matters only when two buttons of that name meet on one bar.
TarvToolButton NewButton(const char* name, int32_t a, int32_t b, int32_t c) {
    if (!name || !*name) Bad();
    auto button = std::make_unique<ToolButton>();
    button->name = name;
    button->values[0] = a;
    button->values[1] = b;
    button->values[2] = c;
    Buttons().push_back(std::move(button));
    return HandleOf(Buttons().back().get());
}
// A button stands on one bar at most, and a bar holds one button of a name.
void AddButton(TarvToolBar h, TarvToolButton button, int32_t, int32_t) {
    ToolBar& bar = BarOf(h);
    ToolButton& b = ButtonOf(button);
    // Both checks come before the two writes, so a refused button leaves the bar and itself as
    // they were. With "Open" already on the bar, a second button named "Open" raises here and its
    // bar stays null.
    if (b.bar) Bad();
    for (ToolButton* other : bar.buttons)
        if (other->name == b.name) Bad();
    // The link is kept on both sides: the button's bar marks it as placed, and the bar's list
    // gives the order in which ButtonByName searches.
    b.bar = &bar;
    bar.buttons.push_back(&b);
}
// Procedure and client data are replaced together, so a procedure is not paired with the data of
// an earlier one; the enabled and marked setters do the same.
void SetExecuteProc(TarvToolButton button, TarvCallback proc, void* client) {
    ToolButton& b = ButtonOf(button);
    b.execute = proc;
    b.executeClient = client;
}
void SetEnabledProc(TarvToolButton button, TarvCallback proc, void* client) {
    ToolButton& b = ButtonOf(button);
    b.enabled = proc;
    b.enabledClient = client;
}
void SetMarkedProc(TarvToolButton button, TarvCallback proc, void* client) {
    ToolButton& b = ButtonOf(button);
    b.marked = proc;
    b.markedClient = client;
}
void SetButtonIcon(TarvToolButton button, TarvRtkIcon icon) {
    ToolButton& b = ButtonOf(button);
    // The icon's name is copied, not its handle, so the button does not depend on the icon object
    // later. A null icon clears the name.
    b.icon = icon ? Resolve<Icon>(icon, ObjKind::Icon).name : std::string();
}
void RedrawToolBar(TarvToolBar h) {
    // Nothing is painted; the request is only counted.
    ++BarOf(h).redraws;
}
void SetButtonLabel(TarvToolButton button, TarvText label, int32_t width) {
    ToolButton& b = ButtonOf(button);
    b.label = Utf8Of(label);
    b.labelWidth = width;
}

TarvToolBar NewTitledToolBar(const char* name, TarvText title) {
    // NewToolBar makes all the name checks, so a bad or duplicate name raises before the title is
    // looked at. A null title leaves the bar's title as it was made.
    TarvToolBar bar = NewToolBar(name);
    if (title) BarOf(bar).title = Utf8Of(title);
    return bar;
}
TarvToolButton NewAtomButton(TarvAtom name, int32_t a, int32_t b, int32_t c) {
    const char* n = Host::Get().AtomName(name);
    // An atom without a name raises here; an empty name is left to NewButton's own check.
    if (!n) Bad();
    return NewButton(n, a, b, c);
}
void SetButtonTip(TarvToolButton button, const char* tip) {
    // A null tip clears the text, since a std::string cannot be assigned from null.
    ButtonOf(button).tip = tip ? tip : "";
}
void SetButtonHelpKind(TarvToolButton button, int32_t kind) {
    ButtonOf(button).helpKind = kind;
}

} // namespace

void detail::InstallToolEntries(Host& h) {
    // The buttons outlive the host but the plug-in's procedures do not carry over, so they are
    // cleared before the entries are defined. Buttons marked as the viewer's keep theirs.
    for (auto& b : Buttons()) {
        if (b->viewers) continue;
        b->execute = b->enabled = b->marked = nullptr;
        b->executeClient = b->enabledClient = b->markedClient = nullptr;
    }
    using namespace TarvViewTools;
    const char* v = "TarvView";
    h.Define<&ToolBarByName>(v, kToolBarByName);
    h.Define<&NewToolBar>(v, kNewToolBar);
    h.Define<&ButtonByName>(v, kButtonByName);
    h.Define<&NewButton>(v, kNewButton);
    h.Define<&AddButton>(v, kAddButton);
    h.Define<&SetExecuteProc>(v, kSetExecuteProc);
    h.Define<&SetEnabledProc>(v, kSetEnabledProc);
    h.Define<&SetMarkedProc>(v, kSetMarkedProc);
    h.Define<&SetButtonIcon>(v, kSetButtonIcon);
    h.Define<&RedrawToolBar>(v, kRedrawToolBar);
    h.Define<&SetButtonLabel>(v, kSetButtonLabel);
    h.Define<&NewTitledToolBar>(v, TarvViewToolsEx::kNewTitledToolBar);
    h.Define<&NewAtomButton>(v, TarvViewToolsEx::kNewAtomButton);
    // The same procedure serves two entries, so the rules for placing a button hold for both;
    // SetEnabledProc is shared with kSetTestProc in the same way.
    h.Define<&AddButton>(v, TarvViewToolsEx::kAddButtonTo);
    h.Define<&SetEnabledProc>(v, TarvViewToolsEx::kSetTestProc);
    h.Define<&SetButtonTip>(v, TarvViewToolsEx::kSetButtonTip);
    h.Define<&SetButtonHelpKind>(v, TarvViewToolsEx::kSetButtonHelpKind);
    InstallMenuEntries(h);
}

} // namespace tarv::host::ui::views
