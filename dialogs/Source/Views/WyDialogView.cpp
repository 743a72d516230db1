// The console base over the host's windows of views, and the view creation functions.
#include "CWyDialogView.h"

#include "CaughtFailure.h"
#include "CWyTreeView.h"
#include "CWyViewClasses.h"

#include <ErrorReport.h>
#include <HostAccess.h>

namespace W = TarvUiWindows;

namespace {

template <class F> F Win(unsigned n) {
    return HostEntry<F>(gTarvViewHFT, n);
}

} // namespace

CWyDialogView::CWyDialogView(TarvUiWindow window) : window_(window) {}

CWyDialogView::~CWyDialogView() {
    try {
        destroyWindow();
    } catch (...) {
        // A host that refuses to destroy the window keeps it; nothing more can be done here.
        LogCaughtFailure("CWyDialogView", __LINE__, "destroying the window");
    }
}

int32_t CWyDialogView::runModal() {
    createAndShow();
    if (window_) Win<W::WindowProc>(W::kRunModal)(window_);
    return result_;
}

void CWyDialogView::createAndShow() {
    build();
    if (!window_) return;
    if (!handlersInstalled_) {
        Win<W::ViewProcProc>(W::kAttachViewProc)(rootView(), W::kCommandEvent, &commandProc, this);
        Win<W::WindowProcProc>(W::kAttachWindowProc)(window_, W::kDestroyedEvent, &windowProc,
                                                     this);
        Win<W::WindowProcProc>(W::kAttachWindowProc)(window_, W::kCloseBoxEvent, &windowProc,
                                                     this);
        handlersInstalled_ = 1;
    }
    Win<W::ShowProc>(W::kShow)(window_, 1);
}

void CWyDialogView::cancel() {
    endDialog(2);
}

void CWyDialogView::onCommand(int32_t, TarvViewEvent) {}

bool CWyDialogView::onOK() {
    if (!validate()) return false;
    commit();
    return true;
}

bool CWyDialogView::validate() {
    return true;
}

void CWyDialogView::commit() {}

int32_t CWyDialogView::forwardToRootView(int32_t value) {
    TarvView root = rootView();
    if (!root) return 0;
    return CWyBaseView(root).viewProc28(value);
}

void CWyDialogView::setWindow(TarvUiWindow window) {
    destroyWindow();
    window_ = window;
}

void CWyDialogView::endDialog(int32_t result) {
    saveState();
    if (window_) {
        Win<W::ShowProc>(W::kShow)(window_, 0);
        Win<W::WindowProc>(W::kEndModal)(window_);
    }
    result_ = result;
}

void CWyDialogView::detachHandlers() {
    if (!handlersInstalled_ || !window_) return;
    handlersInstalled_ = 0;
    Win<W::ViewProcProc>(W::kDetachViewProc)(rootView(), W::kCommandEvent, &commandProc, this);
    Win<W::WindowProcProc>(W::kDetachWindowProc)(window_, W::kDestroyedEvent, &windowProc, this);
    Win<W::WindowProcProc>(W::kDetachWindowProc)(window_, W::kCloseBoxEvent, &windowProc, this);
}

void CWyDialogView::destroyWindow() {
    if (!window_) return;
    detachHandlers();
    TarvUiWindow gone = window_;
    window_ = nullptr;
    Win<W::WindowProc>(W::kDestroy)(gone);
}

TarvView CWyDialogView::rootView() const {
    return window_ ? Win<W::RootViewProc>(W::kRootView)(window_) : nullptr;
}

int32_t CWyDialogView::commandOf(TarvViewEvent event) {
    return Win<W::CommandOfProc>(W::kCommandOf)(event);
}

int32_t CWyDialogView::commandProc(TarvView, int32_t kind, TarvViewEvent event, void* client) {
    auto* self = static_cast<CWyDialogView*>(client);
    try {
        if (kind != W::kCommandEvent) {
            self->onCommand(kind, event);
            return 0;
        }
        switch (commandOf(event)) {
        case 1:
            if (self->onOK()) self->endDialog(1);
            break;
        case 2:
            self->endDialog(2);
            break;
        case 4:
            break;
        default:
            self->onCommand(kind, event);
            break;
        }
    } catch (...) {
        CQvkError::Report(__LINE__, "CWyDialogView");
    }
    return 1;
}

void CWyDialogView::windowProc(TarvUiWindow, int32_t event, void* client) {
    auto* self = static_cast<CWyDialogView*>(client);
    try {
        if (event == W::kDestroyedEvent) {
            self->detachHandlers();
            self->window_ = nullptr;
        } else if (event == W::kCloseBoxEvent) {
            self->endDialog(2);
        }
    } catch (...) {
        CQvkError::Report(__LINE__, "CWyDialogView");
    }
}

TarvUiWindow CWyDialogView::createWindow(int32_t kind, uint32_t flags, const char* name) {
    return Win<W::CreateProc>(W::kCreate)(kind, flags, name);
}

void CWyDialogView::setTitle(TarvText title) {
    if (window_) Win<W::SetTitleProc>(W::kSetTitle)(window_, title);
}

TarvViewRect CWyDialogView::frame() const {
    TarvViewRect r{0, 0, 0, 0};
    if (window_) Win<W::GetFrameProc>(W::kGetFrame)(window_, &r);
    return r;
}

void CWyDialogView::resize(int32_t width, int32_t height) {
    TarvViewRect r = frame();
    r.bottom = r.top + height;
    r.right = r.left + width;
    if (window_) Win<W::SetFrameProc>(W::kSetFrame)(window_, &r);
}

TarvView CreateTableContainerView(TarvUiWindow window) {
    TarvView root = window ? Win<W::RootViewProc>(W::kRootView)(window) : nullptr;
    return root ? CWyTableContainerView::create2(root, 0) : nullptr;
}
TarvView CreateSplitterView(TarvView parent) {
    return CWySplitterView::create(parent, 0);
}
TarvView CreateTreeView(TarvView parent) {
    return CWyTreeViewClass::create(parent, 0, 0);
}
TarvView CreateFlipContainerView(TarvView parent) {
    return CWyFlipContainerView::create(parent, 0);
}
TarvView CreateScrollView(TarvView parent) {
    return CWyScrollView::create(parent, 0);
}
TarvView CreatePushButtonView(TarvView parent, int32_t command) {
    return CWyPlatformPushButtonView::create(parent, command);
}
TarvView CreateStaticIconView(TarvView parent) {
    return CWyStaticIconView::create(parent, 0);
}
TarvView CreateStaticTextView(TarvView parent) {
    return CWyStaticTextView::create(parent, 0);
}
TarvView CreateGapView(TarvView parent, int32_t width, int32_t height, int32_t third) {
    return CWyGapView::createSized(parent, width, height, third, 0);
}
