// "Rtk Dialog Suite".
#include "ui/layout/Build.h"
#include "Fields.h"
#include "ui/script/Runner.h"
#include "Suites.h"
#include "ui/layout/TextMetrics.h"

namespace tarv::host::ui {
namespace {

using namespace TarvRtkDialogSuite;
// Set and Get entries for one field of Dialog. Both resolve the handle through DialogOf, and the
// field's declared type becomes the entry's parameter or result type, so changing that type in
// Dialog changes the signature put in the table.
template <auto Member> using D = Field<&DialogOf, Member>;

// The closing false is what separates this entry from the RunModal entry of the conversion suite,
// which hands true to the same function. The unnamed last argument is ignored.
int32_t RunModalEntry(TarvPluginRef ref, const char* type, int32_t id, int32_t style,
                      TarvRtkDialogInitProc init, void* data, uint32_t) {
    return RunModal(ref, type, id, style, init, data, false);
}
// The handle is resolved and the result dropped; the answer is 0 whatever happened before.
int32_t LastOperation(TarvRtkDialog dialog) {
    DialogOf(dialog);
    return 0;
}
void Destroy(TarvRtkDialog dialog) {
    Dialog& d = DialogOf(dialog);
    // A dialog whose modal loop runs goes away when its run ends.
    if (d.modal) {
        // The running loop still works with d, so it is only told to end, with result 0. Without
        // the return the object would also be destroyed under that loop.
        EndModal(d, 0);
        return;
    }
    DestroyDialog(d);
}
void DefaultDraw(TarvRtkDialog dialog, TarvRtkDrawer) {
    DialogOf(dialog);
}
TarvBool32 DefaultTrack(TarvRtkDialog dialog, TarvRtkTracker) {
    DialogOf(dialog);
    return 0;
}
void DefaultNotify(TarvRtkDialog dialog, TarvRtkNotifier) {
    DialogOf(dialog);
}
TarvRtkWindow GetWindow(TarvRtkDialog dialog) {
    return ToHandle<TarvRtkWindow>(DialogOf(dialog).window);
}
void EndModalEntry(TarvRtkDialog dialog, int32_t id) {
    EndModal(DialogOf(dialog), id);
}
void SetBounds(TarvRtkDialog dialog, const TarvRtkRect* rect) {
    // Fail must not come back to its caller: the next line dereferences rect without another
    // check. The other null checks in this suite count on the same.
    if (!rect) Fail(kTarvUiErrParameter);
    SetDialogBounds(DialogOf(dialog), FromRtk(*rect));
}
void GetBounds(TarvRtkDialog dialog, TarvRtkRect* rect) {
    if (!rect) Fail(kTarvUiErrParameter);
    *rect = ToRtk(DialogOf(dialog).bounds);
}
// Only the size is told, with the corner at 0,0. A Rect lists top, left, bottom, right, so height
// comes before width: bounds of {10, 20, 110, 220} give {0, 0, 100, 200}.
void GetLocalBounds(TarvRtkDialog dialog, TarvRtkRect* rect) {
    if (!rect) Fail(kTarvUiErrParameter);
    const Rect& b = DialogOf(dialog).bounds;
    *rect = ToRtk({0, 0, b.Height(), b.Width()});
}
void Resize(TarvRtkDialog dialog, int32_t width, int32_t height) {
    Dialog& d = DialogOf(dialog);
    // Zero is a valid width or height; only negative sizes are refused.
    if (width < 0 || height < 0) Fail(kTarvUiErrParameter);
    Rect b = d.bounds;
    b.right = b.left + width;
    b.bottom = b.top + height;
    // The top left corner stays. With left 20 and top 10, a size of 300 by 100 gives right 320 and
    // bottom 110. SetDialogBounds is used, not a plain store, so that the root item's frame takes
    // the new size too.
    SetDialogBounds(d, b);
}
void MoveTo(TarvRtkDialog dialog, int32_t left, int32_t top) {
    Dialog& d = DialogOf(dialog);
    // Only the position changes, so the root's frame, which starts at 0,0 inside the window, needs
    // no update. Offset takes the horizontal distance first.
    d.bounds = d.bounds.Offset(left - d.bounds.left, top - d.bounds.top);
}
void PanelChanged(TarvRtkDialog dialog) {
    DialogOf(dialog);
}
void Invalidate(TarvRtkDialog dialog, const TarvRtkRect*) {
    DialogOf(dialog);
}
void SetTitle(TarvRtkDialog dialog, const uint16_t* text) {
    DialogOf(dialog).title = FromUnits(text);
}

TarvRtkItem GetItem(TarvRtkDialog dialog, int32_t id) {
    Dialog& d = DialogOf(dialog);
    // The id -1 asks for the first item in the order of RtkItems, which is where a walk with
    // NextItem starts.
    if (id == -1) {
        auto items = RtkItems(d);
        return items.empty() ? nullptr : HandleOf(items.front());
    }
    return HandleOf(FindItem(d, id));
}

TarvRtkItem CreateItemIn(TarvRtkDialog dialog, TarvNukItemRec* parent, const char* type,
                         const TarvRtkRect* rect, int32_t id) {
    Dialog& d = DialogOf(dialog);
    // Without a parent the item goes directly into the dialog's root.
    Item* into = parent ? &NukItemOf(reinterpret_cast<TarvNukItem>(parent)) : d.root.get();
    // A parent from another dialog is refused, because AddChild would make the item belong to that
    // dialog instead of this one.
    if (into->dialog != &d || !into->IsPane() || !rect) Fail(kTarvUiErrParameter);
    auto item = NewItemOfType(&d, type, id);
    if (!item) return nullptr;
    // The frame is relative to the pane that receives the item, not to the window as in SetBounds
    // of the item suite.
    item->frame = FromRtk(*rect);
    return HandleOf(into->AddChild(std::move(item)));
}

// The list is built anew on each call, so items added or removed during a walk are taken into
// account. The last item, and an item that is not in this dialog's list, both answer null.
TarvRtkItem NextItem(TarvRtkDialog dialog, TarvRtkItem item) {
    Dialog& d = DialogOf(dialog);
    Item& after = ItemOf(item);
    auto items = RtkItems(d);
    for (size_t i = 0; i + 1 < items.size(); ++i)
        if (items[i] == &after) return HandleOf(items[i + 1]);
    return nullptr;
}

void EndModalEx(TarvRtkDialog dialog, int32_t result, int32_t) {
    EndModal(DialogOf(dialog), result);
}

// Setting a procedure here only stores it in the dialog; none of these functions calls it
// directly.
void Fill(Table& t) {
    t.Set<&RunModalEntry>(kRunModal);
    t.Set<&LastOperation>(kLastOperation);
    t.Set<&Destroy>(kDestroy);
    t.Set<&D<&Dialog::drawProc>::Set>(kSetDrawProc);
    t.Set<&DefaultDraw>(kDefaultDraw);
    t.Set<&D<&Dialog::trackProc>::Set>(kSetTrackProc);
    t.Set<&DefaultTrack>(kDefaultTrack);
    t.Set<&D<&Dialog::notifyProc>::Set>(kSetNotifyProc);
    t.Set<&DefaultNotify>(kDefaultNotify);
    t.Set<&D<&Dialog::destroyProc>::Set>(kSetDestroyProc);
    t.Set<&D<&Dialog::userData>::Set>(kSetUserData);
    t.Set<&D<&Dialog::userData>::Get>(kGetUserData);
    t.Set<&GetWindow>(kGetWindow);
    t.Set<&D<&Dialog::style>::Get>(kGetStyle);
    t.Set<&EndModalEntry>(kEndModal);
    t.Set<&SetBounds>(kSetBounds);
    t.Set<&GetBounds>(kGetBounds);
    t.Set<&GetLocalBounds>(kGetLocalBounds);
    t.Set<&MoveTo>(kMoveTo);
    t.Set<&Resize>(kResize);
    t.Set<&PanelChanged>(kPanelChanged);
    t.Set<&Invalidate>(kInvalidate);
    t.Set<&SetTitle>(kSetTitle);
    t.Set<&GetItem>(kGetItem);
    t.Set<&CreateItemIn>(kCreateItemIn);
    t.Set<&NextItem>(kNextItem);
    t.Set<&D<&Dialog::defaultItem>::Set>(kSetDefaultItem);
    t.Set<&D<&Dialog::cancelItem>::Set>(kSetCancelItem);
    t.Set<&EndModalEx>(kEndModalEx);
    t.Set<&D<&Dialog::updating>::Set>(kSetUpdating);
    t.Set<&D<&Dialog::updating>::Get>(kGetUpdating);
}

const SuiteModule suite(TarvSuiteName::kRtkDialog, 9, &Fill);

} // namespace
} // namespace tarv::host::ui
