// "Rtk List Suite", "Rtk Entry Suite", "Rtk Hierarchy List Suite", "Rtk List Entry Suite".
#include "Fields.h"
#include "Suites.h"
#include "ui/layout/TextMetrics.h"
#include "ui/Ui.h"

#include <algorithm>

namespace tarv::host::ui {
namespace {

// This and the next three functions tie a handle type to the object kind behind it. The kind and
// the class named in each must agree, or one object would be read as another.
EntryList& ListOf(TarvRtkList h) {
    return Resolve<EntryList>(h, ObjKind::List);
}
ListItemEntry& EntryOf(TarvRtkEntry h) {
    return Resolve<ListItemEntry>(h, ObjKind::Entry);
}
HierLevel& LevelOf(TarvRtkHierList h) {
    return Resolve<HierLevel>(h, ObjKind::HierLevel);
}
HierEntry& HierEntryOf(TarvRtkListEntry h) {
    return Resolve<HierEntry>(h, ObjKind::HierEntry);
}

// Entry handles are made in this one place, from the address of the entry's Obj base, so that each
// function here gives the same handle for the same entry.
TarvRtkEntry EntryHandle(ListItemEntry* e) {
    return ToHandle<TarvRtkEntry>(static_cast<Obj*>(e));
}

namespace list {
using namespace TarvRtkListSuite;
TarvRtkItem GetItem(TarvRtkList h) {
    return HandleOf(ListOf(h).item);
}
TarvRtkEntry Insert(TarvRtkList h, int32_t index) {
    EntryList& l = ListOf(h);
    auto e = std::make_unique<ListItemEntry>(&l);
    // Taken before the entry is moved into the list, after which e is empty. The list keeps its
    // entries behind pointers, so later insertions do not move the entry itself.
    ListItemEntry* made = e.get();
    // An index outside the list appends. With three entries, 1 puts the new one before the second,
    // while -1, 3 and 7 put it at the end.
    if (index < 0 || index >= static_cast<int32_t>(l.entries.size()))
        l.entries.push_back(std::move(e));
    else
        l.entries.insert(l.entries.begin() + index, std::move(e));
    return EntryHandle(made);
}
void Remove(TarvRtkList h, int32_t index) {
    // An index outside the list is ignored, and the active entry is forgotten if it is the one
    // removed.
    ListOf(h).Remove(index);
}
TarvRtkEntry GetEntry(TarvRtkList h, int32_t index) {
    EntryList& l = ListOf(h);
    // Checked here because the vector's own indexing does not check; the caller gets null for an
    // index outside the list.
    if (index < 0 || index >= static_cast<int32_t>(l.entries.size())) return nullptr;
    return EntryHandle(l.entries[index].get());
}
TarvRtkEntry GetActive(TarvRtkList h) {
    return EntryHandle(ListOf(h).active);
}
TarvRtkEntry GetSelected(TarvRtkList h, int32_t n) {
    // The number n counts selected entries only, from 0: it goes down just when an entry is
    // selected. With entries 1 and 3 selected, n = 1 gives entry 3 and n = 2 gives null.
    for (auto& e : ListOf(h).entries)
        if (e->selected && n-- == 0) return EntryHandle(e.get());
    return nullptr;
}
int32_t Count(TarvRtkList h) {
    return static_cast<int32_t>(ListOf(h).entries.size());
}
int32_t SelectedCount(TarvRtkList h) {
    // Counted from the entries' flags on each call, so Select has no total to keep up to date.
    auto& entries = ListOf(h).entries;
    return static_cast<int32_t>(
        std::count_if(entries.begin(), entries.end(), [](auto& e) { return e->selected; }));
}
void Fill(Table& t) {
    t.Set<&GetItem>(kGetItem);
    t.Set<&Insert>(kInsert);
    t.Set<&Remove>(kRemove);
    t.Set<&GetEntry>(kGetEntry);
    t.Set<&GetActive>(kGetActive);
    t.Set<&GetSelected>(kGetSelected);
    t.Set<&Count>(kCount);
    t.Set<&SelectedCount>(kSelectedCount);
}
const SuiteModule suite(TarvSuiteName::kRtkList, 4, &Fill);
} // namespace list

namespace entry {
using namespace TarvRtkEntrySuite;
int32_t GetIndex(TarvRtkEntry h) {
    ListItemEntry& e = EntryOf(h);
    // Searched on each call instead of stored, so the index stays right after entries are inserted
    // or removed before this one.
    return e.list->IndexOf(&e);
}
TarvRtkList GetList(TarvRtkEntry h) {
    return ToHandle<TarvRtkList>(static_cast<Obj*>(EntryOf(h).list));
}
// Changes this entry alone: the others stay selected, and the list's active entry is not touched.
void Select(TarvRtkEntry h, int32_t select) {
    EntryOf(h).selected = select != 0;
}
void SetActive(TarvRtkEntry h, int32_t active) {
    ListItemEntry& e = EntryOf(h);
    // Being active is a pointer in the list, apart from the selected flag. Switching off an entry
    // that is not the active one leaves the active one as it is.
    if (active)
        e.list->active = &e;
    else if (e.list->active == &e)
        e.list->active = nullptr;
}
void SetText(TarvRtkEntry h, const uint16_t* text) {
    EntryOf(h).text = FromUnits(text);
}
int32_t GetText(TarvRtkEntry h, uint16_t* buffer, int32_t capacity) {
    return CopyUnits(EntryOf(h).text, buffer, capacity);
}
int32_t GetTextLength(TarvRtkEntry h) {
    return static_cast<int32_t>(EntryOf(h).text.size());
}
void Fill(Table& t) {
    t.Set<&GetIndex>(kGetIndex);
    t.Set<&GetList>(kGetList);
    // The user data needs nothing but a store and a read, so Field serves both entries directly.
    t.Set<&Field<&EntryOf, &ListItemEntry::userData>::Set>(kSetUserData);
    t.Set<&Field<&EntryOf, &ListItemEntry::userData>::Get>(kGetUserData);
    t.Set<&Select>(kSelect);
    t.Set<&Field<&EntryOf, &ListItemEntry::id>::Set>(kSetID);
    t.Set<&SetActive>(kSetActive);
    t.Set<&SetText>(kSetText);
    t.Set<&GetText>(kGetText);
    t.Set<&GetTextLength>(kGetTextLength);
}
const SuiteModule suite(TarvSuiteName::kRtkEntry, 6, &Fill);
} // namespace entry

namespace hier {
using namespace TarvRtkHierListSuite;
TarvRtkListEntry Append(TarvRtkHierList h, int32_t position) {
    HierLevel& level = LevelOf(h);
    auto e = std::make_unique<HierEntry>(&level);
    HierEntry* made = e.get();
    // In spite of the name, a position within the level inserts before the entry there. A negative
    // position, or one at or past the end, appends.
    if (position < 0 || position >= static_cast<int32_t>(level.entries.size()))
        level.entries.push_back(std::move(e));
    else
        level.entries.insert(level.entries.begin() + position, std::move(e));
    return ToHandle<TarvRtkListEntry>(static_cast<Obj*>(made));
}
void Remove(TarvRtkHierList h, int32_t index) {
    HierLevel& level = LevelOf(h);
    // An index outside the level is ignored. The entry owns its child level, so everything below
    // it is destroyed with it and handles to those levels and entries must not be used again;
    // later entries move up by one.
    if (index >= 0 && index < static_cast<int32_t>(level.entries.size()))
        level.entries.erase(level.entries.begin() + index);
}
int32_t Count(TarvRtkHierList h) {
    // Counts the entries of this level only, not those in the levels below them.
    return static_cast<int32_t>(LevelOf(h).entries.size());
}
void Fill(Table& t) {
    t.Set<&Field<&LevelOf, &HierLevel::flags>::Set>(kSetFlags);
    t.Set<&Append>(kAppend);
    t.Set<&Remove>(kRemove);
    t.Set<&Count>(kCount);
}
const SuiteModule suite(TarvSuiteName::kRtkHierarchyList, 5, &Fill);
} // namespace hier

namespace listentry {
using namespace TarvRtkListEntrySuite;
TarvRtkHierList ChildLevel(TarvRtkListEntry h) {
    HierEntry& e = HierEntryOf(h);
    // The level below an entry is made when first asked for; later calls give the same one. Asking
    // therefore leaves an empty level behind even if nothing is appended. The new level takes over
    // the item and remembers the entry it hangs from.
    if (!e.child) e.child = std::make_unique<HierLevel>(e.level->item, &e);
    return ToHandle<TarvRtkHierList>(static_cast<Obj*>(e.child.get()));
}
void SetExpanded(TarvRtkListEntry h, int32_t flag) {
    // Only a flag: it may be set before the entry has a child level, and setting it makes none.
    HierEntryOf(h).expanded = flag != 0;
}
void SetSelected(TarvRtkListEntry h, int32_t flag) {
    // Other selected entries stay selected; a caller who wants a single choice must clear the old
    // one itself.
    HierEntryOf(h).selected = flag != 0;
}
int32_t IsSelected(TarvRtkListEntry h) {
    return HierEntryOf(h).selected ? 1 : 0;
}
void SetText(TarvRtkListEntry h, const uint16_t* text) {
    HierEntryOf(h).text = FromUnits(text);
}
void Fill(Table& t) {
    t.Set<&ChildLevel>(kChildLevel);
    t.Set<&SetExpanded>(kSetExpanded);
    t.Set<&SetSelected>(kSetSelected);
    t.Set<&IsSelected>(kIsSelected);
    t.Set<&SetText>(kSetText);
}
const SuiteModule suite(TarvSuiteName::kRtkListEntry, 4, &Fill);
} // namespace listentry

} // namespace
} // namespace tarv::host::ui
