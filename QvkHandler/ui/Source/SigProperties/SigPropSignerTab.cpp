// The Signer tab: who signed and how far the identity holds (identity, path and revocation
// lines), the contact information and, when asked for in the preferences, a warning line.
#include "SigPropTabs.h"
#include "SigPropViewer.h"

#include "CSubPluginPrefs.h"
#include "PluginUtilsIdStatus.h"

#include <iterator>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Extensions/CertExtensionList.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/SPIUtils.h>
#include <TarvSigStates.h>

#include <memory>

namespace {

// Translates the certificate graph of the dialog's session and the entries of its state cabinet
// into icon and text pairs. FillItems drives it: the summary line first, then identity, path and
// revocation, then the contact text and the warning. GetIdentityLine also leaves case_ and
// identityTrusted behind, and the warning depends on the latter, so it must run before the warning
// is chosen. The path and revocation lines try the strongest set of chains first and fall back to
// weaker ones.
constexpr int32_t kSumIcon = TarvFourCC("i4Su"), kSumText = TarvFourCC("s4Su"),
                  kName = TarvFourCC("e4Nm"), kCert = TarvFourCC("b4Ct"),
                  kContact = TarvFourCC("e4CI"), kWarnIcon = TarvFourCC("i4E1"),
                  kWarnText = TarvFourCC("s4E1");
// Icon and text item of the identity, path and revocation lines, in the order in which FillItems
// asks for them.
constexpr int32_t kLines[3][2] = {{TarvFourCC("i4a_"), TarvFourCC("s4a_")},
                                  {TarvFourCC("i4b_"), TarvFourCC("s4b_")},
                                  {TarvFourCC("i4c_"), TarvFourCC("s4c_")}};
constexpr int32_t kItems[] = {TarvFourCC("i4Su"), TarvFourCC("s4Su"), TarvFourCC("s4Nm"), TarvFourCC("e4Nm"), TarvFourCC("b4Ct"), TarvFourCC("i4SC"), TarvFourCC("s4SC"), TarvFourCC("c4VD"), TarvFourCC("i4a_"), TarvFourCC("s4a_"), TarvFourCC("i4b_"), TarvFourCC("s4b_"), TarvFourCC("i4c_"), TarvFourCC("s4c_"), TarvFourCC("s4CI"), TarvFourCC("e4CI"), TarvFourCC("i4E1"), TarvFourCC("s4E1")};

constexpr const char* kValid = "A_SecurityValid_Sm_N.png";
constexpr const char* kProblem = "A_SecurityProblem_Sm_N.png";
constexpr const char* kBad = "A_SecurityBad_Sm_N.png";
constexpr const char* kProgress = "A_SecurityCheckProgress_Sm_N.png";

// Indexed by "idPriv". GetSummaryLine checks the value only against kTarvSigIdLast, so the table
// needs an entry for each value up to that one.
constexpr const char* kIdPrivIcons[14] = {kProgress, kProblem, kBad,     kProblem, kBad,
                                          kProblem,  kProblem, kBad,     kProblem, kValid,
                                          kValid,    kValid,   kValid,   kProgress};

// Identity texts by case: a signature's, a certification's.
constexpr const char* kIdentity[10][2] = {
    {"IDS_TABBEDSIGPROP_SIGNERID_ADHOC", "IDS_TABBEDSIGPROP_SIGNERID_ADHOC"},
    {"IDS_TABBEDSIGPROP_SIGNERID_UNTRUSTED_ISSELF", "IDS_TABBEDSIGPROP_SIGNERID_UNTRUSTED_ISSELF"},
    {"IDS_TABBEDSIGPROP_SIGNERID_UNTRUSTED_ISSELF", "IDS_TABBEDSIGPROP_SIGNERID_UNTRUSTED_ISSELF"},
    {"IDS_TABBEDSIGPROP_SIGNERID_UNTRUSTED_SS", "IDS_TABBEDSIGPROP_SIGNERID_UNTRUSTED_SS"},
    {"IDS_TABBEDSIGPROP_SIGNERID_USER_UNTRUSTED", "IDS_TABBEDSIGPROP_SIGNERID_AUTHOR_UNTRUSTED"},
    {"IDS_SigValIdPropIsSelf", "IDS_SigValIdPropIsSelf"},
    {"IDS_SigValIdPropIsSelf", "IDS_SigValIdPropIsSelf"},
    {"IDS_TABBEDSIGPROP_SIGNERID_USER_TRUSTED_SS", "IDS_TABBEDSIGPROP_SIGNERID_AUTHOR_TRUSTED_SS"},
    {"IDS_TABBEDSIGPROP_SIGNERID_USER_TRUSTED_DIRECT",
     "IDS_TABBEDSIGPROP_SIGNERID_AUTHOR_TRUSTED_DIRECT"},
    {"IDS_TABBEDSIGPROP_SIGNERID_USER_TRUSTED", "IDS_TABBEDSIGPROP_SIGNERID_AUTHOR_TRUSTED"},
};

// The marker extension of the handler's own self-signed identities (table row 16).
constexpr uint32_t kIdentityMarkerRow = 16;

// One link with the extension is enough, wherever it stands in the chain. Links without
// certificate bytes are skipped before anything tries to parse them.
bool CarriesIdentityMarker(HxPKI::ICertChain& chain) {
    for (auto link = chain.LinksBegin(), end = chain.LinksEnd(); !(link == end); ++link) {
        const HxUtil::CMemBlob& der = link->GetCertificate();
        if (der.Size() == 0) continue;
        HxCrypt::CCert cert(der);
        HxCrypt::IExtensions& extensions = cert.getExtensions();
        if (!(extensions.find(HxCrypt::COID(kIdentityMarkerRow)) == extensions.mutableEnd()))
            return true;
    }
    return false;
}

bool Empty(const HxPKI::ChainIterator& first, const HxPKI::ChainIterator& last) {
    return first == last;
}

} // namespace

CSignerTab::CSignerTab(SigPropDialogImpl* dialog, int32_t titleID)
    : CSigPropTab(dialog, titleID, kSignerPane, 6) {}

void CSignerTab::AddItemIDs(std::vector<int32_t>& ids) {
    ids.insert(ids.end(), std::begin(kItems), std::end(kItems));
}

void CSignerTab::Bind() {
    BindButton<&CSignerTab::OnShowCertificate>(kCert);
}

// A certification whose trustFlags lack 0x2 takes the identity line, so that the summary does not
// show a signer as valid who is not trusted for certifying. All others go by "idPriv"; a value
// outside the table gives no line.
bool CSignerTab::GetSummaryLine(const char*& icon, CHxText& text) {
    const int32_t flags = dialog_->state.GetInt("trustFlags", 0);
    if (dialog_->certification && !(flags & 0x2)) return GetIdentityLine(icon, text);
    const int32_t p = dialog_->state.GetInt("idPriv", 0);
    if (p < 0 || p > kTarvSigIdLast) return false;
    icon = kIdPrivIcons[p];
    text = CHxText::Adopt(GetIdPrivMessage(dialog_->state, 8));
    return true;
}

bool CSignerTab::IsSelfIdentity() {
    const int32_t p = dialog_->state.GetInt("idPriv", 0);
    return p == kTarvSigIdJustSigned || p == kTarvSigIdIsSelf;
}

// Sets case_, the row of kIdentity: 0 to 4 are the untrusted cases, 5 to 9 the trusted ones, and
// the column follows certification. A signature by someone else, with a directly trusted chain
// that is not a single self-signed one, gets case 8, column 0: the "user trusted direct" text.
// Without a session the line says unknown, and case_ and identityTrusted are not touched.
bool CSignerTab::GetIdentityLine(const char*& icon, CHxText& text) {
    if (!dialog_->session) {
        icon = kProgress;
        text = SigPropStr("IDS_SigValIdPropUnknown");
        return true;
    }
    const bool dataLike = dialog_->state.GetBool("data", false) || dialog_->state.GetBool("fdf", false);
    // Ordinary signatures need only a trusted chain; a certification also needs bit 0x2. A
    // certification with a trusted chain but without the bit therefore goes to the untrusted
    // branch and gets the problem icon.
    const bool trustedFor =
        !dialog_->certification || (dialog_->state.GetInt("trustFlags", 0) & 0x2);
    HxPKI::ICertGraph* graph = dialog_->session->GetGraph();
    if (graph && !Empty(HxPKI::GetTrustedChains(*graph), HxPKI::GetTrustedChainsEnd(*graph)) &&
        trustedFor) {
        icon = kValid;
        const bool selfTrusted = HasSelfSignedSingleTrustedChain(*graph);
        if (IsSelfIdentity())
            case_ = selfTrusted ? 5 : 6;
        else if (selfTrusted)
            case_ = 7;
        else
            // The chain builder goes on beyond a trusted signer: trust at the signer's own
            // certificate is direct whatever the chain's length.
            case_ = HasDirectlyTrustedChain(HxPKI::GetTrustedChains(*graph),
                                            HxPKI::GetTrustedChainsEnd(*graph))
                        ? 8
                        : 9;
        identityTrusted = 1;
    } else {
        icon = kProblem;
        bool marked = false;
        // The loop stops at the first marked chain. The marker is tested ahead of the self and
        // self-signed questions below, so a marked identity gets case 0 even when it is the user's
        // own.
        if (graph)
            for (auto c = graph->ChainsBegin(), end = graph->ChainsEnd(); !(c == end) && !marked; ++c)
                marked = CarriesIdentityMarker(*c);
        const bool selfSigned = graph && HasSelfSignedSingleChain(*graph);
        if (marked)
            case_ = 0;
        else if (IsSelfIdentity())
            case_ = selfSigned ? 1 : 2;
        else
            case_ = selfSigned ? 3 : 4;
    }
    text = SigPropStr(kIdentity[case_][dialog_->certification ? 1 : 0]);
    text.ReplaceToken("%sDATA%", SigPropStr(dataLike ? "IDS_Data" : "IDS_Document"));
    text.ReplaceToken("%sSIGTYPE%",
                      SigPropStr(dialog_->certification ? "IDS_Certification" : "IDS_Signature"));
    return true;
}

namespace {

// FindShortChain returns last when it finds nothing, and the text is then the ordinary "valid"
// one; a hit gives the single level text.
void PathValidLine(const HxPKI::ChainIterator& first, const HxPKI::ChainIterator& last,
                   const char*& icon, CHxText& text) {
    icon = kValid;
    text = SigPropStr(FindShortChain(first, last, 1) == last
                          ? "IDS_TABBEDSIGPROP_SIGNERID_PATH_VALID"
                          : "IDS_TABBEDSIGPROP_SIGNERID_PATH_SINGLE_LEVEL");
}

// Starts from the bad icon and softens it to the problem icon once any chain carries flag 0x8 or
// 0x100; a later chain without them does not turn it back. An empty range keeps the bad icon. The
// iterator first is taken by value because the loop advances it.
void PathInvalidLine(HxPKI::ChainIterator first, const HxPKI::ChainIterator& last,
                     const char*& icon, CHxText& text) {
    text = SigPropStr("IDS_TABBEDSIGPROP_SIGNERID_PATH_INVALID");
    icon = kBad;
    for (; !(first == last); ++first)
        if (HxPKI::SPIUtils::GetTroubleFlags(*first) & (0x8 | 0x100)) icon = kProblem;
}

} // namespace

bool CSignerTab::GetPathLine(const char*& icon, CHxText& text) {
    if (!dialog_->session) return false;
    HxPKI::ICertGraph* graph = dialog_->session->GetGraph();
    if (!graph) return false;
    HxPKI::ICertGraph& g = *graph;
    // The order decides the message. Chains both valid and trusted win; next, a trusted chain with
    // a faulty path is reported as invalid even if some untrusted chain has a valid path. Only
    // without any trusted chain does a merely valid path count, and last come all the chains of
    // the graph.
    if (!Empty(HxPKI::GetPathValidAndTrustedChains(g), HxPKI::GetPathValidAndTrustedChainsEnd(g)))
        PathValidLine(HxPKI::GetPathValidAndTrustedChains(g),
                      HxPKI::GetPathValidAndTrustedChainsEnd(g), icon, text);
    else if (!Empty(HxPKI::GetTrustedChains(g), HxPKI::GetTrustedChainsEnd(g)))
        PathInvalidLine(HxPKI::GetTrustedChains(g), HxPKI::GetTrustedChainsEnd(g), icon, text);
    else if (!Empty(HxPKI::GetPathValidChains(g), HxPKI::GetPathValidChainsEnd(g)))
        PathValidLine(HxPKI::GetPathValidChains(g), HxPKI::GetPathValidChainsEnd(g), icon, text);
    else
        PathInvalidLine(g.ChainsBegin(), g.ChainsEnd(), icon, text);
    return true;
}

bool CSignerTab::GetRevocationLine(const char*& icon, CHxText& text) {
    if (!dialog_->session) return false;
    HxPKI::ICertGraph* graph = dialog_->session->GetGraph();
    if (!graph) return false;
    HxPKI::ICertGraph& g = *graph;
    auto unrevoked = HxPKI::GetPathValidTrustedAndUnRevokedChains(g);
    auto unrevokedEnd = HxPKI::GetPathValidTrustedAndUnRevokedChainsEnd(g);
    auto trusted = HxPKI::GetPathValidAndTrustedChains(g);
    auto trustedEnd = HxPKI::GetPathValidAndTrustedChainsEnd(g);
    // One unrevoked chain settles the matter before the status of the whole graph is asked, so a
    // revoked certificate on another chain does not turn the line bad.
    if (!Empty(unrevoked, unrevokedEnd)) {
        icon = kValid;
        text = SigPropStr(HasDirectlyTrustedChain(unrevoked, unrevokedEnd)
                              ? "IDS_TABBEDSIGPROP_SIGNERID_REV_DIR_TRUST"
                              : "IDS_TABBEDSIGPROP_SIGNERID_REV_VALID");
    } else if (HxPKI::GetGraphRevocationStatus(g) == 1) {
        icon = kBad;
        text = SigPropStr("IDS_TABBEDSIGPROP_SIGNERID_REV_INVALID");
    } else if (!Empty(trusted, trustedEnd)) {
        // Nothing is known about revocation here. At a directly trusted certificate that is still
        // shown as valid; otherwise the line says unknown with the problem icon.
        const bool direct = HasDirectlyTrustedChain(trusted, trustedEnd);
        icon = direct ? kValid : kProblem;
        text = SigPropStr(direct ? "IDS_TABBEDSIGPROP_SIGNERID_REV_DIR_TRUST"
                                 : "IDS_TABBEDSIGPROP_SIGNERID_REV_UNKNOWN");
    } else {
        icon = kProblem;
        text = SigPropStr("IDS_TABBEDSIGPROP_SIGNERID_REV_UNKNOWN_NOT_TRUSTED");
    }
    return true;
}

// True when the first fully good chain has a link whose result source is 1 and the session's
// verification time has 0 as its second member. Without a session, a graph or such a chain there
// is nothing to warn about, and the answer is false.
bool CSignerTab::NeedsEmbedWarning() {
    if (!dialog_->session) return false;
    if (dialog_->session->GetVerificationTime().second != 0) return false;
    HxPKI::ICertGraph* graph = dialog_->session->GetGraph();
    if (!graph) return false;
    // Compared with the end before use, as the loop below dereferences chain. Only this first
    // chain is looked at.
    auto chain = HxPKI::GetPathValidTrustedAndUnRevokedChains(*graph);
    if (chain == HxPKI::GetPathValidTrustedAndUnRevokedChainsEnd(*graph)) return false;
    for (auto link = chain->LinksBegin(), end = chain->LinksEnd(); !(link == end); ++link)
        if (HxPKI::SPIUtils::GetResultSource(*link) == 1) return true;
    return false;
}

// The properties cabinet goes before the signature dictionary, and its entry is used as soon as
// the key exists. A dictionary value that is not a string is ignored, which leads to the "not
// available" text.
CHxText CSignerTab::GetContactInfoText() {
    if (!dialog_->properties.IsEmpty() && dialog_->properties.HasKey("ContactInfo"))
        return CHxText(dialog_->properties.GetTextRef("ContactInfo"));
    if (dialog_->sigDict.GetType() == kQelDict) {
        CQelObj value = dialog_->sigDict.Get(QelAtom("ContactInfo"));
        if (value.GetType() == kQelString) return CHxText::Adopt(value.GetText());
    }
    return SigProp_NotAvailable();
}

void CSignerTab::FillItems() {
    const char* icon = nullptr;
    CHxText text;
    if (GetSummaryLine(icon, text)) {
        SetIcon(0, kSumIcon, icon);
        SetFit(kSumText, text);
    }
    CHxText name;
    SetText(kName, SigProp_GetSignerName(name, *dialog_));
    // The button follows the session alone; OnShowCertificate tests for the graph when it is
    // pressed.
    Enable(kCert, dialog_->session != nullptr);
    for (size_t i = 0; i < 3; ++i) {
        CHxText lineText;
        const char* lineIcon = nullptr;
        const bool shown = i == 0   ? GetIdentityLine(lineIcon, lineText)
                           : i == 1 ? GetPathLine(lineIcon, lineText)
                                    : GetRevocationLine(lineIcon, lineText);
        if (!shown) continue;
        // The three lines use icon slots 2 to 4, the summary has slot 0 and the warning slot 5.
        // These must stay distinct and below the 6 holders requested in the constructor.
        SetIcon(2 + i, kLines[i][0], lineIcon);
        SetFit(kLines[i][1], lineText);
    }
    SetText(kContact, GetContactInfoText());
    // The handler's own preferences (the "Security" section), as its settings write them.
    if (!CQvkHandlerPrefs().GetBool("QvkHandler:ShowSignerWarnings", false)) {
        Hide(kWarnIcon);
        Hide(kWarnText);
    } else if (identityTrusted && !NeedsEmbedWarning()) {
        Hide(kWarnIcon);
        Hide(kWarnText);
    } else {
        // A trusted identity gets here only because NeedsEmbedWarning said yes, so it gets the
        // embed text. An untrusted one gets the contact text, without that question being asked.
        SetIcon(5, kWarnIcon, "A_Alert2_Sm_N.png");
        SetFit(kWarnText, SigPropStr(identityTrusted ? "IDS_TABBEDSIGPROP_SIGNERID_EMBED_INFO"
                                                     : "IDS_TABBEDSIGPROP_SIGNERID_CONTACT_INFO"));
    }
}

void CSignerTab::OnShowCertificate() {
    // Both are tested because a session can be there without a graph, and the next line
    // dereferences the graph.
    if (!dialog_->session || !dialog_->session->GetGraph()) return;
    HxPKI::ICertGraph& graph = *dialog_->session->GetGraph();
    SigPropShowGraph(graph, graph.ChainsEnd(), 1, dialog_->certification ? 98 : 96);
}
