/*
 * Keeps the tree of items behind each dialog consistent and answers questions about its geometry.
 * A dialog owns one root item and each item owns its children, while the links back to parent,
 * dialog, active item and selected tab are plain pointers that the code below clears or resets
 * whenever an item moves or dies. An item's frame is relative to its parent; WindowBounds and
 * SetWindowBounds convert to and from window coordinates. PreOrder sets the order in which items
 * are listed and searched. When content outgrows its place, GrowToFit widens the ancestors one by
 * one up to the window.
 */
#include "Model.h"

#include "ui/layout/TextMetrics.h"

#include <algorithm>
#include <cctype>

namespace tarv::host::ui {
namespace {

// Coordinates outside 16 bits stop at the limit instead of wrapping: 40000 becomes 32767, where a
// plain cast would give -25536.
int16_t Clamp16(int v) {
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

void SetDialogOf(Item& item, Dialog* d) {
    // An item that leaves its dialog must not stay that dialog's active item. This has to happen
    // before the pointer is overwritten, as the old dialog is known only from it.
    if (item.dialog && item.dialog != d && item.dialog->active == &item)
        item.dialog->active = nullptr;
    item.dialog = d;
    for (auto& c : item.children)
        SetDialogOf(*c, d);
}

} // namespace

TarvRtkRect ToRtk(const Rect& r) {
    return {Clamp16(r.top), Clamp16(r.left), Clamp16(r.bottom), Clamp16(r.right)};
}

Rect FromRtk(const TarvRtkRect& r) {
    return {r.top, r.left, r.bottom, r.right};
}

int EntryList::IndexOf(const ListItemEntry* e) const {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].get() == e) return static_cast<int>(i);
    // Also the answer for a null entry or one that belongs to another list.
    return -1;
}

void EntryList::Remove(int index) {
    if (index < 0 || index >= static_cast<int>(entries.size())) return;
    // Done before the erase, which destroys the entry and would leave active pointing at freed
    // memory.
    if (active == entries[index].get()) active = nullptr;
    entries.erase(entries.begin() + index);
}

Item::Item(Dialog* d, Kind k, std::string type, int32_t itemId)
    : Obj(ObjKind::Item), dialog(d), kind(k), typeName(std::move(type)), id(itemId) {
    // The extra data depends on the kind and is made once, here. For other kinds these pointers
    // stay null, so code that uses them has to know the kind or test them.
    if (IsListKind()) list = std::make_unique<EntryList>(this);
    if (kind == Kind::HierListBox) hier = std::make_unique<HierLevel>(this, nullptr);
    if (kind == Kind::ListView) rows = std::make_unique<ListViewData>();
}

Item::~Item() {
    // The dialog and a tab group point at items without owning them, so a dying item takes itself
    // out of both.
    if (dialog && dialog->active == this) dialog->active = nullptr;
    if (parent && parent->selectedTab == this) parent->selectedTab = nullptr;
    // Children go first, while their parent is still whole.
    while (!children.empty())
        children.pop_back();
}

Item* Item::AddChild(std::unique_ptr<Item> child) {
    child->parent = this;
    // Goes through the whole subtree, so what the child already holds changes dialog with it. The
    // child's frame is left alone and now counts from the new parent.
    SetDialogOf(*child, dialog);
    children.push_back(std::move(child));
    return children.back().get();
}

std::unique_ptr<Item> Item::TakeChild(Item* child) {
    for (auto it = children.begin(); it != children.end(); ++it) {
        if (it->get() != child) continue;
        // Ownership is moved out first, so the erase removes only an empty slot and not the item.
        std::unique_ptr<Item> out = std::move(*it);
        children.erase(it);
        if (selectedTab == child) selectedTab = nullptr;
        // Only the parent link is cut. The dialog pointer stays, so that destroying the item, or
        // adding it to another dialog, can still clear the old dialog's active item.
        out->parent = nullptr;
        return out;
    }
    return nullptr;
}

Dialog::Dialog() : Obj(ObjKind::Dialog) {
    root = std::make_unique<Item>(this, Kind::Root, "", 0);
}

Dialog::~Dialog() {
    // The items go while the dialog's other members still exist, because each item's destructor
    // reads the dialog's active pointer.
    root.reset();
}

std::string Dialog::Label() const {
    // The title wins over the name, and the name over the number: with neither, a resource id of
    // 128 gives "#128".
    if (!title.empty()) return ToUtf8(title);
    if (!name.empty()) return name;
    return "#" + std::to_string(resourceId);
}

Rect WindowBounds(const Item& item) {
    Rect r = item.frame;
    // Adds the corner of each ancestor: left 5 in a pane at left 20 gives 25 in the window. The
    // root adds nothing as long as its frame starts at 0,0.
    for (const Item* p = item.parent; p; p = p->parent)
        r = r.Offset(p->frame.left, p->frame.top);
    return r;
}

void SetWindowBounds(Item& item, const Rect& r) {
    // The inverse of WindowBounds. An item without a parent has no origin to subtract, so its
    // frame becomes r itself.
    Rect origin = item.parent ? WindowBounds(*item.parent) : Rect{};
    item.frame = r.Offset(-origin.left, -origin.top);
}

void SetDialogBounds(Dialog& d, const Rect& r) {
    d.bounds = r;
    // The root always starts at 0,0, wherever the window is, so moving a dialog does not move its
    // items within it. The items' own frames are not changed.
    d.root->frame = {0, 0, r.Height(), r.Width()};
}

// Calls fn for an item before its children. Children that fn adds to the item it is given are
// still visited, since they are collected afterwards. The copy holds plain pointers, so fn must
// not destroy a sibling whose turn is still to come.
void PreOrder(Item& root, const std::function<void(Item&)>& fn) {
    fn(root);
    // The children may change while the walk goes on: walk a copy.
    std::vector<Item*> kids;
    for (auto& c : root.children)
        kids.push_back(c.get());
    for (Item* c : kids)
        PreOrder(*c, fn);
}

std::vector<Item*> RtkItems(Dialog& d) {
    std::vector<Item*> out;
    PreOrder(*d.root, [&](Item& i) {
        // Items without this face are left out, but their children are still visited.
        if (i.HasRtkFace()) out.push_back(&i);
    });
    return out;
}

Item* FindItem(Dialog& d, int32_t id) {
    // The first match wins when several items have the same id.
    for (Item* i : RtkItems(d))
        if (i->id == id) return i;
    return nullptr;
}

bool IsShown(const Item& item) {
    for (const Item* i = &item; i; i = i->parent) {
        if (!i->visible) return false;
        // A tab counts only while its group has selected it; with no selected tab, everything
        // inside the group's tabs is hidden.
        if (i->kind == Kind::Tab && i->parent && i->parent->selectedTab != i) return false;
    }
    return true;
}

bool IsUsable(const Item& item) {
    if (!IsShown(item)) return false;
    // One disabled ancestor is enough to make the item unusable.
    for (const Item* i = &item; i; i = i->parent)
        if (!i->enabled) return false;
    return true;
}

void Reparent(Item& item, Item& parent) {
    // The walk up starts at the new parent itself, so it also catches an item given as its own
    // parent. Without it the subtree would be cut off from the dialog and end up owning itself.
    for (Item* p = &parent; p; p = p->parent)
        if (p == &item) return; // not into itself
    Item* old = item.parent;
    // A root has no parent and cannot be moved.
    if (!old) return;
    std::unique_ptr<Item> moved = old->TakeChild(&item);
    if (moved) parent.AddChild(std::move(moved));
}

namespace {

// The top of what an item shows, in its parent's frame: an arranging view's is that of its
// items, which text fitting moves one by one (a row of buttons moved below a grown text keeps
// its old frame).
int ShownTop(const Item& i) {
    if (i.kind != Kind::View || i.children.empty()) return i.frame.top;
    // Starts from the first child, not from 0, so that a view whose items all lie lower is not
    // taken to begin at its own top. A view at top 100 with items at 30 and 50 answers 130.
    int top = ShownTop(*i.children.front());
    for (auto& c : i.children)
        top = std::min(top, ShownTop(*c));
    return i.frame.top + top;
}

// The bottom of what an item shows, in its parent's frame, by the same rule.
int ShownBottom(const Item& i) {
    if (i.kind != Kind::View || i.children.empty()) return i.frame.bottom;
    int bottom = ShownBottom(*i.children.front());
    for (auto& c : i.children)
        bottom = std::max(bottom, ShownBottom(*c));
    // The children's values count from the view's top edge, so it is the top that is added, not
    // the bottom.
    return i.frame.top + bottom;
}

} // namespace

void GrowGroup(Item& p, int needW, int needH) {
    // Sizes only ever grow here, and growing wider moves no neighbour.
    if (p.frame.Width() < needW) p.frame.right = p.frame.left + needW;
    if (p.frame.Height() < needH) {
        // What lies below the group moves down by what it grew, as text fitting moves it.
        const int oldBottom = p.frame.bottom, grown = p.frame.top + needH - oldBottom;
        // With top 10, bottom 60 and a needed height of 80, the group grows by 30 to bottom 90,
        // and each sibling that showed at 60 or lower moves down by 30. The old bottom is kept
        // from before the change, because it decides which siblings lie below.
        p.frame.bottom += grown;
        if (p.parent)
            for (auto& s : p.parent->children)
                if (s.get() != &p && ShownTop(*s) >= oldBottom) {
                    s->frame.top += grown;
                    s->frame.bottom += grown;
                }
    }
}

namespace {

void GrowAncestor(Item& p, int needW, int needH) {
    const int margin = p.kind == Kind::Root ? kDialogMargin : 0;
    GrowGroup(p, needW + margin, needH + margin);
    if (p.kind == Kind::TabGroup) {
        // Every tab of a group keeps the group's content area.
        for (auto& c : p.children) {
            if (c->kind != Kind::Tab) continue;
            c->frame.right = std::max(c->frame.right, p.frame.Width());
            c->frame.bottom = std::max(c->frame.bottom, p.frame.Height());
        }
    }
    // When the root has grown, the window takes its size; the window's top left corner stays where
    // it is.
    if (!p.parent && p.dialog) {
        Dialog& d = *p.dialog;
        d.bounds.right = d.bounds.left + p.frame.Width();
        d.bounds.bottom = d.bounds.top + p.frame.Height();
    }
}

} // namespace

void GrowToFit(Item& item) {
    // Goes from the inside out, so each ancestor is measured after the one below it has reached
    // its final size.
    for (Item* p = item.parent; p; p = p->parent) {
        // The window holds what its content shows, and keeps its margin below that.
        const bool window = p->kind == Kind::Root;
        int needW = 0, needH = 0;
        for (auto& c : p->children) {
            needW = std::max(needW, c->frame.right);
            needH = std::max(needH, window ? ShownBottom(*c) : c->frame.bottom);
        }
        GrowAncestor(*p, needW, needH);
    }
}

std::vector<int32_t> ShownColumnWidths(const ListViewData& l, int32_t listWidth) {
    std::vector<int32_t> widths;
    // What the columns need beyond the list's width: it starts at minus that width, and each
    // column adds its own.
    int32_t over = -listWidth;
    for (const ListColumn& c : l.columns) {
        widths.push_back(c.width);
        over += c.width;
    }
    // Columns give up width from the last to the first until the excess is gone. Widths 100, 80
    // and 60 in a list of 200 are 40 over: a last column with minimum 30 gives 30, the one before
    // gives 10, and the result is 100, 70, 30. If the minimums do not allow enough, the sum stays
    // above the list's width. A list width of 0 or less changes nothing.
    for (size_t i = widths.size(); i-- > 0 && over > 0 && listWidth > 0;) {
        if (!l.columns[i].resizable) continue;
        // A column already narrower than its minimum gives nothing, and is not widened either.
        const int32_t given = std::min(over, std::max(0, widths[i] - l.columns[i].minimum));
        widths[i] -= given;
        over -= given;
    }
    return widths;
}

std::string ItemIdText(int32_t id) {
    auto u = static_cast<uint32_t>(id);
    std::string s;
    // The highest byte comes first, so that 0x4F4B2020 reads 'OK  ' with its two spaces.
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(static_cast<char>((u >> shift) & 0xFF));
    // All four bytes must be printable, which small and negative ids fail: 5 is written "5" and -1
    // is written "-1". An apostrophe is refused since it would look like the closing quote.
    bool printable =
        std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '\''; });
    if (printable && u >= 0x20000000u) return "'" + s + "'";
    return std::to_string(id);
}

} // namespace tarv::host::ui
