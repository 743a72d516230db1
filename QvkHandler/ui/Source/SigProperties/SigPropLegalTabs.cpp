// The Legal notice tab (what the signature covers, the certificate's legal page and the
// document's own legal information) and the Errors tab (the last validation's error text,
// present only when there is one).
#include "SigPropTabs.h"
#include "CaughtFailure.h"
#include "SigPropViewer.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "RtkUtils.h"

#include <iterator>
#include <TarvSigProperties.h>

namespace {
// Fills two panes from what the dialog already holds: the wording of the legal notice follows
// fieldInDocument and data, and the error text comes straight out of results. Bind ties the two
// legal buttons to members that open a certificate view or call the signature plug-in. Neither tab
// stores anything of its own here, so filling a pane again follows the dialog's values at that
// moment.
constexpr int32_t kNotice = TarvFourCC("s6Di"), kLegalButton = TarvFourCC("b6Lg"),
                  kInfoButton = TarvFourCC("b6In"), kErrorText = TarvFourCC("e7Er");
}

CLegalTab::CLegalTab(SigPropDialogImpl* dialog, int32_t titleID)
    : CSigPropTab(dialog, titleID, kLegalPane, 0) {}

void CLegalTab::AddItemIDs(std::vector<int32_t>& ids) {
    for (int32_t id : {kNotice, kLegalButton, kInfoButton})
        ids.push_back(id);
}

void CLegalTab::Bind() {
    BindButton<&CLegalTab::OnShowLegalNotice>(kLegalButton);
    BindButton<&CLegalTab::OnShowDocumentInfo>(kInfoButton);
}

// With a field in the document the notice says "Document" and gains a second paragraph. Otherwise
// it says "Data", and the second paragraph appears only when data is set.
CHxText CLegalTab::GetLegalText() {
    CHxText t = SigPropStr("IDS_TABBEDSIGPROP_LEGAL_COMMOM");
    t.ReplaceToken("%sDATA%", SigPropStr(dialog_->fieldInDocument ? "IDS_Document" : "IDS_Data"));
    const char* more = dialog_->fieldInDocument ? "IDS_TABBEDSIGPROP_LEGAL_DOCUMENT"
                       : dialog_->data          ? "IDS_TABBEDSIGPROP_LEGAL_DATA"
                                                : nullptr;
    if (more) {
        t.Append("\r\r");
        t.Append(SigPropStr(more).Text());
    }
    return t;
}

void CLegalTab::FillItems() {
    SetFit(kNotice, GetLegalText());
    if (!dialog_->fieldInDocument) Hide(kInfoButton);
}

void CLegalTab::OnShowLegalNotice() {
    const uint32_t option = dialog_->certification ? 98 : 96;
    // A session wins, and the return keeps the stored certificate from opening as a second view.
    // Without a session the certificate under key "0" is shown; with neither, the button does
    // nothing.
    if (dialog_->session) {
        SigPropShowSessionChain(*dialog_->session, 0x20, option);
        return;
    }
    if (!dialog_->certificates.IsEmpty() && dialog_->certificates.HasKey("0"))
        SigPropShowCertificate(dialog_->certificates.GetBinary("0"), dialog_->certificates.Cab(),
                               0x20, option);
}

void CLegalTab::OnShowDocumentInfo() {
    // The catch ends a failure here, so Guarded, which runs this member for the button, has
    // nothing left to report.
    try {
        HX_HOST_CALL("CLegalTab", HostEntry<TarvSigProperties::ShowLegalInfoProc>(
                                      gTelvorPrivHFT, TarvSigProperties::kShowLegalInfo)(
                                      dialog_->document));
    } catch (...) {
        // What the signature plug-in shows is its own; a failure of it changes nothing here.
        LogCaughtFailure("CLegalTab", __LINE__, "showing the document's legal information");
    }
}

CErrorTab::CErrorTab(SigPropDialogImpl* dialog, int32_t titleID)
    : CSigPropTab(dialog, titleID, kErrorPane, 0) {}

void CErrorTab::AddItemIDs(std::vector<int32_t>& ids) {
    ids.push_back(kErrorText);
}

CHxText CErrorTab::GetErrorText() {
    if (!dialog_->results.IsEmpty() && dialog_->results.HasKey("ErrorText"))
        return CHxText(dialog_->results.GetTextRef("ErrorText"));
    CHxText empty;
    empty.EnsureText();
    return empty;
}

void CErrorTab::FillItems() {
    SetText(kErrorText, GetErrorText());
}
