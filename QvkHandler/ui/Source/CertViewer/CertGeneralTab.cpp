// The viewer's General tab: to whom and by whom the selected certificate was issued, its
// validity and usage, the attribute certificates of an end entity, and the export of the
// certificate through the FDF export wizard.
#include "CertViewerImpl.h"

#include "QvkHandler/CertTexts.h"
#include "CertExportClient.h"

#include <FDFExport/FDFExportWizard.h>

#include "DialogTexts.h"
#include "CHxCab.h"
#include "RtkLists.h"
#include "RtkRefs.h"
#include "RtkUtils.h"
#include "StringTable.h"

#include <HxCrypt/Certificates/CertParty.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/Exception.h>

namespace {

// Fills the dialog items with the selected certificate's names, validity and usage, and wraps its
// DER in an export client when the user exports. Ready registers the click and selection handlers
// and then sets a flag; update does nothing before that, or while no link or chain is selected.
// For a chain's end entity, update also lists the attribute certificates found in the graph's
// sub-graphs. A list entry carries the number of its sub-graph, and the view button counts through
// the sub-graphs again to find it. The export and view handlers catch their own failures and
// report them quietly.
constexpr int32_t Code(const char (&id)[5]) {
    return TarvFourCC(id);
}

std::string S(const char* name) {
    return CertViewer_String(name);
}

// A plain certificate of at most 1024 bits, which the oldest importers still read.
bool IsLegacyCompatibleCertificate(const HxCrypt::CCert& cert) {
    // A key that can't be read or measured counts as not compatible, so GetRequiredVersion then
    // gives the higher number instead of failing.
    try {
        return cert.getPublicKey().getKeySizeInBits() <= 1024;
    } catch (...) {
        return false;
    }
}

CHxText Str(const char* name) {
    return CHxText(S(name).c_str(), TextEncoding::Viewer8Bit);
}

// The export of one certificate: as a file, a bundle or inside an FDF data set.
class CertExportClient : public IFDFExportWizardClient {
public:
    // Keeps the DER as a member and parses it anew in the calls that need a certificate, so a
    // parse failure comes up in those calls and not here.
    CertExportClient(const HxUtil::CMemBlob& der, bool noSigning) : der_(der), noSigning_(noSigning) {}
    CHxText GetWizardTitle() override { return Str("IDS_FDFEXPORT_WIZARD_TITLE_CERT"); }
    bool CanSign() override { return !noSigning_; }
    // Callers have to ask this first: as there is no request, RequestOperation and GetRequestData
    // do nothing but throw.
    bool HasRequest() override { return false; }
    void RequestOperation() override { throw HxUtil::CErr("CCertViewer", __LINE__); }
    CHxCab GetRequestData() override { throw HxUtil::CErr("CCertViewer", __LINE__); }
    CHxText GetDataTypeNote() override { return Str("IDS_FDFExportOption_NoteContacts"); }
    // The true selects the subject, as it does for the names in CCertGeneralTab::update, where
    // false gives the issuer.
    CHxText GetContentsText() override {
        return CHxText(HxCrypt::getPartyDN(HxCrypt::CCert(der_), true).GetText());
    }
    CHxText GetFileBaseName() override { return Str("IDS_ExportCertFileName"); }
    CHxText GetSignReason() override { return Str("IDS_ExportSigReason_Contacts"); }
    CHxText GetMessageParagraph() override { return Str("IDS_ExportBodyContainsContacts"); }
    // A 1024-bit key gives 5; a 2048-bit key, or one whose size can't be read, gives 6. The
    // certificate is parsed outside the helper's try block, so DER that doesn't parse throws from
    // here.
    uint32_t GetRequiredVersion() override {
        return IsLegacyCompatibleCertificate(HxCrypt::CCert(der_)) ? 5 : 6;
    }
    CHxText GetPacketID() override { return CHxText(); }
    bool SupportsMode(int32_t) override { return true; }
    // One contact whose "Certs" holds the certificate under "0".
    void AddToFDF(CFDFEncoder& fdfData) override {
        CHxCab certs, contact;
        certs.PutBinary("0", der_);
        // certs has to be complete by now, since Handover passes its contents on to contact.
        contact.PutCab("Certs", certs.Handover());
        fdfData.AddImport(contact);
    }
    void AddCertificates(HxCrypt::CMSSignedData& signedData) override {
        signedData.addCertificate(HxCrypt::CCert(der_));
    }
    // Gives out the stored DER unchanged, without parsing it.
    void GetCertificateData(HxUtil::CMemBlob& buffer) override { buffer = der_; }

private:
    HxUtil::CMemBlob der_;
    bool noSigning_;
};

class CCertGeneralTab : public CTabPanelHandler, public CCertTabIFace {
public:
    explicit CCertGeneralTab(CCertViewerImpl& viewer)
        : CTabPanelHandler(StringTableNumber("IDS_CV_CERT_GENERAL_TAB"), 20109), viewer_(viewer) {}
    // Repeats the cleanup of Destroyed, so the handlers bound to this object and the icon drawers
    // also go if Destroyed was never called.
    ~CCertGeneralTab() override {
        icons_.clear();
        handlers_.Clear();
    }

    void Ready() override {
        // Without the export permission the button gets no handler and is disabled, so
        // onExportButton can't be reached from it.
        if (viewer_.options().allowExport)
            handlers_.Add(this, Dialog(), Code("b2Xp"), kTarvNukEventClick, &CCertGeneralTab::onExportButton);
        else
            EnableRtkItem(Item("b2Xp"), false);
        handlers_.Add(this, Dialog(), Code("b2AT"), kTarvNukEventClick, &CCertGeneralTab::onViewAttrCertButton);
        handlers_.Add(this, Dialog(), Code("l2AT"), kTarvNukEventChanged, &CCertGeneralTab::onAttrCertSelection);
        icons_.push_back(std::make_unique<CRtkIconDrawer>(Item("i2Sb")));
        icons_.back()->SetHostIcon("A_CertificateDigitID_Lg_N.png", true);
        // Has to be set before the call of update, which returns at once while it is false.
        initialised_ = true;
        update();
    }
    void Destroyed() override {
        // A failure while clearing ends here as a quiet report and doesn't reach the caller.
        try {
            handlers_.Clear();
            icons_.clear();
        } catch (...) {
            qvkui::ReportQuietly(3255, "CCertViewer");
        }
    }
    // Appends without clearing, so the item IDs of several tabs can be gathered in one list.
    void collectItemIds(std::vector<int32_t>& list) override {
        for (const char* id : {"i2Sb", "s2N1", "s2O1", "s2N2", "s2I2", "s2VB", "s2VE", "e2Us", "b2Xp",
                               "s2P1", "s2P2", "s2P3", "s2P4", "g2AT", "l2AT", "b2AT"})
            list.push_back(CertViewer_ItemId(id));
    }
    void update() override;

private:
    TarvRtkDialog Dialog() const { return Owner()->Dialog(); }
    TarvRtkItem Item(const char* id) const {
        return RtkItemByID(Dialog(), CertViewer_ItemId(id));
    }

    void Lines(const char* nameItem, const char* orgItem, const std::string& name,
               const std::string& org) {
        // Without a name the organisation moves up to the first line and the second is blanked, so
        // it doesn't appear twice. An empty name with "Example Org" shows "Example Org" and
        // nothing below; with both empty, the first line shows the text for unknown.
        const std::string shown = !name.empty() ? name : !org.empty() ? org : S("IDS_UNKNOWN");
        qvkui::SetItemUtf8(Item(nameItem), shown);
        qvkui::SetItemUtf8(Item(orgItem), name.empty() ? "" : org);
    }
    void onExportButton();
    void onAttrCertSelection() {
        EnableRtkItem(Item("b2AT"), GetSelectedRtkEntry(Item("l2AT")) != nullptr);
    }
    void onViewAttrCertButton();

    // Held by reference, so the viewer has to outlive the tab.
    CCertViewerImpl& viewer_;
    bool initialised_ = false;
    CNukEventHandlers<CCertGeneralTab> handlers_;
    std::vector<std::unique_ptr<CRtkIconDrawer>> icons_;
};

// Collects names, usage and dates before it writes to any item. If reading the certificate throws,
// the panel keeps the text it had.
void CCertGeneralTab::update() {
    if (!initialised_ || !viewer_.selectedLink() || !viewer_.selectedChain()) return;
    const std::string separator = S("IDS_KeyUsage_separator");
    std::string name, org, issuerName, issuerOrg, usage, extended;
    const CertHolder holder(*viewer_.selectedLink());
    const HxCrypt::IBaseCert& cert = holder.Cert();
    bool attributes = false;
    if (holder.IsAttributeCert()) {
        const HxCrypt::CAttrCert& ac = *holder.AttributeCert();
        // An attribute certificate shows its serial number in place of a holder's name. org stays
        // empty here, so Lines blanks the second line.
        name = CertViewer_SpacedHex(ac.getSerialNumber());
        issuerName = ToUtf8(ac.getIssuer().getAttributeText(HxCrypt::COID::fromDotted("2.5.4.3")));
        issuerOrg = ToUtf8(ac.getIssuer().getAttributeText(HxCrypt::COID::fromDotted("2.5.4.10")));
        // The usage item lists the attribute types as dotted OIDs here; the separator goes in from
        // the second one on.
        for (size_t i = 0; i < ac.attributeCount(); ++i)
            usage += (usage.empty() ? "" : separator) + ac.getAttributeType(i).toDotted();
    } else {
        name = ToUtf8(HxCrypt::getPartyPersonName(cert, true));
        org = ToUtf8(HxCrypt::getPartyOrgName(cert, true));
        issuerName = ToUtf8(HxCrypt::getPartyPersonName(cert, false));
        issuerOrg = ToUtf8(HxCrypt::getPartyOrgName(cert, false));
        auto endEntity = viewer_.selectedChain()->LinksReverseBegin();
        // True only if the selected link is the last of its chain, compared by content, and the
        // graph has sub-graphs. The end test has to come first, because an empty chain has no link
        // to dereference. With a CA certificate above the end entity selected, the result is false
        // and the group is hidden.
        attributes = !(endEntity == viewer_.selectedChain()->LinksReverseEnd()) &&
                     HxUtil::EqualMem(endEntity->GetCertificate(),
                                      viewer_.selectedLink()->GetCertificate()) &&
                     !(viewer_.graph().SubGraphsBegin() == viewer_.graph().SubGraphsEnd());
        usage = CertViewer_KeyUsageText(holder, separator);
        extended = CertViewer_ExtKeyUsageText(holder, separator);
    }
    const HxUtil::CTime from = cert.getNotBefore(), to = cert.getNotAfter();
    Lines("s2N1", "s2O1", name, org);
    Lines("s2N2", "s2I2", issuerName, issuerOrg);
    qvkui::SetItemUtf8(Item("s2VB"), CertViewer_DateText(&from));
    qvkui::SetItemUtf8(Item("s2VE"), CertViewer_DateText(&to));
    qvkui::SetItemUtf8(Item("e2Us"), usage.empty()      ? S("IDS_KeyUsage_none")
                                     : extended.empty() ? usage
                                                        : usage + separator + extended);
    // Done for every selection, so entries of the certificate selected before don't stay behind.
    ClearRtkListItem(Item("l2AT"));
    if (attributes) {
        // Counts sub-graphs, not list entries. The increment sits in the loop header, so a
        // sub-graph skipped by continue still uses up its number: if the second of three has no
        // chain, the entries get the user data 1 and 3.
        uintptr_t position = 0;
        for (auto graph = viewer_.graph().SubGraphsBegin(), end = viewer_.graph().SubGraphsEnd();
             !(graph == end); ++graph, ++position) {
            auto chain = graph->ChainsBegin();
            if (chain == graph->ChainsEnd()) continue;
            // The attribute certificate is the last link of the sub-graph's first chain.
            auto link = chain->LinksReverseBegin();
            if (link == chain->LinksReverseEnd()) continue;
            const std::string label = GetAttrCertLabel(HxCrypt::CAttrCert(link->GetCertificate()));
            CHxText text = qvkui::Utf8Text(label);
            TarvRtkEntry entry = AppendRtkListEntry(Item("l2AT"), text.Text(), true, 0);
            // Each entry opens its own graph, also when two have the same label.
            CRtkEntryRef(entry).SetUserData(reinterpret_cast<void*>(position + 1));
        }
    }
    // Called directly to bring the view button in line with the refilled list, without relying on
    // a selection event.
    onAttrCertSelection();
    ShowRtkItem(Item("g2AT"), attributes);
}

void CCertGeneralTab::onExportButton() {
    try {
        // The viewer's exportOption serves as noSigning: when it is true, CanSign answers false.
        // The client lives in this stack frame, so the wizard can use it only until the call
        // returns.
        CertExportClient client(viewer_.selectedLink()->GetCertificate(), viewer_.options().exportOption);
        RunFDFExportWizard(CUIContext(), client);
    } catch (...) {
        qvkui::ReportQuietly(__LINE__, "CCertViewer");
    }
}

void CCertGeneralTab::onViewAttrCertButton() {
    try {
        TarvRtkEntry entry = GetSelectedRtkEntry(Item("l2AT"));
        if (!entry) return;
        // update stored the position plus one, so 0 matches no sub-graph.
        const uintptr_t wanted = reinterpret_cast<uintptr_t>(CRtkEntryRef(entry).GetUserData());
        uintptr_t position = 0;
        // Repeats the count made in update. The numbers fit only as long as the sub-graphs and
        // their order are the same as when the list was filled.
        for (auto graph = viewer_.graph().SubGraphsBegin(), end = viewer_.graph().SubGraphsEnd();
             !(graph == end); ++graph, ++position) {
            if (position + 1 != wanted) continue;
            // These permissions are fixed and not taken from this viewer's options: checking and
            // exporting are on, trust editing is off.
            CertViewerOptions options;
            options.tabMask = 0xFFFFFFFFu;
            options.initialTab = 1;
            options.allowRevocationCheck = true;
            options.allowTrustEdit = false;
            options.allowExport = true;
            options.editableTrustFlags = 0x60;
            options.exportOption = false;
            // The end iterator names no particular chain of the sub-graph to show.
            CertViewer_ShowChain(viewer_.owner(), graph->ChainsEnd(), *graph, options);
            return;
        }
    } catch (...) {
        qvkui::ReportQuietly(__LINE__, "CCertViewer");
    }
}

} // namespace

// The way for other files to get the client, whose class is local to this one.
std::unique_ptr<IFDFExportWizardClient> NewCertExportClient(const HxUtil::CMemBlob& der,
                                                            bool noSigning) {
    return std::make_unique<CertExportClient>(der, noSigning);
}

// face points to the same object that the returned pointer owns, so it must not be used after that
// object is destroyed.
std::unique_ptr<CTabPanelHandler> NewCertGeneralTab(CCertViewerImpl& viewer, CCertTabIFace*& face) {
    auto tab = std::make_unique<CCertGeneralTab>(viewer);
    face = tab.get();
    return tab;
}
