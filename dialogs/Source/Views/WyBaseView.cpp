// The base view wrapper: binding, the release notification and the base operations.
#include "CWyViews.h"
#include "WyViewTables.h"

#include <HostAccess.h>
#include <Jq_MemImpl.h>

#include <new>

namespace wyviews {
// One cache of operation tables shared by the view wrappers. Being a local static, it is built on
// first use, so it is ready even for code that runs during static initialisation.
ViewSlots& Slots() {
    static ViewSlots slots;
    return slots;
}

// Fills the slot on the first successful request and returns the cached table afterwards. While
// the host table is absent the slot stays null, so a later call tries again.
TarvViewProcs Fetch(TarvViewProcs& slot, unsigned entry) {
    if (!slot && gTarvViewUserInterfaceHFT.hft)
        slot = HostEntry<TarvViewUI::ProcsProc>(gTarvViewUserInterfaceHFT, entry)();
    return slot;
}

} // namespace wyviews

using namespace wyviews;

void* CmiAlloc::operator new(std::size_t size) {
    // Jq_MemAlloc takes a 32-bit size. Without this test a request for 0x100000001 bytes would be
    // cut down to 1 and the object would overrun its block.
    if (size > UINT32_MAX) throw std::bad_alloc();
    return Jq_MemAlloc(static_cast<uint32_t>(size));
}

// Must match operator new above: blocks from Jq_MemAlloc go back to Jq_MemFree, not to the C++
// heap.
void CmiAlloc::operator delete(void* block) noexcept {
    if (block) Jq_MemFree(block);
}

void freeViewMemory(void* block) {
    if (block) Jq_MemFree(block);
}

const TarvViewRect CWyBaseView::kZeroRect{0, 0, 0, 0};

TarvViewProcs CWyBaseView::baseProcs() {
    return Fetch(Slots().base, TarvViewUI::kBaseProcs);
}

// Fills the shared base slot up front, because baseEntry and word read the slot directly and do
// not fetch it. The other constructors delegate here for that reason.
CWyBaseView::CWyBaseView() {
    baseProcs();
}

CWyBaseView::CWyBaseView(TarvView view) : CWyBaseView() {
    attachHandle(view);
}

// A copy refers to the same host view but needs its own release notification, registered with its
// own address. Copying the handle alone would leave it holding a view that has gone.
CWyBaseView::CWyBaseView(const CWyBaseView& other) : CWyBaseView() {
    attachHandle(other.view_);
}

// Without this the host would later call releaseNotifyProc with the address of a destroyed
// wrapper.
CWyBaseView::~CWyBaseView() {
    detach();
}

// Withdraws the registration with the same selector, procedure and client that attachHandle used.
// It leaves view_ as it is; callers overwrite it themselves.
void CWyBaseView::detach() {
    if (!view_ || !gTarvViewUserInterfaceHFT.hft) return;
    HostEntry<TarvViewUI::DetachNotifyProc>(gTarvViewUserInterfaceHFT, TarvViewUI::kDetachNotify)(
        view_, TarvViewUI::kReleaseSelector, &CWyBaseView::releaseNotifyProc, this);
}

// The old registration must be withdrawn before view_ changes, since detach works on the current
// handle. Passing null just unbinds the wrapper.
void CWyBaseView::attachHandle(TarvView view) {
    detach();
    view_ = view;
    if (view_ && gTarvViewUserInterfaceHFT.hft)
        HostEntry<TarvViewUI::AttachNotifyProc>(gTarvViewUserInterfaceHFT,
                                                TarvViewUI::kAttachNotify)(
            view_, TarvViewUI::kReleaseSelector, &CWyBaseView::releaseNotifyProc, this);
}

// Called by the host when a view is released. A notice for a view other than the bound one is
// ignored. Otherwise the handle is cleared, and later operations fall back to their unbound
// answers.
void CWyBaseView::releaseNotifyProc(void*, TarvView view, void* client) {
    auto* self = static_cast<CWyBaseView*>(client);
    if (!self || !view || view != self->view_) return;
    self->detach();
    self->view_ = nullptr;
}

// Null for an unbound wrapper, so callers must test the result before calling it.
template <class F> F CWyBaseView::baseEntry(unsigned n) const {
    return view_ ? EntryOf<F>(Slots().base, n) : nullptr;
}

// The host writes the rectangle through its first argument. An unbound wrapper or missing entry
// gives the zero rectangle.
TarvViewRect CWyBaseView::rectOf(unsigned entry) {
    auto proc = baseEntry<TarvViewShape::RectProc>(entry);
    if (!proc) return kZeroRect;
    TarvViewRect r = kZeroRect;
    proc(&r, view_);
    return r;
}

int32_t CWyBaseView::word(unsigned entry, int32_t value) {
    return Word(Slots().base, view_, entry, value);
}

int32_t CWyBaseView::viewProc0(const TarvViewRect* rect) {
    auto proc = baseEntry<TarvViewBase::SetFrameProc>(TarvViewBase::kSetFrame);
    return proc ? proc(view_, rect) : 0;
}
TarvViewRect CWyBaseView::viewProc1() {
    return rectOf(TarvViewBase::kBounds);
}
TarvViewRect CWyBaseView::viewProc21() {
    return rectOf(TarvViewBase::kContent);
}
TarvViewRect CWyBaseView::viewProc2() {
    return rectOf(TarvViewBase::kFrame);
}
// In the methods that just call word, the number in the name is the entry number in the base
// table. Numbers 13, 20, 25, 26 and 27 have other signatures and fetch their entry themselves.
int32_t CWyBaseView::viewProc3(int32_t v) {
    return word(3, v);
}
int32_t CWyBaseView::viewProc4(int32_t v) {
    return word(4, v);
}
int32_t CWyBaseView::viewProc5(int32_t v) {
    return word(5, v);
}
int32_t CWyBaseView::viewProc6(int32_t v) {
    return word(6, v);
}
int32_t CWyBaseView::viewProc7(int32_t v) {
    return word(7, v);
}
int32_t CWyBaseView::viewProc8(int32_t v) {
    return word(8, v);
}
int32_t CWyBaseView::viewProc9(int32_t v) {
    return word(9, v);
}
int32_t CWyBaseView::viewProc10(int32_t v) {
    return word(10, v);
}
int32_t CWyBaseView::viewProc11(int32_t v) {
    return word(11, v);
}
int32_t CWyBaseView::viewProc12(int32_t v) {
    return word(12, v);
}
int32_t CWyBaseView::viewProc13(int32_t across, int32_t down) {
    auto proc = baseEntry<TarvViewBase::SetStretchProc>(TarvViewBase::kSetStretch);
    return proc ? proc(view_, across, down) : 0;
}
int32_t CWyBaseView::viewProc14(int32_t v) {
    return word(14, v);
}
int32_t CWyBaseView::viewProc15(int32_t v) {
    return word(15, v);
}
int32_t CWyBaseView::viewProc16(int32_t v) {
    return word(16, v);
}
int32_t CWyBaseView::viewProc17(int32_t v) {
    return word(17, v);
}
int32_t CWyBaseView::viewProc18(int32_t v) {
    return word(18, v);
}
// The argument order differs between the keyed entries: here the view stands between key and
// value, while viewProc27 passes it last.
void CWyBaseView::viewProc20(int32_t key, int32_t value) {
    if (auto proc = baseEntry<TarvViewBase::FirstOfProc>(TarvViewBase::kFirstOf))
        proc(key, view_, value);
}
int32_t CWyBaseView::viewProc24(int32_t v) {
    return word(24, v);
}
int32_t CWyBaseView::viewProc25(int32_t key) {
    auto proc = baseEntry<TarvViewBase::WordOfProc>(TarvViewBase::kWordOf);
    return proc ? proc(key, view_) : 0;
}
int32_t CWyBaseView::viewProc23(int32_t v) {
    return word(23, v);
}
void CWyBaseView::viewProc26(int32_t key) {
    if (auto proc = baseEntry<TarvViewBase::ClearOfProc>(TarvViewBase::kClearOf))
        proc(key, view_);
}
int32_t CWyBaseView::viewProc22(int32_t v) {
    return word(22, v);
}
void CWyBaseView::viewProc27(int32_t key, int32_t value) {
    if (auto proc = baseEntry<TarvViewBase::PairOfProc>(TarvViewBase::kPairOf))
        proc(key, value, view_);
}
int32_t CWyBaseView::viewProc28(int32_t v) {
    return word(28, v);
}
// The parameter is pointer-sized because the push button and static text versions read it as a
// text pointer. Here it is passed on as a 32-bit word.
int32_t CWyBaseView::viewProc29(intptr_t v) {
    return word(29, static_cast<int32_t>(v));
}
int32_t CWyBaseView::viewProc31(int32_t v) {
    return word(31, v);
}
int32_t CWyBaseView::viewProc30(int32_t v) {
    return word(30, v);
}

void WyShowView(TarvView view) {
    if (!view || !gTarvViewUserInterfaceHFT.hft) return;
    HostEntry<TarvViewUI::ShowViewProc>(gTarvViewUserInterfaceHFT, TarvViewUI::kShowView)(view);
}

// Reads the frame with viewProc2 and sets the same rectangle again with viewProc0, so the view
// keeps its place and size.
void ReapplyViewBounds(CWyBaseView& view) {
    if (!view.isBound()) return;
    // The frame, not the bounds at 0, 0: setting those would move the view to its parent's
    // corner.
    const TarvViewRect frame = view.viewProc2();
    view.viewProc0(&frame);
}
