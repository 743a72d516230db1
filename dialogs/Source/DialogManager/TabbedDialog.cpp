#include "TabbedDialog.h"

#include "CHxText.h"
#include "CResContext.h"
#include "DialogSuiteCalls.h"
#include "HostAccess.h"
#include "NukUtils.h"
#include "RtkUtils.h"

#include <TarvResourceHFT.h>

#include <cstring>
#include <string>

namespace {

constexpr int32_t kTabs = TarvFourCC("Tabs");
constexpr const char* kDialogName = "rtkMultiPanelDlg";

std::u16string Widen(const char* s) {
    std::u16string out;
    for (const char* p = s; *p; ++p)
        out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return out;
}

// A page is one group of items under its tab: shown or hidden whole through the second toolkit.
void ShowTabPage(TarvNukTab tab, bool show) {
    if (TarvNukItem item = NukTabItem(tab)) NukItemCall19(CNukItem(item), show);
}

} // namespace

// --- CTabPanelHandler -----------------------------------------------------------------------

CTabPanelHandler::CTabPanelHandler(int32_t titleID, int32_t pageResourceID)
    : pageResourceID_(pageResourceID) {
    EnsureToolkitSuites();
    if (titleID > 0) {
        CHxText t(static_cast<uint16_t>(titleID));
        int32_t n = 0;
        const char* bytes = t.Text() ? t.GetBytesRef(&n, TextEncoding::PDFText) : nullptr;
        if (bytes && n > 0) {
            size_t len = std::min<size_t>(static_cast<size_t>(n), sizeof title_ - 1);
            std::memcpy(title_, bytes, len);
            title_[len] = 0;
        }
    }
}

void CTabPanelHandler::Build(CTabbedDialog& owner, bool) {
    owner_ = &owner;
    StRtkResourceContext context;
    NukLoadInto(owner.Dialog(), NukTabItem(tab_), "", pageResourceID_);
    NukRelayout(owner.Dialog());
    ownerWindow_ = owner.HostWindow();
    Ready();
}

void CTabPanelHandler::Show(bool show) {
    ShowTabPage(tab_, show);
}

void CTabPanelHandler::SetSize(int32_t height, int32_t width) {
    TarvNukItem item = NukTabItem(tab_);
    TarvRtkRect r = NukRect(item, 0);
    r.bottom = static_cast<int16_t>(r.top + height);
    r.right = static_cast<int16_t>(r.left + width);
    NukSetRect(item, 0, r);
}

// --- CTabbedDialog --------------------------------------------------------------------------

bool CTabbedDialog::Run(int32_t resourceID, CTabPanelHandler** pages, uint32_t count,
                        int32_t style) {
    pages_ = pages;
    count_ = count;
    int32_t result = 0;
    {
        StRtkResourceContext context;
        result = RunModal(false, DialogPluginRef(), nullptr, kDialogName, resourceID, style, 0);
    }
    pages_ = nullptr;
    count_ = 0;
    return result == 1;
}

TarvNukItem CTabbedDialog::TabsItem() const {
    return NukItemOfRtk(ItemByID(kTabs));
}

void CTabbedDialog::CreateItems() {
    TarvNukItem tabs = TabsItem();
    group_ = NukTabGroupOf(tabs);
    reg_ = NukAddHandler(tabs, kTarvNukEventTabChanged, &TabChanged, this);
    TarvRtkRect f = NukRect(tabs, 1);
    width_ = f.right - f.left;
    height_ = f.bottom - f.top;
    built_.assign(count_, 0);
    for (uint32_t i = 0; i < count_; ++i) {
        TarvNukTab tab = NukNewTab(group_);
        pages_[i]->SetTab(tab);
        NukSetTitle(NukTabItem(tab), Widen(pages_[i]->Title()));
        ShowTabPage(tab, true);
    }
    if (count_ > 0) SelectPage(InitialPage());
}

void CTabbedDialog::SelectTab(uint32_t index) {
    if (group_ && index < count_)
        SuiteEntry<TarvNukTabGroupSuite::SelectProc>(
            GetNukTabGroupSuite(), TarvNukTabGroupSuite::kSelect)(group_, pages_[index]->Tab(), 0);
}

void CTabbedDialog::SelectPage(uint32_t i) {
    if (i >= count_) return;
    if (inPlace_) {
        TarvRtkRect f = NukRect(TabsItem(), 1);
        width_ = f.right - f.left;
        height_ = f.bottom - f.top;
    }
    if (!built_[i]) {
        pages_[i]->Build(*this, inPlace_);
        built_[i] = 1;
    } else if (inPlace_) {
        NukRelayout(Dialog());
    }
    RelayoutPages();
    pages_[i]->Show(true);
    pages_[i]->Shown();
    SelectTab(i);
    SuiteEntry<TarvRtkDialogSuite::PanelChangedProc>(GetRtkDialogSuite(),
                                                     TarvRtkDialogSuite::kPanelChanged)(Dialog());
    current_ = i;
}

void CTabbedDialog::LeavePage(uint32_t index) {
    if (index >= count_) return;
    pages_[index]->Hide();
    pages_[index]->Activate(false);
}

void CTabbedDialog::RelayoutPages() {
    if (count_ == 0 || !inPlace_) return;
    TarvRtkRect f = NukRect(TabsItem(), 1);
    int32_t dh = (f.bottom - f.top) - height_, dw = (f.right - f.left) - width_;
    if (dh || dw)
        for (uint32_t i = 0; i < count_; ++i) {
            TarvNukItem item = NukTabItem(pages_[i]->Tab());
            TarvRtkRect r = NukRect(item, 0);
            r.bottom = static_cast<int16_t>(r.bottom + dh);
            r.right = static_cast<int16_t>(r.right + dw);
            NukSetRect(item, 0, r);
        }
    width_ = f.right - f.left;
    height_ = f.bottom - f.top;
}

void CTabbedDialog::TabChanged(TarvNukEvent event) {
    static_cast<CTabbedDialog*>(NukEventData(event, false))->OnTabChanged();
}

void CTabbedDialog::OnTabChanged() {
    if (count_ == 0) return;
    if (!pages_[current_]->Validate()) {
        SelectTab(current_);
        return;
    }
    TarvNukTab selected = nullptr;
    if (SuiteEntry<TarvNukTabGroupSuite::GetSelectedProc>(
            GetNukTabGroupSuite(), TarvNukTabGroupSuite::kGetSelected)(group_, &selected) != 0)
        return;
    for (uint32_t i = 0; i < count_; ++i) {
        if (pages_[i]->Tab() != selected) continue;
        pages_[current_]->Activate(false);
        pages_[i]->Activate(true);
        SelectPage(i);
        return;
    }
}

bool CTabbedDialog::OK() {
    if (count_ > 0 && !pages_[current_]->Validate()) return false;
    for (uint32_t i = 0; i < count_; ++i)
        if (built_[i]) pages_[i]->Commit();
    return true;
}

void CTabbedDialog::Notify(TarvRtkNotifier notifier) {
    CTarvRtkDialog::Notify(notifier);
    if (count_ == 0) return;
    if (RtkNotifierIs(notifier, TarvNotifierType::kBoundsChanged)) RelayoutPages();
    pages_[current_]->Notify(notifier);
}

void CTabbedDialog::DestroyItems() {
    for (uint32_t i = 0; i < count_ && i < built_.size(); ++i) {
        if (!built_[i]) continue;
        pages_[i]->Hide();
        pages_[i]->Destroyed();
    }
    NukRemoveHandler(TabsItem(), reg_);
    reg_ = 0;
    built_.clear();
    count_ = 0;
}
