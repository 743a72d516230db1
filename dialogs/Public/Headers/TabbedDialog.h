// Dialogs whose content is pages behind tabs: a page is built the first time its tab is
// chosen, the current page may refuse a change of tab, OK asks the current page to validate
// and every built page to commit, in page order.
#pragma once
#include "RtkDialog.h"

#include <TarvDialogNuk.h>

#include <vector>

class CTabbedDialog;

class CTabPanelHandler {
public:
    // The tab's title is the string titleID (at most 255 bytes); the page's items are the
    // shipped dialog resource pageResourceID.
    CTabPanelHandler(int32_t titleID, int32_t pageResourceID);
    virtual ~CTabPanelHandler() = default;

    virtual void Build(CTabbedDialog& owner, bool inPlace);
    virtual void Ready() {}
    virtual bool Validate() { return true; }
    virtual void Commit() {}
    virtual void Destroyed() {}
    virtual void Notify(TarvRtkNotifier) {}
    virtual void Show(bool show);
    virtual void Hide() { Show(false); }
    virtual void SetSize(int32_t height, int32_t width);
    virtual void Shown() {}
    virtual void Activate(bool) {}

    const char* Title() const { return title_; }
    TarvNukTab Tab() const { return tab_; }
    void SetTab(TarvNukTab tab) { tab_ = tab; }
    CTabbedDialog* Owner() const { return owner_; }

private:
    CTabbedDialog* owner_ = nullptr;
    TarvUiWindow ownerWindow_ = nullptr;
    char title_[256] = {};
    TarvNukTab tab_ = nullptr;
    int32_t pageResourceID_;
};

class CTabbedDialog : public CTarvRtkDialog {
public:
    explicit CTabbedDialog(bool inPlace = true) : CTarvRtkDialog(nullptr), inPlace_(inPlace) {}

    // Runs the shared description resourceID ("rtkMultiPanelDlg": tab group 'Tabs', root item
    // 'root', item 2) with the pages; true when the dialog ended with OK.
    virtual bool Run(int32_t resourceID, CTabPanelHandler** pages, uint32_t count, int32_t style);
    virtual uint32_t InitialPage() { return 0; }
    virtual uint32_t CurrentPage() { return current_; }
    virtual void SelectPage(uint32_t index);
    virtual void LeavePage(uint32_t index);
    virtual void RelayoutPages();

    void Notify(TarvRtkNotifier notifier) override;
    bool OK() override;
    void CreateItems() override;
    void DestroyItems() override;

    bool Built(uint32_t index) const { return index < built_.size() && built_[index]; }

private:
    static void TabChanged(TarvNukEvent event);
    void OnTabChanged();
    TarvNukItem TabsItem() const;
    void SelectTab(uint32_t index);

    uint32_t current_ = 0;
    CTabPanelHandler** pages_ = nullptr;
    uint32_t count_ = 0;
    std::vector<uint16_t> built_;
    bool inPlace_;
    TarvNukTabGroup group_ = nullptr;
    TarvNukRegistration reg_ = 0;
    int32_t width_ = 0, height_ = 0;
};
