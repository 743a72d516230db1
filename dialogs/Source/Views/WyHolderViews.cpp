// Flip container, splitter, scroll and gap wrappers.
#include "CWyViewClasses.h"
#include "WyViewTables.h"

using namespace wyviews;

TarvViewProcs CWyFlipContainerView::flipProcs() {
    return Fetch(Slots().flip, TarvViewUI::kFlipProcs);
}

CWyFlipContainerView::CWyFlipContainerView() {
    flipProcs();
}
CWyFlipContainerView::~CWyFlipContainerView() = default;

int32_t CWyFlipContainerView::flipProc0(int32_t position) {
    return Word(Slots().flip, getHandle(), TarvViewFlip::kShowChild, position);
}

TarvView CWyFlipContainerView::create(TarvView parent, int32_t a) {
    return Create<TarvViewFlip::CreateProc>(flipProcs(), TarvViewFlip::kCreate, parent, a);
}

TarvViewProcs CWySplitterView::splitterProcs() {
    return Fetch(Slots().splitter, TarvViewUI::kSplitterProcs);
}

CWySplitterView::CWySplitterView() {
    splitterProcs();
}
CWySplitterView::~CWySplitterView() = default;

TarvView CWySplitterView::create(TarvView parent, int32_t a) {
    return Create<TarvViewSplitter::CreateProc>(splitterProcs(), TarvViewSplitter::kCreate, parent,
                                                a);
}

int32_t CWySplitterView::word(unsigned entry, int32_t value) {
    return Word(Slots().splitter, getHandle(), entry, value);
}

int32_t CWySplitterView::pane(unsigned entry, TarvView child) {
    auto proc = BoundEntry<TarvViewSplitter::SetPaneProc>(Slots().splitter, getHandle(), entry);
    return proc ? proc(getHandle(), child) : 0;
}

int32_t CWySplitterView::splitterProc0(int32_t v) {
    return word(0, v);
}
int32_t CWySplitterView::splitterProc1(int32_t v) {
    return word(1, v);
}
int32_t CWySplitterView::splitterProc2(TarvView child) {
    return pane(TarvViewSplitter::kSetSide, child);
}
int32_t CWySplitterView::splitterProc3(TarvView child) {
    return pane(TarvViewSplitter::kSetSideRTL, child);
}
int32_t CWySplitterView::splitterProc4(TarvView child) {
    return pane(TarvViewSplitter::kSetUpperRTL, child);
}
int32_t CWySplitterView::splitterProc5(TarvView child) {
    return pane(TarvViewSplitter::kSetUpper, child);
}
int32_t CWySplitterView::splitterProc6(TarvView child) {
    return pane(TarvViewSplitter::kSetLowerRTL, child);
}
int32_t CWySplitterView::splitterProc7(TarvView child) {
    return pane(TarvViewSplitter::kSetLower, child);
}
int32_t CWySplitterView::splitterProc8(int32_t v) {
    return word(8, v);
}
int32_t CWySplitterView::splitterProc10(int32_t v) {
    return word(TarvViewSplitter::kSetHorizontalBar, v);
}
int32_t CWySplitterView::splitterProc9(int32_t v) {
    return word(TarvViewSplitter::kSetVerticalBar, v);
}
int32_t CWySplitterView::splitterProc13(int32_t v) {
    return word(TarvViewSplitter::kHorizontalBar, v);
}
int32_t CWySplitterView::splitterProc12(int32_t v) {
    return word(TarvViewSplitter::kVerticalBar, v);
}

TarvViewProcs CWyScrollView::scrollProcs() {
    return Fetch(Slots().scroll, TarvViewUI::kScrollProcs);
}

CWyScrollView::CWyScrollView(TarvView view) : CWyBaseView(view) {
    scrollProcs();
}
CWyScrollView::~CWyScrollView() = default;

TarvView CWyScrollView::create(TarvView parent, int32_t a) {
    return Create<TarvViewScroll::CreateProc>(scrollProcs(), TarvViewScroll::kCreate, parent, a);
}

int32_t CWyScrollView::word(unsigned entry, int32_t value) {
    return Word(Slots().scroll, getHandle(), entry, value);
}

int32_t CWyScrollView::scrollProc0(int32_t v) {
    return word(0, v);
}
int32_t CWyScrollView::scrollProc1(int32_t v) {
    return word(1, v);
}
int32_t CWyScrollView::scrollProc2(TarvView content) {
    auto proc = BoundEntry<TarvViewScroll::SetContentProc>(Slots().scroll, getHandle(),
                                                           TarvViewScroll::kSetContent);
    return proc ? proc(getHandle(), content) : 0;
}

TarvViewProcs CWyGapView::gapProcs() {
    return Fetch(Slots().gap, TarvViewUI::kGapProcs);
}

CWyGapView::CWyGapView(TarvView view) : CWyBaseView(view) {
    gapProcs();
}
CWyGapView::~CWyGapView() = default;

TarvView CWyGapView::create(TarvView parent, int32_t a) {
    return Create<TarvViewGap::CreateProc>(gapProcs(), TarvViewGap::kCreate, parent, a);
}

TarvView CWyGapView::createSized(TarvView parent, int32_t first, int32_t second, int32_t third,
                                 int32_t last) {
    TarvView gap = create(parent, last);
    if (!gap) return nullptr;
    // Straight through the gap table: no wrapper, so no notification comes and goes.
    Word(Slots().gap, gap, 1, first);
    Word(Slots().gap, gap, 2, second);
    Word(Slots().gap, gap, 3, third);
    return gap;
}

int32_t CWyGapView::word(unsigned entry, int32_t value) {
    return Word(Slots().gap, getHandle(), entry, value);
}

int32_t CWyGapView::gapProc1(int32_t v) {
    return word(1, v);
}
int32_t CWyGapView::gapProc2(int32_t v) {
    return word(2, v);
}
int32_t CWyGapView::gapProc3(int32_t v) {
    return word(3, v);
}
int32_t CWyGapView::gapProc4(int32_t v) {
    return word(4, v);
}
int32_t CWyGapView::gapProc5(int32_t v) {
    return word(5, v);
}
int32_t CWyGapView::gapProc6(int32_t v) {
    return word(6, v);
}
int32_t CWyGapView::gapProc7(int32_t v) {
    return word(7, v);
}
int32_t CWyGapView::gapProc8(int32_t v) {
    return word(8, v);
}
int32_t CWyGapView::gapProc9(int32_t v) {
    return word(9, v);
}
int32_t CWyGapView::gapProc10(int32_t v) {
    return word(10, v);
}
