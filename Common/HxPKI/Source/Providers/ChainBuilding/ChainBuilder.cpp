// Issuer search: chains from a certificate to the issuers its sources know, and trouble flags.
#include "ChainBuilder.h"
#include "AIACertSource.h"

#include <HxPKI/CertSources.h>
#include <HxPKI/Context.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/Providers/ProviderPrefs.h>
#include <HxPKI/SPIUtils.h>

#include "GraphInternal.h"

#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/Certificates/CertDescription.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/Exception.h>

#include <memory>
#include <optional>
#include <string>

namespace HxCrypt {

using HxPKI::LinkIterator;
namespace Trouble = HxPKI::Trouble;

// The limits of one whole search. All branches of the recursion share it by reference, so a chain
// or download used in one branch is no longer available to the others. chains starts at 1 because
// StartChain has already added the first chain.
struct ChainBuilder::SearchState {
    uint32_t chains = 1;
    int32_t downloads = kMaxDownloads;
    HxPKI::IPrefContext* prefs = nullptr;
};

namespace {

HxUtil::Logger& Log(const HxPKI::IPrefContext& prefs) {
    return HxPKI::PKILog(prefs);
}

// Empty both when the extension is missing and when it has no key identifier; the query then does
// not narrow by key.
std::optional<HxUtil::CMemBlob> AuthorityKeyIdOf(const IBaseCert& cert) {
    const CAuthorityKeyIdentifier* aki = GetAuthorityKeyIdentifier(cert.getExtensions());
    if (aki && aki->keyIdentifier()) return aki->keyIdentifier()->octets();
    return std::nullopt;
}

HxPKI::CertQuery QueryFor(const CCert& cert) {
    HxPKI::CertQuery q;
    q.subject = cert.getEncoded();
    q.authorityKeyId = AuthorityKeyIdOf(cert);
    return q;
}

void WriteTrust(HxPKI::IChainLink& link, const HxPKI::CertInfo& info) {
    // The flags are stored as a signed number, so a value with the top bit set reads back as
    // negative until it is cast again.
    link.GetResults().PutInt("TrustFlags", static_cast<int32_t>(info.trustFlags));
    link.GetResults().PutCab("TrustSources", info.sources);
}

// Appends copies of links (kind and DER only) to a chain.
class EndEntityAppender : public HxUtil::CBase, public HxUtil::IOutputIterator<HxPKI::IChainLink> {
public:
    explicit EndEntityAppender(HxPKI::ICertChain& chain) : chain_(&chain) {}
    IOutputIterator* Clone() const override { return new EndEntityAppender(*this); }
    void Put(const HxPKI::IChainLink& link) override {
        chain_->AppendLink(link.GetKind().c_str(), link.GetCertificate());
    }

private:
    HxPKI::ICertChain* chain_;
};

} // namespace

std::string describeForLog(const IBaseCert& cert) {
    return HxUtil::ToString(describeCertificate(cert)).c_str();
}

bool isUnrecognizedCriticalExtension(const IExtension& extension) {
    if (!extension.isCritical()) return false;
    // Validation rejects a critical extension that is not in this table. A new row therefore makes
    // certificates pass that were refused before, and should be added only once the extension is
    // really processed.
    static constexpr uint32_t kRows[] = {OIDRow::kBasicConstraints,
                                         OIDRow::kCRLDistributionPoints,
                                         OIDRow::kKeyUsage,
                                         OIDRow::kNameConstraints,
                                         OIDRow::kSubjectAltName,
                                         OIDRow::kIssuerAltName,
                                         OIDRow::kPrivateKeyUsagePeriod,
                                         OIDRow::kCertificatePolicies,
                                         OIDRow::kPolicyMappings,
                                         OIDRow::kPolicyConstraints,
                                         OIDRow::kInhibitAnyPolicy,
                                         OIDRow::kExtKeyUsage,
                                         OIDRow::kSubjectKeyIdentifier,
                                         OIDRow::kAuthorityKeyIdentifier,
                                         OIDRow::kIdPeAuthorityInfoAccess,
                                         OIDRow::kIdPkixOcspNocheck,
                                         OIDRow::kTimeStampExtension,
                                         OIDRow::kArchiveRevInfoExtension};
    const COID type = extension.getType();
    for (uint32_t row : kRows)
        if (type.is(row)) return false;
    return true;
}

bool hasUnrecognizedCriticalExtension(const IBaseCert& cert) {
    const IExtensions& list = cert.getExtensions();
    for (auto it = list.begin(); !(it == list.end()); ++it)
        if (isUnrecognizedCriticalExtension(*it)) return true;
    return false;
}

namespace {
// What loop prevention compares of a link: its DER, and for certificates its key and subject.
struct LinkKey {
    HxUtil::CMemBlob der, key;
    std::optional<CCertName> subject;
};
LinkKey KeyOf(const CCert& cert) {
    return {cert.getEncoded(), cert.getPublicKey().getEncoded(), cert.getSubject()};
}
std::vector<LinkKey> KeysOf(HxPKI::ICertChain& chain) {
    std::vector<LinkKey> keys;
    // "AC" links are left out because they are not public-key certificates and cannot be read as a
    // CCert.
    for (LinkIterator it = chain.LinksBegin(); !(it == chain.LinksEnd()); ++it)
        if (it->GetKind() != "AC") keys.push_back(KeyOf(CCert(it->GetCertificate())));
    return keys;
}
bool InKeys(const std::vector<LinkKey>& keys, const CCert& candidate) {
    const HxUtil::CMemBlob der = candidate.getEncoded();
    std::optional<HxUtil::CMemBlob> key;
    for (const LinkKey& k : keys) {
        if (HxUtil::EqualMem(k.der, der)) return true;
        // Encoded at most once, and only when the first comparison by DER did not already settle
        // it.
        if (!key) key = candidate.getPublicKey().getEncoded();
        if (HxUtil::EqualMem(k.key, *key) && *k.subject == candidate.getSubject()) return true;
    }
    return false;
}
void RemoveKnown(CandidateSet& set, const std::vector<LinkKey>& keys) {
    // Erasing invalidates the iterator, so the loop goes on from the one that Erase returns.
    for (auto it = set.begin(); it != set.end();)
        it = InKeys(keys, it->second.first) ? set.Erase(it) : std::next(it);
}
} // namespace

bool isAlreadyInChain(HxPKI::ICertChain& chain, const CCert& candidate) {
    return InKeys(KeysOf(chain), candidate);
}

void removeCandidatesInChain(CandidateSet& set, HxPKI::ICertChain& chain) {
    // The chain's keys are worked out once for the whole set, not again for each candidate.
    RemoveKnown(set, KeysOf(chain));
}

uint32_t ChainBuilder::GetTroubleFlags(const HxUtil::CCab& cab) {
    return static_cast<uint32_t>(HxPKI::SPIUtils::GetCabUInt(cab, "TroubleFlags", 0));
}

// Bits are added and none is cleared: 0x1 followed by 0x4 leaves 0x5. GetTroubleFlags reads a
// missing entry as 0, so the first call needs no preparation.
void ChainBuilder::AddTroubleFlags(HxUtil::CCab& cab, uint32_t bits) {
    cab.PutInt("TroubleFlags", static_cast<int32_t>(GetTroubleFlags(cab) | bits));
    if (HxUtil::Logger* log = HxPKI::PKILogIfMade())
        log->Printf(HxUtil::Logger::kInfo, "Chain builder added trouble flags 0x%X", bits);
}

// --- issuer search ---

namespace {
// The graph's first chain, holding the certificate with the trust the source knows for it.
HxUtil::CIterator<HxPKI::ICertChain> StartChain(HxPKI::Context& context, const IBaseCert& cert,
                                                HxPKI::ICertSource& source,
                                                HxPKI::ICertGraph& graph) {
    const HxUtil::CMemBlob der = cert.getEncoded();
    HxUtil::CIterator<HxPKI::ICertChain> chain = graph.AddChain();
    const bool ac = cert.isAttributeCert();
    LinkIterator link = chain->AppendLink(ac ? "AC" : "PKC", der);
    HxPKI::CertInfo info;
    const bool known =
        ac ? source.GetAttrCertInfo(context, der, info) : source.GetCertInfo(context, der, info);
    // A certificate that the source does not know gets no trust entries at all, which differs from
    // known with flags 0.
    if (known) WriteTrust(*link, info);
    return chain;
}
} // namespace

void ChainBuilder::BuildGraph(HxPKI::Context& context, const CCert& cert,
                              HxPKI::ICertSource& source, HxPKI::ICertGraph& graph) {
    HxUtil::CIterator<HxPKI::ICertChain> chain = StartChain(context, cert, source, graph);
    Search(context, cert, QueryFor(cert), source, chain, graph);
}

void ChainBuilder::BuildACGraph(HxPKI::Context& context, const CAttrCert& cert,
                                HxPKI::ICertSource& source, HxPKI::ICertGraph& graph) {
    HxUtil::CIterator<HxPKI::ICertChain> chain = StartChain(context, cert, source, graph);
    auto names = cert.getIssuerNamesBegin();
    // Without an issuer name there is nothing to search for, and the graph keeps its chain of one
    // link.
    if (names == cert.getIssuerNamesEnd()) return;
    HxPKI::CertQuery query;
    // Only the first issuer name is used. If it is not a directory name, issuerName stays unset
    // and the search relies on the authority key identifier and any downloads.
    if (names->type() == CGeneralName::kDirectoryName)
        query.issuerName = EncodeToBlob(names->getDirectoryName());
    query.authorityKeyId = AuthorityKeyIdOf(cert);
    Search(context, cert, query, source, chain, graph);
}

void ChainBuilder::Search(HxPKI::Context& context, const IBaseCert& subject,
                          const HxPKI::CertQuery& query, HxPKI::ICertSource& source,
                          HxUtil::CIterator<HxPKI::ICertChain> chain, HxPKI::ICertGraph& graph) {
    // Owned here for the whole search; the state only borrows the pointer.
    std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
    SearchState state;
    state.prefs = prefs.get();
    BuildChains(context, subject, query, source, chain, graph, state);
}

// Finds the issuers of subject, which is the first link of the chain, and puts each in front of a
// chain of its own, then does the same for every issuer. A branch ends when no new issuer is found
// or a limit is reached.
void ChainBuilder::BuildChains(HxPKI::Context& context, const IBaseCert& subject,
                               const HxPKI::CertQuery& query, HxPKI::ICertSource& source,
                               HxUtil::CIterator<HxPKI::ICertChain> chain, HxPKI::ICertGraph& graph,
                               SearchState& state) {
    const uint32_t links = HxUtil::Distance(chain->LinksBegin(), chain->LinksEnd());
    // Counted before anything is added, so a chain can reach 20 links but a chain of 20 is not
    // extended.
    if (links >= kMaxDepth) {
        Log(*state.prefs)
            .Printf(HxUtil::Logger::kWarning, "Issuer search stopped at %u certificates: %s", links,
                    describeForLog(subject).c_str());
        return;
    }
    CandidateSet candidates;
    if (cache_) {
        // Lives for this step only, but takes from the download budget of the whole search.
        // Nothing is downloaded until the candidate search asks it.
        AIACertSource aia(cache_, subject, *state.prefs, context, &state.downloads);
        HxPKI::CertSourceComposition both(source, aia);
        findIssuerCandidates(context, query, candidates, both);
    } else {
        findIssuerCandidates(context, query, candidates, source);
    }
    if (candidates.Empty()) return;
    // Must come before the forks: a self-signed root finds itself as its own issuer, and removing
    // it here is what ends the branch.
    removeCandidatesInChain(candidates, *chain);
    if (candidates.Empty()) return;

    auto first = candidates.begin();
    // The further candidates get their forks first, while the chain still starts at subject. If
    // the first candidate were added to the chain before this loop, every fork would copy it too.
    for (auto it = std::next(first); it != candidates.end(); ++it) {
        if (state.chains >= kMaxChains) {
            Log(*state.prefs)
                .Printf(HxUtil::Logger::kWarning, "Issuer search stopped at %u chains: %s",
                        state.chains, describeForLog(it->second.first).c_str());
            // Only further forks are dropped; the first candidate below still extends the existing
            // chain, since that needs no new one.
            break;
        }
        HxUtil::CIterator<HxPKI::ICertChain> fork = graph.AddChain();
        // Counted before the recursion below, which may add forks of its own and has to see the
        // current number.
        ++state.chains;
        EndEntityAppender copy(*fork);
        for (LinkIterator l = chain->LinksBegin(); !(l == chain->LinksEnd()); ++l)
            copy.Put(*l);
        const CCert& issuer = it->second.first;
        LinkIterator top = fork->PrependCertLink(issuer.getEncoded());
        WriteTrust(*top, it->second.second);
        BuildChains(context, issuer, QueryFor(issuer), source, fork, graph, state);
    }
    // The first candidate continues the original chain. With the chain S and the candidates A, B
    // and C, the forks are B-S and C-S, the chain itself becomes A-S, and the count goes from 1 to
    // 3 before any deeper forks.
    const CCert issuer = first->second.first;
    LinkIterator top = chain->PrependCertLink(issuer.getEncoded());
    WriteTrust(*top, first->second.second);
    BuildChains(context, issuer, QueryFor(issuer), source, chain, graph, state);
}


} // namespace HxCrypt
