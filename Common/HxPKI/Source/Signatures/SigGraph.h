// The graph services that signing and verification stand on: certificate sources, building,
// path validation and revocation checking of a signer's graph, and the readings of its
// results.  One seam, so that the operations name each service once; the chain-validation
// library implements it (each function forwards to one call of its own).
#pragma once
#include <HxPKI/CertGraph.h>
#include <HxPKI/CertSource.h>
#include <HxPKI/Context.h>
#include <HxPKI/PrefContext.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/Cab.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Time.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace HxPKI::SigGraph {

using SourcePtr = std::unique_ptr<ICertSource>;

// The directory providers of the context, first to last.
SourcePtr DirectorySource(Context& context);
// Certificates under "0", "1", ... of the cabinet (copied); no trust, no source id.
SourcePtr CabinetSource(const HxUtil::CCab& certificates);
// The certificates given; no trust.
SourcePtr SequenceSource(std::vector<HxCrypt::CCert> certificates);
// first, then second, then third (may be null), each asked in turn; the members are
// borrowed and must outlive the composition.
SourcePtr Composition(ICertSource& first, ICertSource& second, ICertSource* third);

// New graphs owned by the caller.
ICertGraph* BuildGraph(Context& context, const HxCrypt::CCert& cert, ICertSource& source);
ICertGraph* BuildACGraph(Context& context, const HxCrypt::CAttrCert& cert, ICertSource& source);
// A copy of a graph as built, its chains under new identifiers.
ICertGraph* CopyBuiltGraph(const ICertGraph& built);
// Path validation of every chain of the graph and of its sub-graphs at the time.
void ValidateGraph(Context& context, IPrefContext& prefs, ICertGraph& graph, ICertSource& source,
                   const HxUtil::CTime& time);
// Revocation of the graph's path-valid trusted chains, then of its sub-graphs, through the
// context's checkers; evidence goes to the checkers.
void CheckGraphRevocation(Context& context, IPrefContext& prefs, ICertSource& source,
                          ICertGraph& graph, const HxUtil::CTime& time, HxUtil::CCab& evidence);

// Whether a chain is path-valid ("TroubleFlags" 0) and has a trusted link.
bool HasPathValidTrustedChain(ICertGraph& graph);
// The revocation summary of the graph (0 when a chain that counts is not revoked, 1 when all
// are, ...).
int32_t GetGraphRevStatus(ICertGraph& graph);
// The status of the chain that stands for the graph at the revocation-check level.
int32_t SelectChain(ICertGraph& graph, int32_t level);
// The DER SubjectPublicKeyInfo of the chain's last certificate, DSA parameters inherited
// from its issuers; 0x30000005 for an empty chain or one that ends in an attribute
// certificate.
HxUtil::CMemBlob GetEffectivePublicKey(ICertChain& chain);
// Whether the certificate's policies list the identifier or one under it.
bool CertHasPolicy(const HxCrypt::IBaseCert& cert, const HxCrypt::COID& policy);
// The "Certs" list of the graph's result cabinet, made empty when absent (borrowed).
HxUtil::CCab GraphCerts(ICertGraph& graph);
// Appends the bytes to the cabinet's "Certs" list under the next index.
void AddCertToCab(HxUtil::CCab& cabinet, const HxUtil::IConstMem& der);

} // namespace HxPKI::SigGraph
