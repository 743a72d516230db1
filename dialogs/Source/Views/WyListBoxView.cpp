// The list-box wrapper.
#include "CWyViews.h"
#include "WyViewTables.h"

using namespace wyviews;
namespace L = TarvViewList;

namespace {

// Entry n of the list table for a bound list, else null.
template <class F> F ListEntry(TarvView view, unsigned n) {
    return view ? EntryOf<F>(Slots().list, n) : nullptr;
}

} // namespace

TarvViewProcs CWyListBoxView::getListProcs() {
    return Fetch(Slots().list, TarvViewUI::kListBoxProcs);
}

int32_t CWyListBoxView::callListProc(unsigned entry, TarvView view, int32_t value) {
    return Word(getListProcs(), view, entry, value);
}

CWyListBoxView::CWyListBoxView() {
    getListProcs();
}
CWyListBoxView::CWyListBoxView(TarvView view) : CWyBaseView(view) {
    getListProcs();
}
CWyListBoxView::~CWyListBoxView() = default;

TarvView CWyListBoxView::create(TarvView parent, int32_t a, int32_t b) {
    auto proc = EntryOf<L::CreateProc>(getListProcs(), L::kCreate);
    return proc ? proc(parent, a, b) : nullptr;
}

TarvListColumn CWyListBoxView::listProc0(TarvText title, int32_t flags) {
    auto proc = ListEntry<L::AddFirstColumnProc>(getHandle(), L::kAddFirstColumn);
    return proc ? proc(getHandle(), title, flags) : nullptr;
}
int32_t CWyListBoxView::listProc1(int32_t v) {
    return callListProc(L::kRowCount, getHandle(), v);
}
TarvListColumn CWyListBoxView::listProc2(TarvListColumn after, int32_t a, TarvText title,
                                         int32_t b) {
    auto proc = ListEntry<L::AddColumnAfterProc>(getHandle(), L::kAddColumnAfter);
    return proc ? proc(getHandle(), after, a, title, b) : nullptr;
}
TarvListRow CWyListBoxView::listProc3() {
    auto proc = ListEntry<L::AppendRowProc>(getHandle(), L::kAppendRow);
    return proc ? proc(getHandle()) : nullptr;
}
void CWyListBoxView::listProc4(TarvListRow row) {
    if (auto proc = ListEntry<L::RowProc>(getHandle(), L::kRemoveRow)) proc(getHandle(), row);
}
void CWyListBoxView::listProc12(TarvListRow row) {
    if (auto proc = ListEntry<L::RowProc>(getHandle(), L::kRedrawRow)) proc(getHandle(), row);
}
int32_t CWyListBoxView::listProc5(TarvListRow** rows) {
    auto proc = ListEntry<L::SelectionProc>(getHandle(), L::kSelection);
    return proc ? proc(getHandle(), rows) : 0;
}
void CWyListBoxView::listProc6(TarvListRow row) {
    if (auto proc = ListEntry<L::RowProc>(getHandle(), L::kSelectRow)) proc(getHandle(), row);
}
void CWyListBoxView::listProc7(TarvListCellTextProc p, void* client) {
    if (auto proc = ListEntry<L::SetCellTextProcProc>(getHandle(), L::kSetCellTextProc))
        proc(getHandle(), p, client);
}
void CWyListBoxView::listProc8(TarvListCellIconProc p, void* client) {
    if (auto proc = ListEntry<L::SetCellIconProcProc>(getHandle(), L::kSetCellIconProc))
        proc(getHandle(), p, client);
}
void CWyListBoxView::listProc9(TarvListSelectionProc p, void* client) {
    if (auto proc = ListEntry<L::SetSelectionProcProc>(getHandle(), L::kSetSelectionProc))
        proc(getHandle(), p, client);
}
void CWyListBoxView::listProc10(TarvListDoubleClickProc p, void* client) {
    if (auto proc = ListEntry<L::SetDoubleClickProcProc>(getHandle(), L::kSetDoubleClickProc))
        proc(getHandle(), p, client);
}
int32_t CWyListBoxView::listProc14(int32_t v) {
    return callListProc(14, getHandle(), v);
}
int32_t CWyListBoxView::listProc16(int32_t v) {
    return callListProc(16, getHandle(), v);
}
int32_t CWyListBoxView::listProc13(int32_t v) {
    return callListProc(13, getHandle(), v);
}
void CWyListBoxView::listProc15(TarvListColumn column) {
    if (auto proc = ListEntry<L::ColumnProc>(getHandle(), L::kFitColumn)) proc(getHandle(), column);
}
