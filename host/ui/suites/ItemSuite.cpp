// "Rtk Item Suite".
#include "ui/layout/Build.h"
#include "Fields.h"
#include "ui/script/Runner.h"
#include "Suites.h"
#include "ui/layout/TextMetrics.h"

namespace tarv::host::ui {
namespace {

using namespace TarvRtkItemSuite;
// The item counterpart of the dialog suite's field entries: a plain store or read of one member of
// Item.
template <auto Member> using I = Field<&ItemOf, Member>;

// Makes an item in the dialog's root and lets init finish it. The item is already in the tree when
// init runs, so its dialog and parent are set by then; a result other than 0 from init takes it
// out again and the caller gets null.
TarvRtkItem Create(TarvRtkDialog dialog, int32_t id, const TarvRtkRect* rect, const char* type,
                   TarvRtkItemInitProc init, void* data, uint32_t) {
    Dialog& d = DialogOf(dialog);
    if (!rect) Fail(kTarvUiErrParameter);
    auto made = NewItemOfType(&d, type, id);
    if (!made) return nullptr;
    made->frame = FromRtk(*rect);
    // Stored before init is called, so that init can already read it back through the item.
    made->userData = data;
    Item* item = d.root->AddChild(std::move(made));
    if (init && init(HandleOf(item)) != 0) {
        // The init procedure may have disposed of the item itself, so the pointer is tested with
        // IsLive before its parent is read. TakeChild hands over ownership and reset destroys the
        // item at once.
        if (IsLive(item, ObjKind::Item) && item->parent) item->parent->TakeChild(item).reset();
        return nullptr;
    }
    return HandleOf(item);
}

void Dispose(TarvRtkItem item) {
    DisposeItem(ItemOf(item));
}
void DefaultDraw(TarvRtkItem item, TarvRtkDrawer) {
    ItemOf(item);
}
TarvBool32 DefaultTrack(TarvRtkItem item, TarvRtkTracker) {
    ItemOf(item);
    return 0;
}
// Unlike the default draw and track entries, this one has work to do: both handles are resolved
// and the notifier is handed on to DefaultItemNotify.
void DefaultNotify(TarvRtkItem item, TarvRtkNotifier notifier) {
    DefaultItemNotify(ItemOf(item), Resolve<Notifier>(notifier, ObjKind::Notifier));
}
TarvRtkDialog GetDialog(TarvRtkItem item) {
    return HandleOf(ItemOf(item).dialog);
}
TarvRtkList GetList(TarvRtkItem item) {
    // The list is made by Item's constructor for list kinds only; for other items this pointer is
    // null.
    return ToHandle<TarvRtkList>(ItemOf(item).list.get());
}
const char* GetTypeName(TarvRtkItem item) {
    // The text belongs to the item, so the pointer is good only while the item lives.
    return ItemOf(item).typeName.c_str();
}
// Changes the item's own flag only. Whether the item is really seen also depends on its ancestors
// and on the selected tab, which IsShown works out.
void Show(TarvRtkItem item, int32_t show) {
    ItemOf(item).visible = show != 0;
}
// As with Show, only the own flag changes; a disabled ancestor still makes the item unusable
// (IsUsable).
void Enable(TarvRtkItem item, int32_t enable) {
    ItemOf(item).enabled = enable != 0;
}
void SetActive(TarvRtkItem item, int32_t active) {
    Item& i = ItemOf(item);
    if (!i.dialog) return;
    // A dialog has at most one active item. Switching off an item that is not the active one must
    // leave the other in place, so the pointer is cleared only when it names this item.
    if (active)
        i.dialog->active = &i;
    else if (i.dialog->active == &i)
        i.dialog->active = nullptr;
}
void GetLocalBounds(TarvRtkItem item, TarvRtkRect* rect) {
    if (!rect) Fail(kTarvUiErrParameter);
    Item& i = ItemOf(item);
    *rect = ToRtk({0, 0, i.frame.Height(), i.frame.Width()});
}
void SetBounds(TarvRtkItem item, const TarvRtkRect* rect) {
    if (!rect) Fail(kTarvUiErrParameter);
    Item& i = ItemOf(item);
    // A dialog that was not converted has no hierarchy for the user: what an item holds stays
    // where it is.
    std::vector<std::pair<Item*, Rect>> stay;
    // The children's window positions are taken before the item moves, since they are computed
    // from its frame. Direct children are enough: when a child keeps its window position, what it
    // holds keeps its own. In a converted dialog nothing is recorded and the children move along.
    if (!i.dialog || !i.dialog->converted)
        for (auto& c : i.children)
            stay.emplace_back(c.get(), WindowBounds(*c));
    SetWindowBounds(i, FromRtk(*rect));
    // The children's frames are worked out again against the new parent frame. If an item moves
    // from left 10 to left 30, a child with frame left 5 gets -15 and so stays at 15 in the
    // window.
    for (auto& [child, bounds] : stay)
        SetWindowBounds(*child, bounds);
}
void GetBounds(TarvRtkItem item, TarvRtkRect* rect) {
    if (!rect) Fail(kTarvUiErrParameter);
    *rect = ToRtk(WindowBounds(ItemOf(item)));
}
void MoveTo(TarvRtkItem item, int32_t left, int32_t top) {
    Item& i = ItemOf(item);
    Rect b = WindowBounds(i);
    // Only the item's own frame is changed, so what it holds moves with it, whether or not the
    // dialog was converted.
    SetWindowBounds(i, b.Offset(left - b.left, top - b.top));
}
// A progress bar takes the value; any other item is drawn again: through its draw procedure,
// with a drawer on its bounds, when the plug-in gave it one.
void SetValue(TarvRtkItem item, int32_t value) {
    Item& i = ItemOf(item);
    if (i.kind == Kind::Progress) {
        i.value = value;
        return;
    }
    // Counted before the test for a draw procedure, so items without one count their redraws too.
    ++i.redraws;
    if (!i.drawProc) return;
    // A drawer on the item's bounds, in a port of its window.
    auto port = std::make_unique<Port>();
    port->dialog = i.dialog;
    auto made = std::make_unique<Drawer>();
    made->port = port.get();
    made->rect = WindowBounds(i);
    Drawer* drawer = made.get();
    Port* window = port.get();
    // Ui owns the port and the drawer during the call; the plain pointers taken above are what is
    // left to find them by afterwards.
    Ui::Get().ports.push_back(std::move(port));
    Ui::Get().drawers.push_back(std::move(made));
    // Takes the drawer and the port away when the function is left, also by an exception from the
    // draw procedure. They are searched by address instead of popped from the end, because the
    // procedure may have made others meanwhile; if one is already gone, nothing is erased. The
    // drawer goes first, since it points to the port.
    struct Disposal {
        Drawer* d;
        Port* p;
        ~Disposal() {
            std::erase_if(Ui::Get().drawers,
                          [&](const std::unique_ptr<Drawer>& x) { return x.get() == d; });
            std::erase_if(Ui::Get().ports,
                          [&](const std::unique_ptr<Port>& x) { return x.get() == p; });
        }
    } disposal{drawer, window};
    i.drawProc(item, ToHandle<TarvRtkDrawer>(static_cast<Obj*>(drawer)));
}
void SetMaxLength(TarvRtkItem item, int32_t units) {
    Item& i = ItemOf(item);
    // Zero or a negative number means no limit. Otherwise a text that is already longer is cut at
    // the end: a limit of 3 turns "Hello" into "Hel".
    i.maxLength = units > 0 ? units : 0;
    if (i.maxLength && i.text.size() > static_cast<size_t>(i.maxLength))
        i.text.resize(static_cast<size_t>(i.maxLength));
}
void Redraw(TarvRtkItem item) {
    // Does not add to the redraws count and calls no draw procedure; SetValue does both.
    ItemOf(item);
}
void SetPictureName(TarvRtkItem item, const char* name) {
    ItemOf(item).imageName = name ? name : "";
}
void SetText(TarvRtkItem item, const uint16_t* text) {
    ItemOf(item).text = FromUnits(text);
}
int32_t GetText(TarvRtkItem item, uint16_t* buffer, int32_t capacity) {
    return CopyUnits(ItemOf(item).text, buffer, capacity);
}
int32_t GetTextLength(TarvRtkItem item) {
    // The length in UTF-16 units, without a terminating zero.
    return static_cast<int32_t>(ItemOf(item).text.size());
}

void SetBool(TarvRtkItem item, int32_t value) {
    Item& i = ItemOf(item);
    i.value = value != 0;
    // Only switching a radio button on touches others. Switching one off can leave its group with
    // none on.
    if (i.kind != Kind::Radio || !i.value || !i.parent) return;
    // One radio button of a group is on.
    Item* top = i.dialog ? i.dialog->root.get() : i.parent;
    // The walk starts at the dialog's root because the buttons of one group may sit in different
    // panes.
    PreOrder(*top, [&](Item& other) {
        if (&other == &i || other.kind != Kind::Radio) return;
        // A button with a group matches that group anywhere in the dialog. A button without one
        // matches only siblings under the same parent that have no group either, so two panes of
        // ungrouped buttons keep one choice each.
        bool same = i.group ? other.group == i.group : other.parent == i.parent && !other.group;
        if (same) other.value = 0;
    });
}
int32_t GetBool(TarvRtkItem item) {
    return ItemOf(item).value != 0;
}
void SetSecondaryText(TarvRtkItem item, int32_t index, const uint16_t* text) {
    Item& i = ItemOf(item);
    if (index < 0) Fail(kTarvUiErrParameter);
    // Indices need not follow one another; an index used before gets its text replaced.
    i.secondaryTexts[index] = FromUnits(text);
}
int32_t GetSecondaryText(TarvRtkItem item, int32_t index, uint16_t* buffer, int32_t capacity) {
    const Item& i = ItemOf(item);
    // Looked up with find so that reading does not add an entry. An index that was never set reads
    // as the empty text.
    const auto found = i.secondaryTexts.find(index);
    return CopyUnits(found == i.secondaryTexts.end() ? std::u16string() : found->second, buffer,
                     capacity);
}
TarvRtkHierList GetHierList(TarvRtkItem item) {
    // Only an item of kind HierListBox has this object; its constructor makes the top level, which
    // has no parent entry.
    return ToHandle<TarvRtkHierList>(ItemOf(item).hier.get());
}

void Fill(Table& t) {
    t.Set<&Create>(kCreate);
    t.Set<&Dispose>(kDispose);
    t.Set<&I<&Item::drawProc>::Set>(kSetDrawProc);
    t.Set<&DefaultDraw>(kDefaultDraw);
    t.Set<&I<&Item::trackProc>::Set>(kSetTrackProc);
    t.Set<&DefaultTrack>(kDefaultTrack);
    t.Set<&I<&Item::notifyProc>::Set>(kSetNotifyProc);
    t.Set<&DefaultNotify>(kDefaultNotify);
    t.Set<&I<&Item::destroyProc>::Set>(kSetDestroyProc);
    // The same field that Create fills from its data argument, so a later Set replaces that value.
    t.Set<&I<&Item::userData>::Set>(kSetUserData);
    t.Set<&I<&Item::userData>::Get>(kGetUserData);
    t.Set<&I<&Item::id>::Get>(kGetID);
    t.Set<&GetDialog>(kGetDialog);
    t.Set<&GetList>(kGetList);
    t.Set<&GetTypeName>(kGetTypeName);
    t.Set<&I<&Item::style>::Set>(kSetStyle);
    t.Set<&I<&Item::style>::Get>(kGetStyle);
    t.Set<&Show>(kShow);
    t.Set<&Enable>(kEnable);
    t.Set<&SetActive>(kSetActive);
    t.Set<&GetLocalBounds>(kGetLocalBounds);
    t.Set<&SetBounds>(kSetBounds);
    t.Set<&GetBounds>(kGetBounds);
    t.Set<&MoveTo>(kMoveTo);
    t.Set<&SetValue>(kSetValue);
    t.Set<&SetMaxLength>(kSetMaxLength);
    t.Set<&Redraw>(kRedraw);
    t.Set<&SetPictureName>(kSetPictureName);
    t.Set<&I<&Item::font>::Get>(kGetFont);
    t.Set<&SetText>(kSetText);
    t.Set<&GetText>(kGetText);
    t.Set<&GetTextLength>(kGetTextLength);
    t.Set<&SetBool>(kSetBool);
    t.Set<&GetBool>(kGetBool);
    // The limits are stored as given; the item's value is not adjusted to them here.
    t.Set<&I<&Item::minimum>::Set>(kSetMinimum);
    t.Set<&I<&Item::maximum>::Set>(kSetMaximum);
    t.Set<&GetHierList>(kGetHierList);
    t.Set<&SetSecondaryText>(kSetSecondaryText);
    t.Set<&GetSecondaryText>(kGetSecondaryText);
    t.Set<&I<&Item::mark>::Set>(kSetMark);
}

const SuiteModule suite(TarvSuiteName::kRtkItem, 9, &Fill);

} // namespace
} // namespace tarv::host::ui
