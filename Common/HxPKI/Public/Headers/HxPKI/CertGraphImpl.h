// The graph model's implementation: a graph owns its chains (the newest first), its
// sub-graphs and its cabinet; a chain owns its links, its cabinet and its revocation
// sessions; a link owns its kind, its DER bytes, its cabinet and its sessions.
#pragma once
#include <HxPKI/CertGraph.h>
#include <HxPKI/Sessions.h>

#include <HxUtil/Allocator.h>
#include <HxUtil/Cab.h>
#include <HxUtil/OutputIterator.h>

#include <functional>
#include <list>
#include <memory>

namespace HxPKI {

using RevSessionList = std::list<std::unique_ptr<IRevocationVerSession>>;

class ChainLinkImpl : public HxUtil::CBase, public IChainLink {
public:
    ChainLinkImpl(const char* kind, const HxUtil::IConstMem& der);
    // The kind and bytes, a copy of the cabinet and clones of the sessions.
    ChainLinkImpl(const ChainLinkImpl& other);
    ChainLinkImpl& operator=(const ChainLinkImpl&) = delete;

    HxUtil::STLBasicString GetKind() const override { return kind_; }
    const HxUtil::CMemBlob& GetCertificate() const override { return der_; }
    HxUtil::CCab& GetResults() override { return results_; }
    HxUtil::CIterator<IRevocationVerSession> RevocationSessionsBegin() override;
    HxUtil::CIterator<IRevocationVerSession> RevocationSessionsEnd() override;
    void AddRevocationSession(IRevocationVerSession* session) override;

private:
    HxUtil::STLBasicString kind_;
    HxUtil::CMemBlob der_;
    HxUtil::CCab results_;
    RevSessionList sessions_;
};

class CertChainImpl : public HxUtil::CBase, public ICertChain {
public:
    using Links = std::list<std::unique_ptr<ChainLinkImpl>>;

    CertChainImpl() = default;
    CertChainImpl(const CertChainImpl& other);
    CertChainImpl& operator=(const CertChainImpl&) = delete;

    HxUtil::CIterator<IChainLink> LinksBegin() override;
    HxUtil::CIterator<IChainLink> LinksEnd() override;
    HxUtil::CIterator<IChainLink> LinksReverseBegin() override;
    HxUtil::CIterator<IChainLink> LinksReverseEnd() override;
    HxUtil::CIterator<IChainLink> PrependCertLink(const HxUtil::IConstMem& der) override;
    HxUtil::CIterator<IChainLink> AppendLink(const char* kind,
                                             const HxUtil::IConstMem& der) override;
    HxUtil::CCab& GetResults() override { return results_; }
    HxUtil::CIterator<IRevocationVerSession> RevocationSessionsBegin() override;
    HxUtil::CIterator<IRevocationVerSession> RevocationSessionsEnd() override;
    void AddRevocationSession(IRevocationVerSession* session) override;

    size_t Length() const { return links_.size(); }

private:
    Links links_;
    HxUtil::CCab results_;
    RevSessionList sessions_;
};

class CertGraphImpl : public HxUtil::CBase, public ICertGraph {
public:
    using Chains = std::list<std::unique_ptr<CertChainImpl>>;

    CertGraphImpl() = default;
    CertGraphImpl(const CertGraphImpl& other);
    CertGraphImpl& operator=(const CertGraphImpl&) = delete;

    ICertGraph* Clone() const override { return new CertGraphImpl(*this); }
    HxUtil::CIterator<ICertChain> ChainsBegin() override;
    HxUtil::CIterator<ICertChain> ChainsEnd() override;
    HxUtil::CIterator<ICertChain> AddChain() override;
    HxUtil::CIterator<ICertGraph> SubGraphsBegin() override;
    HxUtil::CIterator<ICertGraph> SubGraphsEnd() override;
    void AddSubGraph(ICertGraph* graph) override;
    HxUtil::CCab& GetResults() override { return results_; }
    void SetValidationTime(const HxUtil::CTime& time) override { time_ = time; }
    HxUtil::CTime GetValidationTime() const override { return time_; }

    size_t ChainCount() const { return chains_.size(); }
    // A stable sort of the chains: less(a, b) puts a before b.
    void SortChains(const std::function<bool(ICertChain&, ICertChain&)>& less);

private:
    Chains chains_;
    std::list<std::unique_ptr<ICertGraph>> subGraphs_;
    HxUtil::CCab results_;
    HxUtil::CTime time_;
};

// Writes each link's DER into a cabinet under "start", "start+1", ...
class Chain2CabOutputIter : public HxUtil::CBase, public HxUtil::IOutputIterator<IChainLink> {
public:
    Chain2CabOutputIter(HxUtil::CCab& cab, uint32_t start) : cab_(&cab), index_(start) {}
    HxUtil::IOutputIterator<IChainLink>* Clone() const override {
        return new Chain2CabOutputIter(*this);
    }
    void Put(const IChainLink& link) override;

private:
    HxUtil::CCab* cab_;
    uint32_t index_;
};

} // namespace HxPKI
