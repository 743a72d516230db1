// The signature layer's questions about a field's last validation, answered from the
// verification session the engine left in the field's results: the time stamp's record and
// its authority's graph, the revocation record of the signer's certificate, the trusted chains
// of the signer's graph, and that graph in the certificate viewer.  The revocation answer and
// the viewer take the session's graph built and validated again with the session's
// requirements; the signature itself is never validated again.
#include "QvkHandler/VerSessionQueries.h"

#include "QvkHandler/CertViewer.h"

#include <RizOre/SigDict/SigVerSessionQueries.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertParty.h>
#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/Context.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/SPIUtils.h>
#include <HxPKI/Sessions.h>

#include "DialogTexts.h"
#include "SigPropViewer.h"

#include "CHxDate.h"

namespace {

namespace U = HxPKI::SPIUtils;

HxPKI::IDocVerSession& Of(void* session) {
    return *static_cast<HxPKI::IDocVerSession*>(session);
}

TarvDateRec Record(const HxUtil::CTime& time) {
    return time.Date() ? time.Date()->GetRecord() : TarvDateRec{};
}

// The revocation record's signer: the signer of the first revocation check whose own graph
// validated, else of the first check.
std::string RevocationSigner(HxPKI::IChainLink& link) {
    HxPKI::IRevocationVerSession* chosen = nullptr;
    for (auto s = link.RevocationSessionsBegin(), end = link.RevocationSessionsEnd(); !(s == end);
         ++s) {
        if (!chosen) chosen = &*s;
        if (s->GetGraphStatus() == HxPKI::kStatusValid) {
            chosen = &*s;
            break;
        }
    }
    const HxUtil::CMemBlob der = chosen ? chosen->GetSignerCert() : HxUtil::CMemBlob();
    return der.Size() ? qvkui::Utf8Of(CHxText(
                            HxCrypt::getPartyCommonName(HxCrypt::CCert(der), true).GetText()))
                      : "";
}

class DefaultHandlerSessions : public IVerSessionQueries {
public:
    TimeStampView TimeStamp(void* session) override {
        TimeStampView view;
        HxPKI::IDocVerSession& s = Of(session);
        HxPKI::PropIterator entry = HxPKI::FindTimeStampResult(&s);
        if (entry == s.UnsignedPropResultsEnd()) return view;
        view.hasInfo = true;
        const HxUtil::CCab& record = entry->GetCab();
        if (record.KnownKey("NoTime")) view.properties.PutBool("NoTime", record.GetBool("NoTime"));
        if (record.KnownKey("Time")) {
            const TarvDateRec rec = Record(HxPKI::GetRecordTime(record));
            view.properties.PutBinary("Time", &rec, sizeof rec);
        }
        auto provider = entry->GetVerSessions();
        if (provider == entry->GetVerSessionsEnd()) return view;
        const HxUtil::STLBasicString name = provider->GetName();
        view.providerId.assign(name.data(), name.size());
        // The authority's token: its own verdict and the graph of its signer.
        view.hasObject = true;
        view.objectStatus = HxPKI::CPropAttributes::GetStatus(record);
        if (HxPKI::ICertGraph* graph = provider->GetGraph()) {
            view.anyGoodChain = !(HxPKI::GetPathValidTrustedAndUnRevokedChains(*graph) ==
                                  HxPKI::GetPathValidTrustedAndUnRevokedChainsEnd(*graph));
            // Only a trusted chain whose one fault is its validity period makes the stamp
            // "expired": one that merely lacks revocation data has not expired.
            view.bestChain = HxPKI::HasTrustedChainOnlyOutOfValidity(*graph);
            HxPKI::ChainIterator trusted = HxPKI::GetTrustedChains(*graph);
            if (!(trusted == HxPKI::GetTrustedChainsEnd(*graph)))
                for (auto l = trusted->LinksReverseBegin(), end = trusted->LinksReverseEnd();
                     !(l == end); ++l)
                    view.firstTrustedChain.push_back(l->GetCertificate());
        }
        return view;
    }

    RevocationView Revocation(void* session) override {
        RevocationView view;
        HxPKI::Context context;
        std::unique_ptr<HxPKI::ICertGraph> graph;
        HxPKI::ChainIterator chain = SigPropRebuiltGraph(context, Of(session), graph);
        if (!graph || chain == graph->ChainsEnd()) return view;
        auto signer = chain->LinksReverseBegin();
        if (signer == chain->LinksReverseEnd()) return view;
        HxPKI::IChainLink& link = *signer;
        if (!link.GetResults().KnownKey("RevStatus")) return view;
        view.hasResult = true;
        const HxUtil::STLBasicString checker = U::GetIFaceID(link);
        view.checker.assign(checker.data(), checker.size());
        view.status = U::GetRevStatus(link);
        view.source = U::GetResultSource(link);
        if (const auto from = U::GetValidFrom(link)) view.validFrom = Record(*from);
        if (const auto to = U::GetValidTo(link)) view.validTo = Record(*to);
        const HxUtil::CCab record = link.GetResults().GetCab("RevStatus");
        view.hasErrors = record.KnownKey("Errors") && record.GetCab("Errors").NumKeys() > 0;
        view.signerName = RevocationSigner(link);
        return view;
    }

    int32_t AltTrustedChains(void* session) override {
        HxPKI::ICertGraph* graph = Of(session).GetGraph();
        if (!graph) return 0;
        int32_t count = 0;
        for (auto c = HxPKI::GetTrustedChainsAlt(*graph),
                  end = HxPKI::GetTrustedChainsAltEnd(*graph);
             !(c == end); ++c)
            ++count;
        return count;
    }

    int32_t ShortestTrustedChain(void* session) override {
        HxPKI::ICertGraph* graph = Of(session).GetGraph();
        if (!graph) return 0;
        int32_t shortest = 0;
        for (auto c = HxPKI::GetTrustedChains(*graph), end = HxPKI::GetTrustedChainsEnd(*graph);
             !(c == end); ++c) {
            int32_t links = 0;
            for (auto l = c->LinksBegin(), e = c->LinksEnd(); !(l == e); ++l)
                ++links;
            if (shortest == 0 || links < shortest) shortest = links;
        }
        return shortest;
    }

    void ShowSignerChain(void* session) override {
        HxPKI::Context context;
        std::unique_ptr<HxPKI::ICertGraph> graph;
        SigPropRebuiltGraph(context, Of(session), graph);
        if (!graph) return;
        CertViewerOptions options;
        options.allowRevocationCheck = true;
        options.allowExport = true;
        CertViewer_ShowChain(nullptr, graph->ChainsEnd(), *graph, options);
    }
};

} // namespace

namespace QvkHandler {

void InstallVerSessionQueries() {
    static DefaultHandlerSessions queries;
    SetVerSessionQueries(&queries);
}

} // namespace QvkHandler
