// A stand-in for the graph services of signing and verification (Source/SigGraph.h), for the
// tests and the signing benchmark while the chain-validation library is not part of this
// build: a plain graph model, building and validation through the context's first chain
// builder, revocation through its checkers in their order, and the readings the operations
// use.  Sources only pass requests to their members; the scripted chain builders of the tests
// name their chains themselves.
#include "../Source/SigGraph.h"

#include <HxPKI/Errors.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/Sessions.h>

#include <HxCrypt/OIDRows.h>
#include <HxCrypt/PolicyExtensions.h>
#include <HxCrypt/PublicKey.h>
#include <HxUtil/Exception.h>

#include <algorithm>
#include <list>
#include <memory>
#include <string>

namespace HxPKI::SigGraph {
namespace {

// Keeps graphs, chains and links as owned lists, with all findings written into their result
// cabinets. Built has the context's first builder fill a graph and then sorts it; ValidateGraph
// lets the same builder set the trouble flags, and CheckGraphRevocation lets the checkers fill in
// the revocation status. The readings at the end, such as SelectChain, draw their answer from
// those cabinets alone, so they make sense after the earlier steps have run. Revocation needs
// validation first, because it skips chains that have trouble flags or no trusted link.
constexpr const char* kFile = "SigGraphDouble";

// A list keeps its elements in place when others are added at either end, so iterators handed out
// earlier stay valid.
template <class T> using Owned = std::list<std::unique_ptr<T>>;
// The double dereference goes through the unique_ptr, so callers see a reference to the interface.
template <class I, class T>
using Iter = HxUtil::CSTLIterator<I, typename Owned<T>::iterator, HxUtil::double_dereference>;
template <class I, class T>
using ReverseIter = HxUtil::CSTLIterator<I, std::reverse_iterator<typename Owned<T>::iterator>,
                                         HxUtil::double_dereference>;

// Links and chains of the stand-in keep no revocation sessions.
template <class I> class WithoutSessions : public HxUtil::CBase, public I {
public:
    HxUtil::CIterator<IRevocationVerSession> RevocationSessionsBegin() override { return {}; }
    HxUtil::CIterator<IRevocationVerSession> RevocationSessionsEnd() override { return {}; }
    // The caller gives the session away, so it is deleted here and must not be used after the
    // call.
    void AddRevocationSession(IRevocationVerSession* session) override { delete session; }
};

class Link : public WithoutSessions<IChainLink> {
public:
    Link(const char* kind, const HxUtil::IConstMem& der) : kind_(kind), der_(der) {}
    Link(const Link& other)
        : WithoutSessions(), kind_(other.kind_), der_(other.der_), results_(other.results_) {}
    HxUtil::STLBasicString GetKind() const override { return kind_; }
    const HxUtil::CMemBlob& GetCertificate() const override { return der_; }
    HxUtil::CCab& GetResults() override { return results_; }

private:
    HxUtil::STLBasicString kind_;
    HxUtil::CMemBlob der_;
    HxUtil::CCab results_;
};

class Chain : public WithoutSessions<ICertChain> {
public:
    Chain() = default;
    // Copies each link, since a list of unique_ptr cannot be copied and the two chains must not
    // share links.
    Chain(const Chain& other) : WithoutSessions(), results_(other.results_) {
        for (const auto& link : other.links_)
            links_.push_back(std::make_unique<Link>(*link));
    }
    HxUtil::CIterator<IChainLink> LinksBegin() override {
        return HxUtil::CIterator<IChainLink>(new Iter<IChainLink, Link>(links_.begin()));
    }
    HxUtil::CIterator<IChainLink> LinksEnd() override {
        return HxUtil::CIterator<IChainLink>(new Iter<IChainLink, Link>(links_.end()));
    }
    HxUtil::CIterator<IChainLink> LinksReverseBegin() override {
        return HxUtil::CIterator<IChainLink>(new ReverseIter<IChainLink, Link>(links_.rbegin()));
    }
    HxUtil::CIterator<IChainLink> LinksReverseEnd() override {
        return HxUtil::CIterator<IChainLink>(new ReverseIter<IChainLink, Link>(links_.rend()));
    }
    // Answers an iterator to the new link, which is now the first. Prepended links get the kind
    // PKC, while AppendLink takes the kind from its caller.
    HxUtil::CIterator<IChainLink> PrependCertLink(const HxUtil::IConstMem& der) override {
        links_.push_front(std::make_unique<Link>("PKC", der));
        return LinksBegin();
    }
    HxUtil::CIterator<IChainLink> AppendLink(const char* kind,
                                             const HxUtil::IConstMem& der) override {
        links_.push_back(std::make_unique<Link>(kind, der));
        // The reverse begin is the link just appended. Stepping on from it moves towards the front
        // of the chain.
        return LinksReverseBegin();
    }
    HxUtil::CCab& GetResults() override { return results_; }
    size_t Length() const { return links_.size(); }

private:
    Owned<Link> links_;
    HxUtil::CCab results_;
};

class Graph : public HxUtil::CBase, public ICertGraph {
public:
    Graph() = default;
    // Sub-graphs are known only by their interface, so they are copied through Clone, while chains
    // are copied directly.
    Graph(const Graph& other)
        : HxUtil::CBase(), ICertGraph(), results_(other.results_), time_(other.time_) {
        for (const auto& chain : other.chains_)
            chains_.push_back(std::make_unique<Chain>(*chain));
        for (const auto& sub : other.subGraphs_)
            subGraphs_.push_back(std::unique_ptr<ICertGraph>(sub->Clone()));
    }
    ICertGraph* Clone() const override { return new Graph(*this); }
    HxUtil::CIterator<ICertChain> ChainsBegin() override {
        return HxUtil::CIterator<ICertChain>(new Iter<ICertChain, Chain>(chains_.begin()));
    }
    HxUtil::CIterator<ICertChain> ChainsEnd() override {
        return HxUtil::CIterator<ICertChain>(new Iter<ICertChain, Chain>(chains_.end()));
    }
    HxUtil::CIterator<ICertChain> AddChain() override {
        // New chains go to the front, so until Sort runs the chain added last comes first.
        chains_.push_front(std::make_unique<Chain>());
        return ChainsBegin();
    }
    HxUtil::CIterator<ICertGraph> SubGraphsBegin() override {
        return HxUtil::CIterator<ICertGraph>(
            new Iter<ICertGraph, ICertGraph>(subGraphs_.begin()));
    }
    HxUtil::CIterator<ICertGraph> SubGraphsEnd() override {
        return HxUtil::CIterator<ICertGraph>(new Iter<ICertGraph, ICertGraph>(subGraphs_.end()));
    }
    // Takes ownership of the sub-graph.
    void AddSubGraph(ICertGraph* graph) override { subGraphs_.emplace_back(graph); }
    HxUtil::CCab& GetResults() override { return results_; }
    void SetValidationTime(const HxUtil::CTime& time) override { time_ = time; }
    HxUtil::CTime GetValidationTime() const override { return time_; }

    // Trusted chains first, then the shorter path from the last trusted link to the end.
    void Sort();

private:
    Owned<Chain> chains_;
    Owned<ICertGraph> subGraphs_;
    HxUtil::CCab results_;
    HxUtil::CTime time_;
};

// A key that is not there reads as 0, so a chain without trouble flags counts as valid and a link
// without trust flags as untrusted.
uint32_t Flags(HxUtil::CCab& cab, const char* key) {
    return cab.KnownKey(key) ? static_cast<uint32_t>(cab.GetInt(key)) : 0;
}

// Answers 2 when no status was recorded, which the readings below treat as unknown.
int32_t RevStatus(HxUtil::CCab& cab) {
    if (!cab.KnownKey("RevStatus")) return 2;
    const HxUtil::CCab rev = cab.GetCab("RevStatus");
    return rev.KnownKey("Status") ? rev.GetInt("Status") : 2;
}

void SetRevStatus(HxUtil::CCab& cab, int32_t status) {
    // The nested cabinet must exist before the status can be written into it.
    if (!cab.KnownKey("RevStatus")) cab.PutCab("RevStatus", HxUtil::CCab());
    cab.GetCab("RevStatus").PutInt("Status", status);
}

// The last link with trust, or the end.
LinkIterator TrustedLink(ICertChain& chain) {
    LinkIterator found = chain.LinksEnd();
    for (LinkIterator it = chain.LinksBegin(); !(it == chain.LinksEnd()); ++it)
        if (Flags(it->GetResults(), "TrustFlags") != 0) found = it;
    return found;
}

bool Trusted(ICertChain& chain) {
    return !(TrustedLink(chain) == chain.LinksEnd());
}

// A chain that has not been validated has no flags yet and passes this test too.
bool PathValid(ICertChain& chain) {
    return Flags(chain.GetResults(), "TroubleFlags") == 0;
}

// Counts from the last trusted link to the end, both included: with four links and trust on the
// second the answer is 3. Without a trusted link the whole chain counts.
uint32_t PathLength(Chain& chain) {
    uint32_t n = 0;
    for (LinkIterator it = TrustedLink(chain); !(it == chain.LinksEnd()); ++it)
        ++n;
    return n ? n : static_cast<uint32_t>(chain.Length());
}

void Graph::Sort() {
    std::vector<std::unique_ptr<Chain>> all;
    for (auto& chain : chains_)
        all.push_back(std::move(chain));
    // Trust comes before length, so a trusted path of 3 goes ahead of an untrusted one of 1. The
    // sort is stable, so equal chains keep the order they had.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        if (Trusted(*a) != Trusted(*b)) return Trusted(*a);
        return PathLength(*a) < PathLength(*b);
    });
    // By now the list holds only emptied pointers; they go before the chains move back in sorted
    // order.
    chains_.clear();
    for (auto& chain : all)
        chains_.push_back(std::move(chain));
}

// Answers null when the context has no builder, and callers have to handle that. Further builders
// are not consulted.
ICertGraphBuilder* FirstBuilder(Context& context) {
    auto it = context.CertGraphBuildersBegin();
    return it == context.CertGraphBuildersEnd() ? nullptr : &*it;
}

void ValidateOne(Context& context, IPrefContext& prefs, ICertGraph& graph, ICertSource& source,
                 const HxUtil::CTime& time) {
    graph.SetValidationTime(time);
    ICertGraphBuilder* builder = FirstBuilder(context);
    for (auto chain = graph.ChainsBegin(); !(chain == graph.ChainsEnd()); ++chain) {
        if (!builder) {
            // Without a builder nothing can be validated, so the chain is marked as troubled.
            // SelectChain then answers 2 for it, because flag 1 is among the bits of 0x10b.
            chain->GetResults().PutInt("TroubleFlags", 1);
            continue;
        }
        builder->ValidateChain(context, prefs, chain->LinksBegin(), chain->LinksEnd(), source,
                               chain->GetResults(), time);
    }
}

// One link with status 1 decides the chain at once. Otherwise 3 outranks unknown, and 0 needs
// every link at 0: the statuses 0, 2, 3 give 3. An empty range gives 0.
int32_t ChainRevStatus(LinkIterator it, const LinkIterator& end) {
    bool trouble = false, unknown = false;
    for (; !(it == end); ++it) {
        const int32_t s = RevStatus(it->GetResults());
        if (s == 1) return 1;
        trouble = trouble || s == 3;
        unknown = unknown || s != 0;
    }
    return trouble ? 3 : unknown ? 2 : 0;
}

void CheckOne(Context& context, IPrefContext& prefs, ICertSource& source, ICertGraph& graph,
              HxUtil::CCab& evidence) {
    for (auto chain = graph.ChainsBegin(); !(chain == graph.ChainsEnd()); ++chain) {
        // Revocation is checked only on chains that are valid and lead to trust.
        if (!PathValid(*chain) || !Trusted(*chain)) continue;
        // The links below the last trusted one.
        LinkIterator start = TrustedLink(*chain);
        // A copy is advanced, because the checkers still need the trusted link itself as their
        // starting point.
        LinkIterator after = start;
        ++after;
        // Starting at 2 lets the first checker run, and it remains the result when the context has
        // no checkers.
        int32_t status = 2;
        // Statuses 0 and 1 settle the chain; 2 and 3 leave room for the next checker to do better.
        for (auto checker = context.RevocationCheckersBegin();
             !(checker == context.RevocationCheckersEnd()) && (status == 2 || status == 3);
             ++checker) {
            try {
                checker->CheckChain(context, prefs, source, chain->LinksBegin(), start,
                                    chain->LinksEnd(), evidence);
            } catch (const HxUtil::CErr& e) {
                // A cancel leaves at once with the chain marked 3. After another failure the loop
                // goes on, and the status is worked out again from the links.
                SetRevStatus(chain->GetResults(), 3);
                if (FindCancelException(e)) HxUtil::ThrowChained(0x30000401u, kFile, __LINE__, e);
            }
            status = ChainRevStatus(after, chain->LinksEnd());
        }
        SetRevStatus(chain->GetResults(), status);
        // One chain with status 0 is enough, so later chains are not checked and keep the status
        // they had.
        if (status == 0) return;
    }
}

ICertGraph* Built(Context& context, const HxCrypt::IBaseCert& cert, ICertSource& source) {
    // Held in a unique_ptr until the end, so a builder that throws does not leak the graph; the
    // caller owns what is returned.
    auto graph = std::make_unique<Graph>();
    if (ICertGraphBuilder* builder = FirstBuilder(context)) {
        // The casts rely on this test: the certificate's own answer decides which class it is
        // taken for.
        if (cert.isAttributeCert())
            builder->BuildACGraph(context, static_cast<const HxCrypt::CAttrCert&>(cert), source,
                                  *graph);
        else
            builder->BuildGraph(context, static_cast<const HxCrypt::CCert&>(cert), source, *graph);
    } else {
        // With no builder the graph is one chain holding just the certificate itself.
        graph->AddChain()->AppendLink(cert.isAttributeCert() ? "AC" : "PKC", cert.getEncoded());
    }
    // Sorting comes before validation, so it can rely only on the trust flags that building left
    // on the links.
    graph->Sort();
    return graph.release();
}

// Asks each member in turn; a member that fails contributes nothing.
class Members : public HxUtil::CBase, public ICertSource {
public:
    // The pointers are borrowed, so the members must outlive this source.
    explicit Members(std::vector<ICertSource*> members) : members_(std::move(members)) {}
    void FindCerts(HxUtil::MultiSession& store, const CertQuery& query, CertSink& out) override {
        for (ICertSource* member : members_) {
            try {
                // Only chained exceptions are swallowed here; another type still reaches the
                // caller.
                member->FindCerts(store, query, out);
            } catch (const HxUtil::ChainedException&) {
            }
        }
    }
    bool GetCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                     CertInfo& info) override {
        bool found = false;
        // The call stands before the or, so each member is asked even after one has answered, and
        // each can add to the info.
        for (ICertSource* member : members_)
            found = member->GetCertInfo(store, der, info) || found;
        return found;
    }

private:
    std::vector<ICertSource*> members_;
};

// Holds certificates; finds nothing (the scripted chain builders do not ask).
class Holding : public HxUtil::CBase, public ICertSource {
public:
    explicit Holding(std::vector<HxUtil::CMemBlob> certs) : certs_(std::move(certs)) {}

private:
    std::vector<HxUtil::CMemBlob> certs_;
};

} // namespace

// Takes the providers the context has at this moment; one added later is not seen by the source.
SourcePtr DirectorySource(Context& context) {
    std::vector<ICertSource*> members;
    for (auto it = context.DirProvidersBegin(); !(it == context.DirProvidersEnd()); ++it)
        members.push_back(&*it);
    return std::make_unique<Members>(std::move(members));
}

SourcePtr CabinetSource(const HxUtil::CCab& certificates) {
    std::vector<HxUtil::CMemBlob> certs;
    // Expects the keys to be the running numbers from 0, which is how AddCertToCab names them.
    for (uint32_t i = 0; i < certificates.NumKeys(); ++i)
        certs.push_back(certificates.GetBinary(std::to_string(i).c_str()));
    return std::make_unique<Holding>(std::move(certs));
}

SourcePtr SequenceSource(std::vector<HxCrypt::CCert> certificates) {
    std::vector<HxUtil::CMemBlob> certs;
    for (const HxCrypt::CCert& cert : certificates)
        certs.push_back(cert.getEncoded());
    return std::make_unique<Holding>(std::move(certs));
}

// Members are asked in the order given, and a null third source is simply left out.
SourcePtr Composition(ICertSource& first, ICertSource& second, ICertSource* third) {
    std::vector<ICertSource*> members{&first, &second};
    if (third) members.push_back(third);
    return std::make_unique<Members>(std::move(members));
}

ICertGraph* BuildGraph(Context& context, const HxCrypt::CCert& cert, ICertSource& source) {
    return Built(context, cert, source);
}

ICertGraph* BuildACGraph(Context& context, const HxCrypt::CAttrCert& cert, ICertSource& source) {
    return Built(context, cert, source);
}

void ValidateGraph(Context& context, IPrefContext& prefs, ICertGraph& graph, ICertSource& source,
                   const HxUtil::CTime& time) {
    ValidateOne(context, prefs, graph, source, time);
    // Goes one level down; sub-graphs of sub-graphs are not visited. All graphs get the same time.
    for (auto sub = graph.SubGraphsBegin(); !(sub == graph.SubGraphsEnd()); ++sub)
        ValidateOne(context, prefs, *sub, source, time);
}

void CheckGraphRevocation(Context& context, IPrefContext& prefs, ICertSource& source,
                          ICertGraph& graph, const HxUtil::CTime&, HxUtil::CCab& evidence) {
    // The main graph comes first, and the checks on all graphs add to the same evidence cabinet.
    CheckOne(context, prefs, source, graph, evidence);
    for (auto sub = graph.SubGraphsBegin(); !(sub == graph.SubGraphsEnd()); ++sub)
        CheckOne(context, prefs, source, *sub, evidence);
}

bool HasPathValidTrustedChain(ICertGraph& graph) {
    for (auto chain = graph.ChainsBegin(); !(chain == graph.ChainsEnd()); ++chain)
        if (PathValid(*chain) && Trusted(*chain)) return true;
    return false;
}

// Looks at the trusted chains first, and at the others only when there is no trusted one. Within a
// group the best chain counts, unlike the links within a chain: 0 wins, then 3, then 2, and 1 is
// left when nothing else was found. Trusted chains at 1 and 3 give 3; a trusted chain at 1 beside
// an untrusted one at 0 gives 1. A graph without chains gives 2.
int32_t GetGraphRevStatus(ICertGraph& graph) {
    for (const bool trusted : {true, false}) {
        bool seen = false, trouble = false, unknown = false;
        for (auto chain = graph.ChainsBegin(); !(chain == graph.ChainsEnd()); ++chain) {
            if (Trusted(*chain) != trusted) continue;
            seen = true;
            const int32_t s = RevStatus(chain->GetResults());
            if (s == 0) return 0;
            trouble = trouble || s == 3;
            unknown = unknown || s == 2;
        }
        if (trouble) return 3;
        if (unknown) return 2;
        if (seen) return 1;
    }
    return 2;
}

// Answers 0 as soon as a valid, trusted chain has revocation status 0, whatever the level. Failing
// that, the level decides. For a single valid, trusted chain with status 3, level 3 gives 2, level
// 2 gives 3 and level 1 gives 0.
int32_t SelectChain(ICertGraph& graph, int32_t level) {
    auto first = graph.ChainsBegin();
    if (first == graph.ChainsEnd()) return 2;
    bool pathValid = false, trustedValid = false;
    for (auto chain = graph.ChainsBegin(); !(chain == graph.ChainsEnd()); ++chain) {
        if (!PathValid(*chain)) continue;
        pathValid = true;
        if (!Trusted(*chain)) continue;
        trustedValid = true;
        if (RevStatus(chain->GetResults()) == 0) return 0;
    }
    // No chain is valid, so the first one, which sorting put ahead, speaks for the graph: a flag
    // within 0x10b gives 2, other flags give 1.
    if (!pathValid) return (Flags(first->GetResults(), "TroubleFlags") & 0x10b) ? 2 : 1;
    if (!trustedValid) return 2;
    // A graph status of 1 is final at every level, so it is tested before the level.
    if (GetGraphRevStatus(graph) == 1) return 1;
    if (level == 3) return 2;
    if (level != 2) return 0;
    // Level 2 puts up with a status of 2 but not with 3: one valid, trusted chain at 2 is enough
    // for 0.
    for (auto chain = graph.ChainsBegin(); !(chain == graph.ChainsEnd()); ++chain)
        if (PathValid(*chain) && Trusted(*chain) && RevStatus(chain->GetResults()) == 2) return 0;
    return 3;
}

HxUtil::CMemBlob GetEffectivePublicKey(ICertChain& chain) {
    auto last = chain.LinksReverseBegin();
    // The end test stands first, since an empty chain has no last link to ask. An empty chain and
    // a last link of another kind fail with the same code.
    if (last == chain.LinksReverseEnd() || last->GetKind() != "PKC")
        Throw(kErrWrongClass, kFile, __LINE__);
    return HxCrypt::CCert(last->GetCertificate()).getPublicKey().getEncoded();
}

// A certificate without the policies extension has no policy and gives false.
bool CertHasPolicy(const HxCrypt::IBaseCert& cert, const HxCrypt::COID& policy) {
    auto* policies = HxCrypt::getCertExtension<HxCrypt::CCertificatePolicies>(
        cert, HxCrypt::OIDRow::kCertificatePolicies);
    if (!policies) return false;
    const std::string arc = policy.toDotted();
    for (const HxCrypt::CTVPair* p : *policies) {
        const std::string listed = p->getType().toDotted();
        if (listed == arc || listed.rfind(arc + ".", 0) == 0) return true;
    }
    return false;
}

HxUtil::CCab GraphCerts(ICertGraph& graph) {
    HxUtil::CCab& results = graph.GetResults();
    // Creates the cabinet on first use, so a caller gets an empty one when no certificates were
    // stored yet.
    if (!results.KnownKey("Certs")) results.PutCab("Certs", HxUtil::CCab());
    return results.GetCab("Certs");
}

void AddCertToCab(HxUtil::CCab& cabinet, const HxUtil::IConstMem& der) {
    if (!cabinet.KnownKey("Certs")) cabinet.PutCab("Certs", HxUtil::CCab());
    HxUtil::CCab certs = cabinet.GetCab("Certs");
    // The current count becomes the next key, so the first certificate gets 0 and the second 1.
    // The numbering holds as long as nothing else is stored in this cabinet; equal certificates
    // are stored again under a new number.
    certs.PutBinary(std::to_string(certs.NumKeys()).c_str(), der);
}

} // namespace HxPKI::SigGraph
