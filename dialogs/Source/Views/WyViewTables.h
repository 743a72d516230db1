// The process-wide slots of the view classes' procedure tables and the forwarding helpers of
// the view wrappers.
#pragma once
#include <TarvViewsHFT.h>

namespace wyviews {

// One slot per view class, empty at the start, filled on first use.
struct ViewSlots {
    TarvViewProcs base = nullptr;
    TarvViewProcs container = nullptr;
    TarvViewProcs table = nullptr;
    TarvViewProcs list = nullptr;
    TarvViewProcs html = nullptr;
    TarvViewProcs toolBar = nullptr;
    TarvViewProcs flip = nullptr;
    TarvViewProcs splitter = nullptr;
    TarvViewProcs scroll = nullptr;
    TarvViewProcs tree = nullptr;
    TarvViewProcs pushButton = nullptr;
    TarvViewProcs staticIcon = nullptr;
    TarvViewProcs staticText = nullptr;
    TarvViewProcs gap = nullptr;
};
ViewSlots& Slots();

// The table of "TarvViewUserInterface" entry `entry`, fetched into slot when it is empty;
// null while the host offers none.
TarvViewProcs Fetch(TarvViewProcs& slot, unsigned entry);

// Entry n of procs as F; null without a table.
template <class F> F EntryOf(TarvViewProcs procs, unsigned n) {
    return procs ? TarvViewEntry<F>(procs, n) : nullptr;
}

// A word operation of a class table on a bound view: the host's answer, or unbound when the
// view or the table is missing.
inline int32_t Word(TarvViewProcs procs, TarvView view, unsigned n, int32_t value,
                    int32_t unbound = 0) {
    if (!view || !procs) return unbound;
    return TarvViewEntry<TarvViewShape::WordProc>(procs, n)(view, value);
}

// Entry n of procs as F on a bound view; null when the view or the table is missing.
template <class F> F BoundEntry(TarvViewProcs procs, TarvView view, unsigned n) {
    return view ? EntryOf<F>(procs, n) : nullptr;
}

// The creation entry n of a class table (fetched through fetch): the new view, or null while
// the host offers no table.
template <class F, class... A> TarvView Create(TarvViewProcs procs, unsigned n, A... args) {
    auto proc = EntryOf<F>(procs, n);
    return proc ? proc(args...) : nullptr;
}

// Empties every slot, as at the plug-in's start (tests only).
inline void ResetSlotsForTests() {
    Slots() = ViewSlots{};
}

} // namespace wyviews
