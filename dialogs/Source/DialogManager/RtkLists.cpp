#include "RtkLists.h"

#include "DialogSuiteCalls.h"
#include "RtkUtils.h"

#include <cstring>

namespace L = TarvRtkListSuite;
namespace E = TarvRtkEntrySuite;
namespace I = TarvRtkItemSuite;

namespace {

template <class F> F List(unsigned n) {
    return SuiteEntry<F>(GetRtkListSuite(), n);
}
template <class F> F Entry(unsigned n) {
    return SuiteEntry<F>(GetRtkEntrySuite(), n);
}
template <class F> F Item(unsigned n) {
    return SuiteEntry<F>(GetRtkItemSuite(), n);
}

TarvRtkList ListOf(TarvRtkItem item) {
    return item ? Item<I::GetListProc>(I::kGetList)(item) : nullptr;
}

TarvRtkEntry Append(TarvRtkItem item, const std::u16string& text, bool select, int32_t id) {
    TarvRtkList list = ListOf(item);
    if (!list) return nullptr;
    TarvRtkEntry e = List<L::InsertProc>(L::kInsert)(list, -1);
    Entry<E::SetIDProc>(E::kSetID)(e, id);
    Entry<E::SetTextProc>(E::kSetText)(e, reinterpret_cast<const uint16_t*>(text.c_str()));
    if (select) SelectRtkListEntry(e, true);
    return e;
}

} // namespace

RtkListKind GetRtkListKind(TarvRtkItem item) {
    const char* type = item ? Item<I::GetTypeNameProc>(I::kGetTypeName)(item) : nullptr;
    if (!type) return kRtkPopup;
    if (std::strcmp(type, TarvItemType::kListBox) == 0) return kRtkListBox;
    if (std::strcmp(type, TarvItemType::kTextEditPopup) == 0 ||
        std::strcmp(type, TarvItemType::kTextEditScrollingPopup) == 0)
        return kRtkTextEditPopup;
    return kRtkPopup;
}

TarvRtkEntry AppendRtkListEntry(TarvRtkItem item, TarvText text, bool select, int32_t entryID) {
    return Append(item, UnitsOfText(text), select, entryID);
}

TarvRtkEntry AppendRtkListEntryFromResource(TarvRtkItem item, int32_t stringID, bool select,
                                            int32_t entryID) {
    return Append(item, UnitsOfString(stringID), select, entryID);
}

void SelectRtkListEntry(TarvRtkEntry entry, bool select) {
    if (!entry) return;
    auto mark = Entry<E::SelectProc>(E::kSelect);
    if (select) {
        TarvRtkList list = Entry<E::GetListProc>(E::kGetList)(entry);
        TarvRtkItem item = RtkListCall2(&list);
        if ((Item<I::GetStyleProc>(I::kGetStyle)(item) & 0x1) == 0) {
            int32_t n = List<L::SelectedCountProc>(L::kSelectedCount)(list);
            for (int32_t i = 0; i < n; ++i)
                if (TarvRtkEntry s = List<L::GetSelectedProc>(L::kGetSelected)(list, 0)) mark(s, 0);
        }
    }
    mark(entry, select ? 1 : 0);
}

void SelectRtkListEntryByIndex(TarvRtkItem item, int32_t index) {
    TarvRtkList list = ListOf(item);
    if (!list) return;
    TarvRtkEntry e = List<L::GetEntryProc>(L::kGetEntry)(list, index);
    if (!e) return;
    if (GetRtkListKind(item) == kRtkListBox)
        SelectRtkListEntry(e, true);
    else
        Entry<E::SetActiveProc>(E::kSetActive)(e, 1);
}

std::u16string GetRtkEntryUnits(TarvRtkEntry entry) {
    return ReadRtkUnits(entry, Entry<E::GetTextLengthProc>(E::kGetTextLength),
                        Entry<E::GetTextProc>(E::kGetText));
}

void SelectRtkListEntryByText(TarvRtkItem item, const std::u16string& text) {
    TarvRtkList list = ListOf(item);
    if (!list) return;
    int32_t n = List<L::CountProc>(L::kCount)(list);
    for (int32_t i = 0; i < n; ++i)
        if (GetRtkEntryUnits(List<L::GetEntryProc>(L::kGetEntry)(list, i)) == text) {
            SelectRtkListEntryByIndex(item, i);
            return;
        }
}

TarvRtkEntry GetSelectedRtkEntry(TarvRtkItem item) {
    TarvRtkList list = ListOf(item);
    if (!list) return nullptr;
    if (GetRtkListKind(item) == kRtkListBox)
        return List<L::GetSelectedProc>(L::kGetSelected)(list, 0);
    return List<L::GetActiveProc>(L::kGetActive)(list);
}

int32_t GetSelectedRtkEntryIndex(TarvRtkItem item) {
    TarvRtkEntry e = GetSelectedRtkEntry(item);
    return e ? Entry<E::GetIndexProc>(E::kGetIndex)(e) : -1;
}

void ClearRtkListItem(TarvRtkItem item) {
    if (!item) return;
    if (TarvRtkList list = ListOf(item)) {
        int32_t n = List<L::CountProc>(L::kCount)(list);
        for (int32_t i = 0; i < n; ++i)
            List<L::RemoveProc>(L::kRemove)(list, 0);
    }
    if (TarvRtkHierList h = Item<I::GetHierListProc>(I::kGetHierList)(item)) {
        TarvSuite hs = GetRtkHierarchyListSuite();
        int32_t n =
            SuiteEntry<TarvRtkHierListSuite::CountProc>(hs, TarvRtkHierListSuite::kCount)(h);
        for (int32_t i = 0; i < n; ++i)
            SuiteEntry<TarvRtkHierListSuite::RemoveProc>(hs, TarvRtkHierListSuite::kRemove)(h, 0);
    }
}
