// Wrappers of the viewer's views.  A wrapper holds one host view handle and forwards each
// operation to the procedure of the view's class; it owns nothing of the view.  The host tells
// the wrapper when its view goes away (release notification), after which the wrapper is
// unbound.  An unbound wrapper calls nothing and answers zero (the zero rectangle for the
// rectangle operations) unless an operation says otherwise.  Several wrappers may be bound to
// one view, each with its own notification; destroying a wrapper leaves the view in place.
//
// Every class fetches its procedure table from "TarvViewUserInterface" once, on its first
// construction or creation call, and keeps it for the life of the plug-in; while the host
// offers no table the slot stays empty, the next constructor asks again, and the class's
// operations call nothing.  The creation functions are class-level: they create a host view
// and answer its handle, binding nothing.  Views are used on the user-interface thread only.
#pragma once
#include <TarvViewsHFT.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

// Storage in host memory (TarvSupport entries 1 and 3).
class CmiAlloc {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;
};

class CWyBaseView : public CmiAlloc {
public:
    CWyBaseView();                               // unbound
    explicit CWyBaseView(TarvView view);         // bound to view (unbound when null)
    CWyBaseView(const CWyBaseView& other);       // bound to other's view, own notification
    CWyBaseView& operator=(const CWyBaseView&) = delete;
    virtual ~CWyBaseView();                      // detaches the notification; the view stays

    // Rebinds: detaches from the held view (if any), stores view (null included), attaches to
    // it (if not null).  Holding view already, it detaches and attaches again.
    void attachHandle(TarvView view);
    TarvView getHandle() const { return view_; }
    bool isBound() const { return view_ != nullptr; }

    // The host's release notification (selector 1); client data is the wrapper.  For the held
    // view it detaches and unbinds; for another view it does nothing.
    static void releaseNotifyProc(void* data, TarvView view, void* client);

    // Base operations, in slot order; entry numbers as their names (TarvViewBase).
    virtual int32_t viewProc0(const TarvViewRect* rect); // set the frame
    virtual TarvViewRect viewProc1();                    // bounds
    virtual TarvViewRect viewProc21();                   // content rectangle
    virtual TarvViewRect viewProc2();                    // frame
    virtual int32_t viewProc3(int32_t value = 0);        // set visible (1) or hidden (0)
    virtual int32_t viewProc4(int32_t value = 0);        // 1 when visible
    virtual int32_t viewProc5(int32_t value = 0);
    virtual int32_t viewProc6(int32_t value = 0);
    virtual int32_t viewProc7(int32_t value = 0);
    virtual int32_t viewProc8(int32_t value = 0);
    virtual int32_t viewProc9(int32_t value = 0);
    virtual int32_t viewProc10(int32_t value = 0);
    virtual int32_t viewProc11(int32_t value = 0);
    virtual int32_t viewProc12(int32_t value = 0);
    virtual int32_t viewProc13(int32_t across, int32_t down); // stretch flags
    virtual int32_t viewProc14(int32_t value = 0);
    virtual int32_t viewProc15(int32_t value = 0);
    virtual int32_t viewProc16(int32_t value = 0);
    virtual int32_t viewProc17(int32_t value = 0);
    virtual int32_t viewProc18(int32_t value = 0);
    virtual void viewProc20(int32_t key, int32_t value); // host gets (key, view, value)
    virtual int32_t viewProc24(int32_t value = 0);
    virtual int32_t viewProc25(int32_t key);             // host gets (key, view)
    virtual int32_t viewProc23(int32_t value = 0);
    virtual void viewProc26(int32_t key);                // host gets (key, view)
    virtual int32_t viewProc22(int32_t value = 0);
    virtual void viewProc27(int32_t key, int32_t value); // host gets (key, value, view)
    virtual int32_t viewProc28(int32_t value = 0);
    // A word; push buttons and static texts take a host text here (their entry 0).
    virtual int32_t viewProc29(intptr_t value = 0);
    virtual int32_t viewProc31(int32_t value = 0);
    virtual int32_t viewProc30(int32_t value = 0);

    // The base table (fetched if its slot is empty); null while the host offers none.
    static TarvViewProcs baseProcs();

protected:
    // Entry n of the base table as F, or null when unbound or without a table.
    template <class F> F baseEntry(unsigned n) const;
    // The zero rectangle answered by unbound rectangle operations.
    static const TarvViewRect kZeroRect;

private:
    void detach();
    TarvViewRect rectOf(unsigned entry);
    int32_t word(unsigned entry, int32_t value);

    TarvView view_ = nullptr;
};

class CWyContainerView : public CWyBaseView {
public:
    CWyContainerView();
    explicit CWyContainerView(TarvView view);
    ~CWyContainerView() override;

    // Container operations, in slot order (TarvViewContainer).
    virtual int32_t containerProc0(int32_t value = 0);  // number of children
    virtual int32_t containerProc1(int32_t value = 0);  // top margin
    virtual int32_t containerProc2(int32_t value = 0);  // left margin
    virtual int32_t containerProc3(int32_t value = 0);  // bottom margin
    virtual int32_t containerProc4(int32_t value = 0);  // right margin
    virtual int32_t containerProc5(int32_t value = 0);
    virtual int32_t containerProc6(int32_t value = 0);  // placement across: 1, 2, 3
    virtual int32_t containerProc7(int32_t value = 0);  // placement down: 1, 2, 3
    virtual int32_t containerProc8(int32_t value = 0);
    virtual int32_t containerProc9(int32_t value = 0);
    virtual const int32_t* containerProc10();           // the margins; unbound: all zero
    virtual int32_t containerProc11(int32_t value = 0);
    virtual int32_t containerProc12(int32_t value = 0);
    virtual int32_t containerProc13(int32_t value = 0);
    virtual int32_t containerProc14(int32_t value = 0);
    virtual int32_t containerProc15(int32_t value = 0); // spacing
    virtual int32_t containerProc24(int32_t value = 0);
    virtual int32_t containerProc16(int32_t value = 0);
    virtual int32_t containerProc17(int32_t value = 0);
    virtual int32_t containerProc18(int32_t value = 0); // grows across
    virtual int32_t containerProc19(int32_t value = 0); // grows down
    virtual int32_t containerProc20(int32_t value = 0);
    virtual int32_t containerProc21(int32_t value = 0);
    virtual int32_t containerProc22(int32_t value = 0);
    virtual int32_t containerProc23(int32_t value = 0);
    virtual int32_t containerProc25(int32_t value = 0);
    virtual int32_t containerProc26(int32_t value = 0); // unbound: 22

    static TarvViewProcs containerProcs(); // fetched if its slot is empty

private:
    int32_t word(unsigned entry, int32_t value, int32_t unbound = 0);
};

class CWyTableContainerView : public CWyContainerView {
public:
    CWyTableContainerView();
    explicit CWyTableContainerView(TarvView view);
    ~CWyTableContainerView() override;

    virtual int32_t tableProc0(int32_t value = 0); // direction: 1 down, 2 across, 3 grid
    virtual int32_t tableProc4(int32_t value = 0);
    virtual int32_t tableProc3(int32_t value = 0);

    // New table container inside parent (table entries 1 and 2); binds nothing.
    static TarvView create1(TarvView parent, int32_t a, int32_t b);
    static TarvView create2(TarvView parent, int32_t a);
    static TarvViewProcs tableProcs();

private:
    int32_t word(unsigned entry, int32_t value);
};

class CWyListBoxView : public CWyBaseView {
public:
    CWyListBoxView();
    explicit CWyListBoxView(TarvView view);
    ~CWyListBoxView() override;

    // List operations, in slot order (TarvViewList).
    virtual TarvListColumn listProc0(TarvText title, int32_t flags = 0); // first column
    virtual int32_t listProc1(int32_t value = 0);                        // number of rows
    virtual TarvListColumn listProc2(TarvListColumn after, int32_t a, TarvText title,
                                     int32_t b);                          // column after
    virtual TarvListRow listProc3();                                     // append a row
    virtual void listProc4(TarvListRow row);                             // remove a row
    virtual void listProc12(TarvListRow row);                            // redraw a row
    // The selection: count, and a host-memory array of rows stored into *rows that the caller
    // frees (freeViewMemory).  Unbound: 0, and *rows is left as it was.
    virtual int32_t listProc5(TarvListRow** rows);
    virtual void listProc6(TarvListRow row); // select a row
    virtual void listProc7(TarvListCellTextProc proc, void* client);
    virtual void listProc8(TarvListCellIconProc proc, void* client);
    virtual void listProc9(TarvListSelectionProc proc, void* client);
    virtual void listProc10(TarvListDoubleClickProc proc, void* client);
    virtual int32_t listProc14(int32_t value = 0);
    virtual int32_t listProc16(int32_t value = 0);
    virtual int32_t listProc13(int32_t value = 0);
    virtual void listProc15(TarvListColumn column); // fit the column to its contents

    // New list box inside parent (list entry 11); binds nothing.
    static TarvView create(TarvView parent, int32_t a, int32_t b);
    // The list table (fetched if its slot is empty); null while the host offers none.
    static TarvViewProcs getListProcs();
    // Calls the word procedure `entry` of the list table with the view and the value, both
    // passed on unchanged; 0 while the table or the view is missing.
    static int32_t callListProc(unsigned entry, TarvView view, int32_t value);
};

class CWyHTMLView : public CWyBaseView {
public:
    CWyHTMLView();
    CWyHTMLView(const CWyHTMLView& other); // bound to other's view, own notification
    ~CWyHTMLView() override;

    virtual int32_t htmlProc0(int32_t value = 0);
    virtual int32_t htmlProc1(int32_t value = 0);
    virtual int32_t htmlProc2(int32_t value = 0);
    virtual int32_t htmlProc3(TarvText page); // the whole page; the host keeps a copy
    virtual int32_t htmlProc5(int32_t value = 0);
    virtual int32_t htmlProc6(int32_t value = 0);
    virtual int32_t htmlProc7(int32_t value = 0); // unbound: 1
    virtual int32_t htmlProc8(int32_t value = 0);

    // Sets the page from UTF-8 bytes (a host text made, given, released) and shows the view
    // (viewProc3(1)).  Unbound: does nothing.
    void setPageUTF8(std::string_view page);

    // New HTML view inside parent (HTML entry 4); binds nothing.
    static TarvView create(TarvView parent, int32_t a);
    static TarvViewProcs htmlProcs();

private:
    int32_t word(unsigned entry, int32_t value, int32_t unbound = 0);
};

class CWyToolBarView : public CWyBaseView {
public:
    CWyToolBarView();
    explicit CWyToolBarView(TarvView view);
    ~CWyToolBarView() override;

    virtual int32_t toolBarProc0(int32_t value = 0);
    virtual int32_t toolBarProc2(int32_t value = 0);
    virtual int32_t toolBarProc3(int32_t value = 0);
    virtual int32_t toolBarProc4(int32_t value = 0);
    virtual int32_t toolBarProc5(int32_t value = 0);
    virtual int32_t toolBarProc6(int32_t value = 0);
    virtual int32_t toolBarProc7(int32_t value = 0);

    // New view showing the host tool bar inside parent (tool-bar view entry 1); binds nothing.
    static TarvView create(TarvView parent, TarvToolBar bar, int32_t a = 0, int32_t b = 0,
                           int32_t c = 0, int32_t d = 0);
    static TarvViewProcs toolBarProcs();

private:
    int32_t word(unsigned entry, int32_t value);
};

// Host memory handed out by view operations (the list selection): freed through TarvSupport
// entry 3; null is ignored.
void freeViewMemory(void* block);
// Sets the view's frame to the rectangle it has, which makes the view lay itself out anew.
void ReapplyViewBounds(CWyBaseView& view);

// Makes a view and its parents visible ("TarvViewUserInterface" entry 521).
void WyShowView(TarvView view);

// The viewer's tool bars ("TarvView" tool entries).  Procedures reach the host as host
// callbacks, made once per procedure and kept for the life of the plug-in.
namespace WyToolBar {
// The tool bar of that name, created when the viewer has none yet.
TarvToolBar ByName(const char* name);
// The button of that name on the bar, or null.
TarvToolButton FindButton(TarvToolBar bar, const char* name);
// The button of that name on the bar; when missing it is created (values 0, 1, 0), given the
// label (width 1000) and the icon (by name through "TarvViewUserInterface" entry 340; none
// when iconName is null) and appended to the bar (values 0, 0).  created tells which.
TarvToolButton EnsureButton(TarvToolBar bar, const char* name, TarvText label,
                            const char* iconName, bool* created = nullptr);
// Binds the button's execute and enabled procedures with their client data.
void SetProcs(TarvToolButton button, TarvToolButtonExecuteProc execute,
              TarvToolButtonEnabledProc enabled, void* client);
// Binds the button's marked procedure (shown pressed in while it answers nonzero).
void SetMarkedProc(TarvToolButton button, TarvToolButtonMarkedProc marked, void* client);
// Sets the button's label (width 1000).
void SetLabel(TarvToolButton button, TarvText label);
// Asks the bar's buttons' states again.
void Redraw(TarvToolBar bar);
// The host callback of a procedure, made on first use and kept (null for null).
TarvCallback CallbackOf(TarvProc proc);
} // namespace WyToolBar
