// The graph services of signing and verification, one call of chain validation each.
#include "SigGraph.h"

#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/SPIUtils.h>
#include <HxPKI/Services.h>

namespace HxPKI::SigGraph {

// Forwards the certificate-graph work of signing and verification to the chain-validation services
// and keeps no state of its own. The source functions return owned sources, which the build
// functions draw on and which validation and revocation checking take again. A graph is built
// first, then validated, then checked for revocation, and the functions that read results depend
// on those steps having run. Results stay in the graph passed in.
SourcePtr DirectorySource(Context& context) {
    return std::make_unique<CertSourceFromDirectories>(context.DirProvidersBegin(),
                                                       context.DirProvidersEnd());
}

SourcePtr CabinetSource(const HxUtil::CCab& certificates) {
    return std::make_unique<CertSourceFromJqCab>(certificates, 0, nullptr);
}

SourcePtr SequenceSource(std::vector<HxCrypt::CCert> certificates) {
    return std::make_unique<HxCrypt::CertSourceFromSequence>(certificates, 0);
}

SourcePtr Composition(ICertSource& first, ICertSource& second, ICertSource* third) {
    // The three-member form takes references and cannot express a missing member, so a null third
    // needs the two-member composition.
    if (!third) return std::make_unique<CertSourceComposition>(first, second);
    return std::make_unique<CertSourceComposition>(
        MakeCertSourceComposition3(first, second, *third));
}

// The result is a bare pointer that the caller must own at once; BuildSignerGraph puts it straight
// into a unique_ptr.
ICertGraph* BuildGraph(Context& context, const HxCrypt::CCert& cert, ICertSource& source) {
    return Services::BuildCertGraph(context, cert, source);
}

ICertGraph* BuildACGraph(Context& context, const HxCrypt::CAttrCert& cert, ICertSource& source) {
    return Services::BuildAttrCertGraph(context, cert, source);
}

ICertGraph* CopyBuiltGraph(const ICertGraph& built) {
    return Services::CopyBuiltGraph(built);
}

void ValidateGraph(Context& context, IPrefContext& prefs, ICertGraph& graph, ICertSource& source,
                   const HxUtil::CTime& time) {
    Services::ValidateGraph(context, prefs, graph, source, time);
}

void CheckGraphRevocation(Context& context, IPrefContext& prefs, ICertSource& source,
                          ICertGraph& graph, const HxUtil::CTime& time, HxUtil::CCab& evidence) {
    Services::CheckGraphRevocation(context, prefs, source, graph, time, evidence);
}

bool HasPathValidTrustedChain(ICertGraph& graph) {
    // The range of matching chains is empty when its begin equals its end. BuildSignerGraph asks
    // this after ValidateGraph to decide whether revocation is worth checking.
    return GetPathValidAndTrustedChains(graph) != GetPathValidAndTrustedChainsEnd(graph);
}

int32_t GetGraphRevStatus(ICertGraph& graph) {
    return GetGraphRevocationStatus(graph);
}

int32_t SelectChain(ICertGraph& graph, int32_t level) {
    // The service also reports which chain it selected, but that iterator is dropped here and
    // callers get the status alone. The HxPKI qualifier on the call picks the outer function over
    // this one of the same name.
    ChainIterator selected = graph.ChainsEnd();
    return HxPKI::SelectChain(graph, static_cast<uint32_t>(level), selected);
}

HxUtil::CMemBlob GetEffectivePublicKey(ICertChain& chain) {
    return GetChainPublicKey(chain.LinksBegin(), chain.LinksEnd());
}

bool CertHasPolicy(const HxCrypt::IBaseCert& cert, const HxCrypt::COID& policy) {
    return SPIUtils::HasPolicyContaining(cert, policy);
}

HxUtil::CCab GraphCerts(ICertGraph& graph) {
    return SPIUtils::GetCerts(graph);
}

void AddCertToCab(HxUtil::CCab& cabinet, const HxUtil::IConstMem& der) {
    SPIUtils::AppendCert(cabinet, der);
}

} // namespace HxPKI::SigGraph
