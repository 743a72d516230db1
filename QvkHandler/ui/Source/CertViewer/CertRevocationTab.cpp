// The viewer's Revocation tab: the status the last check recorded for the selected
// certificate, or why none was made; who signed the revocation information and for which
// period it holds; the problems met; the signer's certificate; and a fresh check.
#include "CertViewerImpl.h"

#include "QvkHandler/CertTexts.h"
#include "QvkHandler/EngineGlobal.h"

#include "DialogTexts.h"
#include "ErrorReport.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "StringTable.h"

#include <HxCrypt/Certificates/CertParty.h>
#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Services.h>
#include <HxPKI/Sessions.h>
#include <HxPKI/SPIUtils.h>

namespace {

namespace U = HxPKI::SPIUtils;

// Turns the revocation result stored with the selected link into a picture, a status line and a
// details text. update first looks for a reason why a certificate of unknown status was not
// checked; only without one does it show the recorded status, with further paragraphs if one of
// the two known checkers made it. The results live in the graph and not in the tab, so the
// handlers read them anew. A fresh check removes the old results from the graph, runs the checkers
// and calls update again.
std::string S(const char* name) {
    return CertViewer_String(name);
}

// The first paragraph by checker (OCSP, CRL), status and where the answer came from.
const char* FirstParagraph(int checker, int32_t status, bool carried) {
    // Indexed by checker, status and source without a range check, so the caller must pass checker
    // 0 or 1 and status 0 to 3. Checker 1, status 1 and carried true give the CRL_INVALID_SIG
    // text. For status 2 and 3 both columns hold the same text, as the source makes no difference
    // there.
    static const char* const kTexts[2][4][2] = {
        {{"IDS_CV_CERT_REV_DETAILS_1_OCSP_VALID_ONLINE", "IDS_CV_CERT_REV_DETAILS_1_OCSP_VALID_SIG"},
         {"IDS_CV_CERT_REV_DETAILS_1_OCSP_INVALID_ONLINE", "IDS_CV_CERT_REV_DETAILS_1_OCSP_INVALID_SIG"},
         {"IDS_CV_CERT_REV_DETAILS_1_OCSP_UNKNOWN", "IDS_CV_CERT_REV_DETAILS_1_OCSP_UNKNOWN"},
         {"IDS_CV_CERT_REV_DETAILS_1_OCSP_TROUBLE", "IDS_CV_CERT_REV_DETAILS_1_OCSP_TROUBLE"}},
        {{"IDS_CV_CERT_REV_DETAILS_1_CRL_VALID_ONLINE", "IDS_CV_CERT_REV_DETAILS_1_CRL_VALID_SIG"},
         {"IDS_CV_CERT_REV_DETAILS_1_CRL_INVALID_ONLINE", "IDS_CV_CERT_REV_DETAILS_1_CRL_INVALID_SIG"},
         {"IDS_CV_CERT_REV_DETAILS_1_CRL_UNKNOWN", "IDS_CV_CERT_REV_DETAILS_1_CRL_UNKNOWN"},
         {"IDS_CV_CERT_REV_DETAILS_1_CRL_TROUBLE", "IDS_CV_CERT_REV_DETAILS_1_CRL_TROUBLE"}},
    };
    return kTexts[checker][status][carried ? 1 : 0];
}

// Exempt from revocation checking (bit 0x2 of "InfoFlags"): the OCSP checker marks the chains
// of a no-check responder's graph, other checkers may mark the link.
bool ExemptFromChecking(HxPKI::IChainLink& link, HxPKI::ICertChain& chain) {
    // A mark on the link is enough; the chain's record is read only without it.
    if (U::GetRevInfoFlags(link) & 0x2) return true;
    const HxUtil::CCab& results = chain.GetResults();
    // Presence and type are tested before the value is read, here and for "InfoFlags", so a
    // missing entry or one of another type means not exempt.
    if (!results.KnownKey("RevStatus") || results.GetType("RevStatus") != HxUtil::CCab::kCab) return false;
    const HxUtil::CCab record = results.GetCab("RevStatus");
    return record.KnownKey("InfoFlags") && record.GetType("InfoFlags") == HxUtil::CCab::kInt &&
           (record.GetInt("InfoFlags") & 0x2);
}

class CCertRevocationTab : public CTabPanelHandler, public CCertTabIFace {
public:
    explicit CCertRevocationTab(CCertViewerImpl& viewer)
        : CTabPanelHandler(StringTableNumber("IDS_CV_CERT_REVOCATION_TAB"), 20112), viewer_(viewer) {}
    // Covers the case that Destroyed was never called, as the handlers are bound to this object.
    ~CCertRevocationTab() override {
        picture_.reset();
        handlers_.Clear();
    }
    void Ready() override {
        handlers_.Add(this, Dialog(), CertViewer_ItemId("b4Sh"), kTarvNukEventClick, &CCertRevocationTab::onShowSignerButton);
        handlers_.Add(this, Dialog(), CertViewer_ItemId("b4Rv"), kTarvNukEventClick, &CCertRevocationTab::onCheckNowButton);
        handlers_.Add(this, Dialog(), CertViewer_ItemId("b4Er"), kTarvNukEventClick, &CCertRevocationTab::onShowProblemsButton);
        initialised_ = true;
        update();
    }
    void Destroyed() override {
        try {
            handlers_.Clear();
            picture_.reset();
        } catch (...) {
            qvkui::ReportQuietly(4083, "CCertViewer");
        }
    }
    void collectItemIds(std::vector<int32_t>& list) override {
        for (const char* id : {"i4Rv", "s4Rv", "c4Dt", "e4Dt", "b4Sh", "b4Rv", "b4Er"})
            list.push_back(CertViewer_ItemId(id));
    }
    void update() override;

private:
    TarvRtkDialog Dialog() const { return Owner()->Dialog(); }
    TarvRtkItem Item(const char* id) const { return RtkItemByID(Dialog(), CertViewer_ItemId(id)); }
    void Picture(const char* name) {
        // The new drawer replaces the one held before, so the tab keeps a single picture.
        picture_ = std::make_unique<CRtkIconDrawer>(Item("i4Rv"));
        picture_->SetHostIcon(name, true);
    }
    void StatusLine(const std::string& text) {
        CHxText t = qvkui::Utf8Text(text);
        SetRtkItemTextAndFit(Item("s4Rv"), t.Text(), viewer_.collectOtherItemIds(this), true, false);
    }
    // The session whose signer is shown: the first with its flag off, else the first.
    HxPKI::IRevocationVerSession* SignerSession() const;
    void onShowSignerButton();
    void onCheckNowButton();
    void onShowProblemsButton();

    CCertViewerImpl& viewer_;
    bool initialised_ = false;
    CNukEventHandlers<CCertRevocationTab> handlers_;
    std::unique_ptr<CRtkIconDrawer> picture_;
};

// With an invalid session followed by a valid one, the second is returned; with only invalid ones,
// the first; with none, null. The link must be selected, as it is dereferenced untested. The
// pointer refers to a session of the link, so the callers fetch it when needed and don't store it.
HxPKI::IRevocationVerSession* CCertRevocationTab::SignerSession() const {
    HxPKI::IChainLink& link = *viewer_.selectedLink();
    HxPKI::IRevocationVerSession* first = nullptr;
    for (auto s = link.RevocationSessionsBegin(), end = link.RevocationSessionsEnd(); !(s == end); ++s) {
        if (!first) first = &*s;
        if (s->GetGraphStatus() == HxPKI::kStatusValid) return &*s;
    }
    return first;
}

void CCertRevocationTab::update() {
    if (!initialised_ || !viewer_.selectedLink() || !viewer_.selectedChain()) return;
    HxPKI::IChainLink& link = *viewer_.selectedLink();
    HxPKI::ICertChain& chain = *viewer_.selectedChain();
    // Texts and buttons are reset first, because the code below fills and enables only what
    // applies to the new selection.
    qvkui::SetItemUtf8(Item("s4Rv"), "");
    qvkui::SetItemUtf8(Item("e4Dt"), "");
    for (const char* id : {"b4Sh", "b4Rv", "b4Er"})
        EnableRtkItem(Item(id), false);

    // A status outside the table reads as trouble; every source but 1 as fetched.
    int32_t status = U::GetRevStatus(link);
    // Values such as -1 or 7 become 3. This also keeps the index into kStatus and the table of
    // FirstParagraph in range.
    if (status < 0 || status > 3) status = 3;
    const HxUtil::STLBasicString id = U::GetIFaceID(link);
    const std::string checkerId(id.data(), id.size());
    // Another checker's result gives -1: its status is still shown, but without details.
    const int checker = checkerId == "Orvane_OCSPRevChecker" ? 0 : checkerId == "Orvane_CRLRevChecker" ? 1 : -1;
    const bool carried = U::GetResultSource(link) == 1;

    // An index into kReasons; -1 means that the recorded status is shown instead.
    int reason = -1;
    // Only status 2, unknown, is explained by a reason; a valid, invalid or trouble status is
    // shown as recorded.
    if (status == 2) {
        const auto anchor = HxPKI::FindTrustedLink(chain);
        bool atOrAboveAnchor = false;
        // Without an anchor the loop must not run: it would go through the whole chain and find
        // the selected link in any case.
        if (!(anchor == chain.LinksEnd()))
            for (auto l = chain.LinksBegin(); !(l == chain.LinksEnd()); ++l) {
                // The links run from the top of the chain down to the end entity. The comparison
                // comes before the break, so the anchor itself counts: with root, CA and end
                // entity and the CA as anchor, the root and the CA set the flag and the end entity
                // doesn't.
                if (HxUtil::EqualMem(l->GetCertificate(), link.GetCertificate())) atOrAboveAnchor = true;
                if (l == anchor) break;
            }
        const CertHolder holder(link);
        // The first match wins, so the order matters. A trusted root with equal subject and issuer
        // gets reason 1 and not 2; the same root without trust gets 2 and not 4.
        if (ExemptFromChecking(link, chain))
            reason = 0;
        else if (atOrAboveAnchor)
            reason = 1;
        else if (!holder.IsAttributeCert() && holder.Cert().getSubject() == holder.Cert().getIssuer())
            reason = 2;
        else if (U::GetTroubleFlags(chain) != 0)
            reason = 3;
        else if (anchor == chain.LinksEnd())
            reason = 4;
    }
    if (reason >= 0) {
        // The order must follow the numbers assigned to reason above.
        static const std::pair<const char*, const char*> kReasons[] = {
            {"A_SecurityValid_Sm_N.png", "IDS_CV_CERT_REV_OCSPNOCHECK"},
            {"A_SecurityValid_Sm_N.png", "IDS_CV_CERT_REV_TRUSTANCHOR"},
            {"A_SecurityProblem_Sm_N.png", "IDS_CV_CERT_REV_SELFSIGNED"},
            {"A_SecurityProblem_Sm_N.png", "IDS_CV_CERT_REV_PATHINVALID"},
            {"A_SecurityProblem_Sm_N.png", "IDS_CV_CERT_REV_UNTRUSTED"},
        };
        Picture(kReasons[reason].first);
        StatusLine(S("IDS_CV_CERT_REV_NOTPERFORMED"));
        qvkui::SetItemUtf8(Item("e4Dt"), S(kReasons[reason].second));
    } else {
        // Ordered by status, 0 to 3.
        static const std::pair<const char*, const char*> kStatus[] = {
            {"A_SecurityValid_Sm_N.png", "IDS_CV_CERT_REV_VALID"},
            {"A_SecurityBad_Sm_N.png", "IDS_CV_CERT_REV_INVALID"},
            {"A_SecurityProblem_Sm_N.png", "IDS_CV_CERT_REV_UNKNOWN"},
            {"A_SecurityProblem_Sm_N.png", "IDS_CV_CERT_REV_TROUBLE"},
        };
        Picture(kStatus[status].first);
        StatusLine(S(kStatus[status].second));
        if (checker >= 0) {
            std::string details = S(FirstParagraph(checker, status, carried));
            // Without a session there is nothing to say about a signer: the second and third
            // paragraphs are left out and the signer button stays disabled.
            if (HxPKI::IRevocationVerSession* session = SignerSession()) {
                const std::optional<HxUtil::CTime> from = U::GetValidFrom(link), to = U::GetValidTo(link);
                const std::string date1 = from ? CertViewer_DateText(&*from) : "";
                const std::string date2 = to ? CertViewer_DateText(&*to) : "";
                // The end date picks the wording: without one, the text for a missing next update
                // is used.
                details += "\r\r" + S(checker == 0 ? (to ? "IDS_CV_CERT_REV_DETAILS_2_OCSP_GENERAL"
                                                         : "IDS_CV_CERT_REV_DETAILS_2_OCSP_NONEXTUPDATE")
                                                   : (to ? "IDS_CV_CERT_REV_DETAILS_2_CRL_GENERAL"
                                                         : "IDS_CV_CERT_REV_DETAILS_2_CRL_NONEXTUPDATE"));
                std::string signer;
                const HxUtil::CMemBlob der = session->GetSignerCert();
                // An empty blob is not parsed; signer then stays empty and its placeholder is
                // replaced by nothing.
                if (der.Size())
                    signer = "\"" +
                             qvkui::Utf8Of(CHxText(
                                 HxCrypt::getPartyCommonName(HxCrypt::CCert(der), true).GetText())) +
                             "\"";
                // The replacements run over the first two paragraphs, which are both in details by
                // now; the paragraphs added afterwards are left as they are.
                details = CertViewer_Replace(details, "%sSIGNER%", signer);
                details = CertViewer_Replace(details, "%sDATE1%", date1);
                details = CertViewer_Replace(details, "%sDATE2%", date2);
                details += "\r\r" + S(checker == 0 ? "IDS_CV_CERT_REV_DETAILS_3_OCSP" : "IDS_CV_CERT_REV_DETAILS_3_CRL");
                EnableRtkItem(Item("b4Sh"), true);
            }
            if (U::GetErrors(link).NumKeys() > 0) {
                details += "\r\r" + S("IDS_CV_CERT_REV_DETAILS_4_PROBLEMS");
                EnableRtkItem(Item("b4Er"), true);
            }
            qvkui::SetItemUtf8(Item("e4Dt"), details);
        }
    }
    // Stands after both branches, so a fresh check can be offered for every reason and status; the
    // viewer's option alone decides.
    EnableRtkItem(Item("b4Rv"), viewer_.options().allowRevocationCheck);
}

void CCertRevocationTab::onShowSignerButton() {
    try {
        if (!viewer_.selectedLink()) return;
        HxPKI::IRevocationVerSession* session = SignerSession();
        // update enables the button for any session, so one without a graph has to be caught here.
        if (!session || !session->GetGraph()) return;
        CertViewerOptions options;
        options.tabMask = 0xFFFFFFFFu;
        options.initialTab = 1;
        // Checking, trust editing and export follow this viewer's options, so the signer's window
        // offers none of the three that is off here.
        options.allowRevocationCheck = viewer_.options().allowRevocationCheck;
        options.allowTrustEdit = viewer_.options().allowTrustEdit;
        options.allowExport = viewer_.options().allowExport;
        options.editableTrustFlags = 0x60;
        options.exportOption = false;
        HxPKI::ICertGraph& graph = *session->GetGraph();
        CertViewer_ShowChain(viewer_.owner(), graph.ChainsEnd(), graph, options);
    } catch (...) {
        qvkui::ReportQuietly(__LINE__, "CCertViewer");
    }
}

// The revocation results of the graph's chains and links, and of its sub-graphs', go: the
// checkers pass over a link whose status is already decided.
void ForgetRevocationResults(HxPKI::ICertGraph& graph) {
    for (auto chain = graph.ChainsBegin(); !(chain == graph.ChainsEnd()); ++chain) {
        // The chain's record has to go as well as the links' own, because ExemptFromChecking also
        // reads it.
        chain->GetResults().Remove("RevStatus");
        for (auto link = chain->LinksBegin(); !(link == chain->LinksEnd()); ++link)
            link->GetResults().Remove("RevStatus");
    }
    // Recurses, so nested sub-graphs are reached at any depth. The graphs of the revocation
    // sessions are not visited.
    for (auto sub = graph.SubGraphsBegin(); !(sub == graph.SubGraphsEnd()); ++sub)
        ForgetRevocationResults(*sub);
}

void CCertRevocationTab::onCheckNowButton() {
    try {
        if (!viewer_.selectedLink() || !viewer_.selectedChain()) return;
        // Must come before the check, or links already decided would keep their old status. Both
        // calls work on the whole graph, not just on the selected link.
        ForgetRevocationResults(viewer_.graph());
        CertViewer_CheckRevocation(viewer_.graph(), HxUtil::CTime());
        // The check changes the graph and not the panel, so the items are filled again from the
        // new results.
        update();
    } catch (...) {
        qvkui::ReportQuietly(__LINE__, "CCertViewer");
    }
}

void CCertRevocationTab::onShowProblemsButton() {
    try {
        if (!viewer_.selectedLink()) return;
        const HxUtil::CCab errors = U::GetErrors(*viewer_.selectedLink());
        // Holds bare pointers to the errors inside the cab above, which stays in scope until the
        // dialog has returned.
        std::vector<const HxUtil::CErr*> list;
        // The errors are numbered from "0", and the first missing number ends the loop: with the
        // keys "0", "1" and "3", two are read.
        for (uint32_t i = 0;; ++i) {
            const std::string key = std::to_string(i);
            if (!errors.KnownKey(key.c_str())) break;
            HxUtil::ICustomCabEntry* entry = errors.GetCustom(key.c_str());
            // A null entry stays null through both casts and is skipped, as is an exception that
            // is not a CErr.
            auto* e = entry ? static_cast<HxUtil::ChainedException*>(entry->Get()) : nullptr;
            if (auto* err = dynamic_cast<const HxUtil::CErr*>(e)) list.push_back(err);
        }
        // If nothing usable was found, no empty dialog is opened.
        if (!list.empty()) ShowErrorListDialog(list, nullptr);
    } catch (...) {
        qvkui::ReportQuietly(__LINE__, "CCertViewer");
    }
}

} // namespace

// The returned pointer owns the tab; face is a second, non-owning way to the same object.
std::unique_ptr<CTabPanelHandler> NewCertRevocationTab(CCertViewerImpl& viewer, CCertTabIFace*& face) {
    auto tab = std::make_unique<CCertRevocationTab>(viewer);
    face = tab.get();
    return tab;
}
