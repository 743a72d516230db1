// Graphs, chains and links.
#include <HxPKI/CertGraphImpl.h>

#include <string>

namespace HxPKI {

namespace {
// The containers hold smart pointers, so the iterator dereferences twice and callers see the
// interface object, not the pointer that owns it.
template <class T, class It> using Iter = HxUtil::CSTLIterator<T, It, HxUtil::double_dereference>;

HxUtil::CIterator<IRevocationVerSession> SessionAt(RevSessionList::iterator it) {
    return HxUtil::CIterator<IRevocationVerSession>(
        new Iter<IRevocationVerSession, RevSessionList::iterator>(it));
}
void CloneSessions(const RevSessionList& from, RevSessionList& to) {
    // Each session is cloned, so the copy and the original own separate sessions and either can be
    // destroyed first.
    for (const auto& s : from)
        to.emplace_back(dynamic_cast<IRevocationVerSession*>(s->Clone()));
}
} // namespace

ChainLinkImpl::ChainLinkImpl(const char* kind, const HxUtil::IConstMem& der)
    : kind_(kind), der_(der, 64) {}

ChainLinkImpl::ChainLinkImpl(const ChainLinkImpl& other)
    : HxUtil::CBase(), IChainLink(), kind_(other.kind_), der_(other.der_),
      results_(other.results_) {
    // The list holds unique pointers and cannot be copied as a member, unlike the kind, the
    // encoding and the results above.
    CloneSessions(other.sessions_, sessions_);
}

HxUtil::CIterator<IRevocationVerSession> ChainLinkImpl::RevocationSessionsBegin() {
    return SessionAt(sessions_.begin());
}
HxUtil::CIterator<IRevocationVerSession> ChainLinkImpl::RevocationSessionsEnd() {
    return SessionAt(sessions_.end());
}
// Takes ownership of the session, which must be on the heap and must not be deleted by the caller.
void ChainLinkImpl::AddRevocationSession(IRevocationVerSession* session) {
    sessions_.emplace_back(session);
}

CertChainImpl::CertChainImpl(const CertChainImpl& other)
    : HxUtil::CBase(), ICertChain(), results_(other.results_) {
    // Links are copied one by one in their order, each bringing its own revocation sessions along;
    // the chain's own sessions follow separately.
    for (const auto& l : other.links_)
        links_.push_back(std::make_unique<ChainLinkImpl>(*l));
    CloneSessions(other.sessions_, sessions_);
}

HxUtil::CIterator<IChainLink> CertChainImpl::LinksBegin() {
    return HxUtil::CIterator<IChainLink>(new Iter<IChainLink, Links::iterator>(links_.begin()));
}
HxUtil::CIterator<IChainLink> CertChainImpl::LinksEnd() {
    return HxUtil::CIterator<IChainLink>(new Iter<IChainLink, Links::iterator>(links_.end()));
}
HxUtil::CIterator<IChainLink> CertChainImpl::LinksReverseBegin() {
    return HxUtil::CIterator<IChainLink>(
        new Iter<IChainLink, Links::reverse_iterator>(links_.rbegin()));
}
HxUtil::CIterator<IChainLink> CertChainImpl::LinksReverseEnd() {
    return HxUtil::CIterator<IChainLink>(
        new Iter<IChainLink, Links::reverse_iterator>(links_.rend()));
}
// The new link becomes the first one, so the iterator returned by LinksBegin points at it. Links
// added this way are always of kind "PKC".
HxUtil::CIterator<IChainLink> CertChainImpl::PrependCertLink(const HxUtil::IConstMem& der) {
    links_.push_front(std::make_unique<ChainLinkImpl>("PKC", der));
    return LinksBegin();
}
// Returns a reverse iterator standing on the new last link. Advancing it moves towards the front
// of the chain, so its end is LinksReverseEnd and not LinksEnd.
HxUtil::CIterator<IChainLink> CertChainImpl::AppendLink(const char* kind,
                                                        const HxUtil::IConstMem& der) {
    links_.push_back(std::make_unique<ChainLinkImpl>(kind, der));
    return LinksReverseBegin();
}
HxUtil::CIterator<IRevocationVerSession> CertChainImpl::RevocationSessionsBegin() {
    return SessionAt(sessions_.begin());
}
HxUtil::CIterator<IRevocationVerSession> CertChainImpl::RevocationSessionsEnd() {
    return SessionAt(sessions_.end());
}
void CertChainImpl::AddRevocationSession(IRevocationVerSession* session) {
    sessions_.emplace_back(session);
}

CertGraphImpl::CertGraphImpl(const CertGraphImpl& other)
    : HxUtil::CBase(), ICertGraph(), results_(other.results_), time_(other.time_) {
    // Chains and subgraphs are copied in depth: changing a link in the copy leaves the original
    // graph as it was.
    for (const auto& c : other.chains_)
        chains_.push_back(std::make_unique<CertChainImpl>(*c));
    for (const auto& g : other.subGraphs_)
        subGraphs_.emplace_back(g->Clone());
}

HxUtil::CIterator<ICertChain> CertGraphImpl::ChainsBegin() {
    return HxUtil::CIterator<ICertChain>(new Iter<ICertChain, Chains::iterator>(chains_.begin()));
}
HxUtil::CIterator<ICertChain> CertGraphImpl::ChainsEnd() {
    return HxUtil::CIterator<ICertChain>(new Iter<ICertChain, Chains::iterator>(chains_.end()));
}
// The new chain goes to the front, where ChainsBegin finds it. Adding A and then B therefore lists
// B before A until SortChains is called.
HxUtil::CIterator<ICertChain> CertGraphImpl::AddChain() {
    chains_.push_front(std::make_unique<CertChainImpl>());
    return ChainsBegin();
}
HxUtil::CIterator<ICertGraph> CertGraphImpl::SubGraphsBegin() {
    using It = std::list<std::unique_ptr<ICertGraph>>::iterator;
    return HxUtil::CIterator<ICertGraph>(new Iter<ICertGraph, It>(subGraphs_.begin()));
}
HxUtil::CIterator<ICertGraph> CertGraphImpl::SubGraphsEnd() {
    using It = std::list<std::unique_ptr<ICertGraph>>::iterator;
    return HxUtil::CIterator<ICertGraph>(new Iter<ICertGraph, It>(subGraphs_.end()));
}
// The graph owns the subgraph from here on and deletes it with itself.
void CertGraphImpl::AddSubGraph(ICertGraph* graph) {
    subGraphs_.emplace_back(graph);
}
// The order must be strict: less has to return false for two equal chains. The list sort keeps
// equal chains in their present order and relinks nodes, so iterators to chains stay valid.
void CertGraphImpl::SortChains(const std::function<bool(ICertChain&, ICertChain&)>& less) {
    chains_.sort([&](const std::unique_ptr<CertChainImpl>& a,
                     const std::unique_ptr<CertChainImpl>& b) { return less(*a, *b); });
}

void Chain2CabOutputIter::Put(const IChainLink& link) {
    // Each certificate is stored under the running index in decimal, so successive links get names
    // such as "4" and "5". The names sort as text, where "10" comes before "9".
    cab_->PutBinary(std::to_string(index_++).c_str(), link.GetCertificate());
}

} // namespace HxPKI
