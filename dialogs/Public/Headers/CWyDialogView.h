// The base of the consoles: a host window of views run modally.  The subclass builds the
// window and its views; the base attaches a command procedure to the window's root view and a
// window procedure to the window, turns the command events of its push buttons into OK (1),
// Cancel (2) and other commands, and ends the modal loop with a result.  The object owns the
// window: setWindow, destroyWindow and the destructor destroy it, except a window the host
// destroyed itself (window event 0), which is only forgotten.
#pragma once
#include "CWyViews.h"

#include <TarvUiWindowsHFT.h>

#include <cstdint>

class CWyDialogView : public CmiAlloc {
public:
    explicit CWyDialogView(TarvUiWindow window = nullptr);
    CWyDialogView(const CWyDialogView&) = delete;
    CWyDialogView& operator=(const CWyDialogView&) = delete;
    virtual ~CWyDialogView(); // destroys the window (destroyWindow)

    // Virtual operations, in slot order.
    // createAndShow, then the host's modal loop for the window; answers the result.
    virtual int32_t runModal();
    // build; attaches the command and window procedures the first time; shows the window.
    virtual void createAndShow();
    virtual void cancel(); // ends with result 2
    virtual void build() = 0;     // creates the window and its views when there is none
    virtual void saveState() = 0; // called whenever the console ends
    // A command event other than 1, 2 and 4, or an event of another kind; the base does
    // nothing.
    virtual void onCommand(int32_t kind, TarvViewEvent event);
    // validate, then commit when it passed; answers whether it passed.
    virtual bool onOK();
    virtual bool validate(); // the base answers true
    virtual void commit();   // the base does nothing
    // Hands the value to the root view's procedure (base entry 28); answers the host's answer,
    // 0 without a window.
    virtual int32_t forwardToRootView(int32_t value);

    // Destroys the current window, then adopts window.
    void setWindow(TarvUiWindow window);
    // saveState, hides the window, ends the modal loop and stores the result.
    void endDialog(int32_t result);
    // Detaches the procedures (when attached), destroys the host window and forgets it.
    void destroyWindow();

    TarvUiWindow window() const { return window_; }
    int32_t result() const { return result_; }
    bool handlersInstalled() const { return handlersInstalled_ != 0; }
    // The window's root view; null without a window.
    TarvView rootView() const;

    // The host's procedures; client data is the console.  Exceptions are reported
    // (CQvkError::Report) and go no further.
    static int32_t commandProc(TarvView view, int32_t kind, TarvViewEvent event, void* client);
    static void windowProc(TarvUiWindow window, int32_t event, void* client);
    // The command code of a command event (0 for another event).
    static int32_t commandOf(TarvViewEvent event);

    // Host window services for the subclasses.
    static TarvUiWindow createWindow(int32_t kind, uint32_t flags, const char* name);
    void setTitle(TarvText title);
    TarvViewRect frame() const;
    // Resizes the window to width by height, keeping its top-left corner.
    void resize(int32_t width, int32_t height);

private:
    void detachHandlers();

    TarvUiWindow window_ = nullptr;
    int32_t result_ = 0;
    uint16_t handlersInstalled_ = 0;
};

// Creation functions: each makes one host view inside its parent and answers its handle (null
// while the host offers no table for the class); nothing is bound.
// A one-column table container filling the window's root view, spacing 3 and 3.
TarvView CreateTableContainerView(TarvUiWindow window);
TarvView CreateSplitterView(TarvView parent);
TarvView CreateTreeView(TarvView parent);
TarvView CreateFlipContainerView(TarvView parent);
TarvView CreateScrollView(TarvView parent);
TarvView CreatePushButtonView(TarvView parent, int32_t command);
TarvView CreateStaticIconView(TarvView parent);
TarvView CreateStaticTextView(TarvView parent);
// A gap given its width, height and third value after it is made (callers pass -1 as the
// third).
TarvView CreateGapView(TarvView parent, int32_t width, int32_t height, int32_t third);
