// Panels: groups of items described by a layout text or a shipped dialog resource, shown
// alone in a small OK/Cancel dialog or as pages of a wizard; and what holds them.
#pragma once
#include "RtkDialog.h"

#include <TarvTextHFT.h>

#include <memory>

class IRtkPluginPanelContainer;

class IRtkPluginPanel {
public:
    virtual ~IRtkPluginPanel() = default;
    virtual void setContainer(IRtkPluginPanelContainer* container) = 0;
    virtual int32_t getResourceID() { return 0; }
    virtual const char* getLayoutText() { return nullptr; }
    virtual TarvText getTitle() = 0;
    virtual void createItems(CTarvRtkDialog& dialog) = 0;
    virtual bool validate(CTarvRtkDialog& dialog) = 0;
    virtual void commit(CTarvRtkDialog& dialog) = 0;
    virtual void destroyItems(CTarvRtkDialog& dialog) = 0;
    virtual bool hasFollowingPanels() { return false; }
    virtual bool keepInHistory() { return true; }
};

// One position among a container's panels.
class IPanelIterator {
public:
    virtual ~IPanelIterator() = default;
    virtual IPanelIterator* Clone() const = 0;
    virtual IRtkPluginPanel*& Get() = 0;
    // Same iterator class and same element.
    virtual bool Equals(const IPanelIterator& other) const = 0;
    virtual void Advance() = 0;
};

// A value handle on an iterator.
class CPanelIterator {
public:
    explicit CPanelIterator(IPanelIterator* it) : it_(it) {}
    CPanelIterator(const CPanelIterator& o) : it_(o.it_->Clone()) {}
    CPanelIterator& operator=(const CPanelIterator& o) {
        if (this != &o) it_.reset(o.it_->Clone());
        return *this;
    }
    IRtkPluginPanel*& operator*() const { return it_->Get(); }
    CPanelIterator& operator++() {
        it_->Advance();
        return *this;
    }
    bool operator==(const CPanelIterator& o) const { return it_->Equals(*o.it_); }
    IPanelIterator& Impl() const { return *it_; }

private:
    std::unique_ptr<IPanelIterator> it_;
};

class IRtkPluginPanelContainer {
public:
    virtual ~IRtkPluginPanelContainer() = default;
    virtual CPanelIterator begin() = 0;
    virtual CPanelIterator end() = 0;
    virtual CPanelIterator insert(const CPanelIterator& position, IRtkPluginPanel* panel) = 0;
    virtual void erase(const CPanelIterator& position) = 0;
    virtual int32_t getPanelHeight() = 0;
    virtual int32_t getPanelWidth() = 0;
    // 1 when the user finished, 2 when cancelled.
    virtual int32_t run(TarvUiWindow parent) = 0;
};

// Inserts a panel at the container's end.
CPanelIterator AppendPanel(IRtkPluginPanelContainer& container, IRtkPluginPanel* panel);

// The empty view of the panel area, item 'wzPN', of a width and height.
std::string PanelAreaText(int32_t width, int32_t height, const char* indent = "");

// Builds the panel's items inside the frame's panel area 'wzPN' (replacing the previous
// panel's 'root'), then lets the panel bind them.  The frame must run as a converted dialog.
void ShowPanelInFrame(CTarvRtkDialog& frame, IRtkPluginPanel& panel, int32_t width, int32_t height);
// The size of the panel's item 'root' as its description lays it out.
void MeasurePanel(IRtkPluginPanel& panel, int32_t& width, int32_t& height);

// A panel alone in an OK/Cancel dialog.  Owns the panel.
class CRtkSinglePanelDlg : public IRtkPluginPanelContainer, public CTarvRtkDialog {
public:
    CRtkSinglePanelDlg(TarvText title, int32_t height, int32_t width, IRtkPluginPanel* panel);
    ~CRtkSinglePanelDlg() override;

    CPanelIterator begin() override;
    CPanelIterator end() override;
    CPanelIterator insert(const CPanelIterator& position, IRtkPluginPanel* panel) override;
    void erase(const CPanelIterator&) override {}
    int32_t getPanelHeight() override { return height_; }
    int32_t getPanelWidth() override { return width_; }
    int32_t run(TarvUiWindow parent) override;

    void CreateItems() override;
    bool Validate() override;
    void Commit() override;
    void DestroyItems() override;

    // The frame's description.
    std::string LayoutText() const;

private:
    TarvText title_;
    IRtkPluginPanel* panel_;
    int32_t height_;
    int32_t width_;
};
