#include "SigPropViewer.h"

#include "DialogTexts.h"
#include "QvkHandler/CertViewer.h"

#include <iterator>
#include <HxCrypt/Certificates/CertParty.h>

namespace {
std::vector<SigPropViewerCall>& Calls() {
    static std::vector<SigPropViewerCall> calls;
    return calls;
}
} // namespace

void SigPropShowCertificate(const HxUtil::CMemBlob& der, int32_t page, int32_t option) {
    if (der.Size() == 0) return;
    HxCrypt::CCert cert(der);
    Calls().push_back(
        {qvkui::Utf8Of(CHxText(HxCrypt::getPartyDN(cert, true).GetText())), page, option});
    CUIContext context;
    CertViewer_ShowCertificate(context, cert);
}

const std::vector<SigPropViewerCall>& SigPropViewerCalls() {
    return Calls();
}

void ForgetSigPropViewerCalls() {
    Calls().clear();
}
