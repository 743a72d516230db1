// Dialogs bound to objects.  The host's dialog procedures find the object through the dialog's
// user data; CTarvRtkDialog gives every dialog the same window, OK, Help, idle and end
// behaviour, and OK runs validate, then commit.
#pragma once
#include "RtkItem.h"

#include <TarvUiViewer.h>

class IRtkDialog {
public:
    virtual ~IRtkDialog() = default;
    virtual int32_t Init() = 0;
    virtual void Draw(TarvRtkDrawer drawer) = 0;
    virtual bool Track(TarvRtkTracker tracker) = 0;
    virtual void Notify(TarvRtkNotifier notifier) = 0;
    virtual void Destroyed() = 0;
    virtual int32_t LastOperation() = 0;
};

class BaseRtkDialog : public IRtkDialog {
public:
    BaseRtkDialog() = default;
    ~BaseRtkDialog() override;
    BaseRtkDialog(const BaseRtkDialog&) = delete;
    BaseRtkDialog& operator=(const BaseRtkDialog&) = delete;

    int32_t Init() override;
    void Draw(TarvRtkDrawer drawer) override;
    bool Track(TarvRtkTracker tracker) override;
    void Notify(TarvRtkNotifier notifier) override;
    void Destroyed() override {}
    int32_t LastOperation() override;

    TarvRtkDialog Dialog() const { return dialog_; }
    bool CallerOwned() const { return callerOwned_ != 0; }
    // The dialog's item with an ID, or null.
    TarvRtkItem ItemByID(int32_t id) const;

    // The procedure given to the host when the dialog is made (its user data is the object).
    static int32_t InitProc(TarvRtkDialog dialog);

protected:
    TarvRtkDialog dialog_ = nullptr;
    uint8_t callerOwned_ = 0;
    uint8_t itemsFirst_ = 0;
    uint8_t initialised_ = 0;

private:
    static BaseRtkDialog* ObjectOf(TarvRtkDialog dialog);
    static void DrawProc(TarvRtkDialog dialog, TarvRtkDrawer drawer);
    static TarvBool32 TrackProc(TarvRtkDialog dialog, TarvRtkTracker tracker);
    static void NotifyProc(TarvRtkDialog dialog, TarvRtkNotifier notifier);
    static void DestroyProc(TarvRtkDialog dialog);
};

class CTarvRtkDialog;

class CTarvRtkDialogOKButtonItem : public BaseRtkItem {
public:
    CTarvRtkDialogOKButtonItem(TarvRtkItem item, CTarvRtkDialog* dialog)
        : BaseRtkItem(item, dialog), owner_(dialog) {}
    ~CTarvRtkDialogOKButtonItem() override;
    void Notify(TarvRtkNotifier notifier) override;

private:
    CTarvRtkDialog* owner_;
};

class CTarvRtkDialogHelpButtonItem : public BaseRtkItem {
public:
    CTarvRtkDialogHelpButtonItem(TarvRtkItem item, CTarvRtkDialog* dialog)
        : BaseRtkItem(item, dialog), owner_(dialog) {}
    ~CTarvRtkDialogHelpButtonItem() override;
    void Notify(TarvRtkNotifier notifier) override;

private:
    CTarvRtkDialog* owner_;
};

class CTarvRtkDialog : public BaseRtkDialog {
public:
    explicit CTarvRtkDialog(TarvUiWindow parent = nullptr);
    ~CTarvRtkDialog() override;

    int32_t Init() override;
    bool Track(TarvRtkTracker tracker) override;
    void Notify(TarvRtkNotifier notifier) override;
    void Destroyed() override;

    virtual void EndDialog(int32_t result);
    virtual void Cancel();
    virtual void CreateItems() = 0;
    virtual bool OK();
    virtual bool Validate() { return false; }
    virtual void Commit() {}
    virtual void DestroyItems() = 0;
    virtual void ShowHelp();
    virtual void SetHelpTopic(const char* topic);
    virtual TarvRtkRect GetSavedBounds() { return TarvRtkRect{0, 0, 0, 0}; }
    virtual void SetSavedBounds(const TarvRtkRect&) {}
    virtual void Idle();
    virtual void Check(bool& stop);
    virtual int32_t WindowLayer();
    virtual uint32_t WindowFlags();
    virtual bool OKPressed();

    // Runs the dialog modally from a resource and answers the ID of the item that ended it.
    // A classic dialog runs through the dialog suite, another as a converted dialog.
    int32_t RunModal(bool classic, TarvPluginRef ref, TarvUiWindow parent, const char* name,
                     int32_t resourceID, int32_t style, uint32_t options);

    TarvUiWindow HostWindow() const { return hostWindow_; }
    const char* HelpTopic() const { return helpTopic_; }

protected:
    // Where the idle pulse reads the time; tests may replace it.
    virtual uint32_t Ticks();

private:
    friend class CTarvRtkDialogOKButtonItem;
    friend class CTarvRtkDialogHelpButtonItem;
    void ReleaseHostWindow();

    uint32_t lastIdleTick_ = 0;
    TarvUiWindow hostWindow_ = nullptr;
    int32_t windowLayer_ = 0;
    CTarvRtkDialogOKButtonItem* okItem_ = nullptr;
    CTarvRtkDialogHelpButtonItem* helpItem_ = nullptr;
    char* helpTopic_ = nullptr;
    TarvUiWindow parent_ = nullptr;
};

// The plug-in's dialog built from a named description.
class CTarvRtkDialogMem : public CTarvRtkDialog {
public:
    CTarvRtkDialogMem(const char* description, TarvUiWindow parent = nullptr)
        : CTarvRtkDialog(parent), description_(description) {}
    const char* Description() const { return description_; }

private:
    const char* description_;
};

// Whether the user interface runs right to left (dialogs that mirror their layout ask).
bool IsRightToLeftUi();

// Sets the host cursor to one of its standard cursors.
void SetStandardCursor(int32_t number);
