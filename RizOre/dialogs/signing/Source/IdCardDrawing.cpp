// The identity card of the chosen digital ID in "idH1": the first page of its template (the
// one recorded for the certificate or its issuers, else "DefaultID.pdf"), else the text card.
#include "GetSigningParamsDlg.h"

#include "ErrorReport.h"
#include "HostFrame.h"
#include "ToolkitSuites.h"

#include <RizOreDialogs/DialogSuiteCalls.h>
#include <RizOreDialogs/DialogUtils.h>

namespace {

constexpr const char* kSource = "CGetSigningParams";

// The lookup without recorded templates: the certificate alone.
class PlainCardSource : public IIdCardSource {
public:
    std::string CardPath(const std::string&) override { return {}; }
    std::vector<IdCardCert> Chain(const IdCardCert& cert) override { return {cert}; }
};

std::string Utf8Of(const CHxText& text) {
    int32_t n = 0;
    char* bytes = text.Text() ? text.GetBytes(&n, 5, 2) : nullptr;
    std::string out = bytes ? std::string(bytes, static_cast<size_t>(n)) : std::string();
    if (bytes) HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(bytes);
    return out;
}

} // namespace

void IdCard::MakeDrawer() {
    hasDrawer = false;
    PlainCardSource source;
    FindIdCardFile(source, cardFile, IdCardCert{"", ""}, false);
    CHxText usage;
    BuildKeyUsageText(id.certificate, usage);
    text = IdCardTextOf(id.certificate.getEncoded(), Utf8Of(usage));
    hasDrawer = true;
}

void CGetSigningParamsDlg::CardDrawProc(TarvRtkItem item, TarvRtkDrawer drawer) {
    auto* dialog = static_cast<CGetSigningParamsDlg*>(SuiteEntry<TarvRtkItemSuite::GetUserDataProc>(
        GetRtkItemSuite(), TarvRtkItemSuite::kGetUserData)(item));
    if (dialog) dialog->DrawCard(item, drawer);
}

void CGetSigningParamsDlg::DrawCard(TarvRtkItem item, TarvRtkDrawer drawer) {
    try {
        const IdCard* card = SelectedCard();
        if (!card || !card->hasDrawer) return;
        TarvRtkRect r{0, 0, 0, 0};
        RtkItemSuite_Entry44(&item, &r);
        const int32_t bounds[4] = {r.left, r.top, r.right, r.bottom};
        DrawIdCard(card->cardFile, card->text, drawer, bounds);
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}
