// The viewer's Legal tab: the fixed disclaimer, the user notice of the selected certificate's
// valid policies, and the button that opens the policy's statement in the browser.
#include "CertViewerImpl.h"

#include "QvkHandler/CertTexts.h"
#include "QvkHandler/Workflows.h"

#include "CUtil.h"
#include "DialogTexts.h"
#include "HostAccess.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "StringTable.h"

#include <TarvViewLanguageHFT.h>

#include <algorithm>

namespace {

// Looks up the notice and the address for the selected certificate in update and keeps both in
// members, so the button's handler opens what was found for the current selection. Ready registers
// that handler, writes the disclaimer and calls update, which does nothing before Ready or without
// a selected link and chain. Before the browser is called, the address must pass a scheme check,
// and the host's language code is added if there is one.
std::string S(const char* name) {
    return CertViewer_String(name);
}

class CCertLegalTab : public CTabPanelHandler, public CCertTabIFace {
public:
    explicit CCertLegalTab(CCertViewerImpl& viewer)
        : CTabPanelHandler(StringTableNumber("IDS_CV_CERT_LEGAL_TAB"), 20114), viewer_(viewer) {}
    ~CCertLegalTab() override { handlers_.Clear(); }
    void Ready() override {
        handlers_.Add(this, Owner()->Dialog(), CertViewer_ItemId("b7PB"), kTarvNukEventClick, &CCertLegalTab::onPolicyButton);
        initialised_ = true;
        // The disclaimer doesn't depend on the certificate, so it is written once here and not in
        // update.
        Fit("s7LT", S("IDS_LegalCertDisclaimer"));
        update();
    }
    void Destroyed() override {
        try {
            handlers_.Clear();
        } catch (...) {
            qvkui::ReportQuietly(4642, "CCertViewer");
        }
    }
    void collectItemIds(std::vector<int32_t>& list) override {
        for (const char* id : {"c7LC", "s7LT", "c7CP", "s7UN", "s7UT", "b7PB"})
            list.push_back(CertViewer_ItemId(id));
    }
    void update() override {
        if (!initialised_ || !viewer_.selectedLink() || !viewer_.selectedChain()) return;
        // Both are emptied before the lookup, so a certificate without a notice or address can't
        // show those of the previous one.
        notice_.clear();
        address_.clear();
        CertViewer_FindPolicyNoticeAndUrl(viewer_.selectedChain(), viewer_.selectedLink(), notice_,
                                          address_);
        EnableRtkItem(Item("b7PB"), !address_.empty());
        Fit("s7UT", notice_.empty() ? S("IDS_NOT_AVAILABLE") : notice_);
    }

private:
    TarvRtkItem Item(const char* id) const { return RtkItemByID(Owner()->Dialog(), CertViewer_ItemId(id)); }
    void Fit(const char* id, const std::string& text) {
        CHxText t = qvkui::Utf8Text(text);
        SetRtkItemTextAndFit(Item(id), t.Text(), viewer_.collectOtherItemIds(this), true, false);
    }
    // Only web addresses open: the address comes from the certificate.
    static bool WebAddress(const std::string& address) {
        const CHxText text(address.c_str(), TextEncoding::PDFText);
        // An address with another scheme, such as file: or mailto:, matches none of the three and
        // is not opened.
        for (int32_t scheme : {CUtil::kHTTP, CUtil::kHTTPS, CUtil::kFTP})
            if (CUtil::HasURLScheme(text.Text(), scheme)) return true;
        return false;
    }
    void onPolicyButton() {
        // Tested before the address, so the user gets a message when web links aren't available at
        // all; an address that is refused below is dropped without one.
        if (!gWebLinkHFT.hft) {
            ShowNoteAlert(viewer_.owner() ? *viewer_.owner() : CUIContext(), "IDS_ErrNoWebLink");
            return;
        }
        try {
            if (address_.empty() || !WebAddress(address_)) return;
            char code[TarvViewLanguage::kLanguageCodeSize] = {};
            HostEntry<TarvViewLanguage::GetLanguageCodeProc>(gTarvViewHFT, TarvViewLanguage::kGetLanguageCode)(
                code);
            // Ends the string even if the host filled the whole buffer, since the code is appended
            // below as a C string.
            code[sizeof code - 1] = 0;
            // A copy, so address_ stays without the suffix and a second click doesn't append it
            // twice. With the code "DEU" the copy ends in "?lang=DEU"; with an empty code it stays
            // as it is.
            std::string url = address_;
            // Appended as it is, also behind a query.
            if (code[0]) url += std::string("?lang=") + code;
            QvkHandler::OpenURLInBrowser(viewer_.owner() ? *viewer_.owner() : CUIContext(), url);
        } catch (...) {
            qvkui::ReportQuietly(4694, "CCertViewer");
        }
    }

    CCertViewerImpl& viewer_;
    bool initialised_ = false;
    CNukEventHandlers<CCertLegalTab> handlers_;
    // Written by update and read by onPolicyButton, which checks again for an empty address.
    std::string address_, notice_;
};

} // namespace

// face and the returned pointer refer to one object, which the returned pointer owns.
std::unique_ptr<CTabPanelHandler> NewCertLegalTab(CCertViewerImpl& viewer, CCertTabIFace*& face) {
    auto tab = std::make_unique<CCertLegalTab>(viewer);
    face = tab.get();
    return tab;
}
