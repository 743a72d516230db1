// Value wrappers of the second item toolkit's objects.  They own nothing: host objects belong
// to their dialog, and a wrapper may be copied freely; a wrapper of a null item holds null
// handles and calls nothing but the property tables.  The property identifiers the wrappers
// share (the visual object's title, the item's two rectangles) are asked of the host once, by
// the first item wrapper made, and kept for the life of the plug-in.
#pragma once
#include "ToolkitSuites.h"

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
    // Any property; each answers the host's status (0 when it worked).
    int32_t setProperty(TarvNukProperty property, const void* value) const;
    int32_t getProperty(TarvNukProperty property, void* value) const;

    // The shared property identifiers: [0] the title, [1] and [2] the first and second
    // rectangle of an item.
    static const TarvNukProperty* properties();
    // Asks the host for the tables whose identifiers are still 0.
    static void ensureProperties();
    // Forgets the identifiers, as for a plug-in that starts inside a new host.
    static void forgetProperties();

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

    // Each answers the host's status (0 when it worked).
    int32_t reparent(TarvNukItem parent) const;
    int32_t addHandler(int32_t kind, TarvNukEventProc proc, void* data,
                       TarvNukRegistration* registration) const;
    int32_t removeHandler(TarvNukRegistration registration) const;
    int32_t measureText(const std::u16string& text, int32_t width, int32_t* height) const;
    TarvNukItem parent() const;
    int32_t childCount() const;
    TarvNukItem childAt(int32_t index) const;

protected:
    TarvNukItem item_ = nullptr;
};

class CNukPane : public CNukItem {
public:
    CNukPane() = default;
    explicit CNukPane(TarvRtkItem item);
    explicit CNukPane(TarvNukItem item);
    explicit CNukPane(TarvNukPane pane); // over the pane's item
    ~CNukPane() override = default;
    CNukPane(const CNukPane&) = default;
    CNukPane& operator=(const CNukPane&) = default;

    TarvNukPane pane() const { return pane_; }
    // Gives the pane a look of the toolkit's (18: a page's header or footer band).
    int32_t setStyle(int32_t style) const;

protected:
    TarvNukPane pane_ = nullptr;
};

class CNukTabGroup;

class CNukTab : public CNukPane {
public:
    CNukTab() = default;
    explicit CNukTab(TarvNukTab tab); // over the tab's pane
    ~CNukTab() override = default;
    CNukTab(const CNukTab&) = default;
    CNukTab& operator=(const CNukTab&) = default;

    // A new last tab of the group, its title empty; an empty wrapper when the host made none.
    static CNukTab create(const CNukTabGroup& group);

    TarvNukTab tab() const { return tab_; }

protected:
    TarvNukTab tab_ = nullptr;
};

class CNukTabGroup : public CNukItem {
public:
    CNukTabGroup() = default;
    explicit CNukTabGroup(TarvRtkItem item);
    explicit CNukTabGroup(TarvNukItem item);
    ~CNukTabGroup() override = default;
    CNukTabGroup(const CNukTabGroup&) = default;
    CNukTabGroup& operator=(const CNukTabGroup&) = default;

    TarvNukTabGroup tabGroup() const { return group_; }
    // Selects a tab without an event; the host's status.
    int32_t select(TarvNukTab tab) const;
    // The selected tab into *tab; nonzero when none is selected.
    int32_t selected(TarvNukTab* tab) const;

protected:
    TarvNukTabGroup group_ = nullptr;
};

// What static pictures and picture push buttons share: their suites' entries mean the same,
// each suite with its own handle.
template <class Handle, TarvSuite (*Suite)()> class CNukPictureItem : public CNukItem {
public:
    CNukPictureItem() = default;
    ~CNukPictureItem() override = default;
    CNukPictureItem(const CNukPictureItem&) = default;
    CNukPictureItem& operator=(const CNukPictureItem&) = default;

    // Each answers the host's status (0 when it worked).
    int32_t addDrawHandler(int32_t kind, TarvNukEventProc proc, void* data,
                           TarvNukRegistration* registration) const;
    int32_t removeDrawHandler(TarvNukRegistration registration) const;
    int32_t setOffscreen(int32_t mode, int32_t width, int32_t height, int32_t depth) const;
    int32_t setIcon(TarvRtkIcon icon) const; // null: no picture
    int32_t setAutoDraw() const;

protected:
    explicit CNukPictureItem(const CNukItem& item) : CNukItem(item) {}
    TarvNukPicture picture_ = nullptr;
};

class CNukPictureStatic : public CNukPictureItem<TarvNukPicture, &GetNukPictureStaticSuite> {
public:
    CNukPictureStatic() = default;
    explicit CNukPictureStatic(TarvRtkItem item);
    explicit CNukPictureStatic(TarvNukItem item);
    ~CNukPictureStatic() override = default;
    CNukPictureStatic(const CNukPictureStatic&) = default;
    CNukPictureStatic& operator=(const CNukPictureStatic&) = default;

    TarvNukPicture picture() const { return picture_; }
    void invalidate() const;
};

class CNukPicturePushButton
    : public CNukPictureItem<TarvNukPictureButton, &GetNukPicturePushButtonSuite> {
public:
    CNukPicturePushButton() = default;
    explicit CNukPicturePushButton(TarvRtkItem item);
    explicit CNukPicturePushButton(TarvNukItem item);
    ~CNukPicturePushButton() override = default;
    CNukPicturePushButton(const CNukPicturePushButton&) = default;
    CNukPicturePushButton& operator=(const CNukPicturePushButton&) = default;

    TarvNukPictureButton button() const { return reinterpret_cast<TarvNukPictureButton>(picture_); }
    void invalidate(int32_t flags) const;
};

// The picture push-button handle of a second-toolkit item (null when it is none).
TarvNukPictureButton NukPicturePushButtonCall1(TarvNukItem item);

// An event while its handler runs.
class CNukEventInfo {
public:
    explicit CNukEventInfo(TarvNukEvent event) : event_(event) {}
    virtual ~CNukEventInfo() = default;
    CNukEventInfo(const CNukEventInfo&) = default;
    CNukEventInfo& operator=(const CNukEventInfo&) = default;

    TarvNukEvent event() const { return event_; }
    int32_t kind() const;
    TarvNukItem item() const;
    // The client data of the handler's registration into *data; the host's status.
    int32_t clientData(void** data) const;
    // The drawing port of a draw event into *port; 0 when there is one.
    int32_t drawingContext(TarvRtkPort* port) const;
    // 1 lets the host go on with its default handling, 0 completes the event.
    void complete(int32_t goOn) const;

private:
    TarvNukEvent event_;
};

// A check box of the second toolkit, made from a dialog item; the calls do nothing when the
// item has no check box.
class CNukCheckBox : public CNukItem {
public:
    CNukCheckBox() = default;
    explicit CNukCheckBox(TarvRtkItem item);
    ~CNukCheckBox() override = default;
    CNukCheckBox(const CNukCheckBox&) = default;
    CNukCheckBox& operator=(const CNukCheckBox&) = default;

    TarvNukCheckBox checkBox() const { return box_; }
    // 1: the box takes the mixed state.
    void SetTriStateMode(int32_t flag) const;
    // 0 off, 1 on, 2 mixed.
    void SetValue(int32_t value) const;
    // The value into *value; it stays as it was without a box.
    void GetValue(int32_t* value) const;

private:
    TarvNukCheckBox box_ = nullptr;
};
