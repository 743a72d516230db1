// The viewer's entry points: a graph as it is, or a certificate whose chains are built and
// validated first; and the private table's entries that open and describe certificates.
#include "CertViewerImpl.h"

#include "QvkHandler/CertTexts.h"
#include "QvkHandler/EngineGlobal.h"

#include "CSubPluginPrefs.h"
#include "DialogTexts.h"
#include "Errors.h"
#include "SecurityHandler.h"
#include "StringTable.h"

#include <HxCrypt/Certificates/CertParty.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Services.h>
#include <HxUtil/Cab.h>

#include <RizOreDialogs/SigLayerDialogs.h>
#include <TarvRizOreHFT.h>

#include <utility>

namespace {

// Opens the certificate viewer for callers that have a graph, a single certificate or a numbered
// cabinet of encodings. The show functions first record the name, then give way to a replacement
// viewer if one is set, and otherwise build and validate chains or wrap the certificate in a graph
// of one link; both ways end in CertViewer_ShowChain, which runs the viewer. The replacement and
// the recorded names are static and shared by all callers. InstallCertViewer hooks these functions
// into the tables and dialogs that call them, whose entry points catch exceptions themselves.
CertViewerProc& Viewer() {
    static CertViewerProc viewer;
    return viewer;
}
std::vector<std::string>& Shown() {
    static std::vector<std::string> shown;
    return shown;
}

// Stores the name as UTF-8 text, so the record does not depend on the certificate's lifetime.
// Repeated showings are recorded again.
void Record(const HxCrypt::IBaseCert& cert, bool subject) {
    Shown().push_back(qvkui::Utf8Of(CHxText(HxCrypt::getPartyDN(cert, subject).GetText())));
}

// A graph of one chain holding only the certificate.
std::unique_ptr<HxPKI::ICertGraph> OneLinkGraph(const char* kind, const HxUtil::CMemBlob& der) {
    auto graph = std::make_unique<HxPKI::CertGraphImpl>();
    // The kind must be "AC" for an attribute certificate, as CertHolder parses any other kind as a
    // public-key certificate.
    graph->AddChain()->AppendLink(kind, der);
    return graph;
}

} // namespace

// Searches the directories only, whereas CertViewer_ValidateAndShow checks with its wider set of
// sources. The evidence cabinet is dropped on return; what the viewer can show afterwards is what
// the graph holds.
void CertViewer_CheckRevocation(HxPKI::ICertGraph& graph, const HxUtil::CTime& time) {
    // Comes before the context, which lists the directory providers used below.
    QvkHandler::InitProviders();
    HxPKI::Context context(QvkHandler::SPIConfiguration());
    HxPKI::CertSourceFromDirectories directories(context.DirProvidersBegin(),
                                                 context.DirProvidersEnd());
    std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
    HxUtil::CCab evidence;
    HxPKI::Services::CheckGraphRevocation(context, *prefs, directories, graph, time, evidence);
}

void CertViewer_ShowChain(const CUIContext* owner, HxUtil::CIterator<HxPKI::ICertChain> designated,
                          HxPKI::ICertGraph& graph, const CertViewerOptions& options,
                          bool checkRevocationFirst) {
    // Uses the graph's own validation time, not the present, so the revocation result matches the
    // moment for which the chains were judged.
    if (checkRevocationFirst) CertViewer_CheckRevocation(graph, graph.GetValidationTime());
    // The viewer works on the caller's graph by reference, so the graph must live until RunViewer
    // returns.
    CCertViewerImpl viewer(owner, std::move(designated), graph, options);
    viewer.RunViewer();
}

// Needs at least one certificate; if both are given, the attribute certificate is the one shown. A
// null cabinet counts as an empty one.
void CertViewer_ValidateAndShow(const CUIContext* owner, const HxCrypt::CCert* cert,
                                const HxCrypt::CAttrCert* attrCert, TarvCab extra,
                                const CertViewerOptions& options) {
    if (!cert && !attrCert)
        throw general_error(static_cast<uint32_t>(StringTableNumber("IDS_ErrParameter")),
                            "CCertViewer", __LINE__);
    QvkHandler::InitProviders();
    HxPKI::Context context(QvkHandler::SPIConfiguration());
    HxPKI::CertSourceFromDirectories directories(context.DirProvidersBegin(),
                                                 context.DirProvidersEnd());
    const HxUtil::CCab extraCab = extra ? HxUtil::CCab(extra) : HxUtil::CCab();
    HxPKI::CertSourceFromJqCab given(extraCab, 0, nullptr);
    // The certificates trusted for this run stand beside the directories, as in validation.
    HxCrypt::CertSourceFromSequence trusted(QvkHandler::RunTrustedCertificates(CQvkHandlerPrefs()),
                                            QvkHandler::kRunTrustFlags);
    // A composition joins two sources, so three need two steps: the run's certificates with the
    // given ones, then the directories in front.
    HxPKI::CertSourceComposition tail(trusted, given);
    HxPKI::CertSourceComposition sources(directories, tail);
    std::unique_ptr<HxPKI::ICertGraph> graph(
        attrCert ? HxPKI::Services::BuildAttrCertGraph(context, *attrCert, sources)
                 : HxPKI::Services::BuildCertGraph(context, *cert, sources));
    // The attribute certificates chosen for the certificate come with it.
    if (!attrCert)
        for (const HxUtil::CMemBlob& der : QvkHandler::GetSelectedAttributeCerts(*cert))
            graph->AddSubGraph(
                HxPKI::Services::BuildAttrCertGraph(context, HxCrypt::CAttrCert(der), sources));
    std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
    // One time value serves both validation and revocation, so the two cannot judge different
    // moments.
    const HxUtil::CTime now;
    // Runs after the attribute certificate graphs have been added, so that they are validated
    // along with the rest.
    HxPKI::Services::ValidateGraph(context, *prefs, *graph, sources, now);
    if (options.checkRevocation) {
        HxUtil::CCab evidence;
        HxPKI::Services::CheckGraphRevocation(context, *prefs, sources, *graph, now, evidence);
    }
    // False, because any revocation check asked for has already been made above. The end iterator
    // designates no particular chain.
    CertViewer_ShowChain(owner, graph->ChainsEnd(), *graph, options, false);
}

void CertViewer_ShowCertificate(const CUIContext& context, const HxCrypt::CCert& cert,
                                TarvCab extra, const CertViewerOptions& options) {
    // Recorded before the branches, so the name is kept even when a replacement viewer takes over
    // or building the chains fails.
    Record(cert, true);
    if (Viewer()) {
        // The replacement gets only the context and the certificate; the cabinet and the options
        // do not reach it.
        Viewer()(context, cert);
        return;
    }
    if (options.buildChains) {
        CertViewer_ValidateAndShow(&context, &cert, nullptr, extra, options);
        return;
    }
    // Nothing is validated on this path: the graph has one link, and only the revocation check may
    // still run.
    std::unique_ptr<HxPKI::ICertGraph> graph = OneLinkGraph("PKC", cert.getEncoded());
    CertViewer_ShowChain(&context, graph->ChainsEnd(), *graph, options, options.checkRevocation);
}

void CertViewer_ShowCertificate(const CUIContext& context, const HxCrypt::CCert& cert) {
    CertViewer_ShowCertificate(context, cert, nullptr, CertViewerOptions());
}

void CertViewer_ShowAttributeCertificate(const CUIContext& context, const HxCrypt::CAttrCert& cert,
                                         TarvCab extra, const CertViewerOptions& options) {
    // Records the issuer's name, where a public-key certificate is recorded under its subject.
    Record(cert, false);
    // The replacement takes only public-key certificates, so while one is set an attribute
    // certificate is recorded but not opened.
    if (Viewer()) return;
    if (options.buildChains) {
        CertViewer_ValidateAndShow(&context, nullptr, &cert, extra, options);
        return;
    }
    std::unique_ptr<HxPKI::ICertGraph> graph = OneLinkGraph("AC", cert.getEncoded());
    CertViewer_ShowChain(&context, graph->ChainsEnd(), *graph, options, options.checkRevocation);
}

void CertViewer_ShowAttributeCertificate(const CUIContext& context,
                                         const HxCrypt::CAttrCert& cert) {
    CertViewer_ShowAttributeCertificate(context, cert, nullptr, CertViewerOptions());
}

// Setting an empty viewer brings the built-in one back.
void SetCertViewer(CertViewerProc viewer) {
    Viewer() = std::move(viewer);
}

// Refers to the live list: later showings add to it, and ForgetShownCertificates empties it under
// the caller.
const std::vector<std::string>& ShownCertificates() {
    return Shown();
}

void ForgetShownCertificates() {
    Shown().clear();
}

namespace {

// The DER certificate under the index of a numbered cabinet; empty when absent.
HxUtil::CMemBlob Numbered(TarvCab cabinet, int32_t index) {
    // A null cabinet, a negative index and an unknown key all give an empty blob, which the
    // callers test by its size.
    if (!cabinet || index < 0) return HxUtil::CMemBlob();
    const HxUtil::CCab cab(cabinet);
    const std::string key = std::to_string(index);
    return cab.KnownKey(key.c_str()) ? cab.GetBinary(key.c_str()) : HxUtil::CMemBlob();
}

// Entries 1 to 3: the certificate opens on the entry's tab.
// A failure is reported to the user: nothing unwinds into the calling plug-in.
template <uint32_t Page> void PrivRizOreHFT_ViewCertificate(TarvCab cabinet, int32_t index) try {
    const HxUtil::CMemBlob der = Numbered(cabinet, index);
    // An absent certificate ends the call silently; only exceptions are reported.
    if (der.Size() == 0) return;
    CertViewerOptions options;
    options.initialTab = Page;
    options.buildChains = options.checkRevocation = options.allowRevocationCheck =
        options.allowTrustEdit = options.allowExport = true;
    // 96 is 0x60, the bits 0x20 and 0x40. The Trust tab masks what it imports with this value, and
    // drops 0x40 when trust is inherited.
    options.editableTrustFlags = 96;
    options.exportOption = false;
    const CUIContext context;
    // The cabinet goes along whole, so its other certificates can serve in building the chains.
    CertViewer_ShowCertificate(context, HxCrypt::CCert(der), cabinet, options);
} catch (...) {
    qvkui::ReportQuietly(__LINE__, "CCertViewer");
}

// Adds to what the target already holds instead of replacing it. A null target is skipped, so a
// caller can leave out texts it does not want.
void AppendUtf8(TarvText target, const std::string& text) {
    if (!target) return;
    CHxText value = qvkui::Utf8Text(text);
    CHxText out = CHxText::Borrow(target);
    out.Append(value.Text());
}

// Entry 4: the texts that describe the certificate of the index.
void PrivRizOreHFT_DescribeCertificate(TarvCab cabinet, int32_t index, TarvText subject,
                                       TarvText issuer, TarvText from, TarvText to,
                                       TarvText last) try {
    const HxUtil::CMemBlob der = Numbered(cabinet, index);
    if (der.Size() == 0) return;
    const HxCrypt::CCert cert(der);
    const auto resource = [](int32_t number) {
        return qvkui::Utf8Of(CHxText(static_cast<uint16_t>(number)));
    };
    // The targets are filled one after another, so a failure midway leaves the earlier ones
    // filled.
    AppendUtf8(subject, qvkui::Utf8Of(CHxText(cert.getSubject().toString(", ").GetText())));
    AppendUtf8(issuer,
               resource(1189) + qvkui::Utf8Of(CHxText(cert.getIssuer().toString(", ").GetText())));
    const HxUtil::CTime notBefore = cert.getNotBefore(), notAfter = cert.getNotAfter();
    AppendUtf8(from, resource(1190) + CertViewer_DateText(&notBefore));
    AppendUtf8(to, resource(1191) + CertViewer_DateText(&notAfter));
    // Resource 1003 separates the usages. Without a key usage extension only the leading text of
    // 1192 is added.
    AppendUtf8(last, resource(1192) + CertViewer_KeyUsageText(cert, resource(1003)));
} catch (...) {
    qvkui::ReportQuietly(__LINE__, "CCertViewer");
}

// The signature layer's viewer: the certificate on the page asked (a tab's bit, else the
// summary), the cabinet the certificates to build its chains from.
void ShowSigLayerCertificate(const HxUtil::CMemBlob& der, TarvCab chain, uint32_t page) try {
    CertViewerOptions options;
    // Accepts a page only if exactly one bit is set and it is among the lowest six. 0x04 is kept;
    // 0x06 has two bits (6 & 5 is 4), 0x40 is outside the mask and 0 has none, so all three open
    // the summary, 0x01.
    options.initialTab = (page & 0x3F) && !(page & (page - 1)) ? page : 0x01;
    const CUIContext context;
    CertViewer_ShowCertificate(context, HxCrypt::CCert(der), chain, options);
} catch (...) {
    qvkui::ReportQuietly(__LINE__, "CCertViewer");
}

} // namespace

namespace QvkHandler {

// The table stores untyped procedures, so the compiler cannot check the casts: a change to an
// entry's parameters must be matched by its callers.
void InstallCertViewer() {
    using namespace TarvPrivRizOre;
    SetPrivRizOreHFTEntry(kViewCertificate1,
                          reinterpret_cast<TarvProc>(&PrivRizOreHFT_ViewCertificate<0x01>));
    SetPrivRizOreHFTEntry(kViewCertificate32,
                          reinterpret_cast<TarvProc>(&PrivRizOreHFT_ViewCertificate<0x20>));
    SetPrivRizOreHFTEntry(kViewCertificate4,
                          reinterpret_cast<TarvProc>(&PrivRizOreHFT_ViewCertificate<0x04>));
    SetPrivRizOreHFTEntry(kDescribeCertificate,
                          reinterpret_cast<TarvProc>(&PrivRizOreHFT_DescribeCertificate));
    SetSigLayerCertificateViewer(&ShowSigLayerCertificate);
    InstallPlugInCertificateViewer();
    // The lambda picks the four-argument overload of CertViewer_ShowCertificate. Unlike the table
    // entries it catches nothing, so exceptions reach the dialog that called it.
    SetDialogCertViewer([](const CUIContext& context, const HxCrypt::CCert& cert, TarvCab extra,
                           const CertViewerOptions& options) {
        CertViewer_ShowCertificate(context, cert, extra, options);
    });
}

} // namespace QvkHandler
