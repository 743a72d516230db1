// Signing: the session and the creator that Sign leaves in the context, the room the value
// takes, and the value FinishSign makes with the property providers' attributes.
#include <HxPKI/Errors.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/SigFactory.h>
#include <HxPKI/SigOperations.h>

#include "SigGraph.h"
#include "SigInternal.h"

#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/OutputIterator.h>

#include <algorithm>
#include <string>

namespace HxPKI {
namespace {

// Carries out a signing in two calls, with the state between them kept in the context. Sign builds
// the signer's graph unless it is given one, fills the active session and leaves a creator loaded
// with the graph's certificates. GetMaxSignatureSize may be called in between; FinishSign then
// takes the creator, adds signed attributes, signs, adds unsigned attributes and returns the
// value. The session is given the addresses of the data source, the credential and the graph, so
// these must stay alive until FinishSign is done.
constexpr const char* kFile = "HxPKI";

using OIDList = HxUtil::STLVector<HxCrypt::COID>;

bool Lists(const OIDList& list, const HxCrypt::COID& type) {
    return std::find(list.begin(), list.end(), type) != list.end();
}

// A session without preferences is refused as well, so callers can dereference GetPrefContext
// without testing it.
IDocSigSession& ActiveSession(Context& context) {
    IDocSigSession* session = context.GetActiveSigSession();
    if (!session || !session->GetPrefContext()) Throw(kErrInternal, kFile, __LINE__);
    return *session;
}

// Makes the attributes of one list of providers and hands them to the creator; every
// provider examined leaves its result set in the session.
template <class P>
void AddAttributes(Context& context, IDocSigSession& session, IPrefContext& prefs,
                   ISigCreator& creator, HxUtil::CIterator<P> it, const HxUtil::CIterator<P>& end,
                   const OIDList& excluded, bool isSigned) {
    for (; !(it == end);) {
        // The iterator moves on here, before the checks, so that the continue below cannot visit
        // the same provider again.
        P& provider = *it++;
        const HxCrypt::COID type = provider.GetAttrType();
        // An excluded provider is not asked for a value and leaves no result set.
        if (Lists(excluded, type)) continue;
        CPropAttributes result;
        HxUtil::CMemBlob value;
        try {
            // A provider that has nothing (a refused time-stamp server) adds no attribute.
            if (HxCrypt::createAttribute(context, prefs, session.GetGraph(), isSigned, type, value,
                                         result) &&
                value.Size() != 0) {
                if (isSigned)
                    creator.AddSignedAttribute(type, value);
                else
                    creator.AddUnsignedAttribute(type, value);
            }
        } catch (const HxUtil::CErr& e) {
            // A failure ends the signing if the preferences require signature properties or if a
            // cancel lies among its causes. Otherwise it is noted in the provider's result, and
            // the signature is made without that attribute.
            if (GetReqSigProp(kSign, prefs) || FindCancelException(e))
                HxUtil::ThrowChained(kErrSignFailed, kFile, isSigned ? 432 : 482, e);
            CPropAttributes::AddError(result.GetCab(), e);
        }
        // Also reached after a noted error and when the provider had nothing, so the session shows
        // what became of each provider that was asked.
        if (isSigned)
            session.AddSignedPropResult(result);
        else
            session.AddUnsignedPropResult(result);
    }
}

} // namespace

void AddHeldAttrCertGraphs(Context& context, ICertGraph& graph, const HxCrypt::CCert& signer,
                           HxUtil::CIterator<const HxUtil::CMemBlob> it,
                           const HxUtil::CIterator<const HxUtil::CMemBlob>& end,
                           ICertSource& source) {
    for (; !(it == end); ++it) {
        const HxCrypt::CAttrCert attrCert(*it);
        // Certificates held by someone else are passed over without an error.
        if (!attrCert.isHolder(signer)) continue;
        std::unique_ptr<ICertGraph> sub(SigGraph::BuildACGraph(context, attrCert, source));
        graph.AddSubGraph(sub.get());
        // Released after AddSubGraph has returned: if that call throws, the unique_ptr still frees
        // the sub-graph.
        sub.release();
    }
}

void BuildSignerGraph(Context& context, IPrefContext& prefs, Operation operation,
                      const Credential& credential, AttrCertIterator attrCertsBegin,
                      const AttrCertIterator& attrCertsEnd, std::unique_ptr<ICertGraph>& graph) {
    const SigGraph::SourcePtr source = SigGraph::DirectorySource(context);
    const HxCrypt::CCert& cert = credential.GetCertificate();
    graph.reset(SigGraph::BuildGraph(context, cert, *source));
    // Sub-graphs have to be in place before ValidateGraph, which covers them together with the
    // main graph.
    AddHeldAttrCertGraphs(context, *graph, cert, attrCertsBegin, attrCertsEnd, *source);
    // One instant serves both validation and revocation, so the two cannot judge the graph at
    // different times.
    const HxUtil::CTime now;
    SigGraph::ValidateGraph(context, prefs, *graph, *source, now);
    // Revocation is looked at just for a graph with a usable chain, and then if the preferences
    // ask for it. The evidence goes into the graph's own results.
    if (SigGraph::HasPathValidTrustedChain(*graph) && GetReqRevCheck(operation, prefs) != 0)
        SigGraph::CheckGraphRevocation(context, prefs, *source, *graph, now, graph->GetResults());
}

void AddGraphCertsToCreator(ISigCreator& creator, ICertGraph& graph) {
    // No duplicates are filtered here: a certificate that occurs in two chains is handed to the
    // creator twice.
    for (auto chain = graph.ChainsBegin(); !(chain == graph.ChainsEnd()); ++chain) {
        for (auto link = chain->LinksBegin(); !(link == chain->LinksEnd()); ++link) {
            if (link->GetKind() == "PKC")
                creator.AddCertificate(HxCrypt::CCert(link->GetCertificate()));
            else
                creator.AddAttributeCertificate(HxCrypt::CAttrCert(link->GetCertificate()));
        }
    }
    const HxUtil::CCab certs = SigGraph::GraphCerts(graph);
    // The list is keyed by consecutive decimal numbers from "0", the numbering AddCertToCab
    // continues, so counting up to NumKeys reaches each entry.
    for (uint32_t i = 0; i < certs.NumKeys(); ++i)
        creator.AddCertificate(HxCrypt::CCert(certs.GetBinary(std::to_string(i).c_str())));
}

void Sign(Context& context, IPrefContext& prefs, const HxCrypt::CAlgorithmID& digestAlgorithm,
          int32_t sigKind, HxUtil::IDataSource& data, const Credential& credential,
          const AttrCertIterator& attrCertsBegin, const AttrCertIterator& attrCertsEnd,
          std::unique_ptr<ICertGraph>& graph) {
    // A creator of an unfinished signing must not sign for this one.
    context.RemoveSession(kSigCreatorID);
    // A graph supplied by the caller is used as it stands and is not validated again here.
    if (!graph)
        BuildSignerGraph(context, prefs, kSign, credential, attrCertsBegin, attrCertsEnd, graph);
    // Tested before the session is touched, so a revoked signer leaves its settings unchanged.
    // Other statuses, an undetermined one included, do not stop the signing at this point.
    if (graph && SigGraph::GetGraphRevStatus(*graph) == kStatusInvalid)
        Throw(kErrRevokedSigner, kFile, 294);

    IDocSigSession* session = context.GetActiveSigSession();
    // An active session is reused and its settings are overwritten below. A new one is stored in
    // the context first and then made active, so that FinishSign can find it.
    if (!session) {
        auto* created = new CDocSigSession("Doc", nullptr);
        context.AddSession(kSigSessionID, new CStoredSigSession(created));
        context.PushActiveSigSession(created);
        session = created;
    }
    session->SetSigKind(sigKind);
    session->SetDataSource(&data);
    session->SetDigestAlgorithm(digestAlgorithm);
    session->SetSignerCert(credential.GetCertificate().getEncoded());
    session->SetCredential(&credential);
    session->SetPrefContext(prefs);
    session->SetGraph(graph.get());

    ISigCreator* creator = credential.CreateSigCreator(sigKind, digestAlgorithm);
    if (!creator) Throw(kErrInternal, kFile, __LINE__);
    // Stored under this identifier for GetMaxSignatureSize and FinishSign to find. The
    // certificates are added afterwards through the reference, while the context holds the
    // creator.
    context.AddSession(kSigCreatorID, new CStoredSigCreator(creator));
    if (!graph) return;
    AddGraphCertsToCreator(*creator, *graph);
    // The sub-graphs hold the chains of the signer's attribute certificates, which are handed over
    // in addition to the signer's own chain.
    for (auto sub = graph->SubGraphsBegin(); !(sub == graph->SubGraphsEnd()); ++sub)
        AddGraphCertsToCreator(*creator, *sub);
}

// Works between Sign and FinishSign; before the one or after the other there is no stored creator,
// and the call throws kErrInternal.
uint32_t GetMaxSignatureSize(Context& context) {
    IDocSigSession& session = ActiveSession(context);
    auto* stored = context.Find<CStoredSigCreator>(kSigCreatorID);
    if (!stored || !stored->Get()) Throw(kErrInternal, kFile, __LINE__);
    auto authBegin = context.AuthPropProvidersBegin(), authEnd = context.AuthPropProvidersEnd();
    auto unauthBegin = context.UnauthPropProvidersBegin();
    auto unauthEnd = context.UnauthPropProvidersEnd();
    return stored->Get()->GetMaxSignatureSize(context, *session.GetPrefContext(),
                                              session.GetGraph(), authBegin, authEnd, unauthBegin,
                                              unauthEnd);
}

HxUtil::CMemBlob FinishSign(Context& context) {
    IDocSigSession& session = ActiveSession(context);
    IPrefContext& prefs = *session.GetPrefContext();
    // The creator leaves the context now and goes with this call, whatever happens.
    const std::unique_ptr<HxUtil::ISession> taken(context.TakeSession(kSigCreatorID));
    // A cast of null gives null, so the test below covers a missing creator as well as a session
    // of another class. After a failure Sign has to be called again, because the creator is
    // already out of the context.
    auto* stored = dynamic_cast<CStoredSigCreator*>(taken.get());
    if (!stored || !stored->Get() || !session.GetDataSource()) Throw(kErrInternal, kFile, __LINE__);
    ISigCreator& creator = *stored->Get();

    OIDList excludedSigned, excludedUnsigned;
    HxUtil::CVirtualInserter<HxCrypt::COID, OIDList> signedOut(excludedSigned);
    HxUtil::CVirtualInserter<HxCrypt::COID, OIDList> unsignedOut(excludedUnsigned);
    // The creator states which attribute types it does not want from providers before one of them
    // is asked.
    creator.GetExcludedSignedAttributes(signedOut);
    creator.GetExcludedUnsignedAttributes(unsignedOut);

    // Signed attributes must be complete before Sign, since the signature covers them.
    AddAttributes(context, session, prefs, creator, context.AuthPropProvidersBegin(),
                  context.AuthPropProvidersEnd(), excludedSigned, true);
    creator.Sign(*session.GetDataSource());
    // The time-stamp provider reads the value from the session.
    session.SetSignatureValue(creator.GetSignatureValue());
    // Unsigned attributes come after signing because they may depend on the signature, as a time
    // stamp over its value does.
    AddAttributes(context, session, prefs, creator, context.UnauthPropProvidersBegin(),
                  context.UnauthPropProvidersEnd(), excludedUnsigned, false);
    // The value is fetched again because the one stored before the providers ran lacks the
    // unsigned attributes just added.
    session.SetSignatureValue(creator.GetSignatureValue());
    return HxUtil::CMemBlob(session.GetSignatureValue(), HxUtil::CMemBlob::kStep);
}

} // namespace HxPKI
