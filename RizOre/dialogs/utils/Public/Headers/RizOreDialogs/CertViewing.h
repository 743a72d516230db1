// Showing a certificate from a signing or security dialog.  The default handler's certificate
// viewer does it; the handler puts it in place when it starts (SetDialogCertViewer).
#pragma once
#include <RizOreDialogs/UIContext.h>

#include <HxCrypt/Certificates/Cert.h>

#include <TarvBase.h>

#include <cstdint>
#include <functional>

// Which tabs exist (0x01 General, 0x02 Details, 0x04 Revocation, 0x08 Trust, 0x10 Policy,
// 0x20 Legal), the tab it opens on (one of those bits), and what the tabs may do.
struct CertViewerOptions {
    uint32_t tabMask = 0xFFFFFFFFu;
    uint32_t initialTab = 0x01;
    bool buildChains = true;
    bool checkRevocation = false;
    bool allowRevocationCheck = true;
    bool allowTrustEdit = false;
    bool allowExport = true;
    uint32_t editableTrustFlags = 96;
    bool exportOption = false;
};

// Shows the certificate until the user closes the viewer.  extra: a numbered cabinet of
// further DER certificates to build chains from, or null.
using DialogCertViewer = std::function<void(const CUIContext& context, const HxCrypt::CCert& cert,
                                            TarvCab extra, const CertViewerOptions& options)>;
// Empty takes the viewer away again.
void SetDialogCertViewer(DialogCertViewer viewer);

// Shows the certificate in the viewer put in place; without one the request fails
// ("IDS_ErrFeatureNotSupported") rather than showing nothing.
void ShowDialogCertificate(const CUIContext& context, const HxCrypt::CCert& cert, TarvCab extra,
                           const CertViewerOptions& options);
void ShowDialogCertificate(const CUIContext& context, const HxCrypt::CCert& cert);
