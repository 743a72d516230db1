// The certificate viewer: a graph of chains, one public-key certificate or one attribute
// certificate shown with its chains and tabs until the user closes it.  Every call is also
// recorded (the subject's distinguished name, UTF-8; an attribute certificate's issuer), and a
// viewer put in place with SetCertViewer stands in for the dialog.
#pragma once
#include <RizOreDialogs/CertViewing.h>
#include <RizOreDialogs/UIContext.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Attributes/CertAttr.h>
#include <HxPKI/CertGraph.h>

#include <TarvBase.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The graph's chains; designated (at the graph's end of chains: none) is shown first.
// With checkRevocationFirst the graph's revocation is checked before it opens.
void CertViewer_ShowChain(const CUIContext* owner, HxUtil::CIterator<HxPKI::ICertChain> designated,
                          HxPKI::ICertGraph& graph, const CertViewerOptions& options,
                          bool checkRevocationFirst = false);
// extra: a numbered cabinet of further DER certificates to build chains from, or null.
void CertViewer_ShowCertificate(const CUIContext& context, const HxCrypt::CCert& cert,
                                TarvCab extra, const CertViewerOptions& options);
void CertViewer_ShowCertificate(const CUIContext& context, const HxCrypt::CCert& cert);
void CertViewer_ShowAttributeCertificate(const CUIContext& context, const HxCrypt::CAttrCert& cert,
                                         TarvCab extra, const CertViewerOptions& options);
void CertViewer_ShowAttributeCertificate(const CUIContext& context, const HxCrypt::CAttrCert& cert);
// The building path of the two above; neither certificate raises the parameter error.
void CertViewer_ValidateAndShow(const CUIContext* owner, const HxCrypt::CCert* cert,
                                const HxCrypt::CAttrCert* attrCert, TarvCab extra,
                                const CertViewerOptions& options);

using CertViewerProc = std::function<void(const CUIContext&, const HxCrypt::CCert&)>;
// Puts a viewer in place of the dialog (empty: the dialog again); the calls are recorded
// either way.
void SetCertViewer(CertViewerProc viewer);
// The subjects shown so far, in order; cleared by ForgetShownCertificates.
const std::vector<std::string>& ShownCertificates();
void ForgetShownCertificates();

namespace QvkHandler {
// Puts the viewer's entries of the private table in place, and the viewer of the signature
// layer's dialogs.
void InstallCertViewer();
} // namespace QvkHandler
