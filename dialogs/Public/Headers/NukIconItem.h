// An icon shown in one picture item of a converted dialog: either handed to the host's picture
// to show, or drawn by the plug-in whenever the host asks the item to draw.
#pragma once
#include <TarvDialogNuk.h>
#include <TarvDialogRtk.h>

class CNukIconItem {
public:
    CNukIconItem() = default;
    virtual ~CNukIconItem();
    CNukIconItem(const CNukIconItem&) = delete;
    CNukIconItem& operator=(const CNukIconItem&) = delete;

    // Shows icon in item (a null item keeps only the two).  The picture gets an off-screen
    // image of the item's size; custom drawn, the picture shows nothing of its own and the
    // icon is drawn on each draw event, else the picture shows the icon.
    void attach(TarvRtkItem item, TarvRtkIcon icon, bool customDrawn);
    // Draws the icon into the item's rectangle; host errors end the drawing quietly.
    virtual void draw(TarvRtkPort context);

    TarvRtkIcon icon() const { return icon_; }
    TarvRtkItem item() const { return item_; }
    bool customDrawn() const { return customDrawn_ != 0; }
    TarvNukRegistration drawRegistration() const { return drawRegistration_; }
    TarvNukRegistration destroyRegistration() const { return destroyRegistration_; }
    // The item's rectangle as left, top, right, bottom.
    const int32_t* rect() const { return rect_; }

private:
    static void DrawHandler(TarvNukEvent event);
    static void GoneHandler(TarvNukEvent event);

    TarvRtkIcon icon_ = nullptr;
    TarvRtkItem item_ = nullptr;
    int32_t rect_[4] = {}; // left, top, right, bottom
    int16_t customDrawn_ = 0;
    TarvNukRegistration drawRegistration_ = 0;
    TarvNukRegistration destroyRegistration_ = 0;
};
