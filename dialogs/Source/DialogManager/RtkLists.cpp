#include "RtkLists.h"

#include "DialogSuiteCalls.h"
#include "RtkUtils.h"

#include <cstring>

namespace L = TarvRtkListSuite;
namespace E = TarvRtkEntrySuite;
namespace I = TarvRtkItemSuite;

namespace {

TarvRtkList ListOf(TarvRtkItem item) {
    return item ? RtkItemSuiteEntry<I::GetListProc>(I::kGetList)(item) : nullptr;
}

TarvRtkEntry Append(TarvRtkItem item, const std::u16string& text, bool select, int32_t id) {
    TarvRtkList list = ListOf(item);
    if (!list) return nullptr;
    TarvRtkEntry e = RtkListSuiteEntry<L::InsertProc>(L::kInsert)(list, -1);
    RtkEntrySuiteEntry<E::SetIDProc>(E::kSetID)(e, id);
    RtkEntrySuiteEntry<E::SetTextProc>(E::kSetText)(
        e, reinterpret_cast<const uint16_t*>(text.c_str()));
    if (select) SelectRtkListEntry(e, true);
    return e;
}

} // namespace

RtkListKind GetRtkListKind(TarvRtkItem item) {
    const char* type =
        item ? RtkItemSuiteEntry<I::GetTypeNameProc>(I::kGetTypeName)(item) : nullptr;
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
    auto mark = RtkEntrySuiteEntry<E::SelectProc>(E::kSelect);
    if (select) {
        TarvRtkList list = RtkEntrySuiteEntry<E::GetListProc>(E::kGetList)(entry);
        TarvRtkItem item = RtkListCall2(&list);
        if ((RtkItemSuiteEntry<I::GetStyleProc>(I::kGetStyle)(item) & 0x1) == 0) {
            int32_t n = RtkListSuiteEntry<L::SelectedCountProc>(L::kSelectedCount)(list);
            for (int32_t i = 0; i < n; ++i)
                if (TarvRtkEntry s =
                        RtkListSuiteEntry<L::GetSelectedProc>(L::kGetSelected)(list, 0))
                    mark(s, 0);
        }
    }
    mark(entry, select ? 1 : 0);
}

void SelectRtkListEntryByIndex(TarvRtkItem item, int32_t index) {
    TarvRtkList list = ListOf(item);
    if (!list) return;
    TarvRtkEntry e = RtkListSuiteEntry<L::GetEntryProc>(L::kGetEntry)(list, index);
    if (!e) return;
    if (GetRtkListKind(item) == kRtkListBox)
        SelectRtkListEntry(e, true);
    else
        RtkEntrySuiteEntry<E::SetActiveProc>(E::kSetActive)(e, 1);
}

std::u16string GetRtkEntryUnits(TarvRtkEntry entry) {
    return ReadRtkUnits(entry, RtkEntrySuiteEntry<E::GetTextLengthProc>(E::kGetTextLength),
                        RtkEntrySuiteEntry<E::GetTextProc>(E::kGetText));
}

void SelectRtkListEntryByText(TarvRtkItem item, const std::u16string& text) {
    TarvRtkList list = ListOf(item);
    if (!list) return;
    int32_t n = RtkListSuiteEntry<L::CountProc>(L::kCount)(list);
    for (int32_t i = 0; i < n; ++i)
        if (GetRtkEntryUnits(RtkListSuiteEntry<L::GetEntryProc>(L::kGetEntry)(list, i)) == text) {
            SelectRtkListEntryByIndex(item, i);
            return;
        }
}

TarvRtkEntry GetSelectedRtkEntry(TarvRtkItem item) {
    TarvRtkList list = ListOf(item);
    if (!list) return nullptr;
    if (GetRtkListKind(item) == kRtkListBox)
        return RtkListSuiteEntry<L::GetSelectedProc>(L::kGetSelected)(list, 0);
    return RtkListSuiteEntry<L::GetActiveProc>(L::kGetActive)(list);
}

int32_t GetSelectedRtkEntryIndex(TarvRtkItem item) {
    TarvRtkEntry e = GetSelectedRtkEntry(item);
    return e ? RtkEntrySuiteEntry<E::GetIndexProc>(E::kGetIndex)(e) : -1;
}

void ClearRtkListItem(TarvRtkItem item) {
    if (!item) return;
    if (TarvRtkList list = ListOf(item)) {
        int32_t n = RtkListSuiteEntry<L::CountProc>(L::kCount)(list);
        for (int32_t i = 0; i < n; ++i)
            RtkListSuiteEntry<L::RemoveProc>(L::kRemove)(list, 0);
    }
    if (TarvRtkHierList h = RtkItemSuiteEntry<I::GetHierListProc>(I::kGetHierList)(item)) {
        int32_t n = RtkHierarchyListCall50(&h);
        for (int32_t i = 0; i < n; ++i)
            RtkHierarchyListCall39(&h, 0);
    }
}
