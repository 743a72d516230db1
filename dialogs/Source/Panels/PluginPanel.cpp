#include "PluginPanel.h"

#include "CHxCab.h"
#include "HostAccess.h"
#include "NukItems.h"
#include "NukUtils.h"
#include "RtkUtils.h"
#include "TempResource.h"

#include <TarvDialogResources.h>
#include <TarvResourceHFT.h>
#include <TarvTextHFT.h>

namespace {

constexpr int32_t kPanelArea = TarvFourCC("wzPN");
constexpr int32_t kPanelRoot = TarvFourCC("root");

std::unique_ptr<CRtkTempResource> PanelResource(IRtkPluginPanel& panel, TarvCab params) {
    if (const char* text = panel.getLayoutText()) return CRtkTempResource::Create(text, params);
    return CRtkTempResource::CreateFromDialogResource(panel.getResourceID(), params);
}

class SinglePanelIterator : public IPanelIterator {
public:
    explicit SinglePanelIterator(IRtkPluginPanel* p) : panel_(p) {}
    IPanelIterator* Clone() const override { return new SinglePanelIterator(panel_); }
    IRtkPluginPanel*& Get() override { return panel_; }
    bool Equals(const IPanelIterator& o) const override {
        auto* other = dynamic_cast<const SinglePanelIterator*>(&o);
        return other && other->panel_ == panel_;
    }
    void Advance() override { panel_ = nullptr; }

private:
    IRtkPluginPanel* panel_;
};

} // namespace

CPanelIterator AppendPanel(IRtkPluginPanelContainer& container, IRtkPluginPanel* panel) {
    return container.insert(container.end(), panel);
}

std::string PanelAreaText(int32_t width, int32_t height, const char* indent) {
    std::string in(indent);
    return in + "view(item_id: 'wzPN', width: " + std::to_string(width) +
           ", height: " + std::to_string(height) + ")\n" + in + "{\n" + in + "}\n";
}

void ShowPanelInFrame(CTarvRtkDialog& frame, IRtkPluginPanel& panel, int32_t width,
                      int32_t height) {
    CHxCab params;
    params.PutInt("gPanelWidth", width);
    params.PutInt("gPanelHeight", height);
    auto res = PanelResource(panel, params.Cab());
    TarvRtkDialog d = frame.Dialog();
    // The previous panel's items go, its 'root' or whatever else it loaded into the area.
    if (TarvRtkItem old = RtkItemByID(d, kPanelRoot))
        SuiteEntry<TarvRtkItemSuite::DisposeProc>(GetRtkItemSuite(),
                                                  TarvRtkItemSuite::kDispose)(old);
    const TarvNukItem area = NukItemOfRtk(RtkItemByID(d, kPanelArea));
    if (area) {
        const CNukItem pane(area);
        for (int32_t i = pane.childCount(); i > 0; --i)
            if (TarvRtkItem item = SuiteEntry<TarvRtkConversionSuite::RtkItemOfProc>(
                    GetRtkNukConversionSuite(), TarvRtkConversionSuite::kRtkItemOf)(
                    pane.childAt(i - 1)))
                SuiteEntry<TarvRtkItemSuite::DisposeProc>(GetRtkItemSuite(),
                                                          TarvRtkItemSuite::kDispose)(item);
    }
    NukLoadInto(d, area, CRtkTempResource::TypeName(), res->ID());
    panel.createItems(frame);
}

void MeasurePanel(IRtkPluginPanel& panel, int32_t& width, int32_t& height) {
    width = height = 0;
    TarvRtkDialog d = nullptr;
    if (const char* text = panel.getLayoutText())
        d = CRtkTempResource::CreateDialogFromText(text, nullptr);
    else
        d = CRtkTempResource::CreateDialogFromDialogResource(panel.getResourceID(), nullptr);
    if (!d) return;
    TarvRtkRect r = GetRtkItemBounds(RtkItemByID(d, kPanelRoot));
    width = r.right - r.left;
    height = r.bottom - r.top;
    SuiteEntry<TarvRtkDialogSuite::DestroyProc>(GetRtkDialogSuite(),
                                                TarvRtkDialogSuite::kDestroy)(d);
}

// --- CRtkSinglePanelDlg ---------------------------------------------------------------------

CRtkSinglePanelDlg::CRtkSinglePanelDlg(TarvText title, int32_t height, int32_t width,
                                       IRtkPluginPanel* panel)
    : title_(title), panel_(panel), height_(height), width_(width) {
    if (panel_) panel_->setContainer(this);
}

CRtkSinglePanelDlg::~CRtkSinglePanelDlg() {
    delete panel_;
}

CPanelIterator CRtkSinglePanelDlg::begin() {
    return CPanelIterator(new SinglePanelIterator(panel_));
}
CPanelIterator CRtkSinglePanelDlg::end() {
    return CPanelIterator(new SinglePanelIterator(nullptr));
}
CPanelIterator CRtkSinglePanelDlg::insert(const CPanelIterator&, IRtkPluginPanel*) {
    return end();
}

std::string CRtkSinglePanelDlg::LayoutText() const {
    return "dialog()\n{\n    view(alignment: align_fill)\n    {\n" +
           PanelAreaText(width_, height_) + "        ok_cancel();    }\n}\n";
}

int32_t CRtkSinglePanelDlg::run(TarvUiWindow parent) {
    auto res = CRtkTempResource::Create(LayoutText().c_str(), nullptr);
    return RunModal(false, DialogPluginRef(), parent, CRtkTempResource::TypeName(), res->ID(), 0,
                    0);
}

void CRtkSinglePanelDlg::CreateItems() {
    if (!panel_) return;
    ShowPanelInFrame(*this, *panel_, width_, height_);
    SetRtkDialogText(Dialog(), title_);
}

bool CRtkSinglePanelDlg::Validate() {
    return panel_ && panel_->validate(*this);
}
void CRtkSinglePanelDlg::Commit() {
    if (panel_) panel_->commit(*this);
}
void CRtkSinglePanelDlg::DestroyItems() {
    if (panel_) panel_->destroyItems(*this);
}
