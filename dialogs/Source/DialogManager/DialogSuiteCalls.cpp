// The dialog-suite call wrappers.
#include <DialogSuiteCalls.h>

#include "TextForms.h"
#include "ToolkitSuites.h"

#include <CHxText.h>

namespace {

namespace D = TarvRtkDialogSuite;
namespace I = TarvRtkItemSuite;
namespace H = TarvRtkHierListSuite;
namespace L = TarvNukListViewSuite;

} // namespace

TarvRtkWindow RtkDialogCall28(const TarvRtkDialog* dialog) {
    return RtkDialogSuiteEntry<D::GetWindowProc>(D::kGetWindow)(*dialog);
}
void RtkDialogCall38(const TarvRtkDialog* dialog, TarvRtkRect* rect) {
    RtkDialogSuiteEntry<D::GetLocalBoundsProc>(D::kGetLocalBounds)(*dialog, rect);
}
void RtkDialogCall42(const TarvRtkDialog* dialog, int32_t width, int32_t height) {
    RtkDialogSuiteEntry<D::ResizeProc>(D::kResize)(*dialog, width, height);
}

TarvRtkDialog RtkItemCall23(const TarvRtkItem* item) {
    return RtkItemSuiteEntry<I::GetDialogProc>(I::kGetDialog)(*item);
}
void RtkItemSuite_Entry33_2(const TarvRtkItem* item, bool show) {
    RtkItemSuiteEntry<I::ShowProc>(I::kShow)(*item, show ? 1 : 0);
}
void RtkItemSuite_Entry33(const TarvRtkItem* item) {
    RtkItemSuite_Entry33_2(item, false);
}
void RtkItemSuite_Entry35(const TarvRtkItem* item, bool enable) {
    RtkItemSuiteEntry<I::EnableProc>(I::kEnable)(*item, enable ? 1 : 0);
}
void RtkItemSuite_Entry35_2(const TarvRtkItem* item) {
    RtkItemSuite_Entry35(item, false);
}
void RtkItemSuite_Entry37(const TarvRtkItem* item, bool active) {
    RtkItemSuiteEntry<I::SetActiveProc>(I::kSetActive)(*item, active ? 1 : 0);
}
void RtkItemSuite_Entry44(const TarvRtkItem* item, TarvRtkRect* rect) {
    RtkItemSuiteEntry<I::GetBoundsProc>(I::kGetBounds)(*item, rect);
}
void RtkItemCall46(const TarvRtkItem* item, int32_t horizontal, int32_t vertical) {
    RtkItemSuiteEntry<I::MoveToProc>(I::kMoveTo)(*item, horizontal, vertical);
}
void RtkItemCall52(const TarvRtkItem* item) {
    RtkItemSuiteEntry<I::SetValueProc>(I::kSetValue)(*item, 0);
}
void RtkItemCall81(const TarvRtkItem* item, int32_t maximumLength) {
    RtkItemSuiteEntry<I::SetMaxLengthProc>(I::kSetMaxLength)(*item, maximumLength);
}
void RtkItemSuite_Entry92(const TarvRtkItem* item, bool on) {
    RtkItemSuiteEntry<I::SetBoolProc>(I::kSetBool)(*item, on ? 1 : 0);
}
bool RtkItemSuite_Entry93(const TarvRtkItem* item) {
    return RtkItemSuiteEntry<I::GetBoolProc>(I::kGetBool)(*item) != 0;
}
void RtkItemCall155(const TarvRtkItem* item, int32_t mark) {
    RtkItemSuiteEntry<I::SetMarkProc>(I::kSetMark)(*item, mark);
}

TarvRtkItem RtkListCall2(const TarvRtkList* list) {
    return RtkListSuiteEntry<TarvRtkListSuite::GetItemProc>(TarvRtkListSuite::kGetItem)(*list);
}
TarvRtkListEntry RtkHierarchyListCall38(const TarvRtkHierList* list, int32_t index) {
    return RtkHierListSuiteEntry<H::AppendProc>(H::kAppend)(*list, index);
}
void RtkHierarchyListCall39(const TarvRtkHierList* list, int32_t index) {
    RtkHierListSuiteEntry<H::RemoveProc>(H::kRemove)(*list, index);
}
int32_t RtkHierarchyListCall50(const TarvRtkHierList* list) {
    return RtkHierListSuiteEntry<H::CountProc>(H::kCount)(*list);
}

int32_t NukVisualObjectSuite_Entry5(const CNukItem& item, TarvNukProperty key, TarvRtkRect* rect) {
    return SuiteEntry<TarvNukVisualObjectSuite::GetPropertyProc>(
        GetNukVisualObjectSuite(), TarvNukVisualObjectSuite::kGetProperty)(item.visual(), key, rect);
}
void NukItemCall19(const CNukItem& item, bool show) {
    NukItemSuiteEntry<TarvNukItemSuite::ShowProc>(TarvNukItemSuite::kShow)(item.item(),
                                                                           show ? 1 : 0);
}

void NukMultiColumnListViewCall5(const CNukMultiColumnListView& list, int32_t position,
                                 TarvText title, int32_t firstOption, int32_t width,
                                 int32_t maximumWidth, int32_t minimumWidth, int32_t secondOption,
                                 uint32_t* column) {
    CHxText copy(title);
    int32_t bytes = 0;
    const char* units = copy.IsEmpty() ? nullptr : copy.GetBytesRef(&bytes, TextEncoding::Utf16);
    std::u16string text;
    if (units) text.assign(reinterpret_cast<const char16_t*>(units), static_cast<size_t>(bytes) / 2);
    NukListViewSuiteEntry<L::AddColumnProc>(L::kAddColumn)(
        list.listView(), position, reinterpret_cast<const uint16_t*>(text.c_str()), firstOption,
        width, maximumWidth, minimumWidth, secondOption, column);
}

int32_t NukMultiColumnListViewCall12(const CNukMultiColumnListView& list, uint32_t column,
                                     uint32_t row, TarvText text) {
    CHxText copy(text);
    if (!copy.Text()) return 0;
    const std::string cell = Utf8OfText(copy.Text());
    return NukListViewSuiteEntry<L::SetCellTextProc>(L::kSetCellText)(list.listView(), column, row,
                                                                      cell.c_str());
}

void CopyRtkDialogHandle(const BaseRtkDialog& dialog, TarvRtkDialog* holder) {
    *holder = dialog.Dialog();
}

void UpdateNextRtkItemTop(RtkItemTopSearch& search, TarvRtkItem item) {
    if (!item) return;
    TarvRtkRect bounds{0, 0, 0, 0};
    RtkItemSuite_Entry44(&item, &bounds);
    if (bounds.top > search.floor && bounds.top < search.minimum) search.minimum = bounds.top;
}

void RtkItemCall42(const TarvRtkItem* item, TarvRtkRect* rect) {
    RtkItemSuiteEntry<I::GetLocalBoundsProc>(I::kGetLocalBounds)(*item, rect);
}
void RtkItemCall54(const TarvRtkItem* item) {
    RtkItemSuiteEntry<I::RedrawProc>(I::kRedraw)(*item);
}
void RtkDrawerCall17(const TarvRtkDrawer* drawer, int32_t value) {
    RtkDrawerSuiteEntry<TarvRtkDrawerSuite::SetFillModeProc>(TarvRtkDrawerSuite::kSetFillMode)(
        *drawer, value);
}
