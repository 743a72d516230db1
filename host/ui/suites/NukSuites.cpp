// The second toolkit's suites: visual objects, items, events, panes, tabs, tab groups,
// windows, pictures, check boxes and multi-column lists.
#include "ui/layout/Build.h"
#include "ui/script/Runner.h"
#include "Suites.h"
#include "ui/layout/TextMetrics.h"

#include <algorithm>

namespace tarv::host::ui {
namespace {

// Entries turn a caller away in two ways. A request that does not suit the present state gets kNo,
// while a missing output pointer goes to Fail. The lines after a Fail use the pointer just tested,
// so they count on Fail not returning.
constexpr int32_t kNo = 1; // status of a refused request

// An item holds one Face per object kind, each pointing back to it, so different handles can lead
// to the same Item. The kind asked for here must be the one the handle's face was built with.
Item& FaceItem(const void* h, ObjKind kind) {
    return *Resolve<Face>(h, kind).item;
}
// The handle is made from the Obj base, not from the Face itself, so faces become handles in the
// same way as other objects.
template <class H> H FaceHandle(Face& f) {
    return ToHandle<H>(static_cast<Obj&>(f));
}

// Answers an item's face of a kind into *out, or refuses.
template <class H> int32_t Give(H* out, Face& face, bool fits) {
    if (!out) Fail(kTarvUiErrParameter);
    *out = fits ? FaceHandle<H>(face) : nullptr;
    // On a refusal the caller's handle has already been set to null, so no earlier handle is left
    // in it by mistake.
    return fits ? 0 : kNo;
}

// Fills a caller's table with property IDs, as many as fit. The size is in bytes and each ID is
// taken to be 4 of them: with two IDs, 4 bytes receive the first only, 10 bytes receive both, and
// slots beyond the IDs stay untouched. A shortened table still answers 0.
int32_t InitTable(TarvNukProperty* table, int32_t bytes,
                  std::initializer_list<TarvNukProperty> ids) {
    // The lower limit also stops negative sizes, which would become huge counts in the cast to
    // size_t below.
    if (!table || bytes < 4) Fail(kTarvUiErrParameter);
    size_t n = std::min(static_cast<size_t>(bytes) / 4, ids.size());
    std::copy_n(ids.begin(), n, table);
    return 0;
}

// Registrations are numbered from one counter in Ui that all items share, not per item. Adding the
// same procedure twice makes two entries, each to be removed by its own number. The data pointer
// is stored as given, so what it points to remains the caller's concern.
int32_t AddHandler(Item& item, int32_t kind, TarvNukEventProc proc, void* data,
                   TarvNukRegistration* out) {
    if (!proc) Fail(kTarvUiErrParameter);
    TarvNukRegistration id = Ui::Get().nextRegistration++;
    item.handlers.push_back({id, kind, proc, data});
    // The number is optional: a caller that will not remove the handler may pass null.
    if (out) *out = id;
    return 0;
}

// Looks among this item's handlers only, so a number given out for another item, or one already
// removed, is answered with kNo. The remaining handlers keep their order.
int32_t RemoveHandler(Item& item, TarvNukRegistration id) {
    auto& hs = item.handlers;
    auto it = std::find_if(hs.begin(), hs.end(), [&](const Handler& h) { return h.id == id; });
    if (it == hs.end()) return kNo;
    hs.erase(it);
    return 0;
}

namespace visual {
using namespace TarvNukVisualObjectSuite;
Item& Of(TarvNukVisualObject h) {
    return FaceItem(h, ObjKind::VisualObject);
}
// Only the title property is given out here; the frame and bounds properties used by SetProperty
// come from the item suite's InitProperties.
int32_t InitProperties(TarvNukProperty* table, int32_t, int32_t bytes) {
    return InitTable(table, bytes, {Ui::kTitleProperty});
}
// Both properties carry a TarvRtkRect. A frame is stored as it comes, because Item::frame is
// relative to the parent, while bounds go through SetWindowBounds.
int32_t SetProperty(TarvNukVisualObject h, TarvNukProperty property, const void* value) {
    Item& i = Of(h);
    if (!value) Fail(kTarvUiErrParameter);
    // The rectangle is read before the property is looked at, so value must point to a whole
    // TarvRtkRect whichever property is passed.
    Rect r = FromRtk(*static_cast<const TarvRtkRect*>(value));
    if (property == Ui::kFrameProperty) {
        i.frame = r;
    } else if (property == Ui::kBoundsProperty) {
        SetWindowBounds(i, r);
    } else {
        return kNo;
    }
    return 0;
}
int32_t SetTitle(TarvNukVisualObject h, TarvNukProperty property, const uint16_t* text) {
    Item& i = Of(h);
    if (property != Ui::kTitleProperty) return kNo;
    i.text = FromUnits(text);
    return 0;
}
// Changes this item's own flag and leaves its children's flags alone. A child hidden by itself
// therefore stays hidden when its parent is shown again.
void Show(TarvNukVisualObject h, int32_t show) {
    Of(h).visible = show != 0;
}
// Bounds are worked out from the item's position on each call and not stored. An unknown property
// leaves the caller's rectangle unwritten.
int32_t GetProperty(TarvNukVisualObject h, TarvNukProperty property, void* value) {
    Item& i = Of(h);
    if (!value) Fail(kTarvUiErrParameter);
    auto* out = static_cast<TarvRtkRect*>(value);
    if (property == Ui::kFrameProperty) {
        *out = ToRtk(i.frame);
    } else if (property == Ui::kBoundsProperty) {
        *out = ToRtk(WindowBounds(i));
    } else {
        return kNo;
    }
    return 0;
}
void Fill(Table& t) {
    t.Set<&InitProperties>(kInitProperties);
    t.Set<&SetProperty>(kSetProperty);
    t.Set<&SetTitle>(kSetTitle);
    t.Set<&Show>(kShow);
    t.Set<&GetProperty>(kGetProperty);
}
const SuiteModule suite("Nuk VisualObject Suite", 1, &Fill);
} // namespace visual

namespace item {
using namespace TarvNukItemSuite;
Item& Of(TarvNukItem h) {
    return NukItemOf(h);
}
int32_t GetVisualObject(TarvNukItem h, TarvNukVisualObject* out) {
    Item& i = Of(h);
    return Give(out, i.visual, true);
}
// The order is part of the contract: the caller finds the frame property in the first slot and
// bounds in the second, and a 4-byte table gets the frame alone.
int32_t InitProperties(TarvNukProperty* table, int32_t, int32_t bytes) {
    return InitTable(table, bytes, {Ui::kFrameProperty, Ui::kBoundsProperty});
}
// The new parent must be a pane, and an item without a parent, such as a window's root, cannot be
// moved.
int32_t ReparentEntry(TarvNukItem h, TarvNukItem parent) {
    Item& i = Of(h);
    Item& p = Of(parent);
    if (!p.IsPane() || !i.parent) return kNo;
    Reparent(i, p);
    // Reparent returns nothing, so the parent link is read back to learn whether the move took
    // place.
    return i.parent == &p ? 0 : kNo;
}
int32_t AddHandlerEntry(TarvNukItem h, int32_t kind, TarvNukEventProc proc, void* data,
                        TarvNukRegistration* out) {
    return AddHandler(Of(h), kind, proc, data, out);
}
int32_t RemoveHandlerEntry(TarvNukItem h, TarvNukRegistration id) {
    return RemoveHandler(Of(h), id);
}
TarvNukItem GetParent(TarvNukItem h) {
    return NukHandleOf(Of(h).parent);
}
int32_t ChildCount(TarvNukItem h) {
    return static_cast<int32_t>(Of(h).children.size());
}
// Indexes run from 0 to ChildCount - 1 in the order of the children. They shift when a child is
// added or moved away, so a loop that reparents children must allow for that.
TarvNukItem ChildAt(TarvNukItem h, int32_t index) {
    Item& i = Of(h);
    if (index < 0 || index >= static_cast<int32_t>(i.children.size())) return nullptr;
    return NukHandleOf(i.children[index].get());
}
void ShowEntry(TarvNukItem h, int32_t show) {
    Of(h).visible = show != 0;
}
// Width is an input although it comes by pointer; only height is written. The item's own text and
// font play no part in the result, and its handle is merely resolved.
int32_t MeasureText(TarvNukItem h, const uint16_t* text, const int32_t* width, int32_t* height) {
    Of(h);
    if (!width || !height) Fail(kTarvUiErrParameter);
    *height = TextHeight(FromUnits(text), *width);
    return 0;
}
void Fill(Table& t) {
    t.Set<&GetVisualObject>(kGetVisualObject);
    t.Set<&InitProperties>(kInitProperties);
    t.Set<&ReparentEntry>(kReparent);
    t.Set<&AddHandlerEntry>(kAddHandler);
    t.Set<&RemoveHandlerEntry>(kRemoveHandler);
    t.Set<&GetParent>(kGetParent);
    t.Set<&ChildCount>(kChildCount);
    t.Set<&ChildAt>(kChildAt);
    t.Set<&ShowEntry>(kShow);
    t.Set<&MeasureText>(kMeasureText);
}
const SuiteModule suite("Nuk Item Suite", 3, &Fill);
} // namespace item

namespace event {
using namespace TarvNukEventSuite;
Event& Of(TarvNukEvent h) {
    return Resolve<Event>(h, ObjKind::Event);
}
// Records the handler's answer in the event; a second call replaces the first.
void Complete(TarvNukEvent h, int32_t goOn) {
    Of(h).answer = goOn != 0;
}
int32_t GetKind(TarvNukEvent h) {
    return Of(h).kind;
}
TarvNukItem GetItem(TarvNukEvent h) {
    return NukHandleOf(Of(h).item);
}
int32_t GetClientData(TarvNukEvent h, void** out) {
    if (!out) Fail(kTarvUiErrParameter);
    *out = Of(h).data;
    return 0;
}
int32_t GetDrawingContext(TarvNukEvent h, TarvRtkPort* out) {
    if (!out) Fail(kTarvUiErrParameter);
    Event& e = Of(h);
    *out = ToHandle<TarvRtkPort>(static_cast<Obj*>(e.context));
    // An event may carry no drawing context, and then the status is kNo. A handler should look at
    // the status before using the port.
    return e.context ? 0 : kNo;
}
void Fill(Table& t) {
    t.Set<&Complete>(kComplete);
    t.Set<&GetKind>(kGetKind);
    t.Set<&GetItem>(kGetItem);
    t.Set<&GetClientData>(kGetClientData);
    t.Set<&GetDrawingContext>(kGetDrawingContext);
}
const SuiteModule suite("Nuk Event Suite", 2, &Fill);
} // namespace event

namespace pane {
using namespace TarvNukPaneSuite;
TarvNukItem GetItem(TarvNukPane h) {
    return NukHandleOf(&FaceItem(h, ObjKind::Pane));
}
// Window roots, views, clusters and tabs count as panes. A tab group does not: its content belongs
// to the panes of its tabs.
int32_t PaneOf(TarvNukItem h, TarvNukPane* out) {
    Item& i = NukItemOf(h);
    return Give(out, i.pane, i.IsPane());
}
// Only the style number is kept; the last two arguments are ignored.
int32_t SetStyle(TarvNukPane h, int32_t style, int32_t, int32_t) {
    FaceItem(h, ObjKind::Pane).paneStyle = style;
    return 0;
}
void Fill(Table& t) {
    t.Set<&GetItem>(kGetItem);
    t.Set<&PaneOf>(kPaneOf);
    t.Set<&SetStyle>(kSetStyle);
}
const SuiteModule suite("Nuk Pane Suite", 2, &Fill);
} // namespace pane

namespace tab {
using namespace TarvNukTabSuite;
// Needs no check of the kind, since a tab is always a pane. Items meant for the tab go under this
// pane's item.
TarvNukPane GetPane(TarvNukTab h) {
    return FaceHandle<TarvNukPane>(FaceItem(h, ObjKind::Tab).pane);
}
int32_t TabOf(TarvNukItem h, TarvNukTab* out) {
    Item& i = NukItemOf(h);
    return Give(out, i.tab, i.kind == Kind::Tab);
}
int32_t Create(TarvNukTabGroup h, TarvNukTab* out) {
    Item& group = FaceItem(h, ObjKind::TabGroup);
    // Tested before anything is built, so a call without an output pointer adds no tab.
    if (!out) Fail(kTarvUiErrParameter);
    auto made = std::make_unique<Item>(group.dialog, Kind::Tab, "", 0);
    // The order is top, left, bottom, right: the tab leaves the group's top 24 units free and
    // fills the rest. A group 300 wide and 200 high gives a tab 300 by 176; one only 10 high gives
    // height 0, where without the max it would be negative. The frame is taken from the group's
    // size at this moment.
    made->frame = {24, 0, std::max(24, group.frame.Height()), group.frame.Width()};
    // The group now owns the tab and made is empty, so the code goes on with the pointer AddChild
    // returns.
    Item* t = group.AddChild(std::move(made));
    // The first tab becomes the selected one, and later tabs leave the selection as it is.
    if (!group.selectedTab) group.selectedTab = t;
    *out = FaceHandle<TarvNukTab>(t->tab);
    return 0;
}
void Fill(Table& t) {
    t.Set<&GetPane>(kGetPane);
    t.Set<&TabOf>(kTabOf);
    t.Set<&Create>(kCreate);
}
const SuiteModule suite("Nuk Tab Suite", 2, &Fill);
} // namespace tab

namespace tabgroup {
using namespace TarvNukTabGroupSuite;
int32_t TabGroupOf(TarvNukItem h, TarvNukTabGroup* out) {
    Item& i = NukItemOf(h);
    return Give(out, i.tabGroup, i.kind == Kind::TabGroup);
}
// Accepts only a direct child of this group, so that selectedTab cannot point into another group.
// Just the pointer changes; no handler is called from here.
int32_t Select(TarvNukTabGroup h, TarvNukTab tab, int32_t) {
    Item& group = FaceItem(h, ObjKind::TabGroup);
    Item& t = FaceItem(tab, ObjKind::Tab);
    if (t.parent != &group) return kNo;
    group.selectedTab = &t;
    return 0;
}
int32_t GetSelected(TarvNukTabGroup h, TarvNukTab* out) {
    Item& group = FaceItem(h, ObjKind::TabGroup);
    if (!out) Fail(kTarvUiErrParameter);
    *out = group.selectedTab ? FaceHandle<TarvNukTab>(group.selectedTab->tab) : nullptr;
    return group.selectedTab ? 0 : kNo;
}
void Fill(Table& t) {
    t.Set<&TabGroupOf>(kTabGroupOf);
    t.Set<&Select>(kSelect);
    t.Set<&GetSelected>(kGetSelected);
}
const SuiteModule suite("Nuk TabGroup Suite", 2, &Fill);
} // namespace tabgroup

namespace window {
using namespace TarvNukWindowSuite;
// Resolves the handle and does nothing more; no redraw is counted on any item.
void Redraw(TarvNukWindow h) {
    Resolve<DialogFace>(h, ObjKind::NukWindow);
}
// Builds the items of a layout text inside an existing pane of the window. The caller learns only
// 0 or kNo; the cause of a missing or faulty layout goes to ReportFailure.
int32_t LoadResource(TarvNukWindow h, TarvPluginRef ref, TarvNukItem parent, const char* type,
                     int32_t id, int32_t) {
    Dialog& d = *Resolve<DialogFace>(h, ObjKind::NukWindow).dialog;
    Item& into = NukItemOf(parent);
    // The pane must belong to the dialog behind the window handle, otherwise one dialog's resource
    // would end up in another.
    if (into.dialog != &d || !into.IsPane()) return kNo;
    // A std::string must not be made from a null pointer, so a missing type becomes the empty
    // name.
    std::string typeName = type ? type : "";
    auto text = FindLayoutText(ref, typeName, id);
    if (!text) {
        ReportFailure("no dialog resource " + std::to_string(id) + " to load into dialog \"" +
                      d.Label() + "\"");
        return kNo;
    }
    try {
        // The text is parsed completely before BuildInto starts, so an error from ParseLayout
        // leaves the pane unchanged. Layout errors are caught here and turned into a status
        // instead of travelling on to the caller.
        BuildInto(into, ParseLayout(*text));
    } catch (const LayoutError& e) {
        ReportFailure("dialog resource " + std::to_string(id) + ": " + e.what());
        return kNo;
    }
    return 0;
}
void Fill(Table& t) {
    t.Set<&Redraw>(kRedraw);
    t.Set<&LoadResource>(kLoadResource);
}
const SuiteModule suite("Nuk Window Suite", 3, &Fill);
} // namespace window

// The picture suites share their entries' meaning; each suite has its own face.
template <ObjKind K> struct PictureEntries {
    // Both picture suites use the same handle type, so the compiler cannot tell their handles
    // apart. K makes the difference: it names the face kind that a handle is resolved as.
    static Item& Of(const void* h) { return FaceItem(h, K); }
    static int32_t PictureOf(TarvNukItem h, TarvNukPicture* out) {
        Item& i = NukItemOf(h);
        Kind want = K == ObjKind::Picture ? Kind::Picture : Kind::PictureButton;
        Face& face = K == ObjKind::Picture ? i.picture : i.pictureButton;
        return Give(out, face, i.kind == want);
    }
    // Draw handlers join the same Item::handlers list as those added through the item suite, so
    // either suite can remove them by number.
    static int32_t AddDraw(TarvNukPicture h, int32_t kind, TarvNukEventProc proc, void* data,
                           TarvNukRegistration* out) {
        return AddHandler(Of(h), kind, proc, data, out);
    }
    static int32_t RemoveDraw(TarvNukPicture h, TarvNukRegistration id) {
        return RemoveHandler(Of(h), id);
    }
    // Judges the size and keeps nothing of it; zero is accepted, a negative width or height is
    // refused.
    static int32_t SetOffscreen(TarvNukPicture h, int32_t, int32_t width, int32_t height, int32_t) {
        Of(h);
        return width >= 0 && height >= 0 ? 0 : kNo;
    }
    static int32_t SetIcon(TarvNukPicture h, int32_t, TarvRtkIcon icon) {
        Item& i = Of(h);
        // Resolved before it is stored, so a handle that fails here does not replace the item's
        // present icon. The item keeps the handle itself, unlike the list view's AddImage, which
        // copies the icon's name.
        ResolveOptional(icon, ObjKind::Icon);
        i.icon = icon;
        return 0;
    }
    static int32_t SetAutoDraw(TarvNukPicture h, int32_t) {
        Of(h);
        return 0;
    }
    static void Invalidate(TarvNukPicture h) { Of(h); }
    static void InvalidateButton(TarvNukPicture h, int32_t) { Of(h); }
    static void Fill(Table& t) {
        using namespace TarvNukPictureSuite;
        t.Set<&PictureOf>(kPictureOf);
        t.Set<&AddDraw>(kAddDrawHandler);
        t.Set<&RemoveDraw>(kRemoveDrawHandler);
        t.Set<&SetOffscreen>(kSetOffscreen);
        t.Set<&SetIcon>(kSetIcon);
        t.Set<&SetAutoDraw>(kSetAutoDraw);
        // The two suites' invalidate entries take different arguments, so each table is given the
        // one for its own kind.
        if constexpr (K == ObjKind::Picture)
            t.Set<&Invalidate>(kInvalidate);
        else
            t.Set<&InvalidateButton>(kInvalidateButton);
    }
};
const SuiteModule pictureSuite("Nuk PictureStatic Suite", 2,
                               &PictureEntries<ObjKind::Picture>::Fill);
const SuiteModule pictureButtonSuite("Nuk PicturePushButton Suite", 3,
                                     &PictureEntries<ObjKind::PictureButton>::Fill);

namespace checkbox {
using namespace TarvNukCheckBoxSuite;
Item& Of(TarvNukCheckBox h) {
    return FaceItem(h, ObjKind::CheckBox);
}
// Radio buttons are reached through the check box face too, so every entry below must work for
// both kinds.
int32_t CheckBoxOf(TarvNukItem h, TarvNukCheckBox* out) {
    Item& i = NukItemOf(h);
    return Give(out, i.checkBox, i.kind == Kind::CheckBox || i.kind == Kind::Radio);
}
int32_t SetTriState(TarvNukCheckBox h, int32_t flag) {
    Item& i = Of(h);
    i.triState = flag != 0;
    // Keeps the rule that a box is mixed only while it has three states: switching them off turns
    // mixed into off, while on and off stay as they are.
    if (!i.triState && i.value == kMixed) i.value = kOff;
    return 0;
}
// Mixed is accepted only after SetTriState has allowed it, and a value out of range goes to Fail,
// not kNo. For a radio button only this item changes; the others in its group keep their values.
int32_t SetValue(TarvNukCheckBox h, int32_t value) {
    Item& i = Of(h);
    if (value < kOff || value > kMixed || (value == kMixed && !i.triState))
        Fail(kTarvUiErrParameter);
    i.value = value;
    return 0;
}
int32_t GetValue(TarvNukCheckBox h, int32_t* out) {
    Item& i = Of(h);
    if (!out) Fail(kTarvUiErrParameter);
    *out = i.value;
    return 0;
}
void SetTitle(TarvNukCheckBox h, const uint16_t* text) {
    Of(h).text = FromUnits(text);
}
void Fill(Table& t) {
    t.Set<&CheckBoxOf>(kCheckBoxOf);
    t.Set<&SetTriState>(kSetTriState);
    t.Set<&SetValue>(kSetValue);
    t.Set<&GetValue>(kGetValue);
    t.Set<&SetTitle>(kSetTitle);
}
const SuiteModule suite("Nuk CheckBox Suite", 3, &Fill);
} // namespace checkbox

namespace listview {
using namespace TarvNukListViewSuite;
// Counts on a list view item having its ListViewData. ListViewOf gives this face out for no other
// kind.
ListViewData& Of(TarvNukListView h) {
    return *FaceItem(h, ObjKind::ListView).rows;
}
int32_t ListViewOf(TarvNukItem h, TarvNukListView* out) {
    Item& i = NukItemOf(h);
    return Give(out, i.listView, i.kind == Kind::ListView);
}
// The pointer leads into the rows vector, so it must not be kept across adding or removing a row.
// IDs are handed out from 1, which leaves 0 free to mean no row.
ListRow* FindRow(ListViewData& l, uint32_t row) {
    for (auto& r : l.rows)
        if (r.id == row) return &r;
    return nullptr;
}
// The column is known by its ID, not by its position, so inserting others before it does not
// disturb cells or callers. The ID of a removed column is not handed out again by this counter.
int32_t AddColumn(TarvNukListView h, int32_t index, const uint16_t* title, int32_t, int32_t width,
                  int32_t, int32_t minimum, int32_t resizable, uint32_t* out) {
    ListViewData& l = Of(h);
    ListColumn c{l.nextColumn++, FromUnits(title), width, minimum, resizable != 0};
    // A negative index appends and one beyond the end is cut to the end: with three columns, -1
    // and 9 both insert at 3, while 1 makes the new column the second.
    size_t at =
        index < 0 ? l.columns.size() : std::min(static_cast<size_t>(index), l.columns.size());
    l.columns.insert(l.columns.begin() + static_cast<long>(at), c);
    if (out) *out = c.id;
    return 0;
}
ListColumn* FindColumn(ListViewData& l, uint32_t column) {
    for (auto& c : l.columns)
        if (c.id == column) return &c;
    return nullptr;
}
int32_t RemoveColumn(TarvNukListView h, uint32_t column) {
    ListViewData& l = Of(h);
    ListColumn* c = FindColumn(l, column);
    if (!c) return kNo;
    // The column's position is its distance from the start of the vector. After the erase c no
    // longer points to this column, so the loop below works with the ID.
    l.columns.erase(l.columns.begin() + (c - l.columns.data()));
    // Rows hold their texts and images by column ID, so dropping the column alone would leave its
    // entries behind in each row.
    for (ListRow& r : l.rows) {
        r.cells.erase(column);
        r.images.erase(column);
    }
    return 0;
}
// The width is stored as given, without raising it to the column's minimum; fitting columns to the
// list is left to ShownColumnWidths.
int32_t SetColumnWidth(TarvNukListView h, uint32_t column, int32_t width) {
    ListColumn* c = FindColumn(Of(h), column);
    if (!c || width < 0) return kNo;
    c->width = width;
    return 0;
}
// Rows join at the end, without cells, and take their ID from a rising counter, so a removed row's
// ID does not pass to the next one.
int32_t AddRow(TarvNukListView h, uint32_t* out) {
    ListViewData& l = Of(h);
    l.rows.push_back({l.nextRow++, {}});
    if (out) *out = l.rows.back().id;
    return 0;
}
int32_t RemoveRow(TarvNukListView h, uint32_t row) {
    ListViewData& l = Of(h);
    auto it =
        std::find_if(l.rows.begin(), l.rows.end(), [&](const ListRow& r) { return r.id == row; });
    if (it == l.rows.end()) return kNo;
    l.rows.erase(it);
    // The selection must not name a row that is gone. Going through Select also renews the first
    // selected row: if 4, 2, 7 are selected, removing 4 leaves 2, 7 with 2 as the first, and
    // removing the last selected row sets it to 0.
    std::vector<uint32_t> kept;
    for (uint32_t r : l.selection)
        if (r != row) kept.push_back(r);
    l.Select(std::move(kept));
    return 0;
}
int32_t SetCellText(TarvNukListView h, uint32_t column, uint32_t row, const char* text) {
    ListViewData& l = Of(h);
    ListRow* r = FindRow(l, row);
    bool known = std::any_of(l.columns.begin(), l.columns.end(),
                             [&](const ListColumn& c) { return c.id == column; });
    // Checked before the write because indexing the map would create a cell even for a column the
    // list does not have.
    if (!r || !known) return kNo;
    r->cells[column] = text ? text : "";
    return 0;
}
// Replaces the whole selection, also when the list allows several rows; row 0 clears it.
int32_t SelectRow(TarvNukListView h, uint32_t row) {
    ListViewData& l = Of(h);
    if (row && !FindRow(l, row)) return kNo;
    l.Select(row ? std::vector<uint32_t>{row} : std::vector<uint32_t>{});
    return 0;
}
int32_t SetMultiple(TarvNukListView h, int32_t flag) {
    Of(h).multiple = flag != 0;
    return 0;
}
int32_t SelectedCount(TarvNukListView h, int32_t* out) {
    if (!out) Fail(kTarvUiErrParameter);
    *out = static_cast<int32_t>(Of(h).selection.size());
    return 0;
}
// Here n counts from 0 in the order the rows were selected, which need not be their order in the
// list.
int32_t SelectedRowAt(TarvNukListView h, int32_t n, uint32_t* out) {
    if (!out) Fail(kTarvUiErrParameter);
    const ListViewData& l = Of(h);
    if (n < 0 || static_cast<size_t>(n) >= l.selection.size()) return kNo;
    *out = l.selection[static_cast<size_t>(n)];
    return 0;
}
// Must come before the first AddImage, which takes a nonzero image width as the sign that the set
// is prepared. A later call changes the size and keeps the images.
int32_t SetImageSize(TarvNukListView h, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return kNo;
    ListViewData& l = Of(h);
    l.imageWidth = width;
    l.imageHeight = height;
    return 0;
}
// An image joins the set once the set is prepared; the icon's name is what pictures show.
int32_t AddImage(TarvNukListView h, int32_t number, TarvRtkIcon icon) {
    ListViewData& l = Of(h);
    // Liveness is asked first, so that a stale icon handle is answered with kNo and does not reach
    // Resolve.
    if (!l.imageWidth || !icon || !IsLive(icon, ObjKind::Icon)) return kNo;
    // The name is copied, so the list does not need the icon afterwards. Using a number again
    // replaces its image.
    l.images[number] = Resolve<Icon>(icon, ObjKind::Icon).name;
    return 0;
}
// Number 0 takes the cell's image away; any other number must have been added with AddImage
// before.
int32_t SetCellImage(TarvNukListView h, uint32_t column, uint32_t row, int32_t number) {
    ListViewData& l = Of(h);
    ListRow* r = FindRow(l, row);
    if (!r || (number && !l.images.count(number))) return kNo;
    if (number)
        r->images[column] = number;
    else
        r->images.erase(column);
    return 0;
}
int32_t GetRowHeight(TarvNukListView h, int32_t* out) {
    if (!out) Fail(kTarvUiErrParameter);
    *out = Of(h).rowHeight;
    return 0;
}
// A height of zero or less is refused and the present one stays, so GetRowHeight keeps reporting a
// positive height.
int32_t SetRowHeight(TarvNukListView h, int32_t height) {
    if (height <= 0) return kNo;
    Of(h).rowHeight = height;
    return 0;
}
void Fill(Table& t) {
    t.Set<&ListViewOf>(kListViewOf);
    t.Set<&AddColumn>(kAddColumn);
    t.Set<&RemoveColumn>(kRemoveColumn);
    t.Set<&SetColumnWidth>(kSetColumnWidth);
    t.Set<&AddRow>(kAddRow);
    t.Set<&RemoveRow>(kRemoveRow);
    t.Set<&SetCellText>(kSetCellText);
    t.Set<&SelectRow>(kSelectRow);
    t.Set<&SetMultiple>(kSetMultiple);
    t.Set<&SelectedCount>(kSelectedCount);
    t.Set<&SelectedRowAt>(kSelectedRowAt);
    t.Set<&SetImageSize>(kSetImageSize);
    t.Set<&AddImage>(kAddImage);
    t.Set<&SetCellImage>(kSetCellImage);
    t.Set<&GetRowHeight>(kGetRowHeight);
    t.Set<&SetRowHeight>(kSetRowHeight);
}
const SuiteModule suite("Nuk Multi Column List View Suite", 3, &Fill);
} // namespace listview

} // namespace
} // namespace tarv::host::ui
