// Value wrappers of the second item toolkit's objects.  They own nothing: host objects belong
// to their dialog, and a wrapper may be copied freely.  The property identifiers the wrappers
// share (the visual object's title, the item's two rectangles) are asked of the host once, by
// the first item wrapper made, and kept for the life of the plug-in.
#pragma once
#include <TarvDialogNuk.h>
#include <TarvDialogRtk.h>

#include <string>

class CNukVisualObject {
public:
    CNukVisualObject() = default;
    explicit CNukVisualObject(TarvNukVisualObject visual) : visual_(visual) {}
    virtual ~CNukVisualObject() = default;
    CNukVisualObject(const CNukVisualObject&) = default;
    CNukVisualObject& operator=(const CNukVisualObject&) = default;

    TarvNukVisualObject visual() const { return visual_; }
    // A rectangle property (first: the item's size; second: its place) read and written.
    TarvRtkRect getRect(bool second) const;
    void setRect(bool second, const TarvRtkRect& r) const;
    void setTitle(const std::u16string& title) const;
    void show(bool visible) const;

    // The shared property identifiers: [0] the title, [1] and [2] the first and second
    // rectangle of an item.
    static const TarvNukProperty* properties();

protected:
    TarvNukVisualObject visual_ = nullptr;
};

class CNukItem : public CNukVisualObject {
public:
    CNukItem() = default;
    explicit CNukItem(TarvRtkItem item); // converted to the second toolkit first
    explicit CNukItem(TarvNukItem item);
    ~CNukItem() override = default;
    CNukItem(const CNukItem&) = default;
    CNukItem& operator=(const CNukItem&) = default;

    TarvNukItem item() const { return item_; }

protected:
    TarvNukItem item_ = nullptr;
};
