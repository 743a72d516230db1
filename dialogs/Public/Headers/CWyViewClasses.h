// Wrappers of the viewer's further view classes: flip containers, splitters and scroll views,
// which hold other views; push buttons, static icons and static texts, which call the plug-in
// back; and gaps, which keep space free.  The rules of CWyViews.h hold: one handle, one class
// table fetched on first use, unbound wrappers call nothing and answer zero.
//
// A callback slot keeps the plug-in's procedure and its data word.  Setting the procedure on a
// bound wrapper installs the class's thunk and the wrapper as its client data in the view; the
// thunk calls the procedure with the wrapper's view at the time of the call, the slot's data
// word and the host's event.  Binding a view later installs nothing.  A thunk stays in its view
// when the wrapper binds another; the destructor takes it out of every view still alive, so
// that no view calls a wrapper that is gone.
#pragma once
#include "CWyViews.h"

#include <TarvViewClassesHFT.h>

#include <vector>

class CWyFlipContainerView : public CWyContainerView {
public:
    CWyFlipContainerView();
    ~CWyFlipContainerView() override;

    virtual int32_t flipProc0(int32_t position = 0); // shows the child at position

    // New flip container inside parent (flip entry 1); binds nothing.
    static TarvView create(TarvView parent, int32_t a);
    static TarvViewProcs flipProcs();
};

class CWySplitterView : public CWyBaseView {
public:
    CWySplitterView();
    ~CWySplitterView() override;

    // Splitter operations, in slot order (TarvViewSplitter).
    virtual int32_t splitterProc0(int32_t value = 0);
    virtual int32_t splitterProc1(int32_t value = 0);
    virtual int32_t splitterProc2(TarvView child); // the side pane
    virtual int32_t splitterProc3(TarvView child); // the side pane, right to left
    virtual int32_t splitterProc4(TarvView child); // the upper pane, right to left
    virtual int32_t splitterProc5(TarvView child); // the upper pane
    virtual int32_t splitterProc6(TarvView child); // the lower pane, right to left
    virtual int32_t splitterProc7(TarvView child); // the lower pane
    virtual int32_t splitterProc8(int32_t value = 0);
    virtual int32_t splitterProc10(int32_t value = 0); // the horizontal bar
    virtual int32_t splitterProc9(int32_t value = 0);  // the vertical bar
    virtual int32_t splitterProc13(int32_t value = 0); // the horizontal bar's position
    virtual int32_t splitterProc12(int32_t value = 0); // the vertical bar's position

    // New splitter inside parent (splitter entry 11); binds nothing.
    static TarvView create(TarvView parent, int32_t a);
    static TarvViewProcs splitterProcs();

private:
    int32_t word(unsigned entry, int32_t value);
    int32_t pane(unsigned entry, TarvView child);
};

class CWyScrollView : public CWyBaseView {
public:
    explicit CWyScrollView(TarvView view);
    ~CWyScrollView() override;

    virtual int32_t scrollProc0(int32_t value = 0);
    virtual int32_t scrollProc1(int32_t value = 0);
    virtual int32_t scrollProc2(TarvView content); // the scrolled content

    // New scroll view inside parent (scroll entry 3); binds nothing.
    static TarvView create(TarvView parent, int32_t a);
    static TarvViewProcs scrollProcs();

private:
    int32_t word(unsigned entry, int32_t value);
};

// The procedure a control calls and the data word handed to it.
struct CWyCallbackSlot {
    TarvViewControlProc proc = nullptr;
    void* data = nullptr;
    std::vector<TarvView> installedOn; // live views holding the thunk, watched for release

    CWyCallbackSlot() = default;
    CWyCallbackSlot(const CWyCallbackSlot&) = delete; // the host holds its address
    CWyCallbackSlot& operator=(const CWyCallbackSlot&) = delete;
};

class CWyPlatformPushButtonView : public CWyBaseView {
public:
    explicit CWyPlatformPushButtonView(TarvView view);
    ~CWyPlatformPushButtonView() override;

    // The base slot of viewProc29: the value is the title, a host text (buttonProc0).
    int32_t viewProc29(intptr_t title = 0) override;
    int32_t buttonProc0(TarvText title); // the title, copied by the host
    virtual int32_t buttonProc1(int32_t value = 0);
    virtual void setButtonProc(TarvViewControlProc proc);
    virtual TarvViewControlProc getButtonProc() const;
    virtual void setButtonProcData(void* data);
    virtual void* getButtonProcData() const;

    // New push button inside parent with a four-character command (entry 4); binds nothing.
    static TarvView create(TarvView parent, int32_t command);
    static TarvViewProcs buttonProcs();
    // What the host calls: the slot's procedure with this wrapper's view and data word.
    static int32_t buttonProcThunk(TarvView hostView, void* client, int32_t event);

private:
    CWyCallbackSlot slot_;
};

class CWyStaticIconView : public CWyBaseView {
public:
    CWyStaticIconView();
    explicit CWyStaticIconView(TarvView view);
    ~CWyStaticIconView() override;

    virtual int32_t iconProc0(TarvRtkIcon icon); // the icon shown
    virtual int32_t iconProc1(int32_t value = 0);
    virtual int32_t iconProc2(int32_t value = 0);
    virtual int32_t iconProc3(int32_t value = 0);
    virtual void setIconProc1(TarvViewControlProc proc);
    virtual TarvViewControlProc getIconProc1() const;
    virtual void setIconProcData1(void* data);
    virtual void* getIconProcData1() const;
    virtual void setIconProc2(TarvViewControlProc proc);
    virtual TarvViewControlProc getIconProc2() const;
    virtual void setIconProcData2(void* data);
    virtual void* getIconProcData2() const;
    virtual void setIconProc3(TarvViewControlProc proc);
    virtual TarvViewControlProc getIconProc3() const;
    virtual void setIconProcData3(void* data);
    virtual void* getIconProcData3() const;
    virtual int32_t iconProc16(int32_t value = 0);

    // New static icon inside parent (entry 17); binds nothing.
    static TarvView create(TarvView parent, int32_t a);
    static TarvViewProcs iconProcs();
    static int32_t iconProcThunk1(TarvView hostView, void* client, int32_t event);
    static int32_t iconProcThunk2(TarvView hostView, void* client, int32_t event);
    static int32_t iconProcThunk3(TarvView hostView, void* client, int32_t event);

private:
    void setProc(int k, TarvViewControlProc proc);
    int32_t word(unsigned entry, int32_t value);
    CWyCallbackSlot slots_[3];
};

class CWyStaticTextView : public CWyBaseView {
public:
    CWyStaticTextView();
    explicit CWyStaticTextView(TarvView view);
    ~CWyStaticTextView() override;

    // The base slot of viewProc29: the value is the text shown, a host text (textProc0).
    int32_t viewProc29(intptr_t text = 0) override;
    int32_t textProc0(TarvText text); // the text shown, copied by the host
    virtual int32_t textProc1(int32_t value = 0);
    virtual int32_t textProc2(int32_t value = 0);
    virtual void setTextProc1(TarvViewControlProc proc);
    virtual TarvViewControlProc getTextProc1() const;
    virtual void setTextProcData1(void* data);
    virtual void* getTextProcData1() const;
    virtual void setTextProc2(TarvViewControlProc proc);
    virtual TarvViewControlProc getTextProc2() const;
    virtual void setTextProcData2(void* data);
    virtual void* getTextProcData2() const;
    virtual void setTextProc3(TarvViewControlProc proc);
    virtual TarvViewControlProc getTextProc3() const;
    virtual void setTextProcData3(void* data);
    virtual void* getTextProcData3() const;
    virtual int32_t textProc15(int32_t value = 0);
    virtual int32_t textProc17(int32_t value = 0);

    // New static text inside parent (entry 16); binds nothing.
    static TarvView create(TarvView parent, int32_t a);
    static TarvViewProcs textProcs();
    static int32_t textProcThunk1(TarvView hostView, void* client, int32_t event);
    static int32_t textProcThunk2(TarvView hostView, void* client, int32_t event);
    static int32_t textProcThunk3(TarvView hostView, void* client, int32_t event);

private:
    void setProc(int k, TarvViewControlProc proc);
    int32_t word(unsigned entry, int32_t value);
    CWyCallbackSlot slots_[3];
};

class CWyGapView : public CWyBaseView {
public:
    explicit CWyGapView(TarvView view);
    ~CWyGapView() override;

    virtual int32_t gapProc1(int32_t value = 0); // width
    virtual int32_t gapProc2(int32_t value = 0); // height
    virtual int32_t gapProc3(int32_t value = 0);
    virtual int32_t gapProc4(int32_t value = 0);
    virtual int32_t gapProc5(int32_t value = 0);
    virtual int32_t gapProc6(int32_t value = 0);
    virtual int32_t gapProc7(int32_t value = 0);
    virtual int32_t gapProc8(int32_t value = 0);
    virtual int32_t gapProc9(int32_t value = 0);
    virtual int32_t gapProc10(int32_t value = 0);

    // New gap inside parent (gap entry 0); binds nothing.
    static TarvView create(TarvView parent, int32_t a);
    // A gap made with (parent, last), then given first, second and third through gap entries
    // 1, 2 and 3; answers the gap (null while the host offers no gap table).
    static TarvView createSized(TarvView parent, int32_t first, int32_t second, int32_t third,
                                int32_t last);
    static TarvViewProcs gapProcs();

private:
    int32_t word(unsigned entry, int32_t value);
};
