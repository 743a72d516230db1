// Graph building, validation and revocation checking.
#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/Library.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/SPIUtils.h>
#include <HxPKI/Services.h>

#include <HxPKI/CertSources.h>

#include "GraphInternal.h"
#include <HxPKI/Providers/ProviderPrefs.h>

#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Logger.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace HxPKI {

using namespace SPIUtils;

namespace {
// Counts the links from the last trusted one to the end of the chain, the trusted one included;
// without trust it is the whole length. For four links with only the third trusted the count runs
// 1, 2, 1, 2 and the result is 2.
uint32_t EffectiveLength(ICertChain& chain, bool& trusted) {
    uint32_t n = 0, sinceTrusted = 0;
    trusted = false;
    for (LinkIterator it = chain.LinksBegin(); !(it == chain.LinksEnd()); ++it) {
        ++n;
        ++sinceTrusted;
        if (GetTrustFlags(*it) != 0) {
            trusted = true;
            sinceTrusted = 1;
        }
    }
    return trusted ? sinceTrusted : n;
}
uint32_t Length(ICertChain& chain) {
    return HxUtil::Distance(chain.LinksBegin(), chain.LinksEnd());
}
std::string IDText(ICertChain& chain) {
    return HxUtil::ToString(GetChainID(chain)).c_str();
}
// Each chain's identifier: "CertChain_", a tag new for the graph, "_" and its position.
void NameChains(ICertGraph& graph) {
    const std::string tag = HxUtil::ToString(NewUniqueID()).c_str();
    uint32_t position = 0;
    for (auto it = graph.ChainsBegin(); !(it == graph.ChainsEnd()); ++it) {
        const std::string id = "CertChain_" + tag + "_" + std::to_string(++position);
        SetChainID(*it, HxUtil::CText(id.c_str()));
    }
}
} // namespace

// Trusted chains come before untrusted ones, whatever their length, and shorter effective lengths
// come first within each group. Equal chains are not before each other, as a sort's ordering
// requires.
bool Services::ChainBefore(ICertChain& a, ICertChain& b) {
    bool ta = false, tb = false;
    const uint32_t la = EffectiveLength(a, ta), lb = EffectiveLength(b, tb);
    if (ta != tb) return ta;
    return la < lb;
}

ICertGraph* Services::BuildCertGraph(Context& context, const HxCrypt::CCert& cert,
                                     ICertSource& source) {
    return BuildGraph(context, &cert, nullptr, source);
}
ICertGraph* Services::BuildAttrCertGraph(Context& context, const HxCrypt::CAttrCert& cert,
                                         ICertSource& source) {
    return BuildGraph(context, nullptr, &cert, source);
}

// Needs a certificate or an attribute certificate; if both were given, the certificate would be
// used. The caller owns the graph returned.
ICertGraph* Services::BuildGraph(Context& context, const HxCrypt::CCert* cert,
                                 const HxCrypt::CAttrCert* attrCert, ICertSource& source) {
    if (!cert && !attrCert) Throw(kErrWrongClass, "HxPKIServices", 150);
    auto graph = std::make_unique<CertGraphImpl>();
    auto builder = context.CertGraphBuildersBegin();
    // Without a builder the graph is one chain with the certificate as its single link. It carries
    // trust only if the source knows the certificate.
    if (builder == context.CertGraphBuildersEnd()) {
        HxUtil::CIterator<ICertChain> chain = graph->AddChain();
        const HxUtil::CMemBlob der = cert ? cert->getEncoded() : attrCert->getEncoded();
        LinkIterator link = chain->AppendLink(cert ? "PKC" : "AC", der);
        CertInfo info;
        const bool known = cert ? source.GetCertInfo(context, der, info)
                                : source.GetAttrCertInfo(context, der, info);
        if (known) SetTrustFlags(*link, info.trustFlags);
    } else if (cert) {
        builder->BuildGraph(context, *cert, source, *graph);
    } else {
        builder->BuildACGraph(context, *attrCert, source, *graph);
    }
    // Sorting comes before naming, so the position in a chain's identifier follows the order of
    // preference and the best chain ends in _1.
    graph->SortChains(&Services::ChainBefore);
    NameChains(*graph);
    return graph.release();
}

// The clone is named afresh, subgraphs included, so that its chains do not share identifiers with
// those of the built graph.
ICertGraph* Services::CopyBuiltGraph(const ICertGraph& built) {
    std::unique_ptr<ICertGraph> copy(built.Clone());
    NameChains(*copy);
    for (auto it = copy->SubGraphsBegin(); !(it == copy->SubGraphsEnd()); ++it)
        NameChains(*it);
    return copy.release();
}

// Builds and validates the graph, then writes its first chain, the preferred one, into cabinet. A
// null cabinet yields just the graph, which the caller owns in either case.
ICertGraph* Services::GraphToCab(Context& context, const HxCrypt::CCert& cert, ICertSource& source,
                                 HxUtil::CCab* cabinet) {
    std::unique_ptr<ICertGraph> graph(BuildCertGraph(context, cert, source));
    std::unique_ptr<PrefContextComposition> prefs(PrefContext::Create());
    ValidateGraph(context, *prefs, *graph, source, HxUtil::CTime());
    if (!cabinet) return graph.release();
    std::vector<const IChainLink*> links;
    auto chain = graph->ChainsBegin();
    if (!(chain == graph->ChainsEnd()))
        for (LinkIterator it = chain->LinksBegin(); !(it == chain->LinksEnd()); ++it)
            links.push_back(&*it);
    Chain2CabOutputIter out(*cabinet, 0);
    // Links run from the issuing end to the end certificate, so walking them backwards writes the
    // end certificate first.
    for (auto it = links.rbegin(); it != links.rend(); ++it)
        out.Put(**it);
    // Clears what a longer chain left behind. With two links written over the keys 0 to 3, this
    // removes 2 and 3 and stops at 4.
    for (size_t i = links.size(); cabinet->KnownKey(std::to_string(i).c_str()); ++i)
        cabinet->Remove(std::to_string(i).c_str());
    return graph.release();
}

// Subgraphs are validated with the same preferences, source and time, one level deep.
void Services::ValidateGraph(Context& context, IPrefContext& prefs, ICertGraph& graph,
                             ICertSource& source, const HxUtil::CTime& time) {
    ValidateCertGraph(context, prefs, graph, source, time);
    for (auto it = graph.SubGraphsBegin(); !(it == graph.SubGraphsEnd()); ++it)
        ValidateCertGraph(context, prefs, *it, source, time);
}

void Services::ValidateCertGraph(Context& context, IPrefContext& prefs, ICertGraph& graph,
                                 ICertSource& source, const HxUtil::CTime& time) {
    // Recorded even when no builder exists; BuildAndValidateGraph later reads it back to judge a
    // graph at the same time.
    graph.SetValidationTime(time);
    auto builder = context.CertGraphBuildersBegin();
    // With nobody to validate the paths, every chain is marked as failed, so that none can pass as
    // valid unchecked.
    if (builder == context.CertGraphBuildersEnd()) {
        for (auto it = graph.ChainsBegin(); !(it == graph.ChainsEnd()); ++it)
            SetTroubleFlags(*it, Trouble::kUnexpectedError);
        return;
    }
    HxUtil::Logger& log = PKILog(prefs);
    log.Printf(HxUtil::Logger::kInfo, "%s", "");
    log.Printf(HxUtil::Logger::kDetail, "Validating cert graph with %d chains",
               static_cast<int>(HxUtil::Distance(graph.ChainsBegin(), graph.ChainsEnd())));
    for (auto it = graph.ChainsBegin(); !(it == graph.ChainsEnd()); ++it) {
        log.Printf(HxUtil::Logger::kInfo, "Validating chain: %s Length = %u", IDText(*it).c_str(),
                   Length(*it));
        // Only the first builder is used, and its findings about the chain go into the chain's own
        // results.
        builder->ValidateChain(context, prefs, it->LinksBegin(), it->LinksEnd(), source,
                               it->GetResults(), time);
    }
}

// The worst status wins: invalid, then trouble, then unknown, then valid. Valid, unknown and
// trouble together give kRevTrouble. An empty range gives kRevValid, since no link speaks against
// it.
int32_t Services::ChainRevStatus(LinkIterator first, const LinkIterator& end) {
    bool trouble = false, unknown = false;
    for (; !(first == end); ++first) {
        const int32_t s = GetRevStatus(*first);
        if (s == kRevInvalid) return kRevInvalid;
        trouble = trouble || s == kRevTrouble;
        unknown = unknown || s != kRevValid;
    }
    // A link in trouble also sets unknown, so trouble has to be tested first.
    return trouble ? kRevTrouble : unknown ? kRevUnknown : kRevValid;
}

int32_t Services::CheckGraphRevocation(Context& context, IPrefContext& prefs, ICertSource& source,
                                       ICertGraph& graph, const HxUtil::CTime& time,
                                       HxUtil::CCab& evidence) {
    // Only the main graph decides the return value; the subgraphs' outcomes stay on their chains,
    // while evidence is gathered in the same cabinet.
    const int32_t result = CheckChainsRevocation(context, prefs, source, graph, time, evidence);
    for (auto it = graph.SubGraphsBegin(); !(it == graph.SubGraphsEnd()); ++it)
        CheckChainsRevocation(context, prefs, source, *it, time, evidence);
    return result;
}

// Checks the path-valid, trusted chains in order and stops at the first whose revocation status is
// valid. Otherwise the status of the last chain checked is returned, or kRevUnknown when there was
// no such chain.
int32_t Services::CheckChainsRevocation(Context& context, IPrefContext& prefs, ICertSource& source,
                                        ICertGraph& graph, const HxUtil::CTime& time,
                                        HxUtil::CCab& evidence) {
    std::map<uint8_t, IRevocationChecker*> order;
    for (auto it = context.RevocationCheckersBegin(); !(it == context.RevocationCheckersEnd());
         ++it)
        order[it->GetCapabilities()] = &*it;
    HxUtil::Logger& log = PKILog(prefs);
    log.Printf(HxUtil::Logger::kInfo, "%s", "");
    int32_t result = kRevUnknown;
    const bool checkAnchor = GetRevCheckTrust(prefs);
    for (auto chain = GetPathValidAndTrustedChains(graph);
         !(chain == GetPathValidAndTrustedChainsEnd(graph)); ++chain) {
        log.Printf(HxUtil::Logger::kInfo, "Checking revocation on chain: %s Length = %u",
                   IDText(*chain).c_str(), Length(*chain));
        // Checking begins after this link. Starting one link before the trusted one therefore
        // brings the trust anchor itself into the check.
        const LinkIterator start =
            checkAnchor ? FindLinkBeforeTrustedLink(*chain) : FindTrustedLink(*chain);
        HxUtil::CCab offline;
        HxCrypt::ProviderPrefs::SetOCSPGoOnline(offline, false);
        HxCrypt::ProviderPrefs::SetCRLGoOnline(offline, false);
        PrefContextComposition offlinePrefs;
        AddCertPrefs(offlinePrefs, CabPrefContext(offline));
        AppendPrefContext(offlinePrefs, prefs);
        LinkIterator afterStart = start;
        ++afterStart;
        int32_t s = kRevUnknown;
        // The first pass has online OCSP and CRL access switched off. Only a chain still unknown
        // or in trouble gets a second pass under the caller's own preferences, which may allow
        // fetching.
        for (int pass = 0; pass < 2 && (s == kRevUnknown || s == kRevTrouble); ++pass) {
            IPrefContext& passPrefs = pass == 0 ? static_cast<IPrefContext&>(offlinePrefs) : prefs;
            for (auto& [value, checker] : order) {
                (void)value;
                checker->BeginSession(context, time);
                try {
                    checker->CheckChain(context, passPrefs, source, chain->LinksBegin(), start,
                                        chain->LinksEnd(), evidence);
                    checker->EndSession(context);
                } catch (const HxUtil::CErr& e) {
                    // The session is closed before the error is dealt with, and a failure to close
                    // it is only logged so that it cannot hide the first error.
                    try {
                        checker->EndSession(context);
                    } catch (...) {
                        HxUtil::LogAbsorbed("HxPKIServices", __LINE__,
                                            "Ending a revocation checker's session failed.");
                    }
                    // The error is noted on the chain and the next checker still gets its turn;
                    // only a cancellation ends the whole check.
                    SetStatusAndErrors(*chain, e);
                    if (IsCancel(e))
                        HxUtil::ThrowChained(kErrRevocationCancelled, "HxPKIServices",
                                             pass == 0 ? 334 : 388, e);
                } catch (...) {
                    try {
                        checker->EndSession(context);
                    } catch (...) {
                        HxUtil::LogAbsorbed("HxPKIServices", __LINE__,
                                            "Ending a revocation checker's session failed.");
                    }
                    throw;
                }
                // Read back from the links after each checker, even one that failed, because it
                // may have settled some of them. A final answer leaves the inner loop, and the
                // outer condition then prevents another pass.
                s = ChainRevStatus(afterStart, chain->LinksEnd());
                if (s == kRevValid || s == kRevInvalid) break;
            }
        }
        SetChainRevStatus(*chain, s);
        if (s == kRevValid) return kRevValid;
        result = s;
    }
    return result;
}

// The first provider for the time-stamp attribute decides: if it does not implement
// ITSPPropProvider the call throws and no later provider is tried. Having no provider for the
// attribute throws as well.
HxUtil::CMemBlob Services::FetchTimeStamp(Context& context, IPrefContext& prefs,
                                          ICertGraph* graph) {
    const HxCrypt::COID tst(HxCrypt::OIDRow::kIdAaTimeStampToken);
    for (auto it = context.UnauthPropProvidersBegin(); !(it == context.UnauthPropProvidersEnd());
         ++it) {
        if (!(it->GetAttrType() == tst)) continue;
        auto* tsp = dynamic_cast<ITSPPropProvider*>(&*it);
        if (!tsp) Throw(kErrTimeStampProvider, "HxPKIServices", 454);
        return tsp->FetchTimeStamp(context, prefs, graph);
    }
    Throw(kErrTimeStampProvider, "HxPKIServices", 458);
}

} // namespace HxPKI
