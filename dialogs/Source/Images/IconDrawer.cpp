#include "IconDrawer.h"

#include "HostAccess.h"
#include "HostProc.h"
#include "IconImages.h"
#include "NukUtils.h"
#include "RtkUtils.h"

#include <TarvUiViewer.h>

namespace P = TarvNukPictureSuite;

namespace {

void DrawIcon(TarvRtkIcon icon, TarvRtkItem item, TarvRtkPort port) {
    TarvRtkRect b = GetRtkItemBounds(item);
    int32_t r[4] = {b.left, b.top, b.right, b.bottom};
    HostEntry<TarvUiUserInterface::DrawIconProc>(gTarvViewUserInterfaceHFT,
                                                 TarvUiUserInterface::kDrawIcon)(icon, r, port, 0);
}

} // namespace

struct CRtkIconDrawer::Impl {
    TarvRtkItem item = nullptr;
    TarvNukItem nuk = nullptr;
    TarvNukPicture picture = nullptr;
    TarvRtkIcon icon = nullptr;
    TarvNukRegistration drawReg = 0, goneReg = 0;

    static void OnDraw(TarvNukEvent e) {
        SwallowHostErrors([&] {
            auto* self = static_cast<Impl*>(NukEventData(e, false));
            if (!self || !self->icon) return;
            TarvRtkPort port = nullptr;
            if (NukEventSuiteEntry<TarvNukEventSuite::GetDrawingContextProc>(
                    TarvNukEventSuite::kGetDrawingContext)(e, &port) != 0)
                return;
            DrawIcon(self->icon, self->item, port);
        });
    }
    static void OnGone(TarvNukEvent e) {
        SwallowHostErrors([&] {
            if (auto* self = static_cast<Impl*>(NukEventData(e, false))) {
                self->drawReg = 0;
                self->goneReg = 0;
            }
        });
    }
};

TarvRtkIcon HostIconByName(const char* name) {
    if (!gTarvViewUserInterfaceHFT.hft) return nullptr;
    return HostEntry<TarvUiUserInterface::IconByNameProc>(gTarvViewUserInterfaceHFT,
                                                          TarvUiUserInterface::kIconByName)(name);
}

CRtkIconDrawer::CRtkIconDrawer(TarvRtkItem item) : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.item = item;
    d.nuk = NukItemOfRtk(item);
    if (!d.nuk || !GetNukPictureStaticSuite()) return;
    NukPictureSuiteEntry<P::PictureOfProc>(P::kPictureOf)(d.nuk, &d.picture);
    if (!d.picture) return;
    TarvRtkRect r = NukRect(d.nuk, 0);
    NukPictureSuiteEntry<P::SetOffscreenProc>(P::kSetOffscreen)(d.picture, 1, r.right - r.left + 1,
                                                                r.bottom - r.top + 1, 24);
    NukPictureSuiteEntry<P::SetIconProc>(P::kSetIcon)(d.picture, 1, nullptr);
    NukPictureSuiteEntry<P::SetAutoDrawProc>(P::kSetAutoDraw)(d.picture, 1);
    NukPictureSuiteEntry<P::AddDrawHandlerProc>(P::kAddDrawHandler)(d.picture, kTarvNukEventDraw,
                                                                    &Impl::OnDraw, &d, &d.drawReg);
    d.goneReg = NukAddHandler(d.nuk, kTarvNukEventGoingAway, &Impl::OnGone, &d);
}

CRtkIconDrawer::~CRtkIconDrawer() {
    Impl& d = *impl_;
    if (d.drawReg)
        NukPictureSuiteEntry<P::RemoveDrawHandlerProc>(P::kRemoveDrawHandler)(d.picture, d.drawReg);
    if (d.goneReg) NukRemoveHandler(d.nuk, d.goneReg);
    d.icon = nullptr;
}

void CRtkIconDrawer::SetIcon(TarvRtkIcon icon, bool redraw) {
    if (!icon || icon == impl_->icon) return;
    impl_->icon = icon;
    if (redraw && impl_->picture)
        NukPictureSuiteEntry<P::InvalidateProc>(P::kInvalidate)(impl_->picture);
}

void CRtkIconDrawer::SetHostIcon(const char* name, bool redraw) {
    SetIcon(HostIconByName(name), redraw);
}

void CRtkIconDrawer::SetBundleImage(const char* name, bool redraw) {
    SetIcon(LoadIconImage(name), redraw);
}

TarvRtkIcon CRtkIconDrawer::Icon() const {
    return impl_->icon;
}

void CRtkIconDrawer::ItemDrawProc(TarvRtkItem item, TarvRtkDrawer drawer) {
    SwallowHostErrors([&] {
        auto icon = static_cast<TarvRtkIcon>(RtkItemSuiteEntry<TarvRtkItemSuite::GetUserDataProc>(
            TarvRtkItemSuite::kGetUserData)(item));
        if (!icon) return;
        TarvRtkPort port = RtkDrawerSuiteEntry<TarvRtkDrawerSuite::GetPortProc>(
            TarvRtkDrawerSuite::kGetPort)(drawer);
        DrawIcon(icon, item, port);
    });
}
