// Entry 20 of the crypto table for other plug-ins opens the certificate viewer.
#include "CertViewerImpl.h"
#include "QvkHandler/CertViewer.h"

#include "TessaryCrypto.h"

namespace {

// Copies another plug-in's viewer options field by field into the viewer's own, builds a
// certificate from the DER bytes and opens the viewer on it; the installer hands this function to
// the crypto table.
bool ShowForTable(void*, const HxUtil::IConstMem& der, const TessaryViewerOptions& o) {
    CertViewerOptions options;
    options.tabMask = o.tabs;
    options.initialTab = o.initialTab;
    options.buildChains = o.buildChains;
    options.checkRevocation = o.checkRevocationFirst;
    options.allowRevocationCheck = o.allowRevocationCheck;
    options.allowTrustEdit = o.editTrust;
    options.allowExport = o.allowExport;
    options.editableTrustFlags = o.editableTrustFlags;
    options.exportOption = o.exportOption;
    const CUIContext context;
    CertViewer_ShowCertificate(context, HxCrypt::CCert(HxUtil::CMemBlob(der)), nullptr, options);
    // Reached once the viewer call returns; a throw goes to the caller instead.
    return true;
}

} // namespace

void InstallPlugInCertificateViewer() {
    SetCertificateViewer(&ShowForTable);
}
