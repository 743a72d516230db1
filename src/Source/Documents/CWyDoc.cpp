/*
 * Reaches the viewer through its function table, with each call made inside HostCall under a line
 * constant that names the call site. CWyCursor saves the current cursor and shows the busy one for
 * its lifetime, and Stop and Start can suspend and resume that. CWyDoc forwards to the document
 * handle it holds and answers null or false when it holds none.
 */
#include "CWyDoc.h"

#include "CaughtFailure.h"
#include "HostFrame.h"

namespace V = TarvViewDoc;

namespace {

template <class P> P View(unsigned n) {
    return HostEntry<P>(gTarvViewHFT, n);
}

// Fixed labels handed to HostCall; they do not follow the position of the calls in the source.
enum Line : int32_t {
    kLineCursorNew = 46,
    kLineCursorEnd = 77,
    kLineCursorStop = 91,
    kLineCursorStart = 102,
    kLineDialogParent = 44,
    kLineViewerState = 59,
    kLinePDDoc = 94,
    kLineClose = 108,
};

} // namespace

CWyCursor::CWyCursor() {
    StartBusy(kLineCursorNew);
}

CWyCursor::~CWyCursor() {
    try {
        Restore(kLineCursorEnd);
    } catch (...) {
        // A cursor the host cannot put back is not worth an error on the way out.
        LogCaughtFailure("CWyCursor", __LINE__, "restoring the cursor");
    }
}

void CWyCursor::Stop() {
    Restore(kLineCursorStop);
}

void CWyCursor::Start() {
    // Starting again while busy would save the busy cursor as the one to put back.
    if (!busy_) StartBusy(kLineCursorStart);
}

void CWyCursor::StartBusy(int32_t line) {
    HostCall("CWyCursor", line, [this] {
        saved_ = View<V::GetCursorProc>(V::kGetCursor)();
        View<V::BusyCursorProc>(V::kBusyCursor)(1, 0);
        busy_ = 1;
    });
}

void CWyCursor::Restore(int32_t line) {
    // After Stop the destructor comes through here as well, and busy_ keeps it from ending the
    // busy state twice.
    if (!busy_) return;
    HostCall("CWyCursor", line, [this] {
        View<V::BusyCursorProc>(V::kBusyCursor)(0, 0);
        TarvUiCursor c =
            saved_ ? saved_
                   : View<TarvUiView::GetStandardCursorProc>(TarvUiView::kGetStandardCursor)(0);
        View<TarvUiView::SetCursorProc>(TarvUiView::kSetCursor)(c);
        busy_ = 0;
    });
}

void CWyDoc::Close(int16_t flags) {
    TarvWyDoc doc = doc_;
    HostCall("CWyDoc", kLineClose, [&] {
        if (doc) View<V::CloseProc>(V::kClose)(doc, flags);
    });
    // Reached only when HostCall returns, so a close that throws leaves the handle in place.
    doc_ = nullptr;
}

TarvPDDoc CWyDoc::GetPDDoc() const {
    if (!doc_) return nullptr;
    return HostCall("CWyDoc", kLinePDDoc, [this] { return View<V::PDDocProc>(V::kPDDoc)(doc_); });
}

TarvUiWindow CWyDoc::GetDialogParent() const {
    if (!doc_) return nullptr;
    return HostCall("CWyDoc", kLineDialogParent,
                    [this] { return View<V::DialogParentProc>(V::kDialogParent)(doc_); });
}

bool CWyDoc::QueryViewerState() const {
    if (!doc_) return false;
    return HostCall("CWyDoc", kLineViewerState,
                    [this] { return View<V::ViewerStateProc>(V::kViewerState)(doc_) != 0; });
}
