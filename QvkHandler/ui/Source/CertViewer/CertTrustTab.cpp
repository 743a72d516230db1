// The viewer's Trust tab: whether the selected certificate is trusted, where the trust comes
// from and for which purposes it holds, and the button that adds it to the trusted identities.
#include "CertViewerImpl.h"

#include "QvkHandler/CertTexts.h"
#include "QvkHandler/EngineGlobal.h"
#include "QvkHandler/ViewerTrustedIdentities.h"

#include "AlertRecord.h"
#include "CSubPluginPrefs.h"
#include "DialogTexts.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "StringTable.h"

#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/SPIUtils.h>

namespace {

// Works out where the trust of the viewer's selected certificate comes from and draws it as text
// lines and accept or reject icons. update() starts from the selected link and chain, finds the
// trusted link, classifies its source and leaves the result in trustKind_ and trustFlags_; the
// button handler later picks its warning and trust mask by that kind. The trusted identities are
// reached through one static pointer shared by all tabs, which may be null. The tab must be Ready
// before update() has any effect.
IViewerTrustedIdentities*& Identities() {
    static IViewerTrustedIdentities* identities = nullptr;
    return identities;
}

std::string S(const char* name) {
    return CertViewer_String(name);
}

// Whether the certificate is one of those trusted for this run only.
bool TrustedForTheRun(const HxUtil::IConstMem& der) {
    // The whole encodings are compared, so a reissued certificate with the same name or key does
    // not match.
    for (const HxUtil::CMemBlob& trusted : QvkHandler::RunTrustedCertificates(CQvkHandlerPrefs()))
        if (HxUtil::EqualMem(trusted, der)) return true;
    return false;
}

// Where the anchor's trust comes from: 4 trusted identities, 1 the user's own self-signed IDs,
// 6 a revocation checker, 5 the certificates trusted for this run, 7 anything else; 0 without
// trust.
uint32_t TrustSource(HxPKI::IChainLink& anchor) {
    if (HxPKI::SPIUtils::GetTrustFlags(anchor) == 0) return 0;
    // The order of the tests is a ranking: an anchor listed both by the trusted identities and as
    // a self-signed ID counts as 4. The run's certificates are consulted last, and only when no
    // known provider is named.
    const HxUtil::CCab sources = HxPKI::SPIUtils::GetTrustSources(anchor);
    if (CertViewer_ListCabinetContains(sources, "Nzb_DirectoryProvider")) return 4;
    if (CertViewer_ListCabinetContains(sources, "Orvane_SelfSignedCredDirectoryProvider")) return 1;
    if (CertViewer_ListCabinetContains(sources, "Orvane_OCSPRevChecker") ||
        CertViewer_ListCabinetContains(sources, "Orvane_CRLRevChecker"))
        return 6;
    return TrustedForTheRun(anchor.GetCertificate()) ? 5 : 7;
}

// The certificate may sign: no usage extensions at all, or a usage that allows it.
bool MaySign(const HxCrypt::CCert& cert) {
    const auto* usage = HxCrypt::getCertExtension<HxCrypt::CUsageBits>(cert);
    const auto* extended = HxCrypt::getCertExtension<HxCrypt::CExtendedKeyUsage>(cert);
    // Without either extension the certificate is unrestricted. Once one exists, a permitting
    // entry is needed: an extended usage for e-mail alone gives false.
    if (!usage && !extended) return true;
    // Bits 0, 1, 5 and 6 are digital signature, non-repudiation, certificate signing and CRL
    // signing. One of them is enough, whatever the extended usage says.
    if (usage && (usage->isSet(0) || usage->isSet(1) || usage->isSet(5) || usage->isSet(6))) return true;
    // The two purposes are OCSP signing and time stamping; either is enough even when the key
    // usage bits above are all unset.
    return extended && (extended->contains(HxCrypt::COID::fromDotted("1.3.6.1.5.5.7.3.9")) ||
                        extended->contains(HxCrypt::COID::fromDotted("1.3.6.1.5.5.7.3.8")));
}

// Holds the viewer by reference, so the viewer must outlive the tab. The dialog's items exist for
// it only between Ready() and Destroyed().
class CCertTrustTab : public CTabPanelHandler, public CCertTabIFace {
public:
    explicit CCertTrustTab(CCertViewerImpl& viewer)
        : CTabPanelHandler(StringTableNumber("IDS_CV_CERT_TRUST_TAB"), 20111), viewer_(viewer) {}
    // Repeats the release of Destroyed(), so a tab deleted without that call still lets go of its
    // handlers and icon drawers.
    ~CCertTrustTab() override {
        for (auto& icon : icons_)
            icon.reset();
        handlers_.Clear();
    }
    void Ready() override {
        handlers_.Add(this, Owner()->Dialog(), CertViewer_ItemId("b5Im"), kTarvNukEventClick,
                      &CCertTrustTab::onAddToTrustedButton);
        // Must be set before update(), which returns at once while it is false.
        initialised_ = true;
        update();
    }
    // Nothing may be thrown into the dialog's teardown, so a failure is only reported.
    void Destroyed() override {
        try {
            handlers_.Clear();
            for (auto& icon : icons_)
                icon.reset();
        } catch (...) {
            qvkui::ReportQuietly(3713, "CCertViewer");
        }
    }
    // Appends without clearing, which Fit relies on when it adds these items to the other tabs'
    // list. A new item of this tab has to be entered here as well.
    void collectItemIds(std::vector<int32_t>& list) override {
        for (const char* id : {"s5Nt", "c5TR", "s500", "i501", "s501", "i502", "s502", "i503", "s503",
                               "i504", "s504", "i506", "s506", "s505", "b5Im"})
            list.push_back(CertViewer_ItemId(id));
    }
    void update() override;

private:
    TarvRtkItem Item(const char* id) const { return RtkItemByID(Owner()->Dialog(), CertViewer_ItemId(id)); }
    // The list of items to keep in place ends with a 0. When the tab's own items must also stay,
    // the 0 is taken off, they are added and it is put back; with moveBelow they are left out of
    // the list.
    void Fit(const char* id, const std::string& text, bool moveBelow) {
        std::vector<int32_t> keep = viewer_.collectOtherItemIds(this);
        if (!moveBelow) {
            keep.pop_back();
            collectItemIds(keep);
            keep.push_back(0);
        }
        // The text object must live until the call below is done, since only its handle is passed
        // on.
        CHxText t = qvkui::Utf8Text(text);
        SetRtkItemTextAndFit(Item(id), t.Text(), keep, true, false);
    }
    void onAddToTrustedButton();

    CCertViewerImpl& viewer_;
    bool initialised_ = false;
    // trustFlags_ holds the bits tested by the icon rows. trustKind_ is 0 without trust, the
    // anchor's source when the selected certificate is itself the anchor, and 2 or 3 when trust is
    // inherited from another link.
    uint32_t trustFlags_ = 0, trustKind_ = 0;
    CNukEventHandlers<CCertTrustTab> handlers_;
    std::unique_ptr<CRtkIconDrawer> icons_[5];
};

void CCertTrustTab::update() {
    // Without a selection the tab keeps what it last showed.
    if (!initialised_ || !viewer_.selectedLink() || !viewer_.selectedChain()) return;
    HxPKI::IChainLink& link = *viewer_.selectedLink();
    HxPKI::ICertChain& chain = *viewer_.selectedChain();
    const CertHolder holder(link);
    // Cleared first, so attribute certificates, chains without an anchor and a missing identity
    // book all end as "no trust".
    trustKind_ = trustFlags_ = 0;
    IViewerTrustedIdentities* book = Identities();
    std::optional<IViewerTrustedIdentities::Entry> entry;
    if (!holder.IsAttributeCert()) {
        if (book) entry = book->FindCertificate(link.GetCertificate());
        const auto anchor = HxPKI::FindTrustedLink(chain);
        if (!(anchor == chain.LinksEnd()) && book) {
            // The selected certificate and its issuers, from the end entity's side.
            HxUtil::CCab cabinet;
            bool reached = false;
            uint32_t n = 0;
            for (auto l = chain.LinksReverseBegin(); !(l == chain.LinksReverseEnd()); ++l) {
                // Links are matched by address, so the selected link must be an object of this
                // very chain. With the issuing CA selected in a chain of root, CA and end entity,
                // the cabinet gets 0 for the CA and 1 for the root.
                if (&*l == &link) reached = true;
                if (reached) cabinet.PutBinary(std::to_string(n++).c_str(), l->GetCertificate());
            }
            const uint32_t source = TrustSource(*anchor);
            // The anchor itself shows its own source. Any other link inherits: 3 when its own
            // entry carries the 0x20 bit, else 2. The two show the same lines but lead to
            // different warnings and masks in the button handler.
            if (HxUtil::EqualMem(anchor->GetCertificate(), link.GetCertificate()))
                trustKind_ = source;
            else
                trustKind_ = entry && (entry->trust & 0x20) ? 3 : 2;
            // 0x60 touches none of the bits in the icon rows, so sources 6 and 7 show at most the
            // signing row as accepted.
            trustFlags_ = source == 1                   ? 0xFFFF
                          : source == 4                 ? book->GrantedTrust(link.GetCertificate(), cabinet)
                          : source == 5                 ? HxPKI::SPIUtils::GetTrustFlags(*anchor)
                          : source == 6 || source == 7  ? 0x60
                                                        : 0;
            // Only adds the bit: a certificate that may not sign keeps a signing bit granted
            // above.
            if (MaySign(*holder.PublicKeyCert())) trustFlags_ |= 0x0001;
        }
    }
    // Indexed by trustKind_; with eight rows, the & 7 below cannot run past the end.
    static const std::pair<const char*, const char*> kLines[8] = {
        {"IDS_CV_CERT_TRUST_NONE", ""},
        {"IDS_CV_CERT_TRUST_IMPLICIT_ISSELF", "IDS_CV_CERT_TRUST_IntroGen"},
        {"", "IDS_CV_CERT_TRUST_IntroGen"},
        {"", "IDS_CV_CERT_TRUST_IntroGen"},
        {"IDS_CV_CERT_TRUST_TARVIX_TRUSTED", "IDS_CV_CERT_TRUST_IntroDirect"},
        {"IDS_CV_CERT_TRUST_IntroTemp", "IDS_CV_CERT_TRUST_IntroGen"},
        {"IDS_CV_CERT_TRUST_REVCHECK", "IDS_CV_CERT_TRUST_IntroTemp"},
        {"", ""},
    };
    const auto text = [](const char* name) { return *name ? S(name) : std::string(); };
    const std::string line1 = text(kLines[trustKind_ & 7].first), line2 = text(kLines[trustKind_ & 7].second);
    std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
    const bool revCheckTrust = prefs->GetInt("HxPKI", "Verify:RevCheckTrust", 1) != 0;
    const std::string line3 = trustKind_ == 4 && !revCheckTrust ? S("IDS_CV_CERT_TRUST_NoRevWarn") : "";
    // Emptied before refitting, because s505 is filled only when there is a warning and would
    // otherwise keep the text of the previous selection.
    for (const char* id : {"s5Nt", "s500", "s501", "s502", "s503", "s504", "s506", "s505"})
        qvkui::SetItemUtf8(Item(id), "");
    Fit("s5Nt", line1, false);
    Fit("s500", line2, !line2.empty());
    static const struct {
        const char* icon;
        const char* item;
        uint32_t bits;
        const char* text;
    } kRows[5] = {
        {"i501", "s501", 0x0001, "IDS_CV_CERT_TRUST_TrustSign"},
        {"i502", "s502", 0x0002, "IDS_CV_CERT_TRUST_TrustCert"},
        {"i503", "s503", 0x0004, "IDS_CV_CERT_TRUST_TrustDyn"},
        {"i504", "s504", 0x0010, "IDS_CV_CERT_TRUST_TrustJS"},
        {"i506", "s506", 0x1F80, "IDS_CV_CERT_TRUST_TrustReducedSecurity"},
    };
    for (size_t i = 0; i < 5; ++i) {
        icons_[i] = std::make_unique<CRtkIconDrawer>(Item(kRows[i].icon));
        // One matching bit is enough, which matters for 0x1F80 with its six bits. Flags of 0x61
        // accept the first row and reject the other four.
        icons_[i]->SetHostIcon(trustFlags_ & kRows[i].bits ? "A_Accept_Sm_N.png" : "A_Reject_Sm_N.png", true);
        Fit(kRows[i].item, S(kRows[i].text), true);
    }
    if (!line3.empty()) Fit("s505", line3, true);
    ShowRtkItem(Item("s505"), !line3.empty());
    // A certificate whose entry already has the 0x20 bit cannot be added again. A missing identity
    // book leaves the button enabled; the click then explains the conflict.
    EnableRtkItem(Item("b5Im"), !holder.IsAttributeCert() && viewer_.options().allowTrustEdit &&
                                    !(entry && (entry->trust & 0x20)));
}

// Acts on the trustKind_ of the last update(). Kinds 1, 3 and 4 get only the general message and
// the full mask.
void CCertTrustTab::onAddToTrustedButton() {
    try {
        IViewerTrustedIdentities* book = Identities();
        if (!book) {
            QuickOKAlertFromID(nullptr, StringTableNumber("IDS_General_Other_Instance_Conflict"), nullptr, 0, 0);
            return;
        }
        std::string message = S("IDS_CV_CERT_TRUST_MUST_REFRESH") + "\r\r";
        uint32_t mask = 0xFFFF;
        if (trustKind_ == 0 || trustKind_ >= 5) {
            message += S("IDS_WarningTrustingDocumentCerts");
        } else if (trustKind_ == 2) {
            message += S("IDS_CV_CERT_TRUST_SIG_WILL_BREAK_INHERIT");
            // 0xFFBF clears 0x40. With editable flags of 96, which is 0x60, only 0x20 is passed on
            // for inherited trust.
            mask = 0xFFBF; // the second anchor bit is withheld
        }
        CAlertRecord alert;
        AlertInit(alert);
        AlertSetIcon(alert, 2);
        CHxText text = qvkui::Utf8Text(message);
        AlertSetMessage(alert, text.Text(), false);
        AlertUseButton(alert, 0);
        AlertUseButton(alert, 1);
        const int32_t answer = AlertShowAndRelease(alert, nullptr);
        // Any answer but the first button's leaves the trusted identities untouched.
        if (answer != 1) return;
        book->ImportContact(viewer_.selectedLink()->GetCertificate(),
                            mask & viewer_.options().editableTrustFlags);
    } catch (...) {
        qvkui::ReportQuietly(__LINE__, "CCertViewer");
    }
}

} // namespace

// Returns the previous pointer so that a caller can put it back. The object is not owned or
// deleted here and must stay alive while it is set; null withdraws it.
IViewerTrustedIdentities* SetViewerTrustedIdentities(IViewerTrustedIdentities* identities) {
    return std::exchange(Identities(), identities);
}

IViewerTrustedIdentities* ViewerTrustedIdentities() {
    return Identities();
}

std::unique_ptr<CTabPanelHandler> NewCertTrustTab(CCertViewerImpl& viewer, CCertTabIFace*& face) {
    auto tab = std::make_unique<CCertTrustTab>(viewer);
    // Points into the returned object and gives no ownership: it is valid only while the tab
    // lives.
    face = tab.get();
    return tab;
}
