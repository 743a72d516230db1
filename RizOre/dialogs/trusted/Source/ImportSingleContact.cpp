// The trust dialog of one certificate about to be, or already, a trusted identity: the
// certificate's summary, then the trust tab (root, approval, certified documents with dynamic
// content, scripts and privileged operations) and the policy tab of a trusted root.  It edits
// the import contact; its caller imports it.
#include "TrustedIdentities/TrustedIdentityDialogs.h"

#include "TrustedCommon.h"

#include "AlertRecord.h"
#include "CACertPredicates.h"
#include "CHxCab.h"
#include "CertPredicates.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "NukEventHandlers.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "StringTable.h"
#include "TabbedDialog.h"

#include <RizOreDialogs/CertViewing.h>
#include <RizOre/State/CRizOreGlobal.h>
#include <RizOreDialogs/DialogSuiteCalls.h>
#include <RizOreDialogs/DialogUtils.h>

#include <HxCrypt/Certificates/CertParty.h>
#include <HxPKI/CertGraph.h>
#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Context.h>
#include <HxPKI/Library.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/SPIUtils.h>
#include <HxPKI/Services.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

constexpr const char* kSource = "CRtkImportSingleContact";
constexpr int32_t kDialogResource = 20226, kTrustPanel = 20232, kPolicyPanel = 20231;
// The bits of a certificate's trust value that the boxes edit. kPrivileged covers six bits handled
// as one: its box shows ticked when at least one is set, ticking sets all six and unticking clears
// them. A trust of 0x60 is kIdentity with kRoot.
constexpr uint32_t kCertified = 0x02, kDynamic = 0x04, kScripts = 0x10, kIdentity = 0x20,
                   kRoot = 0x40, kPrivileged = 0x1F80;

// Gives null while the tab has no owner; Checked and Check accept that null, so a missing item
// reads as unticked and cannot be ticked.
TarvRtkItem ItemIn(const CTabPanelHandler& tab, const char* id) {
    return tab.Owner() ? RtkItemByID(tab.Owner()->Dialog(), trusted::ItemID(id)) : nullptr;
}
// The chooser lives in a function-local static, made on first use and shared by every dialog. It
// is empty until SetAttributeCertChooser fills it, so OnAttr tests it before calling.
AttributeCertChooser& AttrChooser() {
    static AttributeCertChooser chooser;
    return chooser;
}

bool Checked(TarvRtkItem item) {
    return item && RtkItemSuite_Entry93(&item);
}
void Check(TarvRtkItem item, bool on) {
    if (item) RtkItemSuite_Entry92(&item, on);
}

// Edits the policies and policy name of certificate 0. The item is read in Ready and written in
// Commit, so typing alone changes nothing in the contact.
class CRtkEditCertPolicyTabHandler : public CTabPanelHandler {
public:
    explicit CRtkEditCertPolicyTabHandler(CImportContact& item)
        : CTabPanelHandler(trusted::StringNumber("IDS_EDITTRUSTPOLICYCLUSTER"), kPolicyPanel),
          item_(item) {}

    void Ready() override {
        std::vector<HxUtil::CText> oids;
        PolicyList list(oids);
        item_.GetPolicies(0, list);
        std::string joined;
        // Two policies A and B are shown as "A, B"; Commit later splits the field's text back into
        // separate OIDs.
        for (const HxUtil::CText& oid : oids)
            joined += (joined.empty() ? "" : ", ") + ToUtf8(oid);
        if (!joined.empty()) trusted::SetItemText(ItemIn(*this, "Plcy"), joined);
        const CHxText name = item_.GetPolicyName(0);
        if (!ToUtf8(name).empty()) trusted::SetItemText(ItemIn(*this, "ufnm"), name);
        // The fields can be edited while the certificate is a trusted root. This sets the state
        // the tab opens with, from the item's trust; later changes come from the trust tab, which
        // calls Enable when its root box is clicked.
        Enable((static_cast<uint32_t>(item_.GetTrust(0)) & kRoot) != 0);
    }
    void Enable(bool on) {
        EnableRtkItem(ItemIn(*this, "Plcy"), on);
        EnableRtkItem(ItemIn(*this, "ufnm"), on);
    }
    void Commit() override {
        const CHxText text = trusted::ItemText(ItemIn(*this, "Plcy"));
        std::vector<HxUtil::CText> oids;
        int32_t at = 0;
        CHxText piece;
        // An empty field skips the loop and leaves oids empty, so clearing the text removes the
        // certificate's policies. An empty piece ends the reading, and whatever follows it is not
        // taken.
        while (!ToUtf8(text).empty() && text.NextToken(at, piece)) {
            const std::string oid = ToUtf8(piece);
            if (oid.empty()) break;
            oids.emplace_back(oid.c_str());
        }
        item_.SetPolicies(0, oids);
        item_.SetPolicyName(0, trusted::ItemText(ItemIn(*this, "ufnm")));
    }

private:
    CImportContact& item_;
};

// Works on trust_, a copy of certificate 0's trust: Ready loads it, the box handlers change it and
// Commit writes it back. The item keeps its old trust until Commit, so the policy tab's Ready
// reads the value from before the edits.
class CRtkEditCertTrustTabHandler : public CTabPanelHandler {
public:
    CRtkEditCertTrustTabHandler(CImportContact& item, CRtkEditCertPolicyTabHandler* policy)
        : CTabPanelHandler(trusted::StringNumber("IDS_EDITTRUSTCLUSTER"), kTrustPanel),
          item_(item), policy_(policy) {}

    void Ready() override {
        using Self = CRtkEditCertTrustTabHandler;
        // Each box's item ID is paired with the member that handles its click, so a new box needs
        // its row here as well as its state below and its enabling in UpdateEnabling.
        const std::pair<const char*, void (Self::*)()> boxes[] = {
            {"TrAn", &Self::OnRoot},      {"TrCe", &Self::OnCertified}, {"TrDy", &Self::OnDynamic},
            {"TrJS", &Self::OnScripts},   {"TrRS", &Self::OnPrivileged}};
        for (const auto& [id, member] : boxes)
            handlers_.Add(this, Owner()->Dialog(), trusted::ItemID(id), kTarvNukEventClick, member);
        trust_ = static_cast<uint32_t>(item_.GetTrust(0));
        const HxCrypt::CCert cert(item_.GetCertificate(0));
        CHxText reason;
        // Either predicate is enough for the certification boxes to be offered: a certificate that
        // fails as a signing certificate still qualifies when it is definitely a CA. The reason
        // text is not shown.
        certification_ = SigningCertPredicate().test(cert, reason) ||
                         DefinitelyCACertPredicate().test(cert);
        // Boxes shown unchecked and disabled keep no bits for OK to write.
        if (!certification_) trust_ &= ~(kCertified | kDynamic | kScripts | kPrivileged);
        // While this flag is set Toggle returns at once, so setting the boxes from trust_ cannot
        // be taken for a user's click and change trust_ in turn.
        updating_ = true;
        Check(ItemIn(*this, "TrAn"), trust_ & kRoot);
        Check(ItemIn(*this, "TrSg"), true);
        EnableRtkItem(ItemIn(*this, "TrSg"), false);
        // The certified box governs the three after it: they show ticked when their own bits and
        // kCertified are both set. A trust of 0x30 has kScripts without kCertified, so TrJS is
        // shown unticked.
        Check(ItemIn(*this, "TrCe"), certification_ && (trust_ & kCertified));
        Check(ItemIn(*this, "TrDy"), certification_ && (trust_ & kCertified) && (trust_ & kDynamic));
        Check(ItemIn(*this, "TrJS"), certification_ && (trust_ & kCertified) && (trust_ & kScripts));
        Check(ItemIn(*this, "TrRS"),
              certification_ && (trust_ & kCertified) && (trust_ & kPrivileged));
        UpdateEnabling();
        updating_ = false;
    }

    void Commit() override {
        // Without kIdentity the whole trust is written as 0, whatever other bits are set. Without
        // kCertified the dependent bits are dropped: 0x34 becomes 0x20, while 0x36 is written
        // unchanged.
        uint32_t result = 0;
        if (trust_ & kIdentity)
            result = (trust_ & kCertified) ? trust_
                                           : trust_ & ~(kCertified | kDynamic | kScripts | kPrivileged);
        item_.SetTrust(0, static_cast<int32_t>(result));
    }

    // The handlers were registered with this object and the dialog's items, so they are dropped
    // when the panel goes.
    void Destroyed() override { handlers_.Clear(); }

private:
    void UpdateEnabling() {
        // The earlier flag is put back instead of being cleared, because Ready calls this with
        // updating_ already set and still relies on it afterwards.
        const bool was = updating_;
        updating_ = true;
        EnableRtkItem(ItemIn(*this, "TrAn"), true);
        EnableRtkItem(ItemIn(*this, "TrCe"), certification_);
        for (const char* id : {"TrDy", "TrJS", "TrRS"}) {
            TarvRtkItem box = ItemIn(*this, id);
            EnableRtkItem(box, certification_ && (trust_ & kCertified));
            // This changes the box and not trust_. The matching bits are cleared elsewhere: by
            // Ready for a certificate that cannot certify, by the off mask of OnCertified, or by
            // Commit.
            if (!certification_ || !(trust_ & kCertified)) Check(box, false);
        }
        updating_ = was;
    }

    // The boxes' handlers: each reads its box's new state.
    void OnRoot() { Toggle("TrAn", kRoot | kIdentity, kRoot); }
    // The two masks differ on purpose of dependence: ticking grants certification alone, while
    // unticking also takes away dynamic content, scripts and privileged operations. From 0x32,
    // which is identity, certified and scripts, unticking leaves 0x20.
    void OnCertified() {
        Toggle("TrCe", kCertified | kIdentity, kCertified | kDynamic | kScripts | kPrivileged);
    }
    void OnDynamic() { Toggle("TrDy", kDynamic | kIdentity, kDynamic); }
    void OnScripts() { Toggle("TrJS", kScripts | kIdentity, kScripts); }
    void OnPrivileged() { Toggle("TrRS", kPrivileged | kIdentity, kPrivileged); }
    // Sets the bits of on when the box is now ticked and clears those of off when it is not. Every
    // on mask carries kIdentity and no off mask does: from 0, ticking the root box gives 0x60 and
    // unticking it gives 0x20, so the certificate stays an identity.
    void Toggle(const char* id, uint32_t on, uint32_t off) {
        if (updating_) return;
        const uint32_t before = trust_;
        try {
            const bool checked = Checked(ItemIn(*this, id));
            trust_ = checked ? trust_ | on : trust_ & ~off;
            // An off mask equal to kRoot marks the call from OnRoot, the one box the policy fields
            // depend on. policy_ is null when the policy tab is not shown.
            if (off == kRoot && policy_) policy_->Enable(checked);
            // True for OnCertified alone, the one box whose change enables or disables others.
            if (on & kCertified) UpdateEnabling();
        } catch (...) {
            // A failure part way puts the old trust back and is reported here, so no exception
            // leaves the click handler and Commit does not write a half-made change.
            trust_ = before;
            CQvkError::Report(__LINE__, kSource);
        }
    }

    // Held by reference: the contact must outlive the tab, and Commit changes the caller's object
    // directly.
    CImportContact& item_;
    CRtkEditCertPolicyTabHandler* policy_;
    uint32_t trust_ = 0;
    bool certification_ = false;
    bool updating_ = false;
    CNukEventHandlers<CRtkEditCertTrustTabHandler> handlers_;
};

// The frame around the tabs: it shows certificate 0's summary and offers the two extra buttons.
// The summary is read-only; trust and policies are changed by the tab handlers, which share the
// same item_.
class CRtkImportSingleContact : public CTabbedDialog {
public:
    CRtkImportSingleContact(const CUIContext& context, CImportContact& item, int32_t title,
                            bool details)
        : context_(context), item_(item), title_(title), details_(details) {}

    void CreateItems() override {
        // The base class runs first, before any item is looked up by ID or given a handler below.
        CTabbedDialog::CreateItems();
        try {
            SetRtkDialogTextFromResource(dialog_, title_);
            const HxCrypt::CCert cert(item_.GetCertificate(0));
            TarvRtkItem more = ItemByID(TarvFourCC("More")), attr = ItemByID(TarvFourCC("Attr"));
            if (details_)
                handlers_.Add(this, dialog_, TarvFourCC("More"), 5, &CRtkImportSingleContact::OnMore);
            else
                ShowRtkItem(more, false);
            CRizOreGlobal* global = GetRizOreGlobal();
            // The attribute button depends on a preference that defaults to false; without a
            // global object the button is hidden too.
            const bool attrs = global && global->GetBool("RizOre:SetAttrCertsForNonCreds", false);
            if (attrs)
                handlers_.Add(this, dialog_, TarvFourCC("Attr"), 5, &CRtkImportSingleContact::OnAttr);
            else
                ShowRtkItem(attr, false);
            // Without either button their row goes: the tabs move up and the dialog shrinks.
            if (!details_ && !attrs) HideRtkItemsAndFit({more, attr}, {}, true);
            trusted::SetItemText(ItemByID(1), trusted::Named("IDS_BUTTON_OK"));
            EnableRtkItem(ItemByID(1), true);
            // The flag picks the party: true gives the subject's common name, false the issuer's.
            trusted::SetItemText(ItemByID(TarvFourCC("Csub")),
                                 ToUtf8(HxCrypt::getPartyCommonName(cert, true)));
            trusted::SetItemText(ItemByID(TarvFourCC("Ciss")),
                                 ToUtf8(HxCrypt::getPartyCommonName(cert, false)));
            trusted::SetItemText(ItemByID(TarvFourCC("Cexp")), trusted::ExpiryText(cert, 2));
            CHxText usage;
            BuildKeyUsageText(cert, usage);
            trusted::SetItemText(ItemByID(TarvFourCC("Cuse")), usage);
            SetHelpTopic("Dlg_ImportSingleContact");
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }
    bool Validate() override { return true; }
    void DestroyItems() override {
        // Handlers go before the base class destroys the items they are attached to.
        handlers_.Clear();
        CTabbedDialog::DestroyItems();
    }

private:
    void OnMore() {
        try {
            ShowDialogCertificate(CUIContext(), HxCrypt::CCert(item_.GetCertificate(0)));
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }
    // The attribute certificates are stored at once, whatever the dialog's end.
    void OnAttr() {
        try {
            const HxUtil::CMemBlob der = item_.GetCertificate(0);
            TarvCab stored = GetExtendedCertInfo(der);
            CHxCab record(stored);
            if (stored) CHxCab::Adopt(stored).Release();
            // With nothing stored for the certificate the record has no cab yet; this gives the
            // chooser one to fill.
            record.EnsureCab();
            // The throw is caught by this same function, so a missing chooser ends in an error
            // report and the dialog stays open.
            if (!AttrChooser())
                throw general_error(
                    static_cast<uint32_t>(StringTableNumber("IDS_ErrFeatureNotSupported")),
                    kSource, __LINE__);
            // The record is stored when the chooser returns true; on false the stored information
            // is left as it was.
            if (AttrChooser()(CUIContext(), HxCrypt::CCert(der), record))
                SetExtendedCertInfo(der, record.Cab());
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    CUIContext context_;
    CImportContact& item_;
    int32_t title_;
    bool details_;
    CNukEventHandlers<CRtkImportSingleContact> handlers_;
};

bool SameBytes(const HxUtil::IConstMem& a, const HxUtil::IConstMem& b) {
    // Sizes are compared first because std::equal reads as many bytes from b as a holds.
    return a.Size() == b.Size() && std::equal(a.Data(), a.Data() + a.Size(), b.Data());
}

// Whether the first identity certificate of the item is trusted through an anchor other than
// itself.
bool InheritsTrust(CImportContact& item) {
    // The loop stops at the first certificate with the identity bit. A contact with none has
    // nothing to inherit, so the answer is false without starting the PKI library.
    int32_t first = -1;
    for (int32_t i = 0; i < item.GetCertificateCount() && first < 0; ++i)
        if (static_cast<uint32_t>(item.GetTrust(i)) & kIdentity) first = i;
    if (first < 0) return false;
    const HxUtil::CMemBlob der = item.GetCertificate(first);
    const HxCrypt::CCert cert(der);
    // All the contact's certificates, keyed "0", "1" and so on, are offered to the graph builder,
    // so an intermediate that came with the contact can complete a chain even if the directories
    // lack it.
    HxUtil::CCab others;
    for (int32_t i = 0; i < item.GetCertificateCount(); ++i)
        others.PutBinary(std::to_string(i).c_str(), item.GetCertificate(i));
    // The library is started here if it was not running, and terminated below in that case alone,
    // so a caller already using it keeps it.
    const bool started = !HxPKI::IsInitialized();
    if (started) HxPKI::Initialize();
    bool inherits = false;
    {
        // These objects live in their own block so that the graph, sources and context are
        // destroyed before HxPKI::Terminate runs.
        HxPKI::Context context;
        HxPKI::CertSourceFromDirectories directories(context.DirProvidersBegin(),
                                                     context.DirProvidersEnd());
        HxPKI::CertSourceFromJqCab given(others, 0, nullptr);
        HxPKI::CertSourceComposition source(directories, given);
        std::unique_ptr<HxPKI::ICertGraph> graph(
            HxPKI::Services::BuildCertGraph(context, cert, source));
        std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
        HxPKI::Services::ValidateGraph(context, *prefs, *graph, source, HxUtil::CTime());
        // Looks through the trusted chains for a link that carries trust flags and is not the
        // certificate itself, compared byte by byte. A certificate trusted solely in its own right
        // therefore does not count as inheriting; one trusted through its root does. The search
        // over chains ends at the first match.
        for (HxPKI::ChainIterator c = HxPKI::GetTrustedChains(*graph),
                                  end = HxPKI::GetTrustedChainsEnd(*graph);
             !(c == end) && !inherits; ++c)
            for (auto link = c->LinksBegin(); !(link == c->LinksEnd()); ++link)
                if (HxPKI::SPIUtils::GetTrustFlags(*link) != 0 && !SameBytes(link->GetCertificate(), der))
                    inherits = true;
    }
    if (started) HxPKI::Terminate();
    return inherits;
}

// Button 1 goes on; every other result counts as a refusal.
bool ConfirmBreakingInheritance() {
    CAlertRecord alert;
    AlertInit(alert);
    AlertSetIcon(alert, 2);
    AlertSetMessageFromID(alert, trusted::StringNumber("IDS_CV_CERT_TRUST_FDF_WILL_BREAK_INHERIT"));
    AlertUseButton(alert, 1);
    AlertUseButton(alert, 2);
    return trusted::ShowAndRelease(alert) == 1;
}

} // namespace

// Replaces the chooser for all later uses; passing an empty one makes the attribute button report
// that the feature is not supported.
void SetAttributeCertChooser(AttributeCertChooser chooser) {
    AttrChooser() = std::move(chooser);
}

int32_t RunImportSingleContactDialog(const CUIContext& context, CImportContact& contact,
                                     int32_t title, bool showDetails, bool showPolicy, bool warn) {
    // The question comes before any dialog is built, and a refusal returns 0 with the contact
    // unchanged. With warn false the chain search is skipped too.
    if (warn && InheritsTrust(contact) && !ConfirmBreakingInheritance()) return 0;
    // The handlers are declared before the dialog and so outlive it. The policy handler is made
    // even when its tab is not wanted: the count passed to Run then leaves it out, and the trust
    // tab gets null so that it does not enable fields that are not there.
    CRtkEditCertPolicyTabHandler policy(contact);
    CRtkEditCertTrustTabHandler trust(contact, showPolicy ? &policy : nullptr);
    CTabPanelHandler* tabs[] = {&trust, &policy};
    CRtkImportSingleContact dialog(context, contact, title, showDetails);
    return dialog.Run(kDialogResource, tabs, showPolicy ? 2 : 1, 0) ? 1 : 0;
}
