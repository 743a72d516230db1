// The tree view wrapper.
#include "CWyTreeView.h"
#include "WyViewTables.h"

using namespace wyviews;

namespace T = TarvViewTree;

namespace {
// What an unbound tree answers from entry 20.
const int32_t kNoValue[4] = {0, 0, 0, 0};
} // namespace

// Fills the process-wide tree slot on first use and returns it. Later calls, from whichever
// wrapper object, get the same table, and null comes back while the host offers none.
TarvViewProcs CWyTreeViewClass::treeProcs() {
    return Fetch(Slots().tree, TarvViewUI::kTreeProcs);
}

CWyTreeViewClass::CWyTreeViewClass() {
    treeProcs();
}
CWyTreeViewClass::~CWyTreeViewClass() = default;

// Goes through treeProcs() rather than the bare slot, so a table that was not there at
// construction is asked for again. The new view is only returned: this object's own handle does
// not change here. Null means that there is no table.
TarvView CWyTreeViewClass::create(TarvView parent, int32_t a, int32_t b) {
    return Create<T::CreateProc>(treeProcs(), T::kCreate, parent, a, b);
}

// Answers 0 without a handle or a table, so a caller cannot tell an unbound view from a host
// answer of 0.
int32_t CWyTreeViewClass::word(unsigned n, int32_t value) {
    return Word(Slots().tree, getHandle(), n, value);
}

// Serves the operations whose arguments do not fit the single word of word(). F has to be the
// signature of entry n, as nothing here checks it, and the result is tested before each call
// because it is null on an unbound view.
template <class F> F CWyTreeViewClass::entry(unsigned n) const {
    return BoundEntry<F>(Slots().tree, getHandle(), n);
}

// The view operation 16 is entry 15 of the tree's table. The numbers of the two families do not
// line up: treeProc16 is another operation, which takes no argument.
int32_t CWyTreeViewClass::viewProc16(int32_t v) {
    return treeProc15(v);
}
int32_t CWyTreeViewClass::treeProc15(int32_t v) {
    return word(15, v);
}

int32_t CWyTreeViewClass::treeProc0(int32_t v) {
    auto proc = entry<T::RootProc>(T::kRoot);
    return proc ? proc(getHandle(), v) : 0;
}
int32_t CWyTreeViewClass::treeProc8(int32_t where, int32_t parent) {
    auto proc = entry<T::InsertChildProc>(T::kInsertChild);
    return proc ? proc(getHandle(), where, parent) : 0;
}
int32_t CWyTreeViewClass::treeProc10(int32_t relation, int32_t node) {
    auto proc = entry<T::RelativeProc>(T::kRelative);
    return proc ? proc(getHandle(), relation, node) : 0;
}
int32_t CWyTreeViewClass::treeProc16() {
    auto proc = entry<T::SelectedProc>(T::kSelected);
    return proc ? proc(getHandle()) : 0;
}
// Shares its procedure type with treeProc16, so only the entry number tells the two apart.
int32_t CWyTreeViewClass::treeProc17() {
    auto proc = entry<T::SelectedProc>(T::kSelectedCount);
    return proc ? proc(getHandle()) : 0;
}
// An unbound tree answers the address of four zeros instead of 0, so a caller reading through the
// result finds zeros. That storage is constant and static: it must be neither written nor freed.
// The test is repeated here because the unbound value of Word is an int32_t, which cannot hold an
// address in a 64-bit build.
intptr_t CWyTreeViewClass::treeProc20(int32_t v) {
    if (!getHandle() || !Slots().tree) return reinterpret_cast<intptr_t>(kNoValue);
    return word(20, v);
}
int32_t CWyTreeViewClass::treeProc22(int32_t node) {
    return word(T::kDelete, node);
}
int32_t CWyTreeViewClass::treeProc23(int32_t node, int32_t expand, int32_t reserved) {
    auto proc = entry<T::ExpandProc>(T::kExpand);
    return proc ? proc(getHandle(), node, expand, reserved) : 0;
}
int32_t CWyTreeViewClass::treeProc26(int32_t node, int32_t select) {
    auto proc = entry<T::SelectProc>(T::kSelect);
    return proc ? proc(getHandle(), node, select) : 0;
}
int32_t CWyTreeViewClass::treeProc33(int32_t node) {
    return word(T::kClearSelection, node);
}
// The procedure is handed to the host as it is and not kept here. A call on an unbound view
// returns 0 and is lost, so it has to be repeated once the view is bound.
int32_t CWyTreeViewClass::treeProc34(TarvTreeLabelProc proc) {
    auto set = entry<T::SetLabelProcProc>(T::kSetLabelProc);
    return set ? set(getHandle(), proc) : 0;
}
int32_t CWyTreeViewClass::treeProc42(TarvTreeChosenProc proc) {
    auto set = entry<T::SetChosenProcProc>(T::kSetChosenProc);
    return set ? set(getHandle(), proc) : 0;
}
// Only passes the pointer on. This class neither keeps nor frees what it points to.
int32_t CWyTreeViewClass::treeProc88(void* client) {
    auto set = entry<T::SetClientProc>(T::kSetClient);
    return set ? set(getHandle(), client) : 0;
}
int32_t CWyTreeViewClass::treeProc101(int32_t node) {
    return word(T::kIsExpanded, node);
}

// The word operations of the tree table.
#define WY_TREE_WORD(n)                                                                            \
    int32_t CWyTreeViewClass::treeProc##n(int32_t v) {                                             \
        return word(n, v);                                                                         \
    }
// Each use defines treeProcN as word(N, v), so treeProc1(5) calls entry 1 with 5 and answers 0
// when unbound. The order of the list has no meaning. Numbers written out by hand above, such as
// 8, 15 or 20, must stay out of it, or the method would be defined twice.
WY_TREE_WORD(1)
WY_TREE_WORD(2) WY_TREE_WORD(3) WY_TREE_WORD(4) WY_TREE_WORD(5) WY_TREE_WORD(6) WY_TREE_WORD(
    7) WY_TREE_WORD(9) WY_TREE_WORD(11) WY_TREE_WORD(12) WY_TREE_WORD(13) WY_TREE_WORD(14)
    WY_TREE_WORD(18) WY_TREE_WORD(19) WY_TREE_WORD(21) WY_TREE_WORD(24) WY_TREE_WORD(
        25) WY_TREE_WORD(27) WY_TREE_WORD(28) WY_TREE_WORD(29) WY_TREE_WORD(30) WY_TREE_WORD(32)
        WY_TREE_WORD(31) WY_TREE_WORD(35) WY_TREE_WORD(36) WY_TREE_WORD(37) WY_TREE_WORD(
            38) WY_TREE_WORD(39) WY_TREE_WORD(40) WY_TREE_WORD(41) WY_TREE_WORD(43) WY_TREE_WORD(44)
            WY_TREE_WORD(45) WY_TREE_WORD(46) WY_TREE_WORD(47) WY_TREE_WORD(48) WY_TREE_WORD(
                49) WY_TREE_WORD(50) WY_TREE_WORD(51) WY_TREE_WORD(52) WY_TREE_WORD(53)
                WY_TREE_WORD(54) WY_TREE_WORD(55) WY_TREE_WORD(56) WY_TREE_WORD(57) WY_TREE_WORD(
                    58) WY_TREE_WORD(59) WY_TREE_WORD(60) WY_TREE_WORD(61) WY_TREE_WORD(62)
                    WY_TREE_WORD(63) WY_TREE_WORD(64) WY_TREE_WORD(65) WY_TREE_WORD(
                        66) WY_TREE_WORD(67) WY_TREE_WORD(68) WY_TREE_WORD(69) WY_TREE_WORD(70)
                        WY_TREE_WORD(71) WY_TREE_WORD(72) WY_TREE_WORD(73) WY_TREE_WORD(
                            74) WY_TREE_WORD(75) WY_TREE_WORD(76) WY_TREE_WORD(77) WY_TREE_WORD(78)
                            WY_TREE_WORD(79) WY_TREE_WORD(80) WY_TREE_WORD(81) WY_TREE_WORD(82)
                                WY_TREE_WORD(83) WY_TREE_WORD(84) WY_TREE_WORD(85) WY_TREE_WORD(86)
                                    WY_TREE_WORD(87) WY_TREE_WORD(89) WY_TREE_WORD(90)
                                        WY_TREE_WORD(102) WY_TREE_WORD(104) WY_TREE_WORD(103)
                                            WY_TREE_WORD(91) WY_TREE_WORD(92) WY_TREE_WORD(93)
                                                WY_TREE_WORD(94) WY_TREE_WORD(95) WY_TREE_WORD(96)
                                                    WY_TREE_WORD(97) WY_TREE_WORD(98)
                                                        WY_TREE_WORD(105) WY_TREE_WORD(106)
                                                            WY_TREE_WORD(107) WY_TREE_WORD(108)
                                                                WY_TREE_WORD(109) WY_TREE_WORD(110)
                                                                    WY_TREE_WORD(111)
                                                                        WY_TREE_WORD(112)
                                                                            WY_TREE_WORD(113)
                                                                                WY_TREE_WORD(114)
#undef WY_TREE_WORD
