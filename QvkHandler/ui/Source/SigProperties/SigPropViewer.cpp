#include "SigPropViewer.h"

#include "QvkHandler/CertViewer.h"

#include <HxCrypt/Certificates/Cert.h>

#include <utility>

namespace {

// All tabs, opening on the page, export allowed; option: the trust flags the Trust tab may
// edit.  A graph of the validation comes with trust editing and without a new revocation
// check, a certificate the viewer builds chains for the other way round.
CertViewerOptions Options(uint32_t page, uint32_t option, bool ofValidation) {
    CertViewerOptions o;
    o.tabMask = 0xFFFFFFFFu;
    o.initialTab = page;
    o.buildChains = true;
    o.checkRevocation = false;
    o.allowRevocationCheck = !ofValidation;
    o.allowTrustEdit = ofValidation;
    o.allowExport = true;
    o.editableTrustFlags = option;
    o.exportOption = false;
    return o;
}

} // namespace

HxPKI::ChainIterator SigPropRebuiltGraph(HxPKI::Context& context, HxPKI::IBaseSession& session,
                                         std::unique_ptr<HxPKI::ICertGraph>& built) {
    HxPKI::ICertGraph* graph = session.GetGraph();
    HxPKI::CPrefContext* prefs = session.GetPrefContext();
    if (!graph || !prefs) return {};
    return HxPKI::CertGraphUtils::BuildAndValidateGraph(
        context, *graph, HxPKI::ReqFlagsToText(HxPKI::kVerify, *prefs), *prefs, built);
}

void SigPropShowGraph(HxPKI::ICertGraph& graph, HxUtil::CIterator<HxPKI::ICertChain> designated,
                      uint32_t page, uint32_t option) {
    CertViewer_ShowChain(nullptr, std::move(designated), graph, Options(page, option, true), false);
}

void SigPropShowSessionChain(HxPKI::IBaseSession& session, uint32_t page, uint32_t option) {
    HxPKI::Context context;
    std::unique_ptr<HxPKI::ICertGraph> built;
    HxPKI::ChainIterator chain = SigPropRebuiltGraph(context, session, built);
    if (built) SigPropShowGraph(*built, std::move(chain), page, option);
}

void SigPropShowCertificate(const HxUtil::CMemBlob& der, TarvCab certificates, uint32_t page,
                            uint32_t option) {
    if (der.Size() == 0) return;
    const CUIContext context;
    CertViewer_ShowCertificate(context, HxCrypt::CCert(der), certificates,
                               Options(page, option, false));
}
