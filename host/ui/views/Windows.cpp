// Windows of views ("TarvView" entries 930 to 943): made hidden with an empty root view, given a
// title and a frame, shown, run modally, destroyed; command events of push buttons and the
// window events; and what tests do with them (Windows.h).
#include "Windows.h"

#include "ViewsModel.h"
#include "core/Host.h"

#include <algorithm>
#include <stdexcept>

namespace tarv::host::ui {
namespace {

namespace V = views::detail;

// A command event while its procedures run.
struct CommandEvent {
    int32_t kind;
    int32_t code;
};
// Holds pointers to events on the stack of SendCommand, so an entry is valid only while that call
// runs.
std::vector<CommandEvent*>& LiveEvents() {
    static std::vector<CommandEvent*> events;
    return events;
}

// Used by the plug-in's entries and raises a host error; Live does the same check for tests but
// throws std::invalid_argument.
HostWindow& Of(TarvUiWindow h) {
    HostWindow& w = Resolve<HostWindow>(h, ObjKind::HostWindow);
    if (!w.ofViews) Fail(kTarvUiErrParameter);
    return w;
}
TarvUiWindow Handle(HostWindow& w) {
    return ToHandle<TarvUiWindow>(static_cast<Obj&>(w));
}

// The root view takes the frame's size.
void SizeRoot(HostWindow& w) {
    // The root starts at 0, 0 whatever the window's position: a frame with top 100, left 50,
    // bottom 400 and right 650 gives a root 300 high and 600 wide. A root that is gone is skipped.
    if (V::View* root = V::Find(w.root))
        root->frame = {0, 0, w.frame.bottom - w.frame.top, w.frame.right - w.frame.left};
}

// Erasing the owning pointer destroys the window, so neither w nor any other reference to it may
// be used afterwards. The root view is released first, while its handle can still be read from the
// window.
void Remove(HostWindow& w) {
    if (V::View* root = V::Find(w.root)) V::Release(*root);
    auto& all = Ui::Get().windows;
    all.erase(std::remove_if(all.begin(), all.end(), [&](auto& p) { return p.get() == &w; }),
              all.end());
}

// Tells the window's procedures for the event; a procedure may detach itself while it runs.
void Tell(HostWindow& w, int32_t event) {
    const TarvUiWindow h = Handle(w);
    // Works on a copy, since a procedure may attach or detach others and so change w.procs. One
    // attached during the event is not called for it.
    std::vector<HostWindow::EventProc> due;
    for (auto& p : w.procs)
        if (p.event == event) due.push_back(p);
    for (auto& p : due) {
        // Checked through the handle, because an earlier procedure may have destroyed the window
        // and left w dangling.
        if (!IsLive(h, ObjKind::HostWindow)) return;
        auto& now = Of(h).procs;
        // A procedure that an earlier one detached is passed over: if A detaches B, B is still in
        // the copy but no longer in the window's list.
        bool still = std::any_of(now.begin(), now.end(), [&](auto& q) {
            return q.event == p.event && q.proc == p.proc && q.client == p.client;
        });
        if (still) p.proc(h, event, p.client);
    }
}

TarvUiWindow Create(int32_t kind, uint32_t flags, const char* name) {
    auto w = std::make_unique<HostWindow>();
    w->ofViews = true;
    w->kind = kind;
    w->flags = flags;
    w->name = name ? name : "";
    w->frame = {0, 0, 300, 400};
    w->root = views::NewPane("window " + w->name);
    // The reference is taken before the pointer moves into the list; the window itself does not
    // move.
    HostWindow& made = *w;
    Ui::Get().windows.push_back(std::move(w));
    SizeRoot(made);
    return Handle(made);
}
void SetTitle(TarvUiWindow h, TarvText title) {
    Of(h).title = V::Utf8Of(title);
}
void GetFrame(TarvUiWindow h, TarvViewRect* out) {
    HostWindow& w = Of(h);
    if (!out) Fail(kTarvUiErrParameter);
    *out = w.frame;
}
void SetFrame(TarvUiWindow h, const TarvViewRect* frame) {
    HostWindow& w = Of(h);
    // A frame of zero height or width is accepted; one with its edges reversed raises and leaves
    // the old frame.
    if (!frame || frame->bottom < frame->top || frame->right < frame->left)
        Fail(kTarvUiErrParameter);
    w.frame = *frame;
    SizeRoot(w);
}
void Show(TarvUiWindow h, int32_t show) {
    HostWindow& w = Of(h);
    w.shown = show != 0;
    // The root's flag follows the window, so its views do not count as visible while the window is
    // hidden.
    if (V::View* root = V::Find(w.root)) root->visible = w.shown;
    LogEvent("window " + windows::Describe(w) + (w.shown ? " shown" : " hidden"));
}
// DriveWindow plays the scripted user's actions in place of an event loop and returns when they
// are done or the window has ended.
void RunModal(TarvUiWindow h) {
    HostWindow& w = Of(h);
    ++w.modalLoops;
    w.endRequested = false;
    detail::DriveWindow(w);
    // The plug-in may destroy the window while it runs, so w is not used again; the window is
    // resolved anew, and only if it lives.
    if (IsLive(h, ObjKind::HostWindow)) {
        HostWindow& still = Of(h);
        --still.modalLoops;
        still.endRequested = false;
    }
}
void EndModal(TarvUiWindow h) {
    HostWindow& w = Of(h);
    // Only a request: InModalLoop turns false at once, while modalLoops falls when RunModal
    // returns. Outside a loop it does nothing.
    if (w.modalLoops > 0) w.endRequested = true;
}
void Destroy(TarvUiWindow h) {
    HostWindow& w = Of(h);
    // Logged first, since Describe needs the window that Remove destroys.
    LogEvent("window " + windows::Describe(w) + " destroyed");
    Remove(w);
}
TarvView RootView(TarvUiWindow h) {
    return Of(h).root;
}
int32_t CommandOf(TarvViewEvent event) {
    auto& live = LiveEvents();
    auto* e = reinterpret_cast<CommandEvent*>(event);
    // The pointer is looked up before it is read, so an event kept after its command has ended
    // raises instead of reaching a dead stack object.
    if (std::find(live.begin(), live.end(), e) == live.end()) Fail(kTarvUiErrParameter);
    return e->kind == TarvUiWindows::kCommandEvent ? e->code : 0;
}
void AttachViewProc(TarvView view, int32_t kind, TarvViewEventProc proc, void* client) {
    if (!V::Find(view) || !proc) Fail(kTarvUiErrParameter);
    Ui::Get().viewProcs.push_back({view, kind, proc, client});
}
// Kind, procedure and client must all match, and one attachment goes per call: a procedure
// attached twice needs two calls. No match is ignored.
void DetachViewProc(TarvView view, int32_t kind, TarvViewEventProc proc, void* client) {
    auto& all = Ui::Get().viewProcs;
    auto it = std::find_if(all.begin(), all.end(), [&](const ViewEventProc& p) {
        return p.view == view && p.kind == kind && p.proc == proc && p.client == client;
    });
    if (it != all.end()) all.erase(it);
}
void AttachWindowProc(TarvUiWindow h, int32_t event, TarvWindowEventProc proc, void* client) {
    if (!proc) Fail(kTarvUiErrParameter);
    Of(h).procs.push_back({event, proc, client});
}
void DetachWindowProc(TarvUiWindow h, int32_t event, TarvWindowEventProc proc, void* client) {
    auto& all = Of(h).procs;
    auto it = std::find_if(all.begin(), all.end(), [&](const HostWindow::EventProc& p) {
        return p.event == event && p.proc == proc && p.client == client;
    });
    if (it != all.end()) all.erase(it);
}

void Install(Host& h) {
    // A new host starts with no live events, so an event from before fails the check in CommandOf.
    LiveEvents().clear();
    using namespace TarvUiWindows;
    const char* v = "TarvView";
    h.Define<&Create>(v, kCreate);
    h.Define<&SetTitle>(v, kSetTitle);
    h.Define<&GetFrame>(v, kGetFrame);
    h.Define<&SetFrame>(v, kSetFrame);
    h.Define<&Show>(v, kShow);
    h.Define<&RunModal>(v, kRunModal);
    h.Define<&EndModal>(v, kEndModal);
    h.Define<&Destroy>(v, kDestroy);
    h.Define<&RootView>(v, kRootView);
    h.Define<&CommandOf>(v, kCommandOf);
    h.Define<&AttachViewProc>(v, kAttachViewProc);
    h.Define<&DetachViewProc>(v, kDetachViewProc);
    h.Define<&AttachWindowProc>(v, kAttachWindowProc);
    h.Define<&DetachWindowProc>(v, kDetachWindowProc);
}

const HostModule module("ui windows", &Install);

HostWindow& Live(TarvUiWindow h) {
    if (!IsLive(h, ObjKind::HostWindow)) throw std::invalid_argument("not a live window");
    auto& w = Resolve<HostWindow>(h, ObjKind::HostWindow);
    if (!w.ofViews) throw std::invalid_argument("not a window of views");
    return w;
}

} // namespace

namespace windows {

std::vector<TarvUiWindow> Live() {
    std::vector<TarvUiWindow> out;
    for (auto& w : Ui::Get().windows)
        if (w->ofViews) out.push_back(Handle(*w));
    return out;
}
bool IsLiveWindow(TarvUiWindow window) {
    // The order matters: the handle is resolved only once it is known to be live.
    return IsLive(window, ObjKind::HostWindow) &&
           Resolve<HostWindow>(window, ObjKind::HostWindow).ofViews;
}
// Names win over titles, whatever the order of the windows: if the first is titled "Log" and the
// second is named "Log", the second is found. Among equals the first in the list is taken.
TarvUiWindow Find(const std::string& nameOrTitle) {
    for (auto& w : Ui::Get().windows)
        if (w->ofViews && w->name == nameOrTitle) return Handle(*w);
    for (auto& w : Ui::Get().windows)
        if (w->ofViews && w->title == nameOrTitle) return Handle(*w);
    return nullptr;
}
std::string NameOf(TarvUiWindow window) {
    // Qualified because the Live without arguments in this namespace hides the one that checks a
    // handle.
    return ui::Live(window).name;
}
std::string TitleOf(TarvUiWindow window) {
    return ui::Live(window).title;
}
int32_t KindOf(TarvUiWindow window) {
    return ui::Live(window).kind;
}
uint32_t FlagsOf(TarvUiWindow window) {
    return ui::Live(window).flags;
}
TarvViewRect FrameOf(TarvUiWindow window) {
    return ui::Live(window).frame;
}
bool IsShown(TarvUiWindow window) {
    return ui::Live(window).shown;
}
bool InModalLoop(TarvUiWindow window) {
    HostWindow& w = ui::Live(window);
    // False as soon as an end is requested, though RunModal has not returned yet. A dead handle
    // throws, so test IsLiveWindow first where the window may be gone.
    return w.modalLoops > 0 && !w.endRequested;
}
TarvView RootOf(TarvUiWindow window) {
    return ui::Live(window).root;
}
size_t WindowProcCount(TarvUiWindow window) {
    return ui::Live(window).procs.size();
}
size_t ViewProcCount(TarvView view) {
    auto& all = Ui::Get().viewProcs;
    return static_cast<size_t>(
        std::count_if(all.begin(), all.end(), [&](auto& p) { return p.view == view; }));
}

// Only tells the procedures. The window stays open unless one of them ends the loop or destroys
// it.
void PressCloseBox(TarvUiWindow window) {
    HostWindow& w = ui::Live(window);
    LogEvent("close box of window " + Describe(w) + " pressed");
    Tell(w, TarvUiWindows::kCloseBoxEvent);
}

void HostDestroys(TarvUiWindow window) {
    HostWindow& w = ui::Live(window);
    LogEvent("window " + Describe(w) + " destroyed by the host");
    Tell(w, TarvUiWindows::kDestroyedEvent);
    // The procedures run while the window still exists, and one may destroy it itself; the check
    // prevents a second removal.
    if (IsLive(window, ObjKind::HostWindow)) Remove(Resolve<HostWindow>(window, ObjKind::HostWindow));
}

// Offers the command to the view, then to each parent in turn, until a procedure answers nonzero.
// If the button's procedures answer 0 and its pane's answers 1, the result is true and the pane's
// parent is not asked. A dead view gives false.
bool SendCommand(TarvView from, int32_t code) {
    CommandEvent e{TarvUiWindows::kCommandEvent, code};
    LiveEvents().push_back(&e);
    bool handled = false;
    for (V::View* v = V::Find(from); v && !handled;) {
        const TarvView h = V::HandleOf(v);
        // Copied because a procedure may attach or detach others while the loop runs.
        std::vector<ViewEventProc> due;
        for (auto& p : Ui::Get().viewProcs)
            if (p.view == h && p.kind == e.kind) due.push_back(p);
        for (auto& p : due)
            if (!handled && V::Find(h))
                handled = p.proc(h, e.kind, reinterpret_cast<TarvViewEvent>(&e), p.client) != 0;
        // A procedure may have removed the view, so its parent is read only if the handle still
        // finds it; otherwise the climb ends.
        v = V::Find(h) ? v->parent : nullptr;
    }
    auto& live = LiveEvents();
    live.erase(std::remove(live.begin(), live.end(), &e), live.end());
    return handled;
}

std::string Picture(TarvUiWindow window) {
    return views::Picture(ui::Live(window).root);
}

std::string Describe(const HostWindow& w) {
    std::string s = "\"" + w.name + "\"";
    // The title is added only where it tells more than the name: name "main" with title "Settings"
    // gives "main" (title "Settings").
    if (!w.title.empty() && w.title != w.name) s += " (title \"" + w.title + "\")";
    return s;
}

} // namespace windows
} // namespace tarv::host::ui
