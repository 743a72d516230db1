// The chain builder: fills a certificate graph by a depth-first issuer search over the
// certificate sources (and, with a certificate cache, the issuers a certificate names for
// download), forking a chain for every further issuer, and path-validates each chain.
//
// The search is bounded: a chain grows to at most kMaxDepth links, a graph holds at most
// kMaxChains chains and one operation downloads from at most kMaxDownloads locations; a branch
// at a bound ends as if no issuer were found, with a log line.
#pragma once
#include <HxPKI/Providers/CertCache.h>

#include <HxPKI/Candidates.h>
#include <HxPKI/CertGraph.h>
#include <HxPKI/CertSource.h>
#include <HxPKI/SPI.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Algorithms/OID.h>

#include <cstdint>
#include <string>
#include <vector>

namespace HxCrypt {

class ChainBuilder : public HxUtil::CBase, public HxPKI::ICertGraphBuilder {
public:
    static constexpr uint32_t kMaxDepth = 20;
    static constexpr uint32_t kMaxChains = 256;
    static constexpr int32_t kMaxDownloads = 16;

    explicit ChainBuilder(ICertCache* cache = nullptr) : cache_(cache) {}

    HxUtil::CText GetName() const override { return HxUtil::CText("HxCrypt Chain Builder"); }
    HxUtil::CText GetDescription() const override {
        return HxUtil::CText("HxCrypt chain building and path-validation service provider");
    }
    const char* GetID() const override { return "Orvane_ChainBuilder"; }
    void Register() override { HxPKI::SPIRegistry::RegisterChainBuilder(this); }

    void BuildGraph(HxPKI::Context& context, const CCert& cert, HxPKI::ICertSource& source,
                    HxPKI::ICertGraph& graph) override;
    void BuildACGraph(HxPKI::Context& context, const CAttrCert& cert, HxPKI::ICertSource& source,
                      HxPKI::ICertGraph& graph) override;
    void ValidateChain(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                       HxPKI::LinkIterator first, HxPKI::LinkIterator end,
                       HxPKI::ICertSource& trust, HxUtil::CCab& chainResults,
                       const HxUtil::CTime& time) override;

    static uint32_t GetTroubleFlags(const HxUtil::CCab& cab);
    static void AddTroubleFlags(HxUtil::CCab& cab, uint32_t bits);

    struct SearchState;

private:
    // The search from an operation's default preferences, with fresh bounds.
    void Search(HxPKI::Context& context, const IBaseCert& subject, const HxPKI::CertQuery& query,
                HxPKI::ICertSource& source, HxUtil::CIterator<HxPKI::ICertChain> chain,
                HxPKI::ICertGraph& graph);
    // One step of the depth-first search.
    void BuildChains(HxPKI::Context& context, const IBaseCert& subject,
                     const HxPKI::CertQuery& query, HxPKI::ICertSource& source,
                     HxUtil::CIterator<HxPKI::ICertChain> chain, HxPKI::ICertGraph& graph,
                     SearchState& state);

    ICertCache* cache_;
};

// Whether a critical extension lies outside the ones path validation processes.
bool isUnrecognizedCriticalExtension(const IExtension& extension);
bool hasUnrecognizedCriticalExtension(const IBaseCert& cert);
// A certificate's description for the builder's log lines.
std::string describeForLog(const IBaseCert& cert);
// Whether a non-"AC" link of the chain holds the candidate, or a certificate of the same key
// and subject.
bool isAlreadyInChain(HxPKI::ICertChain& chain, const CCert& candidate);
void removeCandidatesInChain(CandidateSet& set, HxPKI::ICertChain& chain);
// The identifiers' dotted texts under "0", "1", ... in the list's order.
void writeOIDListToCab(const std::vector<COID>& oids, HxUtil::CCab& cab);

} // namespace HxCrypt
