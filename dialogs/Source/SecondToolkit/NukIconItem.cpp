#include "NukIconItem.h"

#include "HostAccess.h"
#include "HostProc.h"
#include "NukItems.h"

#include <TarvUiViewer.h>

namespace {

// Custom drawn pictures draw into a 24-bit image; the host's own icons want 32 bits.
constexpr int32_t kCustomMode = 1, kCustomDepth = 24, kIconMode = 4, kIconDepth = 32;

CNukIconItem* ObjectOf(TarvNukEvent event, TarvRtkPort* port) {
    CNukEventInfo info(event);
    void* data = nullptr;
    info.clientData(&data);
    if (port && (!data || info.drawingContext(port) != 0)) return nullptr;
    return static_cast<CNukIconItem*>(data);
}

} // namespace

CNukIconItem::~CNukIconItem() {
    if (!item_ || (!drawRegistration_ && !destroyRegistration_)) return;
    SwallowHostErrors([&] {
        CNukPictureStatic picture(item_);
        if (drawRegistration_) picture.removeDrawHandler(drawRegistration_);
        if (destroyRegistration_) picture.removeHandler(destroyRegistration_);
    });
}

void CNukIconItem::attach(TarvRtkItem item, TarvRtkIcon icon, bool customDrawn) {
    item_ = item;
    icon_ = icon;
    customDrawn_ = customDrawn ? 1 : 0;
    if (!item) return;
    CNukPictureStatic picture(item);
    TarvRtkRect r = picture.getRect(true);
    picture.setOffscreen(customDrawn ? kCustomMode : kIconMode, r.right - r.left, r.bottom - r.top,
                         customDrawn ? kCustomDepth : kIconDepth);
    picture.setIcon(customDrawn ? nullptr : icon);
    picture.setAutoDraw();
    if (customDrawn) {
        picture.addDrawHandler(kTarvNukEventDraw, &DrawHandler, this, &drawRegistration_);
        picture.addHandler(kTarvNukEventGoingAway, &GoneHandler, this, &destroyRegistration_);
    }
    rect_[0] = r.left;
    rect_[1] = r.top;
    rect_[2] = r.right;
    rect_[3] = r.bottom;
}

void CNukIconItem::draw(TarvRtkPort context) {
    if (!icon_) return;
    SwallowHostErrors([&] {
        HostEntry<TarvUiUserInterface::DrawIconProc>(
            gTarvViewUserInterfaceHFT, TarvUiUserInterface::kDrawIcon)(icon_, rect_, context, 1);
    });
}

void CNukIconItem::DrawHandler(TarvNukEvent event) {
    SwallowHostErrors([&] {
        TarvRtkPort port = nullptr;
        if (CNukIconItem* self = ObjectOf(event, &port)) self->draw(port);
    });
}

void CNukIconItem::GoneHandler(TarvNukEvent event) {
    SwallowHostErrors([&] {
        if (CNukIconItem* self = ObjectOf(event, nullptr)) {
            self->item_ = nullptr;
            self->drawRegistration_ = 0;
            self->destroyRegistration_ = 0;
        }
    });
}
