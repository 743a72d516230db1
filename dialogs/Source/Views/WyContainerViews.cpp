// Container and table container wrappers.
#include "CWyViews.h"
#include "WyViewTables.h"

using namespace wyviews;

namespace {

// What an unbound container answers from its margins operation.
const int32_t kNoMargins[4] = {0, 0, 0, 0};
// Only containerProc26 hands this to word as its unbound answer; the other operations leave that
// argument at its default.
constexpr int32_t kUnboundEntry26 = 22;

} // namespace

// The container operations have a table and cache slot of their own, separate from the base table.
TarvViewProcs CWyContainerView::containerProcs() {
    return Fetch(Slots().container, TarvViewUI::kContainerProcs);
}

CWyContainerView::CWyContainerView() {
    containerProcs();
}
// The base constructor binds the view first, then the container table is fetched. The fetch must
// happen during construction because word reads the cached slot without filling it.
CWyContainerView::CWyContainerView(TarvView view) : CWyBaseView(view) {
    containerProcs();
}
CWyContainerView::~CWyContainerView() = default;

// Hides the base class's word, so entry numbers used in this class index the container table.
// Entry 3 here is therefore a different operation from entry 3 behind viewProc3.
int32_t CWyContainerView::word(unsigned entry, int32_t value, int32_t unbound) {
    return Word(Slots().container, getHandle(), entry, value, unbound);
}

int32_t CWyContainerView::containerProc0(int32_t v) {
    return word(0, v);
}
int32_t CWyContainerView::containerProc1(int32_t v) {
    return word(1, v);
}
int32_t CWyContainerView::containerProc2(int32_t v) {
    return word(2, v);
}
int32_t CWyContainerView::containerProc3(int32_t v) {
    return word(3, v);
}
int32_t CWyContainerView::containerProc4(int32_t v) {
    return word(4, v);
}
int32_t CWyContainerView::containerProc5(int32_t v) {
    return word(5, v);
}
int32_t CWyContainerView::containerProc6(int32_t v) {
    return word(6, v);
}
int32_t CWyContainerView::containerProc7(int32_t v) {
    return word(7, v);
}
int32_t CWyContainerView::containerProc8(int32_t v) {
    return word(8, v);
}
int32_t CWyContainerView::containerProc9(int32_t v) {
    return word(9, v);
}
// Always has four readable values for an unbound container: the pointer then leads to the static
// zeros in kNoMargins. The result is borrowed either way, so callers must not free it.
const int32_t* CWyContainerView::containerProc10() {
    // The handle is tested here because EntryOf is given only the table and the entry number, not
    // the view.
    auto proc = getHandle() ? EntryOf<TarvViewContainer::MarginsProc>(Slots().container,
                                                                       TarvViewContainer::kMargins)
                            : nullptr;
    return proc ? proc(getHandle()) : kNoMargins;
}
int32_t CWyContainerView::containerProc11(int32_t v) {
    return word(11, v);
}
int32_t CWyContainerView::containerProc12(int32_t v) {
    return word(12, v);
}
int32_t CWyContainerView::containerProc13(int32_t v) {
    return word(13, v);
}
int32_t CWyContainerView::containerProc14(int32_t v) {
    return word(14, v);
}
int32_t CWyContainerView::containerProc15(int32_t v) {
    return word(15, v);
}
// The methods are not in numeric order. What counts is that the number given to word matches the
// one in the name.
int32_t CWyContainerView::containerProc24(int32_t v) {
    return word(24, v);
}
int32_t CWyContainerView::containerProc16(int32_t v) {
    return word(16, v);
}
int32_t CWyContainerView::containerProc17(int32_t v) {
    return word(17, v);
}
int32_t CWyContainerView::containerProc18(int32_t v) {
    return word(18, v);
}
int32_t CWyContainerView::containerProc19(int32_t v) {
    return word(19, v);
}
int32_t CWyContainerView::containerProc20(int32_t v) {
    return word(20, v);
}
int32_t CWyContainerView::containerProc21(int32_t v) {
    return word(21, v);
}
int32_t CWyContainerView::containerProc22(int32_t v) {
    return word(22, v);
}
int32_t CWyContainerView::containerProc23(int32_t v) {
    return word(23, v);
}
int32_t CWyContainerView::containerProc25(int32_t v) {
    return word(25, v);
}
// The one word operation with an explicit unbound answer, kUnboundEntry26.
int32_t CWyContainerView::containerProc26(int32_t v) {
    return word(26, v, kUnboundEntry26);
}

// A third table on top of the base and container ones, again cached in its own slot.
TarvViewProcs CWyTableContainerView::tableProcs() {
    return Fetch(Slots().table, TarvViewUI::kTableProcs);
}

CWyTableContainerView::CWyTableContainerView() {
    tableProcs();
}
// By the time this body runs, the base and container constructors have bound the view and
// requested their tables. Just the table operations remain to be fetched.
CWyTableContainerView::CWyTableContainerView(TarvView view) : CWyContainerView(view) {
    tableProcs();
}
CWyTableContainerView::~CWyTableContainerView() = default;

// Hides the container version in turn, so tableProc0, 3 and 4 index the table container's entries.
// The inherited containerProc methods still use the container table.
int32_t CWyTableContainerView::word(unsigned entry, int32_t value) {
    return Word(Slots().table, getHandle(), entry, value);
}

int32_t CWyTableContainerView::tableProc0(int32_t v) {
    return word(0, v);
}
int32_t CWyTableContainerView::tableProc4(int32_t v) {
    return word(4, v);
}
int32_t CWyTableContainerView::tableProc3(int32_t v) {
    return word(3, v);
}

// Calls tableProcs rather than reading the slot, so creation works even if the table has not been
// fetched yet. The new view is returned unbound; a wrapper has to be attached to it separately. A
// missing entry gives null.
TarvView CWyTableContainerView::create1(TarvView parent, int32_t a, int32_t b) {
    auto proc = EntryOf<TarvViewTable::Create1Proc>(tableProcs(), TarvViewTable::kCreate1);
    return proc ? proc(parent, a, b) : nullptr;
}
// Works like create1, through an entry that takes one argument fewer.
TarvView CWyTableContainerView::create2(TarvView parent, int32_t a) {
    auto proc = EntryOf<TarvViewTable::Create2Proc>(tableProcs(), TarvViewTable::kCreate2);
    return proc ? proc(parent, a) : nullptr;
}
