// Items of dialog-manager dialogs bound to objects: the host's item procedures find the object
// through the item's user data and reach its virtual operations.
#pragma once
#include "ToolkitSuites.h"

#include <TarvDialogRtk.h>

class IRtkItem {
public:
    virtual ~IRtkItem() = default;
    virtual int32_t Init() = 0;
    virtual void DefaultDraw(TarvRtkDrawer drawer) = 0;
    virtual bool Track(TarvRtkTracker tracker) = 0;
    virtual void Notify(TarvRtkNotifier notifier) = 0;
    virtual void Draw(TarvRtkDrawer drawer) = 0;
};

class BaseRtkItem : public IRtkItem {
public:
    // Binds to item (when not null); dialog is the owning dialog object, kept for subclasses.
    explicit BaseRtkItem(TarvRtkItem item = nullptr, void* dialog = nullptr);
    ~BaseRtkItem() override;
    BaseRtkItem(const BaseRtkItem&) = delete;
    BaseRtkItem& operator=(const BaseRtkItem&) = delete;

    int32_t Init() override { return 0; }
    void DefaultDraw(TarvRtkDrawer drawer) override;
    bool Track(TarvRtkTracker tracker) override;
    void Notify(TarvRtkNotifier notifier) override;
    void Draw(TarvRtkDrawer drawer) override { DefaultDraw(drawer); }
    // Creates a new host item in dialog, bound to this object; null when the host made none.
    virtual TarvRtkItem Create(TarvRtkDialog dialog, const char* typeName, const TarvRtkRect* rect,
                               int32_t itemID);

    TarvRtkItem Item() const { return item_; }
    void* DialogObject() const { return dialog_; }
    // The object bound to a host item, or null.
    static BaseRtkItem* ObjectOf(TarvRtkItem item);

protected:
    void InstallProcs();
    // Runs the default notification.
    void DefaultNotify(TarvRtkNotifier notifier);

private:
    static int32_t InitProc(TarvRtkItem item);
    static void DrawProc(TarvRtkItem item, TarvRtkDrawer drawer);
    static TarvBool32 TrackProc(TarvRtkItem item, TarvRtkTracker tracker);
    static void NotifyProc(TarvRtkItem item, TarvRtkNotifier notifier);
    static void DestroyProc(TarvRtkItem item);

    TarvRtkItem item_;
    void* dialog_;
};

// Whether a notifier is of a type ("Rtk User Changed Notifier" ...).
bool RtkNotifierIs(TarvRtkNotifier notifier, const char* type);
