// The viewer's Policy tab: the certificate-policy restriction the user keeps with a trusted
// root in the trusted identities, shown read-only.
#include "CertViewerImpl.h"

#include "QvkHandler/CertTexts.h"
#include "QvkHandler/ViewerTrustedIdentities.h"

#include "DialogTexts.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "StringTable.h"

namespace {

// Looks up the selected certificate in the trusted identities and writes the entry's policy OIDs
// and policy name into items it disables. It registers no event handlers, so nothing flows back
// into the identities. update works only once Ready has run and a link and chain are selected;
// without a suitable entry it writes empty text, which also removes what the previous selection
// showed.
class CCertPolicyTab : public CTabPanelHandler, public CCertTabIFace {
public:
    explicit CCertPolicyTab(CCertViewerImpl& viewer)
        : CTabPanelHandler(StringTableNumber("IDS_CV_CERT_POLICY_TAB"), 20113), viewer_(viewer) {}
    void Ready() override {
        initialised_ = true;
        update();
    }
    void Destroyed() override {}
    void collectItemIds(std::vector<int32_t>& list) override {
        for (const char* id : {"s6Nt", "e6Pl", "c6PC", "s6P1", "e6UF", "s6UF"})
            list.push_back(CertViewer_ItemId(id));
    }
    void update() override {
        if (!initialised_ || !viewer_.selectedLink() || !viewer_.selectedChain()) return;
        // Stays empty when there are no trusted identities or the certificate isn't among them,
        // and is emptied below when the trust value lacks bit 0x20.
        std::optional<IViewerTrustedIdentities::Entry> entry;
        if (IViewerTrustedIdentities* book = ViewerTrustedIdentities())
            entry = book->FindCertificate(viewer_.selectedLink()->GetCertificate());
        // Only a trust anchor of the identities carries a restriction.
        if (entry && !(entry->trust & 0x20)) entry.reset();
        CHxText note = qvkui::Utf8Text(CertViewer_String("IDS_CV_CERT_POLICY_VIEWABLE") +
                                       CertViewer_String("IDS_CV_CERT_POLICY_NOT_EDITABLE"));
        SetRtkItemTextAndFit(Item("s6Nt"), note.Text(), viewer_.collectOtherItemIds(this), true, false);
        std::string policies;
        // Both branches give a temporary vector, which the loop keeps alive while it runs. Empty
        // OIDs are skipped: "1.2.3", "" and "1.2.4" become "1.2.3, 1.2.4".
        for (const std::string& oid : entry ? entry->policyOIDs : std::vector<std::string>())
            if (!oid.empty()) policies += (policies.empty() ? "" : ", ") + oid;
        qvkui::SetItemUtf8(Item("e6Pl"), policies);
        qvkui::SetItemUtf8(Item("e6UF"), entry ? entry->policyName : "");
        for (const char* id : {"e6Pl", "c6PC", "e6UF"})
            EnableRtkItem(Item(id), false);
    }

private:
    TarvRtkItem Item(const char* id) const { return RtkItemByID(Owner()->Dialog(), CertViewer_ItemId(id)); }

    CCertViewerImpl& viewer_;
    bool initialised_ = false;
};

} // namespace

// face stays valid only as long as the object owned by the returned pointer.
std::unique_ptr<CTabPanelHandler> NewCertPolicyTab(CCertViewerImpl& viewer, CCertTabIFace*& face) {
    auto tab = std::make_unique<CCertPolicyTab>(viewer);
    face = tab.get();
    return tab;
}
