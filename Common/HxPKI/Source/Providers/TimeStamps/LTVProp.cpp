// The long-term-validation property provider: the revocation information of signing time,
// archived in the signature and handed back to the revocation checkers later.
#include <HxPKI/Providers/LTVProp.h>

#include "PropProviderParts.h"

#include <HxPKI/AttrWrappers.h>
#include <HxPKI/CertGraph.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/Providers/ProviderPrefs.h>
#include <HxPKI/SPIUtils.h>
#include <HxPKI/ServerNotice.h>
#include <HxPKI/Sessions.h>

#include <HxCrypt/Algorithms/OIDRows.h>

#include <algorithm>
#include <string>

namespace HxCrypt {
namespace {

// The budget in bytes, the signer's chain's setting when there is a graph; a negative setting
// archives nothing.
uint32_t Budget(HxPKI::IPrefContext& prefs, HxPKI::ICertGraph* graph) {
    // The setting counts units of 1024 bytes, so 10 gives 10240. The product is formed in 64 bits
    // and capped, since 4194304 units would already be one more than 32 bits can hold.
    const int64_t units = graph ? ProviderPrefs::GetChainLTVMaxRevInfoArchiveSize(prefs, *graph)
                                : ProviderPrefs::GetLTVMaxRevInfoArchiveSize(prefs);
    return units <= 0 ? 0u : static_cast<uint32_t>(std::min<int64_t>(units * 1024, UINT32_MAX));
}

// Expects the keys "0", "1" and so on up to one less than the number of entries, without gaps.
template <class Each> void EachValue(const HxUtil::CCab& list, Each&& each) {
    for (uint32_t i = 0; i < list.NumKeys(); ++i)
        each(list.GetBinary(std::to_string(i).c_str()));
}

// Items that do not fit are passed over, and smaller ones after them may still go in. With 1000
// bytes left and sizes 600, 500 and 300, the first and third are archived and 100 bytes remain.
// The source list is not changed.
void Move(const HxUtil::CCab& list, uint32_t& remaining, LTV::RawList& into) {
    EachValue(list, [&](const HxUtil::CMemBlob& der) {
        if (der.Size() > remaining) return;
        remaining -= der.Size();
        into.push_back(new CDumbCodec(der));
    });
}

// Whether an archived item is within the one bound of an object read whole; a larger one is
// named in the revocation log and left out, as if the signature carried none.
bool WithinSizeCap(const HxUtil::IConstMem& item, const std::string& kind, uint32_t entry) {
    // An item of exactly the limit is accepted.
    if (item.Size() <= HxPKI::kMaxObjectSize) return true;
    HxPKI::SayFileTooLarge(kind,
                           "the signature's revocation information (entry " +
                               std::to_string(entry) + ")",
                           item.Size(), HxPKI::kMaxObjectSize);
    return false;
}

} // namespace

LTVPropImpl::LTVPropImpl() : attrType(OIDRow::kRevocationInfoArchival) {}

// The provider is registered by being constructed, and only after impl_ exists, because the
// attribute identifiers are read from it.
LTVProp::LTVProp() : impl_(HxUtil::HostNew<LTVPropImpl>()) {
    Register();
}

LTVProp::~LTVProp() = default;

HxUtil::CText LTVProp::GetName() const {
    return HxUtil::CText("Orvane Long Term Validation Provider");
}

HxUtil::CText LTVProp::GetDescription() const {
    return HxUtil::CText(
        "Orvane's Revocation Information Storer and Provider for Long term validation of "
        "signatures");
}

void LTVProp::Register() {
    HxPKI::SPIRegistry::RegisterAuthPropProvider(this);
}

HxUtil::CIterator<const COID> LTVProp::AttrOIDsBegin() const {
    return PropProviderParts::Begin(impl_->attrOIDs);
}

HxUtil::CIterator<const COID> LTVProp::AttrOIDsEnd() const {
    return PropProviderParts::End(impl_->attrOIDs);
}

bool LTVProp::IsEnabled(HxPKI::Context&, HxPKI::IPrefContext& prefs, HxPKI::ICertGraph* graph) {
    return graph ? ProviderPrefs::GetChainLTVIsEnabled(prefs, *graph)
                 : ProviderPrefs::GetLTVIsEnabled(prefs);
}

// Covers one graph without its subgraphs, which GetMaxSize adds itself. The sum is kept in 64 bits
// and capped, so a huge total does not wrap round to a small one.
uint32_t LTVProp::RevInfoSize(HxPKI::ICertGraph& graph) {
    uint64_t total = 0;
    for (const HxUtil::CCab& list :
         {HxPKI::SPIUtils::GetCRLResults(graph), HxPKI::SPIUtils::GetOCSPResults(graph)})
        EachValue(list, [&](const HxUtil::CMemBlob& der) { total += der.Size(); });
    return static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
}

// Estimates from the same results and the same budget that CreateArchive uses. With a budget of
// 10240, 4000 bytes of information give 4000 plus kOverhead, and 30000 bytes give 10240 plus
// kOverhead. Without a graph the overhead alone is returned.
uint32_t LTVProp::GetMaxSize(HxPKI::Context&, HxPKI::IPrefContext& prefs,
                             HxPKI::ICertGraph* graph) {
    const uint64_t budget = Budget(prefs, graph);
    uint64_t size = kOverhead;
    if (graph) {
        size += RevInfoSize(*graph);
        for (auto sub = graph->SubGraphsBegin(); !(sub == graph->SubGraphsEnd()); ++sub)
            size += RevInfoSize(*sub);
    }
    // The archive's own headers come on top of what the budget admits.
    return static_cast<uint32_t>(
        std::min<uint64_t>(std::min(size, budget + kOverhead), UINT32_MAX));
}

// CRLs draw on the budget before OCSP responses, so when space is short the responses are the
// first to be left out. The remaining amount is passed by reference and carries over to the next
// graph.
void LTVProp::AddRevInfo(HxPKI::ICertGraph& graph, uint32_t& remaining, LTV& archive) {
    Move(HxPKI::SPIUtils::GetCRLResults(graph), remaining, archive.crls());
    Move(HxPKI::SPIUtils::GetOCSPResults(graph), remaining, archive.ocspResponses());
}

// The main graph is served first and the subgraphs share what it leaves. Without a graph, or with
// a budget of zero, the archive is still encoded and wrapped, so the attribute exists even when it
// holds nothing of substance.
HxUtil::CMemBlob LTVProp::CreateArchive(HxPKI::Context&, HxPKI::IPrefContext& prefs,
                                        HxPKI::ICertGraph* graph) {
    LTV archive;
    uint32_t remaining = Budget(prefs, graph);
    if (graph) {
        AddRevInfo(*graph, remaining, archive);
        for (auto sub = graph->SubGraphsBegin(); !(sub == graph->SubGraphsEnd()); ++sub)
            AddRevInfo(*sub, remaining, archive);
    }
    return HxPKI::SPIUtils::WrapAttribute(EncodeToBlob(archive));
}

HxUtil::CMemBlob LTVProp::CreateAttribute(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                                          HxPKI::ICertGraph* graph) {
    return CreateArchive(context, prefs, graph);
}

void LTVProp::ReadArchive(HxPKI::Context&, HxPKI::IPrefContext& prefs, HxPKI::ICertGraph* graph,
                          const HxUtil::IConstMem& value, HxPKI::IPropAttributes& result) {
    const int32_t use = graph ? ProviderPrefs::GetChainLTVUseArchivedRevInfo(prefs, *graph)
                              : ProviderPrefs::GetLTVUseArchivedRevInfo(prefs);
    // Only the settings 1 and 2 use the archive. Testing the graph and the size here also keeps an
    // absent graph from being dereferenced and an empty value from being decoded.
    if ((use == 1 || use == 2) && graph && value.Size() != 0) {
        const LTV archive(HxPKI::SPIUtils::UnwrapAttribute(value));
        // The archived items are added to the graph's results without being judged here; deciding
        // what they prove is left to the revocation checkers.
        HxUtil::CCab& evidence = graph->GetResults();
        uint32_t entry = 0;
        for (const CDumbCodec* crl : archive.crls())
            if (WithinSizeCap(crl->bytes(), "CRL", ++entry))
                HxPKI::SPIUtils::AppendCRL(evidence, crl->bytes());
        // Responses are numbered on their own, so the first one is entry 1 however many CRLs came
        // before it.
        entry = 0;
        for (const CDumbCodec* response : archive.ocspResponses())
            if (WithinSizeCap(response->bytes(), "OCSP response", ++entry))
                HxPKI::SPIUtils::AppendOCSP(evidence, response->bytes());
    }
    // Reached also when the archive was not used, so switching it off does not make the attribute
    // fail. A value that cannot be decoded throws before this and sets no status.
    HxPKI::CPropAttributes::SetStatus(result.GetCab(), HxPKI::kStatusValid);
}

void LTVProp::CheckAttribute(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                             HxPKI::ICertGraph* graph, HxPKI::ICertSource*,
                             const HxUtil::IConstMem& value, HxPKI::IPropAttributes& result) {
    ReadArchive(context, prefs, graph, value, result);
}

} // namespace HxCrypt
