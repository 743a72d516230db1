/*
 * Carries the part of a tab that does not depend on its kind: its start, its end, and access to
 * its items by ID. Ready and Destroyed catch whatever the tab's own Bind, FillItems or Unbind
 * throws and pass it to ReportFailure, so a failing tab does not take the caller down. The setters
 * look the item up on each call and do nothing when it is absent.
 */
#include "SigPropDialog.h"

#include "CaughtFailure.h"
#include "ErrorReport.h"
#include "RtkUtils.h"

#include <iterator>
#include <RizOreDialogs/DialogSuiteCalls.h>

namespace {
constexpr const char* kSource = "QvkHandlerSigPropDlg";
}

SigPropTabBase::SigPropTabBase(SigPropDialogImpl* dialog, int32_t titleID, int32_t pane,
                               size_t icons)
    : CTabPanelHandler(titleID, pane), dialog_(dialog), icons_(icons) {}

void SigPropTabBase::ReportFailure(int32_t line) {
    try {
        CQvkError::Report(line, kSource);
    } catch (...) {
        // Reporting can fail as well. Logging here keeps that second exception from leaving the
        // handler that called.
        LogCaughtFailure(kSource, __LINE__, "reporting an error");
    }
}

void SigPropTabBase::Ready() {
    try {
        // If binding throws, the items are not filled.
        Bind();
        FillItems();
    } catch (...) {
        ReportFailure(__LINE__);
    }
}

void SigPropTabBase::Destroyed() {
    try {
        Unbind();
        for (auto& icon : icons_)
            icon.reset();
    } catch (...) {
        ReportFailure(__LINE__);
    }
}

TarvRtkItem SigPropTabBase::Item(int32_t id) const {
    return RtkItemByID(dialog_->Dialog(), id);
}

void SigPropTabBase::Hide(int32_t id) const {
    TarvRtkItem item = Item(id);
    if (item) RtkItemSuite_Entry33(&item);
}

void SigPropTabBase::Enable(int32_t id, bool enable) const {
    TarvRtkItem item = Item(id);
    if (item) RtkItemSuite_Entry35(&item, enable);
}

void SigPropTabBase::SetText(int32_t id, const CHxText& text) const {
    TarvRtkItem item = Item(id);
    if (item && text.Text()) SetRtkItemText(item, text.Text());
}

void SigPropTabBase::SetFit(int32_t id, const CHxText& text) {
    if (text.Text()) dialog_->SetItemTextAndFit(this, id, text);
}

void SigPropTabBase::SetIcon(size_t slot, int32_t id, const char* name) {
    TarvRtkItem item = Item(id);
    if (!item || !name || slot >= icons_.size()) return;
    // The drawer gets its image before it enters the slot, so a failure here leaves the slot's
    // earlier drawer in place.
    auto drawer = std::make_unique<CRtkIconDrawer>(item);
    drawer->SetBundleImage(name, true);
    icons_[slot] = std::move(drawer);
}
