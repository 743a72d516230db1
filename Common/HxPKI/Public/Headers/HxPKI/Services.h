// The chain validation service: builds the certificate graph of a certificate through the
// first chain builder of the context (trusted chains first, then shortest), validates every
// chain, and checks revocation of the path-valid trusted chains through the context's
// revocation checkers: in ascending order, first offline, then with the caller's preferences,
// stopping at the first chain found not revoked.  All results land in the result cabinets.
#pragma once
#include <HxPKI/CertGraphImpl.h>
#include <HxPKI/CertSource.h>
#include <HxPKI/Context.h>
#include <HxPKI/PrefContext.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Attributes/CertAttr.h>
#include <HxUtil/Time.h>

namespace HxPKI {

class Services {
public:
    // New graphs owned by the caller.
    static ICertGraph* BuildCertGraph(Context& context, const HxCrypt::CCert& cert,
                                      ICertSource& source);
    static ICertGraph* BuildAttrCertGraph(Context& context, const HxCrypt::CAttrCert& cert,
                                          ICertSource& source);
    static ICertGraph* BuildGraph(Context& context, const HxCrypt::CCert* cert,
                                  const HxCrypt::CAttrCert* attrCert, ICertSource& source);
    // A copy of a graph as built, not yet validated, for another validation over the same
    // sources: its chains and those of its sub-graphs under new identifiers.
    static ICertGraph* CopyBuiltGraph(const ICertGraph& built);

    // The graph of cert over source (owned by the caller), validated now with the default
    // preferences over the same source.  With a cabinet, the graph's first chain is written
    // into it from the certificate up, as "0", "1", ...; numbered entries after the chain are
    // removed.
    static ICertGraph* GraphToCab(Context& context, const HxCrypt::CCert& cert, ICertSource& source,
                                  HxUtil::CCab* cabinet);

    static void ValidateGraph(Context& context, IPrefContext& prefs, ICertGraph& graph,
                              ICertSource& source, const HxUtil::CTime& time);
    static void ValidateCertGraph(Context& context, IPrefContext& prefs, ICertGraph& graph,
                                  ICertSource& source, const HxUtil::CTime& time);

    static int32_t CheckGraphRevocation(Context& context, IPrefContext& prefs, ICertSource& source,
                                        ICertGraph& graph, const HxUtil::CTime& time,
                                        HxUtil::CCab& evidence);
    static int32_t CheckChainsRevocation(Context& context, IPrefContext& prefs, ICertSource& source,
                                         ICertGraph& graph, const HxUtil::CTime& time,
                                         HxUtil::CCab& evidence);
    static int32_t ChainRevStatus(LinkIterator first, const LinkIterator& end);

    static HxUtil::CMemBlob FetchTimeStamp(Context& context, IPrefContext& prefs,
                                           ICertGraph* graph);

    // The chain order: a trusted chain first; then the shorter path from the last trusted
    // link (or the whole chain) to the leaf.
    static bool ChainBefore(ICertChain& a, ICertChain& b);
};

} // namespace HxPKI
