// "Rtk Notifier Suite", "Rtk Tracker Suite", "Rtk Host Suite", "Rtk Drawer Suite",
// "Rtk Image Suite" and "Rtk Nuk Conversion Suite".
#include "ui/script/Runner.h"
#include "Suites.h"
#include "ui/layout/TextMetrics.h"

#include <algorithm>
#include <cstring>

namespace tarv::host::ui {
namespace {

// Destroys the object at address p by dropping its owner. The pointer is only compared, never
// followed, so one that the vector does not hold changes nothing. After a hit, p and references to
// the object are dead.
template <class T> void Erase(std::vector<std::unique_ptr<T>>& v, const T* p) {
    v.erase(std::remove_if(v.begin(), v.end(), [&](auto& u) { return u.get() == p; }), v.end());
}

namespace notifier {
using namespace TarvRtkNotifierSuite;
TarvRtkItem GetItem(TarvRtkNotifier h) {
    return HandleOf(Resolve<Notifier>(h, ObjKind::Notifier).item);
}
int32_t IsType(TarvRtkNotifier h, const char* type) {
    // The null test has to come first: the comparison is reached only with a name, and a null type
    // answers 0.
    return type && Resolve<Notifier>(h, ObjKind::Notifier).type == type;
}
void Fill(Table& t) {
    t.Set<&GetItem>(kGetItem);
    t.Set<&IsType>(kIsType);
}
const SuiteModule suite(TarvSuiteName::kRtkNotifier, 2, &Fill);
} // namespace notifier

namespace tracker {
using namespace TarvRtkTrackerSuite;
int32_t GetAction(TarvRtkTracker h) {
    return Resolve<Tracker>(h, ObjKind::Tracker).action;
}
int32_t GetVirtualKey(TarvRtkTracker h) {
    return Resolve<Tracker>(h, ObjKind::Tracker).key;
}
void Fill(Table& t) {
    t.Set<&GetAction>(kGetAction);
    t.Set<&GetVirtualKey>(kGetVirtualKey);
}
const SuiteModule suite(TarvSuiteName::kRtkTracker, 1, &Fill);
} // namespace tracker

namespace hostsuite {
// Typed text lives in the items already: nothing waits to be committed.
void CommitEdits() {}
void Fill(Table& t) {
    // The slot is filled although the function does nothing, so that a plug-in calling it finds an
    // entry.
    t.Set<&CommitEdits>(TarvRtkHostSuite::kCommitEdits);
}
const SuiteModule suite(TarvSuiteName::kRtkHost, 6, &Fill);
} // namespace hostsuite

Drawer& DrawerOf(TarvRtkDrawer h) {
    return Resolve<Drawer>(h, ObjKind::Drawer);
}

namespace drawer {
using namespace TarvRtkDrawerSuite;
TarvRtkPort GetPort(TarvRtkDrawer h) {
    // The drawer does not own its port. For an image's drawer this is the port inside the image;
    // otherwise it is the one given when the drawer was made.
    return ToHandle<TarvRtkPort>(static_cast<Obj*>(DrawerOf(h).port));
}
void SetFont(TarvRtkDrawer h, int32_t font) {
    DrawerOf(h).font = font;
}
int32_t TextWidthEntry(TarvRtkDrawer h, const uint16_t* text) {
    DrawerOf(h);
    // The measure depends on the text alone: the drawer's font is not handed on, so SetFont does
    // not change the answer.
    return TextWidth(FromUnits(text));
}
// The text's units that fit the box's width from its left edge.
void DrawTextEntry(TarvRtkDrawer h, const TarvRtkRect* box, const uint16_t* text) {
    Drawer& d = DrawerOf(h);
    if (!box || !text) Fail(kTarvUiErrParameter);
    const Rect at = FromRtk(*box);
    std::u16string units = FromUnits(text);
    // Units are dropped from the end until the rest fits. The test for an empty text ends the loop
    // for a box of no width or a negative one.
    while (!units.empty() && TextWidth(units) > at.Width())
        units.pop_back();
    const std::string utf8 = ToUtf8(units);
    // The cut text is what gets recorded, even when nothing of it is left, together with the port,
    // the font and the box's top left corner.
    Ui::Get().texts.push_back(TextDrawing{d.port, d.font, utf8, at.left, at.top});
    // The picture gets the text only when a sink exists for this drawer. Its rectangle is one line
    // high and as wide as the text that was kept, whatever the size of the box.
    if (auto* sink = PictureSink(h, nullptr))
        sink->push_back({utf8, {at.top, at.left, at.top + kLineHeight, at.left + TextWidth(units)},
                         {}, true});
}
TarvRtkDrawer Create(TarvRtkPort port, const TarvRtkRect* rect, int32_t font) {
    auto d = std::make_unique<Drawer>();
    d->port = &Resolve<Port>(port, ObjKind::Port);
    // Without a rectangle the drawer keeps the one it was constructed with.
    if (rect) d->rect = FromRtk(*rect);
    d->font = font;
    Ui::Get().drawers.push_back(std::move(d));
    // The handle is read back from the vector because d was emptied by the move. Ui owns the
    // drawer until Dispose erases it.
    return ToHandle<TarvRtkDrawer>(static_cast<Obj*>(Ui::Get().drawers.back().get()));
}
void Dispose(TarvRtkDrawer h) {
    Drawer& d = DrawerOf(h);
    Erase(Ui::Get().drawers, &d); // an image's own drawer goes with the image
}
TarvRtkPort GetWindowPort(TarvRtkWindow window) {
    Dialog* d = Resolve<DialogFace>(window, ObjKind::Window).dialog;
    // Each call makes a new port, also for the same window, so each one needs its own ReleasePort.
    auto p = std::make_unique<Port>();
    p->dialog = d;
    Ui::Get().ports.push_back(std::move(p));
    return ToHandle<TarvRtkPort>(static_cast<Obj*>(Ui::Get().ports.back().get()));
}
void ReleasePort(TarvRtkPort h) {
    // Drawers hold a plain pointer to their port, so those on this port have to be disposed of
    // before it is released.
    Erase(Ui::Get().ports, &Resolve<Port>(h, ObjKind::Port));
}
int32_t TextHeightEntry(TarvRtkDrawer h, const uint16_t* text, int32_t width) {
    DrawerOf(h);
    // As with the width, the drawer's font plays no part.
    return TextHeight(FromUnits(text), width);
}
void SetFillMode(TarvRtkDrawer h, int32_t mode) {
    DrawerOf(h).fillMode = mode;
}
void FillRect(TarvRtkDrawer h, const TarvRtkRect* rect) {
    Drawer& d = DrawerOf(h);
    if (!rect) Fail(kTarvUiErrParameter);
    // Nothing is painted: the fill is only counted, and the rectangle is looked at just to refuse
    // null.
    ++d.fills;
}
void Fill(Table& t) {
    t.Set<&GetPort>(kGetPort);
    t.Set<&SetFillMode>(kSetFillMode);
    t.Set<&FillRect>(kFillRect);
    t.Set<&SetFont>(kSetFont);
    t.Set<&TextWidthEntry>(kTextWidth);
    t.Set<&DrawTextEntry>(kDrawText);
    t.Set<&Create>(kCreate);
    t.Set<&Dispose>(kDispose);
    t.Set<&GetWindowPort>(kGetWindowPort);
    t.Set<&ReleasePort>(kReleasePort);
    t.Set<&TextHeightEntry>(kTextHeight);
}
const SuiteModule suite(TarvSuiteName::kRtkDrawer, 5, &Fill);
} // namespace drawer

namespace image {
using namespace TarvRtkImageSuite;
Image& ImageOf(TarvRtkImage h) {
    return Resolve<Image>(h, ObjKind::Image);
}
TarvRtkDrawer GetDrawer(TarvRtkImage h) {
    // The drawer is a part of the image and is not in Ui's list of drawers, so its handle is good
    // as long as the image lives.
    return ToHandle<TarvRtkDrawer>(ImageOf(h).drawer);
}
void Destroy(TarvRtkImage h) {
    // The image's drawer and port are members of it and go at the same moment; their handles must
    // not be used afterwards.
    Erase(Ui::Get().images, &ImageOf(h));
}
TarvRtkImage Create(int32_t width, int32_t height, int32_t depth) {
    // The depth is only checked to lie between 0 and 32; it is not kept in the image.
    if (width <= 0 || height <= 0 || depth < 0 || depth > 32) Fail(kTarvUiErrParameter);
    auto i = std::make_unique<Image>();
    i->width = width;
    i->height = height;
    // The drawer points into its own image. This holds because the image stays at its place on the
    // heap: only the pointer that owns it is moved into the list.
    i->drawer.port = &i->port;
    // Height comes before width here: an image 200 wide and 100 high gets {0, 0, 100, 200}.
    i->drawer.rect = {0, 0, height, width};
    Ui::Get().images.push_back(std::move(i));
    return ToHandle<TarvRtkImage>(static_cast<Obj*>(Ui::Get().images.back().get()));
}
void Fill(Table& t) {
    t.Set<&GetDrawer>(kGetDrawer);
    t.Set<&Destroy>(kDestroy);
    t.Set<&Create>(kCreate);
}
const SuiteModule suite(TarvSuiteName::kRtkImage, 2, &Fill);
} // namespace image

namespace conversion {
using namespace TarvRtkConversionSuite;
TarvRtkItem RtkItemOf(TarvNukItemRec* h) {
    return HandleOf(&NukItemOf(reinterpret_cast<TarvNukItem>(h)));
}
TarvNukItemRec* NukItemOfEntry(TarvRtkItem h) {
    Item& i = ItemOf(h);
    // An item has a second handle only in a converted dialog; an item without a dialog answers
    // null as well.
    return i.dialog && i.dialog->converted ? reinterpret_cast<TarvNukItemRec*>(NukHandleOf(&i))
                                           : nullptr;
}
TarvRtkDialog CreateDialogEntry(TarvPluginRef ref, const char* type, int32_t id, int32_t style,
                                TarvRtkDialogInitProc init, void* data, uint32_t, uint32_t) {
    // The dialog is made but not run. The closing true is the argument for which the plain dialog
    // suite passes false.
    return HandleOf(CreateDialog(ref, type, id, style, init, data, true));
}
int32_t RunModalEntry(TarvPluginRef ref, const char* type, int32_t id, int32_t style,
                      TarvRtkDialogInitProc init, void* data, uint32_t, uint32_t) {
    return RunModal(ref, type, id, style, init, data, true);
}
TarvNukWindowRec* GetNukWindow(TarvRtkDialog h) {
    Dialog& d = DialogOf(h);
    // The window is a member of the dialog, so its handle ends with the dialog. A dialog that was
    // not converted answers null.
    return d.converted ? reinterpret_cast<TarvNukWindowRec*>(static_cast<Obj*>(&d.nukWindow))
                       : nullptr;
}
TarvRtkItem ItemInWindow(TarvNukWindowRec* window, int32_t id) {
    Dialog* d = Resolve<DialogFace>(window, ObjKind::NukWindow).dialog;
    // The search covers the whole dialog behind the window; if several items share the id, the
    // first in the order of RtkItems is found.
    return HandleOf(FindItem(*d, id));
}
void Fill(Table& t) {
    t.Set<&RtkItemOf>(kRtkItemOf);
    t.Set<&NukItemOfEntry>(kNukItemOf);
    t.Set<&CreateDialogEntry>(kCreateDialog);
    t.Set<&RunModalEntry>(kRunModal);
    t.Set<&GetNukWindow>(kGetNukWindow);
    t.Set<&ItemInWindow>(kItemInWindow);
}
const SuiteModule suite(TarvSuiteName::kRtkNukConversion, 2, &Fill);
} // namespace conversion

} // namespace
} // namespace tarv::host::ui
