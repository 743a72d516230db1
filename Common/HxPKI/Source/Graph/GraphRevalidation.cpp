// A graph built and validated again from what a verification left: its end certificate over
// the certificates of its chains, with the trust they were given, judged anew at the graph's
// time under the verification's requirements.  Revocation is not checked again: each link takes
// the record of the link of the same certificate, so nothing is fetched.
#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Library.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/SPIUtils.h>
#include <HxPKI/Services.h>
#include <HxPKI/Sessions.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace HxPKI {

using namespace SPIUtils;

namespace {

// The marks a verification puts on chains and links after their paths were validated: a
// signer's refused key usage and the algorithm rule of a policy.
constexpr uint32_t kLaterMarks = Trouble::kNotValidForUsage | Trouble::kPolicyAlgorithmRule;

std::string Key(const HxUtil::IConstMem& der) {
    return std::string(reinterpret_cast<const char*>(der.Data()), der.Size());
}

// The certificates of the graph's links, each answering with the trust its first link had.
class RecordedCerts : public HxUtil::CBase, public ICertSource {
public:
    explicit RecordedCerts(ICertGraph& graph) {
        std::map<uint32_t, std::vector<HxUtil::CMemBlob>> byTrust;
        std::map<std::string, bool> seen;
        for (auto c = graph.ChainsBegin(); !(c == graph.ChainsEnd()); ++c)
            for (auto l = c->LinksBegin(); !(l == c->LinksEnd()); ++l) {
                if (l->GetKind() != "PKC" || seen[Key(l->GetCertificate())]) continue;
                seen[Key(l->GetCertificate())] = true;
                byTrust[GetTrustFlags(*l)].push_back(l->GetCertificate());
            }
        for (auto& [trust, ders] : byTrust)
            sources_.push_back(std::make_unique<HxCrypt::CertSourceFromSequence>(ders, trust));
    }
    void FindCerts(HxUtil::MultiSession& store, const CertQuery& query, CertSink& out) override {
        for (auto& s : sources_)
            s->FindCerts(store, query, out);
    }
    bool GetCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                     CertInfo& info) override {
        for (auto& s : sources_)
            if (s->GetCertInfo(store, der, info)) return true;
        return false;
    }

private:
    std::vector<std::unique_ptr<HxCrypt::CertSourceFromSequence>> sources_;
};

std::string ChainKey(ICertChain& chain) {
    std::string key;
    for (auto l = chain.LinksBegin(); !(l == chain.LinksEnd()); ++l)
        key += Key(l->GetCertificate()) + '\n';
    return key;
}

// "ReqRevCheck=<level>;ReqSigProp=<0|1>" as the preferences of the verification.
HxUtil::CCab RequirementPrefs(const std::string& text) {
    HxUtil::CCab cab;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ';')) {
        const size_t eq = item.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = item.substr(0, eq);
        const int32_t value = std::atoi(item.c_str() + eq + 1);
        if (name == "ReqRevCheck") SetReqRevCheck(cab, kVerify, value);
        if (name == "ReqSigProp") SetReqSigProp(cab, kVerify, value != 0);
    }
    return cab;
}

} // namespace

namespace SPIUtils {

void CopyRevStatus(IChainLink& from, IChainLink& to) {
    if (from.GetResults().KnownKey("RevStatus"))
        to.GetResults().PutCab("RevStatus", from.GetResults().GetCab("RevStatus"));
    for (auto s = from.RevocationSessionsBegin(); !(s == from.RevocationSessionsEnd()); ++s) {
        std::unique_ptr<IBaseSession> copy(s->Clone());
        if (auto* session = dynamic_cast<IRevocationVerSession*>(copy.get())) {
            copy.release();
            to.AddRevocationSession(session);
        }
    }
}

} // namespace SPIUtils

std::string ReqFlagsToText(Operation operation, const IPrefContext& prefs) {
    return "ReqRevCheck=" + std::to_string(GetReqRevCheck(operation, prefs)) +
           ";ReqSigProp=" + (GetReqSigProp(operation, prefs) ? "1" : "0");
}

namespace CertGraphUtils {

ChainIterator BuildAndValidateGraph(Context& context, ICertGraph& graph,
                                    const std::string& requirements, const IPrefContext& prefs,
                                    std::unique_ptr<ICertGraph>& built) {
    built.reset();
    auto first = graph.ChainsBegin();
    if (first == graph.ChainsEnd() || first->LinksReverseBegin() == first->LinksReverseEnd())
        return ChainIterator();
    const HxUtil::CMemBlob end = first->LinksReverseBegin()->GetCertificate();
    RecordedCerts source(graph);
    built.reset(Services::BuildCertGraph(context, HxCrypt::CCert(end), source));
    PrefContextComposition judged;
    AddCertPrefs(judged, CabPrefContext(RequirementPrefs(requirements)));
    AppendPrefContext(judged, prefs);
    Services::ValidateGraph(context, judged, *built, source, graph.GetValidationTime());

    // What the first validation found beyond paths (the later marks, revocation) stays with the
    // chain and the links it found it on.
    std::map<std::string, ICertChain*> chains;
    std::map<std::string, IChainLink*> links;
    for (auto c = graph.ChainsBegin(); !(c == graph.ChainsEnd()); ++c) {
        chains.emplace(ChainKey(*c), &*c);
        for (auto l = c->LinksBegin(); !(l == c->LinksEnd()); ++l)
            links.emplace(Key(l->GetCertificate()), &*l);
    }
    for (auto c = built->ChainsBegin(); !(c == built->ChainsEnd()); ++c) {
        auto same = chains.find(ChainKey(*c));
        if (same != chains.end()) {
            SetTroubleFlags(*c, GetTroubleFlags(*c) | (GetTroubleFlags(*same->second) & kLaterMarks));
            if (same->second->GetResults().KnownKey("RevStatus"))
                c->GetResults().PutCab("RevStatus", same->second->GetResults().GetCab("RevStatus"));
        }
        auto old = same != chains.end() ? same->second->LinksBegin() : LinkIterator();
        for (auto l = c->LinksBegin(); !(l == c->LinksEnd()); ++l) {
            IChainLink* from = nullptr;
            if (same != chains.end()) {
                from = &*old;
                ++old;
            } else if (auto it = links.find(Key(l->GetCertificate())); it != links.end()) {
                from = it->second;
            }
            if (!from) continue;
            if (same != chains.end())
                SetTroubleFlags(*l, GetTroubleFlags(*l) | (GetTroubleFlags(*from) & kLaterMarks));
            CopyRevStatus(*from, *l);
        }
    }
    ChainIterator selected = built->ChainsEnd();
    SelectChain(*built, static_cast<uint32_t>(GetReqRevCheck(kVerify, judged)), selected);
    return selected;
}

} // namespace CertGraphUtils

} // namespace HxPKI
