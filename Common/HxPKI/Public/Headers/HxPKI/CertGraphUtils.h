// Reading a graph's results back: the trusted link of a chain, six chain filters, the
// revocation summary of a graph, the chain that stands for it, and the public key of a chain's
// end certificate with inherited DSA parameters.  Nothing here changes the graph.
#pragma once
#include <HxPKI/CertGraph.h>
#include <HxPKI/Library.h>
#include <HxPKI/SPI.h>

#include <HxUtil/Iterator.h>
#include <HxUtil/MemBlob.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/Cab.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace HxPKI {

using ChainIterator = HxUtil::CIterator<ICertChain>;

bool HasTrustedLink(ICertChain& chain);

struct iPathValidChains {
    bool operator()(ICertChain& chain) const;
};
struct iTrustedChains {
    bool operator()(ICertChain& chain) const { return HasTrustedLink(chain); }
};
struct iPathValidAndTrustedChains {
    bool operator()(ICertChain& chain) const;
};
struct iPathValidTrustedAndUnRevokedChains {
    bool operator()(ICertChain& chain) const;
};
struct iTrustedAndUnRevokedChains {
    bool operator()(ICertChain& chain) const;
};
struct iPathValidTrustedAndRevokedChains {
    bool operator()(ICertChain& chain) const;
};

// The last trusted link, or LinksEnd.
LinkIterator FindTrustedLink(ICertChain& chain);
LinkIterator FindTrustedLink(const ChainIterator& chain);
// The link before the last trusted link (the trusted link itself when it is first), or
// LinksEnd.
LinkIterator FindLinkBeforeTrustedLink(ICertChain& chain);
LinkIterator FindLinkBeforeTrustedLink(const ChainIterator& chain);

ChainIterator GetPathValidChains(ICertGraph& graph);
ChainIterator GetPathValidChainsEnd(ICertGraph& graph);
ChainIterator GetTrustedChains(ICertGraph& graph);
ChainIterator GetTrustedChainsEnd(ICertGraph& graph);
ChainIterator GetPathValidAndTrustedChains(ICertGraph& graph);
ChainIterator GetPathValidAndTrustedChainsEnd(ICertGraph& graph);
ChainIterator GetPathValidTrustedAndUnRevokedChains(ICertGraph& graph);
ChainIterator GetPathValidTrustedAndUnRevokedChainsEnd(ICertGraph& graph);
ChainIterator GetTrustedAndUnRevokedChains(ICertGraph& graph);
ChainIterator GetTrustedAndUnRevokedChainsEnd(ICertGraph& graph);
// The alternative trust filter is that one: trusted and not revoked, path-valid or not.
inline ChainIterator GetTrustedChainsAlt(ICertGraph& graph) {
    return GetTrustedAndUnRevokedChains(graph);
}
inline ChainIterator GetTrustedChainsAltEnd(ICertGraph& graph) {
    return GetTrustedAndUnRevokedChainsEnd(graph);
}
ChainIterator GetPathValidTrustedAndRevokedChains(ICertGraph& graph);
ChainIterator GetPathValidTrustedAndRevokedChainsEnd(ICertGraph& graph);

// A filtered position taken apart: a new iterator on a clone of the chain position the filter
// is at.  The argument must hold a filter of the named kind (0x10000001 otherwise).
ChainIterator UnwrapPathValidChains(const ChainIterator& filtered);
ChainIterator UnwrapPathValidAndTrustedChains(const ChainIterator& filtered);
ChainIterator UnwrapPathValidTrustedAndUnRevokedChains(const ChainIterator& filtered);
ChainIterator UnwrapPathValidTrustedAndRevokedChains(const ChainIterator& filtered);

// The best revocation status of the path-valid trusted chains, or of the untrusted chains when
// no chain is both; trusted chains that are not path-valid are left out.  2 for none.
int32_t GetGraphRevocationStatus(ICertGraph& graph);
// The chain that stands for the graph at the revocation requirement level, and its code.
int32_t SelectChain(ICertGraph& graph, uint32_t level, ChainIterator& selected);
int32_t GetRequiredRevocationStatus(ICertGraph& graph, uint32_t level);
bool HasTrustedChainOnlyOutOfValidity(ICertGraph& graph);
// Moves it n steps on (0: where it is).
template <class T> void Advance(HxUtil::IIterator<T>& it, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        it.Next();
}

// Sets 0x10000 in the "TroubleFlags" of every link whose certificate fails meets, and in the
// chain's, keeping the other bits; every link is tested.  The graph form does every chain.
void MarkPolicyAlgorithmRule(ICertChain& chain,
                             const std::function<bool(const HxCrypt::CCert&)>& meets);
void MarkPolicyAlgorithmRule(ICertGraph& graph,
                             const std::function<bool(const HxCrypt::CCert&)>& meets);
// Whether the cabinet holds a "Time" entry.
bool HasTimeEntry(const HxUtil::CCab& cab);
// A second handle on the same host cabinet: writing through it changes the original.
HxUtil::CCab ShareCab(const HxUtil::CCab& cab);

// The DER SubjectPublicKeyInfo of the last link, DSA parameters inherited down the range.
HxUtil::CMemBlob GetChainPublicKey(const LinkIterator& begin, const LinkIterator& end);

namespace SPIUtils {
// The link's revocation record ("RevStatus") and copies of its revocation sessions go to to.
void CopyRevStatus(IChainLink& from, IChainLink& to);
} // namespace SPIUtils

// The operation's requirements in the preferences as text: "ReqRevCheck=<level>;ReqSigProp=<0|1>".
std::string ReqFlagsToText(Operation operation, const IPrefContext& prefs);

namespace CertGraphUtils {
// The graph built again (into built, owned by the caller) from the end certificate of its first
// chain over the certificates of its links, each with the trust its link was given, and
// validated at the graph's validation time under prefs with the requirements of
// ReqFlagsToText put over them.  Revocation is not checked again: a chain and its links keep
// the revocation records and revocation sessions the first validation left on the same
// certificates, and the marks put after path validation (a refused signer's key usage, the
// policy's algorithm rule).  Answers the chain that stands for the new graph at the requirement's
// revocation level (its end when none); built is null for a graph without chains.
ChainIterator BuildAndValidateGraph(Context& context, ICertGraph& graph,
                                    const std::string& requirements, const IPrefContext& prefs,
                                    std::unique_ptr<ICertGraph>& built);
// The chain to report for the graph, or ChainsEnd when none: a path-valid trusted chain that is
// not revoked; else a trusted chain whose only trouble is its validity period; else, while the
// graph's revocation status is not revoked, a path-valid trusted chain.
ChainIterator SelectBestChain(ICertGraph& graph);
} // namespace CertGraphUtils

} // namespace HxPKI
