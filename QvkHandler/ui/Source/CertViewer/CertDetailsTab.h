// The viewer's Details tab and its list of rows.
#pragma once
#include "CertViewerImpl.h"

#include "QvkHandler/CertTexts.h"

#include "NukListViews.h"

#include <map>
#include <string>
#include <vector>

// One row: kind 100 certificate field, 101 extension or attribute, 102 critical extension,
// 103 certificate data; the kind is also the number of the row's image.
struct DetailsRow {
    uint32_t kind = 100;
    std::string name, value, details;
};

// Every row of the link's certificate, in the list's order; a failure leaves the rows made so
// far in out.
void CertViewer_DetailRows(HxPKI::IChainLink& link, std::vector<DetailsRow>& out);

class CDetailsMCLV : public CNukMultiColumnListView {
public:
    explicit CDetailsMCLV(TarvRtkItem item);
    void clear();
    uint32_t AddRow(DetailsRow&& row);
    // An index without a row gives an empty text.
    const std::string& details(uint32_t index);

private:
    std::map<uint32_t, std::string> rows_; // each row's details
    uint32_t imageColumn_ = 0, nameColumn_ = 0, valueColumn_ = 0;
};

class CCertDetailsTab : public CTabPanelHandler, public CCertTabIFace {
public:
    explicit CCertDetailsTab(CCertViewerImpl& viewer);
    ~CCertDetailsTab() override;
    void Ready() override;
    void Destroyed() override;
    void collectItemIds(std::vector<int32_t>& list) override;
    void update() override;
    void onFieldSelected();
    static void FillFields(CDetailsMCLV& list, HxPKI::IChainLink& link);

private:
    CCertViewerImpl& viewer_;
    bool initialised_ = false;
    CNukEventHandlers<CCertDetailsTab> handlers_;
    std::unique_ptr<CDetailsMCLV> list_;
};
