// Certificate graph utilities.
#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/Errors.h>
#include <HxPKI/SPIUtils.h>

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Keys/PublicKey.h>

namespace HxPKI {

using namespace SPIUtils;

namespace {
// Reads the flags of the chain itself; flags set on a link alone do not count here.
bool PathValid(ICertChain& chain) {
    return GetTroubleFlags(chain) == 0;
}
// Both ends of a filtered range wrap the same graph end. When no chain meets the predicate, the
// begin form runs through to that end and compares equal to the end form, which is how SelectChain
// tests for an empty range.
template <class Pred> ChainIterator Filter(ICertGraph& graph, bool atEnd) {
    ChainIterator begin = atEnd ? graph.ChainsEnd() : graph.ChainsBegin();
    return ChainIterator(
        new HxUtil::CIterator_if<ICertChain, Pred>(begin, graph.ChainsEnd(), Pred()));
}
// Gives back the plain chain iterator inside a filtered one. The predicate is part of the filter's
// type, so unwrapping with another predicate than the one it was made with fails the cast and
// throws.
template <class Pred> ChainIterator Unwrap(const ChainIterator& filtered) {
    auto* filter = dynamic_cast<HxUtil::CIterator_if<ICertChain, Pred>*>(filtered.Get());
    if (!filter) throw HxUtil::SimpleException(0x10000001, "CertGraphUtils", 1);
    return filter->Current();
}
} // namespace

bool HasTrustedLink(ICertChain& chain) {
    return !(FindTrustedLink(chain) == chain.LinksEnd());
}
bool iPathValidChains::operator()(ICertChain& chain) const {
    return PathValid(chain);
}
bool iPathValidAndTrustedChains::operator()(ICertChain& chain) const {
    return PathValid(chain) && HasTrustedLink(chain);
}
bool iPathValidTrustedAndUnRevokedChains::operator()(ICertChain& chain) const {
    return PathValid(chain) && HasTrustedLink(chain) && GetChainRevStatus(chain) == kRevValid;
}
// Path trouble is not asked about here, so a chain with trouble flags can still match.
bool iTrustedAndUnRevokedChains::operator()(ICertChain& chain) const {
    return HasTrustedLink(chain) && GetChainRevStatus(chain) == kRevValid;
}
bool iPathValidTrustedAndRevokedChains::operator()(ICertChain& chain) const {
    return PathValid(chain) && HasTrustedLink(chain) && GetChainRevStatus(chain) == kRevInvalid;
}

// The search runs on after a match, so the last trusted link wins: with trust flags on links 1 and
// 3 of a chain, link 3 is returned. LinksEnd means that no link is trusted.
LinkIterator FindTrustedLink(ICertChain& chain) {
    LinkIterator found = chain.LinksEnd();
    for (LinkIterator it = chain.LinksBegin(); !(it == chain.LinksEnd()); ++it)
        if (GetTrustFlags(*it) != 0) found = it;
    return found;
}
LinkIterator FindTrustedLink(const ChainIterator& chain) {
    return FindTrustedLink(*chain);
}
LinkIterator FindLinkBeforeTrustedLink(ICertChain& chain) {
    LinkIterator found = chain.LinksEnd();
    LinkIterator previous = chain.LinksEnd();
    for (LinkIterator it = chain.LinksBegin(); !(it == chain.LinksEnd()); ++it) {
        // The link before the last trusted one is wanted. In a chain of three with the third
        // trusted, this is the second; a trusted first link has nothing before it and stands for
        // itself.
        if (GetTrustFlags(*it) != 0) found = previous == chain.LinksEnd() ? it : previous;
        previous = it;
    }
    return found;
}
LinkIterator FindLinkBeforeTrustedLink(const ChainIterator& chain) {
    return FindLinkBeforeTrustedLink(*chain);
}

// Makes the begin and end functions of one filtered range from the same predicate, so that the two
// can be compared with each other.
#define HXPKI_FILTER(Name, Pred)                                                                   \
    ChainIterator Get##Name(ICertGraph& graph) {                                                   \
        return Filter<Pred>(graph, false);                                                         \
    }                                                                                              \
    ChainIterator Get##Name##End(ICertGraph& graph) {                                              \
        return Filter<Pred>(graph, true);                                                          \
    }
HXPKI_FILTER(PathValidChains, iPathValidChains)
HXPKI_FILTER(TrustedChains, iTrustedChains)
HXPKI_FILTER(PathValidAndTrustedChains, iPathValidAndTrustedChains)
HXPKI_FILTER(PathValidTrustedAndUnRevokedChains, iPathValidTrustedAndUnRevokedChains)
HXPKI_FILTER(TrustedAndUnRevokedChains, iTrustedAndUnRevokedChains)
HXPKI_FILTER(PathValidTrustedAndRevokedChains, iPathValidTrustedAndRevokedChains)
#undef HXPKI_FILTER

ChainIterator UnwrapPathValidChains(const ChainIterator& filtered) {
    return Unwrap<iPathValidChains>(filtered);
}
ChainIterator UnwrapPathValidAndTrustedChains(const ChainIterator& filtered) {
    return Unwrap<iPathValidAndTrustedChains>(filtered);
}
ChainIterator UnwrapPathValidTrustedAndUnRevokedChains(const ChainIterator& filtered) {
    return Unwrap<iPathValidTrustedAndUnRevokedChains>(filtered);
}
ChainIterator UnwrapPathValidTrustedAndRevokedChains(const ChainIterator& filtered) {
    return Unwrap<iPathValidTrustedAndRevokedChains>(filtered);
}

// Revocation is decided by the path-valid trusted chains, or, when there is none, by the chains
// without a trusted link (best first: 0, 3, 2, 1).  A trusted chain that is not path-valid was
// never checked and decides nothing: a certificate that only claims the issuer's name and key
// identifier must not hide the revocation found on the real chain.
int32_t GetGraphRevocationStatus(ICertGraph& graph) {
    // The first round looks at trusted chains, the second at chains without a trusted link. The
    // second is reached only if the first counted no chain, since any counted chain leads to a
    // return.
    for (bool trusted : {true, false}) {
        bool seen = false, trouble = false, unknown = false;
        for (ChainIterator it = graph.ChainsBegin(); !(it == graph.ChainsEnd()); ++it) {
            if (HasTrustedLink(*it) != trusted || (trusted && !PathValid(*it))) continue;
            seen = true;
            const int32_t s = GetChainRevStatus(*it);
            // One valid chain settles the whole graph, whatever the others say.
            if (s == kRevValid) return kRevValid;
            trouble = trouble || s == kRevTrouble;
            unknown = unknown || s == kRevUnknown;
        }
        // Without a valid chain, trouble outranks unknown, and both outrank revoked: one revoked
        // and one unknown chain give kRevUnknown. Revoked is the answer only when no counted chain
        // left the matter open.
        if (trouble) return kRevTrouble;
        if (unknown) return kRevUnknown;
        if (seen) return kRevInvalid;
    }
    // Reached for an empty graph, or when the only chains are trusted ones with path trouble,
    // which neither round counts.
    return kRevUnknown;
}

// Goes down from the strictest test to the weakest, and each test relies on the ones before it
// having been decided. The selected iterator can be ChainsEnd whatever the return value, so it
// must be compared with that before it is dereferenced.
int32_t SelectChain(ICertGraph& graph, uint32_t level, ChainIterator& selected) {
    if (graph.ChainsBegin() == graph.ChainsEnd()) {
        selected = graph.ChainsEnd();
        return kRevUnknown;
    }
    ChainIterator valid = GetPathValidChains(graph);
    if (valid == GetPathValidChainsEnd(graph)) {
        selected = graph.ChainsBegin();
        // Any one of these four bits makes the result unknown. Flags 0x9 share bits with the mask
        // and give kRevUnknown; 0x10 alone shares none and gives kRevInvalid.
        return (GetTroubleFlags(*selected) & (0x1 | 0x2 | 0x8 | 0x100)) ? kRevUnknown : kRevInvalid;
    }
    ChainIterator trusted = GetPathValidAndTrustedChains(graph);
    if (trusted == GetPathValidAndTrustedChainsEnd(graph)) {
        selected = UnwrapPathValidChains(valid);
        return kRevUnknown;
    }
    ChainIterator good = GetPathValidTrustedAndUnRevokedChains(graph);
    if (!(good == GetPathValidTrustedAndUnRevokedChainsEnd(graph))) {
        selected = UnwrapPathValidTrustedAndUnRevokedChains(good);
        return kRevValid;
    }
    // A path-valid trusted chain is known to exist at this point, so the graph's status comes from
    // such chains and not from the untrusted ones.
    if (GetGraphRevocationStatus(graph) == kRevInvalid) {
        selected =
            UnwrapPathValidTrustedAndRevokedChains(GetPathValidTrustedAndRevokedChains(graph));
        return kRevInvalid;
    }
    if (level == 3) {
        selected = UnwrapPathValidAndTrustedChains(trusted);
        return kRevUnknown;
    }
    // At this level an unknown status is accepted, as in GetRequiredRevocationStatus: the first
    // trusted chain without path trouble whose status is unknown is returned as kRevValid.
    if (level == 2) {
        ChainIterator fallback = graph.ChainsEnd();
        for (ChainIterator it = graph.ChainsBegin(); !(it == graph.ChainsEnd()); ++it) {
            if (GetTroubleFlags(*it) != 0) {
                fallback = it;
                continue;
            }
            if (HasTrustedLink(*it) && GetChainRevStatus(*it) == kRevUnknown) {
                selected = it;
                return kRevValid;
            }
        }
        selected = fallback;
        return kRevTrouble;
    }
    selected = graph.ChainsEnd();
    return kRevValid;
}

// The level sets how much doubt is tolerated. Levels 0 and 1 object to revocation alone, level 2
// to trouble as well, and level 3 passes the status on unchanged. An unknown status thus becomes
// kRevValid at level 2 but stays kRevUnknown at level 3.
int32_t GetRequiredRevocationStatus(ICertGraph& graph, uint32_t level) {
    const int32_t s = GetGraphRevocationStatus(graph);
    switch (level) {
    case 0:
    case 1:
        return s == kRevInvalid ? kRevInvalid : kRevValid;
    case 2:
        return (s == kRevInvalid || s == kRevTrouble) ? s : kRevValid;
    case 3:
        return s;
    default:
        return kRevUnknown;
    }
}

static bool TrustedOnlyOutOfValidity(ICertChain& chain) {
    // The flags are compared as a whole, not masked: a chain that is out of validity and has any
    // further trouble does not qualify.
    return HasTrustedLink(chain) && GetTroubleFlags(chain) == Trouble::kNotTimeValid;
}

bool HasTrustedChainOnlyOutOfValidity(ICertGraph& graph) {
    for (ChainIterator it = graph.ChainsBegin(); !(it == graph.ChainsEnd()); ++it)
        if (TrustedOnlyOutOfValidity(*it)) return true;
    return false;
}

namespace CertGraphUtils {

// Separate passes make the kind of chain count before its position: a fully valid chain at the end
// of the list beats an expired one at the front. ChainsEnd means that no chain qualified.
ChainIterator SelectBestChain(ICertGraph& graph) {
    for (ChainIterator it = graph.ChainsBegin(); !(it == graph.ChainsEnd()); ++it)
        if (iPathValidTrustedAndUnRevokedChains()(*it)) return it;
    for (ChainIterator it = graph.ChainsBegin(); !(it == graph.ChainsEnd()); ++it)
        if (TrustedOnlyOutOfValidity(*it)) return it;
    // Chains that are path-valid and trusted but not known to be valid are considered last, and
    // not at all once the graph counts as revoked.
    if (GetGraphRevocationStatus(graph) != kRevInvalid)
        for (ChainIterator it = graph.ChainsBegin(); !(it == graph.ChainsEnd()); ++it)
            if (iPathValidAndTrustedChains()(*it)) return it;
    return graph.ChainsEnd();
}

} // namespace CertGraphUtils

void MarkPolicyAlgorithmRule(ICertChain& chain,
                             const std::function<bool(const HxCrypt::CCert&)>& meets) {
    bool any = false;
    for (LinkIterator it = chain.LinksBegin(); !(it == chain.LinksEnd()); ++it) {
        if (meets(HxCrypt::CCert(it->GetCertificate()))) continue;
        // The flag is added to those already set, so earlier findings on the link are kept.
        SetTroubleFlags(*it, GetTroubleFlags(*it) | Trouble::kPolicyAlgorithmRule);
        any = true;
    }
    // The chain needs the flag too, because path validity is read from the chain's flags. One
    // failing link thus takes the whole chain out of the path-valid filters, so marking has to
    // come before a chain is selected.
    if (any) SetTroubleFlags(chain, GetTroubleFlags(chain) | Trouble::kPolicyAlgorithmRule);
}

void MarkPolicyAlgorithmRule(ICertGraph& graph,
                             const std::function<bool(const HxCrypt::CCert&)>& meets) {
    // Marks the graph's own chains; subgraphs are not entered.
    for (ChainIterator it = graph.ChainsBegin(); !(it == graph.ChainsEnd()); ++it)
        MarkPolicyAlgorithmRule(*it, meets);
}

bool HasTimeEntry(const HxUtil::CCab& cab) {
    return cab.KnownKey("Time");
}

HxUtil::CCab ShareCab(const HxUtil::CCab& cab) {
    return HxUtil::CCab(cab.HostCab());
}

// Returns the encoded key of the last certificate in the range. The range must run from issuer to
// subject, because missing DSA parameters are handed down from each key to the next; an empty
// range throws.
HxUtil::CMemBlob GetChainPublicKey(const LinkIterator& begin, const LinkIterator& end) {
    if (begin == end) Throw(kErrWrongClass, "CertGraphUtils", __LINE__);
    LinkIterator last = begin;
    for (LinkIterator it = begin; !(it == end); ++it)
        last = it;
    // The last link supplies the key, so its kind is checked before any certificate is parsed.
    if (last->GetKind() == "AC") Throw(kErrWrongClass, "CertGraphUtils", __LINE__);
    LinkIterator it = begin;
    HxCrypt::CPublicKey current = HxCrypt::CCert(it->GetCertificate()).getPublicKey();
    for (++it; !(it == end); ++it) {
        HxCrypt::CPublicKey next = HxCrypt::CCert(it->GetCertificate()).getPublicKey();
        // An algorithm identifier with the DSA OID and no parameters, the form a key has when it
        // inherits them from its issuer.
        const HxCrypt::CAlgorithmID bare{HxCrypt::COID(HxCrypt::OIDRow::kIdDsa)};
        if (next.getAlgorithmID() == bare &&
            current.getKeyAlgorithmOID().is(HxCrypt::OIDRow::kIdDsa))
            next.setAlgorithmID(current.getAlgorithmID());
        // The key is carried on with any parameters it has just received. If the first certificate
        // has them and the next two do not, the second gets them from the first and the third from
        // the second.
        current = next;
    }
    return current.getEncoded();
}

} // namespace HxPKI
