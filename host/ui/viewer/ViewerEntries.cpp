// The viewer's entries that serve dialogs ("TarvViewQuenbry", "TarvView",
// "TarvViewUserInterface"; see sdk/ui/TarvUiViewer.h).
#include "ui/Install.h"
#include "ui/script/ScriptedUser.h"
#include "ui/suites/Suites.h"
#include "ui/Ui.h"

#include <algorithm>

namespace tarv::host::ui {
namespace {

HostWindow& WindowOf(TarvUiWindow h) {
    return Resolve<HostWindow>(h, ObjKind::HostWindow);
}
TarvUiWindow Handle(HostWindow* w) {
    return ToHandle<TarvUiWindow>(static_cast<Obj*>(w));
}

// TarvViewQuenbry.
TarvSuite GetBasicSuite() {
    return detail::BasicSuite();
}
void Idle(TarvRtkWindow window) {
    Resolve<DialogFace>(window, ObjKind::Window);
}

// TarvView.
TarvBool32 CheckStop(void*) {
    return Ui::Get().stopRequested ? 1 : 0;
}
// The caller gets a procedure to poll. Its client pointer is set to null because CheckStop ignores
// its argument and reads the flag from Ui on every call.
TarvUiCheckProc GetCheckProc(void** data) {
    if (data) *data = nullptr;
    return &CheckStop;
}
TarvUiWindow DefaultParent() {
    return Handle(Ui::Get().mainWindow);
}
// Cursors are made on the first request and kept by number, so asking twice for the same number
// answers the same handle.
TarvUiCursor GetStandardCursor(int32_t number) {
    auto& c = Ui::Get().cursors[number];
    if (!c) c = std::make_unique<Cursor>(number);
    return ToHandle<TarvUiCursor>(static_cast<Obj*>(c.get()));
}
void SetCursor(TarvUiCursor cursor) {
    // Only a pointer is kept here. Cursors from GetStandardCursor stay owned by the cursors map.
    Ui::Get().cursor = &Resolve<Cursor>(cursor, ObjKind::Cursor);
}
void DisposeWindow(TarvUiWindow h) {
    HostWindow& w = WindowOf(h);
    Ui& ui = Ui::Get();
    // The main window is refused because DefaultParent and WindowOfDocument hand out its handle at
    // any time.
    if (&w == ui.mainWindow) Fail(kTarvUiErrParameter);
    // Links to the window are cleared before the erase below destroys it; otherwise attachedTo
    // would point at freed memory.
    for (auto& other : ui.windows)
        if (other->attachedTo == &w) other->attachedTo = nullptr;
    ui.windows.erase(std::remove_if(ui.windows.begin(), ui.windows.end(),
                                    [&](auto& p) { return p.get() == &w; }),
                     ui.windows.end());
}
void WindowClosing(TarvUiWindow h) {
    WindowOf(h);
}
void WindowCancelled(TarvUiWindow h) {
    WindowOf(h);
}
// Moves the dialog's bounds to the middle of the screen and keeps its size; a window without a
// dialog is left alone. On a screen 1000 wide, a dialog 300 wide gets left 350 and right 650. A
// dialog wider than the screen gets a negative left edge.
void CentreWindow(TarvUiWindow h) {
    Dialog* d = WindowOf(h).dialog;
    if (!d) return;
    int w = d->bounds.Width(), hgt = d->bounds.Height();
    int left = (kTarvScreenWidth - w) / 2, top = (kTarvScreenHeight - hgt) / 2;
    d->bounds = {top, left, top + hgt, left + w};
}
TarvUiWindow WindowOfDocument(void*) {
    return Handle(Ui::Get().mainWindow);
}
void WindowReady(TarvUiWindow h) {
    WindowOf(h);
}
// Wraps an existing dialog in a new host window that the windows list owns. The handle is taken
// from the list's last entry because the local pointer is empty after the move. It stays valid
// when the list grows, since the list holds pointers and the window itself does not move.
TarvUiWindow MakeDialogWindow(int32_t layer, uint32_t flags, int32_t, TarvExtensionID,
                              TarvRtkWindow window) {
    Dialog* d = Resolve<DialogFace>(window, ObjKind::Window).dialog;
    auto w = std::make_unique<HostWindow>();
    w->dialog = d;
    w->name = "dialog";
    w->layer = layer;
    w->flags = flags;
    Ui::Get().windows.push_back(std::move(w));
    return Handle(Ui::Get().windows.back().get());
}
void ShowHelp(int32_t, const char* topic) {
    // Building a std::string from a null pointer is undefined, so a missing topic is recorded as
    // an empty one.
    std::string t = topic ? topic : "";
    Ui::Get().helpTopics.push_back(t);
    LogEvent("help shown: " + t);
}

// TarvViewUserInterface.
void DrawIcon(TarvRtkIcon icon, const int32_t* rect, TarvRtkPort port, int32_t) {
    Icon& i = Resolve<Icon>(icon, ObjKind::Icon);
    Port& p = Resolve<Port>(port, ObjKind::Port);
    if (!rect) Fail(kTarvUiErrParameter);
    // The caller's rectangle runs left, top, right, bottom, while Rect runs top, left, bottom,
    // right. So {10, 20, 42, 52} is stored as top 20, left 10, bottom 52, right 42. A port without
    // a sink records nothing.
    if (p.sink)
        p.sink->push_back({i.name, {rect[1], rect[0], rect[3], rect[2]}, NormalImageDigest(i)});
}
TarvRtkIcon IconByName(const char* name) {
    if (!name || !*name) return nullptr;
    // The first request for a name creates its icon, so an unknown name is no error and later
    // requests share one object.
    auto& icon = Ui::Get().icons[name];
    if (!icon) icon = std::make_unique<Icon>(name);
    return ToHandle<TarvRtkIcon>(static_cast<Obj*>(icon.get()));
}
// Opens a temporary port that shares the dialog and sink of the drawer's port and is clipped to
// the rectangle. The answer is an opaque context for the drawing calls below, and the port lives
// until EndDrawing removes it. A drawer without a port gets null.
void* BeginDrawing(TarvRtkDrawer drawer, const int32_t* rect) {
    Drawer& d = Resolve<Drawer>(drawer, ObjKind::Drawer);
    if (!rect) Fail(kTarvUiErrParameter);
    if (!d.port) return nullptr;
    auto p = std::make_unique<Port>();
    p->dialog = d.port->dialog;
    p->sink = d.port->sink;
    p->drawing = true;
    p->clip = Rect{rect[1], rect[0], rect[3], rect[2]};
    Ui::Get().ports.push_back(std::move(p));
    return ToHandle<void*>(static_cast<Obj*>(Ui::Get().ports.back().get()));
}
void EndDrawing(void* context) {
    Port& p = Resolve<Port>(context, ObjKind::Port);
    // Ports of other kinds resolve here too. The drawing flag tells the contexts made by
    // BeginDrawing from those, so a caller cannot end a port it did not open.
    if (!p.drawing) Fail(kTarvUiErrHandle);
    std::erase_if(Ui::Get().ports, [&](const std::unique_ptr<Port>& q) { return q.get() == &p; });
}
void SetDrawingColour(void* context, int32_t colour) {
    Port& p = Resolve<Port>(context, ObjKind::Port);
    if (!p.drawing) Fail(kTarvUiErrHandle);
    p.colour = colour;
}
void EraseDrawingRect(void* context, const int32_t* rect) {
    Port& p = Resolve<Port>(context, ObjKind::Port);
    if (!p.drawing) Fail(kTarvUiErrHandle);
    if (!rect) Fail(kTarvUiErrParameter);
    // The rectangle is cut to the context's clip. With a clip from (0, 0) to (100, 50), erasing
    // left 80, top 40, right 120, bottom 60 leaves 80, 40, 100, 50. If nothing is left, neither
    // list below gets an entry.
    const Rect r{std::max(rect[1], p.clip.top), std::max(rect[0], p.clip.left),
                 std::min(rect[3], p.clip.bottom), std::min(rect[2], p.clip.right)};
    if (r.Width() <= 0 || r.Height() <= 0) return;
    Ui::Get().erasures.push_back(Erasure{&p, p.colour, r});
    if (p.sink) p.sink->push_back({"erase " + std::to_string(p.colour), r, {}, false, p.colour});
}
void BeginSuites() {}
void PrepareSuites() {}
void AttachWindow(TarvUiWindow h, TarvUiWindow parent) {
    HostWindow& w = WindowOf(h);
    w.attachedTo = &WindowOf(parent);
}
// Takes the parent, not the attached window, and frees the first window in list order that is
// attached to it. With two windows attached, two calls are needed.
void DetachWindow(TarvUiWindow parent) {
    HostWindow& p = WindowOf(parent);
    for (auto& w : Ui::Get().windows)
        if (w->attachedTo == &p) {
            w->attachedTo = nullptr;
            break;
        }
}
// Three things count as modal: the viewer's own flag, an open dialog, and a window with a modal
// loop running.
int32_t ModalOpen() {
    if (Ui::Get().viewerModal || !Ui::Get().dialogs.empty()) return 1;
    for (auto& w : Ui::Get().windows)
        if (w->modalLoops > 0) return 1;
    return 0;
}

int32_t RightToLeft() {
    return Ui::Get().rightToLeft ? 1 : 0;
}

// A table on which nothing is defined, built on first use and kept for the process. It shows what
// an untouched slot holds at each index.
Table& Probe() {
    static Table probe("probe", 0, 0, Table::kSlots);
    return probe;
}

} // namespace

// A slot is free while it still equals the probe's slot at the same index. Both bounds are tested
// before either table is read, so an index past the end of either one counts as not free.
bool detail::IsFree(Table& t, unsigned n) {
    return n < t.Slots() && n < Probe().Slots() && t.Hft()[n] == Probe().Hft()[n];
}

void detail::InstallViewerEntries(Host& h) {
    using namespace TarvUiQuenbry;
    const char* q = "TarvViewQuenbry";
    h.Define<&GetBasicSuite>(q, kGetBasicSuite);
    h.Define<&Idle>(q, kIdle);

    using namespace TarvUiView;
    const char* v = "TarvView";
    h.Define<&GetCheckProc>(v, kGetCheckProc);
    h.Define<&DefaultParent>(v, kDefaultParent);
    h.Define<&ModalOpen>(v, kModalOpen);
    h.Define<&GetStandardCursor>(v, kGetStandardCursor);
    h.Define<&SetCursor>(v, kSetCursor);
    h.Define<&DisposeWindow>(v, kDisposeWindow);
    h.Define<&WindowClosing>(v, kWindowClosing);
    h.Define<&WindowCancelled>(v, kWindowCancelled);
    h.Define<&CentreWindow>(v, kCentreWindow);
    DefineIfFree<&WindowOfDocument>(h, v, kWindowOfDocument);
    h.Define<&WindowReady>(v, kWindowReady);
    h.Define<&MakeDialogWindow>(v, kMakeDialogWindow);
    h.Define<&ShowHelp>(v, kShowHelp);

    using namespace TarvUiUserInterface;
    const char* u = "TarvViewUserInterface";
    DefineIfFree<&DrawIcon>(h, u, kDrawIcon);
    DefineIfFree<&IconByName>(h, u, kIconByName);
    h.Define<&BeginDrawing>(u, kBeginDrawing);
    h.Define<&EndDrawing>(u, kEndDrawing);
    h.Define<&SetDrawingColour>(u, kSetDrawingColour);
    h.Define<&EraseDrawingRect>(u, kEraseDrawingRect);
    h.Define<&BeginSuites>(u, kBeginSuites);
    h.Define<&PrepareSuites>(u, kPrepareSuites);
    h.Define<&AttachWindow>(u, kAttachWindow);
    h.Define<&DetachWindow>(u, kDetachWindow);
    h.Define<&RightToLeft>(u, kRightToLeft);
}

} // namespace tarv::host::ui
