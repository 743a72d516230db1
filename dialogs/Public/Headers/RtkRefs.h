// Handles over the dialog manager's suites: each holds one host handle and calls one suite
// entry per method, with the handle first, returning the entry's answer unchanged.  They check
// nothing, own nothing and free nothing; the suite is fetched through its getter on each call.
#pragma once
#include "ToolkitSuites.h"

#include <TarvDialogRtk.h>

template <class Handle, TarvSuite (*Suite)()> class CRtkRef {
public:
    CRtkRef() = default;
    explicit CRtkRef(Handle handle) : handle_(handle) {}
    Handle Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    bool operator==(const CRtkRef& other) const { return handle_ == other.handle_; }

protected:
    // Entry n as a procedure of type F, called with the handle and the arguments.
    template <class F, class... A> auto Call(unsigned n, A... args) const {
        return SuiteEntryOf<Suite, F>(n)(handle_, args...);
    }

    Handle handle_ = nullptr;
};

class CRtkItemRef;
class CRtkListRef;
class CRtkHierarchyListRef;

class CRtkDialogRef : public CRtkRef<TarvRtkDialog, &GetRtkDialogSuite> {
public:
    using CRtkRef::CRtkRef;

    int32_t LastOperation() const;
    void Destroy() const;
    void SetDrawProc(TarvRtkDialogDrawProc proc) const;
    void DefaultDraw(TarvRtkDrawer drawer) const;
    void SetTrackProc(TarvRtkDialogTrackProc proc) const;
    TarvBool32 DefaultTrack(TarvRtkTracker tracker) const;
    void SetNotifyProc(TarvRtkDialogNotifyProc proc) const;
    void DefaultNotify(TarvRtkNotifier notifier) const;
    void SetDestroyProc(TarvRtkDialogDestroyProc proc) const;
    void SetUserData(void* data) const;
    void* GetUserData() const;
    TarvRtkWindow GetWindow() const;
    int32_t GetStyle() const;
    void EndModal(int32_t itemID) const;
    void SetBounds(const TarvRtkRect& rect) const;
    TarvRtkRect GetBounds() const;
    void MoveTo(int32_t left, int32_t top) const;
    void PanelChanged() const;
    void Invalidate(const TarvRtkRect& rect) const;
    void SetTitle(const uint16_t* text) const;
    // The item with an ID (-1: the first item); a null handle when there is none.
    CRtkItemRef GetItem(int32_t itemID) const;
    CRtkItemRef CreateItemIn(struct TarvNukItemRec* parent, const char* typeName,
                             const TarvRtkRect& rect, int32_t itemID) const;
    CRtkItemRef NextItem(const CRtkItemRef& item) const;
    void SetDefaultItem(int32_t itemID) const;
    void SetCancelItem(int32_t itemID) const;
    void EndModalEx(int32_t result, int32_t extra) const;
    void SetUpdating(int32_t flag) const;
    int32_t GetUpdating() const;
};

class CRtkItemRef : public CRtkRef<TarvRtkItem, &GetRtkItemSuite> {
public:
    using CRtkRef::CRtkRef;

    // A new item of the dialog (item suite entry 0); a null handle when the host made none.
    static CRtkItemRef Create(TarvRtkDialog dialog, int32_t itemID, const TarvRtkRect& rect,
                              const char* typeName, TarvRtkItemInitProc init, void* userData);

    void Dispose() const;
    void SetDrawProc(TarvRtkItemDrawProc proc) const;
    void DefaultDraw(TarvRtkDrawer drawer) const;
    void SetTrackProc(TarvRtkItemTrackProc proc) const;
    TarvBool32 DefaultTrack(TarvRtkTracker tracker) const;
    void SetNotifyProc(TarvRtkItemNotifyProc proc) const;
    void DefaultNotify(TarvRtkNotifier notifier) const;
    void SetDestroyProc(TarvRtkItemDestroyProc proc) const;
    void SetUserData(void* data) const;
    void* GetUserData() const;
    int32_t GetID() const;
    CRtkDialogRef GetDialog() const;
    CRtkListRef GetList() const;
    const char* GetTypeName() const;
    void SetStyle(uint32_t style) const;
    uint32_t GetStyle() const;
    void Show(int32_t show) const;
    void Enable(int32_t enable) const;
    void SetActive(int32_t active) const;
    TarvRtkRect GetLocalBounds() const;
    void SetBounds(const TarvRtkRect& rect) const;
    TarvRtkRect GetBounds() const;
    void SetValue(int32_t value) const;
    void Redraw() const;
    void SetPictureName(const char* name) const;
    int32_t GetFont() const;
    void SetText(const uint16_t* text) const;
    int32_t GetText(uint16_t* buffer, int32_t capacity) const;
    int32_t GetTextLength() const;
    void SetBool(int32_t value) const;
    int32_t GetBool() const;
    void SetMinimum(int32_t value) const;
    void SetMaximum(int32_t value) const;
    CRtkHierarchyListRef GetHierList() const;
};

class CRtkEntryRef;

class CRtkListRef : public CRtkRef<TarvRtkList, &GetRtkListSuite> {
public:
    using CRtkRef::CRtkRef;

    CRtkItemRef GetItem() const;
    // A new entry at index (-1 appends).
    CRtkEntryRef Insert(int32_t index) const;
    void Remove(int32_t index) const;
    CRtkEntryRef GetEntry(int32_t index) const;
    CRtkEntryRef GetActive() const;
    // The n-th entry of the selection.
    CRtkEntryRef GetSelected(int32_t n) const;
    int32_t Count() const;
    int32_t SelectedCount() const;
};

class CRtkEntryRef : public CRtkRef<TarvRtkEntry, &GetRtkEntrySuite> {
public:
    using CRtkRef::CRtkRef;

    int32_t GetIndex() const;
    CRtkListRef GetList() const;
    void SetUserData(void* data) const;
    void* GetUserData() const;
    void Select(int32_t select) const;
    void SetID(int32_t id) const;
    void SetActive(int32_t active) const;
    void SetText(const uint16_t* text) const;
    int32_t GetText(uint16_t* buffer, int32_t capacity) const;
    int32_t GetTextLength() const;
};

class CRtkListEntryRef;

class CRtkHierarchyListRef : public CRtkRef<TarvRtkHierList, &GetRtkHierarchyListSuite> {
public:
    using CRtkRef::CRtkRef;

    void SetFlags(uint32_t flags) const;
    // A new entry at a position (-1: the end).
    CRtkListEntryRef Append(int32_t position) const;
    void Remove(int32_t index) const;
    int32_t Count() const;
};

class CRtkListEntryRef : public CRtkRef<TarvRtkListEntry, &GetRtkListEntrySuite> {
public:
    using CRtkRef::CRtkRef;

    // The level below the entry.
    CRtkHierarchyListRef ChildLevel() const;
    void SetExpanded(int32_t flag) const;
    void SetSelected(int32_t flag) const;
    bool IsSelected() const;
    void SetText(const uint16_t* text) const;
};

class CRtkNotifierRef : public CRtkRef<TarvRtkNotifier, &GetRtkNotifierSuite> {
public:
    using CRtkRef::CRtkRef;

    // The item that sent the notification; a null handle for the dialog's own.
    CRtkItemRef GetItem() const;
    int32_t IsType(const char* typeName) const;
};

class CRtkTrackerRef : public CRtkRef<TarvRtkTracker, &GetRtkTrackerSuite> {
public:
    using CRtkRef::CRtkRef;

    int32_t GetAction() const;
    int32_t GetVirtualKey() const;
};

class CRtkImageRef : public CRtkRef<TarvRtkImage, &GetRtkImageSuite> {
public:
    using CRtkRef::CRtkRef;

    // A new off-screen image (depth 0: the screen's).
    static CRtkImageRef Create(int32_t width, int32_t height, int32_t depth);

    // The image's own drawer, disposed of with the image.
    TarvRtkDrawer GetDrawer() const;
    void Destroy() const;
};

class CRtkIconRef : public CRtkRef<TarvRtkIcon, &GetRtkIconSuite> {
public:
    using CRtkRef::CRtkRef;

    int32_t GetWidth() const;
    int32_t GetHeight() const;
    void Retain() const;
    void Release() const;
};
