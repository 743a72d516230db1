#include "ImageDrawer.h"

#include "HostProc.h"
#include "NukUtils.h"
#include "RtkUtils.h"
#include "ToolkitSuites.h"

namespace P = TarvNukPictureSuite;

CRtkImageDrawer::CRtkImageDrawer(TarvRtkItem item, void* owner) : item_(item), owner_(owner) {
    nuk_ = NukItemOfRtk(item);
    if (!nuk_ || !GetNukPictureStaticSuite()) return;
    const TarvRtkRect b = GetRtkItemBounds(item);
    left_ = b.left;
    top_ = b.top;
    right_ = b.right;
    bottom_ = b.bottom;
    NukPictureSuiteEntry<P::PictureOfProc>(P::kPictureOf)(nuk_, &picture_);
    if (!picture_) return;
    NukPictureSuiteEntry<P::SetOffscreenProc>(P::kSetOffscreen)(picture_, 1, right_ - left_,
                                                                bottom_ - top_, 24);
    NukPictureSuiteEntry<P::SetIconProc>(P::kSetIcon)(picture_, 1, nullptr);
    NukPictureSuiteEntry<P::SetAutoDrawProc>(P::kSetAutoDraw)(picture_, 1);
    NukPictureSuiteEntry<P::AddDrawHandlerProc>(P::kAddDrawHandler)(
        picture_, kTarvNukEventDraw, &OnDraw, this, &drawRegistration_);
    goneRegistration_ = NukAddHandler(nuk_, kTarvNukEventGoingAway, &OnGone, this);
}

CRtkImageDrawer::~CRtkImageDrawer() {
    SwallowHostErrors([&] {
        if (drawRegistration_)
            NukPictureSuiteEntry<P::RemoveDrawHandlerProc>(P::kRemoveDrawHandler)(
                picture_, drawRegistration_);
        if (goneRegistration_) NukRemoveHandler(nuk_, goneRegistration_);
    });
}

void CRtkImageDrawer::SetImage(IItemImage* image, bool redraw) {
    image_ = image;
    if (redraw && picture_) NukPictureSuiteEntry<P::InvalidateProc>(P::kInvalidate)(picture_);
}

void CRtkImageDrawer::OnDraw(TarvNukEvent event) {
    SwallowHostErrors([&] {
        auto* self = static_cast<CRtkImageDrawer*>(NukEventData(event, false));
        if (!self || !self->image_) return;
        TarvRtkPort port = nullptr;
        if (NukEventSuiteEntry<TarvNukEventSuite::GetDrawingContextProc>(
                TarvNukEventSuite::kGetDrawingContext)(event, &port) != 0)
            return;
        const TarvRtkRect b = GetRtkItemBounds(self->item_);
        const int32_t bounds[4] = {b.left, b.top, b.right, b.bottom};
        self->image_->Draw(port, bounds);
    });
}

void CRtkImageDrawer::OnGone(TarvNukEvent event) {
    SwallowHostErrors([&] {
        if (auto* self = static_cast<CRtkImageDrawer*>(NukEventData(event, false))) {
            self->drawRegistration_ = 0;
            self->goneRegistration_ = 0;
        }
    });
}
