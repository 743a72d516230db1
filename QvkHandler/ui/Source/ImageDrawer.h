// A picture item of a dialog drawn by the plug-in: the item is set up for custom drawing at
// its size, its draw event (60) draws the image given, and its destroyed event (40) makes the
// drawer forget its registrations, which the host drops with the item.
#pragma once
#include <TarvDialogNuk.h>
#include <TarvDialogRtk.h>

#include <cstdint>

// What a drawer draws: into the drawing context, at the item's bounds (left, top, right,
// bottom).
class IItemImage {
public:
    virtual ~IItemImage() = default;
    virtual void Draw(TarvRtkPort context, const int32_t bounds[4]) = 0;
};

class CRtkImageDrawer {
public:
    CRtkImageDrawer(TarvRtkItem item, void* owner);
    ~CRtkImageDrawer();
    CRtkImageDrawer(const CRtkImageDrawer&) = delete;
    CRtkImageDrawer& operator=(const CRtkImageDrawer&) = delete;

    // Not owned; none stops the drawing.  With redraw the host draws the item again.
    void SetImage(IItemImage* image, bool redraw);
    bool Registered() const { return drawRegistration_ != 0 || goneRegistration_ != 0; }

private:
    static void OnDraw(TarvNukEvent event);
    static void OnGone(TarvNukEvent event);

    TarvRtkItem item_;
    TarvNukItem nuk_ = nullptr;
    TarvNukPicture picture_ = nullptr;
    void* owner_;
    IItemImage* image_ = nullptr;
    TarvNukRegistration drawRegistration_ = 0, goneRegistration_ = 0;
    int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};
