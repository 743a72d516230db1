// The viewer's dialog: the tabs by mask, the tree of chains with the chain it chooses, the
// status of the selected certificate and the show-all box.
#include "CertDetailsTab.h"

#include "QvkHandler/CertTexts.h"

#include "CSubPluginPrefs.h"
#include "DialogTexts.h"
#include "RtkLists.h"
#include "RtkRefs.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "StringTable.h"

#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Certificates/CertParty.h>
#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/SPIUtils.h>

namespace {

// Builds the viewer's tabs from the option mask, fills the tree with certificate chains and
// refreshes the tabs and the status text whenever the selection changes. The tree keeps one record
// per entry, pointing at the graph's chain and link, so the graph must outlive the dialog.
// Selecting an entry looks up its record, stores its link and chain in the viewer and then calls
// update on the tabs, which read them from there. The tree must be filled before the box and the
// note are set, because filling can change both flags they show.
constexpr int32_t kViewerLayout = 20108;
constexpr char kShowAllChains[] = "QvkHandler:ShowAllChains";

// The array reference takes exactly four characters and the closing zero, so an ID of another
// length does not compile.
constexpr int32_t Code(const char (&id)[5]) {
    return TarvFourCC(id);
}


// A missing key counts as 0, so a chain without recorded flags passes as free of trouble when
// addAll picks one.
uint32_t Trouble(HxUtil::CCab& results) {
    return results.KnownKey("TroubleFlags") ? static_cast<uint32_t>(results.GetInt("TroubleFlags"))
                                            : 0;
}

int32_t RevStatus(HxUtil::CCab& results) {
    // An absent entry, one that is no cab, and a cab without "Status" all give 2, the value for
    // which onChainSelected picks the time text without revocation.
    if (!results.KnownKey("RevStatus") || results.GetType("RevStatus") != HxUtil::CCab::kCab)
        return 2;
    const HxUtil::CCab rev = results.GetCab("RevStatus");
    return rev.KnownKey("Status") ? rev.GetInt("Status") : 2;
}

// Certainly a certification authority: basic constraints with cA set.
struct DefinitelyCACertPredicate {
    // A certificate without the extension gives false, so it can still be called self-signed.
    bool test(const HxCrypt::CCert& cert) const {
        const auto* bc = HxCrypt::getCertExtension<HxCrypt::CBasicConstraints>(cert);
        return bc && bc->isCA();
    }
};

// Both callers end keep with 0, the same ending collectOtherItemIds gives its list.
void FitText(TarvRtkItem item, const std::string& text, std::vector<int32_t> keep, bool grow) {
    CHxText t = qvkui::Utf8Text(text);
    SetRtkItemTextAndFit(item, t.Text(), keep, true, grow);
}

} // namespace

std::u16string CertViewer_Units(const std::string& utf8) {
    CHxText text = qvkui::Utf8Text(utf8);
    int32_t n = 0;
    const char* units = text.GetBytesRef(&n, TextEncoding::Utf16);
    // The length comes in bytes and is halved: "AB" gives 4 bytes and 2 units. The units are
    // copied out because they belong to the local text.
    return units ? std::u16string(reinterpret_cast<const char16_t*>(units), static_cast<size_t>(n) / 2)
                 : std::u16string();
}

// --- the tree -------------------------------------------------------------------------------

CChainHierListBox::CChainHierListBox(CCertViewerImpl& viewer, TarvRtkItem item)
    : viewer_(viewer), item_(item) {
    if (item_) CRtkItemRef(item_).GetHierList().SetFlags(0x04);
}

// Returns an index rather than a pointer, since a later push_back may move the records.
int32_t CChainHierListBox::addEntry(HxPKI::ICertChain& chain, HxPKI::IChainLink& link,
                                    TarvRtkHierList level, int32_t position) {
    const CertHolder holder(link);
    std::string text;
    if (holder.IsAttributeCert()) {
        text = GetAttrCertLabel(*holder.AttributeCert());
    } else {
        text = qvkui::Utf8Of(CHxText(HxCrypt::getPartyCommonName(holder.Cert(), true).GetText()));
    }
    CRtkListEntryRef entry = CRtkHierarchyListRef(level).Append(position);
    const std::u16string units = CertViewer_Units(text);
    entry.SetText(reinterpret_cast<const uint16_t*>(units.c_str()));
    entries_.push_back({&chain, &link, entry.Get()});
    return static_cast<int32_t>(entries_.size()) - 1;
}

// Each link goes into the child level of the one before, so the last link is the deepest. With
// three records already present, a chain of two links gets 3 and 4 and returns 4; a chain without
// links returns -1.
int32_t CChainHierListBox::addChain(HxPKI::ICertChain& chain, int32_t position) {
    int32_t deepest = -1;
    TarvRtkHierList level = CRtkItemRef(item_).GetHierList().Get();
    for (auto link = chain.LinksBegin(), end = chain.LinksEnd(); !(link == end); ++link) {
        // Only the first link uses the caller's position; the deeper ones pass -1.
        deepest = addEntry(chain, *link, level, deepest < 0 ? position : -1);
        level = CRtkListEntryRef(entries_[static_cast<size_t>(deepest)].entry).ChildLevel().Get();
        CRtkListEntryRef(entries_[static_cast<size_t>(deepest)].entry).SetExpanded(1);
    }
    return deepest;
}

// Selects the deepest entry of the first chain whose flags are 0, or else of the first chain with
// entries. With three chains of two links the deepest entries are 1, 3 and 5; if only the second
// chain is free of trouble, select becomes 3.
void CChainHierListBox::addAll(HxPKI::ICertGraph& graph, int32_t& select) {
    int32_t position = 0, firstClean = -1, first = -1;
    for (auto chain = graph.ChainsBegin(), end = graph.ChainsEnd(); !(chain == end); ++chain) {
        const int32_t deepest = addChain(*chain, position++);
        if (first < 0) first = deepest;
        if (firstClean < 0 && deepest >= 0 && Trouble(chain->GetResults()) == 0) firstClean = deepest;
    }
    select = firstClean >= 0 ? firstClean : first;
}

void CChainHierListBox::fill(HxUtil::CIterator<HxPKI::ICertChain> designated,
                             HxPKI::ICertGraph& graph, bool& showAll, bool& noTrustedPaths) {
    // While this is false, selected() answers null, so an event raised during the refill finds no
    // half-built record.
    ready_ = false;
    entries_.clear();
    ClearRtkListItem(item_);
    int32_t select = -1;
    if (showAll) {
        addAll(graph, select);
    } else {
        // The short view shows one chain, tried in order: the designated one, the first that is
        // path-valid, trusted and unrevoked, and, where the preference is below 2, the first that
        // is path-valid and trusted.
        std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
        const int32_t required = prefs->GetInt("HxPKI", "Verify:ReqRevCheck", 2);
        // A chain without links makes no entry and does not count as chosen, so the next candidate
        // is tried.
        const auto tryChain = [&](HxPKI::ICertChain& chain) {
            select = addChain(chain, 0);
            if (select >= 0) noTrustedPaths = false;
            return select >= 0;
        };
        // An iterator equal to ChainsEnd means that no chain was designated.
        bool chosen = !(designated == graph.ChainsEnd()) && tryChain(*designated);
        if (!chosen) {
            auto best = HxPKI::GetPathValidTrustedAndUnRevokedChains(graph);
            chosen = !(best == HxPKI::GetPathValidTrustedAndUnRevokedChainsEnd(graph)) &&
                     tryChain(*best);
        }
        auto trusted = HxPKI::GetPathValidAndTrustedChains(graph);
        const bool anyTrusted = !(trusted == HxPKI::GetPathValidAndTrustedChainsEnd(graph));
        if (!chosen && required < 2) chosen = anyTrusted && tryChain(*trusted);
        if (!chosen) {
            // A trusted path whose revocation was not checked is still one: the note says there
            // is none only when no chain is path-valid and trusted.
            showAll = true;
            noTrustedPaths = !anyTrusted;
            // addAll's own choice is ignored here. Entries of one chain lie side by side, so with
            // three entries for the first chain the loop below stops with select at 2.
            entries_.clear();
            ClearRtkListItem(item_);
            int32_t unused = -1;
            addAll(graph, unused);
            select = entries_.empty() ? -1 : 0;
            // The deepest entry of the first chain.
            for (size_t i = 0; i < entries_.size() && entries_[i].chain == entries_[0].chain; ++i)
                select = static_cast<int32_t>(i);
        }
    }
    // Set before the selection, so that a handler run by SetSelected can already find the record.
    ready_ = true;
    if (select >= 0) CRtkListEntryRef(entries_[static_cast<size_t>(select)].entry).SetSelected(1);
}

// The pointer leads into entries_ and holds only until the next fill.
const ChainListEntry* CChainHierListBox::selected() const {
    if (!ready_) return nullptr;
    for (const ChainListEntry& e : entries_)
        if (CRtkListEntryRef(e.entry).IsSelected()) return &e;
    return nullptr;
}

// --- the viewer -----------------------------------------------------------------------------

CCertViewerImpl::CCertViewerImpl(const CUIContext* owner,
                                 HxUtil::CIterator<HxPKI::ICertChain> designated,
                                 HxPKI::ICertGraph& graph, const CertViewerOptions& options)
    : owner_(owner), designated_(std::move(designated)), graph_(graph), options_(options) {
    using Maker = std::unique_ptr<CTabPanelHandler> (*)(CCertViewerImpl&, CCertTabIFace*&);
    // The order here is the order of the tabs.
    const std::pair<uint32_t, Maker> kTabs[] = {
        {0x01, &NewCertGeneralTab},
        {0x02, &NewCertDetailsTab},
        {0x04, &NewCertRevocationTab},
        {0x08, &NewCertTrustTab},
        {0x10, &NewCertPolicyTab},
        {0x20, &NewCertLegalTab},
    };
    for (const auto& [bit, make] : kTabs) {
        if (!(options_.tabMask & bit)) continue;
        // A maker may leave this null. The null is still stored, which keeps tabs_, tabBits_ and
        // faces_ in step, and loops over faces_ test for it.
        CCertTabIFace* face = nullptr;
        tabs_.push_back(make(*this, face));
        tabBits_.push_back(bit);
        faces_.push_back(face);
        // The index counts the tabs made, not the bits: mask 0x05 gives the general tab 0 and the
        // revocation tab 1.
        if (face) face->setTabIndex(static_cast<uint32_t>(tabs_.size() - 1));
    }
    CQvkHandlerPrefs prefs;
    showAllChains_ = prefs.GetBool(kShowAllChains, false);
}

CCertViewerImpl::~CCertViewerImpl() {
    handlers_.Clear();
    chains_.reset();
    statusIcon_.reset();
}

void CCertViewerImpl::RunViewer() {
    std::vector<CTabPanelHandler*> pages;
    // The pages are only borrowed from tabs_ and keep its order, so an index found in tabBits_ by
    // InitialPage fits them.
    for (auto& t : tabs_)
        pages.push_back(t.get());
    Run(kViewerLayout, pages.data(), static_cast<uint32_t>(pages.size()), 0);
}

uint32_t CCertViewerImpl::InitialPage() {
    // At least one bit is required. With tabs 0x02 and 0x04 made, an initial bit 0x04 gives 1,
    // while 0x20 is not in the list and gives 0.
    if (options_.initialTab == 0)
        throw HxUtil::SimpleException(0x10000001u, "CCertViewer", __LINE__);
    // The tab of the initial bit where it is in the list; otherwise the first.
    for (size_t i = 0; i < tabBits_.size(); ++i)
        if (tabBits_[i] & options_.initialTab) return static_cast<uint32_t>(i);
    return 0;
}

void CCertViewerImpl::CreateItems() {
    CTabbedDialog::CreateItems();
    handlers_.Add(this, Dialog(), Code("c1AP"), kTarvNukEventClick, &CCertViewerImpl::onShowAllChains);
    statusIcon_ = std::make_unique<CRtkIconDrawer>(ItemByID(Code("i1St")));
    statusItem_ = ItemByID(Code("s1St"));
    ShowRtkItem(ItemByID(1), false);
    SetRtkItemTextFromResource(ItemByID(2), StringTableNumber("IDS_BUTTON_OK"));
    chains_ = std::make_unique<CChainHierListBox>(*this, ItemByID(Code("l1Ch")));
    // Both flags go in by reference: if no chain qualifies, fill turns showAllChains_ on, and the
    // box below then shows it.
    chains_->fill(designated_, graph_, showAllChains_, noTrustedPaths_);
    qvkui::SetItemOn(ItemByID(Code("c1AP")), showAllChains_);
    std::string note = CertViewer_String("IDS_CV_CERT_VIEWER_NOTE");
    if (noTrustedPaths_) {
        // Without a trusted path the box is disabled, as the short view would have no trusted
        // chain to show.
        EnableRtkItem(ItemByID(Code("c1AP")), false);
        note += CertViewer_String("IDS_CV_CERT_VIEWER_NO_TRUSTED_PATHS");
    }
    FitText(ItemByID(Code("s1Nt")), note, {0}, true);
    handlers_.Add(this, Dialog(), Code("l1Ch"), kTarvNukEventChanged, &CCertViewerImpl::onChainSelected);
    handlers_.Add(this, Dialog(), Code("l1Ch"), kTarvNukEventRowsSelected,
                  &CCertViewerImpl::onChainSelected);
    // The handlers were added after the fill, so its selection has not reached them; this call
    // makes the first update.
    onChainSelected();
}

void CCertViewerImpl::DestroyItems() {
    // A throw is reported and held here, so the base class still destroys its items.
    try {
        statusIcon_.reset();
        chains_.reset();
        handlers_.Clear();
    } catch (...) {
        qvkui::ReportQuietly(__LINE__, "CCertViewer");
    }
    CTabbedDialog::DestroyItems();
}

// A tab passes itself to leave its own items out; null leaves out none.
std::vector<int32_t> CCertViewerImpl::collectOtherItemIds(const CCertTabIFace* excluded) const {
    std::vector<int32_t> ids;
    for (CCertTabIFace* face : faces_)
        if (face && face != excluded) face->collectItemIds(ids);
    for (int32_t id : {1, 2, Code("s1Nt"), Code("l1Ch"), Code("Tabs"), Code("i1St"), Code("s1St"),
                       Code("c1AP")})
        ids.push_back(id);
    ids.push_back(0);
    return ids;
}

void CCertViewerImpl::onChainSelected() {
    if (!chains_) return;
    const ChainListEntry* record = chains_->selected();
    // Without a selected record, the former selection and status stay as they are.
    if (!record || !record->chain || !record->link) return;
    // Both are set before the updates, because the tabs read them through the viewer.
    selectedLink_ = record->link;
    selectedChain_ = record->chain;
    for (CCertTabIFace* face : faces_)
        if (face) face->update();

    std::string status;
    const CertHolder holder(*selectedLink_);
    // The chain is untrusted when the search for a trusted link runs to its end.
    const bool untrusted = HxPKI::FindTrustedLink(*selectedChain_) == selectedChain_->LinksEnd();
    // An authority's root is self-issued by nature: only another certificate is called so.
    if (!holder.IsAttributeCert() && !DefinitelyCACertPredicate().test(*holder.PublicKeyCert()) &&
        holder.Cert().getIssuer() == holder.Cert().getSubject())
        status = CertViewer_String("IDS_CV_CERT_SELFSIGNED");
    HxUtil::CCab& chainResults = selectedChain_->GetResults();
    HxUtil::CCab& linkResults = selectedLink_->GetResults();
    // Filled in by CertViewer_ProblemsText and read below to choose the icon.
    bool problems = false;
    status += CertViewer_ProblemsText(Trouble(chainResults), Trouble(linkResults),
                                      RevStatus(linkResults) == 1, untrusted, problems);
    statusIcon_->SetHostIcon(problems ? "A_Alert2_Sm_N.png" : "A_InfoBlue_Md_N.png", true);
    // Without a verification time, neither the time nor the validity model is added.
    if (const std::optional<HxUtil::CTime> time = HxPKI::SPIUtils::GetVerificationTime(*selectedLink_)) {
        status += "\r\r" + CertViewer_Replace(
                               CertViewer_String(RevStatus(linkResults) == 2
                                                     ? "IDS_CV_CERT_PATH_CHECKS_TIME"
                                                     : "IDS_CV_CERT_PATH_REV_CHECKS_TIME"),
                               "%sDATE%", CertViewer_DateText(&*time));
        // Model 0 takes the shell text and another value the chain text; a missing key adds only a
        // line break.
        if (!linkResults.KnownKey("ValidityModel"))
            status += "\r";
        else
            status += "\r" + CertViewer_String(linkResults.GetInt("ValidityModel") == 0
                                                   ? "IDS_CV_CERT_VALIDITY_MODEL_SHELL"
                                                   : "IDS_CV_CERT_VALIDITY_MODEL_CHAIN");
    }
    FitText(statusItem_, status, {Code("i1St"), 0}, true);
}

void CCertViewerImpl::onShowAllChains() {
    try {
        // The flag is turned over rather than read from the box, and saved before fill can force
        // it on, so the preference keeps what the user chose.
        showAllChains_ = !showAllChains_;
        CQvkHandlerPrefs prefs;
        prefs.PutBool(kShowAllChains, showAllChains_);
        // The refill drops the old records. Cleared first, these stay null if the new tree has no
        // selection.
        selectedLink_ = nullptr;
        selectedChain_ = nullptr;
        // After the first click the caller's designated chain is no longer preferred: turning the
        // box off again starts from the first unrevoked trusted chain.
        designated_ = graph_.ChainsEnd();
        // A copy, so the member keeps what CreateItems found.
        bool noTrusted = noTrustedPaths_;
        chains_->fill(designated_, graph_, showAllChains_, noTrusted);
        onChainSelected();
    } catch (...) {
        qvkui::ReportQuietly(__LINE__, "CCertViewer");
    }
}
