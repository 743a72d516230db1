// The certificate viewer's dialog: the tree of chains, the status line, the note and the
// show-all box above the tabs, and what every tab is to the viewer.
#pragma once
#include "QvkHandler/CertViewer.h"

#include "IconDrawer.h"
#include "NukEventHandlers.h"
#include "TabbedDialog.h"

#include <HxPKI/CertGraph.h>

#include <memory>
#include <vector>

class CCertViewerImpl;

// What every tab is to the viewer: refilled at each selection, and its items, which stay in
// place when another tab's text grows.
class CCertTabIFace {
public:
    virtual void update() = 0;
    virtual void collectItemIds(std::vector<int32_t>& list) = 0;
    void setTabIndex(uint32_t index) { index_ = index; }
    uint32_t getTabIndex() const { return index_; }

protected:
    ~CCertTabIFace() = default;

private:
    uint32_t index_ = 0;
};

// One entry of the tree: the chain and the link it stands for, both the graph's.
struct ChainListEntry {
    HxPKI::ICertChain* chain;
    HxPKI::IChainLink* link;
    TarvRtkListEntry entry;
};

// The tree of chains on 'l1Ch'.
class CChainHierListBox {
public:
    CChainHierListBox(CCertViewerImpl& viewer, TarvRtkItem item);
    // Refills the tree; showAll and noTrustedPaths may be set when no chain qualifies.
    void fill(HxUtil::CIterator<HxPKI::ICertChain> designated, HxPKI::ICertGraph& graph,
              bool& showAll, bool& noTrustedPaths);
    // The record of the selected entry, or null (also while the tree is filled).
    const ChainListEntry* selected() const;
    bool ready() const { return ready_; }

private:
    // The deepest entry made, or -1.
    int32_t addChain(HxPKI::ICertChain& chain, int32_t position);
    void addAll(HxPKI::ICertGraph& graph, int32_t& select);
    int32_t addEntry(HxPKI::ICertChain& chain, HxPKI::IChainLink& link, TarvRtkHierList level,
                     int32_t position);

    CCertViewerImpl& viewer_;
    TarvRtkItem item_;
    std::vector<ChainListEntry> entries_;
    bool ready_ = true;
};

class CCertViewerImpl : public CTabbedDialog {
public:
    CCertViewerImpl(const CUIContext* owner, HxUtil::CIterator<HxPKI::ICertChain> designated,
                    HxPKI::ICertGraph& graph, const CertViewerOptions& options);
    ~CCertViewerImpl() override;

    // Runs the dialog; false when its tabs cannot be made.
    void RunViewer();

    uint32_t InitialPage() override;
    bool OK() override { return true; }
    void CreateItems() override;
    void DestroyItems() override;

    // What the tabs read.
    HxPKI::IChainLink* selectedLink() const { return selectedLink_; }
    HxPKI::ICertChain* selectedChain() const { return selectedChain_; }
    HxPKI::ICertGraph& graph() const { return graph_; }
    const CUIContext* owner() const { return owner_; }
    const CertViewerOptions& options() const { return options_; }
    // The items of the other tabs and the viewer's own, ending with 0.
    std::vector<int32_t> collectOtherItemIds(const CCertTabIFace* excluded) const;

    void onChainSelected();
    void onShowAllChains();

private:
    const CUIContext* owner_;
    HxUtil::CIterator<HxPKI::ICertChain> designated_;
    HxPKI::ICertGraph& graph_;
    CertViewerOptions options_;
    HxPKI::IChainLink* selectedLink_ = nullptr;
    HxPKI::ICertChain* selectedChain_ = nullptr;
    std::unique_ptr<CRtkIconDrawer> statusIcon_;
    TarvRtkItem statusItem_ = nullptr;
    std::vector<std::unique_ptr<CTabPanelHandler>> tabs_;
    std::vector<CCertTabIFace*> faces_;
    std::vector<uint32_t> tabBits_;
    std::unique_ptr<CChainHierListBox> chains_;
    CNukEventHandlers<CCertViewerImpl> handlers_;
    bool showAllChains_ = false;
    bool noTrustedPaths_ = false;
};

// Checks the revocation of the graph's chains as of the time with every provider of the
// handler; the results land in the graph.
void CertViewer_CheckRevocation(HxPKI::ICertGraph& graph, const HxUtil::CTime& time);

// The item ID of four characters, the first the highest byte.
inline int32_t CertViewer_ItemId(const char* id) {
    return static_cast<int32_t>((uint32_t(uint8_t(id[0])) << 24) | (uint32_t(uint8_t(id[1])) << 16) |
                                (uint32_t(uint8_t(id[2])) << 8) | uint32_t(uint8_t(id[3])));
}

// A UTF-8 text as UTF-16 units.
std::u16string CertViewer_Units(const std::string& utf8);

// The tabs the viewer makes (by mask bit).
std::unique_ptr<CTabPanelHandler> NewCertGeneralTab(CCertViewerImpl& viewer,
                                                    CCertTabIFace*& face);
std::unique_ptr<CTabPanelHandler> NewCertRevocationTab(CCertViewerImpl& viewer,
                                                       CCertTabIFace*& face);
std::unique_ptr<CTabPanelHandler> NewCertLegalTab(CCertViewerImpl& viewer, CCertTabIFace*& face);
std::unique_ptr<CTabPanelHandler> NewCertTrustTab(CCertViewerImpl& viewer, CCertTabIFace*& face);
std::unique_ptr<CTabPanelHandler> NewCertPolicyTab(CCertViewerImpl& viewer, CCertTabIFace*& face);
std::unique_ptr<CTabPanelHandler> NewCertDetailsTab(CCertViewerImpl& viewer,
                                                    CCertTabIFace*& face);

// Gives the crypto table's entry 20 (other plug-ins) this viewer.
void InstallPlugInCertificateViewer();
