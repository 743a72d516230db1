#include "QvkHandler/CertViewer.h"

#include <HxCrypt/CertParty.h>

#include "DialogTexts.h"

#include <utility>

namespace {

CertViewerProc& Viewer() {
    static CertViewerProc viewer;
    return viewer;
}
std::vector<std::string>& Shown() {
    static std::vector<std::string> shown;
    return shown;
}

} // namespace

void CertViewer_ShowCertificate(const CUIContext& context, const HxCrypt::CCert& cert) {
    Shown().push_back(qvkui::Utf8Of(CHxText(HxCrypt::getPartyDN(cert, true).GetText())));
    if (Viewer()) Viewer()(context, cert);
}

void CertViewer_ShowAttributeCertificate(const CUIContext&, const HxCrypt::CAttrCert& cert) {
    Shown().push_back(qvkui::Utf8Of(CHxText(HxCrypt::getPartyDN(cert, false).GetText())));
}

void SetCertViewer(CertViewerProc viewer) {
    Viewer() = std::move(viewer);
}

const std::vector<std::string>& ShownCertificates() {
    return Shown();
}

void ForgetShownCertificates() {
    Shown().clear();
}
